#pragma once
// Self-calibration monitors with the V5 target and result objects: one target slot per colour
// mode (VoCtrlSetSelfTargetIndex, -1 the standard mode), the slot's target, result and result
// setting read and written through handles, and the 16-bit enable mask (colour modes 0 to 9 and
// the standard mode).
#include <string>

#include "device/MonitorControl.h"
#include "device/VoErrorException.h"

namespace lx::orvane::device {

class MonitorControlSelfCalibrationSelfV5 : public MonitorControl {
public:
    using MonitorControl::MonitorControl;
    std::string getTypeName() const override { return "SelfCalibrationSelfV5"; }
    // 0x40000004 with detail 70002 while the current target is adopted; else over the enabled
    // slots: 0x40000002 when the last result is not executed yet, 0x40000003 with the first
    // monitor error, else 0. A monitor failure gives its status; any other exception passes to
    // the caller.
    int getSelfCalibrationStatusV5(int* status, int* errorNumber, int* detail) override;
    // One entry per colour mode, the standard mode last.
    int getSelfCalibrationResults(data::SelfCalibrationResult& out) override;
    // Every colour mode of the command gets a target marked 61000 and a result not executed yet,
    // but a "Calibration" mode never set up, whose slot stays as it was; the enable mask and the
    // schedule follow the command. The detail stays 0.
    int preProcess(const data::RemoteCommand::Response& command, int* detail) override;
    // Adopts a finished job: 61000 becomes 60000 (a "Calibration" mode's only when its flag is
    // on), a target adopted before keeps its flag, the results' settings are applied, names,
    // flavours, skip table, schedule, standard enable and key lock follow the command.
    int postProcess(const data::RemoteCommand::Response& command) override;
    // Refused with detail 70002 while any target is adopted; else every target 62000, the
    // standard result executed now, all slots disabled, no schedule.
    int cancel(const data::RemoteCommand::Response& command, int* detail) override;
    // The caller's configuration is left as it is; the settings are printed from a copy that
    // carries the product's model flag.
    int createCalibrationModeResult(const lx::MonitorConfiguration& configuration,
                                    const lx::CorrelationInfo& correlation, lx::CalibrationModeResult& out,
                                    int* detail) override;
    // A failed library call answers false.
    bool hasSelfCalibrationTarget(int targetId, bool all) override;
};

// The colour-mode settings of the configuration as the V5 class hands them to the colour-profile
// library: printed with the declaration, with the product's model flag.
std::string PrintSettingsForProfileData(const lx::MonitorConfiguration& configuration, const std::string& product);

}  // namespace lx::orvane::device
