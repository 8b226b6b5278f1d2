#pragma once
// Per-colour-mode calibration results, one "ColorMode" element each.
#include <string>

#include "lx/BasicData.h"
#include "lx/DataObject.h"
#include "lx/MeasurementData.h"
#include "lx/MonitorParameter.h"
#include "lx/ProfileData.h"

namespace lx {

struct CalibrationModeResultObject {
    // The group's flag means the "EmulationLUT" element exists.
    struct EmulationLUTGroup {
        uint32_t Availability = 0;
        uint32_t Index = 0;
        std::string Name;  // written only when not empty
        bool isSet = false;
        bool operator==(const EmulationLUTGroup&) const = default;
    };

    OptionalString Type;  // attribute "Type": "Calibration" or "Standard"; written always
    OptionalUnsigned Index;
    OptionalString Name;
    OptionalString CalibratedTime;
    Optional<lx::BasicData> BasicData;
    Optional<lx::MeasurementData> MeasurementData;
    OptionalBool HasValidMeasuredBlackValue;
    Optional<lx::MonitorParameter> MonitorParameter;
    Optional<lx::ProfileData> ProfileData;  // written always
    EmulationLUTGroup EmulationLUT;

    bool operator==(const CalibrationModeResultObject&) const = default;
};

class CalibrationModeResult : public DataArrayObject<CalibrationModeResultObject> {
public:
    CalibrationModeResult() : DataArrayObject(2, 0) {}
    bool FromXML(XMLElement element) override;
    XMLElement ToXML(XMLNode parent) const override;
    bool operator==(const CalibrationModeResult&) const = default;
};

}  // namespace lx
