/*
 * Holds a monitor's measured standard-mode data: two measurement lists, the maximum white and
 * basic data, each with its own set flag.
 */
#pragma once
// The monitor's measured standard-mode data.
#include "lx/BasicData.h"
#include "lx/DataObject.h"
#include "lx/MeasurementData.h"

namespace lx {

class StandardModeResult : public DataObject {
public:
    // Defaults to version 3.1, with both version flags unset.
    StandardModeResult() : DataObject(3, 1) {}
    bool FromXML(XMLElement element) override;
    XMLElement ToXML(XMLNode parent) const override;
    bool operator==(const StandardModeResult&) const = default;

    Optional<lx::MeasurementData> MeasurementData;
    // Read and written under the element name "MeasurementDataSecondary".
    Optional<lx::MeasurementDataSecondary> MeasurementDataSecondary;
    OptionalUnsigned MaxWhite;  // hundredths of a cd/m2
    Optional<lx::BasicData> BasicData;
};

}  // namespace lx
