/*
 * Reads and writes a CandelaMap element holding two curves, Uniformity and Brightness. Each curve
 * is a "|"-separated unsigned list plus an UpdatedAt text. Both curves share the ReadCurve and
 * WriteCurve helpers.
 */
#include "lx/CandelaMap.h"

#include "lx/DataRules.h"

namespace lx {

using namespace rules;

namespace {

const char kElement[] = "CandelaMap";

void ReadCurve(const XMLElement& parent, const char* name, CandelaMap::Curve& curve) {
    XMLElement e = parent.GetChild(name);
    ReadValue(e, "Values", curve.Values);
    e.GetChild("UpdatedAt").GetText(curve.UpdatedAt);
    // A curve counts as set only when its value list is non-empty. Finding the element alone is
    // not enough.
    curve.isSet = !curve.Values.empty();
}

void WriteCurve(const XMLElement& parent, const char* name, const CandelaMap::Curve& curve) {
    XMLElement e = parent.AddChild(name);
    // The curve element is added before the check, so an unset curve still leaves an empty element
    // behind.
    if (!curve.isSet) return;
    e.AddChildUnsignedList("Values", curve.Values, "|");
    e.AddChildText("UpdatedAt", curve.UpdatedAt);
}

}  // namespace

bool CandelaMap::FromXML(XMLElement e) {
    if (!IsNamed(e, kElement)) return false;
    ReadVersionAttributes(e);
    ReadCurve(e, "Uniformity", Uniformity);
    ReadCurve(e, "Brightness", Brightness);
    return true;
}

XMLElement CandelaMap::ToXML(XMLNode parent) const {
    XMLElement e = WriteVersionAttributes(AppendElement(kElement, parent));
    WriteCurve(e, "Uniformity", Uniformity);
    WriteCurve(e, "Brightness", Brightness);
    return e;
}

}  // namespace lx
