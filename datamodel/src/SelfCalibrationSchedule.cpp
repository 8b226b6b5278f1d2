/*
 * Reads and writes a self-calibration schedule element whose Type child carries a numeric Type
 * attribute, number children and a Timing text. Reading takes every number listed in kNumbers,
 * whatever the type. Writing emits only the numbers FieldsOfType picks for the type value, in its
 * order, so numbers that do not belong to the type are read but not written back.
 */
#include "lx/SelfCalibrationSchedule.h"

#include <vector>

#include "lx/DataRules.h"

namespace lx {

using namespace rules;

namespace {

const char kElement[] = "SelfCalibrationSchedule";

using Field = OptionalUnsigned SelfCalibrationSchedule::*;

// Pairs a child element name with a pointer to the schedule member it fills, so one loop can read
// or write any of them.
struct NumberField {
    const char* name;
    Field field;
};

using S = SelfCalibrationSchedule;

// Every number under "Type", in reading order.
const NumberField kNumbers[] = {
    {"IntervalMonth", &S::IntervalMonth}, {"IntervalWeek", &S::IntervalWeek},
    {"IntervalHour", &S::IntervalHour},   {"ThWeek", &S::ThWeek},
    {"Weekday", &S::Weekday},             {"Hour", &S::Hour},
    {"Minute", &S::Minute},               {"Year", &S::Year},
    {"Month", &S::Month},                 {"Day", &S::Day},
    {"MonthOfQuarter", &S::MonthOfQuarter}, {"MonthOfBiannual", &S::MonthOfBiannual},
};

// Single entries for FieldsOfType to combine; each name and member matches the same pair in
// kNumbers.
const NumberField kIntervalMonth{"IntervalMonth", &S::IntervalMonth};
const NumberField kIntervalWeek{"IntervalWeek", &S::IntervalWeek};
const NumberField kIntervalHour{"IntervalHour", &S::IntervalHour};
const NumberField kThWeek{"ThWeek", &S::ThWeek};
const NumberField kWeekday{"Weekday", &S::Weekday};
const NumberField kHour{"Hour", &S::Hour};
const NumberField kMinute{"Minute", &S::Minute};
const NumberField kYear{"Year", &S::Year};
const NumberField kMonth{"Month", &S::Month};
const NumberField kDay{"Day", &S::Day};
const NumberField kMonthOfQuarter{"MonthOfQuarter", &S::MonthOfQuarter};
const NumberField kMonthOfBiannual{"MonthOfBiannual", &S::MonthOfBiannual};

// The fields each schedule type writes, in order; other types write none.
std::vector<NumberField> FieldsOfType(uint32_t type) {
    // For example, type 2 writes IntervalWeek, Weekday, Hour and Minute, while types 3 and 31 both
    // write only IntervalHour. An unknown type such as 4 writes no numbers but still gets its Type
    // attribute and Timing.
    switch (type) {
        case 1: return {kIntervalMonth, kThWeek, kWeekday, kHour, kMinute};
        case 2: return {kIntervalWeek, kWeekday, kHour, kMinute};
        case 3: return {kIntervalHour};
        case 17: return {kYear, kMonth, kDay, kHour, kMinute};
        case 31: return {kIntervalHour};
        case 32: return {kHour, kMinute};
        case 33: return {kWeekday, kHour, kMinute};
        case 50: return {kThWeek, kWeekday, kHour, kMinute};
        case 51: return {kMonthOfQuarter, kThWeek, kWeekday, kHour, kMinute};
        case 52: return {kMonthOfBiannual, kThWeek, kWeekday, kHour, kMinute};
        case 53: return {kMonth, kThWeek, kWeekday, kHour, kMinute};
        default: return {};
    }
}

}  // namespace

bool SelfCalibrationSchedule::FromXML(XMLElement e) {
    if (!IsNamed(e, kElement)) return false;
    ReadVersionAttributes(e);
    XMLElement type = e.GetChild("Type");
    // Type counts as set only when the attribute read does not come back null.
    Type.isSet = !type.GetAttributeUnsigned("Type", Type.value).IsNull();
    for (const NumberField& f : kNumbers) ReadUnsigned(type, f.name, this->*f.field);
    ReadText(type, "Timing", Timing);
    return true;
}

XMLElement SelfCalibrationSchedule::ToXML(XMLNode parent) const {
    XMLElement e = WriteVersionAttributes(AppendElement(kElement, parent));
    // Without a type nothing goes under the element, not even Timing.
    if (!Type.isSet) return e;
    XMLElement type = e.AddChild("Type");
    type.SetAttributeUnsigned("Type", Type.value);
    for (const NumberField& f : FieldsOfType(Type.value)) WriteUnsigned(type, f.name, this->*f.field);
    WriteText(type, "Timing", Timing);
    return e;
}

}  // namespace lx
