/*
 * Each run is one tick. The new-monitor step runs on every tick, while the colour-mode,
 * profile-matching and signal-matching checks each run when their own counter reaches the interval
 * read from the settings. Every step is wrapped so that an exception is logged and the next step
 * still runs. Findings leave as notifications posted to Poco's default notification center, and
 * the colour-mode check also applies the new mode's profile itself. Between ticks the task keeps
 * three counters, the last colour mode of each monitor and the list of monitors already handled.
 */
#include "exchange/SubPollingTask.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include <Poco/NotificationCenter.h>

#include "base/AgentSettings.h"
#include "base/ExitRequest.h"
#include "base/LogLine.h"
#include "device/AdjustmentData.h"
#include "device/ColorVocabulary.h"
#include "device/MonitorControl.h"
#include "device/MonitorLockGuard.h"
#include "device/MonitorProfiles.h"
#include "device/VoErrorException.h"
#include "exchange/Notifications.h"
#include "lx/orvane/Logger.h"
#include "voctl.h"

namespace lx::orvane {

namespace {

void Post(Poco::Notification* notification) {
    Poco::NotificationCenter::defaultCenter().postNotification(notification);
}

// Counts one tick; true (and back to 0) when the check is due.
bool Due(uint32_t& counter, int interval) {
    // The constructor starts the counter at the interval, so the first tick is due. With interval
    // 3 the counter then runs 1, 2 and is due again on the third tick, since 3 is not below 3. An
    // interval of 0 or 1 is due on every tick.
    if (++counter < static_cast<uint32_t>(interval)) return false;
    counter = 0;
    return true;
}

template <class Step>
void RunStep(Step&& step) {
    // Catches everything, so that one failing step neither ends the tick nor stops the steps after
    // it.
    try {
        step();
    } catch (...) {
        LogCurrentFailure("<Monitor> ", "<Monitor> Sub-polling step failed.");
    }
}

// The gamma name both signal matches compare.
std::string GammaName(const lx::ColorModeSettingsObject& entry) {
    // For these two types the gamma comes from the parameter setting and counts only when it is
    // fixed (otherwise ""). Any other type uses the type of the target setting's red gamma.
    if (entry.Type.value == "Standard" || entry.Type.value == "SyncSignal") {
        const auto& gamma = entry.ParameterSetting.value.Gamma;
        return gamma.Type == "Fixed" ? gamma.Fixed : std::string();
    }
    return entry.TargetSetting.value.Gamma.Red.Type;
}

class NoScreenChanges : public ScreenUpdates {
public:
    CriticalSectionImpl& lock() override { return lock_; }
    // Never reports a change, so the new-monitor step only handles monitors it has not yet seen.
    bool updated() const override { return false; }
    void resetUpdated() override {}

private:
    CriticalSectionImplWin lock_;
};

}  // namespace

ScreenUpdates& UnchangingScreens() {
    static NoScreenChanges screens;
    return screens;
}

// Each counter starts at its interval, so that Due fires on the first tick.
SubPollingTask::SubPollingTask(ScreenUpdates& screens)
    : TaskBase("SubPollingTask"),
      colorModeCounter_(static_cast<uint32_t>(GetAgentSettings().ColorModeCheckInterval.value)),
      profileCounter_(static_cast<uint32_t>(GetAgentSettings().ProfileCheckInterval.value)),
      signalCounter_(static_cast<uint32_t>(GetAgentSettings().SignalCheckInterval.value)),
      screens_(screens) {}

void SubPollingTask::TestSeam::RestartIntervals(SubPollingTask& task, bool colorMode, bool profile, bool signal) {
    // A zero counter makes the check due again only after a full interval of ticks.
    if (colorMode) task.colorModeCounter_ = 0;
    if (profile) task.profileCounter_ = 0;
    if (signal) task.signalCounter_ = 0;
}

void SubPollingTask::TestSeam::SetKnownMonitors(SubPollingTask& task, std::vector<MonitorIdentity> monitors) {
    task.knownMonitors_ = std::move(monitors);
}

bool SubPollingTask::run() {
    // Settings are read on every tick, so a changed interval applies from the next tick against
    // the current counter.
    const AgentSettings& settings = GetAgentSettings();
    RunStep([&] { createProfilesForNewMonitors(); });
    if (Due(colorModeCounter_, settings.ColorModeCheckInterval.value)) RunStep([&] { checkColorMode(); });
    if (Due(profileCounter_, settings.ProfileCheckInterval.value)) RunStep([&] { checkProfileMatching(); });
    if (Due(signalCounter_, settings.SignalCheckInterval.value)) RunStep([&] { checkSignalMatching(); });
    return true;
}

void SubPollingTask::createProfilesForNewMonitors() {
    // Held for the whole step, so an update marked under the same lock cannot fall between reading
    // the flag and resetting it at the end.
    CriticalSectionScope scope(screens_.lock());
    const bool screensUpdated = screens_.updated();
    const std::vector<MonitorIdentity> list = EnumerateMonitors(false);
    for (const auto& [serial, product] : list) {
        // The agent exits: the monitors left are not counted as known, as for an exception.
        if (ExitRequested.load()) return;
        const bool known = std::find(knownMonitors_.begin(), knownMonitors_.end(), MonitorIdentity(serial, product)) !=
                           knownMonitors_.end();
        // After a screen change every monitor is handled again, even known ones.
        if (known && !screensUpdated) continue;
        device::MonitorLockGuard guard(serial, product);
        // A monitor skipped here, for a lock not taken or for unreadable data, still joins the
        // known list at the end. It is not retried until the screens change.
        if (!guard.lock()) continue;
        Poco::SharedPtr<device::MonitorControl> control = device::MonitorControl::create(serial, product);
        if (!control) continue;
        std::string text;
        if (!VoSucceeded(control->readAdjustmentData(text)) || text.empty()) continue;
        lx::MonitorInfo info;
        if (!info.FromXMLString(text)) continue;
        const std::string monitor = MonitorName(serial, product);
        GetLogStream().information() << "<Profile> " << monitor << " Create profiles." << std::endl;
        try {
            device::CreateMonitorProfiles(serial, product, info.MonitorConfiguration.value.ColorModeSettings.value,
                                          info.CalibrationModeResult.value);
        } catch (const std::exception&) {
            LogCurrentFailure("<Profile> " + monitor + " Failed to create profiles. ",
                              "<Profile> " + monitor + " Failed to create profiles.");
        }
    }
    // Only a completed step counts the monitors as known; one left by an exception retries.
    knownMonitors_ = list;
    screens_.resetUpdated();
}

void SubPollingTask::checkColorMode() {
    // The first sighting of a monitor only records its mode; a profile is applied only when the
    // mode differs between two checks. A monitor whose mode cannot be read keeps its old entry,
    // and entries of monitors that are gone stay in the map.
    for (const auto& [serial, product] : EnumerateMonitors(false)) {
        Poco::SharedPtr<device::MonitorControl> control = device::MonitorControl::create(serial, product);
        if (!control) continue;
        int mode = 0;
        if (!VoSucceeded(control->getColorMode(mode))) continue;
        const MonitorKey key{serial, product};
        const auto last = lastColorModes_.find(key);
        if (last != lastColorModes_.end() && last->second != mode) {
            GetLogStream().information() << "<Monitor> " << MonitorName(serial, product)
                                         << " did change color mode: " << last->second << " > " << mode << "."
                                         << std::endl;
            // Applied before the new mode is recorded, and whatever the outcome of applying it.
            ApplyColorModeProfile(serial, product, mode, *control);
        }
        lastColorModes_[key] = mode;
    }
}

void SubPollingTask::checkProfileMatching() {
    // Posts one notification for each monitor whose mode and mode name were read; other monitors
    // get none.
    for (const auto& [serial, product] : EnumerateMonitors(false)) {
        Poco::SharedPtr<device::MonitorControl> control = device::MonitorControl::create(serial, product);
        if (!control) continue;
        int mode = 0;
        std::string name;
        if (!VoSucceeded(control->getColorMode(mode)) || !VoSucceeded(control->getColorModeName(name, mode)) ||
            name.empty())
            continue;
        const std::string current = device::ReadCurrentMonitorProfile(serial, product);
        const std::string expected =
            device::ModeProfilePath(serial, product, device::MakeProfileName(serial, product, name));
        // An empty current or expected path counts as a mismatch.
        const bool match = !current.empty() && !expected.empty() && device::SameProfilePath(current, expected);
        Post(new ProfileMatchingNotification(serial, product, match));
    }
}

void SubPollingTask::checkSignalMatching() {
    // A notification is posted for every enumerated monitor. When any query in the chain fails, or
    // the monitor has more than one input port, all three results stay true.
    for (const auto& [serial, product] : EnumerateMonitors(false)) {
        const char* s = serial.c_str();
        const char* p = product.c_str();
        bool rangeMatch = true, firstCodeMatch = true, transferMatch = true;
        unsigned char record[VOCTL_SIGNAL_INFO_SIZE];
        // Zeroed so that the record holds no stale bytes when the query returns without filling
        // it.
        std::memset(record, 0, sizeof record);
        int range = 0;
        unsigned index = 0;
        Poco::SharedPtr<device::MonitorControl> control;
        lx::MonitorInfo info;
        // The chain stops at the first failing query; the control and the document are only
        // obtained once the signal queries have succeeded.
        if (VoCtrlGetInputPortCount(s, p) == 1 && VoCtrlSupportedSignalInfoFrame(s, p) != 0 &&
            VoCtrlGetSignalInfoFrame(s, p, record, static_cast<int>(sizeof record)) == 0 &&
            VoCtrlSupportedRangeExtension(s, p) != 0 && VoCtrlGetRangeExtension(s, p, &range) == 0 &&
            (control = device::MonitorControl::create(serial, product)) &&
            (info = ReadMonitorInfo(*control)).MonitorConfiguration.isSet &&
            device::GetCurrentColorModeIndex(serial, product, index) == 0) {
            const auto& entries = info.MonitorConfiguration.value.ColorModeSettings.value.Items;
            // A current index beyond the stored entries leaves the three results true.
            if (index < entries.size()) {
                int32_t rangeCode = 0, firstCode = 0, transfer = 0;
                // Copied rather than cast, so the fields at offsets 4, 8 and 20 are read as native
                // 32-bit integers whatever the buffer's alignment.
                std::memcpy(&rangeCode, record + 4, 4);
                std::memcpy(&firstCode, record + 8, 4);
                std::memcpy(&transfer, record + 20, 4);
                // A mismatch is only range 1 with code 1, or range 2 with code 0. Range 2 with
                // code 0 gives false, and range 1 with code 0 gives true.
                rangeMatch = !((range == 1 && rangeCode == 1) || (range == 2 && rangeCode == 0));
                firstCodeMatch = MatchGammaWithSignalCode(entries[index], firstCode);
                transferMatch = MatchGammaWithTransferCode(entries[index], transfer);
            }
        }
        Post(new SignalMatchingNotification(serial, product, rangeMatch, firstCodeMatch, transferMatch));
    }
}

void ApplyColorModeProfile(const std::string& serial, const std::string& product, int mode,
                           device::MonitorControl& control) {
    try {
        int current = 0;
        std::string name;
        // The mode is read from the monitor again and its name builds the file name, while the
        // settings entry is looked up by the mode passed in.
        if (VoSucceeded(control.getColorMode(current)) && VoSucceeded(control.getColorModeName(name, current))) {
            const std::string fileName = device::MakeProfileName(serial, product, name);
            // An empty file name leaves the document empty, so nothing is applied, but the
            // notification below is still posted.
            const lx::MonitorInfo info = fileName.empty() ? lx::MonitorInfo() : ReadMonitorInfo(control);
            if (info.MonitorConfiguration.isSet) {
                const auto& entries = info.MonitorConfiguration.value.ColorModeSettings.value.Items;
                const auto entry = std::find_if(entries.begin(), entries.end(), [&](const lx::ColorModeSettingsObject& e) {
                    return static_cast<int64_t>(e.Index.value) == mode;
                });
                if (entry == entries.end()) throw std::out_of_range("Not found ColorModeSettingObject at specified mode.");
                if (entry->ProfilePolicy.isSet) {
                    const lx::ProfileData data = device::GetModeProfileData(control, static_cast<unsigned>(mode),
                                                                            info.CalibrationModeResult.value);
                    const std::string path = device::ModeProfilePath(serial, product, fileName);
                    // A profile is only applied after its file has been created at a non-empty
                    // path, and the notification carries the result of applying it.
                    if (!path.empty() && device::CreateProfileFile(control, *entry, data, path)) {
                        const int result = device::ApplyMonitorProfile(serial, product);
                        Post(new ApplicationChangeProfileNotification(serial, product, path, result));
                    }
                }
            }
        }
    } catch (const std::out_of_range&) {
    } catch (const std::runtime_error&) {
    } catch (const std::exception&) {
        LogCurrentFailure("<Profile> ", "<Profile> Failed to apply the colour mode's profile.");
    }
    // Reached on success and after any std::exception caught above.
    Post(new MonitorColorModeChangeNotification(serial, product, mode));
}

lx::MonitorInfo ReadMonitorInfo(device::MonitorControl& control) {
    // The cache is looked up by serial and product first, and a hit returns a copy of the cached
    // document.
    const MonitorInfoMap& cache = MonitorInfoCache();
    const auto cached = cache.find({control.getSerial(), control.getProduct()});
    if (cached != cache.end()) return cached->second;
    std::string text;
    if (VoSucceeded(control.readAdjustmentData(text))) {
        lx::MonitorInfo info;
        // Set before parsing; a body that does not parse returns a fresh document without the
        // flag.
        info.ModelFlag = device::IsDataFlagModel(control.getProduct());
        if (info.FromXMLString(text)) return info;
    }
    return lx::MonitorInfo();
}

bool MatchGammaWithSignalCode(const lx::ColorModeSettingsObject& entry, int code) {
    const std::string gamma = GammaName(entry);
    // A "PQ" gamma with code 6 gives false, while the same code with any other gamma name, ""
    // included, gives true.
    return !((gamma == "PQ" || gamma == "HLG") && (code == 6 || code == 8));
}

bool MatchGammaWithTransferCode(const lx::ColorModeSettingsObject& entry, int code) {
    // -1 matches every gamma. Otherwise "HLG" needs 3 and "PQ" needs 2, so "HLG" with 2 is false,
    // and any other gamma fits every code but 2 and 3.
    if (code == -1) return true;
    const std::string gamma = GammaName(entry);
    if (gamma == "HLG") return code == 3;
    if (gamma == "PQ") return code == 2;
    return code != 2 && code != 3;
}

}  // namespace lx::orvane
