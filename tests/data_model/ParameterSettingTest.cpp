// The standard-mode parameters: reads that depend on the Type read first, and writes by Type.
#include <gtest/gtest.h>

#include "DataModelTestUtil.h"
#include "lx/ParameterSetting.h"

namespace {

// A row of the write table: the body to read, the expected text of each of the four groups, and
// the expected text after them. ModelFlag is set only after reading.
struct WriteCase {
    const char* name;
    const char* body;
    // The four groups written (always all four), then what follows them.
    const char* brightness;
    const char* whitePoint;
    const char* gamma;
    const char* gamut;
    const char* tail;
    bool modelFlag;
};

class ParameterSettingWrites : public testing::TestWithParam<WriteCase> {};

// The flag is set after reading, so it affects only what is written.
TEST_P(ParameterSettingWrites, RewriteFollowsType) {
    const WriteCase& c = GetParam();
    lx::ParameterSetting p =
        lxtest::ReadFrom<lx::ParameterSetting>(std::string("<ParameterSetting>") + c.body + "</ParameterSetting>");
    p.ModelFlag = c.modelFlag;
    EXPECT_EQ(lxtest::Written(p), std::string("<ParameterSetting Version=\"2\" MinorVersion=\"0\">") + c.brightness +
                                      c.whitePoint + c.gamma + c.gamut + c.tail + "</ParameterSetting>");
}

// The default group texts: each has an empty Type attribute, and Gamut always writes Clipping,
// which defaults to 0.
const char kB[] = "<Brightness Type=\"\"/>";
const char kW[] = "<WhitePoint Type=\"\"/>";
const char kG[] = "<Gamma Type=\"\"/>";
const char kU[] = "<Gamut Type=\"\"><Clipping>0</Clipping></Gamut>";

// A SyncSignal brightness or gamma keeps no values. Temperature and Value drop Fixed.
// PQHLGClipping is written only when the Fixed gamma is PQ, and HLGSystemGamma only with the flag.
// A SyncSignal gamut keeps Clipping. An empty Limited109Setting is left out, while 0 is written.
INSTANTIATE_TEST_SUITE_P(
    Table, ParameterSettingWrites,
    testing::Values(
        WriteCase{"MissingGroupsStillWritten", "", kB, kW, kG, kU, "", false},
        WriteCase{"DefaultWithModelFlag", "", kB, kW, "<Gamma Type=\"\"><HLGSystemGamma>0</HLGSystemGamma></Gamma>", kU,
                  "", true},
        WriteCase{"BrightnessCandela", "<Brightness Type=\"Candela\"><Value>120</Value></Brightness>",
                  "<Brightness Type=\"Candela\"><Value>120</Value></Brightness>", kW, kG, kU, "", false},
        WriteCase{"BrightnessPercent", "<Brightness Type=\"Percent\"><Value>80</Value></Brightness>",
                  "<Brightness Type=\"Percent\"><Value>80</Value></Brightness>", kW, kG, kU, "", false},
        WriteCase{"BrightnessSyncSignalNotRead", "<Brightness Type=\"SyncSignal\"><Value>120</Value></Brightness>",
                  "<Brightness Type=\"SyncSignal\"/>", kW, kG, kU, "", false},
        WriteCase{"WhitePointTemperatureOverFixed",
                  "<WhitePoint Type=\"Temperature\"><Temperature>6500</Temperature><Fixed>D50</Fixed></WhitePoint>", kB,
                  "<WhitePoint Type=\"Temperature\"><Temperature>6500</Temperature></WhitePoint>", kG, kU, "", false},
        WriteCase{"WhitePointFixed", "<WhitePoint Type=\"Fixed\"><Fixed>D50</Fixed></WhitePoint>", kB,
                  "<WhitePoint Type=\"Fixed\"><Fixed>D50</Fixed></WhitePoint>", kG, kU, "", false},
        WriteCase{"GammaFixedPQWritesClipping",
                  "<Gamma Type=\"Fixed\"><Fixed>PQ</Fixed><PQHLGClipping>Off</PQHLGClipping></Gamma>", kB, kW,
                  "<Gamma Type=\"Fixed\"><Fixed>PQ</Fixed><PQHLGClipping>Off</PQHLGClipping></Gamma>", kU, "", false},
        WriteCase{"GammaFixedOtherPresetNoClipping",
                  "<Gamma Type=\"Fixed\"><Fixed>PQ_1000</Fixed><PQHLGClipping>Off</PQHLGClipping></Gamma>", kB, kW,
                  "<Gamma Type=\"Fixed\"><Fixed>PQ_1000</Fixed></Gamma>", kU, "", false},
        WriteCase{"GammaValueDropsFixed",
                  "<Gamma Type=\"Value\"><Value>220</Value><Fixed>HLG</Fixed><PQHLGClipping>On</PQHLGClipping>"
                  "<HLGSystemGamma>120</HLGSystemGamma></Gamma>",
                  kB, kW, "<Gamma Type=\"Value\"><Value>220</Value><HLGSystemGamma>120</HLGSystemGamma></Gamma>", kU, "",
                  true},
        WriteCase{"GammaSyncSignalNotRead",
                  "<Gamma Type=\"SyncSignal\"><Value>220</Value><HLGSystemGamma>120</HLGSystemGamma></Gamma>", kB, kW,
                  "<Gamma Type=\"SyncSignal\"><HLGSystemGamma>0</HLGSystemGamma></Gamma>", kU, "", true},
        WriteCase{"GamutSyncSignalKeepsClipping",
                  "<Gamut Type=\"SyncSignal\"><Fixed>sRGB</Fixed><Clipping>1</Clipping></Gamut>", kB, kW, kG,
                  "<Gamut Type=\"SyncSignal\"><Clipping>1</Clipping></Gamut>", "", false},
        WriteCase{"GamutFixed", "<Gamut Type=\"Fixed\"><Fixed>sRGB</Fixed></Gamut>", kB, kW, kG,
                  "<Gamut Type=\"Fixed\"><Fixed>sRGB</Fixed><Clipping>0</Clipping></Gamut>", "", false},
        WriteCase{"EmptyLimited109NotWritten", "<Limited109Setting></Limited109Setting>", kB, kW, kG, kU, "", false},
        WriteCase{"Limited109Zero", "<Limited109Setting>0</Limited109Setting>", kB, kW, kG, kU,
                  "<Limited109Setting>0</Limited109Setting>", false}),
    [](const testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

// Under SyncSignal the reader skips Value, Fixed and PQHLGClipping but keeps Gamut's Clipping. An
// empty WhitePoint element is enough to set its group.
TEST(ParameterSettingRead, SyncSignalSkipsValuesAndGroupFlagIsElement) {
    lx::ParameterSetting p = lxtest::ReadFrom<lx::ParameterSetting>(
        "<ParameterSetting><Brightness Type=\"SyncSignal\"><Value>120</Value></Brightness>"
        "<Gamma Type=\"SyncSignal\"><Value>220</Value><Fixed>PQ</Fixed><PQHLGClipping>On</PQHLGClipping>"
        "<HLGSystemGamma>120</HLGSystemGamma></Gamma><Gamut Type=\"SyncSignal\"><Fixed>sRGB</Fixed>"
        "<Clipping>1</Clipping></Gamut><WhitePoint/></ParameterSetting>");
    EXPECT_EQ(p.Brightness, (lx::ParameterSetting::BrightnessGroup{"SyncSignal", 0, true}));
    // The GammaGroup fields are Type, Value, Fixed, PQHLGClipping, HLGSystemGamma and isSet. The
    // skipped HLGSystemGamma reads as 0.
    EXPECT_EQ(p.Gamma, (lx::ParameterSetting::GammaGroup{"SyncSignal", 0, "", "", 0, true}));
    EXPECT_EQ(p.Gamut, (lx::ParameterSetting::GamutGroup{"SyncSignal", "", 1, true}));
    EXPECT_TRUE(p.WhitePoint.isSet);
}

}  // namespace
