// Profile data of standard and sync-signal colour modes: colorants, white and target curve
// from the mode's parameter setting, the monitor's native colours and the standard tables.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "HandBack.h"
#include "Internal.h"
#include "colour.h"
#include "lx/ColorModeSettings.h"
#include "lx/Matrix.h"
#include "lx/profile/Profile.h"
#include "voctl.h"

namespace lx::profile::detail {

namespace {

// Upper bound on the codes GetFineContrastList enumerates.
constexpr int kMaxFineContrastCodes = 256;
// Fine-contrast code that selects the paper curve when the mode interface is absent.
constexpr int kPaperCode = 34;

// Non-negative statuses and the info status both count as success; CheckStatus stops the build on
// anything else.
bool Succeeded(int status) { return status >= 0 || status == VOCTL_S_INFO; }

void CheckStatus(int status) {
    if (!Succeeded(status)) fail(IccProfErrorFailed);
}

// What a standard name or code selects of libcolour's tables.
struct Standard {
    const char* name;
    int code;
    bool white, gamut, curve;
};

// Names match exactly; white, gamut and curve say whether White, the gamut choice or Curve may use
// the entry, so D50 and D65 only pick a white, and PQ and HLG only a curve.
constexpr Standard kStandards[] = {
    {"Adobe RGB", 0, true, true, true}, {"sRGB", 1, true, true, true},     {"EBU", 2, true, true, true},
    {"REC709", 3, true, true, true},    {"REC1886", 4, true, true, true},  {"REC2020", 5, true, true, true},
    {"SMPTE-C", 6, true, true, true},   {"DCI", 7, true, true, true},      {"D50", 8, true, false, false},
    {"D65", 9, true, false, false},     {"PQ", 10, false, false, true},    {"HLG", 11, false, false, true},
};

// Fine-contrast code -> standard code.
constexpr struct {
    int fineContrast, code;
} kFineContrastStandards[] = {{32, 0}, {4, 1}, {19, 2}, {18, 3}, {20, 6}, {21, 7}};

const Standard* ByName(const std::string& name) {
    for (const Standard& s : kStandards)
        if (name == s.name) return &s;
    return nullptr;
}

const Standard* ByCode(int code) {
    for (const Standard& s : kStandards)
        if (s.code == code) return &s;
    return nullptr;
}

const Standard* ByFineContrast(int fineContrast) {
    for (const auto& e : kFineContrastStandards)
        if (e.fineContrast == fineContrast) return ByCode(e.code);
    return nullptr;
}

// The monitor and the mode being worked on.
struct ModeContext {
    const char* serial;
    const char* product;
    unsigned index;
    bool modeInterface;
    // fineContrastCode indexes this list by the mode index and fails when the list is too short
    // for it.
    std::vector<int> fineContrast;  // read only without the mode interface

