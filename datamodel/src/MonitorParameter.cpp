/*
 * Serialises a monitor's hardware parameters. These are brightness and contrast, three channel
 * LUTs, HLG settings, hue, saturation and lightness adjustments for six colours, RGB gains, a
 * nine-value emulation matrix and a Limited109 setting. The Set helpers turn floating-point values
 * into fixed-point integers. The LUT scale depends on isHDRLUT, so isHDRLUT must be assigned
 * before SetRedLUT, SetGreenLUT or SetBlueLUT is called. The adjustment groups are reached through
 * GroupsOf, so reading and writing share one table of names and fields.
 */
#include "lx/MonitorParameter.h"

#include <array>
#include <string>
#include <type_traits>

#include "lx/DataRules.h"

namespace lx {

using namespace rules;

namespace {

const char kElement[] = "MonitorParameter";

// The order here must match the field order in GroupsOf, since index i names values[i]. For
// example, kColours[0] plus "Hue" names RedHue.
const char* const kColours[6] = {"Red", "Green", "Blue", "Cyan", "Magenta", "Yellow"};

// The hue, saturation and lightness groups of a parameter object (const or not), each with its
// six values in the order they are read and written, and its flag.
template <typename M>
auto GroupsOf(M& m) {
    using Int = std::conditional_t<std::is_const_v<M>, const int32_t, int32_t>;
    using Flag = std::conditional_t<std::is_const_v<M>, const bool, bool>;
    // Int and Flag take their constness from M. ToXML therefore gets read-only pointers and
    // FromXML writable ones from the same function.
    struct View {
        const char* suffix;
        std::array<Int*, 6> values;
        Flag* isSet;
    };
    return std::array<View, 3>{{
        {"Hue", {&m.RedHue, &m.GreenHue, &m.BlueHue, &m.CyanHue, &m.MagentaHue, &m.YellowHue}, &m.HueSet},
        {"Saturation",
         {&m.RedSaturation, &m.GreenSaturation, &m.BlueSaturation, &m.CyanSaturation, &m.MagentaSaturation,
          &m.YellowSaturation},
         &m.SaturationSet},
        {"Lightness",
         {&m.RedLightness, &m.GreenLightness, &m.BlueLightness, &m.CyanLightness, &m.MagentaLightness,
          &m.YellowLightness},
         &m.LightnessSet},
    }};
}

}  // namespace

void MonitorParameter::SetLUT(OptionalUnsignedList& lut, const std::vector<double>& values) {
    // Only isHDRLUT equal to exactly 1 selects the HDR scale. Any other value, including 0, uses
    // kFixedScale.
    double scale = isHDRLUT.value == 1 ? kFixedScaleHDR : kFixedScale;
    lut.value.clear();
    lut.value.reserve(values.size());
    // Any number of values is accepted here, although reading passes {256, 1024} for these lists.
    for (double v : values) lut.value.push_back(ToFixedUnsigned(v, scale));
    lut.isSet = true;
}

void MonitorParameter::SetRedLUT(const std::vector<double>& values) { SetLUT(RedLUT, values); }
void MonitorParameter::SetGreenLUT(const std::vector<double>& values) { SetLUT(GreenLUT, values); }
void MonitorParameter::SetBlueLUT(const std::vector<double>& values) { SetLUT(BlueLUT, values); }

void MonitorParameter::SetEmulationMatrix(const std::vector<double>& values) {
    EmulationMatrix.value.clear();
    // Matrix entries use the signed conversion and always use kFixedScale, whatever isHDRLUT
    // holds.
    for (double v : values) EmulationMatrix.value.push_back(ToFixedSigned(v, kFixedScale));
    EmulationMatrix.isSet = true;
}

bool MonitorParameter::FromXML(XMLElement e) {
    if (!IsNamed(e, kElement)) return false;
    ReadVersionAttributes(e);
    ReadUnsigned(e, "Brightness", Brightness);
    ReadUnsigned(e, "Contrast", Contrast);
    ReadUnsigned(e, "isHDRLUT", isHDRLUT);
    ReadUnsignedList(e, "RedLUT", RedLUT, {256, 1024});
    ReadUnsignedList(e, "GreenLUT", GreenLUT, {256, 1024});
    ReadUnsignedList(e, "BlueLUT", BlueLUT, {256, 1024});
    ReadUnsigned(e, "HLGSystemGamma", HLGSystemGamma);
    ReadUnsigned(e, "HLGClipping", HLGClipping);
    for (const auto& group : GroupsOf(*this)) {
        bool any = false;
        // ReadValue comes before "|| any", so all six values are read. The group's flag becomes
        // true if any one of them was found.
        for (size_t i = 0; i < 6; ++i) any = ReadValue(e, kColours[i] + std::string(group.suffix), *group.values[i]) || any;
        *group.isSet = any;
    }
    ReadUnsigned(e, "RedGain", RedGain);
    ReadUnsigned(e, "GreenGain", GreenGain);
    ReadUnsigned(e, "BlueGain", BlueGain);
    ReadIntList(e, "EmulationMatrix", EmulationMatrix, {9});
    ReadUnsigned(e, "Limited109Setting", Limited109Setting);
    return true;
}

XMLElement MonitorParameter::ToXML(XMLNode parent) const {
    XMLElement e = WriteVersionAttributes(AppendElement(kElement, parent));
    WriteUnsigned(e, "Brightness", Brightness);
    WriteUnsigned(e, "Contrast", Contrast);
    WriteUnsigned(e, "isHDRLUT", isHDRLUT);
    WriteUnsignedList(e, "RedLUT", RedLUT, {256, 1024});
    WriteUnsignedList(e, "GreenLUT", GreenLUT, {256, 1024});
    WriteUnsignedList(e, "BlueLUT", BlueLUT, {256, 1024});
    WriteUnsigned(e, "HLGSystemGamma", HLGSystemGamma);
    WriteUnsigned(e, "HLGClipping", HLGClipping);
    for (const auto& group : GroupsOf(*this)) {
        // A group is written all or nothing. Once its flag is set, all six values are written,
        // including any that were missing on read and so keep their earlier values.
        if (!*group.isSet) continue;
        for (size_t i = 0; i < 6; ++i) e.AddChildInt(kColours[i] + std::string(group.suffix), *group.values[i]);
    }
    WriteUnsigned(e, "RedGain", RedGain);
    WriteUnsigned(e, "GreenGain", GreenGain);
    WriteUnsigned(e, "BlueGain", BlueGain);
    WriteIntList(e, "EmulationMatrix", EmulationMatrix, {9});
    WriteUnsigned(e, "Limited109Setting", Limited109Setting);
    return e;
}

}  // namespace lx
