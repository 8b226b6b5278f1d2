#pragma once
// The colour-mode settings and calibration results that the profile code reads, from short
// rows: a wide-gamut display's profile data, a plain parameter setting and target, a policy.
#include <string>
#include <vector>

#include "lx/CalibrationModeResult.h"
#include "lx/ColorModeSettings.h"

namespace lxtest {

// One colour mode: its settings entry and, when withData, its calibration result.
struct ModeRow {
    std::string type;  // "Standard", "Calibration", "SyncSignal"
    unsigned index = 0;
    std::string name;
    unsigned availability = 1;
    bool policy = true;
    bool withData = true;
    // The policy's settings; an empty version is "2.2", an empty curve the type's usual one.
    std::string profileVersion = {};
    std::string toneCurve = {};
    bool reflectBlackLevels = false;
};

inline colour XYZColour(double X, double Y, double Z) {
    colour c{};
    c.X = X;
    c.Y = Y;
    c.Z = Z;
    return c;
}

// Profile data of a wide-gamut display with a D65 white of 200 cd/m2 and gamma 2.2 curves.
inline lx::ProfileData DisplayProfileData(const std::string& description) {
    lx::ProfileData d;
    d.Description = description;
    d.SetMeasuredXYZ(XYZColour(115.4, 59.4, 5.4), XYZColour(37.2, 125.4, 14.2), XYZColour(37.6, 15.0, 198.2),
                     XYZColour(190.094, 200.0, 217.766), XYZColour(0.19, 0.2, 0.218));
    lx::TargetCurve c;
    c.Type = "Formula";
    c.Value = 2200000;
    c.Present = true;
    d.RedTargetCurve = d.GreenTargetCurve = d.BlueTargetCurve = c;
    return d;
}

inline lx::ColorModeSettingsObject ModeEntry(const ModeRow& row) {
    lx::ColorModeSettingsObject m;
    m.Type = row.type;
    m.Index = row.index;
    m.Name = row.name;
    m.Availability = row.availability;
    lx::ParameterSetting p;
    p.Brightness = {"Candela", 200, true};
    p.WhitePoint = {"Fixed", 0, "D65", true};
    p.Gamma.isSet = true;
    p.Gamma.Type = "Value";
    p.Gamma.Value = 220;
    p.Gamut = {"Fixed", "sRGB", 0, true};
    m.ParameterSetting = p;
    lx::TargetSetting t;
    t.Gamma.isSet = true;
    t.Gamma.Red.Type = t.Gamma.Green.Type = t.Gamma.Blue.Type = "Formula";
    t.Gamma.Red.Formula = t.Gamma.Green.Formula = t.Gamma.Blue.Formula = 220;
    m.TargetSetting = t;
    if (row.policy) {
        lx::ProfilePolicy policy;
        policy.ProfileVersion = row.profileVersion.empty() ? "2.2" : row.profileVersion;
        // The monitor's front LUT is a table, so sync-signal profiles take table curves.
        policy.ToneCurve = !row.toneCurve.empty() ? row.toneCurve : row.type == "SyncSignal" ? "LUT" : "Gamma value";
        policy.ReflectBlackLevels = row.reflectBlackLevels;
        policy.Create3DLut = false;
        policy.CreateLuminanceTag = false;
        m.ProfilePolicy = policy;
    }
    return m;
}

inline lx::ColorModeSettings ModeSettings(const std::vector<ModeRow>& modes) {
    lx::ColorModeSettings s;
    for (const ModeRow& m : modes) s.Items.push_back(ModeEntry(m));
    s.ItemsSet = true;
    return s;
}
inline lx::CalibrationModeResult ModeResults(const std::string& product, const std::string& serial,
                                             const std::vector<ModeRow>& modes) {
    lx::CalibrationModeResult r;
    for (const ModeRow& m : modes) {
        if (!m.withData) continue;
        lx::CalibrationModeResultObject o;
        o.Type = m.type;
        o.Index = m.index;
        o.Name = m.name;
        o.ProfileData = DisplayProfileData(product + "(" + serial + ")_LX_" + m.name);
        r.Items.push_back(o);
    }
    r.ItemsSet = true;
    return r;
}

}  // namespace lxtest
