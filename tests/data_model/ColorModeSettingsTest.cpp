// Colour-mode settings: which nested settings each kind of mode writes, and the model flag
// carried only into the written copies.
#include <gtest/gtest.h>

#include "DataModelTestUtil.h"
#include "lx/ColorModeSettings.h"

namespace {

// The head every ColorModeSettings writes, Version 2.0, whatever the input carried.
const char kHead[] = "<ColorModeSettings Version=\"2\" MinorVersion=\"0\">";
// What an empty ProfilePolicy writes; it follows every mode, whatever its kind.
const char kPolicy[] = "<ProfilePolicy Version=\"2\" MinorVersion=\"0\"/>";
// What an empty ParameterSetting writes: each part with an empty Type, and Gamut with Clipping 0.
const char kParameters[] =
    "<ParameterSetting Version=\"2\" MinorVersion=\"0\"><Brightness Type=\"\"/><WhitePoint Type=\"\"/>"
    "<Gamma Type=\"\"/><Gamut Type=\"\"><Clipping>0</Clipping></Gamut></ParameterSetting>";
// The Target Type is written as "Lumivex" although the input below gives "Other", so the read
// attribute is not what is written.
const char kTarget[] = "<Target Type=\"Lumivex\"><TargetSetting Version=\"3\" MinorVersion=\"2\"/></Target>";

// Each mode carries all three nested settings, so the kind alone decides what is written.
const char kAllThree[] =
    "<ParameterSetting/><Target Type=\"Other\"><TargetSetting/></Target><ProfilePolicy/>";

// One kind to try: type is the Type attribute, and written is the nested part expected between
// Index and the policy.
struct KindCase {
    const char* type;  // nullptr: no attribute
    std::string written;
};

class ColorModeKinds : public testing::TestWithParam<KindCase> {};

// Each row reads one mode carrying all three settings, checks that all three flags are set, and
// compares the whole written text.
TEST_P(ColorModeKinds, KindDecidesNestedSettings) {
    const KindCase& c = GetParam();
    std::string attribute = c.type ? std::string(" Type=\"") + c.type + "\"" : "";
    lx::ColorModeSettings s = lxtest::ReadFrom<lx::ColorModeSettings>(
        "<ColorModeSettings><ColorMode" + attribute + "><Index>3</Index>" + kAllThree + "</ColorMode></ColorModeSettings>");
    ASSERT_EQ(s.Items.size(), 1u);
    EXPECT_TRUE(s.Items[0].ParameterSetting.isSet && s.Items[0].TargetSetting.isSet && s.Items[0].ProfilePolicy.isSet);
    // Type is written even when the input had none, as an empty attribute, and ProfilePolicy
    // always closes the mode.
    EXPECT_EQ(lxtest::Written(s), std::string(kHead) + "<ColorMode Type=\"" + (c.type ? c.type : "") +
                                      "\"><Index>3</Index>" + c.written + kPolicy + "</ColorMode></ColorModeSettings>");
}

// Kinds match exactly: "calibration" in lower case and "Standard " with a trailing space write
// neither ParameterSetting nor Target, like an empty or missing Type.
INSTANTIATE_TEST_SUITE_P(Table, ColorModeKinds,
                         testing::Values(KindCase{"Standard", kParameters}, KindCase{"SyncSignal", kParameters},
                                         KindCase{"Calibration", kTarget}, KindCase{"calibration", ""},
                                         KindCase{"Standard ", ""}, KindCase{"", ""}, KindCase{nullptr, ""}));

// Index "abc" reads as 0 with the flag set. An empty Name is a set empty string, but an empty
// Availability stays unset. A TargetSetting directly under ColorMode is ignored.
TEST(ColorModeSettingsRead, FieldsAndPresence) {
    lx::ColorModeSettings s = lxtest::ReadFrom<lx::ColorModeSettings>(
        "<ColorModeSettings><ColorMode Type=\"\"><Index>abc</Index><Name></Name><Availability></Availability>"
        "<TargetSetting/></ColorMode><ColorMode/></ColorModeSettings>");
    ASSERT_EQ(s.Items.size(), 2u);
    const lx::ColorModeSettingsObject& m = s.Items[0];
    EXPECT_EQ(m.Type, (lx::OptionalString{"", true}));
    EXPECT_EQ(m.Index, (lx::OptionalUnsigned{0, true}));
    EXPECT_EQ(m.Name, (lx::OptionalString{"", true}));
    EXPECT_FALSE(m.Availability.isSet);
    EXPECT_FALSE(m.TargetSetting.isSet) << "only Target/TargetSetting is read";
    EXPECT_TRUE(s.Items[1] == lx::ColorModeSettingsObject());
}

TEST(ColorModeSettingsRead, EmptyListAndRefusedElement) {
    lx::ColorModeSettings s = lxtest::ReadFrom<lx::ColorModeSettings>(
        "<ColorModeSettings><ColorMode Type=\"Standard\"/></ColorModeSettings>");
    // The singular ColorModeSetting name is refused and the one record stays.
    EXPECT_FALSE(s.FromXMLString("<ColorModeSetting/>"));
    EXPECT_EQ(s.Items.size(), 1u);
    // An empty list reads as no records with ItemsSet true, and writes as a self-closing element.
    s = lxtest::ReadFrom<lx::ColorModeSettings>("<ColorModeSettings/>", s);
    EXPECT_TRUE(s.Items.empty());
    EXPECT_TRUE(s.ItemsSet);
    EXPECT_EQ(lxtest::Written(s), "<ColorModeSettings Version=\"2\" MinorVersion=\"0\"/>");
}

// The Standard mode supplies a ParameterSetting Gamma, and the Calibration mode a target Gamma
// with colour children, so both Gamma forms can be checked.
TEST(ColorModeSettingsModelFlag, WrittenCopiesCarryItStoredRecordsDoNot) {
    lx::ColorModeSettings s = lxtest::ReadFrom<lx::ColorModeSettings>(
        "<ColorModeSettings><ColorMode Type=\"Standard\"/>"
        "<ColorMode Type=\"Calibration\"><Target><TargetSetting><Gamma><Red Type=\"Formula\"/></Gamma>"
        "</TargetSetting></Target></ColorMode></ColorModeSettings>");
    s.ModelFlag = true;
    // A copy taken before writing proves that the flag's additions go only into the written text,
    // not into the stored records.
    const lx::ColorModeSettings before = s;
    const std::string written = lxtest::Written(s);
    EXPECT_TRUE(s == before) << "writing changes nothing";
    // With the flag set, HLGSystemGamma 0 is appended both to a Gamma without colour children and
    // to one whose colour children end in Blue.
    EXPECT_NE(written.find("<Gamma Type=\"\"><HLGSystemGamma>0</HLGSystemGamma></Gamma>"), std::string::npos);
    EXPECT_NE(written.find("<Blue Type=\"\"/><HLGSystemGamma>0</HLGSystemGamma></Gamma>"), std::string::npos);
    EXPECT_EQ(lxtest::Written(s), written) << "writing twice gives the same text";

    s.ModelFlag = false;
    // With the flag cleared, no HLGSystemGamma is written anywhere.
    EXPECT_EQ(lxtest::Written(s).find("HLGSystemGamma"), std::string::npos);
}

}  // namespace
