#pragma once
// The per-tick watch of the monitors (new monitors, colour modes, profiles, signals). Not built
// yet: it has its place in the main polling task and does nothing.
#include "exchange/TaskBase.h"

namespace lx::orvane::task {

class SubPollingTask : public TaskBase {
public:
    SubPollingTask() : TaskBase("SubPollingTask") {}
    bool run() override { return true; }
};

}  // namespace lx::orvane::task
