#pragma once
// Self-calibration monitors with one self index.
#include "device/MonitorControl.h"
#include "device/VoErrorException.h"

namespace lx::orvane::device {

// Runs the common behaviour of every monitor for now.
class MonitorControlSelfCalibrationG5 : public MonitorControl {
public:
    using MonitorControl::MonitorControl;
    std::string getTypeName() const override { return "SelfCalibrationG5"; }
    int getSelfCalibrationResults(data::SelfCalibrationResult&) override { return kVoNotSupported; }
};

}  // namespace lx::orvane::device
