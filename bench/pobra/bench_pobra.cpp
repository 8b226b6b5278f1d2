// bench_pobra [rounds]: times full snapshots of the running processes and the installed packages
// and the reference tools that list the same (ps -e, dpkg-query -W) on this machine, then prints
// both times per round and their ratio.
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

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

void Report(const char* what, const char* tool, double ours, double theirs) {
    if (ours < 0 || theirs < 0) {
        std::printf("%-24s skipped (the snapshot or %s failed here)\n", what, tool);
        return;
    }
    std::printf("%-24s library %8.3f ms   %-14s %8.3f ms   ratio %.2f\n", what, ours, tool, theirs, theirs / ours);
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
    Report("process snapshot", "ps -e", processes, psTime);

    double packages = MillisPerRound(rounds, [] {
        return Walk(PobraCreateInstalledApplicationSnapshot(), PobraEnumInstalledApplication, [](void* e) {
            return std::strlen(PobraGetApplicationName(e)) + std::strlen(PobraGetApplicationVersion(e)) + 1;
        });
    });
    const char* dq[] = {"dpkg-query", "-W", nullptr};
    double dqTime = MillisPerRound(rounds, [&] { return RunTool(dq); });
    Report("package snapshot", "dpkg-query -W", packages, dqTime);
    std::printf("(%d rounds each; ratio = tool time / library time)\n", rounds);
    return 0;
}
