#pragma once
// Writing a colour mode's settings into a monitor, and the media-emulation reset.
#include <string>

#include "device/MonitorControl.h"
#include "lx/ParameterSetting.h"

namespace lx::orvane::device {

// White point, gamma, HLG system gamma (when asked), gamut, clipping, Limited109 and brightness
// of the setting, on the monitor's current colour mode. 0, or the status of the first failed
// call (a failed VoCtrlSetClipping excepted); nothing is undone and nothing saved.
int ApplyColorModeSettings(MonitorControl& control, const lx::ParameterSetting& setting, bool withHLGSystemGamma);
// A media-emulation selection of 128 or 129 is cleared and the gamut set to 9.
int ResetMediaEmulationSelection(const std::string& serial, const std::string& product);

// The brightness step whose percentage (step x 100 / top, in integers) equals the value: the
// smallest such step, else the largest step below it. -1 for a top step not above 0.
int PercentToBrightnessStep(unsigned percent, int top);

}  // namespace lx::orvane::device
