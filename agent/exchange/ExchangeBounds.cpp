#include "exchange/ExchangeBounds.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

#include "base/AgentSettings.h"

namespace lx::orvane {

struct ExchangeDeadline::Entry {
    Poco::Net::HTTPClientSession* session;
    std::chrono::steady_clock::time_point due;
    std::atomic<bool> expired{false};
};

namespace {

using Clock = std::chrono::steady_clock;

// How often an expired exchange is aborted again: an abort that came while the socket was
// being made (or remade for the resend) may have found nothing to shut down.
constexpr std::chrono::seconds kAbortRepeat{1};

// The deadlines of the exchanges that run now. Never destroyed: its thread waits on it to the
// end of the process. The thread sleeps until the earliest deadline it knew of when it last
// looked (wakeAt_), so an exchange whose deadline comes no earlier does not wake it: exchanges
// one after another, each with the same bound, cost no wake-up each, only a look once per bound.
class Watcher {
public:
    static Watcher& Get() {
        static Watcher* watcher = new Watcher;
        return *watcher;
    }

    void add(ExchangeDeadline::Entry* entry) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!started_) {
            std::thread([this] { run(); }).detach();
            started_ = true;
        }
        entries_.push_back(entry);
        if (entry->due < wakeAt_) wake_.notify_one();
    }

    // After this returns the watcher no longer touches the entry or its session.
    void remove(ExchangeDeadline::Entry* entry) {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.remove(entry);
    }

private:
    void run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            const Clock::time_point now = Clock::now();
            Clock::time_point next = Clock::time_point::max();
            for (ExchangeDeadline::Entry* entry : entries_) {
                if (entry->due <= now) {
                    entry->expired.store(true);
                    entry->due = now + kAbortRepeat;
                    Abort(*entry->session);
                }
                next = std::min(next, entry->due);
            }
            wakeAt_ = next;
            if (next == Clock::time_point::max()) {
                wake_.wait(lock);
            } else {
                wake_.wait_until(lock, next);
            }
        }
    }

    // Under the lock: the owner's remove waits for it, so the session is alive.
    static void Abort(Poco::Net::HTTPClientSession& session) {
        try {
            session.abort();
        } catch (...) {
            // No socket at this moment: the next round tries again.
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::list<ExchangeDeadline::Entry*> entries_;
    // Until when the thread sleeps; no later than the deadline of any entry. A removed entry
    // leaves it as it is: the thread then wakes once for nothing and looks again.
    Clock::time_point wakeAt_ = Clock::time_point::max();
    bool started_ = false;
};

long long Positive(int seconds) { return seconds > 0 ? seconds : 0; }

}  // namespace

std::chrono::milliseconds ExchangeTimeBound(int connectSeconds, int connectRetrySeconds, int sendSeconds,
                                            int receiveSeconds) {
    const long long once = Positive(sendSeconds) + Positive(receiveSeconds);
    return std::chrono::seconds(Positive(connectSeconds) + once + Positive(connectRetrySeconds) + once);
}

std::chrono::milliseconds ExchangeTimeBound(const AgentSettings& settings) {
    return ExchangeTimeBound(settings.ConnectTimeout.value, settings.ConnectTimeoutRetry.value,
                             settings.SendTimeout.value, settings.ReceiveTimeout.value);
}

ExchangeDeadline::ExchangeDeadline(Poco::Net::HTTPClientSession& session, std::chrono::milliseconds bound)
    : entry_(std::make_unique<Entry>()) {
    entry_->session = &session;
    entry_->due = Clock::now() + bound;
    Watcher::Get().add(entry_.get());
}

ExchangeDeadline::~ExchangeDeadline() { Watcher::Get().remove(entry_.get()); }

bool ExchangeDeadline::expired() const { return entry_->expired.load(); }

}  // namespace lx::orvane
