// bench_exchange_round [rounds]: wall time of one report round (the PC report and one report per
// monitor) against the local server on 127.0.0.1, for 8 and 128 simulated monitors, over HTTP
// and HTTPS. Each agent round follows an idle gap of about a second, as in the loop; its time is
// the round alone (median over the rounds). The baselines post the request bodies of the agent's
// last round with the agent's header fields, in the same run:
//   - one curl process posting the bodies of every round (the target: ours / curl <= 1.0),
//   - a raw-socket client writing the same request bytes and reading each reply to its end (the
//     floor of this server; target for 128 monitors over HTTP: ours / floor <= 2.0); over HTTPS
//     the same bytes through bare OpenSSL calls with the agent's cipher list and CA file, each
//     connection resuming the session of the one before,
//   - one curl process per round (for reference: it mostly measures curl's start-up).
// Every request goes on a connection of its own, as the agent's do. Over HTTPS each client's
// requests that came on a resumed TLS session are counted by the server and printed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <Poco/URI.h>

#include "device/EnumerateMonitors.h"
#include "exchange/HttpSessionFactory.h"
#include "exchange/ReportTasks.h"
#include "lx/orvane/Logger.h"
#include "lxsim/Control.h"
#include "lxtest/server/LocalServer.h"
#include "base/AgentSettings.h"
#include "base/ConnectionFiles.h"
#include "torve/Torve.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string MonitorSet(int count) {
    const char* presets[] = {"SelfCalibrationG5", "SelfCalibrationV5", "SelfCorrectionG5Plus", "SelfCalibrationG5Plus"};
    std::string xml = "<LxSim>";
    for (int i = 0; i < count; ++i) {
        xml += "<Monitor preset=\"" + std::string(presets[i % 4]) + "\" serial=\"" + std::to_string(40000000 + i) +
               "\" product=\"PX3" + std::to_string(100 + i) + "\"/>";
    }
    return xml + "</LxSim>";
}

