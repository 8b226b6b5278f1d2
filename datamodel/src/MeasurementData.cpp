/*
 * Serialises measured colour patches as repeated Measurements elements. Each element holds up to
 * five "|"-separated lists: RGB and CMYK as unsigned values, and XYZ, CIELAB and PQR as signed
 * values. The element name comes from ElementName() rather than a file constant.
 */
#include "lx/MeasurementData.h"

#include "lx/DataRules.h"

namespace lx {

using namespace rules;

bool MeasurementData::FromXML(XMLElement e) {
    if (!IsNamed(e, ElementName())) return false;
    ReadVersionAttributes(e);
    Items.clear();
    ItemsSet = true;
    for (const XMLElement& patch : e.GetChildren("Measurements")) {
        MeasurementDataObject record;
        // Each list's lookup result marks whether it was found. Because the call comes before "||
        // any", every list is read even after one succeeds. A patch with none of the five lists is
        // skipped.
        bool any = !patch.GetChild("RGB").GetUnsignedList(record.RGB, "|").IsNull();
        any = !patch.GetChild("CMYK").GetUnsignedList(record.CMYK, "|").IsNull() || any;
        any = !patch.GetChild("XYZ").GetIntList(record.XYZ, "|").IsNull() || any;
        any = !patch.GetChild("CIELAB").GetIntList(record.CIELAB, "|").IsNull() || any;
        any = !patch.GetChild("PQR").GetIntList(record.PQR, "|").IsNull() || any;
        if (any) Items.push_back(std::move(record));
    }
    return true;
}

XMLElement MeasurementData::ToXML(XMLNode parent) const {
    XMLElement e = WriteVersionAttributes(AppendElement(ElementName(), parent));
    for (const MeasurementDataObject& r : Items) {
        // Only lists of the exact expected length are written: 3 values, or 4 for CMYK. For
        // example, an RGB list with 2 values is dropped. A record with no valid list produces no
        // element.
        bool rgb = r.RGB.size() == 3, cmyk = r.CMYK.size() == 4, xyz = r.XYZ.size() == 3,
             lab = r.CIELAB.size() == 3, pqr = r.PQR.size() == 3;
        if (!(rgb || cmyk || xyz || lab || pqr)) continue;
        XMLElement patch = e.AddChild("Measurements");
        if (rgb) patch.AddChildUnsignedList("RGB", r.RGB, "|");
        if (cmyk) patch.AddChildUnsignedList("CMYK", r.CMYK, "|");
        if (xyz) patch.AddChildIntList("XYZ", r.XYZ, "|");
        if (lab) patch.AddChildIntList("CIELAB", r.CIELAB, "|");
        if (pqr) patch.AddChildIntList("PQR", r.PQR, "|");
    }
    return e;
}

}  // namespace lx
