#pragma once
// A file-size limit (RLIMIT_FSIZE) stands for a full disk, and its signal for a kill in the
// middle of a write: a write past the limit fails, or, with SIGXFSZ at its default action, ends
// the process right there.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "ChildProcess.h"

namespace lxtest {

// For the life of the object, writes past `bytes` fail with EFBIG (SIGXFSZ is ignored).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    sighandler_t oldHandler_;
};

// Runs `work` in a forked child whose first write past `bytes` kills it (SIGXFSZ, no core
// file). The child's end as lxtest::WaitExit gives it: its exit code (0 when `work` returned),
// or 1000 + the signal's number.
inline int RunKilledPastFileSize(rlim_t bytes, const std::function<void()>& work) {
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        rlimit none{0, 0};
        setrlimit(RLIMIT_CORE, &none);
        signal(SIGXFSZ, SIG_DFL);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
        work();
        _exit(0);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return ExitCodeOf(status);
}

// Starts the program without arguments in the test's environment, its standard output and error
// appended to the two files, with the limit set and SIGXFSZ at its default action in the child
// before exec: unless the program ignores the signal itself, its first write past `bytes` ends
// it. (SpawnProgram's posix_spawn cannot set a limit in the child alone.) The process id, or -1
// when it could not be started.
inline pid_t SpawnUnderFileSizeLimit(const std::string& program, const std::string& output, const std::string& errors,
                                     rlim_t bytes) {
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // Only calls that are safe in the child of a threaded process, up to exec.
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (out < 0 || err < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0) _exit(127);
    if (out > STDERR_FILENO) close(out);
    if (err > STDERR_FILENO) close(err);
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigaction(SIGXFSZ, &action, nullptr);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    execve(program.c_str(), argv, environ);
    _exit(127);
}

}  // namespace lxtest
