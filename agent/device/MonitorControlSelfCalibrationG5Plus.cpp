// The G5Plus monitors: calibration codes with sub-slots. Pre-process and the target test visit
// the sub-slots the library reports; post-process and cancel always visit five.
#include "device/SelfCalibrationClasses.h"

#include "device/ColorVocabulary.h"
#include "device/SelfCalibrationCore.h"
#include "voctl.h"

namespace lx::orvane::device {

namespace {

constexpr int kJobSubSlot = 1;     // receives a new job's target
constexpr int kInUseSubSlot = 0;   // holds the calibration in use
constexpr int kFixedSubSlots = 5;  // what post-process and cancel visit

SlotStore Store(const MonitorControl& control) { return SlotStore(control, SlotInterface::FineContrast); }

std::vector<SlotAddress> SubSlots(int from, int count) {
    std::vector<SlotAddress> slots;
    for (int code : kCalibrationCodes)
        for (int sub = from; sub < count; ++sub) slots.push_back({code, sub});
    return slots;
}

int ReportedSubSlots(const SlotStore& store) { return VoCtrlGetSelfIndexCount(store.serial(), store.product()); }

// What post-process does with a code, by its job sub-slot: a job the agent prepared carries 61000
// and is enabled. Pre-process marks every sub-slot 61000 but enables sub-slot 1 only for an entry
// it switched on (available, with a target); a marked but disabled sub-slot holds no job, and
// adopting it would copy never-run contents over the calibration in use. Sub-slot 1 carries
// 60000 once a post-process has adopted the job (or taken the mode off).
TargetAdoption AdoptionOfJob(const TargetRecord& job) { return AdoptionOf(job.id(), job.enable() != 0); }

// Sub-slots 0..4 of the code: the given change on every target, written back.
void ChangeFixedSubSlots(const SlotStore& store, int code, const std::function<void(TargetRecord&)>& change) {
    for (int sub = 0; sub < kFixedSubSlots; ++sub) {
        store.select({code, sub});
        TargetRecord target = store.readTarget();
        change(target);
        store.writeTarget(target);
    }
}

// Moves the job of sub-slot 1 into sub-slot 0: target, result, result setting, time and execution
// time; every sub-slot carries 60000, only sub-slot 0 enabled.
void AdoptJob(MonitorControl& control, const SlotStore& store, int code) {
    store.select({code, kJobSubSlot});
    TargetRecord target = store.readTarget();
    const ResultRecord result = store.readResult();
    const BrightnessContrastSteps setting = store.readResultSetting();
    const VoDateTime time = store.readTime();
    const int execution = store.readExecutionTime();
    target.setEnable(0);
    target.setId(kTargetAdopted);
    store.writeTarget(target);

    store.select({code, kInUseSubSlot});
    store.writeResult(result);
    store.writeResultSetting(setting);
    store.writeTime(time);
    store.writeExecutionTime(execution);
    target.setEnable(1);
    store.writeTarget(target);
    for (int sub = 2; sub < kFixedSubSlots; ++sub) {
        store.select({code, sub});
        TargetRecord other = store.readTarget();
        other.setId(kTargetAdopted);
        store.writeTarget(other);
    }
    VO_CHECK(control.setBrightnessContrastSteps(setting));
    VO_CHECK(control.setGammaLUT(GammaIndexToValue(result.gammaIndex())));
    ClearSixColours(control, false);
}

}  // namespace

int MonitorControlSelfCalibrationG5Plus::getSelfCalibrationResults(data::SelfCalibrationResult& out) {
    const SlotStore store = Store(*this);
    std::vector<SlotAddress> slots = SubSlots(0, 1);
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
        reading.index = static_cast<unsigned>(fineContrastToIndex(address.slot));
        reading.targetId = target.id();
        reading.available = target.enable() != 0;
        return reading;
    });
}

