#pragma once
// The self-calibration and self-correction classes on the shared core (SelfCalibrationCore.h).
// Each family lists the same operations; they are declared once here, and each class's file
// defines them: its slot addressing, pre-process, slot reading and adoption step.
#include <string>

#include "device/MonitorControl.h"
#include "device/VoErrorException.h"

// The operations of a self-calibration class:
//   results       one entry per calibration slot (or colour mode), the standard slot's last;
//   preProcess    marks the command's calibration slots 61000 with the command's targets (a
//                 mode never set up: see IsCalibrationNeverSetUp);
//   postProcess   adopts the prepared slots (60000), keeps the ones adopted before, and takes
//                 over the colour-mode settings;
//   cancel        detail 70002 (a job adopted) or, where the class refuses so, 70004 (nothing to
//                 cancel) without a write;
//   status        over the standard slot's result;
//   mode result   the adopted calibration modes (others: detail 70005), then the standard modes.
#define LX_SELF_CALIBRATION_OPERATIONS                                                                    \
    int getSelfCalibrationResults(data::SelfCalibrationResult& out) override;                           \
    int preProcess(const data::RemoteCommand::Response& command, int* detail) override;                 \
    int postProcess(const data::RemoteCommand::Response& command) override;                             \
    int cancel(const data::RemoteCommand::Response& command, int* detail) override;                     \
    int getSelfCalibrationStatus(int* status, int* errorNumber, int* detail) override;                  \
    int createCalibrationModeResult(const lx::MonitorConfiguration& configuration,                      \
                                    const lx::CorrelationInfo& correlation, lx::CalibrationModeResult& out, \
                                    int* detail) override;                                              \
    bool hasSelfCalibrationTarget(int targetId, bool all) override;

// The operations of a self-correction class; pre-process, cancel and the status queries are not
// supported:
//   results       one entry per calibration mode (the mode interface: the standard mode last);
//   postProcess   names, skip marks and settings of the command's colour modes, the calibration
//                 modes' targets adopted; the skip table, schedule, standard-mode enable, key lock;
//   mode result   the available standard modes with their profile data.
#define LX_SELF_CORRECTION_OPERATIONS                                                                     \
    int getSelfCalibrationResults(data::SelfCalibrationResult& out) override;                           \
    int postProcess(const data::RemoteCommand::Response& command) override;                             \
    int createCalibrationModeResult(const lx::MonitorConfiguration& configuration,                      \
                                    const lx::CorrelationInfo& correlation, lx::CalibrationModeResult& out, \
                                    int* detail) override;

namespace lx::orvane::device {

// The fine-contrast interface with one self index: three calibration slots (codes 28, 29, 30)
// and the standard slot. Pre-process gives detail 70001 when a prepared job had already finished.
class MonitorControlSelfCalibrationG5 : public MonitorControl {
public:
    using MonitorControl::MonitorControl;
    std::string getTypeName() const override { return "SelfCalibrationG5"; }
    LX_SELF_CALIBRATION_OPERATIONS
};

// The fine-contrast interface with several self indexes: each calibration slot (codes 28, 29,
// 30) has sub-slots, 1 receiving a job and 0 holding the calibration in use.
class MonitorControlSelfCalibrationG5Plus : public MonitorControl {
public:
    using MonitorControl::MonitorControl;
    std::string getTypeName() const override { return "SelfCalibrationG5Plus"; }
    LX_SELF_CALIBRATION_OPERATIONS
};

// The mode interface: one target slot per colour mode (more target slots than modes stay
// unpaired), a flavour per mode.
class MonitorControlSelfCalibrationG5PlusFlat : public MonitorControl {
public:
    using MonitorControl::MonitorControl;
    std::string getTypeName() const override { return "SelfCalibrationG5PlusFlat"; }
    LX_SELF_CALIBRATION_OPERATIONS
};

// Self-correction on the fine-contrast interface: the calibration modes are the codes 28, 29 and
// 30, each with five self-correction slots (VoCtrlSetSelfIndex); every sub-slot of a named
// calibration mode is adopted and its self-correction switched off.
class MonitorControlSelfCorrectionG5Plus : public MonitorControl {
public:
    using MonitorControl::MonitorControl;
    std::string getTypeName() const override { return "SelfCorrectionG5Plus"; }
    LX_SELF_CORRECTION_OPERATIONS
};

// Self-correction on the mode interface: one target slot per colour mode (VoCtrlSetSelfTargetIndex,
// -1 the standard mode). Post-process also adopts the targets beyond the colour modes, writes the
// pairing and the monitor's usage time as the standard slot's execution time; the mode result
// lists the colour modes other than "Calibration" as "Standard".
class MonitorControlSelfCorrectionG5PlusFlat : public MonitorControl {
public:
    using MonitorControl::MonitorControl;
    std::string getTypeName() const override { return "SelfCorrectionG5PlusFlat"; }
    LX_SELF_CORRECTION_OPERATIONS
};

}  // namespace lx::orvane::device
