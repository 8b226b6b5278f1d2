// libcolour against published colorimetric values.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "colour.h"

namespace {

// Tolerance for the comparisons with published figures, which are given to about six places.
constexpr double kTol = 1e-4;

// The braces zero every other field, temperature and X, Z included, before x, y and Y are set.
colour Xy(double x, double y, double Y = 0) {
    colour c{};
    c.x = x;
    c.y = y;
    c.Y = Y;
    return c;
}

// With Y = 1, X = x / y and Z = (1 - x - y) / y. For D65 that gives 0.3127 / 0.3290 = 0.950456 and
// 0.3583 / 0.3290 = 1.089058. For D50 it gives 0.964295 and 0.2958 / 0.3585 = 0.825105.
TEST(ColourConversion, XyYRoundTripAndDegenerateInput) {
    colour d65 = Xy(0.3127, 0.3290, 1.0);
    ASSERT_EQ(Colour_Yxy2XYZ_UsingOneStruct(&d65), 0);
    EXPECT_NEAR(d65.X, 0.950456, kTol);
    EXPECT_NEAR(d65.Z, 1.089058, kTol);
    colour d50 = Xy(0.3457, 0.3585, 1.0);
    ASSERT_EQ(Colour_Yxy2XYZ_UsingOneStruct(&d50), 0);
    EXPECT_NEAR(d50.X, 0.964295, kTol);
    EXPECT_NEAR(d50.Z, 0.825105, kTol);

    colour back = d65;
    // x and y are cleared so that the round trip shows they are recomputed from X, Y and Z rather
    // than left over.
    back.x = back.y = 0;
    ASSERT_EQ(Colour_XYZ2Yxy_UsingOneStruct(&back), 0);
    EXPECT_NEAR(back.x, 0.3127, 1e-12);
    EXPECT_NEAR(back.y, 0.3290, 1e-12);
    EXPECT_DOUBLE_EQ(back.Y, 1.0);

    // With X = Y = Z = 0 the sum X + Y + Z is zero and the chromaticity has no value. The call
    // must fail and overwrite the 0.5 preset with zeros.
    colour black{};
    black.x = black.y = 0.5;
    EXPECT_LT(Colour_XYZ2xy(&black), 0);
    EXPECT_EQ(black.x, 0.0);
    EXPECT_EQ(black.y, 0.0);
    // A zero y would divide by zero. The call fails and clears the preset 7 in X and Z instead of
    // leaving stale values.
    colour flat = Xy(0.3, 0.0, 1.0);
    flat.X = flat.Z = 7;
    EXPECT_LT(Colour_Yxy2XYZ_UsingOneStruct(&flat), 0);
    EXPECT_EQ(flat.X, 0.0);
    EXPECT_EQ(flat.Z, 0.0);
}

TEST(ColourConversion, LabOfWhiteGreyAndBlack) {
    colour white = Xy(0.3457, 0.3585, 1.0);
    Colour_Yxy2XYZ_UsingOneStruct(&white);
    // Each grey is the white scaled as a whole, so a* and b* stay 0 and only L* moves. Y = 0.18
    // gives 116 · 0.18^(1/3) - 16 = 49.4961. Y = 0.005 lies below 0.008856 and takes the linear
    // segment: 903.3 · 0.005 = 4.5165.
    struct Case { double Y; double L; } cases[] = {{1.0, 100.0}, {0.18, 49.4961}, {0.0, 0.0}, {0.005, 4.5165}};
    for (const auto& c : cases) {
        colour grey = white;
        grey.X *= c.Y; grey.Y *= c.Y; grey.Z *= c.Y;
        double lab[3];
        ASSERT_EQ(Colour_XYZ2Lab(&grey, &white, lab), 0);
        EXPECT_NEAR(lab[0], c.L, kTol) << c.Y;
        EXPECT_NEAR(lab[1], 0.0, 1e-9);
        EXPECT_NEAR(lab[2], 0.0, 1e-9);
    }
    colour none{};
    double lab[3];
    // An all-zero reference white cannot normalise the sample, so the conversion reports failure.
    EXPECT_LT(Colour_XYZ2Lab(&white, &none, lab), 0);
}

TEST(ColourTemperature, DaylightAndPlanckianLoci) {
    // temperature is an integer in kelvin. 6504 K and 5003 K must land on the published D65 and
    // D50 points within 1e-4, while the 3000 K Planckian point is held only to 1e-3.
    struct Case { int32_t kelvin; double x, y, tol; } cases[] = {
        {6504, 0.3127, 0.3291, kTol},   // D65
        {5003, 0.3457, 0.3586, kTol},   // D50
        {3000, 0.4369, 0.4041, 1e-3},   // Planckian locus (approximation within 1e-3)
    };
    for (const auto& c : cases) {
        colour t{};
        t.temperature = c.kelvin;
        ASSERT_EQ(Colour_tmp2xy(&t), 0);
        EXPECT_NEAR(t.x, c.x, c.tol) << c.kelvin;
        EXPECT_NEAR(t.y, c.y, c.tol) << c.kelvin;
    }
    // Out-of-range temperatures are clamped into 1667..25000 K, never NaN.
    for (auto [given, limit] : {std::pair{1000, 1667}, std::pair{0x0FFFFFFF, 25000}, std::pair{-5, 1667}}) {
        // Each out-of-range value must give exactly the x and y of its limit, which also rules out
        // NaN, since NaN never compares equal.
        colour a{}, b{};
        a.temperature = given;
        b.temperature = limit;
        ASSERT_EQ(Colour_tmp2xy(&a), 0);
        ASSERT_EQ(Colour_tmp2xy(&b), 0);
        EXPECT_DOUBLE_EQ(a.x, b.x) << given;
        EXPECT_DOUBLE_EQ(a.y, b.y) << given;
    }
}

TEST(ColourMatrix, SrgbPrimaryMatrixAndInverse) {
    const double expected[9] = {0.412391, 0.357584, 0.180481, 0.212639, 0.715169,
                                0.072192, 0.019331, 0.119195, 0.950532};
    double m[9], inv[9];
    // The second argument picks the direction: 0 gives the RGB-to-XYZ matrix of the primaries and
    // white, and 1 gives its inverse. The nine entries are stored row by row, so entries 3 to 5
    // form the luminance row.
    ASSERT_EQ(COLOUR_Get_hMatrix(m, 0, 0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 0.3127, 0.3290), 0);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], expected[i], kTol) << i;
    ASSERT_EQ(COLOUR_Get_hMatrix(inv, 1, 0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 0.3127, 0.3290), 0);
    EXPECT_NEAR(inv[0], 3.240970, kTol);
    EXPECT_NEAR(inv[4], 1.875968, kTol);
    double X, Y, Z;
    // Full RGB (1, 1, 1) must land on the white with Y = 1, because the middle row sums to
    // 0.212639 + 0.715169 + 0.072192 = 1.
    ASSERT_EQ(COLOUR_ConvUsingMatrix(&X, &Y, &Z, m, 1, 1, 1), 0);
    EXPECT_NEAR(Y, 1.0, 1e-12);
    // Degenerate primaries: a zero y, or three primaries on one line.
    EXPECT_LT(COLOUR_Get_hMatrix(m, 0, 0.64, 0.0, 0.30, 0.60, 0.15, 0.06, 0.3127, 0.3290), 0);
    // These three primaries all lie on the line x = y, so their matrix is singular and cannot be
    // formed.
    EXPECT_LT(COLOUR_Get_hMatrix(m, 0, 0.2, 0.2, 0.3, 0.3, 0.4, 0.4, 0.3127, 0.3290), 0);
}

