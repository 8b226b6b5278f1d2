#pragma once
// What the ICC profile of a colour mode is made from: measured primaries, white and black,
// an optional Limited109 set, and each channel's target tone curve. Values are fixed point,
// times 1000000.
#include <string>
#include <vector>

#include "colour_record.h"
#include "lx/DataObject.h"

namespace lx {

// X, Y, Z of the record, each 0 below zero, else trunc(v * scale + 0.5).
std::vector<uint32_t> XYZToFixedList(const colour& record, double scale);
inline std::vector<uint32_t> ScaleXYZToList(const colour& record, double scale) { return XYZToFixedList(record, scale); }

struct XYZListSet {
    std::vector<uint32_t> Red;
    std::vector<uint32_t> Green;
    std::vector<uint32_t> Blue;
    std::vector<uint32_t> White;
    std::vector<uint32_t> Black;  // unused in the Limited109 set
    bool Complete = false;        // after a read: each list in use holds exactly 3 values

    bool operator==(const XYZListSet&) const = default;
};

struct TargetCurve {
    std::string Type;  // "Formula", "Lut" or "LStar"
    uint32_t Value = 0;          // "Formula": the gamma times 1000000
    std::vector<uint32_t> Lut;   // "Lut": the table times 1000000
    bool Present = false;

    // The table as real numbers, and from real numbers (0 below zero, else trunc(v * 1e6 + 0.5)).
    std::vector<double> GetLutValues() const;
    void SetLutValues(const std::vector<double>& values);

    bool operator==(const TargetCurve&) const = default;
};

// Curve element under the parent: present when it exists; Type kept when the attribute is
// absent; the Type read decides whether Value or Lut is read.
void ReadTargetCurve(const std::string& name, XMLNode parent, TargetCurve& curve);
XMLElement WriteTargetCurve(const std::string& name, XMLNode parent, const TargetCurve& curve);

class ProfileData : public DataObject {
public:
    ProfileData() : DataObject(2, 0) {}
    bool FromXML(XMLElement element) override;
    XMLElement ToXML(XMLNode parent) const override;
    bool operator==(const ProfileData&) const = default;

    // Fills MeasuredXYZ from five records and marks it complete.
    void SetMeasuredXYZ(const colour& red, const colour& green, const colour& blue, const colour& white,
                        const colour& black);
    // Fills the Limited109 set from four records, empties its Black list and marks it complete.
    void SetLimited109XYZ(const colour& red, const colour& green, const colour& blue, const colour& white);
    // Records with X, Y, Z = the first three list values / 1000000 and every other double zero;
    // a list of fewer than three values gives a zero record. Black is zero for Limited109.
    void GetMeasuredXYZ(colour& red, colour& green, colour& blue, colour& white, colour& black) const;
    void GetLimited109XYZ(colour& red, colour& green, colour& blue, colour& white, colour& black) const;

    OptionalString Description;
    XYZListSet MeasuredXYZ;
    XYZListSet Limited109XYZ;
    TargetCurve RedTargetCurve;
    TargetCurve GreenTargetCurve;
    TargetCurve BlueTargetCurve;
};

}  // namespace lx
