#pragma once
// Measured colour patches: the device values shown and what a sensor measured.
#include <string>
#include <vector>

#include "lx/DataObject.h"

namespace lx {

// One patch. A list is written only at its length: 3 values, 4 for CMYK.
struct MeasurementDataObject {
    std::vector<uint32_t> RGB;
    std::vector<uint32_t> CMYK;
    std::vector<int32_t> XYZ;     // times 1000000
    std::vector<int32_t> CIELAB;
    std::vector<int32_t> PQR;     // times 1000000

    bool operator==(const MeasurementDataObject&) const = default;
};

class MeasurementData : public DataArrayObject<MeasurementDataObject> {
public:
    MeasurementData() : DataArrayObject(2, 0) {}
    bool FromXML(XMLElement element) override;
    XMLElement ToXML(XMLNode parent) const override;
    // The element name read and written.
    virtual std::string ElementName() const { return "MeasurementData"; }
    bool operator==(const MeasurementData&) const = default;
};

class MeasurementDataSecondary : public MeasurementData {
public:
    std::string ElementName() const override { return "MeasurementDataSecondary"; }
    bool operator==(const MeasurementDataSecondary&) const = default;
};

}  // namespace lx
