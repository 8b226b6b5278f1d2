#pragma once
// The host's signals and system events taken by one thread instead of handlers: block the
// signals first, in the main thread before any other thread starts (threads inherit the mask),
// then watch them together with the event sources (SystemEvents.h).
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "lx/platform/Export.h"
#include "lx/platform/SystemEvents.h"

namespace lx::platform {

// Blocks SIGTERM, SIGINT, SIGUSR1 and SIGUSR2 in the calling thread. False when the mask cannot
// be set.
LXPLATFORM_API bool BlockHostSignals();

// A thread that waits for the blocked signals, handing each one to the callback on that thread,
// and for the sources' descriptors, letting each source read on that thread what has arrived.
// It sleeps until something comes (stop wakes it); no work runs in a signal handler. A source
// whose descriptor becomes -1 is no longer waited on.
class LXPLATFORM_API SignalWatcher {
public:
    // Throws std::system_error when the thread or its descriptors cannot be made.
    explicit SignalWatcher(std::function<void(int)> onSignal, std::vector<std::unique_ptr<EventSource>> sources = {});
    ~SignalWatcher();
    SignalWatcher(const SignalWatcher&) = delete;
    SignalWatcher& operator=(const SignalWatcher&) = delete;

    // Ends and joins the thread; safe to call twice. The sources are closed with the watcher.
    void stop();

private:
    void loop();

    std::function<void(int)> onSignal_;
    std::vector<std::unique_ptr<EventSource>> sources_;
    int signals_ = -1;  // signalfd of the blocked signals
    int wake_ = -1;     // eventfd that stop writes
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace lx::platform
