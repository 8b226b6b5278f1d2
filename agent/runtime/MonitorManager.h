#pragma once
// The process's record of the monitor list that the monitor-control library holds for the host.
#include "base/CriticalSection.h"

namespace lx::orvane {

class MonitorManager {
public:
    MonitorManager();
    // Releases a list that a search of ours left behind.
    ~MonitorManager();
    MonitorManager(const MonitorManager&) = delete;
    MonitorManager& operator=(const MonitorManager&) = delete;

    // Releases the previous list, then searches; with retry up to ten searches 200 ms apart
    // while none is found. The number of monitors found.
    unsigned searchMonitors(bool retry);
    void releaseMonitors();
    void enableCompatibilityMode();
    bool searched() const { return searched_; }

private:
    bool searched_ = false;
    CriticalSectionImpl* lock_;
};

MonitorManager& GetMonitorManager();

}  // namespace lx::orvane
