/*
 * Reads and writes a standard-mode result element holding two measurement sets, a MaxWhite number
 * and basic data, with each nested part handled by its own type through ReadNested and
 * WriteNested.
 */
#include "lx/StandardModeResult.h"

#include "lx/DataRules.h"

namespace lx {

using namespace rules;

namespace {
const char kElement[] = "StandardModeResult";
}

bool StandardModeResult::FromXML(XMLElement e) {
    if (!IsNamed(e, kElement)) return false;
    ReadVersionAttributes(e);
    ReadNested(e, "MeasurementData", MeasurementData);
    ReadNested(e, "MeasurementDataSecondary", MeasurementDataSecondary);
    ReadUnsigned(e, "MaxWhite", MaxWhite);
    ReadNested(e, "BasicData", BasicData);
    return true;
}

XMLElement StandardModeResult::ToXML(XMLNode parent) const {
    XMLElement e = WriteVersionAttributes(AppendElement(kElement, parent));
    // Nested parts are written only when set, so an unset part leaves no element.
    WriteNested(e, MeasurementData, When::IfSet);
    WriteNested(e, MeasurementDataSecondary, When::IfSet);
    WriteUnsigned(e, "MaxWhite", MaxWhite);
    WriteNested(e, BasicData, When::IfSet);
    return e;
}

}  // namespace lx
