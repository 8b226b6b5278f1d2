/*
 * Serialises the settings of each colour mode as ColorMode elements carrying a Type attribute, an
 * index, a name and an availability value. On write, the mode's Type chooses the nested block.
 * Standard and SyncSignal modes get a ParameterSetting. Calibration modes get a TargetSetting
 * inside a Target element. Every mode gets a ProfilePolicy. The container's ModelFlag is pushed
 * into copies of the nested records just before they are written.
 */
#include "lx/ColorModeSettings.h"

#include "lx/DataRules.h"

namespace lx {

using namespace rules;

namespace {
const char kElement[] = "ColorModeSettings";
}

bool ColorModeSettings::FromXML(XMLElement e) {
    if (!IsNamed(e, kElement)) return false;
    ReadVersionAttributes(e);
    Items.clear();
    ItemsSet = true;
    for (const XMLElement& mode : e.GetChildren("ColorMode")) {
        ColorModeSettingsObject record;
        ReadAttribute(mode, "Type", record.Type);
        ReadUnsigned(mode, "Index", record.Index);
        ReadText(mode, "Name", record.Name);
        ReadUnsigned(mode, "Availability", record.Availability);
        ReadNested(mode, "ParameterSetting", record.ParameterSetting);
        // TargetSetting sits one level down inside a Target child. Both ParameterSetting and
        // TargetSetting are read whatever the mode's Type.
        ReadNested(mode.GetChild("Target"), "TargetSetting", record.TargetSetting);
        ReadNested(mode, "ProfilePolicy", record.ProfilePolicy);
        Items.push_back(std::move(record));
    }
    return true;
}

XMLElement ColorModeSettings::ToXML(XMLNode parent) const {
    XMLElement e = WriteVersionAttributes(AppendElement(kElement, parent));
    for (const ColorModeSettingsObject& stored : Items) {
        XMLElement mode = e.AddChild("ColorMode");
        mode.SetAttribute("Type", stored.Type.value);
        WriteUnsigned(mode, "Index", stored.Index);
        WriteText(mode, "Name", stored.Name);
        WriteUnsigned(mode, "Availability", stored.Availability);
        const std::string& type = stored.Type.value;
        if (type == "Standard" || type == "SyncSignal") {
            // ToXML is const, so the container's ModelFlag is applied to a copy. The stored record
            // keeps its own flag.
            lx::ParameterSetting copy = stored.ParameterSetting.value;
            copy.ModelFlag = ModelFlag;
            copy.ToXML(mode);
        } else if (type == "Calibration") {
            XMLElement target = mode.AddChild("Target");
            // The Target element's Type attribute is a fixed string, not taken from the record.
            target.SetAttribute("Type", "Lumivex");
            lx::TargetSetting copy = stored.TargetSetting.value;
            copy.ModelFlag = ModelFlag;
            copy.ToXML(target);
        }
        stored.ProfilePolicy.value.ToXML(mode);
    }
    return e;
}

}  // namespace lx
