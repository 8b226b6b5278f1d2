#pragma once
// Self-calibration monitors of the fine-contrast interface with one self index: three calibration
// slots (codes 28, 29, 30) and the standard slot, on the shared self-calibration core.
#include "device/MonitorControl.h"
#include "device/VoErrorException.h"

namespace lx::orvane::device {

class MonitorControlSelfCalibrationG5 : public MonitorControl {
public:
    using MonitorControl::MonitorControl;
    std::string getTypeName() const override { return "SelfCalibrationG5"; }
    // One entry per calibration slot, then the standard slot's.
    int getSelfCalibrationResults(data::SelfCalibrationResult& out) override;
    // Marks the named calibration slots 61000 with new targets for the available ones; detail
    // 70001 when a prepared job had already finished.
    int preProcess(const data::RemoteCommand::Response& command, int* detail) override;
    // Adopts the prepared slots (60000) and takes over the colour-mode settings.
    int postProcess(const data::RemoteCommand::Response& command) override;
    // Detail 70002 (a job adopted) or 70004 (nothing to cancel) without a write.
    int cancel(const data::RemoteCommand::Response& command, int* detail) override;
    int getSelfCalibrationStatus(int* status, int* errorNumber, int* detail) override;
    // The adopted calibration modes (others: detail 70005), then the standard modes.
    int createCalibrationModeResult(const lx::MonitorConfiguration& configuration,
                                    const lx::CorrelationInfo& correlation, lx::CalibrationModeResult& out,
                                    int* detail) override;
    bool hasSelfCalibrationTarget(int targetId, bool all) override;
};

}  // namespace lx::orvane::device
