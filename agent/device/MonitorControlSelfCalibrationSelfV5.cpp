// Self-calibration through the V5 objects: what differs from the shared self-calibration steps is
// the slot's objects behind handles, the 16-bit enable mask and the flavours of the V5 modes.
#include "device/MonitorControlSelfCalibrationSelfV5.h"

#include <vector>

#include "colour.h"
#include "device/Adjustments.h"
#include "device/CalibrationRecords.h"
#include "device/CalibrationTargets.h"
#include "device/ColorModeTables.h"
#include "device/ColorVocabulary.h"
#include "device/MonitorWait.h"
#include "device/SelfCalibrationCore.h"
#include "device/V5Handles.h"
#include "voctl.h"

namespace lx::orvane::device {

namespace {

// Length of each LUT table. CheckedLutSize rejects any library size above it, so the library is
// never asked to fill more than the buffers in ReadCalibration and SetTargetCurves hold.
constexpr int kLutCapacity = 1024;

// The unpacked enable mask: flags 0..9 the colour modes, flag 10 the standard mode. Only colour
// modes 0 to 9 have a flag; any other index counts as off and is never set.
class EnableFlags {
public:
    static constexpr long long kModeFlags = 10;

    // Reads the 16-bit mask through VO_CHECK, then unpacks it into flags_.
    static EnableFlags read(const char* s, const char* p) {
        uint16_t mask = 0;
        VO_CHECK(VoCtrlGetSelfTargetEnable(s, p, &mask));
        EnableFlags flags;
        UnpackSelfTargetEnable(mask, flags.flags_);
        return flags;
    }
    // Packs every flag, the standard one included. A caller must therefore have read or set all
    // the flags it wants kept before writing; postProcess writes only once, in finish.
    void write(const char* s, const char* p) const { VO_CHECK(VoCtrlSetSelfTargetEnable(s, p, PackSelfTargetEnable(flags_))); }