    int fineContrastCode() const {
        if (index >= fineContrast.size()) fail(IccProfErrorFailed);
        return fineContrast[index];
    }
};

// What the name (mode interface) or the mode's fine-contrast code selects, when it selects
// something of the wanted kind.
template <class Wanted>
const Standard* Selected(const ModeContext& m, const std::string& name, Wanted wanted) {
    // With the mode interface, the setting's name is looked up; otherwise the name is ignored and
    // the mode's fine-contrast code decides. An entry lacking the wanted flag gives null, e.g.
    // "D50" asked for a gamut.
    const Standard* s = m.modeInterface ? ByName(name) : ByFineContrast(m.fineContrastCode());
    return s && wanted(*s) ? s : nullptr;
}

colour Chromaticity(double x, double y) {
    colour c{};
    c.x = x;
    c.y = y;
    return c;
}

// When VoCtrlSupportedKZQPriority is false, brightness is in candela and at least two native sets
// exist, 650 or more picks the first set and less the second (e.g. 300 picks index 1); otherwise
// the single system chromaticity is read.
VoSystemChromaticity NativeColours(const ModeContext& m, const ParameterSetting& p) {
    VoSystemChromaticity native{};
    const int count = VoCtrlGetSystemChromaticityAllCount(m.serial, m.product);
    if (!VoCtrlSupportedKZQPriority(m.serial, m.product) && p.Brightness.Type == "Candela" && count >= 2) {
        std::vector<VoSystemChromaticity> all(static_cast<size_t>(count));
        CheckStatus(VoCtrlGetSystemChromaticityAll(m.serial, m.product, all.data(), count));
        native = all[p.Brightness.Value >= 650 ? 0 : 1];
    } else {
        CheckStatus(VoCtrlGetSystemChromaticity(m.serial, m.product, &native));
    }
    return native;
}

// Chromaticity starts as the native white; a Temperature setting converts the temperature to xy,
// D65_CRT reads the monitor's own value, and a selected standard with a white replaces it only
// when the table lookup succeeds.
colour White(const ModeContext& m, const ParameterSetting& p, const colour& nativeWhite) {
    double x = nativeWhite.x, y = nativeWhite.y;
    if (p.WhitePoint.Type == "Temperature") {
        colour t{};
        t.temperature = static_cast<int32_t>(p.WhitePoint.Temperature);
        Colour_tmp2xy(&t);
        x = t.x;
        y = t.y;
    } else if (p.WhitePoint.Fixed == "D65_CRT") {
        CheckStatus(VoCtrlGetD65CRTColor(m.serial, m.product, &x, &y));
    } else if (const Standard* s = Selected(m, p.WhitePoint.Fixed, [](const Standard& s) { return s.white; })) {
        double sx = x, sy = y;
        if (Colour_getStandardWhitePointValue(s->code, &sx, &sy) >= 0) {
            x = sx;
            y = sy;
        }
    }
    colour white = Chromaticity(x, y);
    // Y is the candela brightness, or 100 for any other brightness type, and X and Z are then
    // derived from x, y and Y.
    white.Y = p.Brightness.Type == "Candela" ? p.Brightness.Value : 100.0;
    Colour_Yxy2XYZ_UsingOneStruct(&white);
    return white;
}

// Colorant X, Y, Z from chromaticities so that red + green + blue is the white.
void Colorants(colour* primaries[3], const colour& white) {
    // Columns hold each primary's x, y and z = 1 − x − y; solving m s = white gives one scale per
    // primary, and X, Y, Z are s times those chromaticities, so the three columns add up to the
    // white.
    Matrix m(3, 3);
    for (int j = 0; j < 3; ++j) {
        m(0, j) = primaries[j]->x;
        m(1, j) = primaries[j]->y;
        m(2, j) = 1 - primaries[j]->x - primaries[j]->y;
    }
    bool ok = false;
    const Matrix inv = m.inverse(ok);
    // Primaries lying on one line in xy make m singular and fail.
    if (!ok) fail(IccProfErrorFailed);
    Matrix w(3, 1);
    w(0, 0) = white.X;
    w(1, 0) = white.Y;
    w(2, 0) = white.Z;
    const Matrix s = inv.multiply(w);
    for (int j = 0; j < 3; ++j) {
        primaries[j]->X = s(j, 0) * m(0, j);
        primaries[j]->Y = s(j, 0) * m(1, j);
        primaries[j]->Z = s(j, 0) * m(2, j);
    }
}

// A 2.2 power curve lifted to the paper's black level.
std::vector<double> PaperCurve() {
    std::vector<double> t(256);
    for (size_t i = 0; i < t.size(); ++i)
        t[i] = 0.0105655973094584 + 0.9894344026905416 * std::pow(static_cast<double>(i) / 255.0, 2.2);
    // The ends are pinned: the first two entries stay at the lift, index 2 takes its own fixed
    // value, and the top entry is exactly 1.
    t[0] = 0.0105655973094584;
    t[1] = 0.0105655973094584;
    t[2] = 0.0105963112551254;
    t[255] = 1.0;
    return t;
}

// Table size follows the front LUT size for the native bit depth when that depth query succeeds,
// else 256; a size outside 2 to 1024 or a failed table lookup gives an empty curve.
std::vector<double> StandardCurve(const ModeContext& m, int code) {
    int size = 256;
    int depth = 0;
    if (Succeeded(VoCtrlGetNativeLUTBitDepth(m.serial, m.product, &depth)))
        size = VoCtrlGetFrontLUTSize(m.serial, m.product, depth);
    if (size < 2 || size > 1024) return {};
    std::vector<double> t(static_cast<size_t>(size));
    if (Colour_getStandardLut(t.data(), size, code) < 0) return {};
    return t;
}

// A Value gamma becomes a Formula with the gamma scaled by 10^4 and rounded, e.g. 220 gives
// 2200000, which BuildToneCurve reads as 2.2; a Fixed gamma becomes a Lut; any other type leaves
// the curve not present.
TargetCurve Curve(const ModeContext& m, const ParameterSetting& p) {
    TargetCurve curve;
    if (p.Gamma.Type == "Value") {
        curve.Type = "Formula";
        curve.Value = static_cast<uint32_t>(p.Gamma.Value / 100.0 * 1000000.0 + 0.5);
        curve.Present = true;
    } else if (p.Gamma.Type == "Fixed") {
        // Paper is chosen by name with the mode interface, otherwise by fine-contrast code; when
        // it is not paper, a missing standard with a curve fails.
        const bool paper = m.modeInterface ? p.Gamma.Fixed == "Paper" : m.fineContrastCode() == kPaperCode;
        std::vector<double> values;
        if (paper) {
            values = PaperCurve();
        } else {
            const Standard* s = Selected(m, p.Gamma.Fixed, [](const Standard& s) { return s.curve; });
            if (!s) fail(IccProfErrorFailed);
            values = StandardCurve(m, s->code);
        }
        curve.Type = "Lut";
        curve.SetLutValues(values);
        curve.Present = true;
    }
    return curve;
}

}  // namespace

// The first mode whose index is the one asked for.
std::optional<ColorModeSettingsObject> FindColorModeByIndex(const ColorModeSettings& settings, unsigned index) {
    // Modes without a set index never match, and with duplicate indices the first in Items wins.
    for (const ColorModeSettingsObject& mode : settings.Items)
        if (mode.Index.isSet && mode.Index.value == index) return mode;
    return std::nullopt;
}

// Codes are collected in enumeration order until the first negative status or 256 entries.
std::vector<int> GetFineContrastList(const char* serial, const char* product) {
    std::vector<int> codes;
    for (int i = 0; i < kMaxFineContrastCodes; ++i) {
        int code = -1;
        if (VoCtrlEnumFineContrast(serial, product, i, &code) < 0) break;
        codes.push_back(code);
    }
    return codes;
}

// Keeps a target chromaticity inside the triangle a, b, c: inside points pass unchanged, outside
// points move to the foot of the perpendicular on the first edge (in BC, CA, AB order) that they
// lie beyond and whose span holds that foot, and otherwise to the nearest vertex.
colour ClipPrimaryToGamut(const colour& target, const colour& a, const colour& b, const colour& c) {
    struct P {
        double x, y;
    };
    const P p{target.x, target.y}, v[3] = {{a.x, a.y}, {b.x, b.y}, {c.x, c.y}};
    auto cross = [](P o, P s, P t) { return (s.x - o.x) * (t.y - o.y) - (t.x - o.x) * (s.y - o.y); };

    // Crossing test for a winding number: an upward edge crossing with the point to its left adds
    // one, a downward crossing with the point to its right subtracts one, and a non-zero count
    // means inside.
    int winding = 0;
    for (int i = 0; i < 3; ++i) {
        const P s = v[i], t = v[(i + 1) % 3];
        if (s.y <= p.y) {
            if (t.y > p.y && cross(s, t, p) > 0) ++winding;
        } else if (t.y <= p.y && cross(s, t, p) < 0) {
            --winding;
        }
    }
    if (winding != 0) return Chromaticity(p.x, p.y);

    // The edges BC, CA, AB, each with the vertex opposite it.
    const int edges[3][3] = {{1, 2, 0}, {2, 0, 1}, {0, 1, 2}};
    for (const auto& e : edges) {
        const P s = v[e[0]], t = v[e[1]], opposite = v[e[2]];
        // u is the foot's position along the edge, 0 at s and 1 at t; a zero-length edge from two
        // equal vertices is skipped.
        const double dx = t.x - s.x, dy = t.y - s.y, len2 = dx * dx + dy * dy;
        if (len2 == 0) continue;
        const double u = ((p.x - s.x) * dx + (p.y - s.y) * dy) / len2;
        // The point is beyond this edge when it and the opposite vertex lie on different sides, or
        // either lies on the edge's line.
        const bool away = cross(s, t, p) * cross(s, t, opposite) <= 0;
        if (away && u >= 0 && u <= 1) return Chromaticity(s.x + u * dx, s.y + u * dy);
    }

    double d[3];
    for (int i = 0; i < 3; ++i) d[i] = (p.x - v[i].x) * (p.x - v[i].x) + (p.y - v[i].y) * (p.y - v[i].y);
    // Ties go to the lower index.
    const int nearest = d[0] <= d[1] && d[0] <= d[2] ? 0 : d[1] <= d[2] ? 1 : 2;
    return Chromaticity(v[nearest].x, v[nearest].y);
}

// Parses the settings, finds the mode by index, then builds profile data from the monitor's native
// colours: a white from White, native or standard primaries, colorants from Colorants, a zero
// black, and one target curve for all three channels. Any failing step ends it through fail.
std::string StandardModeProfileData(const char* serial, const char* product, const char* settingsText,
                                    unsigned index) {
    ColorModeSettings settings;
    settings.FromXMLString(settingsText ? settingsText : "");
    const std::optional<ColorModeSettingsObject> mode = FindColorModeByIndex(settings, index);
    if (!mode) fail(IccProfErrorFailed);
    const ParameterSetting& p = mode->ParameterSetting.value;

    // Without the mode interface, the fine-contrast list is read once here for every later
    // Selected call.
    ModeContext m{serial, product, index, VoCtrlSupportedMode(serial, product) != 0, {}};
    if (!m.modeInterface) m.fineContrast = GetFineContrastList(serial, product);

    const VoSystemChromaticity native = NativeColours(m, p);
    ProfileData data;
    // The description reuses the profile file-name form, without the extension.
    data.Description = ProfileName(product, serial, mode->Name.value);

    const colour white = White(m, p, native.white);
    colour red = Chromaticity(native.red.x, native.red.y);
    colour green = Chromaticity(native.green.x, native.green.y);
    colour blue = Chromaticity(native.blue.x, native.blue.y);
    if (const Standard* s = Selected(m, p.Gamut.Fixed, [](const Standard& s) { return s.gamut; })) {
        colour sr{}, sg{}, sb{}, sw{};
        // A failed gamut lookup keeps the native primaries; Clipping 1 takes the standard
        // primaries as they are, and any other value pulls each one into the native triangle.
        if (Colour_getStandardRGBWgamutValue(s->code, &sr, &sg, &sb, &sw) >= 0) {
            if (p.Gamut.Clipping == 1) {
                red = Chromaticity(sr.x, sr.y);
                green = Chromaticity(sg.x, sg.y);
                blue = Chromaticity(sb.x, sb.y);
            } else {
                red = ClipPrimaryToGamut(sr, native.red, native.green, native.blue);
                green = ClipPrimaryToGamut(sg, native.red, native.green, native.blue);
                blue = ClipPrimaryToGamut(sb, native.red, native.green, native.blue);
            }
        }
    }
    colour* primaries[3] = {&red, &green, &blue};
    Colorants(primaries, white);
    // The black is all zero.
    const colour black{};
    data.SetMeasuredXYZ(red, green, blue, white, black);

    const TargetCurve curve = Curve(m, p);
    data.RedTargetCurve = curve;
    data.GreenTargetCurve = curve;
    data.BlueTargetCurve = curve;
    return data.ToXMLString(false);
}

}  // namespace lx::profile::detail

