#pragma once
// The top task that the agent loop runs once a tick, with the flags the loop and the facade
// share: stop (the task's failed flag), active (pause), busy (a tick in progress), and the
// monitor-control lock that the host can take to keep the agent away from the monitors.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "exchange/TaskBase.h"
#include "base/CriticalSection.h"

namespace lx::orvane {

class LoopTask : public TaskBase {
public:
    // Clears the process's exit request.
    explicit LoopTask(const std::string& taskName);
    ~LoopTask() override;

    // The loop's start of a tick: false when the task is paused, else the task is marked busy
    // until endTick. Start and deactivate take one gate, so that deactivate, once it has seen
    // busy fall, knows no tick is starting.
    bool startTick();
    void endTick();
    // A tick is in progress (between a startTick that answered true and its endTick).
    bool busy() const { return busy_.load(); }
    // Pause and resume: a deactivated task starts no tick.
    void deactivate();
    void activate();
    // Held around the report round's monitor work; the host takes it to keep the agent away from
    // the monitors.
    CriticalSectionImpl& monitorControlLock() { return *monitorControlLock_; }

private:
    std::mutex gate_;
    SharedOptionalBool active_{true, true};
    std::atomic<bool> busy_{false};
    std::unique_ptr<CriticalSectionImpl> monitorControlLock_;
};

// The task that a new application runs: the main polling task, or, while a test tick is set, a
// task whose tick is that function (the loop's flags and lock stay those of a real task).
std::unique_ptr<LoopTask> MakeLoopTask(ScreenUpdates& screens);
void SetLoopTickForTesting(std::function<bool()> tick);

}  // namespace lx::orvane
