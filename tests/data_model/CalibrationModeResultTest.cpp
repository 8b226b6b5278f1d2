// Calibration-mode and standard-mode results: record rules and what is written always.
#include <gtest/gtest.h>

#include "DataModelTestUtil.h"
#include "lx/CalibrationModeResult.h"
#include "lx/StandardModeResult.h"

namespace {

// What a ProfileData with nothing set writes: five MeasuredXYZ entries, Red to Black, and three
// empty target curves under Version 2.0.
const char kProfileData[] =
    "<ProfileData Version=\"2\" MinorVersion=\"0\"><MeasuredXYZ Color=\"Red\"/><MeasuredXYZ Color=\"Green\"/>"
    "<MeasuredXYZ Color=\"Blue\"/><MeasuredXYZ Color=\"White\"/><MeasuredXYZ Color=\"Black\"/>"
    "<RedTargetCurve/><GreenTargetCurve/><BlueTargetCurve/></ProfileData>";

// Each ColorMode element appends one record, whatever its Type, so the bare one becomes a default
// record in the middle.
TEST(CalibrationModeResultRead, EveryRecordIsAppendedAndAReadReplaces) {
    lx::CalibrationModeResult r = lxtest::ReadFrom<lx::CalibrationModeResult>(
        "<CalibrationModeResult><ColorMode Type=\"Calibration\"><Index>4</Index></ColorMode><ColorMode/>"
        "<ColorMode Type=\"Standard\"><HasValidMeasuredBlackValue>True</HasValidMeasuredBlackValue>"
        "<BasicData/><MonitorParameter/><EmulationLUT><Index>4</Index></EmulationLUT></ColorMode>"
        "</CalibrationModeResult>");
    ASSERT_EQ(r.Items.size(), 3u);
    EXPECT_TRUE(r.Items[1] == lx::CalibrationModeResultObject());
    const lx::CalibrationModeResultObject& third = r.Items[2];
    // The text "True" reads as false with the flag set.
    EXPECT_EQ(third.HasValidMeasuredBlackValue, (lx::OptionalBool{false, true}));
    EXPECT_TRUE(third.BasicData.isSet && third.MonitorParameter.isSet);
    EXPECT_FALSE(third.ProfileData.isSet || third.MeasurementData.isSet);
    // Availability is absent, so it keeps 0, while Index 4 comes from the EmulationLUT child.
    EXPECT_EQ(third.EmulationLUT, (lx::CalibrationModeResultObject::EmulationLUTGroup{0, 4, "", true}));

    // A root of another name is refused and the three records stay.
    EXPECT_FALSE(r.FromXMLString("<ColorModeSettings/>"));
    EXPECT_EQ(r.Items.size(), 3u);
    // A successful read replaces the list rather than appending to it: three records become one.
    r = lxtest::ReadFrom<lx::CalibrationModeResult>("<CalibrationModeResult><ColorMode/></CalibrationModeResult>", r);
    EXPECT_EQ(r.Items.size(), 1u);
}

// A record built by hand with some nested values set but their flags clear, to show which parts
// are written anyway.
TEST(CalibrationModeResultWrite, TypeAndProfileDataAlwaysMembersWhenSet) {
    lx::CalibrationModeResultObject record;
    record.BasicData.value.UsageHours = 5u;   // flag clear: not written
    record.MonitorParameter.value.Brightness = 1u;  // flag clear: not written
    record.MeasurementData.isSet = true;
    record.EmulationLUT = {1, 4, "", true};
    record.Name = std::string("");
    lx::CalibrationModeResult r;
    r.Items = {record};
    // Type is written as an empty attribute though never set, and ProfileData as kProfileData
    // though its flag is clear. MeasurementData appears as an empty versioned element because only
    // its flag was set. The empty Name string gives an open and close pair.
    EXPECT_EQ(lxtest::Written(r),
              std::string("<CalibrationModeResult Version=\"2\" MinorVersion=\"0\"><ColorMode Type=\"\"><Name></Name>"
                          "<MeasurementData Version=\"2\" MinorVersion=\"0\"/>") +
                  kProfileData +
                  "<EmulationLUT><Availability>1</Availability><Index>4</Index></EmulationLUT></ColorMode>"
                  "</CalibrationModeResult>");

    // Because Type and ProfileData were written, reading them back sets their flags, so a round
    // trip does not give back the original flags.
    lx::CalibrationModeResult back = lxtest::ReadFrom<lx::CalibrationModeResult>(r.ToXMLString(true));
    ASSERT_EQ(back.Items.size(), 1u);
    EXPECT_EQ(back.Items[0].EmulationLUT, (lx::CalibrationModeResultObject::EmulationLUTGroup{1, 4, "", true}));
    EXPECT_TRUE(back.Items[0].Type.isSet);
    EXPECT_TRUE(back.Items[0].ProfileData.isSet);
}

// Only MaxWhite is written at first. The BasicData value alone is not enough while its flag is
// clear.
TEST(StandardModeResultWrite, EachFieldOnlyWhenSet) {
    lx::StandardModeResult s;
    s.MaxWhite = 12000u;
    s.BasicData.value.UsageHours = 3u;  // flag clear
    EXPECT_EQ(lxtest::Written(s),
              "<StandardModeResult Version=\"3\" MinorVersion=\"1\"><MaxWhite>12000</MaxWhite></StandardModeResult>");
    s.MeasurementDataSecondary.isSet = true;
    s.BasicData.isSet = true;
    // Once the flags are set, the order follows the class, not the order of the assignments:
    // MeasurementDataSecondary, MaxWhite, then BasicData.
    EXPECT_EQ(lxtest::Written(s),
              "<StandardModeResult Version=\"3\" MinorVersion=\"1\">"
              "<MeasurementDataSecondary Version=\"2\" MinorVersion=\"0\"/><MaxWhite>12000</MaxWhite>"
              "<BasicData Version=\"3\" MinorVersion=\"0\"><UsageHours>3</UsageHours></BasicData></StandardModeResult>");
    // Only the element that was written comes back set. MeasurementData stays unset, so the two
    // are not confused.
    lx::StandardModeResult back = lxtest::ReadFrom<lx::StandardModeResult>(s.ToXMLString(true));
    EXPECT_FALSE(back.MeasurementData.isSet);
    EXPECT_TRUE(back.MeasurementDataSecondary.isSet);
}

}  // namespace
