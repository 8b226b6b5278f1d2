// ICC profiles of calibration and standard modes through the library's exports, read back by
// the ICC library, Little CMS and iccdump.
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FileSizeLimit.h"
#include "IccProf.h"
#include "ProfileReaders.h"
#include "ProfileTexts.h"
#include "TempDir.h"
#include "lx/ParameterSetting.h"
#include "lx/ProfileData.h"
#include "lx/ProfilePolicy.h"
#include "lx/TargetSetting.h"
#include "lx/profile/Profile.h"

namespace fs = std::filesystem;
using namespace lx::profile;
using lxtest::XYZ;

namespace {

// A measured display: wide-gamut colorants, a D65 white of whiteY cd/m2 and a small black.
struct Display {
    // Also sets the scale s = whiteY / 100 that Text applies to every colorant and the white. The
    // cases use 200, 1000, 0.2 and 0.
    double whiteY = 200;
    // Text writes the black as (0.95, 1, 1.09) times this, so the default gives (0.19, 0.2,
    // 0.218).
    double blackY = 0.2;
    // Copied into the curve Type of all three channels. Only "Lut" makes Text fill a table of
    // lutSize values.
    std::string curveType = "Formula";
    uint32_t gamma = 2200000;
    size_t lutSize = 256;
    // When set, Text also records a second set of colorants through SetLimited109XYZ. Only the CAL
    // case with OptimizeForLimited109 expects them to reach the profile.
    bool limited109 = false;
    // When set, blue becomes red plus green, so the colorant matrix is singular. The case with
    // this display expects the library to return 1.
    bool collinear = false;

