// The calibration target: what each group writes by its Type, and the read rules behind it.
#include <gtest/gtest.h>

#include "DataModelTestUtil.h"
#include "lx/TargetSetting.h"

namespace {

// ModelFlag is not read from the XML. It is set between reading and writing, and it decides
// whether HLGSystemGamma is written.
struct WriteCase {
    const char* name;
    const char* body;      // children of the read "TargetSetting"
    const char* expected;  // children of the written one
    bool modelFlag;
};

// An empty expected body means nothing is written, so the root is self-closed with Version 3 and
// MinorVersion 2.
std::string Wrap(const std::string& body) {
    if (body.empty()) return "<TargetSetting Version=\"3\" MinorVersion=\"2\"/>";
    return "<TargetSetting Version=\"3\" MinorVersion=\"2\">" + body + "</TargetSetting>";
}

class TargetSettingWrites : public testing::TestWithParam<WriteCase> {};

TEST_P(TargetSettingWrites, RewriteFollowsType) {
    const WriteCase& c = GetParam();
    lx::TargetSetting t = lxtest::ReadFrom<lx::TargetSetting>(std::string("<TargetSetting>") + c.body + "</TargetSetting>");
    // Setting ModelFlag after reading makes it independent of whatever the read left.
    t.ModelFlag = c.modelFlag;
    EXPECT_EQ(lxtest::Written(t), Wrap(c.expected));
}

// Level groups need a Type attribute, empty included, and write Value only for "Value". WhitePoint
// writes x and y for "Coordinate" and Temperature for "Temperature", matched case-sensitively.
// Gamma needs a channel with a Type, then writes all three. PQHLGClipping follows only a PQ or HLG
// Red. HLGSystemGamma follows only ModelFlag, as 0 if unread. ImportedLutFile follows only a Lut
// or Lut24 Red with a non-empty name. A zero Gamut coordinate drops all three colours, while
// GamutClipping is always written. GrayBalance needs its Type child.
INSTANTIATE_TEST_SUITE_P(
    Table, TargetSettingWrites,
    testing::Values(
        WriteCase{"LevelWithoutTypeIsUnset", "<Brightness><Value>5</Value></Brightness>", "", false},
        WriteCase{"LevelTypeValue", "<Brightness Type=\"Value\"><Value>5</Value></Brightness>",
                  "<Brightness Type=\"Value\"><Value>5</Value></Brightness>", false},
        WriteCase{"LevelOtherTypeOnlyAttribute", "<BlackLevel Type=\"Min\"><Value>5</Value></BlackLevel>",
                  "<BlackLevel Type=\"Min\"/>", false},
        WriteCase{"LevelEmptyTypeCounts", "<BlackLevel Type=\"\"/>", "<BlackLevel Type=\"\"/>", false},
        WriteCase{"WhitePointCoordinate",
                  "<WhitePoint Type=\"Coordinate\"><Temperature>6500</Temperature><x>3127</x><y>3290</y></WhitePoint>",
                  "<WhitePoint Type=\"Coordinate\"><x>3127</x><y>3290</y></WhitePoint>", false},
        WriteCase{"WhitePointTemperature",
                  "<WhitePoint Type=\"Temperature\"><Temperature>6500</Temperature><x>3127</x></WhitePoint>",
                  "<WhitePoint Type=\"Temperature\"><Temperature>6500</Temperature></WhitePoint>", false},
        WriteCase{"WhitePointOtherType", "<WhitePoint Type=\"coordinate\"><x>1</x></WhitePoint>",
                  "<WhitePoint Type=\"coordinate\"/>", false},
        WriteCase{"V7StandardAndOther",
                  "<WhitePointV7 Type=\"Standard\"><Standard>D65</Standard></WhitePointV7>"
                  "<GamutV7 Type=\"Native\"><Standard>sRGB</Standard></GamutV7>",
                  "<WhitePointV7 Type=\"Standard\"><Standard>D65</Standard></WhitePointV7><GamutV7 Type=\"Native\"/>",
                  false},
        WriteCase{"GammaWithoutChannelIsUnset", "<Gamma><PQHLGClipping>On</PQHLGClipping></Gamma>", "", false},
        WriteCase{"GammaOnlyGreenWritesAllChannels", "<Gamma><Green Type=\"Formula\"><Formula>220</Formula></Green></Gamma>",
                  "<Gamma><Red Type=\"\"/><Green Type=\"Formula\"><Formula>220</Formula></Green><Blue Type=\"\"/></Gamma>",
                  false},
        WriteCase{"RedPQWritesEmptyClipping", "<Gamma><Red Type=\"PQ\"/></Gamma>",
                  "<Gamma><Red Type=\"PQ\"/><Green Type=\"\"/><Blue Type=\"\"/><PQHLGClipping></PQHLGClipping></Gamma>",
                  false},
        WriteCase{"GreenPQWritesNoClipping", "<Gamma><Green Type=\"PQ\"/><PQHLGClipping>On</PQHLGClipping></Gamma>",
                  "<Gamma><Red Type=\"\"/><Green Type=\"PQ\"/><Blue Type=\"\"/></Gamma>", false},
        WriteCase{"HLGSystemGammaNeedsModelFlag", "<Gamma><Red Type=\"HLG\"/><HLGSystemGamma>120</HLGSystemGamma></Gamma>",
                  "<Gamma><Red Type=\"HLG\"/><Green Type=\"\"/><Blue Type=\"\"/><PQHLGClipping></PQHLGClipping></Gamma>",
                  false},
        WriteCase{"HLGSystemGammaWithModelFlag", "<Gamma><Red Type=\"HLG\"/><HLGSystemGamma>120</HLGSystemGamma></Gamma>",
                  "<Gamma><Red Type=\"HLG\"/><Green Type=\"\"/><Blue Type=\"\"/><PQHLGClipping></PQHLGClipping>"
                  "<HLGSystemGamma>120</HLGSystemGamma></Gamma>",
                  true},
        WriteCase{"ModelFlagWritesUnreadSystemGamma", "<Gamma><Blue Type=\"Formula\"/></Gamma>",
                  "<Gamma><Red Type=\"\"/><Green Type=\"\"/><Blue Type=\"Formula\"><Formula>0</Formula></Blue>"
                  "<HLGSystemGamma>0</HLGSystemGamma></Gamma>",
                  true},
        WriteCase{"Lut24WithFileName",
                  "<Gamma><Red Type=\"Lut24\"><Lut>1|2</Lut><Lut24>10|20|30</Lut24></Red>"
                  "<ImportedLutFile><FileName>a.csv</FileName></ImportedLutFile></Gamma>",
                  "<Gamma><Red Type=\"Lut24\"><Lut24>10|20|30</Lut24></Red><Green Type=\"\"/><Blue Type=\"\"/>"
                  "<ImportedLutFile><FileName>a.csv</FileName></ImportedLutFile></Gamma>",
                  false},
        WriteCase{"LutWritesOnlyLut",
                  "<Gamma><Red Type=\"Lut\"><Lut>1|2</Lut><Lut24>10|20|30</Lut24></Red>"
                  "<ImportedLutFile><FileName>a.csv</FileName></ImportedLutFile></Gamma>",
                  "<Gamma><Red Type=\"Lut\"><Lut>1|2</Lut></Red><Green Type=\"\"/><Blue Type=\"\"/>"
                  "<ImportedLutFile><FileName>a.csv</FileName></ImportedLutFile></Gamma>",
                  false},
        WriteCase{"FormulaRedDropsFileName",
                  "<Gamma><Red Type=\"Formula\"><Formula>1</Formula></Red>"
                  "<ImportedLutFile><FileName>a.csv</FileName></ImportedLutFile></Gamma>",
                  "<Gamma><Red Type=\"Formula\"><Formula>1</Formula></Red><Green Type=\"\"/><Blue Type=\"\"/></Gamma>",
                  false},
        WriteCase{"EmptyFileNameDropsIt",
                  "<Gamma><Red Type=\"Lut24\"/><ImportedLutFile><FileName></FileName></ImportedLutFile></Gamma>",
                  "<Gamma><Red Type=\"Lut24\"><Lut24></Lut24></Red><Green Type=\"\"/><Blue Type=\"\"/></Gamma>", false},
        WriteCase{"GamutAllCoordinates",
                  "<Gamut><Red Type=\"x\"><x>6400</x><y>3300</y></Red><Green><x>3000</x><y>6000</y></Green>"
                  "<Blue><x>1500</x><y>600</y></Blue></Gamut>",
                  "<Gamut><Red Type=\"Coordinate\"><x>6400</x><y>3300</y></Red>"
                  "<Green Type=\"Coordinate\"><x>3000</x><y>6000</y></Green>"
                  "<Blue Type=\"Coordinate\"><x>1500</x><y>600</y></Blue>"
                  "<GamutClipping><Value>0</Value></GamutClipping></Gamut>",
                  false},
        WriteCase{"GamutOneZeroCoordinate",
                  "<Gamut><Red><x>6400</x><y>3300</y></Red><Green><x>3000</x><y>6000</y></Green>"
                  "<Blue><x>1500</x><y>0</y></Blue><ProfileName>p.icc</ProfileName>"
                  "<GamutClipping><Value>1</Value></GamutClipping></Gamut>",
                  "<Gamut><ProfileName>p.icc</ProfileName><GamutClipping><Value>1</Value></GamutClipping></Gamut>", false},
        WriteCase{"EmptyGamutIsSet", "<Gamut/>", "<Gamut><GamutClipping><Value>0</Value></GamutClipping></Gamut>", false},
        WriteCase{"GrayBalanceNeedsType", "<GrayBalance/><CreationType>Auto</CreationType>",
                  "<CreationType>Auto</CreationType>", false},
        WriteCase{"GrayBalanceType", "<GrayBalance><Type>3</Type></GrayBalance>",
                  "<GrayBalance><Type>3</Type></GrayBalance>", false},
        WriteCase{"AdvancedBlackLevelWritesAllThree",
                  "<AdvancedSettings><blackLevel><green>-4</green></blackLevel></AdvancedSettings>",
                  "<AdvancedSettings><blackLevel><red>0</red><green>-4</green><blue>0</blue></blackLevel></AdvancedSettings>",
                  false},
        WriteCase{"AdvancedOneSixColorRecord",
                  "<AdvancedSettings><hue>2</hue><sixColors><lightness><cyan>5</cyan></lightness>"
                  "<hue><red></red></hue></sixColors></AdvancedSettings>",
                  "<AdvancedSettings><hue>2</hue><sixColors><lightness><red>0</red><green>0</green><blue>0</blue>"
                  "<cyan>5</cyan><magenta>0</magenta><yellow>0</yellow></lightness></sixColors></AdvancedSettings>",
                  false},
        WriteCase{"EmptyAdvancedIsSet", "<AdvancedSettings><saturation></saturation></AdvancedSettings>",
                  "<AdvancedSettings/>", false},
        WriteCase{"StringsInOrder",
                  "<OptimizeForLimited109>On</OptimizeForLimited109><FineContrast></FineContrast>"
                  "<LumivexVersion>3</LumivexVersion>",
                  "<LumivexVersion>3</LumivexVersion><FineContrast></FineContrast><OptimizeForLimited109>On</OptimizeForLimited109>",
                  false}),
    [](const testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

// Values are read whatever the Type attribute says. Only the set flags and the written output
// depend on it.
TEST(TargetSettingRead, ValuesAreReadWhateverTheType) {
    lx::TargetSetting t = lxtest::ReadFrom<lx::TargetSetting>(
        "<TargetSetting><Brightness><Value>5</Value></Brightness>"
        "<WhitePoint Type=\"Coordinate\"><Temperature>6500</Temperature></WhitePoint>"
        "<Gamma><Red Type=\"Formula\"><Lut24>1|2</Lut24></Red><HLGSystemGamma>120</HLGSystemGamma></Gamma>"
        "<GrayBalance><Type></Type></GrayBalance></TargetSetting>");
    // The comparison is type, value and set flag: Brightness without Type keeps value 5 but stays
    // unset with an empty type.
    EXPECT_EQ(t.Brightness, (lx::TargetSetting::LevelGroup{"", 5, false}));
    // Temperature is read even though the WhitePoint Type is "Coordinate".
    EXPECT_EQ(t.WhitePoint.Temperature, 6500u);
    // Lut24 is read even though the Red Type is "Formula".
    EXPECT_EQ(t.Gamma.Red.Lut24, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(t.Gamma.HLGSystemGamma, 120u);
    // A GrayBalance whose Type child is empty leaves the group unset.
    EXPECT_FALSE(t.GrayBalance.isSet);
}

// A second FromXMLString on the same object clears set flags but keeps earlier values.
TEST(TargetSettingRead, SecondReadClearsFlagsButKeepsValues) {
    lx::TargetSetting t = lxtest::ReadFrom<lx::TargetSetting>(
        "<TargetSetting><Brightness Type=\"Value\"><Value>5</Value></Brightness><Gamut/></TargetSetting>");
    ASSERT_TRUE(t.FromXMLString("<TargetSetting><Brightness/></TargetSetting>"));
    // The new Brightness element has no Type, so the group is unset yet keeps "Value" and 5 from
    // the first read.
    EXPECT_EQ(t.Brightness, (lx::TargetSetting::LevelGroup{"Value", 5, false}));
    // Gamut is absent from the second read, so its flag clears.
    EXPECT_FALSE(t.Gamut.isSet);
}

}  // namespace
