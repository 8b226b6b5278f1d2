/*
 * Keeps an optional replacement for the post-switch pause behind a mutex. WaitAfterModeSwitch
 * copies it under the lock and runs it, or sleeps 500 ms when none is installed.
 */
#include "device/ModeSwitchWait.h"

#include <mutex>
#include <thread>

namespace lx::orvane::device {

namespace {

std::mutex& WaitMutex() {
    static std::mutex mutex;
    return mutex;
}

std::function<void()>& Replacement() {
    static std::function<void()> wait;
    return wait;
}

}  // namespace

void WaitAfterModeSwitch() {
    std::function<void()> wait;
    {
        std::lock_guard<std::mutex> lock(WaitMutex());
        // The copy is made under the lock and called after release, so a replacement that itself
        // calls SetModeSwitchWait does not deadlock on the non-recursive mutex.
        wait = Replacement();
    }
    if (wait) {
        wait();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
}

std::function<void()> SetModeSwitchWait(std::function<void()> wait) {
    std::lock_guard<std::mutex> lock(WaitMutex());
    std::swap(Replacement(), wait);
    return wait;
}

}  // namespace lx::orvane::device
