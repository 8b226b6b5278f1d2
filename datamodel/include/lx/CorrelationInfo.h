#pragma once
// The reference sensor that the monitor's built-in sensor was correlated with, and when.
#include "lx/DataObject.h"

namespace lx {

class CorrelationInfo : public DataObject {
public:
    explicit CorrelationInfo(bool modelFlag = false) : DataObject(1, 0) { ModelFlag = modelFlag; }
    bool FromXML(XMLElement element) override;
    XMLElement ToXML(XMLNode parent) const override;
    bool operator==(const CorrelationInfo&) const = default;

    OptionalString ReferenceSensorID;
    OptionalString ReferenceSensorSerial;
    OptionalString CorrelationDate;
};

}  // namespace lx
