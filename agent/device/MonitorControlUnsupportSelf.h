#pragma once
// The PX3302, which has neither self-calibration nor self-correction: it refuses every
// self-calibration operation with a plain status and writes no log line.
#include "device/MonitorControl.h"
#include "device/VoErrorException.h"

namespace lx::orvane::device {

class MonitorControlUnsupportSelf : public MonitorControl {
public:
    using MonitorControl::MonitorControl;
    std::string getTypeName() const override { return "UnsupportSelf"; }
    // The result list is left as it was.
    int getSelfCalibrationResults(data::SelfCalibrationResult&) override { return kVoFailure; }
};

}  // namespace lx::orvane::device
