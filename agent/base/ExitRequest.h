#pragma once
// The agent's exit request, seen by every layer: raised by Application::exit and the
// application's destruction, consumed by the agent loop, cleared when the top polling task is
// constructed. No exchange starts while it is raised, a command set stops between two commands,
// and the pauses of monitor control that may be cut short end at once (device/MonitorWait.h).
#include <atomic>
#include <chrono>

namespace lx::orvane {

class ExitRequest {
public:
    constexpr ExitRequest() = default;
    ExitRequest(const ExitRequest&) = delete;
    ExitRequest& operator=(const ExitRequest&) = delete;

    bool load() const { return raised_.load(); }
    // Raising wakes every sleepFor on this request at once.
    void store(bool raised);
    // Sleeps for the duration, or until the request is raised (at once when it is raised
    // already). True when the whole duration passed.
    bool sleepFor(std::chrono::milliseconds duration) const;

private:
    std::atomic<bool> raised_{false};
};

// The request of the agent in this process.
extern ExitRequest ExitRequested;

}  // namespace lx::orvane
