#pragma once
// Work run as an unprivileged user, so that permissions bind even where the tests run as root
// (as CI does): a forked child drops to the user nobody (uid and gid 65534, no supplementary
// groups) and runs the work there; a process that is not root already is that user's equal and
// runs it as itself. A row reads
//
//   const int error = RunUnprivileged([&] { return OpenSomething(dir / "locked"); }, dir.path());
//   EXPECT_EQ(error, EACCES);
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "ChildProcess.h"

namespace lxtest {

inline constexpr uid_t kUnprivilegedUser = 65534;
inline constexpr gid_t kUnprivilegedGroup = 65534;

// The child's exit code when it could not become the unprivileged user or cannot search the
// folder; work answers codes below it.
inline constexpr int kUnprivilegedNotRun = 255;

// Runs `work` in a forked child as the unprivileged user and answers its result (0 to 254) as
// the child's exit code. A folder given is handed to that user first (when this process is root),
// so that only the modes of what lies in it can refuse the work; the child checks that it can
// search it. kUnprivilegedNotRun when the child could not be set up, -1 when the fork failed,
// 1000 + the signal's number when a signal ended the child.
inline int RunUnprivileged(const std::function<int()>& work, const std::filesystem::path& folder = {}) {
    const bool root = ::geteuid() == 0;
    if (root && !folder.empty() && ::chown(folder.c_str(), kUnprivilegedUser, kUnprivilegedGroup) != 0)
        return kUnprivilegedNotRun;
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        const bool dropped = !root || (::setgroups(0, nullptr) == 0 && ::setgid(kUnprivilegedGroup) == 0 &&
                                       ::setuid(kUnprivilegedUser) == 0);
        if (!dropped || (!folder.empty() && ::access(folder.c_str(), X_OK) != 0)) ::_exit(kUnprivilegedNotRun);
        const int result = work();
        ::_exit(result >= 0 && result < kUnprivilegedNotRun ? result : kUnprivilegedNotRun - 1);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return -1;
    return ExitCodeOf(status);
}

}  // namespace lxtest
