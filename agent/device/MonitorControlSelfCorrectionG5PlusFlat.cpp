// Self-correction on the mode interface: the slot addressing (one target slot per colour mode,
// -1 the standard mode) and the adoption steps; the post-process skeleton and the standard modes
// are the self-calibration core's.
#include "device/SelfCalibrationClasses.h"

#include "device/Adjustments.h"
#include "device/MonitorWait.h"
#include "device/SelfCalibrationCore.h"
#include "device/SelfCorrection.h"
#include "voctl.h"

namespace lx::orvane::device {

namespace {

// The enable entry of a colour mode or target slot: 0 to 14; entry 15 is the standard mode's.
void SetModeEnable(EnableList& enable, long long index, bool on) {
    // Entries from kStandard (15) upward are ignored, so neither the mode loop nor the loop over
    // extra slots can change the standard mode's enable entry.
    if (index < EnableList::kStandard) enable.set(index, on);
}

}  // namespace

// The slots come from the colour-mode count; each gives result, execution time and target. The
// standard mode is appended last, with its enable entry from the list but no target.
int MonitorControlSelfCorrectionG5PlusFlat::getSelfCalibrationResults(data::SelfCalibrationResult& out) {
    const SlotStore store(*this, SlotInterface::TargetIndex);
    out.Items.clear();
    return VoGuard(MonitorLine(*this, kSelfCorrectionResultsFailedLine), [&] {
        auto append = [&](const data::SelfCalibrationResultObject& entry) {
            out.Items.push_back(entry);
            out.ItemsSet = true;
        };
        for (const SlotAddress& address : TargetSlots(VoCtrlGetModeCount(store.serial(), store.product()))) {
            store.select(address);
            const SelfCorrectionResult result = ReadSelfCorrectionResult(*this);
            const int usage = store.readExecutionTime();
            const SelfCorrectionTarget target = ReadSelfCorrectionTarget(*this);
            append(SelfCorrectionEntry(static_cast<unsigned>(address.slot), target, result, usage));
        }
        // The standard mode: its enable entry, no target and no measurement.
        store.selectStandard();
        const SelfCorrectionResult result = ReadSelfCorrectionResult(*this);
        data::SelfCalibrationResultObject standard;
        standard.StandardMode = true;
        standard.UsageTime = ReportedUsageTime(store.readExecutionTime());
        standard.Availability = store.readEnableList().on(EnableList::kStandard) ? 1 : 0;
        standard.ResultCode = result.code();
        append(standard);
        return 0;
    });
}

int MonitorControlSelfCorrectionG5PlusFlat::postProcess(const data::RemoteCommand::Response& command) {
    const SlotStore store(*this, SlotInterface::TargetIndex);
    // The enable list and the schedule are those of the fine-contrast family (16-byte schedule).
    const SlotStore listAndSchedule(*this, SlotInterface::FineContrast);
    const char* s = store.serial();
    const char* p = store.product();

    PostProcessPlan plan;
    plan.store = &listAndSchedule;
    plan.entry = [&](const lx::ColorModeSettingsObject& entry, PostProcessState& state) {
        const int i = static_cast<int>(entry.Index.value);
        VO_CHECK(setColorMode(i));
        WaitAfterModeSwitch();
        SetFlavourFor(*this, entry);
        MarkSkip(state.skip, i, entry.Availability.value);
        VO_CHECK(setColorModeName(entry.Name.value, i));
        store.select({i, 0});
        // A mode's enable entry is on only when it is available and not "Calibration"; either way
        // its target is still marked adopted below.
        SetModeEnable(state.enable, i, entry.Type.value != "Calibration" && entry.Availability.value != 0);
        MarkSelfCorrectionTargetAdopted(*this);
    };
    plan.afterEntries = [&](const std::vector<lx::ColorModeSettingsObject>& entries, PostProcessState& state) {
        const int targets = VoCtrlGetSelfTargetCount(s, p);
        const int modes = VoCtrlGetModeCount(s, p);
        // The slots beyond the colour modes.
        for (int j = modes < 0 ? 0 : modes; j < targets; ++j) {
            store.select({j, 0});
            SetModeEnable(state.enable, j, false);
            MarkSelfCorrectionTargetAdopted(*this);
        }
        // The pairing is written only after the extra slots are handled.
        store.writePairing(ModePairing(targets, modes));
        // The parameter settings come in a second pass, once every entry is named and adopted. The
        // mode is switched and waited on even when an entry has no ParameterSetting, and only
        // entries with one are saved.
        for (const lx::ColorModeSettingsObject& entry : entries) {
            if (entry.Type.value == "Calibration") continue;
            VO_CHECK(setColorMode(static_cast<int>(entry.Index.value)));
            WaitAfterModeSwitch();
            if (!entry.ParameterSetting.isSet) continue;
            VO_CHECK(ApplyColorModeSettings(*this, entry.ParameterSetting.value, false));
            VO_CHECK(VoCtrlSave(s, p, 1));
        }
        // The monitor's current usage time becomes the standard slot's execution time, which
        // getSelfCalibrationResults reports.
        int usage = 0;
        VO_CHECK(VoCtrlGetUsageTime(s, p, &usage));
        store.selectStandard();
        store.writeExecutionTime(usage);
    };
    return RunPostProcess(*this, command, plan);
}

int MonitorControlSelfCorrectionG5PlusFlat::createCalibrationModeResult(const lx::MonitorConfiguration& configuration,
                                                                        const lx::CorrelationInfo&,
                                                                        lx::CalibrationModeResult& out, int*) {
    const lx::ColorModeSettings& settings = configuration.ColorModeSettings.value;
    const SlotStore store(*this, SlotInterface::TargetIndex);
    return BuildCalibrationModeResult(*this, [&] {
        const int modes = VoCtrlGetModeCount(store.serial(), store.product());
        // Only indices below the mode count are listed, each through the last settings entry with
        // that index; a missing, unavailable or "Calibration" entry adds nothing.
        for (int i = 0; i < modes; ++i) {
            const unsigned index = static_cast<unsigned>(i);
            // The slot is selected before the entry check, so it is selected even for an index
            // that is then skipped.
            store.select({i, 0});
            const lx::ColorModeSettingsObject* entry = LastEntryOf(settings, index);
            if (entry == nullptr || entry->Availability.value == 0 || entry->Type.value == "Calibration") continue;
            AppendObject(out, StandardModeObject(*this, settings, index));
        }
    });
}

}  // namespace lx::orvane::device
