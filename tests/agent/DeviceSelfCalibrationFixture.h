/*
 * Builds the server commands and monitor checks that the self-calibration tests share. The free
 * helpers turn a calibration target and colour-mode entries into a monitor configuration, then
 * wrap it in a command dated kForceDate. SelfCalibrationTest then drives a MonitorControl for one
 * simulated monitor through pre-process, post-process, cancel and status reads. Use must run
 * before any of these, because it creates control_ and installs the wait hook that counts
 * mode-switch pauses in waits_; TearDown puts the earlier hook back. Dump, Writes and Functions
 * read the simulator's monitor and call journal, so tests can compare states and calls.
 */
#pragma once
// One self-calibration monitor of the simulator, its control object, the pauses recorded instead
// of slept, and the server's commands as the calibration jobs receive them.
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include <Poco/DateTime.h>

#include "DeviceFixture.h"
#include "device/MonitorControl.h"
#include "device/MonitorWait.h"
#include "lx/orvane/data/RemoteCommand.h"

namespace lxtest {

// A target the G5 family takes: 120 cd/m2, 6500 K, gamma 2.2, the sRGB primaries.
inline lx::TargetSetting CalibrationTarget(bool gamutClipping = false, const char* curve = "Formula") {
    lx::TargetSetting t;
    t.Brightness.Type = "Value";
    t.Brightness.Value = 120;
    t.Brightness.isSet = true;
    t.WhitePoint.Type = "Temperature";
    t.WhitePoint.Temperature = 6500;
    t.WhitePoint.isSet = true;
    // All three channels get the same curve type and value, so a test that picks another curve
    // changes red, green and blue together.
    for (lx::TargetSetting::Channel* c : {&t.Gamma.Red, &t.Gamma.Green, &t.Gamma.Blue}) {
        c->Type = curve;
        c->Formula = 220;
    }
    t.Gamma.isSet = true;
    // Chromaticities are x and y times 10000, so red 6400, 3300 is (0.64, 0.33).
    t.Gamut.Red = {6400, 3300};
    t.Gamut.Green = {3000, 6000};
    t.Gamut.Blue = {1500, 600};
    t.Gamut.Clipping = gamutClipping ? 1 : 0;
    t.Gamut.isSet = true;
    return t;
}

// An entry of the server's colour-mode settings; a "Calibration" entry gets a target, any other a
// picture setting (brightness 30 %).
inline lx::ColorModeSettingsObject ModeEntry(const char* type, unsigned index, unsigned availability = 1,
                                             bool withDetail = true) {
    lx::ColorModeSettingsObject e;
    e.Type.Set(type);
    e.Index.Set(index);
    e.Name.Set(std::string("Mode") + std::to_string(index));
    e.Availability.Set(availability);
    // An entry without detail carries neither a target nor a picture setting.
    if (!withDetail) return e;
    if (std::string(type) == "Calibration") {
        e.TargetSetting.Set(CalibrationTarget());
    } else {
        lx::ParameterSetting s;
        s.Brightness.Type = "Percent";
        s.Brightness.Value = 30;
        e.ParameterSetting.Set(s);
    }
    return e;
}

// Every configuration also carries the same schedule: type 2, hour 3, timing "PowerSave". Tests
// can therefore check the monitor's schedule without building one.
inline lx::MonitorConfiguration Configuration(const std::vector<lx::ColorModeSettingsObject>& entries,
                                              unsigned keyLock = 0, unsigned standardModeCalibration = 1) {
    lx::MonitorConfiguration c;
    lx::ColorModeSettings settings;
    settings.Items = entries;
    settings.ItemsSet = true;
    c.ColorModeSettings.Set(settings);
    lx::SelfCalibrationSchedule schedule;
    schedule.Type.Set(2);
    schedule.Hour.Set(3);
    schedule.Timing.Set("PowerSave");
    c.SelfCalibrationSchedule.Set(schedule);
    c.StandardModeCalibration.Set(standardModeCalibration);
    c.KeyLock.Set(keyLock);
    return c;
}

// The date every command of these tests carries.
inline const VoDateTime kForceDate{2025, 3, 4, 5, 6};

inline lx::orvane::data::RemoteCommand::Response Command(const lx::MonitorConfiguration& configuration) {
    lx::orvane::data::RemoteCommand::Response command;
    // Seconds are left at zero, which is why SameTime compares only down to the minute.
    command.ForceExecutionDate.Set(Poco::DateTime(kForceDate.year, kForceDate.month, kForceDate.day, kForceDate.hour,
                                                  kForceDate.minute));
    command.MonitorConfiguration.Set(configuration);
    return command;
}

inline bool SameTime(const VoDateTime& a, const VoDateTime& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute;
}
// A year of 0xFFFF marks a result time the monitor has never written; a test expects an empty
// result date for it.
inline bool NeverWritten(const VoDateTime& t) { return t.year == 0xFFFF; }

class SelfCalibrationTest : public DeviceTest {
protected:
    // The monitor the test works on; a test may use one after another.
    void Use(lxsim::Preset preset, const std::string& serial, const std::string& product) {
        serial_ = serial;
        product_ = product;
        Add(preset, serial, product);
        control_ = lx::orvane::device::MonitorControl::create(serial, product);
        ASSERT_FALSE(control_.isNull());
        // The hook is installed only once per test. A second Use therefore keeps the hook saved
        // first, and TearDown restores that one rather than the test's own recorder.
        if (!recording_) {
            previousWait_ = lx::orvane::device::SetMonitorWait([this](std::chrono::milliseconds d) {
                // Only pauses of exactly kModeSwitchWait are counted; pauses of any other length
                // are dropped without sleeping.
                if (d == lx::orvane::device::kModeSwitchWait) ++waits_;
            });
            recording_ = true;
        }
        // Clearing here leaves out the calls made while adding the monitor and creating the
        // control, so journal checks start from the test's own actions.
        lxsim::World::clearJournal();
    }
    void TearDown() override {
        if (recording_) lx::orvane::device::SetMonitorWait(previousWait_);
        DeviceTest::TearDown();
    }

