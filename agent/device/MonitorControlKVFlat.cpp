/*
 * Implements the flat-model class on the shared post-processing and result-building helpers. It
 * reports no self-calibration results. Its post-processing sets each command entry's colour mode,
 * waits, writes the name, records availability in the skip table, and applies standard-flavour
 * settings with a save. Its calibration-mode result lists the qualifying modes the library counts.
 */
#include "device/MonitorControlKVFlat.h"

#include "device/Adjustments.h"
#include "device/MonitorWait.h"
#include "device/SelfCalibrationCore.h"
#include "voctl.h"

namespace lx::orvane::device {

int MonitorControlKVFlat::getSelfCalibrationResults(data::SelfCalibrationResult& out) {
    // The result is cleared, not appended to, so callers always receive an empty list.
    out.Items.clear();
    return 0;
}

int MonitorControlKVFlat::postProcess(const data::RemoteCommand::Response& command) {
    PostProcessPlan plan;  // no self-calibration store
    plan.entry = [&](const lx::ColorModeSettingsObject& entry, PostProcessState& state) {
        const int index = static_cast<int>(entry.Index.value);
        VO_CHECK(setColorMode(index));
        // The pause comes between the mode switch and the name write, because the name is written
        // for the mode just selected.
        WaitAfterModeSwitch();
        VO_CHECK(setColorModeName(entry.Name.value, index));
        MarkSkip(state.skip, index, entry.Availability.value);
        // Settings are written only when the flavour set is standard and the entry carries a
        // ParameterSetting.
        if (SetFlavourFor(*this, entry) == kFlavourStandard && entry.ParameterSetting.isSet) {
            VO_CHECK(ApplyColorModeSettings(*this, entry.ParameterSetting.value, false));
            VO_CHECK(VoCtrlSave(serial.value.c_str(), product.value.c_str(), 1));
        }
    };
    return RunPostProcess(*this, command, plan);
}

int MonitorControlKVFlat::createCalibrationModeResult(const lx::MonitorConfiguration& configuration,
                                                      const lx::CorrelationInfo&, lx::CalibrationModeResult& out,
                                                      int*) {
    const lx::ColorModeSettings& settings = configuration.ColorModeSettings.value;
    return BuildCalibrationModeResult(*this, [&] {
        const int count = VoCtrlGetModeCount(serial.value.c_str(), product.value.c_str());
        for (int i = 0; i < count; ++i) {
            const unsigned index = static_cast<unsigned>(i);
            const lx::ColorModeSettingsObject* entry = LastEntryOf(settings, index);
            // Unlisted indexes, unavailable modes and types other than "Standard" are left out of
            // the result.
            if (entry == nullptr || entry->Availability.value == 0 || entry->Type.value != "Standard") continue;
            AppendObject(out, StandardModeObject(*this, settings, index));
        }
    });
}

}  // namespace lx::orvane::device
