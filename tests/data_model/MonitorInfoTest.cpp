// The whole monitor information document: a rich round trip, the re-write normalisations,
// the model flag's way through the members, and the member write rules.
#include <gtest/gtest.h>

#include "DataModelTestUtil.h"
#include "lx/DataModel.h"

namespace {

// Builds n values i*step; for example, Ramp(256, 3) gives 0, 3, … 765. Per the gate table in
// MonitorParameterTest, 256 is a LUT length the reader keeps as set.
std::vector<uint32_t> Ramp(size_t n, uint32_t step) {
    std::vector<uint32_t> values(n);
    for (size_t i = 0; i < n; ++i) values[i] = static_cast<uint32_t>(i) * step;
    return values;
}

// The seed changes only UsageHours, so the two copies in the rich document differ.
// ExCorrectionName is an empty string that is still set.
lx::BasicData RichBasicData(uint32_t seed) {
    lx::BasicData b;
    b.UsageHours = 1200 + seed;
    b.UsageMinutes = 30;
    b.ColorSensorID = 7;
    b.ColorSensorName = std::string("Built-in");
    b.ColorSensorSerial = std::string("S-0042");
    b.ColorSensorCorrection = 1;
    b.ReferenceColorSensorID = 3;
    b.ReferenceColorSensorName = std::string("Reference");
    b.ReferenceColorSensorSerial = std::string("R-77");
    b.ColorSensorCorrelationID = 5;
    b.ColorSensorCorrelationDate = std::string("2024-03-05 07:09:00");
    b.ColorSensorCorrelationMatrixID = 2;
    b.UseColorSensorCorrelationMatrix = std::string("true");
    b.CorrelationTargetWhite = std::vector<uint32_t>{950470, 1000000, 1088830};
    b.JustCalibratedWhite = std::vector<uint32_t>{950000, 1000000, 1089000};
    b.ExCorrectionID = 0;
    b.ExCorrectionName = std::string("");
    b.BackLightLightingTime = 3600;
    b.Software = std::string("Lumivex 3.1");
    b.executedDate = std::string("2024-03-05 07:10:00");
    b.KZQPriority = 1;
    b.Executor = std::string("Agent");
    return b;
}

// Two records whose lists all have the lengths the writer keeps: three for RGB, XYZ, CIELAB and
// PQR, four for CMYK. None of them is dropped on writing.
lx::MeasurementData RichMeasurements() {
    lx::MeasurementData m;
    lx::MeasurementDataObject white;
    white.RGB = {255, 255, 255};
    white.XYZ = {950470, 1000000, 1088830};
    white.CIELAB = {100, 0, -1};
    lx::MeasurementDataObject patch;
    patch.CMYK = {0, 10, 20, 30};
    patch.PQR = {-5, 0, 5};
    m.Items = {white, patch};
    m.ItemsSet = true;
    return m;
}

// The name feeds both the description and the .icc profile name, so the two policies in the
// document differ.
lx::ProfilePolicy RichPolicy(const char* name) {
    lx::ProfilePolicy p;
    p.UpdateRule = std::string("Manual");
    p.ProfileDescription = std::string("Description of ") + name;
    p.ProfileName = std::string(name) + ".icc";
    p.Content = std::string("Full");
    p.ProfileVersion = std::string("4.2");
    p.ToneCurve = std::string("LUT");
    p.ReflectBlackLevels = true;
    p.Create3DLut = false;
    p.CreateLuminanceTag = true;
    return p;
}

// Fills every TargetSetting group. The three gamma channels use different Types, each with a
// different field filled, so the writer's per-Type choices are all exercised.
lx::TargetSetting RichTarget() {
    lx::TargetSetting t;
    t.LumivexVersion = std::string("3.1.0");
    t.FineContrast = std::string("Standard");
    t.Brightness = {"Value", 120, true};
    t.BlackLevel = {"Value", 5, true};
    t.WhitePoint = {"Coordinate", 0, 3127, 3290, true};
    t.WhitePointV7 = {"Standard", "D65", true};
    t.Gamma.Red = {"Lut24", 0, {}, {10, 20, 30}};
    t.Gamma.Green = {"Formula", 220, {}, {}};
    t.Gamma.Blue = {"Lut", 0, {0, 500, 1000}, {}};
    t.Gamma.PQHLGClipping = "";
    t.Gamma.HLGSystemGamma = 120;
    t.Gamma.FileName = "curve.csv";
    t.Gamma.isSet = true;
    t.GammaV7 = {"Standard", "sRGB", true};
    t.Gamut.Red = {6400, 3300};
    t.Gamut.Green = {3000, 6000};
    t.Gamut.Blue = {1500, 600};
    t.Gamut.ProfileName = "sRGB.icc";
    t.Gamut.Clipping = 1;
    t.Gamut.isSet = true;
    t.GamutV7 = {"Standard", "AdobeRGB", true};
    t.GrayBalance = 2u;
    t.CreationType = std::string("Manual");
    t.AdvancedSettings.hue = -3;
    t.AdvancedSettings.saturation = 4;
    t.AdvancedSettings.blackLevel = {1, -2, 3, true};
    t.AdvancedSettings.sixColors.hue = {1, 2, 3, 4, 5, 6, true};
    t.AdvancedSettings.sixColors.lightness = {-1, -2, -3, -4, -5, -6, true};
    t.AdvancedSettings.isSet = true;
    t.OptimizeForLimited109 = std::string("Off");
    return t;
}

// Builds a document that touches every member. It has Standard, SyncSignal and Calibration colour
// modes, one rich and one bare calibration result, and ModelFlag on, so the extra HLGSystemGamma
// elements appear.
lx::MonitorInfo RichMonitorInfo() {
    lx::MonitorInfo info;
    info.UUID = std::string("6f1c2a34-9b1e-4f43-8d2a-1c0e5b7a9d10");

    // Fields are filled through .value without setting isSet; per the AbsentMembers test,
    // MonitorConfiguration is written either way.
    lx::MonitorConfiguration& config = info.MonitorConfiguration.value;
    config.Name = std::string("Studio left");
    config.Model = std::string("PX3302");
    config.Serial = std::string("51234567");

    lx::ColorModeSettingsObject standard;
    standard.Type = std::string("Standard");
    standard.Index = 0u;
    standard.Name = std::string("sRGB");
    standard.Availability = 1u;
    lx::ParameterSetting& ps = standard.ParameterSetting.value;
    ps.Brightness = {"Candela", 120, true};
    ps.WhitePoint = {"Temperature", 6500, "", true};
    ps.Gamma = {"Fixed", 0, "HLG", "On", 120, true};
    ps.Gamut = {"Fixed", "sRGB", 1, true};
    ps.Limited109Setting = 0u;
    standard.ParameterSetting.isSet = true;
    standard.ProfilePolicy = RichPolicy("sRGB");

    lx::ColorModeSettingsObject sync;
    sync.Type = std::string("SyncSignal");
    sync.Index = 1u;
    sync.Name = std::string("Sync");
    sync.Availability = 0u;
    sync.ParameterSetting.value.Brightness = {"SyncSignal", 0, true};
    sync.ParameterSetting.value.WhitePoint = {"Fixed", 0, "D65", true};
    sync.ParameterSetting.value.Gamma = {"Value", 240, "", "", 100, true};
    sync.ParameterSetting.value.Gamut = {"SyncSignal", "", 0, true};
    sync.ParameterSetting.isSet = true;
    // A policy that is set but holds only default values.
    sync.ProfilePolicy.isSet = true;

    lx::ColorModeSettingsObject calibration;
    calibration.Type = std::string("Calibration");
    calibration.Index = 5u;
    calibration.Name = std::string("CAL1");
    calibration.Availability = 1u;
    // The calibration mode gets a TargetSetting and no ParameterSetting. Reading it back leaves
    // ParameterSetting unset, as checked in ReadingRestoresValuesAndFlags.
    calibration.TargetSetting = RichTarget();
    calibration.ProfilePolicy = RichPolicy("CAL1");

    config.ColorModeSettings.value.Items = {standard, sync, calibration};
    config.ColorModeSettings.value.ItemsSet = true;

    lx::SelfCalibrationSchedule& schedule = config.SelfCalibrationSchedule.value;
    schedule.Type = 1u;
    schedule.IntervalMonth = 3u;
    schedule.ThWeek = 2u;
    schedule.Weekday = 4u;
    schedule.Hour = 22u;
    schedule.Minute = 30u;
    schedule.Timing = std::string("PowerSave");
    config.StandardModeCalibration = 1u;
    config.KeyLock = 2u;

    lx::CalibrationModeResultObject result;
    result.Type = std::string("Calibration");
    result.Index = 5u;
    result.Name = std::string("CAL1");
    result.CalibratedTime = std::string("2024-03-05 07:10:00");
    result.BasicData = RichBasicData(0);
    result.MeasurementData = RichMeasurements();
    result.HasValidMeasuredBlackValue = true;
    lx::MonitorParameter& mp = result.MonitorParameter.value;
    mp.Brightness = 80u;
    mp.Contrast = 50u;
    mp.isHDRLUT = 0u;
    mp.RedLUT = Ramp(256, 3);
    mp.GreenLUT = Ramp(256, 2);
    mp.BlueLUT = Ramp(256, 1);
    mp.HLGSystemGamma = 120u;
    mp.HLGClipping = 1u;
    mp.RedHue = -3;
    mp.YellowHue = 7;
    mp.HueSet = true;
    mp.CyanSaturation = 2;
    mp.SaturationSet = true;
    mp.MagentaLightness = -1;
    mp.LightnessSet = true;
    mp.RedGain = 1000000u;
    mp.GreenGain = 990000u;
    mp.BlueGain = 980000u;
    // The setter stores the doubles as fixed point scaled by a million. Here -0.25 becomes
    // -249999, which ReadingRestoresValuesAndFlags checks after the round trip.
    mp.SetEmulationMatrix({1, 0, 0, 0, 1, 0, -0.25, 0, 1});
    mp.Limited109Setting = 1u;
    result.MonitorParameter.isSet = true;
    lx::ProfileData& pd = result.ProfileData.value;
    pd.Description = std::string("PX3302_CAL1");
    pd.MeasuredXYZ = {{412456, 212673, 19334}, {357576, 715152, 119192}, {180437, 72175, 950304},
                      {950470, 1000000, 1088830}, {500, 520, 600}, true};
    // The fifth triple is left empty here, yet Limited109XYZ reads back with Complete true.
    pd.Limited109XYZ = {{400000, 200000, 19000}, {350000, 700000, 110000}, {170000, 70000, 900000},
                        {940000, 990000, 1080000}, {}, true};
    pd.RedTargetCurve = {"Formula", 2200000, {}, true};
    pd.GreenTargetCurve = {"Lut", 0, {0, 250000, 1000000}, true};
    pd.BlueTargetCurve = {"LStar", 0, {}, true};
    result.ProfileData.isSet = true;
    result.EmulationLUT = {1, 4, "Emulation A", true};

    // A result with only Type and Index. Its ProfileData is still written, so it reads back as
    // set.
    lx::CalibrationModeResultObject plain;
    plain.Type = std::string("Standard");
    plain.Index = 0u;

    info.CalibrationModeResult.value.Items = {result, plain};
    info.CalibrationModeResult.value.ItemsSet = true;

    lx::StandardModeResult& smr = info.StandardModeResult.value;
    smr.MeasurementData = RichMeasurements();
    lx::MeasurementDataSecondary secondary;
    lx::MeasurementDataObject second;
    second.RGB = {128, 128, 128};
    second.XYZ = {203000, 214000, 233000};
    secondary.Items = {second};
    smr.MeasurementDataSecondary = secondary;
    smr.MaxWhite = 35012u;
    smr.BasicData = RichBasicData(7);

    lx::AssetInfo& asset = info.AssetInfo.value;
    asset.Asset1 = std::string("Room 4.12");
    asset.Asset3 = std::string("");
    // Asset3 is empty but set. Asset8 holds the XML special characters <, >, & and a double quote,
    // and must come back unchanged after escaping.
    asset.Asset8 = std::string("Inventory <42> & \"more\"");

    info.CorrelationInfo.value.ReferenceSensorID = std::string("12");
    info.CorrelationInfo.value.ReferenceSensorSerial = std::string("R-77");
    info.CorrelationInfo.value.CorrelationDate = std::string("2024-03-05 07:09:00");

    lx::CandelaMap& map = info.CandelaMap.value;
    map.Uniformity = {{100000000, 90000000, 80000000, 70000000, 60000000, 50000000}, "2024-03-05 07:09:00", true};
    map.Brightness = {{1000000, 2000000, 3000000, 4000000, 5000000, 6000000}, "", true};
    info.CandelaMap.isSet = true;

    // ModelFlag is kept only in memory and never written, so every fresh read starts with it
    // false.
    info.ModelFlag = true;
    return info;
}

// The first write must match the golden file, and each later read-and-write must reproduce it
// character for character.
TEST(MonitorInfoRoundTrip, RichDocumentIsStableAndMatchesGolden) {
    lx::MonitorInfo built = RichMonitorInfo();
    const std::string first = built.ToXMLString(true);
    lxtest::ExpectGolden("MonitorInfo_rich.xml", first);

    lx::MonitorInfo read;
    ASSERT_TRUE(read.FromXMLString(first));
    EXPECT_FALSE(read.ModelFlag);  // never in the XML
    // Without the flag, the rewrite would lack the HLGSystemGamma elements the flag adds, and
    // would differ from first.
    read.ModelFlag = true;
    const std::string second = read.ToXMLString(true);
    EXPECT_EQ(second, first);

    lx::MonitorInfo again;
    ASSERT_TRUE(again.FromXMLString(second));
    again.ModelFlag = true;
    EXPECT_EQ(again.ToXMLString(true), first);
    // Two objects read from the same text and given the same flag compare equal.
    EXPECT_TRUE(again == read);

    // A copy is equal and writes the same text.
    lx::MonitorInfo copy = read;
    EXPECT_TRUE(copy == read);
    EXPECT_EQ(copy.ToXMLString(true), first);
}

// Reading the golden file must restore both the values and the isSet flags, for example the absent
// ParameterSetting of the Calibration mode.
TEST(MonitorInfoRoundTrip, ReadingRestoresValuesAndFlags) {
    lx::MonitorInfo read;
    ASSERT_TRUE(read.FromXMLString(lxtest::ReadGolden("MonitorInfo_rich.xml")));
    ASSERT_TRUE(read.MonitorConfiguration.isSet);
    const auto& modes = read.MonitorConfiguration.value.ColorModeSettings.value.Items;
    ASSERT_EQ(modes.size(), 3u);
    lx::TargetSetting expected = RichTarget();
    // RichTarget never sets the version attributes, but the file carries them, so they read back
    // as set.
    expected.Version.isSet = expected.MinorVersion.isSet = true;
    EXPECT_TRUE(modes[2].TargetSetting.value == expected);
    EXPECT_TRUE(modes[2].TargetSetting.isSet);
    EXPECT_FALSE(modes[2].ParameterSetting.isSet);
    const auto& results = read.CalibrationModeResult.value.Items;
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].MonitorParameter.value.EmulationMatrix.value,
              (std::vector<int32_t>{1000000, 0, 0, 0, 1000000, 0, -249999, 0, 1000000}));
    EXPECT_TRUE(results[0].ProfileData.value.Limited109XYZ.Complete);
    EXPECT_TRUE(results[1].ProfileData.isSet);  // written always, so read back present
    EXPECT_EQ(read.AssetInfo.value.Asset8.value, "Inventory <42> & \"more\"");
    EXPECT_TRUE(read.AssetInfo.value.Asset3.isSet);
    EXPECT_TRUE(read.CandelaMap.isSet);
    EXPECT_EQ(read.StandardModeResult.value.MaxWhite.value, 35012u);
}

