#pragma once
// A monitor's configuration: identity, colour modes, self-calibration schedule and two
// numbers that monitor control interprets.
#include "lx/ColorModeSettings.h"
#include "lx/DataObject.h"
#include "lx/SelfCalibrationSchedule.h"

namespace lx {

class MonitorConfiguration : public DataObject {
public:
    MonitorConfiguration() : DataObject(2, 0) {}
    bool FromXML(XMLElement element) override;
    // Copies the model flag into the stored ColorModeSettings before writing it.
    XMLElement ToXML(XMLNode parent) const override;
    bool operator==(const MonitorConfiguration&) const = default;

    OptionalString Name;
    OptionalString Model;
    OptionalString Serial;
    Optional<lx::ColorModeSettings> ColorModeSettings;              // written always
    Optional<lx::SelfCalibrationSchedule> SelfCalibrationSchedule;  // written always
    OptionalUnsigned StandardModeCalibration;
    OptionalUnsigned KeyLock;
};

}  // namespace lx
