/*
 * Runs every monitor pause: a replacement installed by SetMonitorWait takes the call when one is
 * set, otherwise the thread sleeps, through the exit request for EndsAtExit so the pause can end
 * early.
 */
#include "device/MonitorWait.h"

#include <mutex>
#include <thread>

#include "base/ExitRequest.h"

namespace lx::orvane::device {

namespace {

std::mutex& WaitMutex() {
    static std::mutex mutex;
    return mutex;
}

MonitorWaitFunction& Replacement() {
    static MonitorWaitFunction wait;
    return wait;
}

}  // namespace

void MonitorWait(std::chrono::milliseconds duration, PauseKind kind) {
    MonitorWaitFunction wait;
    {
        std::lock_guard<std::mutex> lock(WaitMutex());
        // Copied under the lock and called outside it, so a long replacement wait never blocks
        // SetMonitorWait.
        wait = Replacement();
    }
    if (wait) {
        wait(duration);
        return;
    }
    if (kind == PauseKind::EndsAtExit)
        ExitRequested.sleepFor(duration);
    else
        std::this_thread::sleep_for(duration);
}

void WaitAfterModeSwitch() { MonitorWait(kModeSwitchWait, PauseKind::RunsOut); }

MonitorWaitFunction SetMonitorWait(MonitorWaitFunction wait) {
    std::lock_guard<std::mutex> lock(WaitMutex());
    std::swap(Replacement(), wait);
    return wait;
}

}  // namespace lx::orvane::device
