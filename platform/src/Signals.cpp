/*
 * A watcher thread reads the host's termination and user signals from a signalfd, calling onSignal
 * for each, and polls the given event sources in the same loop. The signals must be blocked in
 * every thread, as BlockHostSignals does for its caller, or they are delivered instead of queued
 * for the descriptor. stop() writes the eventfd to wake the poll and join the thread.
 */
#include "lx/platform/Signals.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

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

SignalWatcher::SignalWatcher(std::function<void(int)> onSignal, std::vector<std::unique_ptr<EventSource>> sources)
    : onSignal_(std::move(onSignal)), sources_(std::move(sources)) {
    const sigset_t set = HostSignals();
    signals_ = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // errno is saved before close can change it, and whichever descriptor did open is closed,
    // since no destructor runs for a throwing constructor.
    if (signals_ < 0 || wake_ < 0) {
        const int error = errno;
        if (signals_ >= 0) ::close(signals_);
        if (wake_ >= 0) ::close(wake_);
        throw std::system_error(error, std::generic_category(), "signal watcher");
    }
    try {
        // The thread starts last, after every member it uses is set; if it cannot start, both
        // descriptors are closed before rethrowing.
        thread_ = std::thread([this] { loop(); });
    } catch (...) {
        ::close(signals_);
        ::close(wake_);
        throw;
    }
}

SignalWatcher::~SignalWatcher() {
    stop();
    ::close(signals_);
    ::close(wake_);
}

void SignalWatcher::stop() {
    stopping_.store(true);
    // From the watcher thread itself, for example inside onSignal, only the flag is set, since a
    // thread cannot join itself; the loop returns after that callback.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) {
        const std::uint64_t one = 1;
        while (::write(wake_, &one, sizeof one) < 0 && errno == EINTR) {
        }
        thread_.join();
        // Sources are destroyed only after the thread that calls them has ended.
        sources_.clear();
    }
}

void SignalWatcher::loop() {
    const sigset_t set = HostSignals();
    // The watcher's own mask holds the set whatever its creator did, so that the signals stay
    // pending for the descriptor.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::vector<pollfd> waits;
    std::vector<EventSource*> waited;
    // more[i] is true when a source's last onReadable returned true, meaning it stopped at its
    // bound; it is served again after a zero time-out poll.
    std::vector<bool> more(sources_.size(), false);
    while (!stopping_.load()) {
        waits.assign({pollfd{wake_, POLLIN, 0}, pollfd{signals_, POLLIN, 0}});
        waited.clear();
        bool anyMore = false;
        for (std::size_t i = 0; i < sources_.size(); ++i) {
            anyMore = anyMore || more[i];
            const int fd = sources_[i]->descriptor();
            if (fd >= 0) waits.push_back(pollfd{fd, POLLIN, 0});
            waited.push_back(fd >= 0 ? sources_[i].get() : nullptr);
        }
        // No time-out unless a source stopped at its bound: an idle watcher never wakes.
        if (::poll(waits.data(), waits.size(), anyMore ? 0 : -1) < 0) continue;  // EINTR
        if (waits[0].revents != 0 || stopping_.load()) break;
        if (waits[1].revents & POLLIN) {
            signalfd_siginfo info{};
            while (::read(signals_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
                if (onSignal_) onSignal_(static_cast<int>(info.ssi_signo));
                if (stopping_.load()) return;
            }
        }
        // Source results follow the wake and signal entries, and next moves only past sources that
        // were polled, in the order they were pushed.
        std::size_t next = 2;
        for (std::size_t i = 0; i < sources_.size(); ++i) {
            const bool readable = waited[i] && waits[next++].revents != 0;
            more[i] = (readable || more[i]) && sources_[i]->descriptor() >= 0 && sources_[i]->onReadable();
        }
    }
}

}  // namespace lx::platform