TEST(ColourMatrix, HandleFromRecordsGivesLuminanceRow) {
    colour r = Xy(0.64, 0.33), g = Xy(0.30, 0.60), b = Xy(0.15, 0.06), w = Xy(0.3127, 0.3290);
    ColourMatrix h = nullptr;
    // These are the same sRGB primaries as above, given as records. The handle holds the matrix
    // until Colour_ReleaseMatrix.
    ASSERT_EQ(Colour_GetMatrix(&h, 0, &r, &g, &b, &w), 0);
    ASSERT_NE(h, nullptr);
    double v = 0;
    const double luminance[3] = {0.212639, 0.715169, 0.072192};
    for (int c = 0; c < 3; ++c) {
        // Row 1 is the luminance row of the forward matrix. Rows run 0 to 2, so row 3 is refused.
        ASSERT_EQ(Colour_GetMatrixValue(&v, h, 1, c), 0);
        EXPECT_NEAR(v, luminance[c], kTol);
    }
    EXPECT_LT(Colour_GetMatrixValue(&v, h, 3, 0), 0);
    const double in[3] = {1, 0, 0};
    double out[3];
    // Pure red (1, 0, 0) picks out the first column, whose X entry is 0.412391.
    ASSERT_EQ(Colour_ConvUsingMatrix(h, in, out), 0);
    EXPECT_NEAR(out[0], 0.412391, kTol);
    Colour_ReleaseMatrix(&h);
    EXPECT_EQ(h, nullptr);
    Colour_ReleaseMatrix(&h);  // a released handle is accepted again

    colour bad = Xy(0.3, 0.0);
    // A primary with y = 0 makes the build fail, and the handle stays null rather than holding a
    // partial matrix.
    EXPECT_LT(Colour_GetMatrix(&h, 0, &bad, &g, &b, &w), 0);
    EXPECT_EQ(h, nullptr);
}

