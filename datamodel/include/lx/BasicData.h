#pragma once
// The circumstances of one calibration or standard-mode measurement.
#include "lx/DataObject.h"

namespace lx {

class BasicData : public DataObject {
public:
    BasicData() : DataObject(3, 0) {}
    bool FromXML(XMLElement element) override;
    XMLElement ToXML(XMLNode parent) const override;
    bool operator==(const BasicData&) const = default;

    OptionalUnsigned UsageHours;
    OptionalUnsigned UsageMinutes;
    OptionalUnsigned ColorSensorID;
    OptionalString ColorSensorName;
    OptionalString ColorSensorSerial;
    OptionalUnsigned ColorSensorCorrection;
    OptionalUnsigned ReferenceColorSensorID;
    OptionalString ReferenceColorSensorName;
    OptionalString ReferenceColorSensorSerial;
    OptionalUnsigned ColorSensorCorrelationID;
    OptionalString ColorSensorCorrelationDate;
    OptionalUnsigned ColorSensorCorrelationMatrixID;
    OptionalString UseColorSensorCorrelationMatrix;
    OptionalUnsignedList CorrelationTargetWhite;  // written only with 3 values
    OptionalUnsignedList JustCalibratedWhite;     // written only with 3 values
    OptionalUnsigned ExCorrectionID;
    OptionalString ExCorrectionName;
    OptionalUnsigned BackLightLightingTime;
    OptionalString Software;
    OptionalString executedDate;
    OptionalUnsigned KZQPriority;
    // "Executor/Type". Set after a read exactly when the text is not empty; a missing element
    // leaves the previous text (and so its flag) in place.
    OptionalString Executor;
};

}  // namespace lx
