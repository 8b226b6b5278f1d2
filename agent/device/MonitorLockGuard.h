#pragma once
// The agent's short-process lock on one monitor, shared with the maker's other programs, for
// one scope: made, locked once, released when the scope ends.
#include <string>

namespace lx::orvane::device {

class MonitorLockGuard {
public:
    // Takes no lock yet.
    MonitorLockGuard(const std::string& serial, const std::string& product);
    // Releases the lock when it is held; a failed release is a warning line.
    ~MonitorLockGuard();
    MonitorLockGuard(const MonitorLockGuard&) = delete;
    MonitorLockGuard& operator=(const MonitorLockGuard&) = delete;

    // Tries once without waiting; false (and a warning line) when another holder has it.
    bool lock();
    bool locked() const { return locked_; }

private:
    std::string serial_;
    std::string product_;
    bool locked_ = false;
};

}  // namespace lx::orvane::device
