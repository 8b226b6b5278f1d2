// bench_pobra [rounds]: times full snapshots of the running processes and the installed packages
// against two baselines on this machine: the reference tools that list the same (ps -e,
// dpkg-query -W) and bare system calls reading the same files (for each process under /proc its
// comm and cmdline, and the exe link where comm is cut; the dpkg status file), then prints the
// times per round and the ratios ours / baseline, as every benchmark does.
#include <dirent.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

#include <vector>

#include "pobra.h"

extern char** environ;

namespace {

double MillisPerRound(int rounds, const std::function<bool()>& body) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i)
        if (!body()) return -1.0;
    std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / rounds;
}

bool RunTool(const char* const* argv) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

template <class Enum, class Read>
bool Walk(void* snapshot, Enum enumerate, Read read) {
    if (!snapshot) return false;
    size_t bytes = 0;
    for (unsigned i = 0; void* e = enumerate(snapshot, i); ++i) bytes += read(e);
    PobraReleaseSnapshot(snapshot);
    return bytes > 0;
}

// Reads a file whole with read() into a buffer it reuses; the bytes read.
size_t ReadBare(const char* path, std::vector<char>& buffer) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    size_t total = 0;
    for (;;) {
        if (buffer.size() - total < 4096) buffer.resize(buffer.size() * 2 + 4096);
        const ssize_t n = ::read(fd, buffer.data() + total, buffer.size() - total);
        if (n <= 0) break;
        total += static_cast<size_t>(n);
    }
    ::close(fd);
    return total;
}

// The process files the snapshot reads, with no parsing and no copies.
bool BareProcesses() {
    static std::vector<char> buffer(1 << 16);
    DIR* dir = ::opendir("/proc");
    if (!dir) return false;
    size_t bytes = 0;
    char path[300], link[4096];  // a name of up to 255 bytes fits
    while (dirent* e = ::readdir(dir)) {
        if (e->d_name[0] < '1' || e->d_name[0] > '9') continue;
        std::snprintf(path, sizeof path, "/proc/%s/comm", e->d_name);
        const size_t comm = ReadBare(path, buffer);
        if (comm == 0) continue;
        bytes += comm;
        std::snprintf(path, sizeof path, "/proc/%s/cmdline", e->d_name);
        bytes += ReadBare(path, buffer);
        if (comm == 16) {  // 15 characters and the newline: cut, the exe link gives the name
            std::snprintf(path, sizeof path, "/proc/%s/exe", e->d_name);
            const ssize_t n = ::readlink(path, link, sizeof link);
            if (n > 0) bytes += static_cast<size_t>(n);
        }
    }
    ::closedir(dir);
    return bytes > 0;
}

bool BarePackages() {
    static std::vector<char> buffer(1 << 20);
    return ReadBare("/var/lib/dpkg/status", buffer) > 0;
}

void Report(const char* what, double ours, const char* tool, double toolTime, double bareTime) {
    if (ours < 0 || toolTime < 0 || bareTime < 0) {
        std::printf("%-18s skipped (the snapshot, %s or the bare reads failed here)\n", what, tool);
        return;
    }
    std::printf("%-18s library %8.3f ms   %-14s %8.3f ms   bare reads %8.3f ms\n", what, ours, tool, toolTime,
                bareTime);
    std::printf("%-18s ratio library / %s = %.3f   ratio library / bare reads = %.3f\n", "", tool, ours / toolTime,
                ours / bareTime);
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
    if (rounds < 1) rounds = 1;

    double processes = MillisPerRound(rounds, [] {
        return Walk(PobraCreateRunningProcessSnapshot(), PobraEnumRunningProcess, [](void* e) {
            return std::strlen(PobraGetProcessName(e)) + std::strlen(PobraGetProcessCommand(e)) + 1;
        });
    });
    const char* ps[] = {"ps", "-e", "-o", "pid=,comm=,args=", nullptr};
    double psTime = MillisPerRound(rounds, [&] { return RunTool(ps); });
    double bareProcesses = MillisPerRound(rounds, BareProcesses);
    Report("process snapshot", processes, "ps -e", psTime, bareProcesses);

    double packages = MillisPerRound(rounds, [] {
        return Walk(PobraCreateInstalledApplicationSnapshot(), PobraEnumInstalledApplication, [](void* e) {
            return std::strlen(PobraGetApplicationName(e)) + std::strlen(PobraGetApplicationVersion(e)) + 1;
        });
    });
    const char* dq[] = {"dpkg-query", "-W", nullptr};
    double dqTime = MillisPerRound(rounds, [&] { return RunTool(dq); });
    double barePackages = MillisPerRound(rounds, BarePackages);
    Report("package snapshot", packages, "dpkg-query -W", dqTime, barePackages);
    std::printf("(%d rounds each; ratio = library time / baseline time, lower is better for the library)\n", rounds);
    return 0;
}
