/*
 * Serialises a ParameterSetting made of four typed groups (Brightness, WhitePoint, Gamma and
 * Gamut) plus a Limited109 setting. Each group's Type attribute decides which of its children are
 * read and written. The read and write rules differ, so a value read in can be dropped on write
 * when its Type does not call for it. ModelFlag, set by the owning record, decides whether the HLG
 * system gamma is written.
 */
#include "lx/ParameterSetting.h"

#include "lx/DataRules.h"

namespace lx {

using namespace rules;

namespace {
const char kElement[] = "ParameterSetting";
const char kSyncSignal[] = "SyncSignal";
}  // namespace

bool ParameterSetting::FromXML(XMLElement e) {
    if (!IsNamed(e, kElement)) return false;
    ReadVersionAttributes(e);

    XMLElement brightness = e.GetChild("Brightness");
    ReadAttributeValue(brightness, "Type", Brightness.Type);
    // A SyncSignal brightness reads no value. Each group is marked set whenever its element
    // exists, even if its children are missing.
    if (Brightness.Type != kSyncSignal) ReadValue(brightness, "Value", Brightness.Value);
    Brightness.isSet = !brightness.IsNull();

    XMLElement whitePoint = e.GetChild("WhitePoint");
    ReadAttributeValue(whitePoint, "Type", WhitePoint.Type);
    ReadValue(whitePoint, "Temperature", WhitePoint.Temperature);
    ReadValue(whitePoint, "Fixed", WhitePoint.Fixed);
    WhitePoint.isSet = !whitePoint.IsNull();

    XMLElement gamma = e.GetChild("Gamma");
    ReadAttributeValue(gamma, "Type", Gamma.Type);
    // For a SyncSignal gamma, none of the four gamma children is read.
    if (Gamma.Type != kSyncSignal) {
        ReadValue(gamma, "Value", Gamma.Value);
        ReadValue(gamma, "Fixed", Gamma.Fixed);
        ReadValue(gamma, "PQHLGClipping", Gamma.PQHLGClipping);
        ReadValue(gamma, "HLGSystemGamma", Gamma.HLGSystemGamma);
    }
    Gamma.isSet = !gamma.IsNull();

    XMLElement gamut = e.GetChild("Gamut");
    ReadAttributeValue(gamut, "Type", Gamut.Type);
    if (Gamut.Type != kSyncSignal) ReadValue(gamut, "Fixed", Gamut.Fixed);
    ReadValue(gamut, "Clipping", Gamut.Clipping);
    Gamut.isSet = !gamut.IsNull();

    ReadUnsigned(e, "Limited109Setting", Limited109Setting);
    return true;
}

XMLElement ParameterSetting::ToXML(XMLNode parent) const {
    XMLElement e = WriteVersionAttributes(AppendElement(kElement, parent));

    // All four groups are written whether or not their isSet flags are true.
    XMLElement brightness = e.AddChild("Brightness");
    brightness.SetAttribute("Type", Brightness.Type);
    // Only Candela and Percent brightness carry a Value. For example, a SyncSignal brightness
    // writes just the Type attribute.
    if (Brightness.Type == "Candela" || Brightness.Type == "Percent") brightness.AddChildUnsigned("Value", Brightness.Value);

    XMLElement whitePoint = e.AddChild("WhitePoint");
    whitePoint.SetAttribute("Type", WhitePoint.Type);
    if (WhitePoint.Type == "Temperature") {
        whitePoint.AddChildUnsigned("Temperature", WhitePoint.Temperature);
    } else if (WhitePoint.Type == "Fixed") {
        whitePoint.AddChildText("Fixed", WhitePoint.Fixed);
    }

    XMLElement gamma = e.AddChild("Gamma");
    gamma.SetAttribute("Type", Gamma.Type);
    if (Gamma.Type == "Value") {
        gamma.AddChildUnsigned("Value", Gamma.Value);
    } else if (Gamma.Type == "Fixed") {
        gamma.AddChildText("Fixed", Gamma.Fixed);
        // PQHLGClipping is written only for a fixed gamma of HLG or PQ.
        if (Gamma.Fixed == "HLG" || Gamma.Fixed == "PQ") gamma.AddChildText("PQHLGClipping", Gamma.PQHLGClipping);
    }
    // HLGSystemGamma depends only on ModelFlag, not on Gamma.Type. It is written even for
    // SyncSignal, where reading skips it.
    if (ModelFlag) gamma.AddChildUnsigned("HLGSystemGamma", Gamma.HLGSystemGamma);

    XMLElement gamut = e.AddChild("Gamut");
    gamut.SetAttribute("Type", Gamut.Type);
    if (Gamut.Type == "Fixed") gamut.AddChildText("Fixed", Gamut.Fixed);
    // Clipping is written for every gamut type, just as reading takes it whatever the type.
    gamut.AddChildUnsigned("Clipping", Gamut.Clipping);

    WriteUnsigned(e, "Limited109Setting", Limited109Setting);
    return e;
}

}  // namespace lx