// The known normalisations of a re-write: an unset ColorMode Type is written empty, a
// Standard mode loses its Target, incomplete MeasuredXYZ is written empty, schedule fields
// the Type does not use are dropped, a missing AssetInfo is written, misfit lists go.
TEST(MonitorInfoRoundTrip, RewriteNormalisesAsGolden) {
    const std::string written = lxtest::ReadFrom<lx::MonitorInfo>(lxtest::ReadGolden("MonitorInfo_normalise_in.xml"))
                                    .ToXMLString(true);
    lxtest::ExpectGolden("MonitorInfo_normalise_out.xml", written);
    // The normalised form is a fixed point.
    EXPECT_EQ(lxtest::ReadFrom<lx::MonitorInfo>(written).ToXMLString(true), written);
}

TEST(MonitorInfoModelFlag, ReachesStoredMembersAndOnlyCopiesOfRecords) {
    lx::MonitorInfo info = RichMonitorInfo();
    // Counts the opening tags; searching again from at + 1 finds each tag once and never the same
    // one twice.
    auto count = [](const std::string& text) {
        size_t n = 0;
        for (size_t at = text.find("<HLGSystemGamma>"); at != std::string::npos; at = text.find("<HLGSystemGamma>", at + 1))
            ++n;
        return n;
    };
    // ToXMLString passes the flag down into MonitorConfiguration, so after this write the stored
    // configuration holds false too.
    info.ModelFlag = false;
    // Only the monitor parameter's own field; the settings write it only with the flag.
    EXPECT_EQ(count(info.ToXMLString(false)), 1u);
    EXPECT_FALSE(info.MonitorConfiguration.value.ModelFlag);

    info.ModelFlag = true;
    // Plus the Standard and SyncSignal parameter settings and the calibration target.
    EXPECT_EQ(count(info.ToXMLString(false)), 4u);

    const lx::MonitorConfiguration& config = info.MonitorConfiguration.value;
    // The write with the flag on has stored true in the configuration and its ColorModeSettings.
    EXPECT_TRUE(config.ModelFlag);
    EXPECT_TRUE(config.ColorModeSettings.value.ModelFlag);
    // The schedule, each mode's settings and policy, the results and the correlation info keep
    // false in storage. The per-mode groups still wrote HLGSystemGamma, so they see the flag only
    // while being written.
    EXPECT_FALSE(config.SelfCalibrationSchedule.value.ModelFlag);
    for (const auto& mode : config.ColorModeSettings.value.Items) {
        EXPECT_FALSE(mode.ParameterSetting.value.ModelFlag);
        EXPECT_FALSE(mode.TargetSetting.value.ModelFlag);
        EXPECT_FALSE(mode.ProfilePolicy.value.ModelFlag);
    }
    EXPECT_FALSE(info.CalibrationModeResult.value.ModelFlag);
    EXPECT_FALSE(info.CorrelationInfo.value.ModelFlag);
}

