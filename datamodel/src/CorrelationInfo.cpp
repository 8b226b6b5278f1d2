/*
 * Round-trips a CorrelationInfo element with three text children: the reference sensor's ID and
 * serial and the correlation date. A wrongly named element makes the read return false.
 */
#include "lx/CorrelationInfo.h"

#include "lx/DataRules.h"

namespace lx {

using namespace rules;

namespace {
const char kElement[] = "CorrelationInfo";
}

bool CorrelationInfo::FromXML(XMLElement e) {
    if (!IsNamed(e, kElement)) return false;
    ReadVersionAttributes(e);
    ReadText(e, "ReferenceSensorID", ReferenceSensorID);
    ReadText(e, "ReferenceSensorSerial", ReferenceSensorSerial);
    ReadText(e, "CorrelationDate", CorrelationDate);
    return true;
}

XMLElement CorrelationInfo::ToXML(XMLNode parent) const {
    XMLElement e = WriteVersionAttributes(AppendElement(kElement, parent));
    WriteText(e, "ReferenceSensorID", ReferenceSensorID);
    WriteText(e, "ReferenceSensorSerial", ReferenceSensorSerial);
    WriteText(e, "CorrelationDate", CorrelationDate);
    return e;
}

}  // namespace lx
