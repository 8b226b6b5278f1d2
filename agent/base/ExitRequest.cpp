#include "base/ExitRequest.h"

#include <condition_variable>
#include <mutex>

namespace lx::orvane {

ExitRequest ExitRequested;

namespace {

// One wake-up for every request. Never destroyed: the application, a static of the host, raises
// the request during static destruction.
struct Sleepers {
    std::mutex lock;
    std::condition_variable wake;
};

Sleepers& GetSleepers() {
    static Sleepers* sleepers = new Sleepers;
    return *sleepers;
}

}  // namespace

void ExitRequest::store(bool raised) {
    if (!raised) {
        raised_.store(false);
        return;
    }
    Sleepers& sleepers = GetSleepers();
    {
        // Raised under the lock: a sleeper that has just found the request down cannot miss it.
        std::lock_guard<std::mutex> guard(sleepers.lock);
        raised_.store(true);
    }
    sleepers.wake.notify_all();
}

bool ExitRequest::sleepFor(std::chrono::milliseconds duration) const {
    Sleepers& sleepers = GetSleepers();
    std::unique_lock<std::mutex> guard(sleepers.lock);
    return !sleepers.wake.wait_for(guard, duration, [this] { return raised_.load(); });
}

}  // namespace lx::orvane
