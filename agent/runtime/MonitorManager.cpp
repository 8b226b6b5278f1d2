/*
 * Wraps the monitor-control library's search and release behind one process-wide MonitorManager
 * and exports them as C functions. searched_ marks that a search found monitors, and
 * releaseMonitors or the destructor releases only while it is set.
 */
#include "runtime/MonitorManager.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "lx/orvane/Helpers.h"
#include "voctl.h"

namespace lx::orvane {

namespace {

constexpr int kSearchAttempts = 10;
constexpr auto kSearchPause = std::chrono::milliseconds(200);

}  // namespace

MonitorManager::MonitorManager() : lock_(new CriticalSectionImplWin) {}

MonitorManager::~MonitorManager() {
    lock_->enter();
    if (searched_) {
        VoCtrlRelease();
        searched_ = false;
    }
    lock_->leave();
    delete lock_;
}

void MonitorManager::releaseMonitors() {
    CriticalSectionScope guard(*lock_);
    if (searched_) {
        VoCtrlRelease();
        searched_ = false;
    }
}

unsigned MonitorManager::searchMonitors(bool retry) {
    CriticalSectionScope guard(*lock_);
    // Each search first releases an earlier successful one.
    releaseMonitors();
    int count = VoCtrlFind(0, 0);
    // With retry, up to ten finds run 200 ms apart, so about 1.8 s before giving up; without it,
    // there is one find.
    for (int attempt = 1; retry && count <= 0 && attempt < kSearchAttempts; ++attempt) {
        std::this_thread::sleep_for(kSearchPause);
        count = VoCtrlFind(0, 0);
    }
    // No monitors, or a failed find, returns 0 and leaves searched_ false.
    if (count <= 0) {
        return 0;
    }
    searched_ = true;
    return static_cast<unsigned>(count);
}

void MonitorManager::enableCompatibilityMode() {
    CriticalSectionScope guard(*lock_);
    const int count = VoCtrlFind(0, 0);
    char serial[VOCTL_SERIAL_SIZE];
    char product[VOCTL_PRODUCT_SIZE];
    std::memset(serial, 0, sizeof serial);
    std::memset(product, 0, sizeof product);
    // Turns compatibility mode on for each monitor that supports it and has it off; a monitor
    // whose serial and product cannot be read is skipped.
    for (int index = 0; index < count; ++index) {
        if (VoCtrlGetSerialProduct(index, serial, product) < 0) continue;
        if (VoCtrlSupportedCompatibilityMode(serial, product) == 0) continue;
        int on = 0;
        VoCtrlGetCompatibilityMode(serial, product, &on);
        if (on == 0) VoCtrlSetCompatibilityMode(serial, product, 1);
    }
    VoCtrlRelease();
}

MonitorManager& GetMonitorManager() {
    static MonitorManager manager;
    return manager;
}

}  // namespace lx::orvane

using lx::orvane::GetMonitorManager;

extern "C" {

unsigned InitializeMonitors() { return GetMonitorManager().searchMonitors(true); }
unsigned UpdateMonitors() { return GetMonitorManager().searchMonitors(false); }
int GetMonitorCount() {
    // Called only so that the manager exists before the count is asked for.
    GetMonitorManager();
    return VoCtrlGetNumMonitors();
}
void ReleaseMonitors() { GetMonitorManager().releaseMonitors(); }
void EnableCompatibilityMode() { GetMonitorManager().enableCompatibilityMode(); }
}