    // Out-of-range indexes read as off and cannot be set: on(12) is false and set(12, true)
    // changes nothing.
    bool on(long long index) const { return index >= 0 && index < kModeFlags && flags_[static_cast<size_t>(index)] == 1; }
    void set(long long index, bool value) {
        if (index >= 0 && index < kModeFlags) flags_[static_cast<size_t>(index)] = value ? 1 : 0;
    }
    bool standard() const { return flags_[kModeFlags] == 1; }
    void setStandard(bool value) { flags_[kModeFlags] = value ? 1 : 0; }

private:
    // Starts all zero, so a default-constructed EnableFlags, as in cancel, writes every mode and
    // the standard mode off.
    std::vector<int> flags_ = std::vector<int>(kModeFlags + 1, 0);
};

// Calls one of the library's colour getters on a handle. The colour is zeroed first, and the
// call's status goes to VO_CHECK.
colour ReadColour(int (*get)(VoHandle, colour*), VoHandle h) {
    colour c{};
    VO_CHECK(get(h, &c));
    return c;
}

// A new result object that is not executed yet, made the selected slot's.
void ResetResult(const char* s, const char* p) {
    // The new result gets error -1 and is made current for whichever slot was selected before the
    // call, then its handle is released. Callers therefore select the slot first.
    SelfCalResultV5 result(VoCtrlCreateSelfCalResultV5(s, p));
    VO_CHECK(VoCtrlSelfCalResultV5SetError(result.get(), -1));
    VO_CHECK(VoCtrlSetCurrentSelfCalResultV5(s, p, result.get()));
    VO_CHECK(result.release());
}

// The flavour of a V5 colour mode's type.
int FlavourOf(const std::string& type) {
    if (type == "Calibration") return 2;
    if (type == "Standard") return 1;
    if (type == "SyncSignal") return 5;
    // Any type not listed, unknown ones included, maps to 0.
    return 0;
}

// A self-calibration LUT size the tables can hold.
int CheckedLutSize(const char* s, const char* p) {
    // A reported size of 1024 passes; 0 or 1025 fails through VO_FAIL.
    const int size = VoCtrlGetSelfCalLUTSize(s, p);
    if (size < 1 || size > kLutCapacity) VO_FAIL("Error: self calibration LUT size.");
    return size;
}

// The measurement records of a calibrated mode, and the four Limited109 records when they were read.
lx::MeasurementData Measurements(const colour& black, const colour& red, const colour& green, const colour& blue,
                                 const colour& white, const colour* limited109) {
    lx::MeasurementData m = CalibrationMeasurements(black, red, green, blue, white);
    if (limited109) {
        const colour& w = limited109[0];
        const colour& r = limited109[1];
        const colour& g = limited109[2];
        const colour& b = limited109[3];
        // Appended after the five calibration records in limited109's own order: white, red,
        // green, blue.
        m.Items.push_back(MakeMeasurementDataObject(234, 234, 234, w.X, w.Y, w.Z));
        m.Items.push_back(MakeMeasurementDataObject(234, 0, 0, r.X, r.Y, r.Z));
        m.Items.push_back(MakeMeasurementDataObject(0, 234, 0, g.X, g.Y, g.Z));
        m.Items.push_back(MakeMeasurementDataObject(0, 0, 234, b.X, b.Y, b.Z));
    }
    return m;
}

}  // namespace

// Works on a copy, so the configuration itself is unchanged; ModelFlag is set from the product
// before serialising. createCalibrationModeResult calls it at most once per build, and only when a
// non-calibration mode is reported.
std::string PrintSettingsForProfileData(const lx::MonitorConfiguration& configuration, const std::string& product) {
    lx::ColorModeSettings settings = configuration.ColorModeSettings.value;
    settings.ModelFlag = IsDataFlagModel(product);
    return settings.ToXMLString(true);
}

// ---- Status and targets ----

int MonitorControlSelfCalibrationSelfV5::getSelfCalibrationStatusV5(int* status, int* errorNumber, int* detail) {
    const char* s = serial.value.c_str();
    const char* p = product.value.c_str();
    const V5SlotStore store(*this);
    // The enabled colour modes that have a target slot, then the standard mode when enabled. Only
    // monitor failures become the status; any other exception passes to the caller.
    return ReadSelfCalibrationStatus(
        *this, status, errorNumber, detail,
        [&] {
            // Only slots below both counts are considered, and EnableFlags knows only modes 0 to
            // 9. For example, 12 modes and 8 targets consider slots 0..7, keeping those whose flag
            // is on. The standard slot, when on, comes last.
            const int targets = VoCtrlGetSelfTargetCount(s, p);
            const EnableFlags flags = EnableFlags::read(s, p);
            const int modes = VoCtrlGetModeCount(s, p);
            std::vector<int> slots;
            for (int i = 0; i < modes && i < targets; ++i)
                if (flags.on(i)) slots.push_back(i);
            if (flags.standard()) slots.push_back(kStandardSlot);
            std::vector<int> codes;
            for (int slot : slots) {
                // Each listed slot is selected before its result code is read, so the codes come
                // back in slot order with the standard one at the end.
                store.select({slot, 0});
                codes.push_back(store.readResultCode());
            }
            return codes;
        },
        StatusFailures::MonitorOnly);
}

bool MonitorControlSelfCalibrationSelfV5::hasSelfCalibrationTarget(int targetId, bool all) {
    const int targets = VoCtrlGetSelfTargetCount(serial.value.c_str(), product.value.c_str());
    // A failed count (negative) is no set of targets to speak for.
    if (targets < 0) return false;
    return HasTargetWithId(V5SlotStore(*this), TargetSlots(targets), targetId, all);
}

// ---- Results ----

int MonitorControlSelfCalibrationSelfV5::getSelfCalibrationResults(data::SelfCalibrationResult& out) {
    const char* s = serial.value.c_str();
    const char* p = product.value.c_str();
    const SlotStore store(*this, SlotInterface::TargetIndex);
    // Starts all off. The callback given last to ReadSelfCalibrationResults reads the mask into
    // it, and read consults it by reference for availability.
    EnableFlags flags;
    auto read = [&](const SlotAddress& address) {
        const int k = address.slot;
        store.select(address);
        // The current result belongs to the slot just selected, so select must come before this
        // call.
        SelfCalResultV5 result(VoCtrlGetCurrentSelfCalResultV5(s, p));
        SlotReading reading;
        reading.time = store.readTime();
        reading.usageTime = store.readExecutionTime();
        int error = 0;
        VO_CHECK(VoCtrlSelfCalResultV5GetError(result.get(), &error));
        // Stored as 16 bits: the -1 that ResetResult leaves becomes 65535.
        reading.result.setCode(static_cast<uint16_t>(error));
        if (k == kStandardSlot) {
            reading.standard = true;
            reading.available = flags.standard();
        } else {
            // For a mode slot, the target handle is opened only to read its id and is released at
            // once.
            SelfCalTargetV5 target(VoCtrlGetCurrentSelfCalTargetV5(s, p));
            reading.targetId = ReadTargetId(target);
            VO_CHECK(target.release());
            reading.index = static_cast<unsigned>(k);
            reading.available = flags.on(k);
            // Colours are read only for a result with error 0; any other result reports just its
            // code, with the reading's colours left at their defaults.
            if (error == 0) {
                const VoHandle h = result.get();
                reading.result.set(ResultRecord::kWhite, ReadColour(VoCtrlSelfCalResultV5GetWhite, h));
                reading.result.set(ResultRecord::kRed, ReadColour(VoCtrlSelfCalResultV5GetRed, h));
                reading.result.set(ResultRecord::kGreen, ReadColour(VoCtrlSelfCalResultV5GetGreen, h));
                reading.result.set(ResultRecord::kBlue, ReadColour(VoCtrlSelfCalResultV5GetBlue, h));
            }
        }
        VO_CHECK(result.release());
        return reading;
    };
    std::vector<SlotAddress> slots = TargetSlots(VoCtrlGetModeCount(s, p));
    slots.push_back(SlotAddress{});
    return ReadSelfCalibrationResults(*this, out, slots, read, [&] { flags = EnableFlags::read(s, p); });
}

// ---- Pre-process, post-process, cancel ----

int MonitorControlSelfCalibrationSelfV5::preProcess(const data::RemoteCommand::Response& command, int* detail) {
    if (detail) *detail = 0;
    const char* s = serial.value.c_str();
    const char* p = product.value.c_str();
    const lx::MonitorConfiguration& configuration = command.MonitorConfiguration.value;
    const SlotStore store(*this, SlotInterface::TargetIndex);
    return VoGuard(MonitorLine(*this, kPreProcessFailedLine), [&] {
        const int targets = VoCtrlGetSelfTargetCount(s, p);
        // Every target slot is unpaired first; a negative count gives an empty pairing.
        // postProcess restores the mode pairing.
        store.writePairing(std::vector<int>(targets > 0 ? static_cast<size_t>(targets) : 0, -1));
        // Flags start all off, so any mode the command does not list ends the step disabled when
        // the mask is written.
        EnableFlags flags;
        for (const lx::ColorModeSettingsObject& entry : configuration.ColorModeSettings.value.Items) {
            const int i = static_cast<int>(entry.Index.value);
            flags.set(i, entry.TargetSetting.isSet && entry.Availability.value > 0);
            if (IsCalibrationNeverSetUp(entry)) continue;  // the slot stays as it was, its flag off
            store.select({i, 0});
            const bool calibration = entry.Type.value == "Calibration";
            // A calibration mode gets a new target filled from the command; any other mode keeps
            // its current target object. Either way the id becomes kTargetPrepared, and the object
            // is made current before its handle is released.
            SelfCalTargetV5 target(calibration ? VoCtrlCreateSelfCalTargetV5(s, p)
                                               : VoCtrlGetCurrentSelfCalTargetV5Category0(s, p));
            if (calibration) VO_CHECK(FillSelfCalTargetV5(entry.TargetSetting.value, target.get()));
            VO_CHECK(VoCtrlSelfCalTargetV5SetIDInt16(target.get(), kTargetPrepared));
            VO_CHECK(VoCtrlSetCurrentSelfCalTargetV5(s, p, target.get()));
            VO_CHECK(target.release());
            // Every marked slot's result is reset to error -1, but only slots whose flag is on get
            // the forced execution time.
            ResetResult(s, p);
            if (flags.on(i)) store.writeTime(ForceExecutionTime(command));
        }
        // The standard slot is always reset, timed and flagged on. The mask is written once, after
        // every mode's flag is decided, and the schedule after it.
        store.selectStandard();
        ResetResult(s, p);
        store.writeTime(ForceExecutionTime(command));
        flags.setStandard(true);
        flags.write(s, p);
        store.writeSchedule(configuration.SelfCalibrationSchedule.value);
        return 0;
    });
}

int MonitorControlSelfCalibrationSelfV5::postProcess(const data::RemoteCommand::Response& command) {
    const char* s = serial.value.c_str();
    const char* p = product.value.c_str();
    const SlotStore store(*this, SlotInterface::TargetIndex);
    const V5SlotStore objects(*this);
    EnableFlags flags;
    // Filled by begin; afterEntries uses them to write the mode pairing.
    int targets = 0, modes = 0;

    PostProcessPlan plan;
    // The store gives the all-adopted test (this class's) and the slots; begin and finish the mask.
    plan.store = &store;
    plan.begin = [&](PostProcessState&) {
        // The mask is read once here, changed by the first pass, and written only in finish.
        flags = EnableFlags::read(s, p);
        targets = VoCtrlGetSelfTargetCount(s, p);
        modes = VoCtrlGetModeCount(s, p);
    };
    // First pass: mode, flavour, skip mark and name; the prepared target adopted (a "Calibration"
    // mode's only when its flag is on: the job ran on it), one adopted earlier kept with its flag,
    // every other mode disabled; the slot's objects made current again.
    plan.entry = [&](const lx::ColorModeSettingsObject& entry, PostProcessState& state) {
        const int i = static_cast<int>(entry.Index.value);
        VO_CHECK(setColorMode(i));
        WaitAfterModeSwitch();
        VO_CHECK(ResetMediaEmulationSelection(serial.value, product.value));
        SetFlavour(*this, FlavourOf(entry.Type.value));
        MarkSkip(state.skip, i, entry.Availability.value);
        VO_CHECK(setColorModeName(entry.Name.value, i));

        store.select({i, 0});
        SelfCalResultV5 result(VoCtrlGetCurrentSelfCalResultV5(s, p));
        SelfCalResultSettingV5 setting(VoCtrlGetCurrentSelfCalResultSettingV5(s, p));
        SelfCalTargetV5 target(VoCtrlGetCurrentSelfCalTargetV5Category0(s, p));
        // A calibration mode counts as having run only when its flag is on. Every other type
        // counts as run, so its prepared target is adopted whatever its flag.
        const bool ran = entry.Type.value != "Calibration" || flags.on(i);
        // Keep changes nothing. Adopt rewrites the id as kTargetAdopted. Withdraw clears the
        // mode's flag and leaves the target object as it is.
        switch (AdoptionOf(ReadTargetId(target), ran)) {
        case TargetAdoption::Keep:
            break;
        case TargetAdoption::Adopt:
            VO_CHECK(VoCtrlSelfCalTargetV5SetIDInt16(target.get(), kTargetAdopted));
            break;
        case TargetAdoption::Withdraw:
            flags.set(i, false);
            break;
        }
        // All three objects are made current again even when unchanged, the target first, and only
        // then are their handles released.
        VO_CHECK(VoCtrlSetCurrentSelfCalTargetV5(s, p, target.get()));
        VO_CHECK(VoCtrlSetCurrentSelfCalResultV5(s, p, result.get()));
        VO_CHECK(VoCtrlSetCurrentSelfCalResultSettingV5(s, p, setting.get()));
        VO_CHECK(target.release());
        VO_CHECK(result.release());
        VO_CHECK(setting.release());
    };
    // The pairing, then the second pass: the adopted results' settings, or the other modes'
    // own settings, and the saves.
    plan.afterEntries = [&](const std::vector<lx::ColorModeSettingsObject>& entries, PostProcessState&) {
        store.writePairing(ModePairing(targets, modes));
        for (const lx::ColorModeSettingsObject& entry : entries) {
            const int i = static_cast<int>(entry.Index.value);
            VO_CHECK(setColorMode(i));
            WaitAfterModeSwitch();
            DisableMediaEmulation(*this);
            store.select({i, 0});
            if (entry.Type.value == "Calibration") {
                // The result setting is applied only when the id is adopted, the flag is still on
                // after the first pass, and the entry is available; otherwise the mode keeps its
                // current settings. Calibration modes alone get VoCtrlSave(s, p, 0).
                if (objects.readTargetId() == kTargetAdopted && flags.on(i) && entry.Availability.value != 0) {
                    VO_CHECK(applySelfCalResultSettingV5());
                    ClearSixColours(*this, true);
                }
                VO_CHECK(VoCtrlSave(s, p, 0));
            } else {
                const lx::ParameterSetting& setting = entry.ParameterSetting.value;
                if (entry.ParameterSetting.isSet) VO_CHECK(ApplyColorModeSettings(*this, setting, true));
                // The format's status is not the step's.
                if (setting.Gamut.Fixed != "DCI" && VoCtrlSupportedXYZFormat(s, p) != 0) VoCtrlSetXYZFormat(s, p, 0);
            }
            // Every mode, of any type, gets the save with argument 1.
            VO_CHECK(VoCtrlSave(s, p, 1));
        }
    };
    plan.finish = [&](const lx::MonitorConfiguration& configuration, PostProcessState&) {
        store.writeSchedule(configuration.SelfCalibrationSchedule.value);
        // The standard flag follows the configuration (on for a value above 0). The mask written
        // here also carries the mode flags as the first pass left them.
        flags.setStandard(configuration.StandardModeCalibration.value > 0);
        flags.write(s, p);
    };
    return RunPostProcess(*this, command, plan);
}

int MonitorControlSelfCalibrationSelfV5::cancel(const data::RemoteCommand::Response&, int* detail) {
    // A null detail is redirected to a local, so the code below can always write through it.
    int unused = 0;
    if (!detail) detail = &unused;
    *detail = 0;
    // When the adopted id is found, nothing is written and detail reports kDetailJobAdopted.
    if (hasSelfCalibrationTarget(kTargetAdopted, false)) {
        *detail = kDetailJobAdopted;
        return 0;
    }
    const char* s = serial.value.c_str();
    const char* p = product.value.c_str();
    const SlotStore store(*this, SlotInterface::TargetIndex);
    return VoGuardMonitorFailures([&] {
        const int modes = VoCtrlGetModeCount(s, p);
        const int targets = VoCtrlGetSelfTargetCount(s, p);
        for (const SlotAddress& address : TargetSlots(targets)) {
            store.select(address);
            SelfCalTargetV5 target(VoCtrlGetCurrentSelfCalTargetV5Category0(s, p));
            // Only slots not yet cancelled are rewritten, but every handle is released either way.
            if (ReadTargetId(target) != kTargetCancelled) {
                VO_CHECK(VoCtrlSelfCalTargetV5SetIDInt16(target.get(), kTargetCancelled));
                VO_CHECK(VoCtrlSetCurrentSelfCalTargetV5(s, p, target.get()));
            }
            VO_CHECK(target.release());
        }
        // The standard result gets error 0 and the present local time, unlike the -1 that
        // pre-process leaves.
        store.selectStandard();
        SelfCalResultV5 result(VoCtrlGetCurrentSelfCalResultV5(s, p));
        VO_CHECK(VoCtrlSelfCalResultV5SetError(result.get(), 0));
        VO_CHECK(VoCtrlSetCurrentSelfCalResultV5(s, p, result.get()));
        VO_CHECK(result.release());
        store.writeTime(PresentLocalTime());
        // The mode pairing returns, and a default EnableFlags turns every flag off, standard
        // included, before the schedule is cleared.
        store.writePairing(ModePairing(targets, modes));
        EnableFlags{}.write(s, p);
        store.clearSchedule();
        return 0;
    });
}

// ---- Calibration-mode result ----

namespace {

// What the calibration object of one adopted V5 slot is made of.
struct V5Calibration {
    colour white{}, black{}, red{}, green{}, blue{};
    // Set from the target's Limited109 optimisation; only then are the four limited colours read.
    bool limited109 = false;
    colour limited[4]{};  // white, red, green, blue
    bool measuredBlack = false;
    double gammaValue = 0.0;
    // Read only when gammaValue is 0.0; otherwise it stays 0, which sends SetTargetCurves to the
    // formula curves.
    int gammaIndex = 0;
    int lutSize = 0;
    // One table per channel, each kLutCapacity long, of which only the first lutSize entries are
    // filled by the library.
    std::vector<double> lut[3];
    int hlgSystemGamma = -1;
    int hlgClipping = 0;
};

// The result and the result setting of the selected slot; both handles are given back here.
V5Calibration ReadCalibration(const char* s, const char* p, bool limited109) {
    V5Calibration c;
    c.limited109 = limited109;
    SelfCalResultV5 result(VoCtrlGetCurrentSelfCalResultV5(s, p));
    const VoHandle r = result.get();
    c.white = ReadColour(VoCtrlSelfCalResultV5GetWhite, r);
    c.black = ReadColour(VoCtrlSelfCalResultV5GetBlack, r);
    c.red = ReadColour(VoCtrlSelfCalResultV5GetRed, r);
    c.green = ReadColour(VoCtrlSelfCalResultV5GetGreen, r);
    c.blue = ReadColour(VoCtrlSelfCalResultV5GetBlue, r);
    if (limited109) {
        c.limited[0] = ReadColour(VoCtrlSelfCalResultV5GetLimited109White, r);
        c.limited[1] = ReadColour(VoCtrlSelfCalResultV5GetLimited109Red, r);
        c.limited[2] = ReadColour(VoCtrlSelfCalResultV5GetLimited109Green, r);
        c.limited[3] = ReadColour(VoCtrlSelfCalResultV5GetLimited109Blue, r);
    }

    SelfCalResultSettingV5 setting(VoCtrlGetCurrentSelfCalResultSettingV5(s, p));
    const VoHandle h = setting.get();
    VO_CHECK(VoCtrlSelfCalResultSettingV5GetTargetGammaValue(h, &c.gammaValue));
    if (c.gammaValue == 0.0) VO_CHECK(VoCtrlSelfCalResultSettingV5GetTargetGammaIndex(h, &c.gammaIndex));
    c.lutSize = CheckedLutSize(s, p);
    for (std::vector<double>& table : c.lut) table.assign(kLutCapacity, 0.0);
    VO_CHECK(VoCtrlSelfCalResultSettingV5GetLUT(h, c.lut[0].data(), c.lut[1].data(), c.lut[2].data(), c.lutSize));
    VO_CHECK(VoCtrlSelfCalResultSettingV5GetHLGSystemGamma(h, &c.hlgSystemGamma));
    VO_CHECK(VoCtrlSelfCalResultSettingV5GetHLGClipping(h, &c.hlgClipping));

    // Without the library's answer, a measured black is one that is not all zero.
    if (VoCtrlSelfCalResultV5GetHasMeasuredBlack(r, nullptr) == kVoNotSupported) {
        // Fallback example: a black of (0, 0.12, 0) counts as measured, while (0, 0, 0) does not.
        c.measuredBlack = c.black.X > 0 || c.black.Y > 0 || c.black.Z > 0;
    } else {
        int has = 0;
        VO_CHECK(VoCtrlSelfCalResultV5GetHasMeasuredBlack(r, &has));
        c.measuredBlack = has != 0;
    }
    // Both handles are released only after every read from them is done.
    VO_CHECK(result.release());
    VO_CHECK(setting.release());
    return c;
}

// The target curves of the calibrated gamma.
void SetTargetCurves(const char* s, const char* p, const SelfCalTargetV5& target, const V5Calibration& c,
                     lx::ProfileData& profile) {
    std::vector<double> table(kLutCapacity, 0.0);
    // Index 240 builds an L* table from the measured white and black Y. Indexes 268..273 build a
    // standard table, passing 11 for 273 and 10 for the rest. Index 254 takes the target's own LUT
    // at a size read again from the library. Any other index, including 0 when a gamma value was
    // read, uses formula curves from gammaValue.
    const int g = c.gammaIndex;
    if (g == 240) {
        VO_CHECK(Colour_getLSTARLut(table.data(), c.lutSize, c.white.Y, c.black.Y));
        SetLutTargetCurves(table.data(), static_cast<size_t>(c.lutSize), profile, "LStar");
    } else if ((g >= 268 && g <= 272) || g == 273) {
        VO_CHECK(Colour_getStandardLut(table.data(), c.lutSize, g == 273 ? 11 : 10));
        SetLutTargetCurves(table.data(), static_cast<size_t>(c.lutSize), profile, "Lut");
    } else if (g == 254) {
        const int size = CheckedLutSize(s, p);
        VO_CHECK(VoCtrlSelfCalTargetV5GetLUTValue(target.get(), table.data(), size));
        SetLutTargetCurves(table.data(), static_cast<size_t>(size), profile, "Lut");
    } else {
        SetFormulaTargetCurves(c.gammaValue, profile);
    }
}

}  // namespace

int MonitorControlSelfCalibrationSelfV5::createCalibrationModeResult(const lx::MonitorConfiguration& configuration,
                                                                     const lx::CorrelationInfo& correlation,
                                                                     lx::CalibrationModeResult& out,
                                                                     int* detail) {
    const char* s = serial.value.c_str();
    const char* p = product.value.c_str();
    const lx::ColorModeSettings& settings = configuration.ColorModeSettings.value;
    const SlotStore store(*this, SlotInterface::TargetIndex);
    // Serialised settings for the standard-mode objects, built on first need and reused for every
    // later mode.
    std::string printed;
    return BuildCalibrationModeResult(*this, [&] {
        const int modes = VoCtrlGetModeCount(s, p);
        for (int i = 0; i < modes; ++i) {
            const unsigned index = static_cast<unsigned>(i);
            store.select({i, 0});
            const lx::ColorModeSettingsObject* entry = LastEntryOf(settings, index);
            if (entry == nullptr || entry->Availability.value == 0) continue;
            const std::string& type = entry->Type.value;
            if (type != "Calibration") {
                if (printed.empty()) printed = PrintSettingsForProfileData(configuration, product.value);
                // The last argument is true for every non-calibration type except "Standard".
                AppendObject(out, StandardModeObject(*this, printed, index, type, type != "Standard"));
                continue;
            }

            lx::CalibrationModeResultObject object;
            object.Type.Set(type);
            object.Index.Set(index);
            std::string name;
            VO_CHECK(getColorModeName(name, i));
            object.Name.Set(name);
            // Name and calibrated time are read before the ReportsCalibration test, so they are
            // read even for a mode that is then left out.
            object.CalibratedTime.Set(CalibratedTime(store.readTime()));

            SelfCalTargetV5 target(VoCtrlGetCurrentSelfCalTargetV5(s, p));
            const uint16_t id = ReadTargetId(target);
            int optimisation = 0;
            // Probed with a null pointer first. Where the query is not supported, optimisation
            // stays 0 and no Limited109 data is read.
            if (VoCtrlSelfCalTargetV5GetLimited109Optimization(target.get(), nullptr) != kVoNotSupported)
                VO_CHECK(VoCtrlSelfCalTargetV5GetLimited109Optimization(target.get(), &optimisation));
            // A target that fails the test sets detail to kDetailModeLeftOut; the loop still goes
            // on with the remaining modes.
            if (!ReportsCalibration(id, *entry)) {
                if (detail) *detail = kDetailModeLeftOut;
                continue;
            }
            const V5Calibration c = ReadCalibration(s, p, optimisation != 0);

            colour targetChromaticity{};
            double luminance = 0.0;
            int temperature = 0;
            VO_CHECK(VoCtrlSelfCalTargetV5GetWhite(target.get(), &targetChromaticity));
            VO_CHECK(VoCtrlSelfCalTargetV5GetLuminance(target.get(), &luminance));
            VO_CHECK(VoCtrlSelfCalTargetV5GetColorTemperature(target.get(), &temperature));
            colour targetWhite{};
            // Target white XYZ is computed from the target's chromaticity, luminance and colour
            // temperature. The measured white passed beside it is the Limited109 white whenever
            // that was read.
            ComputeWhiteXYZ(targetWhite, targetChromaticity, luminance, static_cast<unsigned>(temperature));
            lx::BasicData basic;
            VO_CHECK(getBasicDataForSelfTarget(index, targetWhite, c.limited109 ? c.limited[0] : c.white, correlation,
                                               basic));
            object.BasicData.Set(basic);
            object.MeasurementData.Set(
                Measurements(c.black, c.red, c.green, c.blue, c.white, c.limited109 ? c.limited : nullptr));
            object.HasValidMeasuredBlackValue.Set(c.measuredBlack);

            // The mode is switched only after the slot's measurements were read.
            // getMonitorParameterV5 then gets the result setting's LUTs, HLG values and Limited109
            // flag.
            VO_CHECK(setColorMode(i));
            WaitAfterModeSwitch();
            lx::MonitorParameter parameter;
            VO_CHECK(getMonitorParameterV5(parameter, c.lut[0].data(), c.lut[1].data(), c.lut[2].data(),
                                           static_cast<unsigned>(c.lutSize), c.hlgSystemGamma, c.hlgClipping,
                                           c.limited109));
            object.MonitorParameter.Set(parameter);

            lx::ProfileData profile;
            profile.Description.Set(ProfileDescription(*this, name));
            SetTargetCurves(s, p, target, c, profile);
            const lx::TargetSetting* clipping = entry->TargetSetting.isSet ? &entry->TargetSetting.value : nullptr;
            // Clipping works on copies, so the measurement data above keeps the unclipped
            // primaries; with no target setting, the clip receives null.
            colour red = c.red, green = c.green, blue = c.blue;
            ClipPrimaries(clipping, red, green, blue);
            profile.SetMeasuredXYZ(red, green, blue, c.white, c.black);
            // Only the three Limited109 primaries are clipped; the Limited109 white is passed as
            // read.
            if (c.limited109) {
                colour lr = c.limited[1], lg = c.limited[2], lb = c.limited[3];
                ClipPrimaries(clipping, lr, lg, lb);
                profile.SetLimited109XYZ(lr, lg, lb, c.limited[0]);
            }
            object.ProfileData.Set(profile);
            AppendObject(out, object);
            VO_CHECK(target.release());
        }
    });
}

}  // namespace lx::orvane::device
