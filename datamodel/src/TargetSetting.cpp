/*
 * Reads and writes a target-setting element holding brightness and black levels, white point,
 * gamma, gamut, gray balance and advanced color settings. Helpers in the anonymous namespace read
 * and write the repeated group shapes, and FromXML and ToXML walk the same children in the same
 * order. Reading keeps every value it finds, while writing uses each group's Type string to choose
 * which children to emit, so values not belonging to the chosen type are dropped on the next
 * write. Each group's isSet, derived while reading, decides whether the group is written at all.
 */
#include "lx/TargetSetting.h"

#include "lx/DataRules.h"

namespace lx {

using namespace rules;

namespace {

const char kElement[] = "TargetSetting";

// A level group counts as set when its Type attribute is read; Value is read regardless, though it
// is written back only for the type "Value".
void ReadLevel(const XMLElement& parent, const char* name, TargetSetting::LevelGroup& group) {
    XMLElement e = parent.GetChild(name);
    group.isSet = ReadAttributeValue(e, "Type", group.Type);
    ReadValue(e, "Value", group.Value);
}

void ReadStandard(const XMLElement& parent, const char* name, TargetSetting::StandardGroup& group) {
    XMLElement e = parent.GetChild(name);
    group.isSet = ReadAttributeValue(e, "Type", group.Type);
    ReadValue(e, "Standard", group.Standard);
}

// Gives whether the channel element exists.
bool ReadChannel(const XMLElement& gamma, const char* name, TargetSetting::Channel& channel) {
    // Formula, Lut and Lut24 are all read, but WriteChannel later writes only the one named by
    // Type.
    XMLElement e = gamma.GetChild(name);
    ReadAttributeValue(e, "Type", channel.Type);
    ReadValue(e, "Formula", channel.Formula);
    ReadValue(e, "Lut", channel.Lut);
    ReadValue(e, "Lut24", channel.Lut24);
    return !e.IsNull();
}

void ReadPrimary(const XMLElement& gamut, const char* name, TargetSetting::Primary& primary) {
    XMLElement e = gamut.GetChild(name);
    ReadValue(e, "x", primary.x);
    ReadValue(e, "y", primary.y);
}

void ReadRGB(const XMLElement& parent, const char* name, TargetSetting::RGBInts& rgb) {
    XMLElement e = parent.GetChild(name);
    bool any = ReadValue(e, "red", rgb.red);
    // The group is set when any one of the three colors is read; each read comes before the || so
    // none is skipped by short-circuiting.
    any = ReadValue(e, "green", rgb.green) || any;
    any = ReadValue(e, "blue", rgb.blue) || any;
    rgb.isSet = any;
}

void ReadSix(const XMLElement& parent, const char* name, TargetSetting::SixColorInts& six) {
    XMLElement e = parent.GetChild(name);
    bool any = ReadValue(e, "red", six.red);
    any = ReadValue(e, "green", six.green) || any;
    any = ReadValue(e, "blue", six.blue) || any;
    any = ReadValue(e, "cyan", six.cyan) || any;
    any = ReadValue(e, "magenta", six.magenta) || any;
    any = ReadValue(e, "yellow", six.yellow) || any;
    six.isSet = any;
}

void WriteLevel(const XMLElement& parent, const char* name, const TargetSetting::LevelGroup& group) {
    if (!group.isSet) return;
    XMLElement e = parent.AddChild(name);
    e.SetAttribute("Type", group.Type);
    // Only the type "Value" gets a Value child; any other type writes the Type attribute alone.
    if (group.Type == "Value") e.AddChildUnsigned("Value", group.Value);
}

void WriteStandard(const XMLElement& parent, const char* name, const TargetSetting::StandardGroup& group) {
    if (!group.isSet) return;
    XMLElement e = parent.AddChild(name);
    e.SetAttribute("Type", group.Type);
    if (group.Type == "Standard") e.AddChildText("Standard", group.Standard);
}

// Unlike the other writers this one has no set check, because the caller writes all three channels
// whenever Gamma is set. A type other than Formula, Lut or Lut24, such as PQ, writes only the
// attribute.
void WriteChannel(const XMLElement& gamma, const char* name, const TargetSetting::Channel& channel) {
    XMLElement e = gamma.AddChild(name);
    e.SetAttribute("Type", channel.Type);
    if (channel.Type == "Formula") {
        e.AddChildUnsigned("Formula", channel.Formula);
    } else if (channel.Type == "Lut") {
        // A lookup table is written as one child with its numbers joined by "|".
        e.AddChildUnsignedList("Lut", channel.Lut, "|");
    } else if (channel.Type == "Lut24") {
        e.AddChildUnsignedList("Lut24", channel.Lut24, "|");
    }
}

void WritePrimary(const XMLElement& gamut, const char* name, const TargetSetting::Primary& primary) {
    XMLElement e = gamut.AddChild(name);
    // The Type attribute is always "Coordinate", and ReadPrimary never looks at it.
    e.SetAttribute("Type", "Coordinate");
    e.AddChildUnsigned("x", primary.x);
    e.AddChildUnsigned("y", primary.y);
}

void WriteSix(const XMLElement& parent, const char* name, const TargetSetting::SixColorInts& six) {
    if (!six.isSet) return;
    XMLElement e = parent.AddChild(name);
    // Every six-color value is written once the group is set, including colors that were missing
    // when read.
    e.AddChildInt("red", six.red);
    e.AddChildInt("green", six.green);
    e.AddChildInt("blue", six.blue);
    e.AddChildInt("cyan", six.cyan);
    e.AddChildInt("magenta", six.magenta);
    e.AddChildInt("yellow", six.yellow);
}

}  // namespace

bool TargetSetting::FromXML(XMLElement e) {
    if (!IsNamed(e, kElement)) return false;
    ReadVersionAttributes(e);

    ReadText(e, "LumivexVersion", LumivexVersion);
    ReadText(e, "FineContrast", FineContrast);
    ReadLevel(e, "Brightness", Brightness);
    ReadLevel(e, "BlackLevel", BlackLevel);

    XMLElement whitePoint = e.GetChild("WhitePoint");
    // The white point is set when its Type attribute is read; temperature and both coordinates are
    // read regardless of type.
    WhitePoint.isSet = ReadAttributeValue(whitePoint, "Type", WhitePoint.Type);
    ReadValue(whitePoint, "Temperature", WhitePoint.Temperature);
    ReadValue(whitePoint, "x", WhitePoint.x);
    ReadValue(whitePoint, "y", WhitePoint.y);

    ReadStandard(e, "WhitePointV7", WhitePointV7);

    XMLElement gamma = e.GetChild("Gamma");
    // Gamma counts as set when any of the three channel elements exists; clipping, system gamma
    // and the file name alone do not set it. The || order keeps every ReadChannel call running.
    bool anyChannel = ReadChannel(gamma, "Red", Gamma.Red);
    anyChannel = ReadChannel(gamma, "Green", Gamma.Green) || anyChannel;
    anyChannel = ReadChannel(gamma, "Blue", Gamma.Blue) || anyChannel;
    ReadValue(gamma, "PQHLGClipping", Gamma.PQHLGClipping);
    ReadValue(gamma, "HLGSystemGamma", Gamma.HLGSystemGamma);
    ReadValue(gamma.GetChild("ImportedLutFile"), "FileName", Gamma.FileName);
    Gamma.isSet = anyChannel;

    ReadStandard(e, "GammaV7", GammaV7);

    XMLElement gamut = e.GetChild("Gamut");
    ReadPrimary(gamut, "Red", Gamut.Red);
    ReadPrimary(gamut, "Green", Gamut.Green);
    ReadPrimary(gamut, "Blue", Gamut.Blue);
    ReadValue(gamut, "ProfileName", Gamut.ProfileName);
    ReadValue(gamut.GetChild("GamutClipping"), "Value", Gamut.Clipping);
    // Gamut is set whenever its element exists, even if it is empty.
    Gamut.isSet = !gamut.IsNull();

    ReadStandard(e, "GamutV7", GamutV7);

    // GrayBalance is a number held in a Type child of its own element.
    ReadUnsigned(e.GetChild("GrayBalance"), "Type", GrayBalance);
    ReadText(e, "CreationType", CreationType);

    XMLElement advanced = e.GetChild("AdvancedSettings");
    ReadInt(advanced, "hue", AdvancedSettings.hue);
    ReadInt(advanced, "saturation", AdvancedSettings.saturation);
    ReadRGB(advanced, "blackLevel", AdvancedSettings.blackLevel);
    XMLElement sixColors = advanced.GetChild("sixColors");
    ReadSix(sixColors, "hue", AdvancedSettings.sixColors.hue);
    ReadSix(sixColors, "saturation", AdvancedSettings.sixColors.saturation);
    ReadSix(sixColors, "lightness", AdvancedSettings.sixColors.lightness);
    AdvancedSettings.isSet = !advanced.IsNull();

    ReadText(e, "OptimizeForLimited109", OptimizeForLimited109);
    return true;
}

XMLElement TargetSetting::ToXML(XMLNode parent) const {
    XMLElement e = WriteVersionAttributes(AppendElement(kElement, parent));

    WriteText(e, "LumivexVersion", LumivexVersion);
    WriteText(e, "FineContrast", FineContrast);
    WriteLevel(e, "Brightness", Brightness);
    WriteLevel(e, "BlackLevel", BlackLevel);

    if (WhitePoint.isSet) {
        XMLElement whitePoint = e.AddChild("WhitePoint");
        whitePoint.SetAttribute("Type", WhitePoint.Type);
        // Types other than Temperature and Coordinate write only the Type attribute.
        if (WhitePoint.Type == "Temperature") {
            whitePoint.AddChildUnsigned("Temperature", WhitePoint.Temperature);
        } else if (WhitePoint.Type == "Coordinate") {
            whitePoint.AddChildUnsigned("x", WhitePoint.x);
            whitePoint.AddChildUnsigned("y", WhitePoint.y);
        }
    }

    WriteStandard(e, "WhitePointV7", WhitePointV7);

    if (Gamma.isSet) {
        XMLElement gamma = e.AddChild("Gamma");
        WriteChannel(gamma, "Red", Gamma.Red);
        WriteChannel(gamma, "Green", Gamma.Green);
        WriteChannel(gamma, "Blue", Gamma.Blue);
        const std::string& redType = Gamma.Red.Type;
        // Clipping and the imported file follow the red channel's type alone; the green and blue
        // types are not consulted.
        if (redType == "PQ" || redType == "HLG") gamma.AddChildText("PQHLGClipping", Gamma.PQHLGClipping);
        // HLGSystemGamma is written only under ModelFlag, whatever the channel types.
        if (ModelFlag) gamma.AddChildUnsigned("HLGSystemGamma", Gamma.HLGSystemGamma);
        if (!Gamma.FileName.empty() && (redType == "Lut" || redType == "Lut24")) {
            gamma.AddChild("ImportedLutFile").AddChildText("FileName", Gamma.FileName);
        }
    }

    WriteStandard(e, "GammaV7", GammaV7);

    if (Gamut.isSet) {
        XMLElement gamut = e.AddChild("Gamut");
        const Primary* primaries[] = {&Gamut.Red, &Gamut.Green, &Gamut.Blue};
        bool allNonZero = true;
        // If any primary has a zero x or y, none of the three is written; for example, red at (0,
        // 330) drops green and blue too.
        for (const Primary* p : primaries) allNonZero = allNonZero && p->x != 0 && p->y != 0;
        if (allNonZero) {
            WritePrimary(gamut, "Red", Gamut.Red);
            WritePrimary(gamut, "Green", Gamut.Green);
            WritePrimary(gamut, "Blue", Gamut.Blue);
        }
        if (!Gamut.ProfileName.empty()) gamut.AddChildText("ProfileName", Gamut.ProfileName);
        // GamutClipping is written whenever Gamut is set, even if it was absent when read.
        gamut.AddChild("GamutClipping").AddChildUnsigned("Value", Gamut.Clipping);
    }

    WriteStandard(e, "GamutV7", GamutV7);

    if (GrayBalance.isSet) e.AddChild("GrayBalance").AddChildUnsigned("Type", GrayBalance.value);
    WriteText(e, "CreationType", CreationType);

    if (AdvancedSettings.isSet) {
        XMLElement advanced = e.AddChild("AdvancedSettings");
        WriteInt(advanced, "hue", AdvancedSettings.hue);
        WriteInt(advanced, "saturation", AdvancedSettings.saturation);
        const RGBInts& black = AdvancedSettings.blackLevel;
        // The black level and each six-color group use the isSet their readers derived from
        // finding any color.
        if (black.isSet) {
            XMLElement b = advanced.AddChild("blackLevel");
            b.AddChildInt("red", black.red);
            b.AddChildInt("green", black.green);
            b.AddChildInt("blue", black.blue);
        }
        const SixColors& six = AdvancedSettings.sixColors;
        // sixColors is added only when at least one of its three groups is set, so an empty
        // sixColors element that was read is not written back.
        if (six.hue.isSet || six.saturation.isSet || six.lightness.isSet) {
            XMLElement s = advanced.AddChild("sixColors");
            WriteSix(s, "hue", six.hue);
            WriteSix(s, "saturation", six.saturation);
            WriteSix(s, "lightness", six.lightness);
        }
    }

    WriteText(e, "OptimizeForLimited109", OptimizeForLimited109);
    return e;
}

}  // namespace lx