// The second UUID is ignored and the first one is kept. An empty StandardModeCalibration reads as
// unset and is not written. Members missing from the input come back as empty elements with
// default versions; CandelaMap is the exception and is left out.
TEST(MonitorInfoMembers, AbsentMembersAreWrittenButCandelaMapOnlyWhenSet) {
    // No AssetInfo and no CandelaMap in the input: AssetInfo comes back empty, CandelaMap not.
    const std::string in =
        "<MonitorInfo><UUID>a</UUID><UUID>b</UUID><MonitorConfiguration>"
        "<StandardModeCalibration></StandardModeCalibration><KeyLock>2</KeyLock>"
        "</MonitorConfiguration></MonitorInfo>";
    lx::MonitorInfo info = lxtest::ReadFrom<lx::MonitorInfo>(in);
    EXPECT_EQ(info.UUID.value, "a");
    EXPECT_FALSE(info.AssetInfo.isSet);
    EXPECT_FALSE(info.MonitorConfiguration.value.StandardModeCalibration.isSet);
    EXPECT_EQ(info.MonitorConfiguration.value.KeyLock.value, 2u);
    // No Version attribute in the input leaves Version unset, yet the writer still writes Version
    // 2 and MinorVersion 2.
    EXPECT_FALSE(info.Version.isSet);
    EXPECT_EQ(lxtest::Written(info),
              "<MonitorInfo Version=\"2\" MinorVersion=\"2\"><UUID>a</UUID>"
              "<MonitorConfiguration Version=\"2\" MinorVersion=\"0\">"
              "<ColorModeSettings Version=\"2\" MinorVersion=\"0\"/>"
              "<SelfCalibrationSchedule Version=\"1\" MinorVersion=\"0\"/><KeyLock>2</KeyLock>"
              "</MonitorConfiguration><CalibrationModeResult Version=\"2\" MinorVersion=\"0\"/>"
              "<StandardModeResult Version=\"3\" MinorVersion=\"1\"/><AssetInfo Version=\"1\" MinorVersion=\"0\"/>"
              "<CorrelationInfo Version=\"1\" MinorVersion=\"0\"/></MonitorInfo>");
}

// Reading into an object that has been used keeps the values of absent members but clears their
// isSet. An empty element sets isSet and leaves the old value in place.
TEST(MonitorInfoMembers, ReadingIntoAUsedObjectKeepsAbsentValues) {
    lx::AssetInfo asset;
    asset.Asset3 = std::string("old");
    asset.Asset4 = std::string("kept");
    asset = lxtest::ReadFrom<lx::AssetInfo>("<AssetInfo Version=\"\" MinorVersion=\"5\"><Asset3></Asset3></AssetInfo>",
                                            asset);
    EXPECT_EQ(asset.Asset3, (lx::OptionalString{"old", true}));
    EXPECT_EQ(asset.Asset4, (lx::OptionalString{"kept", false}));
    // The empty Version attribute leaves the value at 1 and unset, while MinorVersion 5 is both
    // read and set.
    EXPECT_EQ(asset.Version, (lx::OptionalUnsigned{1, false}));
    EXPECT_EQ(asset.MinorVersion, (lx::OptionalUnsigned{5, true}));
}

}  // namespace
