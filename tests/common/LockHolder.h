#pragma once
// A second process that holds one monitor's short-process lock (the device_lock_holder program
// of tests/agent) until it is let go: for every suite that needs a lock held across processes.
// The constructor returns once the holder has printed the status of its attempt.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

extern char** environ;

namespace lxtest {

class LockHolder {
public:
#ifdef DEVICE_LOCK_HOLDER
    LockHolder(const std::string& serial, const std::string& product) : LockHolder(DEVICE_LOCK_HOLDER, serial, product) {}
#endif
    LockHolder(const std::string& program, const std::string& serial, const std::string& product) {
        // Close-on-exec, so that no other child inherits the ends and keeps the holder waiting.
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0) return;
        if (pipe2(out, O_CLOEXEC) != 0) {
            close(in[0]);
            close(in[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(serial.c_str()),
                        const_cast<char*>(product.c_str()), nullptr};
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        toChild_ = in[1];
        fromChild_ = out[0];
        char c;
        while (pid_ > 0 && read(fromChild_, &c, 1) == 1 && c != '\n') status_ += c;
    }
    ~LockHolder() { release(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    // The holder's status line, "0x00000000" when it took the lock; "" when it did not start.
    const std::string& status() const { return status_; }
    bool holds() const { return status_ == "0x00000000"; }

    // Ends the holder's standard input: it releases the lock and exits; waits for that.
    void release() {
        if (toChild_ >= 0) close(toChild_);
        toChild_ = -1;
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
        pid_ = -1;
        if (fromChild_ >= 0) close(fromChild_);
        fromChild_ = -1;
    }

private:
    pid_t pid_ = -1;
    int toChild_ = -1, fromChild_ = -1;
    std::string status_;
};

}  // namespace lxtest
