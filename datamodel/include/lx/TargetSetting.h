#pragma once
// The calibration target of a calibration colour mode. The class carries the values; it
// interprets only a few fixed "Type" texts to choose which children of a group it writes.
#include <string>
#include <vector>

#include "lx/DataObject.h"

namespace lx {

class TargetSetting : public DataObject {
public:
    // Brightness and BlackLevel: set when the element carries "Type".
    struct LevelGroup {
        std::string Type;  // "Value" writes Value
        uint32_t Value = 0;
        bool isSet = false;
        bool operator==(const LevelGroup&) const = default;
    };
    struct WhitePointGroup {
        std::string Type;  // "Temperature" or "Coordinate"
        uint32_t Temperature = 0;
        uint32_t x = 0;
        uint32_t y = 0;
        bool isSet = false;
        bool operator==(const WhitePointGroup&) const = default;
    };
    // The V7 groups name a standard; set when the element carries "Type".
    struct StandardGroup {
        std::string Type;  // "Standard" writes Standard
        std::string Standard;
        bool isSet = false;
        bool operator==(const StandardGroup&) const = default;
    };
    struct Channel {
        std::string Type;  // "Formula", "Lut", "Lut24", "PQ", "HLG", ...
        uint32_t Formula = 0;
        std::vector<uint32_t> Lut;
        std::vector<uint32_t> Lut24;
        bool operator==(const Channel&) const = default;
    };
    // Set when at least one channel element exists inside "Gamma".
    struct GammaGroup {
        Channel Red;
        Channel Green;
        Channel Blue;
        std::string PQHLGClipping;
        uint32_t HLGSystemGamma = 0;  // written only with the model flag
        std::string FileName;         // "ImportedLutFile/FileName"
        bool isSet = false;
        bool operator==(const GammaGroup&) const = default;
    };
    struct Primary {
        uint32_t x = 0;
        uint32_t y = 0;
        bool operator==(const Primary&) const = default;
    };
    // Set when the element exists.
    struct GamutGroup {
        Primary Red;
        Primary Green;
        Primary Blue;
        std::string ProfileName;
        uint32_t Clipping = 0;  // "GamutClipping/Value"
        bool isSet = false;
        bool operator==(const GamutGroup&) const = default;
    };
    struct RGBInts {
        int32_t red = 0;
        int32_t green = 0;
        int32_t blue = 0;
        bool isSet = false;  // one of the three has text
        bool operator==(const RGBInts&) const = default;
    };
    struct SixColorInts {
        int32_t red = 0;
        int32_t green = 0;
        int32_t blue = 0;
        int32_t cyan = 0;
        int32_t magenta = 0;
        int32_t yellow = 0;
        bool isSet = false;  // one of the six has text
        bool operator==(const SixColorInts&) const = default;
    };
    struct SixColors {
        SixColorInts hue;
        SixColorInts saturation;
        SixColorInts lightness;
        bool operator==(const SixColors&) const = default;
    };
    // Set when the element exists.
    struct AdvancedGroup {
        OptionalInt hue;
        OptionalInt saturation;
        RGBInts blackLevel;
        SixColors sixColors;
        bool isSet = false;
        bool operator==(const AdvancedGroup&) const = default;
    };

    TargetSetting() : DataObject(3, 2) {}
    bool FromXML(XMLElement element) override;
    XMLElement ToXML(XMLNode parent) const override;
    bool operator==(const TargetSetting&) const = default;

    OptionalString LumivexVersion;
    OptionalString FineContrast;
    LevelGroup Brightness;
    LevelGroup BlackLevel;
    WhitePointGroup WhitePoint;
    StandardGroup WhitePointV7;
    GammaGroup Gamma;
    StandardGroup GammaV7;
    GamutGroup Gamut;
    StandardGroup GamutV7;
    OptionalUnsigned GrayBalance;  // "GrayBalance/Type"
    OptionalString CreationType;
    AdvancedGroup AdvancedSettings;
    OptionalString OptimizeForLimited109;
};

}  // namespace lx
