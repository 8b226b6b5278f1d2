#pragma once
// A monitor's recent self-calibration results as the management server receives them: one entry
// for the standard mode and one per colour mode that self-calibration covers. Never read back.
#include <cstdint>
#include <string>

#include "lx/DataObject.h"
#include "lx/MeasurementData.h"

namespace lx::orvane::data {

// One result; plain and copyable, no is-set flags: every value is written.
struct SelfCalibrationResultObject {
    bool StandardMode = false;  // the standard-mode entry; else a colour-mode entry
    uint32_t Index = 0;         // colour-mode entries only
    uint32_t Availability = 0;
    uint32_t TargetID = 0;      // colour-mode entries only
    std::string Date;
    uint32_t UsageTime = 0;
    uint32_t ResultCode = 0;
    lx::MeasurementData MeasurementData;  // colour-mode entries only

    bool operator==(const SelfCalibrationResultObject&) const = default;
};

// Writes no version attributes; the list's flag is not consulted.
class SelfCalibrationResult : public lx::DataArrayObject<SelfCalibrationResultObject> {
public:
    SelfCalibrationResult() : DataArrayObject(1, 0) {}
    // Reads nothing; always false.
    bool FromXML(XMLElement element) override;
    XMLElement ToXML(XMLNode parent) const override;
    bool operator==(const SelfCalibrationResult&) const = default;
};

// The reader of the records that are never read from XML: leaves everything as it is.
bool ReadNothing(XMLElement element);

}  // namespace lx::orvane::data
