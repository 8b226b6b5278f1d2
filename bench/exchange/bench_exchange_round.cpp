// bench_exchange_round [repetitions] [gap-ms] [case]: the wall and CPU time of one report round (the PC
// report and one report per monitor) against the local server on 127.0.0.1, beside two baselines
// posting the same requests in the same run:
//   - simple rounds at 8 and 128 simulated monitors, over HTTP and HTTPS;
//   - detailed rounds (the reports that carry the stored monitor documents and self-calibration
//     results) at 8 and 32 monitors whose stores hold a document, over HTTP.
// The server is the lx_local_server program in a process of its own, so its recording costs no
// side anything in its own process; each client posts to a path of its own and the server's
// summary counts every path's requests (and, over HTTPS, those on a resumed TLS session). The
// agent's log is set up as the program sets it up (its file and its console on stderr, here
// /dev/null, as for a started agent).
//
// The baselines replay the request bytes of one agent round (captured before the timing,
// against an in-process server), every request on a connection of its own as the agent's are:
//   - a raw client: the same bytes through a bare socket, or over HTTPS through bare OpenSSL calls
//     with the agent's cipher list and CA file, each connection resuming the session of the one
//     before (the floor of this server);
//   - curl, its start-up removed: one process posting 20 rounds and one posting 10 (from a
//     config file), the difference over 10 rounds (a process's first transfer is its only full
//     TLS handshake); its min is (min t20 - min t10) / 10, its median likewise of the medians.
// Each repetition times the agent, the raw client and both curl processes, in an order that
// turns from one repetition to the next, each after an idle gap (gap-ms, 1000 by default: the
// loop's second between ticks). Wall time, and CPU time of the process that did the work (the
// bench's own for the agent and the raw client, the child's for curl). Printed: min / median
// over the repetitions (at least 3, 5 by default) and the ratios of the agent to each baseline
// (of the minima / of the medians); a target is met by the ratio of the medians. curl's start-up
// (t10 - 10 rounds) is printed for reference; it is small beside ten large rounds, so noise
// can make it look negative there. A case name as the third argument runs that case alone (to
// profile one).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Process.h"
#include "StoredWorld.h"
#include "base/AgentSettings.h"
#include "base/ConnectionFiles.h"
#include "device/EnumerateMonitors.h"
#include "exchange/HttpSessionFactory.h"
#include "exchange/ReportTasks.h"
#include "lx/orvane/Application.h"
#include "lxsim/Control.h"
#include "lxtest/server/LocalServer.h"
#include "torve/Torve.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using lxtest::server::RecordedRequest;

// The bench's own messages; stderr itself carries the agent's console log.
FILE* errors = stderr;
int errorsFd = 2;

double MsSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

struct Spread {
    double min = 0, median = 0;
};

Spread SpreadOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    if (n == 0) return {};
    return {v.front(), n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2};
}

// One timed piece of work: its wall time and the CPU time of the process that did it.
struct Sample {
    double wallMs = 0, cpuMs = 0;
};

struct Samples {
    std::vector<double> wall, cpu;
    void add(Sample s) {
        wall.push_back(s.wallMs);
        cpu.push_back(s.cpuMs);
    }
};

