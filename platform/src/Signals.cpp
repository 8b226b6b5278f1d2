#include "lx/platform/Signals.h"

#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <ctime>

namespace lx::platform {

namespace {

sigset_t HostSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGUSR1);
    sigaddset(&set, SIGUSR2);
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
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void SignalWatcher::loop() {
    const sigset_t set = HostSignals();
    const timespec slice{0, 200 * 1000 * 1000};
    while (!stopping_.load()) {
        const int signal = sigtimedwait(&set, nullptr, &slice);
        if (signal < 0) continue;  // EAGAIN after the slice, or EINTR
        if (onSignal_) onSignal_(signal);
    }
}

}  // namespace lx::platform
