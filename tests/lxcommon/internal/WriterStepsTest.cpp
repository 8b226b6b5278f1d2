// The colour-profile library's inner steps, linked from its objects: the text hand-back, the
// tone curves, the black-corrected colorants and the gamut clip.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../lxcommon/src/HandBack.h"
#include "../../lxcommon/src/Internal.h"
#include "../ProfileTexts.h"

using namespace lx::profile::detail;
using lx::TargetCurve;
using lxtest::XYZ;
using lxtest::Xy;

namespace {

// The lut values go through SetLutValues, and Present is raised, as the profile steps read it.
TargetCurve Curve(const std::string& type, uint32_t value = 0, std::vector<double> lut = {}) {
    TargetCurve c;
    c.Type = type;
    c.Value = value;
    c.SetLutValues(lut);
    c.Present = true;
    return c;
}

// n evenly spaced values from 0 to 1, with n of 2 or more; for example, Ramp(3) gives 0, 0.5, 1.
std::vector<double> Ramp(size_t n) {
    std::vector<double> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<double>(i) / static_cast<double>(n - 1);
    return v;
}

}  // namespace

TEST(ProfileDataHandBack, EveryBranchOfTheConvention) {
    struct Case {
        const char* name;
        std::string text;
        bool buffer;
        bool length;
        unsigned long capacity;
        int result;
        unsigned long lengthAfter;
        std::string bufferAfter;  // the whole buffer (capacity bytes, or 8 without a length)
    };
    const Case cases[] = {
        {"null length", "abc", true, false, 0, 1, 0, std::string(8, 'x')},
        {"null buffer: needed size", "abc", false, true, 99, 0, 4, ""},
        {"null buffer, empty text: 0", "", false, true, 99, 0, 0, ""},
        {"short buffer: nothing copied", "abc", true, true, 3, 1, 3, "xxx"},
        {"exact buffer", "abc", true, true, 4, 0, 4, std::string("abc\0", 4)},
        {"larger buffer: rest NUL-filled", "abc", true, true, 7, 0, 7, std::string("abc\0\0\0\0", 7)},
        {"empty text into a buffer", "", true, true, 2, 0, 2, std::string("\0\0", 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The buffer holds capacity bytes. The null-buffer cases (capacity 99) get an empty
        // buffer, and without a length an 8-byte 'x' buffer shows that nothing was written.
        std::string buffer(c.length ? (c.capacity < 99 ? c.capacity : 0) : 8, 'x');
        unsigned long length = c.capacity;
        // The needed size counts the NUL: "abc" needs 4, but empty text needs 0. A buffer of 3 is
        // refused with 1, and both buffer and length stay as they were.
        EXPECT_EQ(HandBackData(c.text, c.buffer ? buffer.data() : nullptr, c.length ? &length : nullptr), c.result);
        if (c.length) {
            EXPECT_EQ(length, c.lengthAfter);
        }
        if (c.buffer) {
            EXPECT_EQ(buffer, c.bufferAfter);
        }
    }
}

TEST(ToneCurve, KindsTypesAndLengths) {
    struct Case {
        const char* name;
        TargetCurve curve;
        int kind;
        bool tenBit;
        bool blackFlag;
        int expectKind;  // -1: refused with 5
        size_t entries;
    };
    const Case cases[] = {
        {"gamma value from Formula", Curve("Formula", 2200000), kGammaValue, false, true, kGammaValue, 0},
        {"gamma value refuses Lut", Curve("Lut", 0, Ramp(256)), kGammaValue, false, false, -1, 0},
        {"parametric from Formula", Curve("Formula", 2200000), kParametric, false, true, kParametric, 0},
        {"parametric without the black", Curve("Formula", 2200000), kParametric, false, false, kParametric, 0},
        {"parametric refuses LStar", Curve("LStar"), kParametric, false, false, -1, 0},
        {"table of a Formula", Curve("Formula", 2200000), kTable, false, true, kTable, 256},
        {"table of a Formula, 10-bit", Curve("Formula", 2200000), kTable, true, true, kTable, 1024},
        {"Lut of 256", Curve("Lut", 0, Ramp(256)), kTable, false, false, kTable, 256},
        {"Lut of 256 stays 256 with 10 bits", Curve("Lut", 0, Ramp(256)), kTable, true, false, kTable, 256},
        {"Lut of 1024 with 10 bits", Curve("Lut", 0, Ramp(1024)), kTable, true, false, kTable, 1024},
        {"Lut of 1024 without 10 bits", Curve("Lut", 0, Ramp(1024)), kTable, false, false, -1, 0},
        {"Lut of 255", Curve("Lut", 0, Ramp(255)), kTable, false, false, -1, 0},
        {"LStar table", Curve("LStar"), kTable, false, true, kTable, 256},
        {"type compared exactly", Curve("formula", 2200000), kTable, false, false, -1, 0},
        {"unknown kind", Curve("Formula", 2200000), 3, false, false, -1, 0},
    };
    // f = 0.5 / 200 = 0.0025, the black-to-white ratio. Curves lift their foot by f only when the
    // black flag is set.
    const double whiteY = 200, blackY = 0.5, f = blackY / whiteY;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Refused cases must throw IccProfErrorUnsupportedValue; returning normally is a failure.
        if (c.expectKind < 0) {
            try {
                BuildToneCurve(c.curve, whiteY, blackY, c.blackFlag, c.kind, c.tenBit);
                ADD_FAILURE() << "accepted";
            } catch (IccProfError e) {
                EXPECT_EQ(e, IccProfErrorUnsupportedValue);
            }
            continue;
        }
        const ToneCurveData t = BuildToneCurve(c.curve, whiteY, blackY, c.blackFlag, c.kind, c.tenBit);
        EXPECT_EQ(t.kind, c.expectKind);
        EXPECT_EQ(t.table.size(), c.entries);
        // tenBit is set exactly when the table has 1024 entries, so a 256-entry Lut stays 8-bit
        // even when 10 bits are asked for.
        EXPECT_EQ(t.tenBit, c.entries == 1024);
        const double lift = c.blackFlag ? f : 0.0;
        if (t.kind == kGammaValue) {
            EXPECT_DOUBLE_EQ(t.gamma, 2.2);
        }
        if (t.kind == kParametric) {
            EXPECT_EQ(t.functionType, 2);
            EXPECT_DOUBLE_EQ(t.params[0], 2.2);
            // a = (1 - f)^(1/2.2), so (a x)^2.2 = (1 - f) x^2.2; with f = 0.0025, a ≈ 0.99886.
            EXPECT_DOUBLE_EQ(t.params[1], std::pow(1 - lift, 1 / 2.2));
            EXPECT_DOUBLE_EQ(t.params[2], 0);
            EXPECT_DOUBLE_EQ(t.params[3], lift);
            // (a x)^g + c is the LUT kind's (1 - f) x^g + f: full drive gives 1.
            const auto param = [&t](double x) { return std::pow(t.params[1] * x, t.params[0]) + t.params[3]; };
            EXPECT_NEAR(param(1.0), 1.0, 1e-12);
            EXPECT_NEAR(param(0.5), (1 - lift) * std::pow(0.5, 2.2) + lift, 1e-12);
        }
        if (t.kind == kTable) {
            EXPECT_NEAR(t.table.front(), lift, 1e-12);
            EXPECT_NEAR(t.table.back(), 1.0, 1e-12);
            // For 256 entries, mid is 128 and x = 128/255.
            const size_t mid = t.table.size() / 2;
            const double x = static_cast<double>(mid) / static_cast<double>(t.table.size() - 1);
            if (c.curve.Type == "Formula") {
                EXPECT_NEAR(t.table[mid], (1 - lift) * std::pow(x, 2.2) + lift, 1e-12);
            }
            if (c.curve.Type == "Lut") {
                EXPECT_NEAR(t.table[mid], x, 1e-6);
            }
        }
    }
}

TEST(ToneCurve, LStarIsLinearInLightness) {
    // Half way in L* between a black of 1 and a white of 100 cd/m2.
    const double w = 100, k = 1;
    // The black's L* is 116 × cbrt(0.01) - 16 ≈ 8.99, and the midpoint L* is about 54.5. Index 128
    // of 256 is exactly half way.
    const double lw = 100, lk = 116 * std::cbrt(k / w) - 16;
    const double l = (lw + lk) / 2, y = w * std::pow((l + 16) / 116, 3);
    EXPECT_NEAR(LStarToneValue(w, k, 128, 256), (y - k) / (w - k), 1e-9);
    // The end indices give exactly 0 and 1.
    EXPECT_EQ(LStarToneValue(w, k, 0, 255), 0.0);
    EXPECT_EQ(LStarToneValue(w, k, 255, 255), 1.0);

    // A white equal to the black, or one L* cannot take, has no curve.
    for (auto [white, black] : {std::pair{50.0, 50.0}, std::pair{0.0, 0.0}, std::pair{-1.0, 0.0}}) {
        try {
            LStarToneValue(white, black, 10, 255);
            ADD_FAILURE() << white;
        } catch (IccProfError e) {
            EXPECT_EQ(e, IccProfErrorUnsupportedValue);
        }
    }
}

TEST(MatrixProfile, CorrectedColorantsAddUpToTheWhite) {
    // sRGB-like colorants of a 200 cd/m2 D65 display with a 0.4 cd/m2 black.
    const colour white = XYZ(190.09, 200.0, 217.78);
    // The colorant sums must match the white whether or not black levels are reflected.
    for (bool reflect : {false, true}) {
        SCOPED_TRACE(reflect);
        colour red = XYZ(82.48, 42.53, 3.87), green = XYZ(71.52, 143.04, 23.84), blue = XYZ(36.09, 14.43, 190.07);
        const colour black = XYZ(0.38, 0.4, 0.44);
        ToneCurveData gamma;
        gamma.gamma = 2.2;
        ProfileBuildOptions options;
        options.reflectBlackLevels = reflect;
        // The colorant records are taken by reference and overwritten with the corrected values.
        const int h = BuildMatrixTRCProfile(red, green, blue, white, black, gamma, gamma, gamma, "test", options, 1.0);
        ASSERT_GT(h, 0);
        // The records now hold the corrected colorants: C 1 = W for any black ratio.
        EXPECT_NEAR(red.X + green.X + blue.X, white.X, 1e-9);
        EXPECT_NEAR(red.Y + green.Y + blue.Y, white.Y, 1e-9);
        EXPECT_NEAR(red.Z + green.Z + blue.Z, white.Z, 1e-9);
        if (!reflect) {
            // 42.53 + 143.04 + 14.43 is exactly 200, so without reflection red's Y stays near
            // 42.53.
            EXPECT_NEAR(red.Y, 42.53 * 200.0 / (42.53 + 143.04 + 14.43), 0.5);
        }
        // The profile's colorant tags add up to the D50 white (0.9642, 1.0, 0.8249).
        const std::array<double, 3> sum = lxtest::ColorantSum(h);
        EXPECT_NEAR(sum[0], 0.9642, 1e-4);
        EXPECT_NEAR(sum[1], 1.0, 1e-4);
        EXPECT_NEAR(sum[2], 0.8249, 1e-4);
        // Each open profile handle is closed before the next pass.
        IccProfClose(h);
    }
}

TEST(MatrixProfile, UnusableColoursGiveNoHandle) {
    ToneCurveData gamma;
    gamma.gamma = 2.2;
    struct Case {
        const char* name;
        colour red, green, blue, white, black;
        bool reflect;
    };
    const Case cases[] = {
        {"collinear colorants", XYZ(1, 1, 1), XYZ(2, 2, 2), XYZ(0, 0, 1), XYZ(3, 3, 4), XYZ(0, 0, 0), false},
        {"zero white", XYZ(40, 20, 2), XYZ(35, 70, 10), XYZ(18, 7, 95), XYZ(0, 0, 0), XYZ(0, 0, 0), false},
        {"black as bright as the white", XYZ(40, 20, 2), XYZ(35, 70, 10), XYZ(18, 7, 95), XYZ(95, 100, 108),
         XYZ(95, 100, 108), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        colour r = c.red, g = c.green, b = c.blue;
        ProfileBuildOptions options;
        options.reflectBlackLevels = c.reflect;
        // A handle of 0 means no profile was built.
        EXPECT_EQ(BuildMatrixTRCProfile(r, g, b, c.white, c.black, gamma, gamma, gamma, "x", options, 1.0), 0);
    }
}

TEST(GamutClip, NearestPointOfTheNativeTriangle) {
    // A right triangle: A = red (0.7, 0.1), B = green (0.1, 0.7), C = blue (0.1, 0.1).
    const colour a = Xy(0.7, 0.1), b = Xy(0.1, 0.7), c = Xy(0.1, 0.1);
    struct Case {
        const char* name;
        double x, y, ex, ey;
    };
    const Case cases[] = {
        {"inside", 0.3, 0.3, 0.3, 0.3},
        {"strip of BC", 0.05, 0.4, 0.1, 0.4},
        {"strip of CA", 0.4, 0.05, 0.4, 0.1},
        {"strip of AB", 0.5, 0.5, 0.4, 0.4},
        {"region of A", 0.8, 0.05, 0.7, 0.1},
        {"region of B", 0.05, 0.8, 0.1, 0.7},
        {"region of C", 0.05, 0.05, 0.1, 0.1},
        {"on the edge AB", 0.4, 0.4, 0.4, 0.4},
        {"on the perpendicular through B (strip bound)", 0.05, 0.7, 0.1, 0.7},
        {"a vertex itself", 0.7, 0.1, 0.7, 0.1},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        for (bool reversed : {false, true}) {  // the winding of the triangle does not matter
            // The reversed order A, C, B flips the winding; the answer must not change.
            const colour out = reversed ? ClipPrimaryToGamut(Xy(t.x, t.y), a, c, b) : ClipPrimaryToGamut(Xy(t.x, t.y), a, b, c);
            EXPECT_NEAR(out.x, t.ex, 1e-12);
            EXPECT_NEAR(out.y, t.ey, 1e-12);
            // The result carries only the chromaticity; X and Y stay 0.
            EXPECT_EQ(out.X, 0);
            EXPECT_EQ(out.Y, 0);
        }
    }
    // Equal distances to two vertices of a degenerate triangle: the first in the order A, B, C.
    const colour p = ClipPrimaryToGamut(Xy(0.5, 0.9), Xy(0.4, 0.5), Xy(0.6, 0.5), Xy(0.5, 0.5));
    EXPECT_NEAR(p.y, 0.5, 1e-12);
}

TEST(HLGPatches, SceneLightThroughTheSystemGamma) {
    MeasuredColours c;
    c.red = XYZ(41.24, 21.26, 1.93);
    c.green = XYZ(35.76, 71.52, 11.92);
    c.blue = XYZ(18.05, 7.22, 95.05);
    c.white = XYZ(95.05, 100.0, 108.9);
    c.black = XYZ(0, 0, 0);
    // Four patches as RGB triples on 0 to 255: black, white, half signal and full red. The output
    // holds five values per patch, X, Y, Z, x and y, so 20 in all.
    const std::vector<double> patches = {0, 0, 0, 255, 255, 255, 127.5, 127.5, 127.5, 255, 0, 0};
    std::vector<double> out(20);
    ComputeHLGPatchColours(c, 1.2, patches.data(), 4, false, out.data());
    // Black: no light, the white's chromaticity.
    EXPECT_EQ(out[1], 0.0);
    EXPECT_NEAR(out[3], 95.05 / (95.05 + 100 + 108.9), 1e-9);
    // Full drive: scene light 1 on every channel, so the white at its luminance.
    EXPECT_NEAR(out[6], 100.0, 1e-5);  // the BT.2100 constants give 1 to within 5e-8
    // Half signal (table entry 512 of 1023): scene light about 1/12 on each channel, shown as
    // its 1.2th power.
    const double sceneLight = std::pow(512 / 1023.0, 2) / 3;
    EXPECT_NEAR(out[11] / 100.0, std::pow(sceneLight, 1.2), 1e-6);
    // Full red: the red's chromaticity.
    EXPECT_NEAR(out[18], 41.24 / (41.24 + 21.26 + 1.93), 1e-6);

    // The patches in the last three fifths of the output buffer give the same colours.
    std::vector<double> shared(20);
    // The input occupies entries 8 to 19 of the very buffer the output fills from entry 0, so
    // writing each patch's five values overlaps input not yet read.
    std::copy(patches.begin(), patches.end(), shared.begin() + 8);
    ComputeHLGPatchColours(c, 1.2, shared.data() + 8, 4, false, shared.data());
    EXPECT_EQ(shared, out);

    // A value below 0, above 255 or NaN must throw IccProfErrorFailed.
    for (double bad : {-1.0, 256.0, std::nan("")}) {
        const std::vector<double> off = {bad, 0, 0};
        double colours[5];
        try {
            ComputeHLGPatchColours(c, 1.2, off.data(), 1, false, colours);
            ADD_FAILURE() << bad;
        } catch (IccProfError e) {
            EXPECT_EQ(e, IccProfErrorFailed);
        }
    }
}