    lxsim::Monitor Mon() const { return Get(serial_, product_); }
    void EditMon(const std::function<void(lxsim::Monitor&)>& fn) const { Edit(serial_, product_, fn); }
    // The slot of a code and sub-slot (fine-contrast family), or of a target index; -1 the standard one.
    static const lxsim::SelfCalSlot& SlotOf(const lxsim::Monitor& m, int slot, int sub = 0) {
        // Slot -1 is the last slot; Shape allocates one more slot than targets for it.
        if (slot == -1) return m.slots.slots.back();
        // With target slots, the number is the target index itself. Otherwise it is a code from 28
        // upward with selfIndexCount sub-slots each: code 30, sub 1, with 4 sub-slots gives
        // (30-28)*4+1 = 9.
        if (m.selfTargetCount > 0) return m.slots.slots.at(static_cast<size_t>(slot));
        return m.slots.slots.at(static_cast<size_t>((slot - 28) * m.selfIndexCount + sub));
    }
    static lxsim::SelfCalSlot& SlotOf(lxsim::Monitor& m, int slot, int sub = 0) {
        // Reuses the const lookup; casting the constness away is sound because the monitor passed
        // in is itself non-const.
        return const_cast<lxsim::SelfCalSlot&>(SlotOf(static_cast<const lxsim::Monitor&>(m), slot, sub));
    }

    int PreProcess(const lx::MonitorConfiguration& c, int* detail = nullptr) {
        int ignored = 0;
        // Callers that don't need the detail code get it written to a local instead.
        return control_->preProcess(Command(c), detail ? detail : &ignored);
    }
    int PostProcess(const lx::MonitorConfiguration& c) { return control_->postProcess(Command(c)); }
    // The cancel command carries a configuration with no colour-mode entries.
    int Cancel(int* detail) { return control_->cancel(Command(Configuration({})), detail); }
    struct Status {
        int rc, status, error, detail;
    };
    Status ReadStatus() {
        // Value-initialised, so any output the call leaves untouched reads as zero.
        Status s{};
        s.rc = control_->getSelfCalibrationStatus(&s.status, &s.error, &s.detail);
        return s;
    }
    // The monitor's self-calibration slots, enable list and mask, pairing, skip table and colour
    // modes as text, to compare the monitor at two moments.
    static std::string Dump(const lxsim::Monitor& m) {
        std::ostringstream out;
        // One line per slot, so two equal dumps mean every printed field of every slot matched.
        for (size_t k = 0; k < m.slots.slots.size(); ++k) {
            const lxsim::SelfCalSlot& s = m.slots.slots[k];
            const lxsim::SelfCalTarget& t = s.target;
            const lxsim::SelfCalResult& r = s.result;
            const VoDateTime& time = s.resultTime;
            out << "slot " << k << ": target " << t.enable << ' ' << t.id << ' ' << t.luminance << ' '
                << t.temperature << ' ' << t.white.x << ' ' << t.white.y << ' ' << t.gammaValue << ' ' << t.gammaIndex
                << "; result " << r.error << ' ' << r.luminance << ' ' << r.white.Y << ' ' << r.red.Y << ' '
                << r.gammaIndex << "; time " << time.year << '-' << int(time.month) << '-' << int(time.day) << ' '
                << int(time.hour) << ':' << int(time.minute) << "; execution " << s.executionTime << "; setting "
                << s.resultSetting.brightness << ' ' << s.resultSetting.contrast << '\n';
        }
        auto list = [&](const char* name, const std::vector<int>& values) {
            out << name << ':';
            for (int v : values) out << ' ' << v;
            out << '\n';
        };
        list("enable", m.slots.enableModes);
        out << "mask: " << m.slots.targetEnableMask << '\n';
        list("pairing", m.slots.pairing);
        for (const std::vector<int>& row : m.skipTable) list("skip", row);
        for (const lxsim::ColourMode& mode : m.modes)
            out << "mode " << mode.code << ' ' << mode.name << ' ' << mode.flavour << '\n';
        return out.str();
    }
    // The journal's calls that change the monitor (slot selections aside).
    static std::vector<std::string> Writes() {
        std::vector<std::string> writes;
        for (const lxsim::Call& call : lxsim::World::journal()) {
            const std::string& f = call.function;
            // A call counts as a write when its name contains "Set" or it saves or resets.
            // VoCtrlSetFlavor counts, while the two index selections are excluded.
            const bool changes = f.find("Set") != std::string::npos || f == "VoCtrlSave" || f == "VoCtrlReset";
            if (changes && f != "VoCtrlSetSelfIndex" && f != "VoCtrlSetSelfTargetIndex") writes.push_back(f);
        }
        return writes;
    }
    static std::vector<std::string> Functions() {
        std::vector<std::string> names;
        // Every call is kept in journal order, reads and slot selections included.
        for (const lxsim::Call& call : lxsim::World::journal()) names.push_back(call.function);
        return names;
    }

    std::string serial_, product_;
    Poco::SharedPtr<lx::orvane::device::MonitorControl> control_;
    lx::orvane::device::MonitorWaitFunction previousWait_;
    // Counts mode-switch pauses since Use, or since the test last set it back to zero.
    int waits_ = 0;
    bool recording_ = false;
};

}  // namespace lxtest
