#pragma once
// The monitor parameters that define a standard or sync-signal colour mode. Each group's
// "Type" decides which of its children are read and written.
#include <string>

#include "lx/DataObject.h"

namespace lx {

class ParameterSetting : public DataObject {
public:
    struct BrightnessGroup {
        std::string Type;  // "Candela", "Percent", "SyncSignal"
        uint32_t Value = 0;
        bool isSet = false;
        bool operator==(const BrightnessGroup&) const = default;
    };
    struct WhitePointGroup {
        std::string Type;  // "Temperature", "Fixed"
        uint32_t Temperature = 0;
        std::string Fixed;
        bool isSet = false;
        bool operator==(const WhitePointGroup&) const = default;
    };
    struct GammaGroup {
        std::string Type;  // "Value", "Fixed", "SyncSignal"
        uint32_t Value = 0;
        std::string Fixed;
        std::string PQHLGClipping;
        uint32_t HLGSystemGamma = 0;  // written only with the model flag
        bool isSet = false;
        bool operator==(const GammaGroup&) const = default;
    };
    struct GamutGroup {
        std::string Type;  // "Fixed", "SyncSignal"
        std::string Fixed;
        uint32_t Clipping = 0;
        bool isSet = false;
        bool operator==(const GamutGroup&) const = default;
    };

    ParameterSetting() : DataObject(2, 0) {}
    bool FromXML(XMLElement element) override;
    XMLElement ToXML(XMLNode parent) const override;
    bool operator==(const ParameterSetting&) const = default;

    // A group is set when its element exists. All four are written always.
    BrightnessGroup Brightness;
    WhitePointGroup WhitePoint;
    GammaGroup Gamma;
    GamutGroup Gamut;
    OptionalUnsigned Limited109Setting;
};

}  // namespace lx
