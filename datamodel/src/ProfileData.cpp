/*
 * Serialises a display profile: a description, measured XYZ triples for red, green, blue, white
 * and black, an optional Limited109 set of four triples, and three channel target curves. Triples
 * are stored as fixed-point unsigned lists. The Set and Get helpers convert them to and from
 * colour records using kFixedScale. Every triple, measured or Limited109, is a MeasuredXYZ element
 * told apart by its Color attribute. Each set has a Complete flag, which is computed on read and
 * decides on write whether the lists are emitted.
 */
#include "lx/ProfileData.h"

#include <cstring>

#include "lx/DataRules.h"

namespace lx {

using namespace rules;

namespace {

const char kElement[] = "ProfileData";

bool HasThree(const std::vector<uint32_t>& list) { return list.size() == 3; }

colour FromFixedList(const std::vector<uint32_t>& list) {
    colour record;
    // Zeroing first means a list shorter than three values yields an all-zero colour rather than
    // leftover data.
    std::memset(&record, 0, sizeof record);
    if (list.size() >= 3) {
        record.X = list[0] / kFixedScale;
        record.Y = list[1] / kFixedScale;
        record.Z = list[2] / kFixedScale;
    }
    return record;
}

}  // namespace

// Converts one colour's X, Y and Z, in that order, into a three-value fixed list at the caller's
// scale.
std::vector<uint32_t> XYZToFixedList(const colour& record, double scale) {
    return {ToFixedUnsigned(record.X, scale), ToFixedUnsigned(record.Y, scale), ToFixedUnsigned(record.Z, scale)};
}

std::vector<double> TargetCurve::GetLutValues() const {
    std::vector<double> values;
    values.reserve(Lut.size());
    // This undoes SetLutValues by dividing each stored integer by the same kFixedScale.
    for (uint32_t v : Lut) values.push_back(v / kFixedScale);
    return values;
}

void TargetCurve::SetLutValues(const std::vector<double>& values) {
    Lut.clear();
    Lut.reserve(values.size());
    for (double v : values) Lut.push_back(ToFixedUnsigned(v, kFixedScale));
}

void ReadTargetCurve(const std::string& name, XMLNode parent, TargetCurve& curve) {
    XMLElement e = parent.GetChild(name);
    // Present follows the element's existence. Type then decides how the text is read: a single
    // unsigned value for Formula, or a "|" list for Lut. Any other type reads no data but keeps
    // its Type.
    curve.Present = !e.IsNull();
    ReadAttributeValue(e, "Type", curve.Type);
    if (curve.Type == "Formula") {
        e.GetUnsigned(curve.Value);
    } else if (curve.Type == "Lut") {
        e.GetUnsignedList(curve.Lut, "|");
    }
}

XMLElement WriteTargetCurve(const std::string& name, XMLNode parent, const TargetCurve& curve) {
    XMLElement e;
    // Each branch adds exactly one child. A missing curve or an unrecognised Type gives a bare
    // element with no Type attribute, so such a Type is lost on a read-then-write. LStar gets the
    // attribute but no data.
    if (!curve.Present) {
        e = parent.AddChild(name);
    } else if (curve.Type == "Formula") {
        e = parent.AddChildUnsigned(name, curve.Value);
        e.SetAttribute("Type", curve.Type);
    } else if (curve.Type == "Lut") {
        e = parent.AddChildUnsignedList(name, curve.Lut, "|");
        e.SetAttribute("Type", curve.Type);
    } else if (curve.Type == "LStar") {
        e = parent.AddChild(name);
        e.SetAttribute("Type", curve.Type);
    } else {
        e = parent.AddChild(name);
    }
    return e;
}

void ProfileData::SetMeasuredXYZ(const colour& red, const colour& green, const colour& blue, const colour& white,
                                 const colour& black) {
    MeasuredXYZ.Red = XYZToFixedList(red, kFixedScale);
    MeasuredXYZ.Green = XYZToFixedList(green, kFixedScale);
    MeasuredXYZ.Blue = XYZToFixedList(blue, kFixedScale);
    MeasuredXYZ.White = XYZToFixedList(white, kFixedScale);
    MeasuredXYZ.Black = XYZToFixedList(black, kFixedScale);
    // The set is marked complete without checking the values, since each list built above has
    // exactly three entries.
    MeasuredXYZ.Complete = true;
}

void ProfileData::SetLimited109XYZ(const colour& red, const colour& green, const colour& blue, const colour& white) {
    Limited109XYZ.Red = XYZToFixedList(red, kFixedScale);
    Limited109XYZ.Green = XYZToFixedList(green, kFixedScale);
    Limited109XYZ.Blue = XYZToFixedList(blue, kFixedScale);
    Limited109XYZ.White = XYZToFixedList(white, kFixedScale);
    // The Limited109 set has no black entry. Clearing it keeps the list empty, and completeness
    // for this set ignores Black.
    Limited109XYZ.Black.clear();
    Limited109XYZ.Complete = true;
}

void ProfileData::GetMeasuredXYZ(colour& red, colour& green, colour& blue, colour& white, colour& black) const {
    red = FromFixedList(MeasuredXYZ.Red);
    green = FromFixedList(MeasuredXYZ.Green);
    blue = FromFixedList(MeasuredXYZ.Blue);
    white = FromFixedList(MeasuredXYZ.White);
    black = FromFixedList(MeasuredXYZ.Black);
}

void ProfileData::GetLimited109XYZ(colour& red, colour& green, colour& blue, colour& white, colour& black) const {
    red = FromFixedList(Limited109XYZ.Red);
    green = FromFixedList(Limited109XYZ.Green);
    blue = FromFixedList(Limited109XYZ.Blue);
    white = FromFixedList(Limited109XYZ.White);
    // Black is built from an empty list, so it always comes back as all zeros for the Limited109
    // set.
    black = FromFixedList({});
}

bool ProfileData::FromXML(XMLElement e) {
    if (!IsNamed(e, kElement)) return false;
    ReadVersionAttributes(e);
    ReadText(e, "Description", Description);

    struct Route {
        const char* colour;
        std::vector<uint32_t>* list;
    };
    // Maps each Color attribute value to the list it fills. Limited109 colours use the same
    // MeasuredXYZ element name as the measured ones.
    const Route routes[] = {
        {"Red", &MeasuredXYZ.Red},
        {"Green", &MeasuredXYZ.Green},
        {"Blue", &MeasuredXYZ.Blue},
        {"White", &MeasuredXYZ.White},
        {"Black", &MeasuredXYZ.Black},
        {"Limited109White", &Limited109XYZ.White},
        {"Limited109Red", &Limited109XYZ.Red},
        {"Limited109Green", &Limited109XYZ.Green},
        {"Limited109Blue", &Limited109XYZ.Blue},
    };
    for (const XMLElement& measured : e.GetChildren("MeasuredXYZ")) {
        std::string name;
        measured.GetAttribute("Color", name);
        for (const Route& route : routes) {
            // The first route whose name matches is used. Elements with an unmatched or missing
            // Color are ignored.
            if (name == route.colour) {
                measured.GetUnsignedList(*route.list, "|");
                break;
            }
        }
    }
    const XYZListSet& m = MeasuredXYZ;
    // A set is complete only when each of its lists holds exactly three values. For example, a
    // missing Black makes the whole measured set incomplete.
    MeasuredXYZ.Complete = HasThree(m.Red) && HasThree(m.Green) && HasThree(m.Blue) && HasThree(m.White) &&
                           HasThree(m.Black);
    const XYZListSet& l = Limited109XYZ;
    Limited109XYZ.Complete = HasThree(l.Red) && HasThree(l.Green) && HasThree(l.Blue) && HasThree(l.White);

    ReadTargetCurve("RedTargetCurve", e, RedTargetCurve);
    ReadTargetCurve("GreenTargetCurve", e, GreenTargetCurve);
    ReadTargetCurve("BlueTargetCurve", e, BlueTargetCurve);
    return true;
}

XMLElement ProfileData::ToXML(XMLNode parent) const {
    XMLElement e = WriteVersionAttributes(AppendElement(kElement, parent));
    WriteText(e, "Description", Description);

    const std::pair<const char*, const std::vector<uint32_t>*> measured[] = {
        {"Red", &MeasuredXYZ.Red},     {"Green", &MeasuredXYZ.Green}, {"Blue", &MeasuredXYZ.Blue},
        {"White", &MeasuredXYZ.White}, {"Black", &MeasuredXYZ.Black},
    };
    for (const auto& [name, list] : measured) {
        // All five measured elements are always written with their Color attribute. They are empty
        // when the set is incomplete, while the Limited109 elements appear only when complete.
        XMLElement child = MeasuredXYZ.Complete ? e.AddChildUnsignedList("MeasuredXYZ", *list, "|")
                                                : e.AddChild("MeasuredXYZ");
        child.SetAttribute("Color", name);
    }
    if (Limited109XYZ.Complete) {
        const std::pair<const char*, const std::vector<uint32_t>*> limited[] = {
            {"Limited109Red", &Limited109XYZ.Red},
            {"Limited109Green", &Limited109XYZ.Green},
            {"Limited109Blue", &Limited109XYZ.Blue},
            {"Limited109White", &Limited109XYZ.White},
        };
        for (const auto& [name, list] : limited) {
            e.AddChildUnsignedList("MeasuredXYZ", *list, "|").SetAttribute("Color", name);
        }
    }

    // The three target curves are always written, even when a curve is not Present.
    WriteTargetCurve("RedTargetCurve", e, RedTargetCurve);
    WriteTargetCurve("GreenTargetCurve", e, GreenTargetCurve);
    WriteTargetCurve("BlueTargetCurve", e, BlueTargetCurve);
    return e;
}

}  // namespace lx
