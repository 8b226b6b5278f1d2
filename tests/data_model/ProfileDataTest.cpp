// Profile data: colour routing, the complete flags, target curves, and the fixed-point helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "DataModelTestUtil.h"
#include "lx/ProfileData.h"

namespace {

// Every byte of the record is zeroed before X, Y and Z are set, so the other fields, such as R,
// start at zero and compare predictably.
colour Colour(double X, double Y, double Z) {
    colour c;
    std::memset(&c, 0, sizeof c);
    c.X = X;
    c.Y = Y;
    c.Z = Z;
    return c;
}

// The written root always carries Version 2 and MinorVersion 0, even though the read input has no
// attributes.
const char kHead[] = "<ProfileData Version=\"2\" MinorVersion=\"0\">";
// This is the written form of an incomplete measured set: all five colours appear, each without
// values.
const char kEmptyMeasured[] =
    "<MeasuredXYZ Color=\"Red\"/><MeasuredXYZ Color=\"Green\"/><MeasuredXYZ Color=\"Blue\"/>"
    "<MeasuredXYZ Color=\"White\"/><MeasuredXYZ Color=\"Black\"/>";
// These bare curve elements are what the writer emits for curves absent from the input.
const char kEmptyCurves[] = "<RedTargetCurve/><GreenTargetCurve/><BlueTargetCurve/>";

// For example, Measured("Red", "41|21|2") gives <MeasuredXYZ Color="Red">41|21|2</MeasuredXYZ>.
std::string Measured(const char* colourName, const char* values) {
    return std::string("<MeasuredXYZ Color=\"") + colourName + "\">" + values + "</MeasuredXYZ>";
}

// A complete set in Red, Green, Blue, White, Black order, which is the order the cases expect the
// writer to use whatever the input order.
const std::string kFiveColours = Measured("Red", "41|21|2") + Measured("Green", "36|72|12") +
                                 Measured("Blue", "18|7|95") + Measured("White", "95|100|109") +
                                 Measured("Black", "0|0|1");

// The expected text is only the measured part; each case's full output is kHead + expectedMeasured
// + kEmptyCurves + the closing tag.
struct SetCase {
    const char* name;
    std::string body;
    std::string expectedMeasured;  // what is written between the head and the curves
};

class ProfileDataSets : public testing::TestWithParam<SetCase> {};

// Each case reads the body and writes it back. No curves are given, so the output always ends in
// the three bare curves.
TEST_P(ProfileDataSets, CompleteSetsAreWrittenIncompleteOnesEmptyOrNot) {
    const SetCase& c = GetParam();
    EXPECT_EQ(lxtest::Rewritten<lx::ProfileData>("<ProfileData>" + c.body + "</ProfileData>"),
              kHead + c.expectedMeasured + kEmptyCurves + "</ProfileData>");
}

// A set is written only when every colour is present with exactly three values. Four colours, or a
// later four-value Red, leave the whole set as empty elements. A later three-value Red replaces
// the earlier one. A missing, lower-case or unknown Color is skipped. Limited109 has no Black:
// when complete, its four colours follow the five empty measured elements, written in Red, Green,
// Blue, White order.
INSTANTIATE_TEST_SUITE_P(
    Table, ProfileDataSets,
    testing::Values(
        SetCase{"FiveColours", kFiveColours, kFiveColours},
        SetCase{"AnyOrderWrittenInOrder",
                Measured("Black", "0|0|1") + Measured("White", "95|100|109") + Measured("Blue", "18|7|95") +
                    Measured("Green", "36|72|12") + Measured("Red", "41|21|2"),
                kFiveColours},
        SetCase{"FourColoursWriteFiveEmpty",
                Measured("Red", "41|21|2") + Measured("Green", "36|72|12") + Measured("Blue", "18|7|95") +
                    Measured("White", "95|100|109"),
                kEmptyMeasured},
        SetCase{"FourValuesMakeItIncomplete", kFiveColours + Measured("Red", "41|21|2|7"), kEmptyMeasured},
        SetCase{"LaterRepeatWins", kFiveColours + Measured("Red", "1|2|3"),
                Measured("Red", "1|2|3") + Measured("Green", "36|72|12") + Measured("Blue", "18|7|95") +
                    Measured("White", "95|100|109") + Measured("Black", "0|0|1")},
        SetCase{"OtherOrNoColourSkipped",
                kFiveColours + "<MeasuredXYZ>9|9|9</MeasuredXYZ>" + Measured("red", "9|9|9") + Measured("Cyan", "9|9|9"),
                kFiveColours},
        SetCase{"Limited109AnyOrderWrittenRGBW",
                Measured("Limited109White", "4|4|4") + Measured("Limited109Blue", "3|3|3") +
                    Measured("Limited109Green", "2|2|2") + Measured("Limited109Red", "1|1|1"),
                std::string(kEmptyMeasured) + Measured("Limited109Red", "1|1|1") + Measured("Limited109Green", "2|2|2") +
                    Measured("Limited109Blue", "3|3|3") + Measured("Limited109White", "4|4|4")},
        SetCase{"Limited109IncompleteNotWritten",
                Measured("Limited109White", "4|4|4") + Measured("Limited109Blue", "3|3|3") +
                    Measured("Limited109Red", "1|1|1"),
                kEmptyMeasured}),
    [](const testing::TestParamInfo<SetCase>& info) { return std::string(info.param.name); });

// The second read supplies only Red, yet Complete stays true and Green keeps 36|72|12. The flag is
// therefore judged on the lists the object already holds, not only on this read.
TEST(ProfileDataSets, CompleteFlagCountsListsKeptFromBefore) {
    lx::ProfileData p = lxtest::ReadFrom<lx::ProfileData>("<ProfileData>" + kFiveColours + "</ProfileData>");
    p = lxtest::ReadFrom<lx::ProfileData>("<ProfileData>" + Measured("Red", "1|2|3") + "</ProfileData>", p);
    EXPECT_TRUE(p.MeasuredXYZ.Complete);
    EXPECT_EQ(p.MeasuredXYZ.Green, (std::vector<uint32_t>{36, 72, 12}));
}

// Only the Green curve varies; Red and Blue are expected bare in every case.
struct CurveCase {
    const char* name;
    const char* in;
    const char* out;
};

class ProfileDataCurves : public testing::TestWithParam<CurveCase> {};

// There is no measured input, so the output always holds the empty measured set before the curves.
TEST_P(ProfileDataCurves, CurveRewrite) {
    const CurveCase& c = GetParam();
    EXPECT_EQ(lxtest::Rewritten<lx::ProfileData>(std::string("<ProfileData>") + c.in + "</ProfileData>"),
              std::string(kHead) + kEmptyMeasured + "<RedTargetCurve/>" + c.out + "<BlueTargetCurve/></ProfileData>");
}

// Formula keeps its number and Lut its pipe list. LStar writes only its Type and drops the text.
// An unknown or missing Type writes a bare element. An empty Formula writes 0.
INSTANTIATE_TEST_SUITE_P(
    Table, ProfileDataCurves,
    testing::Values(
        CurveCase{"Formula", "<GreenTargetCurve Type=\"Formula\">2200000</GreenTargetCurve>",
                  "<GreenTargetCurve Type=\"Formula\">2200000</GreenTargetCurve>"},
        CurveCase{"Lut", "<GreenTargetCurve Type=\"Lut\">0|5|10</GreenTargetCurve>",
                  "<GreenTargetCurve Type=\"Lut\">0|5|10</GreenTargetCurve>"},
        CurveCase{"LStarIgnoresText", "<GreenTargetCurve Type=\"LStar\">7</GreenTargetCurve>",
                  "<GreenTargetCurve Type=\"LStar\"/>"},
        CurveCase{"UnknownTypeWritesBareElement", "<GreenTargetCurve Type=\"Gamma\">7</GreenTargetCurve>",
                  "<GreenTargetCurve/>"},
        CurveCase{"NoTypeWritesBareElement", "<GreenTargetCurve>7</GreenTargetCurve>", "<GreenTargetCurve/>"},
        CurveCase{"EmptyFormulaWritesZero", "<GreenTargetCurve Type=\"Formula\"/>",
                  "<GreenTargetCurve Type=\"Formula\">0</GreenTargetCurve>"}),
    [](const testing::TestParamInfo<CurveCase>& info) { return std::string(info.param.name); });

// TargetCurve is compared as Type, formula number, Lut list and Present.
TEST(ProfileDataCurves, PresenceAndKeptType) {
    lx::ProfileData p = lxtest::ReadFrom<lx::ProfileData>(
        "<ProfileData><RedTargetCurve Type=\"Formula\">2200000</RedTargetCurve>"
        "<GreenTargetCurve Type=\"Gamma\"/></ProfileData>");
    EXPECT_EQ(p.RedTargetCurve, (lx::TargetCurve{"Formula", 2200000, {}, true}));
    // The unknown Type "Gamma" is kept as read, and the number stays 0.
    EXPECT_EQ(p.GreenTargetCurve, (lx::TargetCurve{"Gamma", 0, {}, true}));
    EXPECT_FALSE(p.BlueTargetCurve.Present);
    // Without the attribute the old Type decides what is read.
    p = lxtest::ReadFrom<lx::ProfileData>("<ProfileData><RedTargetCurve>1800000</RedTargetCurve></ProfileData>", p);
    // The second element has no Type attribute, so the "Formula" kept from the first read decides
    // that 1800000 is read as the formula number.
    EXPECT_EQ(p.RedTargetCurve, (lx::TargetCurve{"Formula", 1800000, {}, true}));
    // Green is absent from the second read, so Present clears while its Type stays "Gamma".
    EXPECT_FALSE(p.GreenTargetCurve.Present);
    EXPECT_EQ(p.GreenTargetCurve.Type, "Gamma");
}

TEST(ProfileDataCurves, LutValuesAsDoubles) {
    lx::TargetCurve curve;
    curve.SetLutValues({0.0, 0.25, 1.0, -0.5, 0.0000015});
    EXPECT_EQ(curve.Lut, (std::vector<uint32_t>{0, 250000, 1000000, 0, 2}));
    EXPECT_EQ(curve.GetLutValues(), (std::vector<double>{0.0, 0.25, 1.0, 0.0, 0.000002}));
}

TEST(ProfileDataFixedPoint, SetMeasuredXYZ) {
    lx::ProfileData p;
    // Each of X, Y and Z is scaled by 1,000,000 and rounded: -0.1 clamps to 0, 2.2 gives 2200000,
    // 1e12 saturates at 4294967295, NaN becomes 0 and 0.0000005 rounds to 1.
    p.SetMeasuredXYZ(Colour(-0.1, 0.25, 2.2), Colour(1, 2, 3), Colour(0, 0, 0), Colour(0.9505, 1.0, 1.089),
                     Colour(1e12, std::numeric_limits<double>::quiet_NaN(), 0.0000005));
    EXPECT_EQ(p.MeasuredXYZ.Red, (std::vector<uint32_t>{0, 250000, 2200000}));
    EXPECT_EQ(p.MeasuredXYZ.White, (std::vector<uint32_t>{950500, 1000000, 1089000}));
    EXPECT_EQ(p.MeasuredXYZ.Black, (std::vector<uint32_t>{4294967295u, 0, 1}));
    // Setting all five colours through this call marks the set Complete.
    EXPECT_TRUE(p.MeasuredXYZ.Complete);
}

// Limited109 takes four colours. Setting them clears any Black list and marks the set Complete
// even when every value is zero.
TEST(ProfileDataFixedPoint, SetLimited109EmptiesBlackAndIsCompleteWithZeros) {
    lx::ProfileData p;
    p.Limited109XYZ.Black = {1, 2, 3};
    p.SetLimited109XYZ(Colour(0, 0, 0), Colour(0, 0, 0), Colour(0, 0, 0), Colour(0, 0, 0));
    EXPECT_TRUE(p.Limited109XYZ.Complete);
    EXPECT_TRUE(p.Limited109XYZ.Black.empty());
    EXPECT_EQ(p.Limited109XYZ.White, (std::vector<uint32_t>{0, 0, 0}));
}

// The scale is the caller's, here 1000: 0.5 gives 500, -1 clamps to 0 and 1.5 gives 1500. The R
// field plays no part, and XYZToFixedList returns the same list.
TEST(ProfileDataFixedPoint, ScaleXYZToListIsTheSameHelper) {
    colour c = Colour(0.5, -1, 1.5);
    c.R = 7;  // only X, Y and Z count
    EXPECT_EQ(lx::ScaleXYZToList(c, 1000.0), (std::vector<uint32_t>{500, 0, 1500}));
    EXPECT_EQ(lx::XYZToFixedList(c, 1000.0), lx::ScaleXYZToList(c, 1000.0));
}

// The getters divide by 1,000,000 into X, Y and Z. A list of four uses its first three values. A
// list shorter than three yields an all-zero record. Fields other than X, Y and Z come back zero.
TEST(ProfileDataGetters, ListsBackToRecords) {
    lx::ProfileData p;
    p.MeasuredXYZ.Red = {412456, 212673, 19334, 99};
    p.MeasuredXYZ.Green = {1, 2};  // too short: a zero record
    p.MeasuredXYZ.Black = {500, 520, 600};
    p.Limited109XYZ.White = {940000, 990000, 1080000};
    p.Limited109XYZ.Black = {1, 1, 1};  // never used
    colour r, g, b, w, k;
    // Filling g with 0xff bytes first proves the getter overwrites the whole record rather than
    // leaving it as it was.
    std::memset(&g, 0xff, sizeof g);
    p.GetMeasuredXYZ(r, g, b, w, k);
    EXPECT_DOUBLE_EQ(r.X, 0.412456);
    EXPECT_DOUBLE_EQ(r.Z, 0.019334);
    EXPECT_EQ(r.R, 0.0);
    EXPECT_EQ(g.X, 0.0);
    EXPECT_EQ(g.R, 0.0);
    // 520 / 1,000,000 gives 0.00052.
    EXPECT_DOUBLE_EQ(k.Y, 0.00052);
    // The Limited109 getter fills Black with zeros and ignores its {1, 1, 1} list. Red is zero
    // because no Limited109 Red list was given.
    p.GetLimited109XYZ(r, g, b, w, k);
    EXPECT_DOUBLE_EQ(w.Z, 1.08);
    EXPECT_EQ(k.X, 0.0);
    EXPECT_EQ(r.Y, 0.0);
}

}  // namespace
