#pragma once
// Self-correction monitors with the mode interface: one target slot per colour mode
// (VoCtrlSetSelfTargetIndex, -1 the standard mode). Pre-process, cancel and the status queries
// are not supported.
#include "device/MonitorControl.h"
#include "device/VoErrorException.h"

namespace lx::orvane::device {

class MonitorControlSelfCorrectionG5PlusFlat : public MonitorControl {
public:
    using MonitorControl::MonitorControl;
    std::string getTypeName() const override { return "SelfCorrectionG5PlusFlat"; }
    // One entry per colour mode, the standard mode last.
    int getSelfCalibrationResults(data::SelfCalibrationResult& out) override;
    // Names, flavours, skip marks and enable entries of the command's colour modes, every target
    // adopted (those beyond the colour modes too), the pairing, the other modes' settings, the
    // monitor's usage time as the standard slot's execution time; then the skip table, schedule,
    // standard-mode enable and key lock.
    int postProcess(const data::RemoteCommand::Response& command) override;
    // The available colour modes other than "Calibration", listed as "Standard" with their
    // profile data.
    int createCalibrationModeResult(const lx::MonitorConfiguration& configuration,
                                    const lx::CorrelationInfo& correlation, lx::CalibrationModeResult& out,
                                    int* detail) override;
};

}  // namespace lx::orvane::device