TEST(ColourStandards, WhitePointsAndGamuts) {
    // Several codes share the same white. Codes 10, 11 and -1 fall outside the table and are
    // refused.
    struct W { int code; double x, y; } whites[] = {{0, 0.3127, 0.3290}, {6, 0.3127, 0.3290}, {9, 0.3127, 0.3290},
                                                   {7, 0.314, 0.351},    {8, 0.3457, 0.3585}};
    for (const auto& w : whites) {
        double x = 0, y = 0;
        ASSERT_EQ(Colour_getStandardWhitePointValue(w.code, &x, &y), 0) << w.code;
        EXPECT_DOUBLE_EQ(x, w.x);
        EXPECT_DOUBLE_EQ(y, w.y);
    }
    double x, y;
    for (int code : {10, 11, -1}) EXPECT_LT(Colour_getStandardWhitePointValue(code, &x, &y), 0) << code;

    struct G { int code; double rx, gy, bx, wx; } gamuts[] = {
        {0, 0.64, 0.71, 0.15, 0.3127}, {1, 0.64, 0.60, 0.15, 0.3127}, {2, 0.64, 0.60, 0.15, 0.3127},
        {5, 0.708, 0.797, 0.131, 0.3127}, {6, 0.630, 0.595, 0.155, 0.3127}, {7, 0.680, 0.690, 0.150, 0.314}};
    for (const auto& gm : gamuts) {
        colour r, g, b, w;
        // Only one coordinate of each record is spot-checked per code. Codes 8 and 11 are refused
        // below.
        ASSERT_EQ(Colour_getStandardRGBWgamutValue(gm.code, &r, &g, &b, &w), 0) << gm.code;
        EXPECT_DOUBLE_EQ(r.x, gm.rx);
        EXPECT_DOUBLE_EQ(g.y, gm.gy);
        EXPECT_DOUBLE_EQ(b.x, gm.bx);
        EXPECT_DOUBLE_EQ(w.x, gm.wx);
    }
    colour r, g, b, w;
    for (int code : {8, 11}) EXPECT_LT(Colour_getStandardRGBWgamutValue(code, &r, &g, &b, &w), 0);
}

// Value of a standard curve at one signal level (sampled exactly at v = i / (size - 1)).
double CurveAt(int code, int i, int size) {
    // With size 3, i = 1 lands on signal 0.5; with size 2 it lands on the top, where each curve
    // tested here reads 1.
    std::vector<double> t(static_cast<size_t>(size));
    EXPECT_EQ(Colour_getStandardLut(t.data(), size, code), 0);
    return t[static_cast<size_t>(i)];
}

TEST(ColourStandards, ToneCurvesMatchPublishedValues) {
    // PQ output is normalised to 10000 cd/m², so 100 cd/m² reads 0.01. At signal 0.508078 (entry
    // 508078 of 1000001) the curve must meet that value within 1e-6.
    struct Case { int code, i, size; double value, tol; } cases[] = {
        {1, 1, 2, 1.0, 1e-12},
        {1, 1, 3, 0.214041, kTol},                 // sRGB at 0.5
        {0, 1, 3, std::pow(0.5, 563.0 / 256.0), 1e-12},
        {4, 1, 3, std::pow(0.5, 2.4), 1e-12},
        {7, 1, 3, std::pow(0.5, 2.6), 1e-12},
        {3, 1, 3, 0.259589, kTol},                 // BT.709 inverse OETF at 0.5
        {10, 1, 3, 92.24570 / 10000.0, 1e-7},      // PQ at 0.5
        {10, 508078, 1000001, 100.0 / 10000.0, 1e-6},  // PQ code of 100 cd/m2
        {10, 1, 2, 1.0, 1e-9},
        {11, 1, 3, 1.0 / 12.0, 1e-12},             // HLG at 0.5
        {11, 1, 2, 1.0, 1e-6},
    };
    for (const auto& c : cases) EXPECT_NEAR(CurveAt(c.code, c.i, c.size), c.value, c.tol) << c.code << "@" << c.i;
    double t[4];
    for (int code : {8, 9, 12}) EXPECT_LT(Colour_getStandardLut(t, 4, code), 0) << code;
    // A one-entry table is refused, since size - 1 is zero there.
    EXPECT_LT(Colour_getStandardLut(t, 1, 1), 0);
}

TEST(ColourStandards, LStarCurveIsLinearInLightness) {
    double lut[256];
    // White 100 and black 0 fill 256 entries, normalised so that the first is exactly 0 and the
    // last exactly 1.
    ASSERT_EQ(Colour_getLSTARLutValue(lut, 100.0, 0.0), 0);
    EXPECT_EQ(lut[0], 0.0);
    EXPECT_EQ(lut[255], 1.0);
    // With a zero black, step i has L* = 100 i / 255, so the middle step is L* 50.196.
    const double L = 100.0 * 128 / 255;
    // (50.196 + 16) / 116 = 0.57066, and cubing that gives a relative luminance of about 0.1858.
    EXPECT_NEAR(lut[128], std::pow((L + 16) / 116, 3), 1e-9);
    for (int i = 1; i < 256; ++i) ASSERT_GT(lut[i], lut[i - 1]);

    std::vector<double> t(1024);
    // A longer table with another white and black still maps its ends to exactly 0 and 1.
    ASSERT_EQ(Colour_getLSTARLut(t.data(), 1024, 200.0, 0.5), 0);
    EXPECT_EQ(t.front(), 0.0);
    EXPECT_EQ(t.back(), 1.0);
    EXPECT_LT(Colour_getLSTARLutValue(lut, 1.0, 1.0), 0);  // white equal to black cannot be normalised
}

}  // namespace
