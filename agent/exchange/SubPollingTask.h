#pragma once
// The watch of the monitors on every tick between two reports: monitors that appeared (or all of
// them, after the screens changed) get their profiles; a changed colour mode gets its mode's
// profile; whether each screen carries the expected profile and whether the video signal fits
// the current colour mode are posted to the observers. No step lets an exception out of run.
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "base/CriticalSection.h"
#include "device/EnumerateMonitors.h"
#include "exchange/TaskBase.h"
#include "lx/ColorModeSettings.h"
#include "lx/MonitorInfo.h"

namespace lx::orvane::device {
class MonitorControl;
}

namespace lx::orvane {

// A monitor's (serial, product), ordered as a pair.
struct MonitorKey {
    std::string serial;
    std::string product;
    bool operator<(const MonitorKey& other) const {
        return std::tie(serial, product) < std::tie(other.serial, other.product);
    }
};

// A screen list that never changes (for tasks run without the runtime's screen manager).
ScreenUpdates& UnchangingScreens();

class SubPollingTask : public TaskBase {
public:
    // The counters start at their intervals, so every check runs on the first tick.
    explicit SubPollingTask(ScreenUpdates& screens = UnchangingScreens());
    // One tick; true. A step that fails is logged and the next one runs.
    bool run() override;

    // Creates and applies the profiles of each monitor not seen before (every monitor after a
    // screen change). Once the agent's exit request is raised no further monitor is taken and
    // none counts as seen.
    void createProfilesForNewMonitors();
    void checkColorMode();
    void checkProfileMatching();
    void checkSignalMatching();

    // The monitors the last completed new-monitor step saw.
    const std::vector<MonitorIdentity>& knownMonitors() const { return knownMonitors_; }
    // The colour mode each monitor had at the last colour-mode check.
    const std::map<MonitorKey, int>& lastColorModes() const { return lastColorModes_; }

    // For the test suites: a task put in a given state without waiting for the ticks that lead
    // there.
    struct TestSeam {
        // The named checks count their intervals afresh, as right after they ran.
        static void RestartIntervals(SubPollingTask& task, bool colorMode, bool profile, bool signal);
        // These monitors count as seen, as after a completed new-monitor step.
        static void SetKnownMonitors(SubPollingTask& task, std::vector<MonitorIdentity> monitors);
    };

private:
    uint32_t colorModeCounter_;
    uint32_t profileCounter_;
    uint32_t signalCounter_;
    std::map<MonitorKey, int> lastColorModes_;
    std::vector<MonitorIdentity> knownMonitors_;
    ScreenUpdates& screens_;
};

// Applies the profile of the new colour mode when its settings entry has a profile policy, then
// posts MonitorColorModeChangeNotification in every case.
void ApplyColorModeProfile(const std::string& serial, const std::string& product, int mode,
                           device::MonitorControl& control);
// The cached document of the monitor, else the one in the monitor, else an empty one.
lx::MonitorInfo ReadMonitorInfo(device::MonitorControl& control);
// False for a "PQ" or "HLG" mode whose signal's first colour code is 6 or 8.
bool MatchGammaWithSignalCode(const lx::ColorModeSettingsObject& entry, int code);
// Whether the signal's transfer code (2 PQ, 3 HLG, -1 none) fits the mode's gamma.
bool MatchGammaWithTransferCode(const lx::ColorModeSettingsObject& entry, int code);

}  // namespace lx::orvane
