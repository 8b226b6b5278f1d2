#pragma once
// The steps the self-calibration classes share, written once over a class's slot addressing and
// its store (SlotStore.h; V5's in V5Handles.h): the target test, the status reading, the results
// loop and entries, the cancel steps, the post-process skeleton and the builders of the
// calibration-mode result. A class supplies its slot addresses, its pre-process, its slot reading
// and its adoption step; the rest is here.
//
// Everything that talks to the library throws VoErrorException on a failed call (VO_CHECK); the
// operations (the functions returning int) are the failure boundaries.
#include <functional>
#include <string>
#include <vector>

#include "device/MonitorControl.h"
#include "device/SlotStore.h"
#include "device/VoErrorException.h"
#include "lx/CalibrationModeResult.h"
#include "lx/ColorModeSettings.h"
#include "lx/CorrelationInfo.h"
#include "lx/TargetSetting.h"
#include "lx/orvane/data/RemoteCommand.h"
#include "lx/orvane/data/SelfCalibrationResult.h"

namespace lx::orvane::device {

// ---- Detail codes and status values ----

inline constexpr int kDetailJobPrepared = 70001;      // pre-process over a finished, prepared job
inline constexpr int kDetailJobAdopted = 70002;       // cancel refused; the status shows an adopted job
inline constexpr int kDetailNothingToCancel = 70004;  // the standard slot's result code is 0
inline constexpr int kDetailModeLeftOut = 70005;      // a calibration mode not adopted, left out

inline constexpr int kStatusCalibrated = 0;
inline constexpr int kStatusNoResult = 0x40000002;
inline constexpr int kStatusMonitorError = 0x40000003;
inline constexpr int kStatusAdopted = 0x40000004;

// The texts of the operations' failure lines, after the monitor's name (FailureLine).
inline constexpr const char* kResultsFailedLine = " Cannot get SelfCalibration result %?i.";
inline constexpr const char* kPreProcessFailedLine = " Failed to execute pre process %?i.";
inline constexpr const char* kPostProcessFailedLine = " Failed to execute post process %?i.";

// ---- Shared steps of the classes' own algorithms ----

// The failure line of an operation on the control's monitor, for the guards of
// getSelfCalibrationResults, preProcess and postProcess (VoGuard with a line).
FailureLine MonitorLine(const MonitorControl& control, const char* text);

// skip[index] = 1 when the availability is 0, else 0; an index outside the list leaves it unchanged.
void MarkSkip(std::vector<int>& skip, long long index, unsigned availability);

// The standard slot after pre-process: selected, a result of code 0xFFFF and the command's date.
void ResetStandardSlot(const SlotStore& store, const data::RemoteCommand::Response& command);
// The end of every pre-process: the standard slot reset and enabled (entry 15), the enable list
// and the command's schedule written.
void FinishPreparation(const SlotStore& store, const data::RemoteCommand::Response& command, EnableList enable);
// VoCtrlSetFineContrast (code) and the wait after it.
void SwitchFineContrast(const MonitorControl& control, int code);
// The switch, and VoCtrlReset (3) when every gain is 1 (within 1e-6).
void SwitchAndResetUnitGains(MonitorControl& control, int code);
// A colour mode of the fine-contrast interface that is not "Calibration" and has a setting:
// the switch and the setting (without HLG system gamma); nothing otherwise.
void ApplyFineContrastSetting(MonitorControl& control, int code, const lx::ColorModeSettingsObject& entry);
// Flavour 2 for a "Calibration" entry, 1 for any other, on the current colour mode: set, and
// waited for, only when it differs. Returns the wanted flavour.
int SetFlavourFor(const MonitorControl& control, const lx::ColorModeSettingsObject& entry);
// The flavour of the current colour mode: set, and waited for, only when it differs.
void SetFlavour(const MonitorControl& control, int wanted);
inline constexpr int kFlavourStandard = 1;
inline constexpr int kFlavourCalibration = 2;
// VoCtrlSetMediaEmuEnable (0, 0) when the monitor has media emulation and its second enable is on.
void DisableMediaEmulation(const MonitorControl& control);
// Six zero values into the six-colour hue and saturation, and the lightness when asked.
void ClearSixColours(const MonitorControl& control, bool lightness);

// A "Calibration" entry sent as available but without a target setting: a calibration mode that
// was never set up. G5, G5PlusFlat and V5 pre-process leave its slot as it was (no target values,
// no 61000 mark, no result reset or time) and disabled, so no job runs on it, no post-process
// adopts it and the calibration-mode result leaves it out (70005). G5Plus marks it as every
// other named code and keeps it disabled.
bool IsCalibrationNeverSetUp(const lx::ColorModeSettingsObject& entry);

// Whether the calibration-mode result reports the entry's mode as calibrated: its target carries
// 60000 and the mode was set up (a mode never set up is left out with 70005 whatever its slot
// holds from before).
bool ReportsCalibration(uint16_t targetId, const lx::ColorModeSettingsObject& entry);

// What post-process does with a target it looks at: one adopted by an earlier post-process
// (60000) is kept as it is, its enable state included, so a repeated post-process changes nothing
// the first adopted; a prepared one (61000) that may be adopted is adopted; any other is withdrawn
// (disabled, as the class does it).
enum class TargetAdoption { Keep, Adopt, Withdraw };
TargetAdoption AdoptionOf(uint16_t targetId, bool adoptable);

// The first or last entry of the settings for the index, or null.
const lx::ColorModeSettingsObject* FirstEntryOf(const lx::ColorModeSettings& settings, unsigned index);
const lx::ColorModeSettingsObject* LastEntryOf(const lx::ColorModeSettings& settings, unsigned index);

// ---- Status ----

// Which failures the status reading turns into its status: every one (an exception other than a
// monitor failure gives 0x80000000; the G5 family), or monitor failures only, any other exception
// passing to the caller (V5).
enum class StatusFailures { All, MonitorOnly };

// getSelfCalibrationStatus (V5: getSelfCalibrationStatusV5) of every class: 0x40000004 with
// detail 70002 while the current target carries 60000; else the result codes that `read` gives
// for the slots it inspects, in slot order, as StatusOfResultCodes maps them. The reading's
// status, no line.
int ReadSelfCalibrationStatus(MonitorControl& control, int* status, int* errorNumber, int* detail,
                              const std::function<std::vector<int>()>& read, StatusFailures failures);
// The same over the standard slot alone (selected unless the library reports it selected), every
// failure a status: 0 -> 0, 0xFFFF -> 0x40000002, any other code -> 0x40000003 with the code as
// error number.
int ReadSelfCalibrationStatus(MonitorControl& control, const SlotStore& store, int* status, int* errorNumber,
                              int* detail);
// No code -> 0; the last code kNoResultCode -> 0x40000002; else the first monitor error (neither 0
// nor kNoResultCode) -> 0x40000003 with it as error number; else 0.
int StatusOfResultCodes(const std::vector<int>& codes, int* errorNumber);

// hasSelfCalibrationTarget over the slots: with `all` false whether any target carries the ID,
// with `all` true whether every one does (true for no slots); a failed call answers false.
bool HasTargetWithId(const SlotReader& store, const std::vector<SlotAddress>& slots, int id, bool all);

// ---- Results ----

// What a class reads of one slot for its results entry.
struct SlotReading {
    bool standard = false;
    unsigned index = 0;      // colour-mode index
    bool available = false;
    uint16_t targetId = 0;
    int usageTime = 0;       // the execution time as read; -1 for a slot that never ran
    ResultRecord result;
    VoDateTime time{};
};

// A time record that was never written: year 0xFFFF, or month, day, hour or minute 255.
bool NoTimeRecorded(const VoDateTime& time);
// "%Y-%m-%d %H:%M:%S" with seconds 0; "" for a record without a time (NoTimeRecorded); any other
// invalid date and time throws Poco::DataFormatException, which the results boundary turns into
// 0x80000000 without a line.
std::string ResultDate(const VoDateTime& time);
// The CalibratedTime of a calibration-mode result: "" for a record without a time, as the
// results' Date; otherwise FormatDateTimeMinutes of the record.
std::string CalibratedTime(const VoDateTime& time);
// The UsageTime of a results entry: the execution time, 0 for -1 (the slot never ran).
uint32_t ReportedUsageTime(int executionTime);
// A standard-mode entry (no index, ID or measurements) or a colour-mode entry with the white,
// red, green and blue measurements when the result code is 0.
data::SelfCalibrationResultObject MakeResultsEntry(const SlotReading& reading);
// getSelfCalibrationResults: clears the list, then under the results line's guard runs `before`
// (when given: what the class reads once) and appends one entry per slot in order (the standard
// slot last, as the class lists them).
int ReadSelfCalibrationResults(const MonitorControl& control, data::SelfCalibrationResult& out,
                               const std::vector<SlotAddress>& slots,
                               const std::function<SlotReading(const SlotAddress&)>& read,
                               const std::function<void()>& before = {});

// ---- Cancel ----

struct CancelPlan {
    std::vector<SlotAddress> targets;     // every target to mark 62000
    bool disableTargets = true;           // also clear the enable flag (G5: the ID only)
    bool refuseWhenCalibrated = false;    // detail 70004 when the standard result code is 0
    std::vector<int> pairing;             // written after the time when not empty
};

// cancel: detail 70002 when a target carries 60000, 70004 (when asked) when the standard result
// code is 0, both without a write; otherwise the targets 62000, the standard result code 0 with
// the present local time, the pairing, an enable list of zeros and the schedule's timing 0. The
// plan is made after the first test. The status of a failed call, no line.
int CancelJob(MonitorControl& control, const SlotStore& store, const std::function<CancelPlan()>& plan,
              int* detail);

// ---- Post-process ----

struct PostProcessState {
    ColorModeRestorer& restorer;
    std::vector<int> skip;  // a copy of the first port's list
    EnableList enable;      // as read (self-calibration classes)
};

struct PostProcessPlan {
    // Null for a model without self-calibration: no adopted-job test, enable list or schedule.
    const SlotStore* store = nullptr;
    // The class's adoption step, for each entry of the command's colour-mode settings in order.
    std::function<void(const lx::ColorModeSettingsObject&, PostProcessState&)> entry;
    // After the entries, before the skip table is written; may be empty.
    std::function<void(const std::vector<lx::ColorModeSettingsObject>&, PostProcessState&)> afterEntries;
    // For a class with an enable state of its own (the V5 mask): `begin` is called where the
    // enable list would be read, `finish` instead of the schedule and the enable list's write.
    std::function<void(PostProcessState&)> begin;
    std::function<void(const lx::MonitorConfiguration&, PostProcessState&)> finish;
};

// The entry step of the fine-contrast family: an entry without a code is passed over; the skip
// mark and the name; a "Calibration" entry of a calibration code gets the class's adoption and
// VoCtrlSave (0), any other entry its setting; then VoCtrlSave (1).
void FineContrastPostProcessEntry(MonitorControl& control, const lx::ColorModeSettingsObject& entry,
                                  PostProcessState& state, const std::function<void(int code)>& adopt);

// postProcess: returns 0 at once when every target carries 60000; a restorer; the enable list;
// the skip list (no table: 0x80000000); the entries; the skip list on every port and
// leaveSkippedMode; the schedule; the standard slot's enable entry from StandardModeCalibration;
// the key lock (1 or 2, else 0). Under the post-process line's boundary.
int RunPostProcess(MonitorControl& control, const data::RemoteCommand::Response& command,
                   const PostProcessPlan& plan);

// ---- Calibration-mode result ----

// The boundary of createCalibrationModeResult: a restorer around the builder, guarded for monitor
// failures only: a VoErrorException ends it with its status (objects appended stay); other
// exceptions pass to the caller.
int BuildCalibrationModeResult(MonitorControl& control, const std::function<void()>& build);
void AppendObject(lx::CalibrationModeResult& out, const lx::CalibrationModeResultObject& object);

// A "Standard" object: index, name and the profile data the colour-profile library makes from
// the whole settings document (none when it makes none).
lx::CalibrationModeResultObject StandardModeObject(MonitorControl& control, const lx::ColorModeSettings& settings,
                                                   unsigned index);
// The same from the printed settings document, under the type given; a sync-signal mode's
// profile data instead when asked.
lx::CalibrationModeResultObject StandardModeObject(MonitorControl& control, const std::string& settingsXml,
                                                   unsigned index, const std::string& type, bool syncSignal);
// The standard modes of the fine-contrast interface: indices 0 .. count-4 of the fine-contrast
// count (none for 3 or less), the first entry of an index, available ones only.
void AppendFineContrastStandardModes(MonitorControl& control, const lx::ColorModeSettings& settings,
                                     lx::CalibrationModeResult& out);

// How a class builds its calibration object.
struct CalibrationStyle {
    bool completeResultXYZ = false;        // the result carries only chromaticities (G5)
    bool measuredBlack = false;            // black as measured, else zeros
    bool switchAfterMeasurements = false;  // setColorMode and the wait before the monitor parameter
    bool gamutClipping = false;            // primaries from the target chromaticities when clipping
    bool lstarCurves = false;              // gamma index 240 gives L* curves and parameters
    bool switchFirst = false;              // VoCtrlSetFineContrast and the wait before anything is read
};

// A "Calibration" object of the slot (selected, its target read and adopted): name, calibrated
// time, basic data, measurements (black, red, green, blue, white), monitor parameter and profile
// data. `setting` is the entry's target setting (for gamut clipping), or null.
lx::CalibrationModeResultObject CalibrationModeObject(MonitorControl& control, const SlotStore& store,
                                                      const SlotAddress& address, unsigned index,
                                                      const TargetRecord& target, const lx::TargetSetting* setting,
                                                      const lx::CorrelationInfo& correlation,
                                                      const CalibrationStyle& style);
// createCalibrationModeResult of the fine-contrast family: per calibration code (its sub-slot
// `sub`) the first entry of its index, available and adopted (else detail 70005), then the
// standard modes.
int FineContrastCalibrationModeResult(MonitorControl& control, int sub, const lx::MonitorConfiguration& configuration,
                                      const lx::CorrelationInfo& correlation, lx::CalibrationModeResult& out,
                                      int* detail, const CalibrationStyle& style);
// The measurement records of a calibrated mode: black (0, 0, 0), red, green, blue, white.
lx::MeasurementData CalibrationMeasurements(const colour& black, const colour& red, const colour& green,
                                            const colour& blue, const colour& white);
// The primary with the target chromaticity (x, y) at the measured luminance Y: X = x l, Y = y l,
// Z = (1 - x - y) l with l = Y / y (1 when y is 0); the other values 0.
colour ClippedPrimary(double x, double y, double measuredY);
// With gamut clipping on in the target setting and all six target chromaticities non-zero, each
// primary becomes ClippedPrimary of its target chromaticity at its measured Y; else unchanged.
void ClipPrimaries(const lx::TargetSetting* setting, colour& red, colour& green, colour& blue);
// The file name of the colour mode's profile without its extension.
std::string ProfileDescription(const MonitorControl& control, const std::string& name);

}  // namespace lx::orvane::device
