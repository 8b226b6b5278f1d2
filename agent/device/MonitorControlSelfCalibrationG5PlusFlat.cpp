// The G5PlusFlat monitors: target slot i belongs to colour mode i; the slots beyond the modes
// stay unpaired while a job is prepared.
#include "device/SelfCalibrationClasses.h"

#include <algorithm>

#include "device/Adjustments.h"
#include "device/ColorVocabulary.h"
#include "device/MonitorWait.h"
#include "device/SelfCalibrationCore.h"
#include "voctl.h"

namespace lx::orvane::device {

namespace {

// Gamma index that ApplyEntry treats as the L* curve: a result carrying it gets setLStarLUT built
// from the result's white and black Y, instead of the gamma LUT from GammaIndexToValue.
constexpr int kLStarGamma = 240;

// Every method of this class goes through the TargetIndex interface, where a slot number is a
// colour-mode index; every address in this file uses sub-slot 0.
SlotStore Store(const MonitorControl& control) { return SlotStore(control, SlotInterface::TargetIndex); }

// Both counts are asked of the library on each call. Slots from ModeCount up to TargetCount have
// no mode: with 10 modes and 12 targets, slots 10 and 11 stay unpaired.
int ModeCount(const SlotStore& store) { return VoCtrlGetModeCount(store.serial(), store.product()); }
int TargetCount(const SlotStore& store) { return VoCtrlGetSelfTargetCount(store.serial(), store.product()); }

// The second pass of post-process over one entry, after the switch to its mode.
void ApplyEntry(MonitorControl& control, const SlotStore& store, const lx::ColorModeSettingsObject& entry) {
    const char* s = store.serial();
    const char* p = store.product();
    // Non-calibration modes get their own parameter settings applied (last argument false). Unless
    // the gamut is fixed to DCI, the XYZ format is also turned off where it is supported. They are
    // saved only with VoCtrlSave(s, p, 1).
    if (entry.Type.value != "Calibration") {
        if (entry.ParameterSetting.isSet) VO_CHECK(ApplyColorModeSettings(control, entry.ParameterSetting.value, false));
        if (entry.ParameterSetting.value.Gamut.Fixed != "DCI" && VoCtrlSupportedXYZFormat(s, p) != 0)
            VoCtrlSetXYZFormat(s, p, 0);  // not tested
    } else {
        // The caller must have selected slot {index, 0}. The result is applied only when the
        // target was adopted by the first pass, is still enabled, and the entry is available; a
        // withdrawn or disabled slot keeps the mode's current picture settings.
        const TargetRecord target = store.readTarget();
        if (target.id() == kTargetAdopted && target.enable() != 0 && entry.Availability.value != 0) {
            VO_CHECK(control.setBrightnessContrastSteps(store.readResultSetting()));
            const ResultRecord result = store.readResult();
            // Any other gamma index goes through GammaIndexToValue to the plain gamma LUT. The six
            // colours are cleared after either LUT is written.
            if (result.gammaIndex() == kLStarGamma)
                VO_CHECK(control.setLStarLUT(result.get(ResultRecord::kWhite).Y, result.get(ResultRecord::kBlack).Y));
            else
                VO_CHECK(control.setGammaLUT(GammaIndexToValue(result.gammaIndex())));
            ClearSixColours(control, true);
        }
        // Calibration modes alone get the save with argument 0, before the save with 1 that every
        // entry gets.
        VO_CHECK(VoCtrlSave(s, p, 0));
    }
    VO_CHECK(VoCtrlSave(s, p, 1));
}

}  // namespace

// One reading per colour mode's target slot, then the standard slot; slots beyond the mode count
// are not reported. A mode slot's index is its slot number, and it counts as available when its
// target's enable byte is non-zero.
int MonitorControlSelfCalibrationG5PlusFlat::getSelfCalibrationResults(data::SelfCalibrationResult& out) {
    const SlotStore store = Store(*this);
    std::vector<SlotAddress> slots = TargetSlots(ModeCount(store));
    slots.push_back({kStandardSlot, 0});
    return ReadSelfCalibrationResults(*this, out, slots, [&](const SlotAddress& address) {
        SlotReading reading;
        store.select(address);
        reading.result = store.readResult();
        reading.time = store.readTime();
        reading.usageTime = store.readExecutionTime();
        if (address.slot == kStandardSlot) {
            reading.standard = true;
            reading.available = store.readEnableList().on(EnableList::kStandard);
            return reading;
        }
        const TargetRecord target = store.readTarget();
        reading.index = static_cast<unsigned>(address.slot);
        reading.targetId = target.id();
        reading.available = target.enable() != 0;
        return reading;
    });
}

int MonitorControlSelfCalibrationG5PlusFlat::preProcess(const data::RemoteCommand::Response& command, int* detail) {
    if (detail) *detail = 0;
    return VoGuard(MonitorLine(*this, kPreProcessFailedLine), [&] {
        const SlotStore store = Store(*this);
        const int modes = ModeCount(store);
        const int targets = TargetCount(store);
        // Every target slot is unpaired (-1) before any entry is marked; a negative count gives an
        // empty pairing instead of a huge size. postProcess and cancel write the mode pairing
        // back.
        store.writePairing(std::vector<int>(static_cast<size_t>(std::max(0, targets)), -1));
        // Every entry is marked, whatever its type: "Calibration" with the command's target.
        for (const lx::ColorModeSettingsObject& entry : command.MonitorConfiguration.value.ColorModeSettings.value.Items) {
            const bool calibration = entry.Type.value == "Calibration";
            // on needs both a target setting and a non-zero availability; here it only decides
            // whether the execution time is forced.
            const bool on = entry.TargetSetting.isSet && entry.Availability.value != 0;
            store.select({static_cast<int>(entry.Index.value), 0});
            if (IsCalibrationNeverSetUp(entry)) {
                // The slot stays as it was, only disabled: no target, mark, result or time.
                TargetRecord kept = store.readTarget();
                if (kept.enable() == 0) continue;
                kept.setEnable(0);
                store.writeTarget(kept);
                continue;
            }
            // A calibration entry gets a fresh record built from the command's target, enabled.
            // Any other type keeps its current target bytes but is disabled. Either way the id
            // becomes kTargetPrepared and the slot's result is cleared.
            TargetRecord target;
            if (calibration) {
                target.bytes = MakeSelfCalibrationTargetV3(entry.TargetSetting.value);
                target.setEnable(1);
            } else {
                target = store.readTarget();
                target.setEnable(0);
            }
            target.setId(kTargetPrepared);
            store.writeResult(ResultRecord::none());
            store.writeTarget(target);
            // An unavailable calibration entry still receives the new target, then is read back
            // and disabled, so postProcess finds it prepared but off.
            if (calibration && entry.Availability.value == 0) {
                TargetRecord written = store.readTarget();
                written.setEnable(0);
                store.writeTarget(written);
            }
            if (on) store.writeTime(ForceExecutionTime(command));
        }
        // Slots with no mode are disabled and marked prepared too, so the afterEntries pass of
        // postProcess turns them into adopted slots.
        for (int j = modes; j < targets; ++j) {
            store.select({j, 0});
            TargetRecord target = store.readTarget();
            target.setEnable(0);
            target.setId(kTargetPrepared);
            store.writeTarget(target);
        }
        FinishPreparation(store, command, EnableList{});  // every entry 0 but the standard slot's
        return 0;
    });
}

int MonitorControlSelfCalibrationG5PlusFlat::postProcess(const data::RemoteCommand::Response& command) {
    const SlotStore store = Store(*this);
    PostProcessPlan plan;
    plan.store = &store;
    // First pass: flavour, name, skip mark and the adoption of each mode's target.
    plan.entry = [&](const lx::ColorModeSettingsObject& entry, PostProcessState& state) {
        // The mode must be current before its flavour, skip mark and name are set; the wait
        // follows each switch.
        const long long index = entry.Index.value;
        VO_CHECK(setColorMode(static_cast<int>(index)));
        WaitAfterModeSwitch();
        VO_CHECK(ResetMediaEmulationSelection(serial.value, product.value));
        SetFlavourFor(*this, entry);
        MarkSkip(state.skip, index, entry.Availability.value);
        VO_CHECK(setColorModeName(entry.Name.value, static_cast<int>(index)));
        store.select({static_cast<int>(index), 0});
        TargetRecord target = store.readTarget();
        const bool available = entry.Availability.value != 0;
        // For non-calibration modes, availability alone sets the flag. A prepared target becomes
        // adopted with its enable byte untouched (pre-process left it 0); a target not prepared is
        // disabled.
        if (entry.Type.value != "Calibration") {
            state.enable.set(index, available);
            if (target.id() == kTargetPrepared) target.setId(kTargetAdopted);
            else target.setEnable(0);
            store.writeTarget(target);
            return;
        }
        // Every calibration mode counts as having run (second argument true), so the choice rests
        // on the id alone. Keep writes nothing and takes the flag from the enable byte. Adopt sets
        // the flag from availability. Withdraw disables the slot.
        switch (AdoptionOf(target.id(), true)) {
        case TargetAdoption::Keep:
            state.enable.set(index, target.enable() != 0);
            return;
        case TargetAdoption::Adopt:
            state.enable.set(index, available);
            target.setId(kTargetAdopted);
            break;
        case TargetAdoption::Withdraw:
            state.enable.set(index, false);
            target.setEnable(0);
            break;
        }
        store.writeTarget(target);
    };
    // The unpaired slots, the pairing, then the second pass: the picture settings of each mode.
    plan.afterEntries = [&](const std::vector<lx::ColorModeSettingsObject>& entries, PostProcessState& state) {
        const int modes = ModeCount(store);
        const int targets = TargetCount(store);
        // Same id rule as for non-calibration modes, but the flag of an unpaired slot is always
        // false.
        for (int j = modes; j < targets; ++j) {
            store.select({j, 0});
            TargetRecord target = store.readTarget();
            state.enable.set(j, false);
            if (target.id() == kTargetPrepared) target.setId(kTargetAdopted);
            else target.setEnable(0);
            store.writeTarget(target);
        }
        // The pairing is written only after every slot's id is settled. Each mode is then switched
        // to again, and ApplyEntry reads the slot selected just before it.
        store.writePairing(ModePairing(targets, modes));
        for (const lx::ColorModeSettingsObject& entry : entries) {
            const int index = static_cast<int>(entry.Index.value);
            VO_CHECK(setColorMode(index));
            WaitAfterModeSwitch();
            DisableMediaEmulation(*this);
            store.select({index, 0});
            ApplyEntry(*this, store, entry);
        }
    };
    return RunPostProcess(*this, command, plan);
}

int MonitorControlSelfCalibrationG5PlusFlat::cancel(const data::RemoteCommand::Response&, int* detail) {
    const SlotStore store = Store(*this);
    // The plan comes from the callback, so the counts are read when CancelJob calls it. All target
    // slots are listed, paired and unpaired, and the mode pairing is restored.
    return CancelJob(*this, store,
                     [&] {
                         const int modes = ModeCount(store);
                         const int targets = TargetCount(store);
                         CancelPlan plan;
                         plan.targets = TargetSlots(targets);
                         plan.pairing = ModePairing(targets, modes);
                         return plan;
                     },
                     detail);
}

int MonitorControlSelfCalibrationG5PlusFlat::getSelfCalibrationStatus(int* status, int* errorNumber, int* detail) {
    return ReadSelfCalibrationStatus(*this, Store(*this), status, errorNumber, detail);
}

int MonitorControlSelfCalibrationG5PlusFlat::createCalibrationModeResult(const lx::MonitorConfiguration& configuration,
                                                                         const lx::CorrelationInfo& correlation,
                                                                         lx::CalibrationModeResult& out, int* detail) {
    const SlotStore store = Store(*this);
    const lx::ColorModeSettings& settings = configuration.ColorModeSettings.value;
    return BuildCalibrationModeResult(*this, [&] {
        const int modes = ModeCount(store);
        for (int i = 0; i < modes; ++i) {
            const unsigned index = static_cast<unsigned>(i);
            store.select({i, 0});
            const lx::ColorModeSettingsObject* entry = LastEntryOf(settings, index);
            // Modes with no entry in the configuration, or whose last entry is unavailable, are
            // left out without setting detail.
            if (entry == nullptr || entry->Availability.value == 0) continue;
            // Every other type, "SyncSignal" included, is reported as a standard mode.
            if (entry->Type.value != "Calibration") {
                AppendObject(out, StandardModeObject(*this, settings, index));
                continue;
            }
            const TargetRecord target = store.readTarget();
            // A calibration target that fails ReportsCalibration is left out and detail is set to
            // kDetailModeLeftOut; the loop still goes on to later modes.
            if (!ReportsCalibration(target.id(), *entry)) {
                if (detail) *detail = kDetailModeLeftOut;
                continue;
            }
            // Calibrated modes are described from slot {i, 0}, with all four style options on,
            // measured black and L* curves included.
            CalibrationStyle style;
            style.measuredBlack = true;
            style.switchAfterMeasurements = true;
            style.gamutClipping = true;
            style.lstarCurves = true;
            AppendObject(out, CalibrationModeObject(*this, store, {i, 0}, index, target, &entry->TargetSetting.value,
                                                    correlation, style));
        }
    });
}

bool MonitorControlSelfCalibrationG5PlusFlat::hasSelfCalibrationTarget(int targetId, bool all) {
    const SlotStore store = Store(*this);
    // Counts every target slot, unpaired ones included, so an id left on a slot beyond the modes
    // is also found.
    return HasTargetWithId(store, TargetSlots(TargetCount(store)), targetId, all);
}

}  // namespace lx::orvane::device
