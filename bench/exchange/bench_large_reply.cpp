// bench_large_reply [megabytes]: the agent's peak resident memory over one report round (the PC
// report and one monitor report) whose two replies are each a document of that many megabytes
// (10 by default), sent plain and gzip-compressed by the local server in a process of its own.
// Each variant runs in a fresh agent process: its resident size once set up is the idle figure,
// and the peak above it is printed beside the decoded reply size. Target: at most 3x.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "device/EnumerateMonitors.h"
#include "exchange/ReportTasks.h"
#include "lxsim/Control.h"
#include "lxtest/server/LocalServer.h"
#include "base/AgentSettings.h"
#include "base/ConnectionFiles.h"
#include "torve/Torve.h"

namespace {

// A reply document of about `bytes` bytes: a good ClientReport reply whose value carries one
// large element the agent does not use, as a monitor configuration carries its data. Its
// content is text ("text": one text node, as profile or table data would be) or 64-byte
// elements ("elements": one node per line, the densest document shape).
std::string LargeReply(const std::string& type, std::size_t bytes, bool elements) {
    std::string filler;
    filler.reserve(bytes);
    const std::string line = elements ? "<Line>0123456789abcdef0123456789abcdef0123456789abcdef</Line>\n"
                                      : "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcde\n";
    while (filler.size() + line.size() < bytes) filler += line;
    return lxtest::server::ReplyDocument("ClientReport").type(type).value("<Padding>" + filler + "</Padding>").str();
}

// Kilobytes of a /proc/self/status field ("VmRSS", "VmHWM").
long StatusKiB(const std::string& field) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
    }
    return -1;
}

// Serves until its parent closes the pipe; writes the port first.
[[noreturn]] void Serve(std::size_t bytes, int portOut, int stopIn) {
    lxtest::server::LocalServer server;
    // By target: "/<shape>/<encoding>".
    const std::string replies[2][2] = {{LargeReply("PCInfo", bytes, false), LargeReply("Other", bytes, false)},
                                       {LargeReply("PCInfo", bytes, true), LargeReply("Other", bytes, true)}};
    server.setResponder([&](const lxtest::server::RecordedRequest& request) {
        const bool elements = request.target.rfind("/elements", 0) == 0;
        const std::string& body = replies[elements][request.reportType() == "PCInfo" ? 0 : 1];
        using lxtest::server::Reply;
        const bool gzip = request.target.ends_with("/gzip");
        return gzip ? Reply::Compressed(body, Reply::Encoding::Gzip, true) : Reply::Xml(body);
    });
    const unsigned port = server.port();
    if (write(portOut, &port, sizeof port) != sizeof port) _exit(1);
    char byte = 0;
    while (read(stopIn, &byte, 1) > 0) {
    }
    server.stop();
    _exit(0);
}

// One round in a fresh process; prints the line of its variant.
int MeasureRound(const std::string& url, const char* variant, std::size_t bytes, const std::filesystem::path& root) {
    const pid_t pid = fork();
    if (pid != 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    }
    lxsim::World::reset();
    std::string error;
    const std::string world = "<LxSim><Monitor preset=\"SelfCalibrationG5\" serial=\"40000000\" product=\"PX3310\"/></LxSim>";
    if (!lxsim::World::loadConfigText(world, &error)) _exit(1);
    TRVInit();
    lx::orvane::EnumerateMonitors(true);
    auto& settings = lx::orvane::GetAgentSettings();
    settings.EnableMonitorManagement.Set(false);
    settings.ConfigFile.Set((root / "config.xml").string());
    lx::orvane::GetConnectionRecord().URL.Set(url);
    lx::orvane::GetConnectionRecord().ConnectionCode.Set("BENCH");
    lx::orvane::GetConfigRecord().PCCode.Set("PC-0001");
    lx::orvane::GetConfigRecord().ConnectionCode.Set("BENCH");

    lx::orvane::ClientReportTask task;
    const long idle = StatusKiB("VmRSS");
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from now
    task.run();
    const long peak = StatusKiB("VmHWM");
    const double decoded = static_cast<double>(bytes) / 1024.0;
    const double ratio = static_cast<double>(peak - idle) / decoded;
    std::printf("  %-14s: reply %6.1f MB decoded, peak %7.1f MB above idle (%.1f MB): %.2fx (target 3x: %s)\n",
                variant, decoded / 1024.0, (peak - idle) / 1024.0, idle / 1024.0, ratio, ratio <= 3.0 ? "met" : "missed");
    std::fflush(stdout);
    TRVRelease();
    _exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t megabytes = argc > 1 ? static_cast<std::size_t>(std::max(1, std::atoi(argv[1]))) : 10;
    const std::size_t bytes = megabytes << 20;
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("lx-bench-large-reply-" + std::to_string(getpid()));
    std::filesystem::create_directories(root / "lock");
    setenv("LX_PROGRAMDATA", root.c_str(), 1);
    setenv("LX_LOCK_DIR", (root / "lock").c_str(), 1);

    int portPipe[2], stopPipe[2];
    if (pipe(portPipe) != 0 || pipe(stopPipe) != 0) return 1;
    const pid_t server = fork();
    if (server == 0) {
        close(stopPipe[1]);
        Serve(bytes, portPipe[1], stopPipe[0]);
    }
    close(stopPipe[0]);
    unsigned port = 0;
    if (read(portPipe[0], &port, sizeof port) != sizeof port) return 1;
    const std::string base = "http://127.0.0.1:" + std::to_string(port);

    std::printf("report round with %zu MB replies (PC report and one monitor report), peak resident memory\n",
                megabytes);
    std::fflush(stdout);
    int failed = 0;
    for (const char* variant : {"text/plain", "text/gzip", "elements/plain", "elements/gzip"}) {
        failed |= MeasureRound(base + "/" + variant, variant, bytes, root);
    }

    close(stopPipe[1]);
    waitpid(server, nullptr, 0);
    std::filesystem::remove_all(root);
    return failed;
}
