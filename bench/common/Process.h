#pragma once
// Child processes of the benchmarks: starting a program with its output where the caller wants
// it, reading its output line by line, and a process's CPU time and peak memory from /proc.
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace lxbench {

// Starts a program (looked up in PATH when the name has no '/') with its stdout and stderr on the
// given descriptors; -1 for either means /dev/null. Returns -1 when it cannot be started.
inline pid_t Spawn(const std::vector<std::string>& arguments, int out = -1, int err = -1) {
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (const auto& [fd, target] : {std::pair{out, 1}, std::pair{err, 2}}) {
        if (fd < 0) posix_spawn_file_actions_addopen(&actions, target, "/dev/null", O_WRONLY, 0);
        else posix_spawn_file_actions_adddup2(&actions, fd, target);
    }
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// How a child ended: its exit code (-1 when a signal ended it) and the CPU time it used.
struct Ended {
    int exitCode = -1;
    double cpuMs = 0;
};

inline Ended Wait(pid_t pid) {
    int status = 0;
    rusage usage {};
    Ended ended;
    if (wait4(pid, &status, 0, &usage) != pid) return ended;
    ended.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ended.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                  (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    return ended;
}

// CPU time of the calling process so far (every thread), in milliseconds.
inline double SelfCpuMs() {
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Reads a pipe line by line; the reader owns the descriptor.
class LineReader {
public:
    explicit LineReader(int fd) : fd_(fd) {}
    ~LineReader() {
        if (fd_ >= 0) ::close(fd_);
    }
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The next line without its '\n'; false at the end of the output.
    bool next(std::string& line) {
        for (;;) {
            const std::size_t end = buffer_.find('\n');
            if (end != std::string::npos) {
                line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return true;
            }
            char chunk[4096];
            const ssize_t n = fd_ < 0 ? 0 : ::read(fd_, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                if (buffer_.empty()) return false;
                line.swap(buffer_);
                buffer_.clear();
                return true;
            }
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

private:
    int fd_;
    std::string buffer_;
};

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
