// The G5 monitors: a calibration slot per calibration code, selected with sub-slot 0.
#include "device/SelfCalibrationClasses.h"

#include "device/SelfCalibrationCore.h"
#include "voctl.h"

namespace lx::orvane::device {

namespace {

// There is one address per calibration code, each at sub-slot 0; the standard slot is not in this
// list.
std::vector<SlotAddress> CalibrationSlots() {
    std::vector<SlotAddress> slots;
    for (int code : kCalibrationCodes) slots.push_back({code, 0});
    return slots;
}

// G5 slots are addressed through the fine-contrast interface.
SlotStore Store(const MonitorControl& control) { return SlotStore(control, SlotInterface::FineContrast); }

}  // namespace

int MonitorControlSelfCalibrationG5::getSelfCalibrationResults(data::SelfCalibrationResult& out) {
    const SlotStore store = Store(*this);
    std::vector<SlotAddress> slots = CalibrationSlots();
    // The standard slot is read last, after every calibration slot.
    slots.push_back({kStandardSlot, 0});
    EnableList enable;
    auto read = [&](const SlotAddress& address) {
        SlotReading reading;
        // The reads that follow address whichever slot is selected, so selecting must come first.
        store.select(address);
        reading.result = store.readResult();
        reading.time = store.readTime();
        CompleteResultXYZ(reading.result);
        if (address.slot == kStandardSlot) {
            reading.standard = true;
            reading.available = enable.on(EnableList::kStandard);
            return reading;
        }
        reading.targetId = store.readTarget().id();
        VO_CHECK(VoCtrlGetCalibrationExecutionTimeForG5(store.serial(), store.product(), address.slot,
                                                        &reading.usageTime));
        // The report index is the code's position in the fine-contrast list, or the list's length
        // when the code is unlisted.
        reading.index = static_cast<unsigned>(fineContrastToIndex(address.slot));
        // Enable entries are offsets from the first calibration code, so kCalibrationCodes[0] maps
        // to entry 0.
        reading.available = enable.on(address.slot - kCalibrationCodes[0]);
        return reading;
    };
    // enable starts empty and is filled only by the last callback handed to
    // ReadSelfCalibrationResults.
    return ReadSelfCalibrationResults(*this, out, slots, read, [&] { enable = store.readEnableList(); });
}

int MonitorControlSelfCalibrationG5::preProcess(const data::RemoteCommand::Response& command, int* detail) {
    int ignored = 0;
    // detail is optional, and it is zeroed before any work.
    if (!detail) detail = &ignored;
    *detail = 0;
    return VoGuard(MonitorLine(*this, kPreProcessFailedLine), [&] {
        // The body may switch colour modes; the restorer puts the starting mode back when the
        // scope ends.
        ColorModeRestorer restorer(*this);
        const SlotStore store = Store(*this);
        // A prepared job is reported only when a calibration slot already holds the prepared ID
        // and the standard slot's result code is 0.
        if (hasSelfCalibrationTarget(kTargetPrepared, false)) {
            store.selectStandard();
            if (store.readResult().code() == 0) *detail = kDetailJobPrepared;
        }
        VO_CHECK(VoCtrlSetCalibrationAlertTime(store.serial(), store.product(), 0));
        EnableList enable = store.readEnableList();
        for (const lx::ColorModeSettingsObject& entry : command.MonitorConfiguration.value.ColorModeSettings.value.Items) {
            const int code = indexToFineContrast(static_cast<int>(entry.Index.value));
            // Entries are skipped when their index has no code, their type is not "Calibration",
            // or the code is not a calibration code.
            if (code == -1 || entry.Type.value != "Calibration" || !IsCalibrationCode(code)) continue;
            const bool neverSetUp = IsCalibrationNeverSetUp(entry);
            const bool on = entry.Availability.value != 0 && !neverSetUp;
            // The enable entry is written before the never-set-up check, so such a slot ends up
            // disabled.
            enable.set(code - kCalibrationCodes[0], on);
            if (neverSetUp) continue;  // the slot stays as it was, disabled
            store.select({code, 0});
            TargetRecord target = store.readTarget();
            if (on) {
                target.bytes = MakeSelfCalibrationTargetV3(entry.TargetSetting.value);
                SwitchAndResetUnitGains(*this, code);
            }
            // Every handled slot gets the prepared ID and a cleared result. Only enabled slots
            // also get new target bytes, unit gains and an execution time.
            target.setId(kTargetPrepared);
            store.writeResult(ResultRecord::none());
            store.writeTarget(target);
            if (on) store.writeTime(ForceExecutionTime(command));
        }
        FinishPreparation(store, command, enable);
        return 0;
    });
}

int MonitorControlSelfCalibrationG5::postProcess(const data::RemoteCommand::Response& command) {
    const SlotStore store = Store(*this);
    PostProcessPlan plan;
    plan.store = &store;
    plan.entry = [&](const lx::ColorModeSettingsObject& entry, PostProcessState& state) {
        FineContrastPostProcessEntry(*this, entry, state, [&](int code) {
            // Adoption: a slot the agent prepared becomes 60000.
            store.select({code, 0});
            TargetRecord target = store.readTarget();
            // Only slots still carrying the prepared ID are adopted; others are left unchanged.
            if (target.id() != kTargetPrepared) return;
            SwitchFineContrast(*this, code);
            target.setId(kTargetAdopted);
            store.writeTarget(target);
            ClearSixColours(*this, false);
        });
    };
    return RunPostProcess(*this, command, plan);
}

int MonitorControlSelfCalibrationG5::cancel(const data::RemoteCommand::Response&, int* detail) {
    return CancelJob(*this, Store(*this),
                     [] {
                         CancelPlan plan;
                         plan.targets = CalibrationSlots();
                         plan.disableTargets = false;
                         plan.refuseWhenCalibrated = true;
                         return plan;
                     },
                     detail);
}

int MonitorControlSelfCalibrationG5::getSelfCalibrationStatus(int* status, int* errorNumber, int* detail) {
    return ReadSelfCalibrationStatus(*this, Store(*this), status, errorNumber, detail);
}

int MonitorControlSelfCalibrationG5::createCalibrationModeResult(const lx::MonitorConfiguration& configuration,
                                                                 const lx::CorrelationInfo& correlation,
                                                                 lx::CalibrationModeResult& out, int* detail) {
    // The mode is switched before the records are read; the result carries chromaticities only.
    CalibrationStyle style;
    style.switchFirst = true;
    style.completeResultXYZ = true;
    return FineContrastCalibrationModeResult(*this, 0, configuration, correlation, out, detail, style);
}

bool MonitorControlSelfCalibrationG5::hasSelfCalibrationTarget(int targetId, bool all) {
    // Only the calibration slots are searched, not the standard slot.
    return HasTargetWithId(Store(*this), CalibrationSlots(), targetId, all);
}

}  // namespace lx::orvane::device
