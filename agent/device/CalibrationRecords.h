#pragma once
// What the calibration records need besides the MonitorControl operations: the white of a
// target and the kind code of a monitor's built-in sensor.
#include <string>

#include "colour_record.h"

namespace lx::orvane::device {

// out zeroed with Y = luminance; x, y of the temperature when 1 <= temperature <= 0x0FFFFFFF,
// else the chromaticity's; then X, Y, Z. Returns out.
colour& ComputeWhiteXYZ(colour& out, const colour& chromaticity, double luminance, unsigned temperature);

// From VoCtrlHasSensor's flags: 0x02 -> 301, else 0x40 -> 305, else 0x10 -> 303, else 0x20 -> 304,
// else 0; 0 when the monitor reports no sensor.
int SensorKindCode(const std::string& serial, const std::string& product);

}  // namespace lx::orvane::device