    // Serialises the display as the ProfileData XML that Create passes as its data argument.
    std::string Text() const {
        lx::ProfileData d;
        d.Description = "PX3301(12345678)_LX_Test";
        // Scaling colorants given for a white of Y 100 keeps every chromaticity and moves only
        // luminance. A whiteY of 0 makes every colorant zero, the "zero white" case.
        const double s = whiteY / 100.0;
        colour red = XYZ(57.7 * s, 29.7 * s, 2.7 * s), green = XYZ(18.6 * s, 62.7 * s, 7.1 * s);
        colour blue = XYZ(18.8 * s, 7.5 * s, 99.1 * s);
        // The sum of two colorants lies in their plane, so the three are linearly dependent.
        if (collinear) blue = XYZ(red.X + green.X, red.Y + green.Y, red.Z + green.Z);
        d.SetMeasuredXYZ(red, green, blue, XYZ(95.047 * s, 100.0 * s, 108.883 * s),
                         XYZ(0.95 * blackY, blackY, 1.09 * blackY));
        if (limited109)
            d.SetLimited109XYZ(XYZ(41 * s, 21 * s, 2 * s), XYZ(36 * s, 72 * s, 12 * s), XYZ(18 * s, 7 * s, 95 * s),
                               XYZ(95.047 * s, 100.0 * s, 108.883 * s));
        lx::TargetCurve c;
        c.Type = curveType;
        c.Value = gamma;
        if (curveType == "Lut") {
            std::vector<double> v(lutSize);
            // A pure 2.2 power over [0, 1]. For 1024 entries, entry 512 is (512 / 1023)^2.2, about
            // 0.2181.
            for (size_t i = 0; i < lutSize; ++i) v[i] = std::pow(static_cast<double>(i) / (lutSize - 1), 2.2);
            c.SetLutValues(v);
        }
        c.Present = true;
        // All three channels share one curve, so checks of the red TRC stand for every channel.
        d.RedTargetCurve = d.GreenTargetCurve = d.BlueTargetCurve = c;
        return d.ToXMLString(false);
    }
};

// Version and tone pass through as text. In the cases, reflect goes with a reflected black and
// lumi with a written luminance tag.
std::string Policy(const std::string& version, const std::string& tone, bool reflect = false, bool lumi = false) {
    return lxtest::PolicyText(version, tone, reflect, lumi);
}

// CAL: the red curve type (HLG, PQ or another), the gamut replacement, Limited109.
std::string Target(const std::string& redType = "Formula", uint32_t hlgGamma = 0, const std::string& clipping = "",
                   uint32_t gamutClipping = 0, bool limited109 = false) {
    lx::TargetSetting t;
    t.ModelFlag = true;
    t.Gamma.isSet = true;
    // Every channel takes redType, while only Red gets the Formula value 220.
    t.Gamma.Red.Type = t.Gamma.Green.Type = t.Gamma.Blue.Type = redType;
    t.Gamma.Red.Formula = 220;
    t.Gamma.HLGSystemGamma = hlgGamma;
    t.Gamma.PQHLGClipping = clipping;
    t.Gamut.isSet = true;
    // Chromaticities are in units of 1/10000, so red is x 0.64, y 0.33: the sRGB primaries that
    // the GamutClipping 1 case expects after adaptation.
    t.Gamut.Red = {6400, 3300};
    t.Gamut.Green = {3000, 6000};
    t.Gamut.Blue = {1500, 600};
    // Clipping 0 keeps the measured primaries and 1 takes these six values, as the two CAL gamut
    // cases check.
    t.Gamut.Clipping = gamutClipping;
    // Assigned only when asked, so the other CAL cases leave the option absent.
    if (limited109) t.OptimizeForLimited109 = std::string("true");
    return t.ToXMLString(false);
}

// STD: Gamma "Fixed" with the name and its HDR values, else a plain gamma value.
std::string Parameters(const std::string& fixed = "", uint32_t hlgGamma = 0, const std::string& clipping = "") {
    lx::ParameterSetting p;
    p.ModelFlag = true;
    p.Brightness = {"Candela", 200, true};
    p.WhitePoint = {"Fixed", 0, "D65", true};
    p.Gamma.isSet = true;
    // An empty name selects a plain gamma value of 220, used by most cases. A name such as PQ or
    // HLG selects a Fixed gamma, for which hlgGamma and clipping matter.
    if (fixed.empty()) {
        p.Gamma.Type = "Value";
        p.Gamma.Value = 220;
    } else {
        p.Gamma.Type = "Fixed";
        p.Gamma.Fixed = fixed;
    }
    p.Gamma.PQHLGClipping = clipping;
    p.Gamma.HLGSystemGamma = hlgGamma;
    p.Gamut = {"Fixed", "sRGB", 0, true};
    // Set to 1 in every STD setting, so "STD never uses Limited109" shows STD ignores the
    // Limited109 colorants despite it.
    p.Limited109Setting = 1u;
    return p.ToXMLString(false);
}

// Holds an IccProf handle for one file. h stays 0 when opening fails: the loop asserts on it and
// the destructor then skips closing.
struct Opened {
    int h = 0;
    explicit Opened(const std::string& path) { IccProfOpen(path.c_str(), &h); }
    ~Opened() {
        if (h) IccProfClose(h);
    }
    // Calls one of the XYZ getters and returns its three values in order. A failing getter records
    // a test failure and leaves zeros.
    std::array<double, 3> xyz(IccProfError (*get)(int, double*, double*, double*)) const {
        std::array<double, 3> v{};
        EXPECT_EQ(get(h, &v[0], &v[1], &v[2]), IccProfNoError);
        return v;
    }
    // The number of entries in the red TRC tag. It stays 0 if the call fills nothing.
    int trcCount() const {
        int count = 0;
        uint32_t type = 0;
        IccProfGetRedTRCtagInfo(h, &count, &type);
        return count;
    }
};

// The Bradford adaptation from a white to the ICC's D50 (0.9642, 1, 0.8249), row-major.
std::array<double, 9> BradfordToD50(double X, double Y, double Z) {
    // The Bradford cone-response matrix. inv is its inverse, used to return from cone space.
    const double m[3][3] = {{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}};
    const double inv[3][3] = {{0.9869929, -0.1470543, 0.1599627},
                              {0.4323053, 0.5183603, 0.0492912},
                              {-0.0085287, 0.0400428, 0.9684867}};
    auto cone = [&](double x, double y, double z, int i) { return m[i][0] * x + m[i][1] * y + m[i][2] * z; };
    double scale[3];
    // Each cone's gain is the D50 response over the source white's, with that white normalised to
    // Y 1. For D65 the first gain is 0.99632 / 0.94143, about 1.058.
    for (int i = 0; i < 3; ++i) scale[i] = cone(0.9642, 1.0, 0.8249, i) / cone(X / Y, 1.0, Z / Y, i);
    std::array<double, 9> out{};
    // out = inv · diag(scale) · m, written row-major, the order in which the test compares it with
    // the chad tag.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k) out[3 * r + c] += inv[r][k] * scale[k] * m[k][c];
    return out;
}

enum class Mode { CAL, STD };

int Create(Mode mode, const std::string& path, const std::string& data, const std::string& policy,
           const std::string& setting, int tenBit) {
    // Returns the export's code unchanged. The cases expect 0 for a written profile and 1 or 5 for
    // a refusal.
    return mode == Mode::CAL ? CreateICCProfileForCAL(path.c_str(), data.c_str(), policy.c_str(), setting.c_str(), tenBit)
                             : CreateICCProfileForSTD(path.c_str(), data.c_str(), policy.c_str(), setting.c_str(), tenBit);
}

class ProfileCreation : public ::testing::Test {
protected:
    // Each test gets its own temporary directory; path names a .icc file inside it.
    lxtest::TempDir dir{"lxcommon-icc"};
    std::string path(const std::string& name) const { return (dir / (name + ".icc")).string(); }

