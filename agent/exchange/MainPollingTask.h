#pragma once
// The task the agent loop runs once a tick: on the first tick it loads the agent's files; each
// tick it watches the monitors (sub-polling, when on); every PollingInterval ticks it registers
// the PC when needed and reports the PC and its monitors under the monitor-control lock.
#include "exchange/ReportTasks.h"
#include "exchange/SubPollingTask.h"
#include "exchange/LoopTask.h"

namespace lx::orvane {

class MainPollingTask : public LoopTask {
public:
    // The sub-polling task watches the given screen list.
    explicit MainPollingTask(ScreenUpdates& screens = UnchangingScreens());
    // One tick; false when the agent must stop. No exception leaves it.
    bool run() override;

    // The report round the task runs every PollingInterval ticks.
    const ClientReportTask& reportTask() const { return clientReportTask; }

private:
    lx::OptionalBool registered{false, true};
    lx::OptionalBool firstTickPending{true, true};
    bool initialProcessPosted = false;
    unsigned tickCounter;
    ClientReportTask clientReportTask;
    SubPollingTask subPollingTask;

    bool tick();
};

}  // namespace lx::orvane
