#pragma once
// The top task that the agent loop runs once a tick, with the flags the loop and the facade
// share: stop (the task's failed flag), active (pause), busy (a tick in progress), and the
// monitor-control lock that the host can take to keep the agent away from the monitors.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "exchange/TaskBase.h"
#include "base/CriticalSection.h"

namespace lx::orvane {

class LoopTask : public task::TaskBase {
public:
    // Clears the process's exit request.
    explicit LoopTask(const std::string& taskName);
    ~LoopTask() override;

    // Taken by the loop around "if active, raise busy" and by pause around clearing active,
    // so that pause, once it has seen busy fall, knows no tick is starting.
    std::mutex gate;
    task::SharedOptionalBool active{true, true};
    std::atomic<bool> busy{false};
    CriticalSectionImpl* monitorControlLock;
};

// The loop's task until the server exchange brings the real one: its first tick loads the
// proxy and connection files (no connection file ends the loop unless RunWithoutConnectionFile
// is on), and it announces its first pass to the observers.
class ProvisionalPollingTask : public LoopTask {
public:
    ProvisionalPollingTask();
    bool run() override;

private:
    bool firstTickPending_ = true;
    bool initialProcessPosted_ = false;
};

// The task that a new application runs: the test tick when one is set, else the registered
// factory's task, else the provisional one.
std::unique_ptr<LoopTask> MakeLoopTask();
// The server exchange registers its polling task here, from a static initialiser of the agent
// library (which runs before the host constructs its Application).
void SetLoopTaskFactory(std::function<std::unique_ptr<LoopTask>()> factory);
void SetLoopTickForTesting(std::function<bool()> tick);

}  // namespace lx::orvane
