// Self-correction on the fine-contrast interface: the slot addressing (codes 28 to 30 with five
// sub-slots) and the adoption step; the post-process skeleton and the standard modes are the
// self-calibration core's.
#include "device/SelfCalibrationClasses.h"

#include "device/SelfCalibrationCore.h"
#include "device/SelfCorrection.h"
#include "voctl.h"

namespace lx::orvane::device {

namespace {

// Every calibration mode has this many self-correction slots.
constexpr int kSubSlots = 5;

}  // namespace

// Each calibration code is read at sub-slot 0 only, in the order result, execution time, target,
// and becomes one entry keyed by the colour-mode index the code maps back to; sub-slots 1 to 4 are
// not reported, and the standard mode gets no entry.
int MonitorControlSelfCorrectionG5Plus::getSelfCalibrationResults(data::SelfCalibrationResult& out) {
    const SlotStore store(*this, SlotInterface::FineContrast);
    out.Items.clear();
    return VoGuard(MonitorLine(*this, kSelfCorrectionResultsFailedLine), [&] {
        for (int code : kCalibrationCodes) {
            store.select({code, 0});
            const SelfCorrectionResult result = ReadSelfCorrectionResult(*this);
            const int usage = store.readExecutionTime();
            const SelfCorrectionTarget target = ReadSelfCorrectionTarget(*this);
            out.Items.push_back(
                SelfCorrectionEntry(static_cast<unsigned>(fineContrastToIndex(code)), target, result, usage));
            // ItemsSet becomes true only once an entry has been appended, so with no calibration
            // codes it keeps whatever value it had.
            out.ItemsSet = true;
        }
        return 0;
    });
}

int MonitorControlSelfCorrectionG5Plus::postProcess(const data::RemoteCommand::Response& command) {
    const SlotStore store(*this, SlotInterface::FineContrast);
    PostProcessPlan plan;
    plan.store = &store;
    plan.entry = [&](const lx::ColorModeSettingsObject& entry, PostProcessState& state) {
        const int i = static_cast<int>(entry.Index.value);
        const int code = indexToFineContrast(i);
        // An index with no fine-contrast code (-1) is passed over entirely: no skip mark, no name,
        // no setting and no save.
        if (code == -1) return;
        MarkSkip(state.skip, i, entry.Availability.value);
        VO_CHECK(setColorModeName(entry.Name.value, i));
        // The enable bit counts from the first calibration code: with codes 28 to 30, a
        // "Calibration" entry on code 30 clears bit 2.
        if (entry.Type.value == "Calibration" && IsCalibrationCode(code)) {
            state.enable.set(code - kCalibrationCodes[0], false);
            // All five sub-slots of the code are marked adopted, not just sub-slot 0 that the
            // results read.
            for (int sub = 0; sub < kSubSlots; ++sub) {
                store.select({code, sub});
                MarkSelfCorrectionTargetAdopted(*this);
            }
        } else {
            // Every other entry, including a "Calibration" entry whose code is not a calibration
            // code, gets its fine-contrast setting applied instead.
            ApplyFineContrastSetting(*this, code, entry);
        }
        // The save runs once per handled entry, after its name and setting or adoption.
        VO_CHECK(VoCtrlSave(store.serial(), store.product(), 1));
    };
    return RunPostProcess(*this, command, plan);
}

int MonitorControlSelfCorrectionG5Plus::createCalibrationModeResult(const lx::MonitorConfiguration& configuration,
                                                                    const lx::CorrelationInfo&,
                                                                    lx::CalibrationModeResult& out, int*) {
    return BuildCalibrationModeResult(
        *this, [&] { AppendFineContrastStandardModes(*this, configuration.ColorModeSettings.value, out); });
}

}  // namespace lx::orvane::device