    // The red colorant of the plain profile of this display (the reference for the gamut cases).
    std::array<double, 3> plainRed(const Display& d) {
        const std::string p = path("plain");
        // An STD profile with a plain 2.2 gamma. The gamut and Limited109 cases compare their red
        // with it within 1e-6 or by more than 0.01.
        EXPECT_EQ(Create(Mode::STD, p, d.Text(), Policy("2.2", "Gamma value"), Parameters(), 0), 0);
        return Opened(p).xyz(IccProfGetRedXYZtag);
    }
};

}  // namespace

TEST_F(ProfileCreation, WrittenProfilesAsTheirInputsSay) {
    // Computed before the table so the gamut and Limited109 cases can capture it by value.
    const std::array<double, 3> plain = plainRed(Display{});
    Display limited;
    limited.limited109 = true;
    Display lut1024;
    lut1024.curveType = "Lut";
    lut1024.lutSize = 1024;
    Display bright;
    bright.whiteY = 1000;
    Display lstar;
    lstar.curveType = "LStar";

    // result is the expected return code. check runs only when result is 0, may be null, and takes
    // the path for checks that reopen the file.
    struct Case {
        const char* name;
        Mode mode;
        Display display;
        std::string policy, setting;
        int tenBit;
        int result;
        std::function<void(const Opened&, const std::string& path)> check;
    };
    const Case cases[] = {
        {"version 2.2: text desc and cprt", Mode::STD, {}, Policy("2.2", "Gamma value"), Parameters(), 0, 0,
         [](const Opened& o, const std::string&) {
             double v = 0;
             IccProfGetVersion(o.h, &v);
             EXPECT_NEAR(v, 2.2, 1e-6);
             char text[256] = {};
             ASSERT_EQ(IccProfV2GetDESCtag(o.h, text), IccProfNoError);
             EXPECT_STREQ(text, "PX3301(12345678)_LX_Test");
             ASSERT_EQ(IccProfV2GetCPRTtag(o.h, text), IccProfNoError);
             // rfind at position 0 tests for a prefix, so the year after it is not pinned.
             EXPECT_EQ(std::string(text).rfind("Copyright (c) 20", 0), 0u) << text;
             EXPECT_NE(std::string(text).find(" Lumivex"), std::string::npos);
             uint32_t cmm = 0, creator = 0;
             IccProfGetCMMType(o.h, &cmm);
             IccProfGetCreator(o.h, &creator);
             EXPECT_EQ(cmm, IccProfStrToSig("MSFT"));
             EXPECT_EQ(creator, IccProfStrToSig("Dorv"));
             double g = 0;
             // A Gamma value tone writes a TRC readable as a single exponent, here 2.2 within
             // 0.01.
             EXPECT_EQ(IccProfGetRedTRCtagGamma(o.h, &g), IccProfNoError);
             EXPECT_NEAR(g, 2.2, 1e-2);
         }},
        {"version 4.2: two desc records, one cprt", Mode::STD, {}, Policy("4.2", "Parametric"), Parameters(), 0, 0,
         [](const Opened& o, const std::string&) {
             double v = 0;
             IccProfGetVersion(o.h, &v);
             EXPECT_NEAR(v, 4.2, 1e-6);
             int desc = 0, cprt = 0;
             IccProfV4GetNumDESCtag(o.h, &desc);
             IccProfV4GetNumCPRTtag(o.h, &cprt);
             EXPECT_EQ(desc, 2);
             EXPECT_EQ(cprt, 1);
             char text[256] = {};
             // In-out: the buffer's size on entry.
             unsigned length = sizeof text;
             ASSERT_EQ(IccProfV4GetDESCtagByLangUTF8(o.h, 0x6A61, 0x4A50, text, &length), IccProfNoError);
             EXPECT_STREQ(text, "PX3301(12345678)_LX_Test");
         }},
        {"lumi of factor 1.0 is the white Y", Mode::STD, bright, Policy("2.2", "Gamma value", false, true),
         Parameters(), 0, 0, [](const Opened& o, const std::string&) {
             // With lumi set and a factor of 1.0, the luminance tag's Y is whiteY, here 1000.
             EXPECT_NEAR(o.xyz(IccProfGetLUMItag)[1], 1000, 0.01);
         }},
        {"lumi with PQ_300 is capped", Mode::STD, bright, Policy("2.2", "Gamma value", false, true),
         Parameters("PQ", 0, "PQ_300"), 0, 0, [](const Opened& o, const std::string&) {
             // PQ_300 clipping replaces the display's 1000 with the fixed cap this case expects.
             EXPECT_NEAR(o.xyz(IccProfGetLUMItag)[1], 32767, 0.01);
         }},
        {"CAL lumi with PQ_1000", Mode::CAL, {}, Policy("2.2", "Gamma value", false, true),
         Target("PQ", 0, "PQ_1000"), 0, 0, [](const Opened& o, const std::string&) {
             // 200, the default whiteY, times the factor this case expects for PQ_1000 clipping.
             EXPECT_NEAR(o.xyz(IccProfGetLUMItag)[1], 200 * 9.921321198668146, 0.01);
         }},
        {"1024-value Lut with the 10-bit flag", Mode::STD, lut1024, Policy("2.2", "LUT"), Parameters(), 1, 0,
         [](const Opened& o, const std::string&) { EXPECT_EQ(o.trcCount(), 1024); }},
        {"1024-value Lut without it", Mode::STD, lut1024, Policy("2.2", "LUT"), Parameters(), 0, 5, nullptr},
        {"LStar table with the black", Mode::STD, lstar, Policy("4.2", "LUT", true), Parameters(), 0, 0,
         [](const Opened& o, const std::string&) {
             EXPECT_EQ(o.trcCount(), 256);
             double first = -1;
             IccProfGetRedTRCtagEntry(o.h, 0, &first);
             // With the black reflected, the table starts at black over white: 0.2 / 200 = 0.001.
             EXPECT_NEAR(first, 0.2 / 200, 1e-4);
         }},
        {"version 2.0 is refused", Mode::STD, {}, Policy("2.0", "Gamma value"), Parameters(), 0, 5, nullptr},
        {"unknown tone kind", Mode::STD, {}, Policy("2.2", "Gamma"), Parameters(), 0, 5, nullptr},
        {"policy that does not parse", Mode::STD, {}, "<ProfilePolicy", Parameters(), 0, 5, nullptr},
        {"Parametric refuses LStar", Mode::STD, lstar, Policy("2.2", "Parametric"), Parameters(), 0, 5, nullptr},
        {"CAL GamutClipping 0 keeps the measured primaries", Mode::CAL, {}, Policy("2.2", "Gamma value"),
         Target("Formula", 0, "", 0), 0, 0, [plain](const Opened& o, const std::string&) {
             const auto red = o.xyz(IccProfGetRedXYZtag);
             // Within 1e-6 of the STD reference, so CAL with Clipping 0 writes the same red
             // colorant.
             for (int i = 0; i < 3; ++i) EXPECT_NEAR(red[i], plain[i], 1e-6);
         }},
        {"CAL GamutClipping 1 takes the six values", Mode::CAL, {}, Policy("2.2", "Gamma value"),
         Target("Formula", 0, "", 1), 0, 0, [plain](const Opened& o, const std::string&) {
             const auto red = o.xyz(IccProfGetRedXYZtag);
             // X must move by more than 0.01 from the measured red, so the six target values were
             // used.
             EXPECT_GT(std::fabs(red[0] - plain[0]), 0.01);
             EXPECT_NEAR(red[0], 0.4361, 2e-3);  // the sRGB red adapted to D50
         }},
        {"STD never uses Limited109", Mode::STD, limited, Policy("2.2", "Gamma value"), Parameters(), 0, 0,
         [plain](const Opened& o, const std::string&) {
             const auto red = o.xyz(IccProfGetRedXYZtag);
             for (int i = 0; i < 3; ++i) EXPECT_NEAR(red[i], plain[i], 1e-6);
         }},
        {"CAL with Limited109 uses its colours", Mode::CAL, limited, Policy("2.2", "Gamma value"),
         Target("Formula", 0, "", 0, true), 0, 0, [plain](const Opened& o, const std::string&) {
             // Only the X component is compared: a shift above 0.01 shows the Limited109 colorants
             // replaced the measured ones.
             EXPECT_GT(std::fabs(o.xyz(IccProfGetRedXYZtag)[0] - plain[0]), 0.01);
         }},
        {"STD HLG 120 adds the emulation", Mode::STD, {}, Policy("2.2", "Gamma value"), Parameters("HLG", 120, "HLG"),
         0, 0, [](const Opened&, const std::string& p) { EXPECT_EQ(HasA2B0TagOrB2A0Tag(p.c_str()), 1); }},
        {"CAL HLG 120, 10-bit: TRCs written again", Mode::CAL, {}, Policy("4.2", "LUT"), Target("HLG", 120), 1, 0,
         [](const Opened& o, const std::string& p) {
             // HasA2B0TagOrB2A0Tag takes a path, which is why check receives one. 1 means one of
             // the two tags is present.
             EXPECT_EQ(HasA2B0TagOrB2A0Tag(p.c_str()), 1);
             // The HLG emulation must not drop the 1024-entry curves that the 10-bit flag asks
             // for.
             EXPECT_EQ(o.trcCount(), 1024);
         }},
        {"HLG 0 adds none", Mode::CAL, {}, Policy("2.2", "Gamma value"), Target("HLG", 0), 0, 0,
         [](const Opened&, const std::string& p) { EXPECT_EQ(HasA2B0TagOrB2A0Tag(p.c_str()), 0); }},
        {"collinear primaries", Mode::STD, [] { Display d; d.collinear = true; return d; }(),
         Policy("2.2", "Gamma value"), Parameters(), 0, 1, nullptr},
        {"zero white", Mode::STD, [] { Display d; d.whiteY = 0; d.blackY = 0; return d; }(),
         Policy("2.2", "Gamma value"), Parameters(), 0, 1, nullptr},
        {"white equal to black with LStar", Mode::STD, [] { Display d; d.whiteY = 0.2; d.curveType = "LStar"; return d; }(),
         Policy("2.2", "LUT"), Parameters(), 0, 5, nullptr},
    };
    // n gives each case its own file, so a refused case cannot see a profile left by an earlier
    // one.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string p = path("case" + std::to_string(n++));
        // ASSERT ends the whole test on a wrong code, since later checks depend on the file.
        ASSERT_EQ(Create(c.mode, p, c.display.Text(), c.policy, c.setting, c.tenBit), c.result);
        if (c.result != 0) {
            // A refusal must leave no file at the path.
            EXPECT_FALSE(fs::exists(p));
            continue;
        }
        // An empty string means Little CMS opened the file, read every tag and built a transform
        // to sRGB.
        EXPECT_EQ(lxtest::LcmsProblems(p), "");
        double version = 0;
        {
            // The block closes the handle before iccdump reads the file.
            Opened o(p);
            ASSERT_GT(o.h, 0);
            IccProfGetVersion(o.h, &version);
            if (c.check) c.check(o, p);
        }
        // iccdump is run only on version 2 profiles and only where it is installed.
        if (version < 4 && lxtest::HaveIccdump()) {
            EXPECT_EQ(lxtest::IccdumpProblems(p), "");
        }
    }
}