int MonitorControlSelfCalibrationG5Plus::preProcess(const data::RemoteCommand::Response& command, int* detail) {
    if (detail) *detail = 0;
    return VoGuard(MonitorLine(*this, kPreProcessFailedLine), [&] {
        ColorModeRestorer restorer(*this);
        const SlotStore store = Store(*this);
        VO_CHECK(VoCtrlSetCalibrationAlertTime(store.serial(), store.product(), 0));
        EnableList enable = store.readEnableList();
        for (const lx::ColorModeSettingsObject& entry : command.MonitorConfiguration.value.ColorModeSettings.value.Items) {
            const int code = indexToFineContrast(static_cast<int>(entry.Index.value));
            if (code == -1 || entry.Type.value != "Calibration" || !IsCalibrationCode(code)) continue;
            const bool on = entry.TargetSetting.isSet && entry.Availability.value > 0;
            enable.set(code - kCalibrationCodes[0], on);
            const int count = ReportedSubSlots(store);
            for (int sub = 0; sub < count; ++sub) {
                store.select({code, sub});
                TargetRecord target = store.readTarget();
                const bool job = sub == kJobSubSlot && on;
                if (job) {
                    target.bytes = MakeSelfCalibrationTargetV3(entry.TargetSetting.value);
                    if (VoCtrlSupportedMediaEmu(store.serial(), store.product()) == 0)
                        SwitchAndResetUnitGains(*this, code);
                }
                target.setEnable(job ? 1 : 0);
                target.setId(kTargetPrepared);
                store.writeTarget(target);
                if (job) store.writeTime(ForceExecutionTime(command));
            }
            // The calibration slots keep their results; only the standard slot's is reset.
        }
        FinishPreparation(store, command, enable);
        return 0;
    });
}

int MonitorControlSelfCalibrationG5Plus::postProcess(const data::RemoteCommand::Response& command) {
    const SlotStore store = Store(*this);
    PostProcessPlan plan;
    plan.store = &store;
    plan.entry = [&](const lx::ColorModeSettingsObject& entry, PostProcessState& state) {
        FineContrastPostProcessEntry(*this, entry, state, [&](int code) {
            const int position = code - kCalibrationCodes[0];
            store.select({code, kJobSubSlot});
            const TargetRecord job = store.readTarget();
            SwitchFineContrast(*this, code);
            DisableMediaEmulation(*this);
            const TargetAdoption adoption = AdoptionOfJob(job);
            if (adoption == TargetAdoption::Keep) {
                // Adopted by an earlier post-process: left as it is, enabled as its calibration in use.
                store.select({code, kInUseSubSlot});
                state.enable.set(position, store.readTarget().enable() != 0);
            } else if (entry.Availability.value == 0) {
                state.enable.set(position, false);
                ChangeFixedSubSlots(store, code, [](TargetRecord& t) {
                    if (t.id() == kTargetPrepared) t.setId(kTargetAdopted);
                    else t.setEnable(0);
                });
            } else if (adoption == TargetAdoption::Withdraw) {
                // Not a job the agent prepared: the slot is disabled, the calibration in use kept.
                state.enable.set(position, false);
                ChangeFixedSubSlots(store, code, [](TargetRecord& t) { t.setEnable(0); });
            } else {
                state.enable.set(position, true);
                AdoptJob(*this, store, code);
            }
        });
    };
    return RunPostProcess(*this, command, plan);
}

int MonitorControlSelfCalibrationG5Plus::cancel(const data::RemoteCommand::Response&, int* detail) {
    return CancelJob(*this, Store(*this),
                     [] {
                         CancelPlan plan;
                         plan.targets = SubSlots(0, kFixedSubSlots);
                         return plan;
                     },
                     detail);
}

int MonitorControlSelfCalibrationG5Plus::getSelfCalibrationStatus(int* status, int* errorNumber, int* detail) {
    return ReadSelfCalibrationStatus(*this, Store(*this), status, errorNumber, detail);
}

int MonitorControlSelfCalibrationG5Plus::createCalibrationModeResult(const lx::MonitorConfiguration& configuration,
                                                                     const lx::CorrelationInfo& correlation,
                                                                     lx::CalibrationModeResult& out, int* detail) {
    // The calibration in use (sub-slot 0); the mode is switched after the measurements are read.
    CalibrationStyle style;
    style.switchAfterMeasurements = true;
    style.gamutClipping = true;
    return FineContrastCalibrationModeResult(*this, kInUseSubSlot, configuration, correlation, out, detail, style);
}

bool MonitorControlSelfCalibrationG5Plus::hasSelfCalibrationTarget(int targetId, bool all) {
    const SlotStore store = Store(*this);
    return HasTargetWithId(store, SubSlots(0, ReportedSubSlots(store)), targetId, all);
}

}  // namespace lx::orvane::device
