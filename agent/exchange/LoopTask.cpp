/*
 * Keeps the pause and busy flags that the agent loop and its controller share, with one gate
 * between them. It also chooses the task a new application runs: a test tick replaces the main
 * polling task while one is set.
 */
#include "exchange/LoopTask.h"

#include "exchange/MainPollingTask.h"
#include "exchange/SessionHolder.h"

namespace lx::orvane {

namespace {

std::mutex tickLock;
std::function<bool()> testTick;

class TickTask : public LoopTask {
public:
    explicit TickTask(std::function<bool()> tick) : LoopTask("MainPollingTask"), tick_(std::move(tick)) {}
    bool run() override { return tick_(); }

private:
    std::function<bool()> tick_;
};

}  // namespace

LoopTask::LoopTask(const std::string& taskName)
    : TaskBase(taskName), monitorControlLock_(std::make_unique<CriticalSectionImplWin>()) {
    ExitRequested.store(false);
}

LoopTask::~LoopTask() = default;

// Active is checked and busy set under the gate, so once a deactivate has returned, every later
// start fails.
bool LoopTask::startTick() {
    std::lock_guard<std::mutex> gate(gate_);
    if (!active_.isTrue()) return false;
    busy_.store(true);
    return true;
}

void LoopTask::endTick() { busy_.store(false); }

void LoopTask::deactivate() {
    std::lock_guard<std::mutex> gate(gate_);
    active_.Set(false);
}

void LoopTask::activate() { active_.Set(true); }

// The test tick is copied under the lock, so a later SetLoopTickForTesting, including clearing it
// with an empty function, affects only tasks made afterwards.
std::unique_ptr<LoopTask> MakeLoopTask(ScreenUpdates& screens) {
    std::lock_guard<std::mutex> guard(tickLock);
    if (testTick) return std::make_unique<TickTask>(testTick);
    return std::make_unique<MainPollingTask>(screens);
}

void SetLoopTickForTesting(std::function<bool()> tick) {
    std::lock_guard<std::mutex> guard(tickLock);
    testTick = std::move(tick);
}

}  // namespace lx::orvane