// The lx_local_server program, started with its summary counting the requests of each path and
// keeping no request once counted.
class ServerProcess {
public:
    ServerProcess(bool https, const fs::path& certificateFolder) : https_(https) {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) return;
        std::vector<std::string> args = {LX_LOCAL_SERVER_BINARY, "--target-counts", "--forget-requests"};
        if (https) args.insert(args.end(), {"--https", "--cert-dir", certificateFolder.string()});
        pid_ = lxbench::Spawn(args, out[1], errorsFd);
        ::close(out[1]);
        output_.emplace(out[0]);
        std::string line;
        if (pid_ > 0 && output_->next(line)) port_ = static_cast<std::uint16_t>(std::atoi(line.c_str()));
        if (https && output_->next(line) && line.rfind("certificate ", 0) == 0) certificate_ = line.substr(12);
    }
    ~ServerProcess() { stop(); }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool started() const { return port_ != 0 && (!https_ || !certificate_.empty()); }
    std::uint16_t port() const { return port_; }
    std::string url(const std::string& path) const {
        return std::string(https_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
    }
    const std::string& certificate() const { return certificate_; }

    struct Count {
        size_t requests = 0, resumed = 0;
    };
    // Stops the server and reads its summary: the requests of each path.
    std::map<std::string, Count> stop() {
        std::map<std::string, Count> counts;
        if (pid_ <= 0) return counts;
        ::kill(pid_, SIGTERM);
        const std::string prefix = "requests to ";
        for (std::string line; output_->next(line);) {
            if (line.rfind(prefix, 0) != 0) continue;
            const size_t colon = line.find(": ", prefix.size());
            if (colon == std::string::npos) continue;
            Count& c = counts[line.substr(prefix.size(), colon - prefix.size())];
            c.requests = std::strtoul(line.c_str() + colon + 2, nullptr, 10);
            const size_t comma = line.find(", ", colon);
            if (comma != std::string::npos) c.resumed = std::strtoul(line.c_str() + comma + 2, nullptr, 10);
        }
        lxbench::Wait(pid_);
        pid_ = -1;
        return counts;
    }

private:
    bool https_;
    pid_t pid_ = -1;
    std::optional<lxbench::LineReader> output_;
    std::uint16_t port_ = 0;
    std::string certificate_;
};

std::string MonitorSet(int count) {
    const char* presets[] = {"SelfCalibrationG5", "SelfCalibrationV5", "SelfCorrectionG5Plus", "SelfCalibrationG5Plus"};
    std::string xml = "<LxSim>";
    for (int i = 0; i < count; ++i) {
        xml += "<Monitor preset=\"" + std::string(presets[i % 4]) + "\" serial=\"" + std::to_string(40000000 + i) +
               "\" product=\"PX3" + std::to_string(100 + i) + "\"/>";
    }
    return xml + "</LxSim>";
}

bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

bool HasHeader(const RecordedRequest& r, const std::string& name) {
    return std::any_of(r.headers.begin(), r.headers.end(), [&](const auto& h) { return SameName(h.first, name); });
}

// The agent's request as it came, sent to `path` of the server on `port`.
std::string RawRequest(const RecordedRequest& r, const std::string& path, std::uint16_t port) {
    std::string out = r.method + " " + path + " " + r.version + "\r\n";
    for (const auto& [name, value] : r.headers)
        out += name + ": " + (SameName(name, "Host") ? "127.0.0.1:" + std::to_string(port) : value) + "\r\n";
    return out + "\r\n" + r.body;
}

// A curl config file posting the captured requests `rounds` times to `url`, one transfer (and
// connection) each, with the agent's header fields and none of curl's own beyond Host and
// Content-Length.
bool WriteCurlConfig(const fs::path& file, const std::vector<RecordedRequest>& requests,
                     const std::vector<fs::path>& bodies, int rounds, const std::string& url, const std::string& ca) {
    std::ofstream out(file);
    for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < requests.size(); ++i) {
            if (round > 0 || i > 0) out << "next\n";
            out << "url = \"" << url << "\"\nsilent\nshow-error\nfail\noutput = \"/dev/null\"\n"
                << "data-binary = \"@" << bodies[i].string() << "\"\n";
            for (const auto& [name, value] : requests[i].headers)
                if (!SameName(name, "Host") && !SameName(name, "Content-Length"))
                    out << "header = \"" << name << ": " << value << "\"\n";
            for (const char* name : {"Accept", "User-Agent", "Expect"})
                if (!HasHeader(requests[i], name)) out << "header = \"" << name << ":\"\n";
            if (!ca.empty()) out << "cacert = \"" << ca << "\"\n";
        }
    }
    out.close();
    return out.good();
}