namespace lx::profile {

// A null serial or product returns 1 without building; otherwise the built text goes out through
// HandBackData, and failures inside are handled by guard.
int CreateProfileDataForStandardMode(const char* serial, const char* product, const char* colorModeSettings,
                                     unsigned index, char* buffer, unsigned long* length) {
    return detail::guard([&] {
        if (!serial || !product) return 1;
        const std::string text = detail::StandardModeProfileData(serial, product, colorModeSettings, index);
        return detail::HandBackData(text, buffer, length);
    });
}

// Only a description is filled; a null length, unparsable settings or a missing index return 1,
// and a null serial or product becomes empty in the name.
int CreateProfileDataForSyncSignalMode(const char* serial, const char* product, const char* colorModeSettings,
                                       unsigned index, char* buffer, unsigned long* length) {
    return detail::guard([&] {
        if (!length) return 1;
        ColorModeSettings settings;
        if (!settings.FromXMLString(colorModeSettings ? colorModeSettings : "")) return 1;
        const std::optional<ColorModeSettingsObject> mode = detail::FindColorModeByIndex(settings, index);
        if (!mode) return 1;
        ProfileData data;
        data.Description = detail::ProfileName(product, serial, mode->Name.value);
        return detail::HandBackData(data.ToXMLString(false), buffer, length);
    });
}

}  // namespace lx::profile
