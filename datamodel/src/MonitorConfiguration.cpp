/*
 * Serialises a monitor configuration: its name, model and serial, the nested colour-mode settings
 * and self-calibration schedule, and two unsigned settings. When writing, it passes its own
 * ModelFlag down into the colour-mode settings.
 */
#include "lx/MonitorConfiguration.h"

#include "lx/DataRules.h"

namespace lx {

using namespace rules;

namespace {
const char kElement[] = "MonitorConfiguration";
}

bool MonitorConfiguration::FromXML(XMLElement e) {
    if (!IsNamed(e, kElement)) return false;
    ReadVersionAttributes(e);
    ReadText(e, "Name", Name);
    ReadText(e, "Model", Model);
    ReadText(e, "Serial", Serial);
    ReadNested(e, "ColorModeSettings", ColorModeSettings);
    ReadNested(e, "SelfCalibrationSchedule", SelfCalibrationSchedule);
    ReadUnsigned(e, "StandardModeCalibration", StandardModeCalibration);
    ReadUnsigned(e, "KeyLock", KeyLock);
    return true;
}

XMLElement MonitorConfiguration::ToXML(XMLNode parent) const {
    XMLElement e = WriteVersionAttributes(AppendElement(kElement, parent));
    WriteText(e, "Name", Name);
    WriteText(e, "Model", Model);
    WriteText(e, "Serial", Serial);
    // This assignment happens inside a const method, so the nested value must be declared mutable.
    // It has to come before WriteNested so the colour modes see the flag.
    ColorModeSettings.value.ModelFlag = ModelFlag;
    WriteNested(e, ColorModeSettings, When::Always);
    WriteNested(e, SelfCalibrationSchedule, When::Always);
    WriteUnsigned(e, "StandardModeCalibration", StandardModeCalibration);
    WriteUnsigned(e, "KeyLock", KeyLock);
    return e;
}

}  // namespace lx
