#pragma once
// Self-calibration monitors with the V5 target and result objects.
#include "device/MonitorControl.h"
#include "device/VoErrorException.h"

namespace lx::orvane::device {

// Runs the common behaviour of every monitor for now.
class MonitorControlSelfCalibrationSelfV5 : public MonitorControl {
public:
    using MonitorControl::MonitorControl;
    std::string getTypeName() const override { return "SelfCalibrationSelfV5"; }
    int getSelfCalibrationResults(data::SelfCalibrationResult&) override { return kVoNotSupported; }
};

}  // namespace lx::orvane::device
