#pragma once
// Self-correction monitors with the fine-contrast interface: the calibration modes are the codes
// 28, 29 and 30, each with five self-correction slots (VoCtrlSetSelfIndex). Pre-process, cancel
// and the status queries are not supported.
#include "device/MonitorControl.h"
#include "device/VoErrorException.h"

namespace lx::orvane::device {

class MonitorControlSelfCorrectionG5Plus : public MonitorControl {
public:
    using MonitorControl::MonitorControl;
    std::string getTypeName() const override { return "SelfCorrectionG5Plus"; }
    // One entry per calibration mode (sub-slot 0), no standard-mode entry.
    int getSelfCalibrationResults(data::SelfCalibrationResult& out) override;
    // Names, skip marks and settings of the command's colour modes; every sub-slot of a named
    // calibration mode adopted and its self-correction switched off; the skip table, schedule,
    // standard-mode enable and key lock.
    int postProcess(const data::RemoteCommand::Response& command) override;
    // The available standard modes (all but the last three fine-contrast codes) with their
    // profile data.
    int createCalibrationModeResult(const lx::MonitorConfiguration& configuration,
                                    const lx::CorrelationInfo& correlation, lx::CalibrationModeResult& out,
                                    int* detail) override;
};

}  // namespace lx::orvane::device
