#pragma once
// Self-correction monitors with the fine-contrast interface.
#include "device/MonitorControl.h"
#include "device/VoErrorException.h"

namespace lx::orvane::device {

// Runs the common behaviour of every monitor for now.
class MonitorControlSelfCorrectionG5Plus : public MonitorControl {
public:
    using MonitorControl::MonitorControl;
    std::string getTypeName() const override { return "SelfCorrectionG5Plus"; }
    int getSelfCalibrationResults(data::SelfCalibrationResult&) override { return kVoNotSupported; }
};

}  // namespace lx::orvane::device
