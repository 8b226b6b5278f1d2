#pragma once
// The flat models: no self-calibration and no self-correction. The agent writes the server's
// colour-mode settings, keeps the mode-skip table and reports the standard modes with their
// profile data.
#include "device/MonitorControl.h"
#include "device/VoErrorException.h"

namespace lx::orvane::device {

class MonitorControlKVFlat : public MonitorControl {
public:
    using MonitorControl::MonitorControl;
    std::string getTypeName() const override { return "KVFlat"; }
    int setSelfCalibrationClock() override { return 0; }
    // Never running.
    int getSelfCalibrationState(bool& running) override {
        running = false;
        return 0;
    }
    int lockSelfCalibration() override { return 0; }
    int unlockSelfCalibration() override { return 0; }
    int getSelfCalibrationResults(data::SelfCalibrationResult& out) override;
    // Names, availability, flavour and settings of the command's colour modes, the skip table on
    // every port and the key lock. A failure leaves the modes handled before it changed and
    // writes neither the skip table nor the key lock.
    int postProcess(const data::RemoteCommand::Response& command) override;
    // The available "Standard" modes (the last entry of an index), each with its profile data
    // when the colour-profile library makes one.
    int createCalibrationModeResult(const lx::MonitorConfiguration& configuration,
                                    const lx::CorrelationInfo& correlation, lx::CalibrationModeResult& out,
                                    int* detail) override;
};

}  // namespace lx::orvane::device
