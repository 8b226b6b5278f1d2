#pragma once
// Self-calibration monitors of the mode interface: one target slot per colour mode (more target
// slots than modes stay unpaired), a flavour per mode; on the shared self-calibration core.
#include "device/MonitorControl.h"
#include "device/VoErrorException.h"

namespace lx::orvane::device {

class MonitorControlSelfCalibrationG5PlusFlat : public MonitorControl {
public:
    using MonitorControl::MonitorControl;
    std::string getTypeName() const override { return "SelfCalibrationG5PlusFlat"; }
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
