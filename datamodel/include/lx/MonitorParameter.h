#pragma once
// The monitor settings a calibrated colour mode ended with.
#include <vector>

#include "lx/DataObject.h"

namespace lx {

class MonitorParameter : public DataObject {
public:
    MonitorParameter() : DataObject(4, 0) {}
    bool FromXML(XMLElement element) override;
    XMLElement ToXML(XMLNode parent) const override;
    bool operator==(const MonitorParameter&) const = default;

    // Each value v becomes 0 below zero, else trunc(v * s + 0.5) with s = 1e9 when the
    // isHDRLUT value is 1 (its flag is not looked at) and 1e6 otherwise; the list is set.
    void SetRedLUT(const std::vector<double>& values);
    void SetGreenLUT(const std::vector<double>& values);
    void SetBlueLUT(const std::vector<double>& values);
    // Each value v becomes trunc(v * 1e6 + 0.5) toward zero; the matrix is set.
    void SetEmulationMatrix(const std::vector<double>& values);

    OptionalUnsigned Brightness;
    OptionalUnsigned Contrast;
    OptionalUnsigned isHDRLUT;
    OptionalUnsignedList RedLUT;    // valid with 256 or 1024 values
    OptionalUnsignedList GreenLUT;  // valid with 256 or 1024 values
    OptionalUnsignedList BlueLUT;   // valid with 256 or 1024 values
    OptionalUnsigned HLGSystemGamma;
    OptionalUnsigned HLGClipping;

    // Three groups of six signed values, one flag per group. A set group writes all six.
    int32_t RedHue = 0, GreenHue = 0, BlueHue = 0, CyanHue = 0, MagentaHue = 0, YellowHue = 0;
    bool HueSet = false;
    int32_t RedSaturation = 0, GreenSaturation = 0, BlueSaturation = 0, CyanSaturation = 0,
            MagentaSaturation = 0, YellowSaturation = 0;
    bool SaturationSet = false;
    int32_t RedLightness = 0, GreenLightness = 0, BlueLightness = 0, CyanLightness = 0,
            MagentaLightness = 0, YellowLightness = 0;
    bool LightnessSet = false;

    OptionalUnsigned RedGain;    // gain times 1000000
    OptionalUnsigned GreenGain;
    OptionalUnsigned BlueGain;
    OptionalIntList EmulationMatrix;  // 3 x 3, row by row, times 1000000; valid with 9 values
    OptionalUnsigned Limited109Setting;

private:
    void SetLUT(OptionalUnsignedList& lut, const std::vector<double>& values);
};

}  // namespace lx