TEST_F(ProfileCreation, ParametricCurveWithReflectedBlackReachesWhiteAsTheLutDoes) {
    // A CAL profile of a display whose black is 1 % of its white, the black reflected.
    Display d;
    // A black of 2 under a white of 200 gives f = 0.01 in the curve checked below.
    d.blackY = 2;
    const std::string parametric = path("parametric"), lut = path("lut");
    // Both profiles share the display and target and differ only in the tone kind, Parametric or
    // LUT.
    ASSERT_EQ(Create(Mode::CAL, parametric, d.Text(), Policy("2.2", "Parametric", true), Target(), 0), 0);
    ASSERT_EQ(Create(Mode::CAL, lut, d.Text(), Policy("2.2", "LUT", true), Target(), 0), 0);

    {
        // A version 2.2 profile carrying the version 4 curve type (see the library's README).
        Opened o(parametric);
        double version = 0;
        uint32_t type = 0;
        IccProfGetVersion(o.h, &version);
        EXPECT_NEAR(version, 2.2, 1e-6);
        // The count is not wanted, so null is passed and only the type signature is compared.
        EXPECT_EQ(IccProfGetRedTRCtagInfo(o.h, nullptr, &type), IccProfNoError);
        EXPECT_EQ(type, IccProfStrToSig("para"));
    }
    cmsHPROFILE p = cmsOpenProfileFromFile(parametric.c_str(), "r");
    cmsHPROFILE l = cmsOpenProfileFromFile(lut.c_str(), "r");
    ASSERT_TRUE(p && l);
    // Full drive is the media white.
    cmsHPROFILE xyz = cmsCreateXYZProfile();
    // Relative colorimetric into an XYZ profile reports full drive relative to the media white.
    cmsHTRANSFORM t = cmsCreateTransform(p, TYPE_RGB_DBL, xyz, TYPE_XYZ_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    ASSERT_NE(t, nullptr);
    const double rgb[3] = {1, 1, 1};
    cmsCIEXYZ white{};
    cmsDoTransform(t, rgb, &white, 1);
    // Y must be 1 within 1e-4: the offset f must not push full drive past white.
    EXPECT_NEAR(white.Y, 1.0, 1e-4);
    cmsDeleteTransform(t);
    cmsCloseProfile(xyz);
    // The same curve as the LUT kind's, (1 - f) x^g + f.
    const auto* pc = static_cast<const cmsToneCurve*>(cmsReadTag(p, cmsSigRedTRCTag));
    const auto* lc = static_cast<const cmsToneCurve*>(cmsReadTag(l, cmsSigRedTRCTag));
    ASSERT_TRUE(pc && lc);
    for (float x : {0.25f, 0.5f, 0.75f}) {
        EXPECT_NEAR(cmsEvalToneCurveFloat(pc, x), cmsEvalToneCurveFloat(lc, x), 1e-4) << x;
        // With f = 0.01 at x 0.5: 0.99 × 0.5^2.2 + 0.01 ≈ 0.99 × 0.2176 + 0.01 ≈ 0.2255.
        EXPECT_NEAR(cmsEvalToneCurveFloat(pc, x), 0.99 * std::pow(x, 2.2) + 0.01, 1e-4) << x;
    }
    cmsCloseProfile(p);
    cmsCloseProfile(l);
}

TEST_F(ProfileCreation, ColorantsAddUpToD50AndChadAdaptsD65) {
    // The colorant sum and the chad must hold with and without a reflected black.
    for (bool reflect : {false, true}) {
        SCOPED_TRACE(reflect);
        Display d;
        d.blackY = 1.5;
        const std::string p = path(reflect ? "black" : "noblack");
        ASSERT_EQ(Create(Mode::STD, p, d.Text(), Policy("2.2", "Gamma value", reflect), Parameters(), 0), 0);
        Opened o(p);
        const std::array<double, 3> sum = lxtest::ColorantSum(o.h);
        // The expected sum is the ICC D50 white, so the colorants must be adapted into the profile
        // connection space whatever the black.
        EXPECT_NEAR(sum[0], 0.9642, 1e-4);
        EXPECT_NEAR(sum[1], 1.0, 1e-4);
        EXPECT_NEAR(sum[2], 0.8249, 1e-4);
        double chad[9];
        ASSERT_EQ(IccProfGetCHADtag(o.h, chad), IccProfNoError);
        // The display's white, D65 normalised to Y 1, is the source of the expected adaptation.
        const std::array<double, 9> expected = BradfordToD50(0.95047, 1.0, 1.08883);
        for (int i = 0; i < 9; ++i) EXPECT_NEAR(chad[i], expected[i], 1e-4) << i;
    }
}

TEST_F(ProfileCreation, RefusedSaveReportsTheLibrarysCode) {
    // The folder "missing" is never created, so the save fails with 1 and no file appears.
    const std::string p = (dir / "missing" / "x.icc").string();
    EXPECT_EQ(Create(Mode::STD, p, Display{}.Text(), Policy("2.2", "Gamma value"), Parameters(), 0), 1);
    EXPECT_FALSE(fs::exists(p));
    // All-null arguments give 5, the same code the unparsable policy case returns.
    EXPECT_EQ(CreateICCProfileForSTD(nullptr, nullptr, nullptr, nullptr, 0), 5);

    // A full disk (a file-size limit) leaves the earlier profile of the name, and nothing else.
    const std::string earlier = (dir / "earlier.icc").string();
    ASSERT_EQ(Create(Mode::STD, earlier, Display{}.Text(), Policy("2.2", "Gamma value"), Parameters(), 0), 0);
    // Reads the whole file as bytes, so the comparison covers every byte.
    const auto Slurp = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string bytes = Slurp(earlier);
    {
        // The file-size limit lasts only for this scope. The profile cannot be written under it,
        // so the call must return 1.
        lxtest::FileSizeLimit limit(256);
        EXPECT_EQ(Create(Mode::STD, earlier, Display{}.Text(), Policy("2.2", "Gamma value"), Parameters(), 0), 1);
    }
    // The earlier profile's bytes survive the failed overwrite unchanged.
    EXPECT_EQ(Slurp(earlier), bytes);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    // No temporary or partial file may remain beside the earlier profile.
    EXPECT_EQ(names, std::vector<std::string>{"earlier.icc"});
}

namespace {

// Returns the whole file as bytes. It is empty when the file cannot be opened, which the golden
// test treats as a missing golden.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The bytes of a profile with what belongs to the moment it was made masked: the header's date
// and time, the profile ID (an MD5 over them) and the year of the copyright text, in ASCII
// ('text', 'desc') and in UTF-16BE ('mluc').
std::string MaskedProfile(std::string bytes) {
    // In the 128-byte ICC header, bytes 24 to 35 hold the creation date and time and bytes 84 to
    // 99 the profile ID. Shorter input is left as it is.
    if (bytes.size() >= 128) {
        bytes.replace(24, 12, 12, '*');
        bytes.replace(84, 16, 16, '*');
    }
    // Each match of prefix has the four characters after it, step bytes apart, overwritten. With
    // step 2, a prefix of 28 bytes at offset 100 has bytes 129, 131, 133 and 135 masked: the low
    // bytes of the UTF-16 units.
    auto maskYears = [&](const std::string& prefix, size_t step) {
        // Searching again from at + 1 masks every occurrence, not just the first.
        for (size_t at = bytes.find(prefix); at != std::string::npos; at = bytes.find(prefix, at + 1)) {
            const size_t year = at + prefix.size() + step - 1;
            // Stops at the buffer's end, so a prefix near the end masks fewer than four bytes.
            for (size_t k = 0; k < 4 && year + k * step < bytes.size(); ++k) bytes[year + k * step] = 'Y';
        }
    };
    const std::string ascii = "Copyright (c) ";
    std::string wide;
    // A zero byte before each ASCII character gives its UTF-16BE form.
    for (char c : ascii) wide += std::string(1, '\0') + c;
    maskYears(ascii, 1);
    maskYears(wide, 2);
    return bytes;
}

}  // namespace

// The profiles of a calibration mode with HLG emulation (the 33^3 A2B0 of liblanx, black levels
// reflected, 10-bit curves, version 4.2) and of a standard mode (1024-entry curves, version 2.2)
// are byte for byte those kept in tests/data/lxcommon, once their time of making is masked.
// LX_WRITE_GOLDEN_PROFILES=1 writes the goldens afresh from the code under test instead.
TEST_F(ProfileCreation, WritesTheBytesOfTheGoldenProfiles) {
    Display lut1024;
    lut1024.curveType = "Lut";
    lut1024.lutSize = 1024;
    struct Case {
        const char* golden;
        Mode mode;
        Display display;
        std::string policy, setting;
        int tenBit;
    };
    const Case cases[] = {
        {"cal-hlg-33.icc", Mode::CAL, {}, Policy("4.2", "LUT", true, true), Target("HLG", 120), 1},
        {"std-lut-1024.icc", Mode::STD, lut1024, Policy("2.2", "LUT", false, true), Parameters(), 1},
    };
    // Any value other than "1" compares against the goldens.
    const char* write = std::getenv("LX_WRITE_GOLDEN_PROFILES");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        const std::string made = path("made");
        ASSERT_EQ(Create(c.mode, made, c.display.Text(), c.policy, c.setting, c.tenBit), 0);
        const fs::path golden = lxtest::DataFile(std::string("lxcommon/") + c.golden);
        // Writing mode copies the new profile over the golden and skips the comparison for that
        // case.
        if (write && std::string(write) == "1") {
            fs::create_directories(golden.parent_path());
            fs::copy_file(made, golden, fs::copy_options::overwrite_existing);
            continue;
        }
        const std::string expected = ReadBytes(golden), actual = ReadBytes(made);
        // An empty read means no golden exists at that path.
        ASSERT_FALSE(expected.empty()) << golden;
        // Masking keeps the length, so the sizes must agree before bytes are compared.
        ASSERT_EQ(actual.size(), expected.size());
        const std::string maskedExpected = MaskedProfile(expected), maskedActual = MaskedProfile(actual);
        size_t first = 0;
        while (first < maskedActual.size() && maskedActual[first] == maskedExpected[first]) ++first;
        // first stops at the first differing masked byte; equal to the size, it means none differ.
        EXPECT_EQ(first, maskedActual.size()) << "the first differing byte";
    }
    // A writing run is reported as skipped so it cannot pass as a comparison.
    if (write && std::string(write) == "1") GTEST_SKIP() << "golden profiles written";
}
