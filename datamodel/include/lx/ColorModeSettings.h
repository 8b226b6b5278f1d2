#pragma once
// The colour modes a monitor offers, one "ColorMode" element each.
#include "lx/DataObject.h"
#include "lx/ParameterSetting.h"
#include "lx/ProfilePolicy.h"
#include "lx/TargetSetting.h"

namespace lx {

struct ColorModeSettingsObject {
    OptionalString Type;  // attribute "Type": "Standard", "SyncSignal", "Calibration" or other text
    OptionalUnsigned Index;
    OptionalString Name;
    OptionalUnsigned Availability;  // non-zero: the mode is available
    Optional<lx::ParameterSetting> ParameterSetting;  // written for "Standard" and "SyncSignal"
    Optional<lx::TargetSetting> TargetSetting;        // "Target/TargetSetting", written for "Calibration"
    Optional<lx::ProfilePolicy> ProfilePolicy;        // written always

    bool operator==(const ColorModeSettingsObject&) const = default;
};

class ColorModeSettings : public DataArrayObject<ColorModeSettingsObject> {
public:
    ColorModeSettings() : DataArrayObject(2, 0) {}
    bool FromXML(XMLElement element) override;
    // Writes each record through a copy that carries this list's model flag into its
    // ParameterSetting and TargetSetting; the stored records are left as they are.
    XMLElement ToXML(XMLNode parent) const override;
    bool operator==(const ColorModeSettings&) const = default;
};

}  // namespace lx
