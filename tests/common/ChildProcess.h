#pragma once
// A program started as a child process of the test, with its standard output (and error) in a
// file, and its end awaited with a limit.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

extern char** environ;

namespace lxtest {

// Starts the program without arguments in the test's environment, its standard output appended
// to `output` (standard error too when `withErrors`, else to `errors` when one is given), in
// `folder` when one is given. The process id, or -1 when it could not be started.
inline pid_t SpawnProgram(const std::string& program, const std::string& output, bool withErrors = false,
                          const std::string& folder = "", const std::string& errors = "") {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (withErrors) posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    else if (!errors.empty())
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The bound of a wait that only keeps a broken run from hanging: what a test checks is how the
// wait ends, never how long it took, and a loaded machine (sanitizers, many suites at once) can
// take seconds for a step that is quick alone.
constexpr std::chrono::seconds kHangGuard{30};

// A child's end as one number: its exit code, or 1000 + the signal's number when a signal ended it.
inline int ExitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status); }

// The exit code; -1 while the process still runs after the limit; 1000 + the signal's number
// when a signal ended it.
inline int WaitExit(pid_t pid, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return ExitCodeOf(status);
        if (std::chrono::steady_clock::now() > end) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Kills what is still running of the processes and reaps them.
template <typename Pids>
void KillRemaining(const Pids& pids) {
    for (pid_t pid : pids) {
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
}

}  // namespace lxtest
