// Calibration targets and schedules, V5 target handles, measurement and target-curve records,
// the HLG index, the completion of native chromaticities and the sensor names.
#include <cstring>
#include <fstream>
#include <sstream>

#include "DeviceFixture.h"
#include "device/CalibrationTargets.h"
#include "device/VoErrorException.h"

namespace lxtest {
namespace {

using lx::orvane::kVoFailure;
using lx::orvane::kVoOutOfRange;
using namespace lx::orvane::device;
using lxsim::Preset;

// The base target for these tests. Chromaticities are in units of 1/10000, so 3127 is sent as
// 0.3127. Formula 220 is a gamma of 2.2, black level 5 is sent as 0.5, and HLG system gamma 120
// becomes index 2.
lx::TargetSetting SrgbTarget() {
    lx::TargetSetting t;
    t.Brightness.Type = "Value";
    t.Brightness.Value = 120;
    t.BlackLevel.Type = "Value";
    t.BlackLevel.Value = 5;
    t.WhitePoint.Type = "Coordinate";
    t.WhitePoint.x = 3127;
    t.WhitePoint.y = 3290;
    t.WhitePoint.Temperature = 6500;
    t.Gamut.Red = {6400, 3300};
    t.Gamut.Green = {3000, 6000};
    t.Gamut.Blue = {1500, 600};
    t.Gamut.Clipping = 1;
    t.Gamma.Red.Type = "Formula";
    t.Gamma.Red.Formula = 220;
    t.Gamma.HLGSystemGamma = 120;
    return t;
}

// Reads whitespace-separated hex bytes from a data file, skipping blank lines and lines that start
// with '#'. A word that is not hex makes stoul throw. A missing file yields an empty vector.
std::vector<uint8_t> ReadHex(const std::string& name) {
    std::ifstream in(DataFile(name));
    std::vector<uint8_t> bytes;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        for (std::string word; words >> word;) bytes.push_back(static_cast<uint8_t>(std::stoul(word, nullptr, 16)));
    }
    return bytes;
}

// Copies sizeof(T) bytes starting at offset into a T through memcpy, so the read needs no
// alignment and uses host byte order. Nothing checks the bounds: offset + sizeof(T) must not
// exceed N.
template <typename T, size_t N>
T At(const std::array<uint8_t, N>& record, size_t offset) {
    T value;
    std::memcpy(&value, record.data() + offset, sizeof(T));
    return value;
}

TEST(DeviceCalibrationTargets, TargetV3MatchesItsGoldenBytes) {
    const SelfCalibrationTargetV3 record = MakeSelfCalibrationTargetV3(SrgbTarget());
    const std::vector<uint8_t> golden = ReadHex("device/target-v3.hex");
    // std::equal walks the record's length of golden bytes, so golden's size is asserted before
    // the comparison.
    ASSERT_EQ(golden.size(), 608u);
    EXPECT_TRUE(std::equal(record.begin(), record.end(), golden.begin()));
}

// The gamma code sits at offset 600, the gamut code at 164 and the temperature at 160. Formulas
// 140, 220 and 300 map to 1, 9 and 17, the same codes that give 1.4, 2.2 and 3.0 in the monitor
// parameter LUT. Any other formula gives 255. LStar gives 240 and PQ gives 0. A single zero
// primary chromaticity turns the gamut code from 255 into 1.
TEST(DeviceCalibrationTargets, TargetV3CodesOfGammaGamutAndTemperature) {
    struct Case {
        const char* name;
        std::function<void(lx::TargetSetting&)> edit;
        int gamma, gamut, temperature;
    } cases[] = {
        {"Formula 220", [](lx::TargetSetting&) {}, 9, 255, 6500},
        {"Formula 225", [](lx::TargetSetting& t) { t.Gamma.Red.Formula = 225; }, 255, 255, 6500},
        {"Formula 140", [](lx::TargetSetting& t) { t.Gamma.Red.Formula = 140; }, 1, 255, 6500},
        {"Formula 300", [](lx::TargetSetting& t) { t.Gamma.Red.Formula = 300; }, 17, 255, 6500},
        {"Formula 310", [](lx::TargetSetting& t) { t.Gamma.Red.Formula = 310; }, 255, 255, 6500},
        {"LStar", [](lx::TargetSetting& t) { t.Gamma.Red.Type = "LStar"; }, 240, 255, 6500},
        {"PQ", [](lx::TargetSetting& t) { t.Gamma.Red.Type = "PQ"; }, 0, 255, 6500},
        {"one chromaticity 0", [](lx::TargetSetting& t) { t.Gamut.Green.y = 0; }, 9, 1, 6500},
        {"temperature 0", [](lx::TargetSetting& t) { t.WhitePoint.Temperature = 0; }, 9, 255, 0x1000FFFD},
    };
    for (const Case& c : cases) {
        lx::TargetSetting t = SrgbTarget();
        c.edit(t);
        const SelfCalibrationTargetV3 r = MakeSelfCalibrationTargetV3(t);
        EXPECT_EQ(At<int32_t>(r, 600), c.gamma) << c.name;
        EXPECT_EQ(At<int32_t>(r, 164), c.gamut) << c.name;
        EXPECT_EQ(At<int32_t>(r, 160), c.temperature) << c.name;
    }
}

// The V1 schedule is 16 bytes and the V2 schedule 28. Byte 0 holds the timing: PowerSave 1,
// Immediate 2, and 0 for Off or an empty timing. Only the low bytes of wide fields are kept, so
// Weekday 0x105 is written as 5.
TEST(DeviceCalibrationTargets, SchedulesOverTheKinds) {
    lx::SelfCalibrationSchedule s;
    s.IntervalMonth = 2;
    s.IntervalWeek = 3;
    s.IntervalHour = 0x12345;
    s.ThWeek = 4;
    s.Weekday = 0x105;
    s.Hour = 6;
    s.Minute = 7;
    s.Year = 2026;
    s.Month = 8;
    s.Day = 9;
    s.MonthOfQuarter = 10;
    s.MonthOfBiannual = 11;

    struct V1Case {
        unsigned type;
        const char* timing;
        std::vector<std::pair<size_t, uint8_t>> bytes;  // offset, value; every other byte 0
    } v1[] = {
        {1, "PowerSave", {{0, 1}, {4, 0}, {6, 2}, {7, 4}, {8, 5}, {9, 6}, {10, 7}}},
        {2, "Immediate", {{0, 2}, {4, 1}, {6, 3}, {7, 5}, {8, 6}, {9, 7}}},
        {3, "Off", {{4, 2}, {6, 0x45}, {7, 0x23}}},
        {5, "", {{4, 4}}},
    };
    // In V1, byte 4 is the type minus one, so type 3 is written as 2. The interval hours 0x12345
    // keep their low 16 bits, little-endian: 0x45, 0x23.
    for (const V1Case& c : v1) {
        s.Type = c.type;
        s.Timing = std::string(c.timing);
        // The array is zero-initialised, so every offset not listed must be 0.
        std::array<uint8_t, 16> expected{};
        for (auto [offset, value] : c.bytes) expected[offset] = value;
        EXPECT_EQ(MakeSelfCalibrationSchedule(s), expected) << c.type;
    }

    struct V2Case {
        unsigned type;
        std::vector<std::pair<size_t, uint8_t>> bytes;  // after the timing (PowerSave)
    } v2[] = {
        {1, {{4, 0}, {10, 2}, {12, 4}, {16, 5}, {20, 6}, {21, 7}}},
        {2, {{4, 1}, {12, 3}, {16, 5}, {20, 6}, {21, 7}}},
        {3, {{4, 2}, {24, 0x45}, {25, 0x23}}},  // 16 bits of the interval
        {17, {{4, 17}, {8, 0xEA}, {9, 0x07}, {10, 8}, {11, 9}, {20, 6}, {21, 7}}},
        {31, {{4, 31}, {24, 0x45}, {25, 0x23}, {26, 0x01}}},
        {32, {{4, 32}, {20, 6}, {21, 7}}},
        {33, {{4, 33}, {16, 5}, {20, 6}, {21, 7}}},
        {51, {{4, 51}, {10, 10}, {12, 4}, {16, 5}, {20, 6}, {21, 7}}},
        {52, {{4, 52}, {10, 11}, {12, 4}, {16, 5}, {20, 6}, {21, 7}}},
        {53, {{4, 53}, {10, 8}, {12, 4}, {16, 5}, {20, 6}, {21, 7}}},
        {8, {{4, 7}}},
    };
    // In V2, byte 4 holds the type itself, except that type 8 is written as 7. Type 3 keeps 16
    // bits of the interval and type 31 keeps 24. Type 17 writes the year as two little-endian
    // bytes at 8. Types 51, 52 and 53 put MonthOfQuarter, MonthOfBiannual and Month at byte 10.
    s.Timing = std::string("PowerSave");
    for (const V2Case& c : v2) {
        s.Type = c.type;
        std::array<uint8_t, 28> expected{};
        expected[0] = 1;
        for (auto [offset, value] : c.bytes) expected[offset] = value;
        EXPECT_EQ(MakeSelfCalibrationScheduleV2(s), expected) << c.type;
    }
}

TEST(DeviceCalibrationTargets, MeasurementAndTargetCurveIntegers) {
    // XYZ is written in millionths, with -0.5 coming out as -499999. A value too large for int32,
    // such as 1e6, saturates at 2147483647, and PQR stays empty.
    const lx::MeasurementDataObject m = MakeMeasurementDataObject(255, 0, 7, -0.5, 0.25, 1e6);
    EXPECT_EQ(m.RGB, (std::vector<uint32_t>{255, 0, 7}));
    EXPECT_EQ(m.XYZ, (std::vector<int32_t>{-499999, 250000, 2147483647}));  // the sign kept, saturated
    EXPECT_TRUE(m.PQR.empty());
    // The white object uses RGB 255, 255, 255 and puts its values in PQR rather than XYZ.
    const lx::MeasurementDataObject w = MakeWhiteMeasurementDataObject(0.9, 1.0, -0.1);
    EXPECT_EQ(w.RGB, (std::vector<uint32_t>{255, 255, 255}));
    EXPECT_EQ(w.PQR, (std::vector<int32_t>{900000, 1000000, -99999}));
    EXPECT_TRUE(w.XYZ.empty());

    lx::ProfileData data;
    // A negative gamma leaves the curve value at 0.
    SetFormulaTargetCurves(-1, data);
    EXPECT_EQ(data.RedTargetCurve.Value, 0u);
    SetFormulaTargetCurves(2.2, data);
    for (const lx::TargetCurve* c : {&data.RedTargetCurve, &data.GreenTargetCurve, &data.BlueTargetCurve}) {
        EXPECT_TRUE(c->Present);
        EXPECT_EQ(c->Type, "Formula");
        EXPECT_EQ(c->Value, 2200000u);
        EXPECT_TRUE(c->Lut.empty());
    }
    std::array<double, 256> lstar{};
    // Each entry is i / 255 minus 0.001. Entry 0 falls below zero and is written as 0, and entry
    // 255 is 0.999, written as 999000.
    for (size_t i = 0; i < lstar.size(); ++i) lstar[i] = i / 255.0 - 0.001;
    SetLStarTargetCurves(lstar, data);
    EXPECT_EQ(data.BlueTargetCurve.Type, "LStar");
    EXPECT_EQ(data.BlueTargetCurve.Value, 0u);
    ASSERT_EQ(data.GreenTargetCurve.Lut.size(), 256u);
    EXPECT_EQ(data.GreenTargetCurve.Lut[0], 0u);  // below zero
    EXPECT_EQ(data.GreenTargetCurve.Lut[255], 999000u);
    std::array<double, 1024> lut{};
    lut[1023] = 1.0;
    SetLutTargetCurves(lut, data, "Lut24");
    EXPECT_EQ(data.RedTargetCurve.Type, "Lut24");
    EXPECT_EQ(data.RedTargetCurve.Lut.size(), 1024u);
    EXPECT_EQ(data.RedTargetCurve.Lut[1023], 1000000u);
    // A front LUT of 256 entries keeps its own length.
    SetLutTargetCurves(lut.data() + 768, 256, data, "Lut");
    EXPECT_EQ(data.GreenTargetCurve.Type, "Lut");
    ASSERT_EQ(data.GreenTargetCurve.Lut.size(), 256u);
    EXPECT_EQ(data.GreenTargetCurve.Lut[255], 1000000u);
}

TEST(DeviceCalibrationTargets, HlgIndexAndSensorNames) {
    // Multiples of 10 from 100 to 150 map to indices 0 to 5. Every other value, such as 125 or
    // 160, gives kVoFailure.
    for (unsigned v : {100u, 110u, 120u, 130u, 140u, 150u}) EXPECT_EQ(HLGSystemGammaToIndex(v), static_cast<int>(v - 100) / 10);
    for (unsigned v : {0u, 125u, 160u, 99u}) EXPECT_EQ(HLGSystemGammaToIndex(v), kVoFailure) << v;

    // The kind codes that SensorKindCode produces, other than 302, are named "Built-In". Codes
    // without a name give an empty string.
    for (int code : {301, 303, 304, 305}) EXPECT_EQ(GetSensorTypeName(code), "Built-In") << code;
    for (int code : {302, 10, 16, 19, 25, 0, -1}) EXPECT_EQ(GetSensorTypeName(code), "") << code;
    EXPECT_EQ(GetSensorTypeName(15), "i1Pro 2");
    EXPECT_EQ(GetSensorTypeName(158), "spectraval 1501 / 1511");
}

// The white point is normalised to Y 1, with X = x / y. The primaries are solved so that their Y
// values add up to 1, which for sRGB primaries with D65 gives a red Y near 0.2126. The black
// record is copied byte for byte.
TEST(DeviceCalibrationTargets, PrimaryXYZOfSrgbWithD65) {
    VoSystemChromaticity r{};
    const double xy[4][2] = {{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}, {0.3127, 0.3290}};
    colour* records[4] = {&r.red, &r.green, &r.blue, &r.white};
    for (int i = 0; i < 4; ++i) {
        records[i]->x = xy[i][0];
        records[i]->y = xy[i][1];
    }
    r.black.x = 0.27;
    r.black.Y = 0.05;
    const VoSystemChromaticity out = DerivePrimaryXYZ(r);
    EXPECT_EQ(out.white.Y, 1.0);
    EXPECT_NEAR(out.white.X, 0.3127 / 0.3290, 1e-12);
    EXPECT_NEAR(out.red.Y + out.green.Y + out.blue.Y, 1.0, 1e-9);
    EXPECT_NEAR(out.red.Y, 0.2126, 1e-3);
    EXPECT_NEAR(out.green.Y, 0.7152, 1e-3);
    EXPECT_NEAR(out.red.X, 0.64 * out.red.Y / 0.33, 1e-12);
    EXPECT_EQ(std::memcmp(&out.black, &r.black, sizeof(colour)), 0);

    // A record the colour library cannot make a matrix of gives zeros, never unset memory.
    const VoSystemChromaticity empty = DerivePrimaryXYZ(VoSystemChromaticity{});
    EXPECT_EQ(empty.red.Y, 0.0);
    EXPECT_EQ(empty.white.Y, 1.0);
}

// ---- The V5 target handle, over the simulator ----

class DeviceTargetV5Test : public DeviceTest {
protected:
    // Creates a V5 target handle on V1 before each test; the handle must be non-zero.
    void SetUp() override {
        DeviceTest::SetUp();
        Add(Preset::SelfCalibrationV5, "V1", "PX3306");
        handle_ = VoCtrlCreateSelfCalTargetV5("V1", "PX3306");
        ASSERT_NE(handle_, 0);
        lxsim::World::clearJournal();
    }
    // Releases the handle made in SetUp; any other handle a test creates has to be released by
    // that test.
    void TearDown() override {
        VoCtrlReleaseSelfCalTargetV5(handle_);
        DeviceTest::TearDown();
    }
    VoHandle handle_ = 0;
};

// The green y of 0 lowers the gamut code to 1, yet all three primaries are still sent, green as
// "0.3,0". GrayBalance 2 is passed on as the cal priority, and "true" becomes Limited109
// optimisation 1. The temperature is read back through the handle as 6500.
TEST_F(DeviceTargetV5Test, FilledInOrder) {
    lx::TargetSetting t = SrgbTarget();
    t.Gamut.Green.y = 0;  // one chromaticity 0: gamut code 1, the primaries still sent
    t.OptimizeForLimited109 = std::string("true");
    t.GrayBalance = 2;
    ASSERT_EQ(FillSelfCalTargetV5(t, handle_), 0);
    const std::string h = std::to_string(handle_);
    EXPECT_EQ(Calls("VoCtrlSelfCalTargetV5SetLuminance"), (std::vector<std::string>{h + ",120"}));
    EXPECT_EQ(Calls("VoCtrlSelfCalTargetV5SetBlackLuminance"), (std::vector<std::string>{h + ",0.5"}));
    EXPECT_EQ(Calls("VoCtrlSelfCalTargetV5SetWhite"), (std::vector<std::string>{h + ",0.3127,0.329"}));
    EXPECT_EQ(Calls("VoCtrlSelfCalTargetV5SetColorTemperature"), (std::vector<std::string>{h + ",6500"}));
    EXPECT_EQ(Calls("VoCtrlSelfCalTargetV5SetColorGamut"), (std::vector<std::string>{h + ",1"}));
    EXPECT_EQ(Calls("VoCtrlSelfCalTargetV5SetGreen"), (std::vector<std::string>{h + ",0.3,0"}));
    EXPECT_EQ(Calls("VoCtrlSelfCalTargetV5SetRed").size(), 1u);
    EXPECT_EQ(Calls("VoCtrlSelfCalTargetV5SetBlue").size(), 1u);
    EXPECT_EQ(Calls("VoCtrlSelfCalTargetV5SetGammaValue"), (std::vector<std::string>{h + ",2.2"}));
    EXPECT_EQ(Calls("VoCtrlSelfCalTargetV5SetHLGSystemGamma"), (std::vector<std::string>{h + ",2"}));
    EXPECT_EQ(Calls("VoCtrlSelfCalTargetV5SetCalPriority"), (std::vector<std::string>{h + ",2"}));
    EXPECT_EQ(Calls("VoCtrlSelfCalTargetV5SetLimited109Optimization"), (std::vector<std::string>{h + ",1"}));
    int kelvin = 0;
    ASSERT_EQ(VoCtrlSelfCalTargetV5GetColorTemperature(handle_, &kelvin), 0);
    EXPECT_EQ(kelvin, 6500);
}

// Max brightness is sent as 65535 and Min black as 0. D65_CRT sends no white point and a coded
// temperature instead. HLG sets gamma index 273. An HLG system gamma of 125 has no index, so
// kVoFailure itself is sent as the value, and HLG_On clipping becomes 1.
TEST_F(DeviceTargetV5Test, WhiteMinMaxAndOutOfTableValues) {
    lx::TargetSetting t = SrgbTarget();
    t.Brightness.Type = "Max";
    t.BlackLevel.Type = "Min";
    t.WhitePoint.Type = "D65_CRT";
    t.Gamma.Red.Type = "HLG";
    t.Gamma.HLGSystemGamma = 125;
    t.Gamma.PQHLGClipping = "HLG_On";
    ASSERT_EQ(FillSelfCalTargetV5(t, handle_), 0);
    const std::string h = std::to_string(handle_);
    EXPECT_EQ(Calls("VoCtrlSelfCalTargetV5SetLuminance"), (std::vector<std::string>{h + ",65535"}));
    EXPECT_EQ(Calls("VoCtrlSelfCalTargetV5SetBlackLuminance"), (std::vector<std::string>{h + ",0"}));
    EXPECT_TRUE(Calls("VoCtrlSelfCalTargetV5SetWhite").empty());
    EXPECT_EQ(Calls("VoCtrlSelfCalTargetV5SetColorTemperature"),
              (std::vector<std::string>{h + "," + std::to_string(0x1000FFDA)}));
    EXPECT_EQ(Calls("VoCtrlSelfCalTargetV5SetGammaIndex"), (std::vector<std::string>{h + ",273"}));
    EXPECT_EQ(Calls("VoCtrlSelfCalTargetV5SetHLGSystemGamma"),
              (std::vector<std::string>{h + "," + std::to_string(kVoFailure)}));  // passed on unchanged
    EXPECT_EQ(Calls("VoCtrlSelfCalTargetV5SetHLGClipping"), (std::vector<std::string>{h + ",1"}));

    // Without the Limited109 optimisation nothing is set for it.
    Edit("V1", "PX3306", [](lxsim::Monitor& m) { m.supported.erase("Limited109Setting"); });
    // The second handle is created after support was removed and is released at the end of the
    // test, because TearDown releases only handle_.
    const VoHandle other = VoCtrlCreateSelfCalTargetV5("V1", "PX3306");
    lxsim::World::clearJournal();
    ASSERT_EQ(FillSelfCalTargetV5(t, other), 0);
    EXPECT_TRUE(Calls("VoCtrlSelfCalTargetV5SetLimited109Optimization").empty());
    VoCtrlReleaseSelfCalTargetV5(other);
}

// A LUT gamma always sends gamma index 254 first. A table is accepted when it holds 1024 rising
// 16-bit entries, or when it is a Lut24 of 256 rising entries whose last is 255 * 65793 =
// 16777215. A table that is short, flat, falling at the end or above 65535 gives kVoOutOfRange. A
// rejected table stops the fill before the LUT values and the HLG gamma are sent.
TEST_F(DeviceTargetV5Test, LutTablesAreChecked) {
    std::vector<uint32_t> rising(1024);
    // Rises evenly from 0 at index 0 to 65535 at index 1023.
    for (size_t i = 0; i < rising.size(); ++i) rising[i] = static_cast<uint32_t>(i * 65535 / 1023);
    struct Case {
        const char* name;
        std::vector<uint32_t> lut, lut24;
        int status;
    } cases[] = {
        {"rising 1024", rising, {}, 0},
        {"255 values of Lut24", {}, std::vector<uint32_t>(255, 0), kVoOutOfRange},
        {"last lowered", [&] { auto v = rising; v[1023] = 100; return v; }(), {}, kVoOutOfRange},
        {"1000 values", std::vector<uint32_t>(rising.begin(), rising.begin() + 1000), {}, kVoOutOfRange},
        {"above the limit", [&] { auto v = rising; v[1023] = 65536; return v; }(), {}, kVoOutOfRange},
        {"flat", std::vector<uint32_t>(256, 7), {}, kVoOutOfRange},
        {"both empty", {}, {}, kVoOutOfRange},
        {"Lut24 rising", {}, [] { std::vector<uint32_t> v(256); for (size_t i = 0; i < 256; ++i) v[i] = static_cast<uint32_t>(i * 65793); return v; }(), 0},
    };
    for (const Case& c : cases) {
        lx::TargetSetting t = SrgbTarget();
        t.Gamma.Red.Type = "Lut";
        t.Gamma.Red.Lut = c.lut;
        t.Gamma.Red.Lut24 = c.lut24;
        lxsim::World::clearJournal();
        EXPECT_EQ(FillSelfCalTargetV5(t, handle_), c.status) << c.name;
        const std::string h = std::to_string(handle_);
        EXPECT_EQ(Calls("VoCtrlSelfCalTargetV5SetGammaIndex"), (std::vector<std::string>{h + ",254"})) << c.name;
        EXPECT_EQ(Calls("VoCtrlSelfCalTargetV5SetLUTValue").size(), c.status == 0 ? 1u : 0u) << c.name;
        EXPECT_EQ(Calls("VoCtrlSelfCalTargetV5SetHLGSystemGamma").size(), c.status == 0 ? 1u : 0u) << c.name;
    }
    // The buffer starts at -1, so the checks show that entries were written. Type Lut24 with only
    // Lut filled is accepted, and the read-back is normalised, from 0.0 up to 1.0.
    std::vector<double> back(1024, -1);
    lx::TargetSetting t = SrgbTarget();
    t.Gamma.Red.Type = "Lut24";
    t.Gamma.Red.Lut = rising;
    ASSERT_EQ(FillSelfCalTargetV5(t, handle_), 0);
    ASSERT_EQ(VoCtrlSelfCalTargetV5GetLUTValue(handle_, back.data(), 1024), 0);
    EXPECT_EQ(back[0], 0.0);
    EXPECT_EQ(back[1023], 1.0);
}

// A failing gamut call returns its status at once, and red, which would be sent after the gamut,
// is never sent. Handle 0 has no target object behind it and gives kVoFailure.
TEST_F(DeviceTargetV5Test, AFailedCallEndsTheFill) {
    lxsim::World::failNext("VoCtrlSelfCalTargetV5SetColorGamut", lx::orvane::kVoNotSupported);
    EXPECT_EQ(FillSelfCalTargetV5(SrgbTarget(), handle_), lx::orvane::kVoNotSupported);
    EXPECT_TRUE(Calls("VoCtrlSelfCalTargetV5SetRed").empty());
    EXPECT_EQ(FillSelfCalTargetV5(SrgbTarget(), 0), kVoFailure);  // no object behind the handle
}

}  // namespace
}  // namespace lxtest
