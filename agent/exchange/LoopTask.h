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

    // Taken by the loop around "if active, raise busy" and by pause around clearing active,
    // so that pause, once it has seen busy fall, knows no tick is starting.
    std::mutex gate;
    SharedOptionalBool active{true, true};
    std::atomic<bool> busy{false};
    CriticalSectionImpl* monitorControlLock;
};

// The task that a new application runs: the main polling task, or, while a test tick is set, a
// task whose tick is that function (the loop's flags and lock stay those of a real task).
std::unique_ptr<LoopTask> MakeLoopTask(ScreenUpdates& screens);
void SetLoopTickForTesting(std::function<bool()> tick);

}  // namespace lx::orvane
