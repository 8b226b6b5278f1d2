#include "lx/platform/Signals.h"

#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <ctime>

namespace lx::platform {

namespace {

// Sent by stop() to the watcher thread alone, so that an idle watcher need not wake up to look
// at its stop flag.
const int kWakeSignal = SIGRTMIN;

sigset_t HostSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGUSR1);
    sigaddset(&set, SIGUSR2);
    sigaddset(&set, kWakeSignal);
    return set;
}

}  // namespace

bool BlockHostSignals() {
    sigset_t set = HostSignals();
    return pthread_sigmask(SIG_BLOCK, &set, nullptr) == 0;
}

SignalWatcher::SignalWatcher(std::function<void(int)> onSignal) : onSignal_(std::move(onSignal)) {
    thread_ = std::thread([this] { loop(); });
}

SignalWatcher::~SignalWatcher() { stop(); }

void SignalWatcher::stop() {
    stopping_.store(true);
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) {
        pthread_kill(thread_.native_handle(), kWakeSignal);
        thread_.join();
    }
}

void SignalWatcher::loop() {
    const sigset_t set = HostSignals();
    // The watcher's own mask holds the set whatever its creator did.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // No time-out: stop's wake-up is a queued signal the mask holds pending until this wait takes
    // it, so it cannot be lost, and an idle watcher never wakes.
    while (!stopping_.load()) {
        const int signal = sigwaitinfo(&set, nullptr);
        if (signal < 0 || signal == kWakeSignal) continue;  // EINTR or the wake-up
        if (onSignal_) onSignal_(signal);
    }
}

}  // namespace lx::platform
