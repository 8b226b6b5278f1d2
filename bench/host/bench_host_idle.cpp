// bench_host_idle [seconds]: starts LXOrvane with two simulated monitors, a connection file and
// no server, lets it idle (default 30 s), and reads its CPU time and peak resident memory from
// /proc. An idle `sleep` process measured the same way is the baseline. Targets: under 0.2 % of
// one core and under 20 MB resident. Exit code 1 when a target is missed.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

extern char** environ;

namespace {

struct Usage {
    double cpuSeconds = 0;
    long peakKb = 0;
};

Usage Read(pid_t pid) {
    Usage usage;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    unsigned long utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14) utime = std::stoul(field);
        if (i == 15) {
            stime = std::stoul(field);
            break;
        }
    }
    usage.cpuSeconds = static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) usage.peakKb = std::atol(line.c_str() + 6);
    }
    return usage;
}

pid_t Spawn(const char* path, char* const argv[]) {
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid, path, &actions, nullptr, argv, environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
    char pattern[] = "/tmp/lxbench-XXXXXX";
    if (!mkdtemp(pattern)) return 2;
    const std::filesystem::path root = pattern;
    const std::filesystem::path data = root / "DORV" / "Lumivex Orvane";
    std::filesystem::create_directories(data);
    std::ofstream(data / "Connection.xml") << "<Connection Version=\"1\"><URL>http://127.0.0.1:9/</URL>"
                                              "<ConnectionCode>bench</ConnectionCode></Connection>\n";
    std::ofstream(root / "sim.xml")
        << "<LxSim>\n"
           "  <Monitor preset=\"SelfCalibrationG5\" serial=\"11111111\" product=\"PX3301\"/>\n"
           "  <Monitor preset=\"SelfCalibrationV5\" serial=\"22222222\" product=\"PX3306\"/>\n"
           "  <Screen monitorSerial=\"11111111\" monitorProduct=\"PX3301\"/>\n"
           "  <Screen monitorSerial=\"22222222\" monitorProduct=\"PX3306\" x=\"1920\"/>\n"
           "</LxSim>\n";
    setenv("LX_PROGRAMDATA", root.c_str(), 1);
    setenv("LX_LOCK_DIR", root.c_str(), 1);
    setenv("LX_SIM_CONFIG", (root / "sim.xml").c_str(), 1);
    setenv("LX_COLOR_DIRECTORY", (root / "icc").c_str(), 1);

    char* agentArgv[] = {const_cast<char*>(LX_ORVANE_BINARY), nullptr};
    const std::string duration = std::to_string(seconds + 5);
    char* sleepArgv[] = {const_cast<char*>("/bin/sleep"), const_cast<char*>(duration.c_str()), nullptr};
    const pid_t agent = Spawn(LX_ORVANE_BINARY, agentArgv);
    const pid_t baseline = Spawn("/bin/sleep", sleepArgv);
    if (agent < 0 || baseline < 0) return 2;

    // Start-up (searches, screens, first tick) is not idle time.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const Usage agentStart = Read(agent), baselineStart = Read(baseline);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const Usage agentEnd = Read(agent), baselineEnd = Read(baseline);
    const bool alive = kill(agent, 0) == 0 && waitpid(agent, nullptr, WNOHANG) == 0;

    kill(agent, SIGTERM);
    kill(baseline, SIGTERM);
    int status = 0;
    waitpid(agent, &status, 0);
    waitpid(baseline, nullptr, 0);
    std::filesystem::remove_all(root);

    const double agentCore = 100.0 * (agentEnd.cpuSeconds - agentStart.cpuSeconds) / seconds;
    const double baselineCore = 100.0 * (baselineEnd.cpuSeconds - baselineStart.cpuSeconds) / seconds;
    const double agentMb = agentEnd.peakKb / 1024.0;
    std::printf("idle %d s          %10s %10s\n", seconds, "LXOrvane", "sleep");
    std::printf("cpu (%% of a core) %10.3f %10.3f   target < 0.2\n", agentCore, baselineCore);
    std::printf("peak resident MB  %10.1f %10.1f   target < 20\n", agentMb, baselineEnd.peakKb / 1024.0);
    std::printf("agent ran through: %s, exit code %d\n", alive ? "yes" : "no",
                WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return (alive && agentCore < 0.2 && agentMb < 20.0) ? 0 : 1;
}