Sample TimeCurl(const fs::path& config, bool& ok) {
    const auto start = Clock::now();
    const pid_t pid = lxbench::Spawn({"curl", "-K", config.string()}, -1, errorsFd);
    const lxbench::Ended ended = pid > 0 ? lxbench::Wait(pid) : lxbench::Ended{};
    const double wall = MsSince(start);
    ok = ok && ended.exitCode == 0;
    return {wall, ended.cpuMs};
}

// Connects to 127.0.0.1:port; -1 when it cannot.
int Connect(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    ::close(fd);
    return -1;
}

// The HTTP floor: writes one request on a new connection and reads the reply until the server
// closes.
bool PostRaw(std::uint16_t port, const std::string& request) {
    const int fd = Connect(port);
    if (fd < 0) return false;
    bool ok = true;
    for (size_t sent = 0; ok && sent < request.size();) {
        const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        ok = n > 0;
        if (ok) sent += static_cast<size_t>(n);
    }
    char buffer[16384];
    std::string head;
    for (ssize_t n; ok && (n = ::recv(fd, buffer, sizeof buffer, 0)) != 0;) {
        ok = n > 0;
        if (ok && head.size() < 12) head.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return ok && head.size() >= 12 && head.compare(0, 12, "HTTP/1.1 200") == 0;
}

// The HTTPS floor: each request on a new TLS connection made with bare OpenSSL calls, verified
// against the CA file, resuming the session of the connection before.
class RawTlsClient {
public:
    explicit RawTlsClient(const std::string& caFile) : context_(SSL_CTX_new(TLS_client_method())) {
        SSL_CTX_set_cipher_list(context_, lx::orvane::kCipherList);
        SSL_CTX_set_verify(context_, SSL_VERIFY_PEER, nullptr);
        SSL_CTX_load_verify_locations(context_, caFile.c_str(), nullptr);
        SSL_CTX_set_session_cache_mode(context_, SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
    }
    ~RawTlsClient() {
        if (session_) SSL_SESSION_free(session_);
        SSL_CTX_free(context_);
    }
    RawTlsClient(const RawTlsClient&) = delete;
    RawTlsClient& operator=(const RawTlsClient&) = delete;

    bool post(std::uint16_t port, const std::string& request) {
        const int fd = Connect(port);
        if (fd < 0) return false;
        SSL* ssl = SSL_new(context_);
        SSL_set_fd(ssl, fd);
        if (session_) SSL_set_session(ssl, session_);
        bool ok = SSL_connect(ssl) == 1;
        ok = ok && SSL_write(ssl, request.data(), static_cast<int>(request.size())) == static_cast<int>(request.size());
        char buffer[16384];
        std::string head;
        for (int n; ok && (n = SSL_read(ssl, buffer, sizeof buffer)) > 0;)
            if (head.size() < 12) head.append(buffer, static_cast<size_t>(n));
        ok = ok && head.size() >= 12 && head.compare(0, 12, "HTTP/1.1 200") == 0;
        if (ok) {
            SSL_SESSION* latest = SSL_get1_session(ssl);
            if (latest && SSL_SESSION_is_resumable(latest)) {
                if (session_) SSL_SESSION_free(session_);
                session_ = latest;
            } else if (latest) {
                SSL_SESSION_free(latest);
            }
            SSL_shutdown(ssl);
        }
        SSL_free(ssl);
        ::close(fd);
        return ok;
    }

private:
    SSL_CTX* context_;
    SSL_SESSION* session_ = nullptr;
};

// One case of the run and the targets of its ratios (0: printed for reference).
struct Case {
    const char* name;
    int monitors;
    bool https;
    bool detailed;  // detailed reports over stored documents; else simple reports
    double rawTarget, curlTarget;
};

struct Figures {
    size_t requests = 0, bodyBytes = 0, logBytes = 0;
    Samples agent, raw, curl10, curl20;
    std::map<std::string, ServerProcess::Count> counts;
};

std::uintmax_t LogSize() {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(lx::orvane::GetAgentSettings().LogFile.value, ec);
    return ec ? 0 : size;
}

void SetServer(const std::string& url, const std::string& certificate) {
    lx::orvane::GetAgentSettings().CertificateFile.Set(certificate);
    lx::orvane::GetConnectionRecord().URL.Set(url);
}

// The requests of one agent round, recorded by an in-process server over plain HTTP: a fresh
// task's first round is detailed, its second simple.
std::vector<RecordedRequest> CaptureRound(lx::orvane::ClientReportTask& task, bool detailed) {
    lxtest::server::LocalServer capture;
    SetServer(capture.url(), "");
    task.run();
    if (!detailed) {
        capture.recorder().clear();
        task.run();
    }
    capture.stop();
    return capture.recorder().requests();
}

bool Measure(const fs::path& root, const Case& c, int repetitions, std::chrono::milliseconds gap, Figures& f) {
    lxsim::World::reset();
    std::string world = MonitorSet(c.monitors), error;
    if (c.detailed) world = lxbench::StoredWorld(c.monitors, root / "stores", false);
    if (world.empty() || !lxsim::World::loadConfigText(world, &error)) {
        std::fprintf(errors, "bench: no simulated world for %s: %s\n", c.name, error.c_str());
        return false;
    }
    lx::orvane::EnumerateMonitors(true);

    lx::orvane::ClientReportTask task;
    const std::vector<RecordedRequest> requests = CaptureRound(task, c.detailed);
    f.requests = static_cast<size_t>(c.monitors) + 1;
    if (requests.size() != f.requests) {
        std::fprintf(errors, "bench: %s: the agent's round made %zu requests, expected %zu\n", c.name, requests.size(),
                     f.requests);
        return false;
    }
    const std::string reportType = c.detailed ? "DetailMonitorInfo" : "SimpleMonitorInfo";
    if (requests.back().reportType() != reportType) {
        std::fprintf(errors, "bench: %s: the captured round's reports are %s\n", c.name,
                     requests.back().reportType().c_str());
        return false;
    }

    const fs::path folder = root / c.name;
    fs::create_directories(folder);
    ServerProcess server(c.https, folder);
    if (!server.started()) {
        std::fprintf(errors, "bench: %s: the local server did not start\n", c.name);
        return false;
    }
    std::vector<fs::path> bodies;
    std::vector<std::string> raw, rawSettle;
    for (size_t i = 0; i < requests.size(); ++i) {
        bodies.push_back(folder / ("body" + std::to_string(i) + ".txt"));
        std::ofstream(bodies.back(), std::ios::binary) << requests[i].body;
        f.bodyBytes += requests[i].body.size();
        raw.push_back(RawRequest(requests[i], "/floor", server.port()));
        rawSettle.push_back(RawRequest(requests[i], "/settle", server.port()));
    }
    const std::string ca = server.certificate();
    if (!WriteCurlConfig(folder / "curl10.conf", requests, bodies, 10, server.url("/curlx"), ca) ||
        !WriteCurlConfig(folder / "curl20.conf", requests, bodies, 20, server.url("/curlx"), ca)) {
        std::fprintf(errors, "bench: %s: cannot write the curl configs\n", c.name);
        return false;
    }

    std::optional<RawTlsClient> tls;
    if (c.https) tls.emplace(ca);
    bool ok = true;
    auto postRaw = [&](const std::vector<std::string>& list) {
        for (const std::string& request : list)
            if (!(tls ? tls->post(server.port(), request) : PostRaw(server.port(), request))) return false;
        return true;
    };
    auto runAgent = [&] {
        if (c.detailed) task.detailNextRound();
        task.run();
    };
    // Settling: the agent's and the raw client's first TLS sessions, the server's first threads.
    SetServer(server.url("/settle"), ca);
    runAgent();
    ok = postRaw(rawSettle);
    SetServer(server.url("/agent"), ca);

    for (int rep = 0; ok && rep < repetitions; ++rep) {
        for (int piece = 0; ok && piece < 4; ++piece) {
            std::this_thread::sleep_for(gap);
            switch ((piece + rep) % 4) {
                case 0: {
                    const std::uintmax_t logBefore = LogSize();
                    const double cpu = lxbench::SelfCpuMs();
                    const auto start = Clock::now();
                    runAgent();
                    f.agent.add({MsSince(start), lxbench::SelfCpuMs() - cpu});
                    const std::uintmax_t logAfter = LogSize();
                    f.logBytes = logAfter >= logBefore ? logAfter - logBefore : f.logBytes;  // not across a rotation
                    break;
                }
                case 1: {
                    const double cpu = lxbench::SelfCpuMs();
                    const auto start = Clock::now();
                    ok = postRaw(raw);
                    f.raw.add({MsSince(start), lxbench::SelfCpuMs() - cpu});
                    break;
                }
                case 2:
                    f.curl10.add(TimeCurl(folder / "curl10.conf", ok));
                    break;
                default:
                    f.curl20.add(TimeCurl(folder / "curl20.conf", ok));
                    break;
            }
        }
    }
    f.counts = server.stop();
    if (!ok) {
        std::fprintf(errors, "bench: %s: a baseline's request failed\n", c.name);
        return false;
    }
    const size_t n = f.requests, reps = static_cast<size_t>(repetitions);
    const std::pair<const char*, size_t> expected[] = {
        {"/settle", 2 * n}, {"/agent", reps * n}, {"/floor", reps * n}, {"/curlx", reps * 30 * n}};
    for (const auto& [path, count] : expected) {
        if (f.counts[path].requests != count) {
            std::fprintf(errors, "bench: %s: the server saw %zu requests to %s, expected %zu\n", c.name,
                         f.counts[path].requests, path, count);
            return false;
        }
    }
    return true;
}

// One round of curl without its start-up, from the spreads of the 10- and 20-round processes:
// (min t20 - min t10) / 10 and (median t20 - median t10) / 10.
Spread PerRound(const std::vector<double>& t10, const std::vector<double>& t20) {
    const Spread a = SpreadOf(t10), b = SpreadOf(t20);
    return {(b.min - a.min) / 10, (b.median - a.median) / 10};
}

void PrintLine(const char* what, Spread wall, Spread cpu) {
    std::printf("  %-30s %9.2f / %-9.2f %9.2f / %-9.2f\n", what, wall.min, wall.median, cpu.min, cpu.median);
}

void PrintRatio(const char* what, const Figures& f, Spread wall, Spread cpu, double target) {
    const Spread aw = SpreadOf(f.agent.wall), ac = SpreadOf(f.agent.cpu);
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    const double median = ratio(aw.median, wall.median);
    std::printf("  ratio agent / %-23s wall %5.2f / %-5.2f  CPU %5.2f / %-5.2f", what, ratio(aw.min, wall.min), median,
                ratio(ac.min, cpu.min), ratio(ac.median, cpu.median));
    if (target > 0) std::printf("  (target: wall <= %.1f)%s", target, median > target ? "  ABOVE TARGET" : "");
    std::printf("\n");
}

void Print(const Case& c, int repetitions, const Figures& f) {
    std::printf("%s: %d monitors, %s, %s reports (%zu requests, %zu body bytes, %zu bytes of agent log a round), "
                "%d repetitions\n",
                c.name, c.monitors, c.https ? "HTTPS" : "HTTP", c.detailed ? "detailed" : "simple", f.requests,
                f.bodyBytes, f.logBytes, repetitions);
    std::printf("  %-30s %21s %21s\n", "ms a round, min / median", "wall", "CPU");
    PrintLine("agent", SpreadOf(f.agent.wall), SpreadOf(f.agent.cpu));
    PrintLine(c.https ? "raw TLS client (floor)" : "raw-socket client (floor)", SpreadOf(f.raw.wall), SpreadOf(f.raw.cpu));
    const Spread curlWall = PerRound(f.curl10.wall, f.curl20.wall), curlCpu = PerRound(f.curl10.cpu, f.curl20.cpu);
    PrintLine("curl, (t20 - t10) / 10", curlWall, curlCpu);
    const Spread t10Wall = SpreadOf(f.curl10.wall), t10Cpu = SpreadOf(f.curl10.cpu);
    PrintLine("curl's start-up (reference)", {t10Wall.min - 10 * curlWall.min, t10Wall.median - 10 * curlWall.median},
              {t10Cpu.min - 10 * curlCpu.min, t10Cpu.median - 10 * curlCpu.median});
    PrintRatio(c.https ? "raw TLS client" : "raw-socket client", f, SpreadOf(f.raw.wall), SpreadOf(f.raw.cpu),
               c.rawTarget);
    PrintRatio("curl", f, curlWall, curlCpu, c.curlTarget);
    if (c.https) {
        std::printf("  resumed TLS sessions:");
        const char* separator = " ";
        for (const auto& [who, path] : {std::pair{"agent", "/agent"}, {"raw client", "/floor"}, {"curl", "/curlx"}}) {
            const auto it = f.counts.find(path);
            const ServerProcess::Count n = it == f.counts.end() ? ServerProcess::Count{} : it->second;
            std::printf("%s%s %zu of %zu", separator, who, n.resumed, n.requests);
            separator = ", ";
        }
        std::printf(" (a curl process's first request cannot resume)\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(3, std::atoi(argv[1])) : 5;
    const std::chrono::milliseconds gap(argc > 2 ? std::max(0, std::atoi(argv[2])) : 1000);
    const fs::path root = fs::temp_directory_path() / ("lx-bench-exchange-" + std::to_string(getpid()));
    fs::create_directories(root / "lock");
    setenv("LX_PROGRAMDATA", root.c_str(), 1);
    setenv("LX_LOCK_DIR", (root / "lock").c_str(), 1);

    // The agent's console log goes where a started agent's goes here; the bench keeps its own
    // messages on the stderr it was given.
    errorsFd = fcntl(2, F_DUPFD_CLOEXEC, 3);
    if (errorsFd >= 0) {
        if (FILE* kept = fdopen(errorsFd, "w")) errors = kept;
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
            ::dup2(null, 2);
            ::close(null);
        }
    } else {
        errorsFd = 2;
    }

    // The log as the program sets it up: its file below the data folder, its console, its level.
    lx::orvane::Application application;
    char program[] = "LXOrvane.exe";
    char* arguments[] = {program};
    application.initWithArgs(1, arguments);
    application.setOption("EnableMonitorManagement", "false");
    application.applyConfig();

    auto& settings = lx::orvane::GetAgentSettings();
    settings.ConfigFile.Set((root / "config.xml").string());
    lx::orvane::GetConnectionRecord().ConnectionCode.Set("BENCH");
    lx::orvane::GetConfigRecord().PCCode.Set("PC-0001");
    lx::orvane::GetConfigRecord().ConnectionCode.Set("BENCH");
    TRVInit();

    const Case cases[] = {
        {"simple-8-http", 8, false, false, 0, 1.0},     {"simple-8-https", 8, true, false, 1.3, 1.0},
        {"simple-128-http", 128, false, false, 2.0, 1.0}, {"simple-128-https", 128, true, false, 0, 1.0},
        {"detailed-8-http", 8, false, true, 1.5, 0},    {"detailed-32-http", 32, false, true, 0, 0},
    };
    int status = 0;
    const std::string only = argc > 3 ? argv[3] : "";
    for (const Case& c : cases) {
        if (!only.empty() && only != c.name) continue;
        Figures f;
        if (!Measure(root, c, repetitions, gap, f)) {
            status = 1;
            continue;
        }
        Print(c, repetitions, f);
        std::fflush(stdout);
    }
    TRVRelease();
    std::error_code ec;
    fs::remove_all(root, ec);
    return status;
}
