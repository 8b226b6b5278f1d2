#pragma once
// When the monitor calibrates itself. The schedule type is the numeric attribute of the one
// "Type" child; every other field is a child of that "Type" element. The writer writes only
// the fields the type uses, then Timing.
#include "lx/DataObject.h"

namespace lx {

class SelfCalibrationSchedule : public DataObject {
public:
    SelfCalibrationSchedule() : DataObject(1, 0) {}
    bool FromXML(XMLElement element) override;
    XMLElement ToXML(XMLNode parent) const override;
    bool operator==(const SelfCalibrationSchedule&) const = default;

    OptionalUnsigned Type;
    OptionalUnsigned IntervalMonth;
    OptionalUnsigned IntervalWeek;
    OptionalUnsigned IntervalHour;
    OptionalUnsigned ThWeek;
    OptionalUnsigned Weekday;
    OptionalUnsigned Hour;
    OptionalUnsigned Minute;
    OptionalUnsigned Year;
    OptionalUnsigned Month;
    OptionalUnsigned Day;
    OptionalUnsigned MonthOfQuarter;
    OptionalUnsigned MonthOfBiannual;
    OptionalString Timing;  // "PowerSave", "Immediate", ...
};

}  // namespace lx