int RunCurl(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        execvp("curl", argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// curl arguments posting each body file `times` times, one transfer (and connection) each.
std::vector<std::string> CurlArgs(const std::vector<std::filesystem::path>& bodies, int times, const std::string& url,
                                  const std::string& caFile) {
    std::vector<std::string> args = {"curl"};
    for (int t = 0; t < times; ++t) {
        for (const auto& body : bodies) {
            if (args.size() > 1) args.push_back("--next");
            args.insert(args.end(), {"-s", "-o", "/dev/null", "--fail", "-H", "Content-Type: application/x-www-form-urlencoded",
                                     "-H", "Accept-Encoding: gzip, deflate", "-H", "Connection: close", "-H", "Expect:",
                                     "--data-binary", "@" + body.string()});
            if (!caFile.empty()) args.insert(args.end(), {"--cacert", caFile});
            args.push_back(url);
        }
    }
    return args;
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

// Writes one request on a new connection and reads the reply until the server closes.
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
    size_t got = 0;
    for (ssize_t n; ok && (n = ::recv(fd, buffer, sizeof buffer, 0)) != 0;) {
        ok = n > 0;
        if (ok) got += static_cast<size_t>(n);
    }
    ::close(fd);
    return ok && got > 12 && std::string(buffer, 12).find(" 200") != std::string::npos;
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

struct Figures {
    double agent = 0, curlOne = 0, curlPerRound = 0, raw = -1;
    size_t bytes = 0, requests = 0;
    // Requests on a resumed TLS session: the agent's timed rounds, curl's one process, the floor.
    size_t agentResumed = 0, curlResumed = 0, rawResumed = 0;
};

size_t Resumed(const lxtest::server::Recorder& recorder) {
    size_t n = 0;
    for (const auto& r : recorder.requests()) n += r.resumed ? 1 : 0;
    return n;
}

bool Measure(const std::filesystem::path& root, int monitors, bool https, int rounds, Figures& f) {
    lxsim::World::reset();
    std::string error;
    if (!lxsim::World::loadConfigText(MonitorSet(monitors), &error)) {
        std::cerr << "bench: " << error << '\n';
        return false;
    }
    lx::orvane::EnumerateMonitors(true);

    lxtest::server::LocalServerOptions options;
    options.https = https;
    lxtest::server::LocalServer server(options);
    auto& settings = lx::orvane::GetAgentSettings();
    settings.EnableMonitorManagement.Set(false);
    settings.ConfigFile.Set((root / "config.xml").string());
    settings.CertificateFile.Set(server.certificateFile());
    lx::orvane::GetConnectionRecord().URL.Set(server.url());
    lx::orvane::GetConnectionRecord().ConnectionCode.Set("BENCH");
    lx::orvane::GetConfigRecord().PCCode.Set("PC-0001");
    lx::orvane::GetConfigRecord().ConnectionCode.Set("BENCH");

    // One round first to settle (its reports are detailed; the timed ones are simple).
    lx::orvane::task::ClientReportTask task;
    task.run();
    server.recorder().clear();

    std::vector<double> agentRounds;
    for (int i = 0; i < rounds; ++i) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const auto start = Clock::now();
        task.run();
        agentRounds.push_back(MsSince(start));
    }
    f.agent = Median(agentRounds);

    const auto requests = server.recorder().requests();
    f.agentResumed = Resumed(server.recorder());
    f.requests = static_cast<size_t>(monitors) + 1;
    if (requests.size() != static_cast<size_t>(rounds) * f.requests) {
        std::cerr << "bench: expected " << rounds * f.requests << " requests, the server saw " << requests.size() << '\n';
        return false;
    }
    std::vector<std::filesystem::path> bodies;
    std::vector<std::string> raw;
    const std::string path = Poco::URI(server.url()).getPathEtc();
    for (size_t i = requests.size() - f.requests; i < requests.size(); ++i) {
        bodies.push_back(root / ("body" + std::to_string(i - (requests.size() - f.requests)) + ".txt"));
        std::ofstream(bodies.back(), std::ios::binary) << requests[i].body;
        f.bytes += requests[i].body.size();
        raw.push_back("POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                      "\r\nContent-Type: application/x-www-form-urlencoded\r\nAccept-Encoding: gzip, deflate\r\n"
                      "Connection: close\r\nContent-Length: " +
                      std::to_string(requests[i].body.size()) + "\r\n\r\n" + requests[i].body);
    }
    const std::string ca = https ? server.certificateFile() : "";
    server.recorder().clear();

    auto start = Clock::now();
    if (RunCurl(CurlArgs(bodies, rounds, server.url(), ca)) != 0) return false;
    f.curlOne = MsSince(start) / rounds;
    f.curlResumed = Resumed(server.recorder());

    const auto oneRound = CurlArgs(bodies, 1, server.url(), ca);
    start = Clock::now();
    for (int i = 0; i < rounds; ++i)
        if (RunCurl(oneRound) != 0) return false;
    f.curlPerRound = MsSince(start) / rounds;

    const size_t before = server.recorder().size();
    {
        std::optional<RawTlsClient> tls;
        if (https) tls.emplace(ca);
        std::vector<double> rawRounds;
        for (int i = 0; i < rounds; ++i) {
            start = Clock::now();
            for (const auto& request : raw)
                if (!(tls ? tls->post(server.port(), request) : PostRaw(server.port(), request))) return false;
            rawRounds.push_back(MsSince(start));
        }
        f.raw = Median(rawRounds);
    }
    const auto all = server.recorder().requests();
    for (size_t i = before; i < all.size(); ++i) f.rawResumed += all[i].resumed ? 1 : 0;
    const size_t seen = server.recorder().size(), expected = static_cast<size_t>(rounds) * f.requests * 3;
    if (seen != expected) {
        std::cerr << "bench: the baselines posted " << seen << " requests, expected " << expected << '\n';
        return false;
    }
    server.stop();
    return true;
}

void PrintRatio(const char* what, double ours, double baseline, double target) {
    const double r = baseline > 0 ? ours / baseline : 0;
    if (target > 0)
        std::printf("  ratio ours / %-24s %6.2f (target <= %.1f)%s\n", what, r, target, r > target ? "  ABOVE TARGET" : "");
    else
        std::printf("  ratio ours / %-24s %6.2f (for reference)\n", what, r);
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("lx-bench-exchange-" + std::to_string(getpid()));
    std::filesystem::create_directories(root / "lock");
    setenv("LX_PROGRAMDATA", root.c_str(), 1);
    setenv("LX_LOCK_DIR", (root / "lock").c_str(), 1);
    TRVInit();
    int status = 0;
    for (int monitors : {8, 128}) {
        for (bool https : {false, true}) {
            Figures f;
            if (!Measure(root, monitors, https, rounds, f)) {
                status = 1;
                continue;
            }
            std::printf("report round, %d monitors, %s, %d rounds (%zu requests, %zu body bytes a round)\n", monitors,
                        https ? "HTTPS" : "HTTP", rounds, f.requests, f.bytes);
            std::printf("  agent (after an idle second) %8.2f ms a round (median)\n", f.agent);
            std::printf("  curl, one process            %8.2f ms a round\n", f.curlOne);
            std::printf("  %-28s %8.2f ms a round (median)\n",
                        https ? "raw TLS client (floor)" : "raw-socket client (floor)", f.raw);
            std::printf("  curl, a process a round      %8.2f ms a round\n", f.curlPerRound);
            PrintRatio("curl, one process", f.agent, f.curlOne, 1.0);
            PrintRatio(https ? "raw TLS floor" : "raw-socket floor", f.agent, f.raw, monitors == 128 && !https ? 2.0 : 0);
            PrintRatio("curl, a process a round", f.agent, f.curlPerRound, 0);
            if (https) {
                const size_t total = static_cast<size_t>(rounds) * f.requests;
                std::printf("  resumed TLS sessions: agent %zu, curl %zu, floor %zu of %zu requests each\n",
                            f.agentResumed, f.curlResumed, f.rawResumed, total);
            }
        }
    }
    TRVRelease();
    std::filesystem::remove_all(root);
    return status;
}
