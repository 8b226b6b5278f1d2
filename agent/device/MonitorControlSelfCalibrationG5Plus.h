#pragma once
// Self-calibration monitors of the fine-contrast interface with several self indexes: each
// calibration slot (codes 28, 29, 30) has sub-slots, 1 receiving a job and 0 holding the
// calibration in use; on the shared self-calibration core.
#include "device/MonitorControl.h"
#include "device/VoErrorException.h"

namespace lx::orvane::device {

class MonitorControlSelfCalibrationG5Plus : public MonitorControl {
public:
    using MonitorControl::MonitorControl;
    std::string getTypeName() const override { return "SelfCalibrationG5Plus"; }
    int getSelfCalibrationResults(data::SelfCalibrationResult& out) override;
    int preProcess(const data::RemoteCommand::Response& command, int* detail) override;
    int postProcess(const data::RemoteCommand::Response& command) override;
    int cancel(const data::RemoteCommand::Response& command, int* detail) override;
    int getSelfCalibrationStatus(int* status, int* errorNumber, int* detail) override;
    int createCalibrationModeResult(const lx::MonitorConfiguration& configuration,
                                    const lx::CorrelationInfo& correlation, lx::CalibrationModeResult& out,
                                    int* detail) override;
    bool hasSelfCalibrationTarget(int targetId, bool all) override;
};

}  // namespace lx::orvane::device
