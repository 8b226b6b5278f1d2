// The steps the self-calibration classes share, written once over a class's slot addressing.
#include "device/SelfCalibrationCore.h"

#include <cmath>

#include <Poco/DateTime.h>
#include <Poco/Exception.h>

#include "base/DateTimeText.h"
#include "colour.h"
#include "device/Adjustments.h"
#include "device/CalibrationRecords.h"
#include "device/ColorModeTables.h"
#include "device/ColorVocabulary.h"
#include "device/MonitorProfiles.h"
#include "device/MonitorWait.h"
#include "device/VoErrorException.h"
#include "voctl.h"

namespace lx::orvane::device {

namespace {

// True when all three values lie within 1e-6 of value; used to tell unit gains (1.0, 1.0, 1.0)
// from adjusted ones.
bool AllNear(double a, double b, double c, double value) {
    return std::fabs(a - value) < 1e-6 && std::fabs(b - value) < 1e-6 && std::fabs(c - value) < 1e-6;
}

}  // namespace

// MakeProfileName's file name without its last extension, so a name ending ".icc" loses only that
// suffix; a name with no dot, the empty one included, comes back unchanged.
std::string ProfileDescription(const MonitorControl& control, const std::string& name) {
    const std::string file = MakeProfileName(control.getSerial(), control.getProduct(), name);
    const size_t dot = file.rfind('.');
    return dot == std::string::npos ? file : file.substr(0, dot);
}

// ---- Shared steps ----

FailureLine MonitorLine(const MonitorControl& control, const char* text) {
    // Pairs the monitor's serial and product with the text, in the form the VoGuard calls below
    // take for their failure line.
    return FailureLine(control.getSerial(), control.getProduct(), text);
}

void MarkSkip(std::vector<int>& skip, long long index, unsigned availability) {
    // An index outside the list cannot be marked; the list stays as it is.
    if (index < 0 || static_cast<unsigned long long>(index) >= skip.size()) return;
    // Availability 0 marks the mode skipped (1); any other availability clears the mark (0). For
    // example, index 2 with availability 0 sets skip[2] to 1.
    skip[static_cast<size_t>(index)] = availability == 0 ? 1 : 0;
}

void ResetStandardSlot(const SlotStore& store, const data::RemoteCommand::Response& command) {
    // The standard slot is selected first because the result and time writes that follow go to
    // whichever slot is selected.
    store.selectStandard();
    store.writeResult(ResultRecord::none());
    store.writeTime(ForceExecutionTime(command));
}

void FinishPreparation(const SlotStore& store, const data::RemoteCommand::Response& command, EnableList enable) {
    // The standard entry is always enabled, whatever the list passed; the list is taken by value,
    // so the caller's copy stays unchanged.
    enable.set(EnableList::kStandard, true);
    ResetStandardSlot(store, command);
    store.writeEnableList(enable);
    store.writeSchedule(command.MonitorConfiguration.value.SelfCalibrationSchedule.value);
}

void SwitchFineContrast(const MonitorControl& control, int code) {
    VO_CHECK(VoCtrlSetFineContrast(control.getSerial().c_str(), control.getProduct().c_str(), code));
    // The 500 ms pause always runs out, so the monitor is ready for the next call even during a
    // stop.
    WaitAfterModeSwitch();
}

void SwitchAndResetUnitGains(MonitorControl& control, int code) {
    const char* s = control.getSerial().c_str();
    const char* p = control.getProduct().c_str();
    SwitchFineContrast(control, code);
    double red = 0, green = 0, blue = 0;
    VO_CHECK(control.getGain(&red, &green, &blue, nullptr));
    // Only when all three gains read 1.0 is reset 3 sent after the switch; gains that differ are
    // kept as they are.
    if (AllNear(red, green, blue, 1.0)) VO_CHECK(VoCtrlReset(s, p, 3));
}

void ApplyFineContrastSetting(MonitorControl& control, int code, const lx::ColorModeSettingsObject& entry) {
    // Calibration modes and entries without a parameter setting are left alone, and no mode switch
    // happens for them.
    if (entry.Type.value == "Calibration" || !entry.ParameterSetting.isSet) return;
    SwitchFineContrast(control, code);
    VO_CHECK(ApplyColorModeSettings(control, entry.ParameterSetting.value, false));
}

int SetFlavourFor(const MonitorControl& control, const lx::ColorModeSettingsObject& entry) {
    // The "Calibration" type asks for the calibration flavour and every other type for the
    // standard one; the flavour asked for is returned to the caller.
    const int wanted = entry.Type.value == "Calibration" ? kFlavourCalibration : kFlavourStandard;
    SetFlavour(control, wanted);
    return wanted;
}

void SetFlavour(const MonitorControl& control, int wanted) {
    const char* s = control.getSerial().c_str();
    const char* p = control.getProduct().c_str();
    int flavour = 0;
    VO_CHECK(VoCtrlGetFlavor(s, p, &flavour));
    // The switch and its pause happen only when the flavour differs, so a flavour already in place
    // costs one read and no wait.
    if (flavour != wanted) {
        VO_CHECK(VoCtrlSetFlavor(s, p, wanted));
        WaitAfterModeSwitch();
    }
}

void DisableMediaEmulation(const MonitorControl& control) {
    const char* s = control.getSerial().c_str();
    const char* p = control.getProduct().c_str();
    // Monitors without media-emulation support return before any read; otherwise only the second
    // enable value decides whether both are turned off.
    if (VoCtrlSupportedMediaEmu(s, p) == 0) return;
    int a = 0, b = 0;
    VO_CHECK(VoCtrlGetMediaEmuEnable(s, p, &a, &b));
    if (b != 0) VO_CHECK(VoCtrlSetMediaEmuEnable(s, p, 0, 0));
}

void ClearSixColours(const MonitorControl& control, bool lightness) {
    const char* s = control.getSerial().c_str();
    const char* p = control.getProduct().c_str();
    // Hue and saturation of all six colours are written as zeros; lightness is zeroed only when
    // asked.
    const int32_t zeros[6] = {};
    VO_CHECK(VoCtrlSet6ColorsAllHue2(s, p, zeros));
    VO_CHECK(VoCtrlSet6ColorsAllSaturation2(s, p, zeros));
    if (lightness) VO_CHECK(VoCtrlSet6ColorsAllLightness(s, p, zeros));
}

bool IsCalibrationNeverSetUp(const lx::ColorModeSettingsObject& entry) {
    // True only for an available calibration-type entry with no target setting; for example, Type
    // "Calibration", Availability 1 and no TargetSetting gives true, while Availability 0 gives
    // false.
    return entry.Type.value == "Calibration" && entry.Availability.value != 0 && !entry.TargetSetting.isSet;
}

bool ReportsCalibration(uint16_t targetId, const lx::ColorModeSettingsObject& entry) {
    // An adopted target counts as a calibration to report, unless its mode was never set up.
    return targetId == kTargetAdopted && !IsCalibrationNeverSetUp(entry);
}

TargetAdoption AdoptionOf(uint16_t targetId, bool adoptable) {
    // An adopted target is always kept, a prepared one is adopted only when adoptable, and every
    // other id (a prepared but unadoptable target included) is withdrawn.
    if (targetId == kTargetAdopted) return TargetAdoption::Keep;
    if (targetId == kTargetPrepared && adoptable) return TargetAdoption::Adopt;
    return TargetAdoption::Withdraw;
}

// With several entries of one index the first wins here and the last in LastEntryOf; both give
// nullptr when no entry has the index.
const lx::ColorModeSettingsObject* FirstEntryOf(const lx::ColorModeSettings& settings, unsigned index) {
    for (const lx::ColorModeSettingsObject& entry : settings.Items)
        if (entry.Index.value == index) return &entry;
    return nullptr;
}

const lx::ColorModeSettingsObject* LastEntryOf(const lx::ColorModeSettings& settings, unsigned index) {
    const lx::ColorModeSettingsObject* found = nullptr;
    for (const lx::ColorModeSettingsObject& entry : settings.Items)
        if (entry.Index.value == index) found = &entry;
    return found;
}

// ---- Status ----

int ReadSelfCalibrationStatus(MonitorControl& control, int* status, int* errorNumber, int* detail,
                              const std::function<std::vector<int>()>& read, StatusFailures failures) {
    int dummy[3];
    if (!status) status = &dummy[0];
    if (!errorNumber) errorNumber = &dummy[1];
    if (!detail) detail = &dummy[2];
    *status = *errorNumber = *detail = 0;
    auto reading = [&] {
        uint16_t id = 0;
        // An adopted target ends the reading with status adopted and detail job-adopted, and no
        // result code is read; a failed target-id read falls through to the result codes.
        if (VoSucceeded(control.getCurrentSelfCalTargetId(id)) && id == kTargetAdopted) {
            *status = kStatusAdopted;
            *detail = kDetailJobAdopted;
            return 0;
        }
        *status = StatusOfResultCodes(read(), errorNumber);
        return 0;
    };
    // The failures argument only chooses which guard wraps the reading.
    return failures == StatusFailures::MonitorOnly ? VoGuardMonitorFailures(reading) : VoGuard(reading);
}

int ReadSelfCalibrationStatus(MonitorControl& control, const SlotStore& store, int* status, int* errorNumber,
                              int* detail) {
    return ReadSelfCalibrationStatus(
        control, status, errorNumber, detail,
        [&] {
            // Only the standard slot's result code is read, after the slot is selected when
            // another one is current.
            store.selectStandardIfElsewhere();
            return std::vector<int>{store.readResultCode()};
        },
        StatusFailures::All);
}

// An empty list counts as calibrated; a last code of kNoResultCode gives no-result whatever came
// before; otherwise the first code that is neither 0 nor kNoResultCode goes to errorNumber (which
// must not be null). For example, {0, 5, 0} gives monitor error 5, and {0, 5, kNoResultCode} gives
// no-result.
int StatusOfResultCodes(const std::vector<int>& codes, int* errorNumber) {
    if (codes.empty()) return kStatusCalibrated;
    if (codes.back() == kNoResultCode) return kStatusNoResult;
    for (int code : codes)
        if (code != 0 && code != kNoResultCode) {
            *errorNumber = code;
            return kStatusMonitorError;
        }
    return kStatusCalibrated;
}

// With all false, true as soon as one slot holds the id; with all true, false at the first slot
// without it. An empty list gives the value of all, any exception gives false, and the last slot
// read stays selected.
bool HasTargetWithId(const SlotReader& store, const std::vector<SlotAddress>& slots, int id, bool all) {
    try {
        for (const SlotAddress& address : slots) {
            store.select(address);
            const bool same = store.readTargetId() == id;
            if (same && !all) return true;
            if (!same && all) return false;
        }
        return all;
    } catch (...) {
        return false;
    }
}

// ---- Results ----

bool NoTimeRecorded(const VoDateTime& t) {
    // Any field at its maximum value (0xFFFF for the year, 255 for the others) means no time was
    // stored.
    return t.year == 0xFFFF || t.month == 255 || t.day == 255 || t.hour == 255 || t.minute == 255;
}

std::string ResultDate(const VoDateTime& t) {
    // Unlike CalibratedTime, which formats without a check, this throws on a date the calendar
    // rejects, such as a month of 13.
    if (NoTimeRecorded(t)) return "";
    // Not a library failure: the reading fails with 0x80000000 and writes no line.
    if (!Poco::DateTime::isValid(t.year, t.month, t.day, t.hour, t.minute, 0))
        throw Poco::DataFormatException("The result time is no valid date and time.");
    return FormatDateTimeMinutes(t.year, t.month, t.day, t.hour, t.minute);
}

std::string CalibratedTime(const VoDateTime& t) {
    return NoTimeRecorded(t) ? "" : FormatDateTimeMinutes(t.year, t.month, t.day, t.hour, t.minute);
}

uint32_t ReportedUsageTime(int executionTime) {
    // An execution time of -1 means none recorded and is reported as 0.
    return executionTime == -1 ? 0 : static_cast<uint32_t>(executionTime);
}

data::SelfCalibrationResultObject MakeResultsEntry(const SlotReading& reading) {
    data::SelfCalibrationResultObject entry;
    entry.StandardMode = reading.standard;
    entry.Availability = reading.available ? 1 : 0;
    entry.Date = ResultDate(reading.time);
    entry.UsageTime = ReportedUsageTime(reading.usageTime);
    entry.ResultCode = reading.result.code();
    // Standard-slot entries carry no index, target id or measurements.
    if (reading.standard) return entry;
    entry.Index = reading.index;
    entry.TargetID = reading.targetId;
    // Measurements are reported only for result code 0: white, red, green and blue in that order,
    // each with its RGB input.
    if (reading.result.code() == 0) {
        const ResultRecord& r = reading.result;
        const colour w = r.get(ResultRecord::kWhite), red = r.get(ResultRecord::kRed),
                     green = r.get(ResultRecord::kGreen), blue = r.get(ResultRecord::kBlue);
        entry.MeasurementData.Items = {MakeMeasurementDataObject(255, 255, 255, w.X, w.Y, w.Z),
                                       MakeMeasurementDataObject(255, 0, 0, red.X, red.Y, red.Z),
                                       MakeMeasurementDataObject(0, 255, 0, green.X, green.Y, green.Z),
                                       MakeMeasurementDataObject(0, 0, 255, blue.X, blue.Y, blue.Z)};
        entry.MeasurementData.ItemsSet = true;
    }
    return entry;
}

int ReadSelfCalibrationResults(const MonitorControl& control, data::SelfCalibrationResult& out,
                               const std::vector<SlotAddress>& slots,
                               const std::function<SlotReading(const SlotAddress&)>& read,
                               const std::function<void()>& before) {
    // Entries are appended as each slot is read, so the ones read before a failure stay in out;
    // ItemsSet becomes true only when at least one slot was read.
    out.Items.clear();
    return VoGuard(MonitorLine(control, kResultsFailedLine), [&] {
        // The optional before step runs inside the guard, ahead of the first slot, so its failures
        // are handled like a slot's.
        if (before) before();
        for (const SlotAddress& address : slots) {
            out.Items.push_back(MakeResultsEntry(read(address)));
            out.ItemsSet = true;
        }
        return 0;
    });
}

// ---- Cancel ----

int CancelJob(MonitorControl& control, const SlotStore& store, const std::function<CancelPlan()>& makePlan,
              int* detail) {
    int dummy = 0;
    if (!detail) detail = &dummy;
    *detail = 0;
    return VoGuard([&] {
        // When any target is already adopted the cancel stops here with detail job-adopted and
        // nothing is written.
        if (control.hasSelfCalibrationTarget(kTargetAdopted, false)) {
            *detail = kDetailJobAdopted;
            return 0;
        }
        const CancelPlan plan = makePlan();
        // A plan that refuses when calibrated ends with detail nothing-to-cancel, and no write,
        // when the standard slot's result code is 0.
        if (plan.refuseWhenCalibrated) {
            store.selectStandard();
            if (store.readResult().code() == 0) {
                *detail = kDetailNothingToCancel;
                return 0;
            }
        }
        for (const SlotAddress& address : plan.targets) {
            store.select(address);
            TargetRecord target = store.readTarget();
            // A target already cancelled (and already disabled when the plan disables targets) is
            // not written again, so repeating a cancel rewrites nothing for such targets.
            const bool marked = target.id() == kTargetCancelled && (!plan.disableTargets || target.enable() == 0);
            if (marked) continue;
            target.setId(kTargetCancelled);
            if (plan.disableTargets) target.setEnable(0);
            store.writeTarget(target);
        }
        // The standard slot keeps its result record with the code set to 0 and gets the present
        // time; a pairing is written only when the plan has one, then the enable list is emptied
        // and the schedule cleared.
        store.selectStandard();
        ResultRecord result = store.readResult();
        result.setCode(0);
        store.writeResult(result);
        store.writeTime(PresentLocalTime());
        if (!plan.pairing.empty()) store.writePairing(plan.pairing);
        store.writeEnableList(EnableList{});
        store.clearSchedule();
        return 0;
    });
}

// ---- Post-process ----

void FineContrastPostProcessEntry(MonitorControl& control, const lx::ColorModeSettingsObject& entry,
                                  PostProcessState& state, const std::function<void(int code)>& adopt) {
    const char* s = control.getSerial().c_str();
    const char* p = control.getProduct().c_str();
    const int index = static_cast<int>(entry.Index.value);
    // Indexes without a fine-contrast code (-1) are skipped entirely, and their skip mark stays as
    // it was.
    const int code = control.indexToFineContrast(index);
    if (code == -1) return;
    MarkSkip(state.skip, index, entry.Availability.value);
    VO_CHECK(control.setColorModeName(entry.Name.value, index));
    // Calibration entries on a calibration code are adopted through the callback and saved with 0;
    // every other entry has its setting applied. Save 1 follows in both cases.
    if (entry.Type.value == "Calibration" && IsCalibrationCode(code)) {
        adopt(code);
        VO_CHECK(VoCtrlSave(s, p, 0));
    } else {
        ApplyFineContrastSetting(control, code, entry);
    }
    VO_CHECK(VoCtrlSave(s, p, 1));
}

int RunPostProcess(MonitorControl& control, const data::RemoteCommand::Response& command,
                   const PostProcessPlan& plan) {
    const char* s = control.getSerial().c_str();
    const char* p = control.getProduct().c_str();
    const lx::MonitorConfiguration& configuration = command.MonitorConfiguration.value;
    return VoGuard(MonitorLine(control, kPostProcessFailedLine), [&] {
        // Every target adopted already: nothing to do, not even the restorer's reading.
        if (plan.store && control.hasSelfCalibrationTarget(kTargetAdopted, true)) return 0;
        ColorModeRestorer restorer(control);
        PostProcessState state{restorer, {}, {}};
        // A begin step replaces the reading of the enable list from the store.
        if (plan.begin) plan.begin(state);
        else if (plan.store) state.enable = plan.store->readEnableList();
        const ModeSkipTable table = ReadModeSkipTable(control.getSerial(), control.getProduct());
        // An empty table fails the run; only its first row seeds the skip list, which the entries
        // then change and which is written to every port.
        if (table.empty()) VO_FAIL("Error: no mode-skip table.");
        state.skip = table.front();

        const std::vector<lx::ColorModeSettingsObject>& entries = configuration.ColorModeSettings.value.Items;
        for (const lx::ColorModeSettingsObject& entry : entries) plan.entry(entry, state);
        if (plan.afterEntries) plan.afterEntries(entries, state);

        // The skip list is written before the restorer leaves a skipped mode, so that step works
        // on the marks just written.
        VO_CHECK(WriteModeSkipForAllPorts(control.getSerial(), control.getProduct(), state.skip));
        restorer.leaveSkippedMode(state.skip);
        // A finish step replaces the schedule and enable writes; without one, the standard entry
        // is enabled only for a nonzero StandardModeCalibration.
        if (plan.finish) {
            plan.finish(configuration, state);
        } else if (plan.store) {
            plan.store->writeSchedule(configuration.SelfCalibrationSchedule.value);
            state.enable.set(EnableList::kStandard, configuration.StandardModeCalibration.value != 0);
            plan.store->writeEnableList(state.enable);
        }
        const unsigned keyLock = configuration.KeyLock.value;
        // Key lock 1 or 2 is passed on as given and any other value becomes 0; for example, 3 sets
        // 0.
        VO_CHECK(VoCtrlSetKeyLockState(s, p, keyLock == 1 || keyLock == 2 ? static_cast<int>(keyLock) : 0));
        return 0;
    });
}

// ---- Calibration-mode result ----

void AppendObject(lx::CalibrationModeResult& out, const lx::CalibrationModeResultObject& object) {
    out.Items.push_back(object);
    out.ItemsSet = true;
}

int BuildCalibrationModeResult(MonitorControl& control, const std::function<void()>& build) {
    // The restorer lives for the whole build, around every switch the build makes.
    ColorModeRestorer restorer(control);
    return VoGuardMonitorFailures(build);
}

lx::CalibrationModeResultObject StandardModeObject(MonitorControl& control, const lx::ColorModeSettings& settings,
                                                   unsigned index) {
    return StandardModeObject(control, settings.ToXMLString(true), index, "Standard", false);
}

lx::CalibrationModeResultObject StandardModeObject(MonitorControl& control, const std::string& settingsXml,
                                                   unsigned index, const std::string& type, bool syncSignal) {
    lx::CalibrationModeResultObject object;
    object.Type.Set(type);
    object.Index.Set(index);
    std::string name;
    VO_CHECK(control.getColorModeName(name, static_cast<int>(index)));
    object.Name.Set(name);
    const std::string data =
        syncSignal ? GetSyncSignalModeProfileData(control.getSerial(), control.getProduct(), settingsXml, index)
                   : GetStandardModeProfileData(control.getSerial(), control.getProduct(), settingsXml, index);
    lx::ProfileData profile;
    if (!data.empty() && profile.FromXMLString(data)) object.ProfileData.Set(profile);
    return object;
}

void AppendFineContrastStandardModes(MonitorControl& control, const lx::ColorModeSettings& settings,
                                     lx::CalibrationModeResult& out) {
    // All modes but the last three, as many as there are calibration slots.
    const int count = VoCtrlGetFineContrastCount(control.getSerial().c_str(), control.getProduct().c_str());
    // For example, a count of 8 gives indexes 0 to 4, and a count of 3 or less gives none.
    for (int i = 0; i + 3 < count; ++i) {
        const unsigned index = static_cast<unsigned>(i);
        const lx::ColorModeSettingsObject* entry = FirstEntryOf(settings, index);
        // Modes without an entry, or whose first entry is unavailable, are left out silently.
        if (entry == nullptr || entry->Availability.value == 0) continue;
        AppendObject(out, StandardModeObject(control, settings, index));
    }
}

int FineContrastCalibrationModeResult(MonitorControl& control, int sub, const lx::MonitorConfiguration& configuration,
                                      const lx::CorrelationInfo& correlation, lx::CalibrationModeResult& out,
                                      int* detail, const CalibrationStyle& style) {
    const SlotStore store(control, SlotInterface::FineContrast);
    const lx::ColorModeSettings& settings = configuration.ColorModeSettings.value;
    return BuildCalibrationModeResult(control, [&] {
        for (int code : kCalibrationCodes) {
            // The slot is selected before the entry check so that the target read below comes from
            // this code's sub-slot.
            store.select({code, sub});
            const unsigned index = static_cast<unsigned>(control.fineContrastToIndex(code));
            const lx::ColorModeSettingsObject* entry = FirstEntryOf(settings, index);
            if (entry == nullptr || entry->Availability.value == 0) continue;
            const TargetRecord target = store.readTarget();
            if (!ReportsCalibration(target.id(), *entry)) {
                // Detail is only ever set to mode-left-out here and never cleared, so one left-out
                // mode marks the whole result.
                if (detail) *detail = kDetailModeLeftOut;
                continue;
            }
            AppendObject(out, CalibrationModeObject(control, store, {code, sub}, index, target,
                                                    &entry->TargetSetting.value, correlation, style));
        }
        AppendFineContrastStandardModes(control, settings, out);
    });
}

void ClipPrimaries(const lx::TargetSetting* setting, colour& red, colour& green, colour& blue) {
    // No clipping without a setting, with Clipping 0, or when any of the six chromaticities is 0.
    if (setting == nullptr || setting->Gamut.Clipping == 0) return;
    const lx::TargetSetting::GamutGroup& g = setting->Gamut;
    if (!(g.Red.x && g.Red.y && g.Green.x && g.Green.y && g.Blue.x && g.Blue.y)) return;
    // Chromaticities are stored times 10000: 6400 becomes 0.64.
    red = ClippedPrimary(g.Red.x / 10000.0, g.Red.y / 10000.0, red.Y);
    green = ClippedPrimary(g.Green.x / 10000.0, g.Green.y / 10000.0, green.Y);
    blue = ClippedPrimary(g.Blue.x / 10000.0, g.Blue.y / 10000.0, blue.Y);
}

colour ClippedPrimary(double x, double y, double measuredY) {
    // Scales the chromaticity so that Y equals the measured Y, or uses a scale of 1 when y is 0.
    // For example, x 0.64, y 0.33 and Y 21.3 give a scale of 64.55, X 41.31, Y 21.3 and Z 1.94.
    const double l = y != 0.0 ? measuredY / y : 1.0;
    colour c{};
    c.X = x * l;
    c.Y = y * l;
    c.Z = (1.0 - x - y) * l;
    return c;
}

lx::MeasurementData CalibrationMeasurements(const colour& black, const colour& red, const colour& green,
                                            const colour& blue, const colour& white) {
    lx::MeasurementData m;
    // Black comes first and white last here, unlike MakeResultsEntry's order, which has white
    // first and no black.
    m.Items = {MakeMeasurementDataObject(0, 0, 0, black.X, black.Y, black.Z),
               MakeMeasurementDataObject(255, 0, 0, red.X, red.Y, red.Z),
               MakeMeasurementDataObject(0, 255, 0, green.X, green.Y, green.Z),
               MakeMeasurementDataObject(0, 0, 255, blue.X, blue.Y, blue.Z),
               MakeMeasurementDataObject(255, 255, 255, white.X, white.Y, white.Z)};
    m.ItemsSet = true;
    return m;
}

lx::CalibrationModeResultObject CalibrationModeObject(MonitorControl& control, const SlotStore& store,
                                                      const SlotAddress& address, unsigned index,
                                                      const TargetRecord& target, const lx::TargetSetting* setting,
                                                      const lx::CorrelationInfo& correlation,
                                                      const CalibrationStyle& style) {
    const int i = static_cast<int>(index);
    // The switch comes before any slot read, for styles that read the mode's values from the
    // active mode.
    if (style.switchFirst) SwitchFineContrast(control, address.slot);
    lx::CalibrationModeResultObject object;
    object.Type.Set("Calibration");
    object.Index.Set(index);
    std::string name;
    VO_CHECK(control.getColorModeName(name, i));
    object.Name.Set(name);
    object.CalibratedTime.Set(CalibratedTime(store.readTime()));

    ResultRecord result = store.readResult();
    // The result is completed before the colours are taken, so every colour below uses the
    // completed values.
    if (style.completeResultXYZ) CompleteResultXYZ(result);
    const colour white = result.get(ResultRecord::kWhite);
    colour red = result.get(ResultRecord::kRed), green = result.get(ResultRecord::kGreen),
           blue = result.get(ResultRecord::kBlue);
    // Black stays all zero unless the style measures it, which also keeps
    // HasValidMeasuredBlackValue false.
    const colour black = style.measuredBlack ? result.get(ResultRecord::kBlack) : colour{};

    colour targetWhite{};
    // The target white comes from the target record's white, luminance and temperature, not from
    // the measurement.
    ComputeWhiteXYZ(targetWhite, target.white(), target.luminance(), static_cast<unsigned>(target.temperature()));
    lx::BasicData basic;
    // The fine-contrast interface addresses basic data by self index, and the other interfaces by
    // self target, using the slot number in both cases.
    if (store.slotInterface() == SlotInterface::FineContrast)
        VO_CHECK(control.getBasicDataForSelfIndex(static_cast<unsigned>(address.slot), targetWhite, white,
                                                  correlation, basic));
    else
        VO_CHECK(control.getBasicDataForSelfTarget(static_cast<unsigned>(address.slot), targetWhite, white,
                                                   correlation, basic));
    object.BasicData.Set(basic);

    object.MeasurementData.Set(CalibrationMeasurements(black, red, green, blue, white));
    // Black counts as valid only when it is measured and at least one of its components is
    // positive.
    object.HasValidMeasuredBlackValue.Set(style.measuredBlack && (black.X > 0 || black.Y > 0 || black.Z > 0));

    if (style.switchAfterMeasurements) {
        VO_CHECK(control.setColorMode(i));
        WaitAfterModeSwitch();
    }
    const int gamma = result.gammaIndex();
    // L* curves are used only when the style allows them and the gamma index is 240; white and
    // black Y reach getMonitorParameter only with lstarCurves, and 0.0 otherwise.
    const bool lstar = style.lstarCurves && gamma == 240;
    lx::MonitorParameter parameter;
    VO_CHECK(control.getMonitorParameter(parameter, static_cast<unsigned>(gamma), style.lstarCurves ? white.Y : 0.0,
                                         style.lstarCurves ? black.Y : 0.0));
    object.MonitorParameter.Set(parameter);

    lx::ProfileData profile;
    profile.Description.Set(ProfileDescription(control, name));
    if (lstar) {
        std::array<double, 256> table{};
        VO_CHECK(Colour_getLSTARLutValue(table.data(), white.Y, black.Y));
        SetLStarTargetCurves(table, profile);
    } else {
        SetFormulaTargetCurves(GammaIndexToValue(gamma), profile);
    }
    // Clipping changes only the profile's primaries; the measurement data was set above with the
    // unclipped values.
    if (style.gamutClipping) ClipPrimaries(setting, red, green, blue);
    profile.SetMeasuredXYZ(red, green, blue, white, black);
    object.ProfileData.Set(profile);
    return object;
}

}  // namespace lx::orvane::device
