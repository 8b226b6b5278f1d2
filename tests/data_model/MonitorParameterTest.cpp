// Monitor parameters: the LUT and matrix length gates, the fixed-point setters, the int groups.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "DataModelTestUtil.h"
#include "lx/MonitorParameter.h"

namespace {

// Joins the numbers 0 to n-1 with bars; for example, Joined(3) gives "0|1|2".
std::string Joined(size_t n) {
    std::string text;
    for (size_t i = 0; i < n; ++i) text += (i ? "|" : "") + std::to_string(i);
    return text;
}

struct GateCase {
    const char* element;
    size_t length;
    bool kept;  // set after reading and written back
};

class MonitorParameterGates : public testing::TestWithParam<GateCase> {};

// The reader stores a list of any length, but marks it set only at a valid length. The writer
// writes only lists that are set, so a list of the wrong length is kept in memory and written as
// nothing.
TEST_P(MonitorParameterGates, ListKeptOnlyAtValidLength) {
    const GateCase& c = GetParam();
    const std::string child = std::string("<") + c.element + ">" + Joined(c.length) + "</" + c.element + ">";
    lx::MonitorParameter p = lxtest::ReadFrom<lx::MonitorParameter>("<MonitorParameter>" + child + "</MonitorParameter>");
    const std::string element = c.element;
    // Picks the stored list named by the case's element.
    size_t stored = element == "EmulationMatrix" ? p.EmulationMatrix.value.size()
                    : element == "RedLUT"        ? p.RedLUT.value.size()
                    : element == "GreenLUT"      ? p.GreenLUT.value.size()
                                                 : p.BlueLUT.value.size();
    bool set = element == "EmulationMatrix" ? p.EmulationMatrix.isSet
               : element == "RedLUT"        ? p.RedLUT.isSet
               : element == "GreenLUT"      ? p.GreenLUT.isSet
                                            : p.BlueLUT.isSet;
    EXPECT_EQ(stored, c.length) << "values stay in memory either way";
    EXPECT_EQ(set, c.kept);
    const std::string empty = "<MonitorParameter Version=\"4\" MinorVersion=\"0\"/>";
    EXPECT_EQ(lxtest::Written(p), c.kept ? "<MonitorParameter Version=\"4\" MinorVersion=\"0\">" + child + "</MonitorParameter>"
                                         : empty);
}

// RedLUT is kept at 256 and GreenLUT at 1024. BlueLUT is refused at both 1025 and 512, and the
// matrix is kept only at exactly 9 values.
INSTANTIATE_TEST_SUITE_P(Table, MonitorParameterGates,
                         testing::Values(GateCase{"RedLUT", 256, true}, GateCase{"RedLUT", 255, false},
                                         GateCase{"GreenLUT", 1024, true}, GateCase{"GreenLUT", 1023, false},
                                         GateCase{"BlueLUT", 1025, false}, GateCase{"BlueLUT", 512, false},
                                         GateCase{"EmulationMatrix", 9, true}, GateCase{"EmulationMatrix", 8, false},
                                         GateCase{"EmulationMatrix", 10, false}));

// The setters mark a list set at any length, even an empty one. The writer still checks each
// length, so this object writes an empty element.
TEST(MonitorParameterGates, SettersAcceptAnyLengthButWriterDoesNot) {
    lx::MonitorParameter p;
    p.SetRedLUT(std::vector<double>(1023, 0.5));
    p.SetEmulationMatrix(std::vector<double>(8, 1.0));
    p.SetGreenLUT({});
    EXPECT_TRUE(p.RedLUT.isSet && p.EmulationMatrix.isSet && p.GreenLUT.isSet);
    EXPECT_EQ(lxtest::Written(p), "<MonitorParameter Version=\"4\" MinorVersion=\"0\"/>");
}

struct LutCase {
    bool hdrSet;
    uint32_t hdr;
    double value;
    uint32_t expected;
};

class MonitorParameterLUTScale : public testing::TestWithParam<LutCase> {};

TEST_P(MonitorParameterLUTScale, ScaleFollowsHDRValueNotItsFlag) {
    const LutCase& c = GetParam();
    lx::MonitorParameter p;
    p.isHDRLUT = {c.hdr, c.hdrSet};
    p.SetBlueLUT({c.value});
    ASSERT_EQ(p.BlueLUT.value.size(), 1u);
    EXPECT_EQ(p.BlueLUT.value[0], c.expected);
}

// Negative input and NaN give 0, and input too large clamps to the uint32 maximum. Rounding is
// half up: 0.0000005 times 1e6 is 0.5, which becomes 1, while 0.0000004 becomes 0.
INSTANTIATE_TEST_SUITE_P(Table, MonitorParameterLUTScale,
                         testing::Values(LutCase{true, 1, 0.5, 500000000u}, LutCase{false, 1, 0.5, 500000000u},
                                         LutCase{true, 1, -0.1, 0u}, LutCase{true, 0, 0.5, 500000u},
                                         LutCase{true, 2, 0.5, 500000u}, LutCase{false, 0, 0.5, 500000u},
                                         LutCase{true, 1, 4.294967295, 4294967295u},  // last in range
                                         LutCase{true, 1, 5.0, 4294967295u},          // saturates
                                         LutCase{true, 0, 1e12, 4294967295u},
                                         LutCase{true, 0, std::numeric_limits<double>::quiet_NaN(), 0u},
                                         LutCase{true, 0, 0.0000004, 0u}, LutCase{true, 0, 0.0000005, 1u}));

// Scaled by a million into int32. 0.25 and 1.0 give 250000 and 1000000, while -0.25 and -1.0 give
// -249999 and -999999. -0.0000005 gives 0, ±1e12 clamps to the int32 limits, and NaN gives 0.
TEST(MonitorParameterMatrix, SignedRoundingAndSaturation) {
    lx::MonitorParameter p;
    p.SetEmulationMatrix({-0.25, 0.25, 1.0, -1.0, 0.0, -0.0000005, 1e12, -1e12, std::nan("")});
    EXPECT_EQ(p.EmulationMatrix.value,
              (std::vector<int32_t>{-249999, 250000, 1000000, -999999, 0, 0, std::numeric_limits<int32_t>::max(),
                                    std::numeric_limits<int32_t>::min(), 0}));
}

// One child with text sets its group; an empty RedSaturation leaves Saturation unset. A set group
// writes all six colours, including the old RedHue 9 and zeros for the rest.
TEST(MonitorParameterGroups, AnyChildSetsTheGroupAndAllSixAreWritten) {
    lx::MonitorParameter p;
    p.RedHue = 9;  // a stale value of the group is written too
    p = lxtest::ReadFrom<lx::MonitorParameter>(
        "<MonitorParameter><CyanHue>5</CyanHue><RedSaturation></RedSaturation><YellowLightness>-3</YellowLightness>"
        "</MonitorParameter>",
        p);
    EXPECT_TRUE(p.HueSet);
    EXPECT_FALSE(p.SaturationSet);
    EXPECT_TRUE(p.LightnessSet);
    EXPECT_EQ(lxtest::Written(p),
              "<MonitorParameter Version=\"4\" MinorVersion=\"0\"><RedHue>9</RedHue><GreenHue>0</GreenHue>"
              "<BlueHue>0</BlueHue><CyanHue>5</CyanHue><MagentaHue>0</MagentaHue><YellowHue>0</YellowHue>"
              "<RedLightness>0</RedLightness><GreenLightness>0</GreenLightness><BlueLightness>0</BlueLightness>"
              "<CyanLightness>0</CyanLightness><MagentaLightness>0</MagentaLightness>"
              "<YellowLightness>-3</YellowLightness></MonitorParameter>");
}

// Empty text counts as absent, but "abc" reads as a set 0. Output follows the fixed member order,
// not the order of the input.
TEST(MonitorParameterNumbers, EmptyIsAbsentAndOrderIsFixed) {
    EXPECT_EQ(lxtest::Rewritten<lx::MonitorParameter>(
                  "<MonitorParameter><Limited109Setting></Limited109Setting><BlueGain>3</BlueGain>"
                  "<HLGClipping>1</HLGClipping><isHDRLUT>1</isHDRLUT><Brightness>abc</Brightness></MonitorParameter>"),
              "<MonitorParameter Version=\"4\" MinorVersion=\"0\"><Brightness>0</Brightness><isHDRLUT>1</isHDRLUT>"
              "<HLGClipping>1</HLGClipping><BlueGain>3</BlueGain></MonitorParameter>");
}

}  // namespace
