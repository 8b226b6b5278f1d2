#pragma once
// Self-calibration monitors with the mode interface.
#include "device/MonitorControl.h"
#include "device/VoErrorException.h"

namespace lx::orvane::device {

// Runs the common behaviour of every monitor for now.
class MonitorControlSelfCalibrationG5PlusFlat : public MonitorControl {
public:
    using MonitorControl::MonitorControl;
    std::string getTypeName() const override { return "SelfCalibrationG5PlusFlat"; }
    int getSelfCalibrationResults(data::SelfCalibrationResult&) override { return kVoNotSupported; }
};

}  // namespace lx::orvane::device
