#pragma once
// The flat models.
#include "device/MonitorControl.h"
#include "device/VoErrorException.h"

namespace lx::orvane::device {

// Runs the common behaviour of every monitor for now.
class MonitorControlKVFlat : public MonitorControl {
public:
    using MonitorControl::MonitorControl;
    std::string getTypeName() const override { return "KVFlat"; }
    int getSelfCalibrationResults(data::SelfCalibrationResult&) override { return kVoNotSupported; }
};

}  // namespace lx::orvane::device
