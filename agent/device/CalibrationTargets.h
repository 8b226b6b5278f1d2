#pragma once
// The records the self-calibration classes hand to the monitor-control library (targets and
// schedules of fixed layout, V5 target handles) and to the data model (measurements and target
// curves scaled by 1000000), the HLG system-gamma index, the completion of native chromaticities
// and the names of sensor types. Functions without state.
#include <array>
#include <cstdint>
#include <string>

#include "lx/MeasurementData.h"
#include "lx/ProfileData.h"
#include "lx/SelfCalibrationSchedule.h"
#include "lx/TargetSetting.h"
#include "voctl_types.h"

namespace lx::orvane::device {

using SelfCalibrationTargetV3 = std::array<uint8_t, 608>;
using SelfCalibrationScheduleRecord = std::array<uint8_t, 16>;
using SelfCalibrationScheduleV2Record = std::array<uint8_t, 28>;

// RGB [R, G, B] and XYZ the signed integer forms (a negative value stays negative).
lx::MeasurementDataObject MakeMeasurementDataObject(unsigned red, unsigned green, unsigned blue, double X, double Y,
                                                    double Z);
// RGB [255, 255, 255] and PQR the signed integer forms.
lx::MeasurementDataObject MakeWhiteMeasurementDataObject(double P, double Q, double R);

// The 608-byte target of the G5 family; enable flag and ID (bytes 0..7) are left 0.
SelfCalibrationTargetV3 MakeSelfCalibrationTargetV3(const lx::TargetSetting& target);
// Sets the target on a V5 target handle; the first failed call ends it with its status.
int FillSelfCalTargetV5(const lx::TargetSetting& target, VoHandle handle);

SelfCalibrationScheduleRecord MakeSelfCalibrationSchedule(const lx::SelfCalibrationSchedule& schedule);
SelfCalibrationScheduleV2Record MakeSelfCalibrationScheduleV2(const lx::SelfCalibrationSchedule& schedule);

// The same curve into red, green and blue, each marked present; values 0 below zero.
void SetFormulaTargetCurves(double gamma, lx::ProfileData& data);
void SetLStarTargetCurves(const std::array<double, 256>& table, lx::ProfileData& data);
// The first `count` values of `values`, as a curve of that many points.
void SetLutTargetCurves(const double* values, std::size_t count, lx::ProfileData& data, const std::string& type);
void SetLutTargetCurves(const std::array<double, 1024>& table, lx::ProfileData& data, const std::string& type);

// 100, 110 ... 150 -> 0 ... 5; any other value kVoFailure (0x80000000).
int HLGSystemGammaToIndex(unsigned gammaTimes100);
// The record with X, Y, Z of white (Y = 1), red, green and blue; black unchanged.
VoSystemChromaticity DerivePrimaryXYZ(const VoSystemChromaticity& record);
// Display name of a sensor type code; empty outside the table.
std::string GetSensorTypeName(int code);

}  // namespace lx::orvane::device
