// bench_exchange_round [rounds]: wall time and bytes of one report round (the PC report and one
// report per monitor, eight simulated monitors) against the local server on 127.0.0.1, and the
// same request bodies posted by curl (one process per round, one connection per request) in the
// same run as the transport floor. Prints the figures and the ratio; the target is 1.5x.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "device/EnumerateMonitors.h"
#include "exchange/ReportTasks.h"
#include "lx/orvane/Logger.h"
#include "lxsim/Control.h"
#include "lxtest/server/LocalServer.h"
#include "base/AgentSettings.h"
#include "base/ConnectionFiles.h"
#include "torve/Torve.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string MonitorSet() {
    const char* presets[] = {"SelfCalibrationG5", "SelfCalibrationV5", "SelfCorrectionG5Plus", "SelfCalibrationG5Plus"};
    std::string xml = "<LxSim>";
    for (int i = 0; i < 8; ++i) {
        xml += "<Monitor preset=\"" + std::string(presets[i % 4]) + "\" serial=\"" + std::to_string(40000000 + i) +
               "\" product=\"PX33" + std::to_string(10 + i) + "\"/>";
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

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const std::filesystem::path root = std::filesystem::temp_directory_path() / ("lx-bench-exchange-" + std::to_string(getpid()));
    std::filesystem::create_directories(root / "lock");
    setenv("LX_PROGRAMDATA", root.c_str(), 1);
    setenv("LX_LOCK_DIR", (root / "lock").c_str(), 1);

    lxsim::World::reset();
    std::string error;
    if (!lxsim::World::loadConfigText(MonitorSet(), &error)) {
        std::cerr << "bench: " << error << '\n';
        return 1;
    }
    TRVInit();
    lx::orvane::EnumerateMonitors(true);

    lxtest::server::LocalServer server;
    auto& settings = lx::orvane::GetAgentSettings();
    settings.EnableMonitorManagement.Set(false);
    settings.ConfigFile.Set((root / "config.xml").string());
    lx::orvane::GetConnectionRecord().URL.Set(server.url());
    lx::orvane::GetConnectionRecord().ConnectionCode.Set("BENCH");
    lx::orvane::GetConfigRecord().PCCode.Set("PC-0001");
    lx::orvane::GetConfigRecord().ConnectionCode.Set("BENCH");

    // One round first to settle (its reports are detailed; the timed ones are simple).
    lx::orvane::task::ClientReportTask task;
    task.run();
    server.recorder().clear();

    const auto agentStart = Clock::now();
    for (int i = 0; i < rounds; ++i) task.run();
    const double agentMs = std::chrono::duration<double, std::milli>(Clock::now() - agentStart).count() / rounds;

    const auto requests = server.recorder().requests();
    if (requests.size() != static_cast<size_t>(rounds) * 9) {
        std::cerr << "bench: expected " << rounds * 9 << " requests, the server saw " << requests.size() << '\n';
        return 1;
    }
    // The bodies of the last round, posted by curl with the agent's header fields.
    std::vector<std::string> args = {"curl", "-s", "-o", "/dev/null", "--fail"};
    size_t bytes = 0;
    for (size_t i = requests.size() - 9; i < requests.size(); ++i) {
        const std::filesystem::path file = root / ("body" + std::to_string(i) + ".txt");
        std::ofstream(file, std::ios::binary) << requests[i].body;
        bytes += requests[i].body.size();
        if (i != requests.size() - 9) args.push_back("--next");
        for (const char* extra : {"-s", "-o", "/dev/null", "--fail"}) {
            if (i != requests.size() - 9) args.push_back(extra);
        }
        args.insert(args.end(), {"-H", "Content-Type: application/x-www-form-urlencoded", "-H",
                                 "Accept-Encoding: gzip, deflate", "-H", "Connection: close", "-H", "Expect:", "--data-binary",
                                 "@" + file.string(), server.url()});
    }
    server.recorder().clear();
    const auto curlStart = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        if (RunCurl(args) != 0) {
            std::cerr << "bench: curl failed\n";
            return 1;
        }
    }
    const double curlMs = std::chrono::duration<double, std::milli>(Clock::now() - curlStart).count() / rounds;
    const size_t curlRequests = server.recorder().size();

    const double ratio = agentMs / curlMs;
    std::printf("report round, 8 monitors, %d rounds\n", rounds);
    std::printf("  agent : %8.2f ms per round, %zu body bytes per round (9 requests)\n", agentMs, bytes);
    std::printf("  curl  : %8.2f ms per round (%zu requests seen)\n", curlMs, curlRequests / rounds);
    std::printf("  ratio : %.2fx (target 1.5x: %s)\n", ratio, ratio <= 1.5 ? "met" : "missed");

    server.stop();
    TRVRelease();
    std::filesystem::remove_all(root);
    return 0;
}
