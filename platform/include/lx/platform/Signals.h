#pragma once
// The host's signals taken by one thread instead of handlers: block them first, in the main
// thread before any other thread starts (threads inherit the mask), then watch them.
#include <atomic>
#include <functional>
#include <thread>

#include "lx/platform/Export.h"

namespace lx::platform {

// Blocks SIGTERM, SIGINT, SIGUSR1 and SIGUSR2 (and the watcher's private wake-up signal,
// SIGRTMIN) in the calling thread. False when the mask cannot be set.
LXPLATFORM_API bool BlockHostSignals();

// A thread that waits for the blocked signals and hands each one to the callback on that
// thread; it sleeps until a signal comes (stop wakes it). No work runs in a signal handler.
class LXPLATFORM_API SignalWatcher {
public:
    explicit SignalWatcher(std::function<void(int)> onSignal);
    ~SignalWatcher();
    SignalWatcher(const SignalWatcher&) = delete;
    SignalWatcher& operator=(const SignalWatcher&) = delete;

    // Ends and joins the thread; safe to call twice.
    void stop();

private:
    void loop();

    std::function<void(int)> onSignal_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace lx::platform
