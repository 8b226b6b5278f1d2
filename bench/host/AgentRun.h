#pragma once
// What the host benchmarks share: a temporary data root with a connection file (a server that
// refuses) and two simulated monitors, the environment pointing at it, starting LXOrvane and
// reading a process's CPU time and peak memory from /proc.
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

extern char** environ;

namespace lxbench {

class AgentRoot {
public:
    AgentRoot() {
        char pattern[] = "/tmp/lxbench-XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        root_ = pattern;
        std::filesystem::create_directories(data());
        std::ofstream(data() / "Connection.xml") << "<Connection Version=\"1\"><URL>http://127.0.0.1:9/</URL>"
                                                    "<ConnectionCode>bench</ConnectionCode></Connection>\n";
        std::ofstream(root_ / "sim.xml")
            << "<LxSim>\n"
               "  <Monitor preset=\"SelfCalibrationG5\" serial=\"11111111\" product=\"PX3301\"/>\n"
               "  <Monitor preset=\"SelfCalibrationV5\" serial=\"22222222\" product=\"PX3306\"/>\n"
               "  <Screen monitorSerial=\"11111111\" monitorProduct=\"PX3301\"/>\n"
               "  <Screen monitorSerial=\"22222222\" monitorProduct=\"PX3306\" x=\"1920\"/>\n"
               "</LxSim>\n";
        setenv("LX_PROGRAMDATA", root_.c_str(), 1);
        setenv("LX_LOCK_DIR", root_.c_str(), 1);
        setenv("LX_SIM_CONFIG", (root_ / "sim.xml").c_str(), 1);
        setenv("LX_COLOR_DIRECTORY", (root_ / "icc").c_str(), 1);
    }
    ~AgentRoot() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    AgentRoot(const AgentRoot&) = delete;
    AgentRoot& operator=(const AgentRoot&) = delete;

    // Gives both monitors a stored document (with the agent's own writer, in process) and a
    // profile folder; false when a document cannot be made. Only bench_host_idle links for it.
    bool storeDocuments();
    // The monitors whose profile the agent has applied, by its log.
    int applied() const {
        const std::string text = logText();
        int n = 0;
        for (std::size_t at = text.find(") Apply: "); at != std::string::npos; at = text.find(") Apply: ", at + 1)) ++n;
        return n;
    }

    std::filesystem::path data() const { return root_ / "DORV" / "Lumivex Orvane"; }
    std::filesystem::path log() const { return data() / "log" / "lx_orvane.log"; }
    std::string logText() const {
        std::ifstream in(log());
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    std::filesystem::path root_;
};

// Starts a program with its output thrown away; -1 when it cannot be started.
inline pid_t Spawn(const char* path, char* const argv[]) {
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid, path, &actions, nullptr, argv, environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

inline pid_t SpawnAgent() {
    char* argv[] = {const_cast<char*>(LX_ORVANE_BINARY), nullptr};
    return Spawn(LX_ORVANE_BINARY, argv);
}

// Time on a CPU, in nanoseconds, of the process's threads alive now (the first field of each
// thread's schedstat).
inline std::uint64_t CpuNanoseconds(pid_t pid) {
    std::uint64_t total = 0;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir) return 0;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        std::ifstream in(tasks + "/" + e->d_name + "/schedstat");
        std::uint64_t ns = 0;
        if (in >> ns) total += ns;
    }
    closedir(dir);
    return total;
}

// Peak resident memory in kB.
inline long PeakKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

}  // namespace lxbench
