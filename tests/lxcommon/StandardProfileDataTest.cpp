// Profile data of standard and sync-signal modes from a simulated monitor's native colours.
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lx/ColorModeSettings.h"
#include "lx/ProfileData.h"
#include "ProfileTexts.h"
#include "lx/profile/Profile.h"
#include "lxsim/Control.h"
#include "voctl.h"

using namespace lx::profile;
using lxsim::Preset;
using lxsim::World;
using lxtest::Xy;

namespace {

constexpr const char* kModeSerial = "40000001";  // a PX3304: colour-mode interface
constexpr const char* kFcSerial = "12345678";    // a PX3301: fine contrast

// Defaults: brightness 120 cd/m2, native white and gamut, and a gamma Value of 220, which the data
// carries as a Formula of 2200000. The gamut's 1 is what the colorant case calls Clipping 1, where
// the standard's primaries are kept; 0 clips them to the native triangle.
lx::ParameterSetting Parameters(const std::string& whiteFixed = "Native", const std::string& gamut = "Native") {
    lx::ParameterSetting p;
    p.Brightness = {"Candela", 120, true};
    p.WhitePoint = {"Fixed", 0, whiteFixed, true};
    p.Gamma = {"Value", 220, "", "", 0, true};
    p.Gamut = {"Fixed", gamut, 1, true};
    return p;
}

// Builds a one-item list. The index passed to the export must equal the item's index, and the name
// becomes the Description's suffix, for example _LX_Mode 1.
std::string Settings(const lx::ParameterSetting& p, unsigned index = 0, const std::string& name = "Mode 1",
                     const std::string& type = "Standard") {
    lx::ColorModeSettings s;
    lx::ColorModeSettingsObject m;
    m.Type = type;
    m.Index = index;
    m.Name = name;
    m.Availability = 1u;
    m.ParameterSetting = p;
    s.Items.push_back(m);
    s.ItemsSet = true;
    return s.ToXMLString(false);
}

VoSystemChromaticity Record(double whiteX, double greenX = 0.205) {
    VoSystemChromaticity r{};
    r.red = Xy(0.68, 0.31);
    r.green = Xy(greenX, 0.70);
    r.blue = Xy(0.15, 0.055);
    r.white = Xy(whiteX, 0.3290);
    r.black = Xy(0.27, 0.28);
    return r;
}

// code stays -1 until an export runs; text and data stay empty when the size call fails.
struct Result {
    int code = -1;
    std::string text;
    lx::ProfileData data;
};

// The agent's two-call pattern: the size, then exactly that many bytes.
Result StandardData(const char* serial, const char* product, const std::string& settings, unsigned index,
                    bool sync = false) {
    // Both exports share one signature, so the flag only picks which one the two calls use.
    auto call = sync ? CreateProfileDataForSyncSignalMode : CreateProfileDataForStandardMode;
    Result r;
    unsigned long length = 0;
    // With a null buffer the call only reports the size needed, counting the closing NUL.
    r.code = call(serial, product, settings.c_str(), index, nullptr, &length);
    if (r.code != 0) return r;
    std::string buffer(length, '\0');
    unsigned long size = length;
    // The size goes in as the buffer's capacity and must come back unchanged.
    r.code = call(serial, product, settings.c_str(), index, buffer.data(), &size);
    EXPECT_EQ(size, length);
    // c_str stops at the first NUL, so the size check that follows proves the length counted
    // exactly one NUL after the text.
    r.text = buffer.c_str();
    EXPECT_EQ(r.text.size() + 1, length);
    EXPECT_TRUE(r.data.FromXMLString(r.text)) << r.text;
    return r;
}

// x, y of a measured list.
std::pair<double, double> Chromaticity(const std::vector<uint32_t>& xyz) {
    // Needs three entries. The sum is taken in double so the integer entries cannot wrap, and the
    // divisions are not integer ones.
    const double sum = double(xyz[0]) + xyz[1] + xyz[2];
    return {xyz[0] / sum, xyz[1] / sum};
}

class StandardProfileData : public ::testing::Test {
protected:
    // Each test starts from a world holding just the two monitors, and VoCtrlFind runs before any
    // export.
    void SetUp() override {
        World::reset();
        World::addMonitor(Preset::SelfCalibrationV5, kModeSerial, "PX3304");
        World::addMonitor(Preset::SelfCalibrationG5, kFcSerial, "PX3301");
        VoCtrlFind(0, 0);
    }
    // Resets again after the test, so changes and queued failures do not carry into the next one.
    void TearDown() override { World::reset(); }

    // The product is chosen from the serial: kModeSerial is the PX3304 and any other serial is
    // looked up as the PX3301. A failed edit fails the test.
    static void Edit(const char* serial, const std::function<void(lxsim::Monitor&)>& fn) {
        ASSERT_TRUE(World::edit(serial, serial == std::string(kModeSerial) ? "PX3304" : "PX3301", fn));
    }
};

}  // namespace

TEST_F(StandardProfileData, NativeRecordByBrightnessAndPriority) {
    // Three "All" records, told apart by their white.
    Edit(kModeSerial, [](lxsim::Monitor& m) {
        // With KZQPriority gone and three "All" records, the brightness chooses the record. At 650
        // cd/m2 or more it picks the first record (x 0.3100), and at 649 the second (x 0.3200).
        m.supported.erase("KZQPriority");
        m.systemChromaticityAllCount = 3;
        m.native.system = Record(0.3000);
        m.native.all = {Record(0.3100), Record(0.3200), Record(0.3300)};
    });
    struct Case {
        const char* name;
        uint32_t candela;
        int count;
        bool kzq;
        double whiteX;
    };
    const Case cases[] = {
        {"700 cd/m2: the high-luminance record", 700, 3, false, 0.3100},
        {"650 cd/m2 still", 650, 3, false, 0.3100},
        {"649 cd/m2: the second record", 649, 3, false, 0.3200},
        {"one record: the single query", 700, 1, false, 0.3000},
        {"KZQ priority: the single query", 700, 3, true, 0.3000},
    };
    // KZQPriority is only ever inserted inside the loop, never erased, so the KZQ case must stay
    // last.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Edit(kModeSerial, [&](lxsim::Monitor& m) {
            m.systemChromaticityAllCount = c.count;
            if (c.kzq) m.supported.insert("KZQPriority");
        });
        lx::ParameterSetting p = Parameters();
        p.Brightness.Value = c.candela;
        const Result r = StandardData(kModeSerial, "PX3304", Settings(p), 0);
        ASSERT_EQ(r.code, 0);
        EXPECT_NEAR(Chromaticity(r.data.MeasuredXYZ.White).first, c.whiteX, 1e-5);
        // The white's Y is the set brightness in millionths of cd/m2: 700 cd/m2 gives 7e8.
        EXPECT_NEAR(r.data.MeasuredXYZ.White[1], c.candela * 1e6, 1);
    }
}

TEST_F(StandardProfileData, WhiteGamutAndCurveOfAModeMonitor) {
    Edit(kModeSerial, [](lxsim::Monitor& m) {
        m.native.system = Record(0.3000);
        // Moving the native green to (0.22, 0.58) puts sRGB's green (0.30, 0.60) outside the
        // native triangle.
        m.native.system.green = Xy(0.22, 0.58);
    });
    struct Case {
        const char* name;
        lx::ParameterSetting p;
        int code;
        std::function<void(const lx::ProfileData&)> check;
    };
    // Starts from the default parameters and changes one field.
    auto with = [](std::function<void(lx::ParameterSetting&)> fn) {
        lx::ParameterSetting p = Parameters();
        fn(p);
        return p;
    };
    // 5003 K gives a white near (0.3457, 0.3586) only to about 3e-4, so that case widens the
    // tolerance.
    auto white = [](double x, double y, double tolerance = 1e-5) {
        return [x, y, tolerance](const lx::ProfileData& d) {
            const auto [wx, wy] = Chromaticity(d.MeasuredXYZ.White);
            EXPECT_NEAR(wx, x, tolerance);
            EXPECT_NEAR(wy, y, tolerance);
        };
    };
    // The cases that expect code 1 carry no check; the loop runs a check only on code 0.
    const Case cases[] = {
        {"D65 fixed white", Parameters("D65"), 0, white(0.3127, 0.3290)},
        {"a name outside the table keeps the native white", Parameters("Sunset"), 0, white(0.3000, 0.3290)},
        {"a curve-only name keeps it too", Parameters("PQ"), 0, white(0.3000, 0.3290)},
        {"D65_CRT", Parameters("D65_CRT"), 0, white(0.3127, 0.3290)},
        {"temperature", with([](auto& p) { p.WhitePoint = {"Temperature", 5003, "", true}; }), 0,
         white(0.3457, 0.3586, 3e-4)},
        {"gamma value 220", Parameters(), 0,
         [](const lx::ProfileData& d) {
             for (const lx::TargetCurve* c : {&d.RedTargetCurve, &d.GreenTargetCurve, &d.BlueTargetCurve}) {
                 EXPECT_EQ(c->Type, "Formula");
                 EXPECT_EQ(c->Value, 2200000u);
             }
             EXPECT_EQ(d.MeasuredXYZ.Black, (std::vector<uint32_t>{0, 0, 0}));
         }},
        {"colorants add up to the white", Parameters("D65", "sRGB"), 0,
         [](const lx::ProfileData& d) {
             const auto& m = d.MeasuredXYZ;
             for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(double(m.Red[i]) + m.Green[i] + m.Blue[i], m.White[i], 3);
             EXPECT_NEAR(Chromaticity(m.Green).first, 0.30, 1e-5);  // Clipping 1: as the standard has it
         }},
        {"sRGB clipped to the native triangle", with([](auto& p) { p.Gamut = {"Fixed", "sRGB", 0, true}; }), 0,
         [](const lx::ProfileData& d) {
             // sRGB green (0.30, 0.60) lies outside red (0.68, 0.31) - green (0.22, 0.58): on that edge now.
             const auto [x, y] = Chromaticity(d.MeasuredXYZ.Green);
             // The y on the red-green edge at the clipped x. For x = 0.30 this is 0.31 + 0.38 /
             // 0.46 × 0.27 ≈ 0.533, below sRGB's 0.60.
             const double onEdge = 0.31 + (0.68 - x) / (0.68 - 0.22) * (0.58 - 0.31);
             EXPECT_GT(x, 0.22);
             EXPECT_NEAR(y, onEdge, 1e-5);
             EXPECT_LT(y, 0.60);
         }},
        {"Paper curve", with([](auto& p) { p.Gamma = {"Fixed", 0, "Paper", "", 0, true}; }), 0,
         [](const lx::ProfileData& d) {
             // The Paper curve has 256 entries in millionths; its first two entries are equal, and
             // it ends at exactly 1000000.
             const auto& lut = d.RedTargetCurve.Lut;
             ASSERT_EQ(lut.size(), 256u);
             EXPECT_EQ(lut[0], 10566u);
             EXPECT_EQ(lut[1], 10566u);
             EXPECT_EQ(lut[2], 10596u);
             EXPECT_EQ(lut[255], 1000000u);
             EXPECT_NEAR(lut[128] / 1e6, 0.0105655973094584 + 0.9894344026905416 * std::pow(128 / 255.0, 2.2), 1.3e-5);
         }},
        {"unknown curve name", with([](auto& p) { p.Gamma = {"Fixed", 0, "Gamma 3", "", 0, true}; }), 1, nullptr},
        {"a white-only name is no curve", with([](auto& p) { p.Gamma = {"Fixed", 0, "D65", "", 0, true}; }), 1,
         nullptr},
        {"sync-signal gamma: empty curve", with([](auto& p) { p.Gamma = {"SyncSignal", 0, "", "", 0, true}; }), 0,
         [](const lx::ProfileData& d) {
             EXPECT_EQ(d.RedTargetCurve.Type, "");
             EXPECT_TRUE(d.RedTargetCurve.Lut.empty());
         }},
    };
    // The Description is checked only on success, where the default name gives _LX_Mode 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = StandardData(kModeSerial, "PX3304", Settings(c.p), 0);
        ASSERT_EQ(r.code, c.code);
        if (c.code == 0) {
            EXPECT_EQ(r.data.Description.value, "PX3304(40000001)_LX_Mode 1");
            c.check(r.data);
        }
    }
}

TEST_F(StandardProfileData, FixedCurveFollowsTheNativeLutDepth) {
    lx::ParameterSetting p = Parameters();
    p.Gamma = {"Fixed", 0, "sRGB", "", 0, true};
    // The curve follows the native LUT depth: 8 bits give 256 entries and 10 bits 1024, each
    // ending at 1000000, which is 1.0.
    for (int depth : {8, 10}) {
        SCOPED_TRACE(depth);
        Edit(kModeSerial, [&](lxsim::Monitor& m) { m.nativeLutDepth = depth; });
        const Result r = StandardData(kModeSerial, "PX3304", Settings(p), 0);
        ASSERT_EQ(r.code, 0);
        EXPECT_EQ(r.data.RedTargetCurve.Type, "Lut");
        EXPECT_EQ(r.data.RedTargetCurve.Lut.size(), depth == 8 ? 256u : 1024u);
        EXPECT_EQ(r.data.RedTargetCurve.Lut.back(), 1000000u);
    }
    // A LUT size the curve cannot have leaves it empty; the profile then refuses it.
    World::failNext("VoCtrlGetFrontLUTSize", VOCTL_E_FAIL, 2);  // both calls of the two-call pattern
    const Result empty = StandardData(kModeSerial, "PX3304", Settings(p), 0);
    ASSERT_EQ(empty.code, 0);
    EXPECT_EQ(empty.data.RedTargetCurve.Type, "Lut");
    EXPECT_TRUE(empty.data.RedTargetCurve.Lut.empty());
    const std::string policy = lxtest::PolicyText("2.2", "LUT");
    const std::string parameters = p.ToXMLString(false);
    // The empty Lut curve makes the profile export return 5.
    EXPECT_EQ(CreateICCProfileForSTD("/nonexistent/x.icc", empty.text.c_str(), policy.c_str(), parameters.c_str(), 1), 5);

    // The presets: a mode-data product drives 10 bits, another product 8.
    World::addMonitor(Preset::SelfCalibrationG5, "1", "PX3301");
    World::addMonitor(Preset::SelfCalibrationG5, "2", "PX3302");
    lxsim::Monitor plain, modeData;
    ASSERT_TRUE(World::monitor("1", "PX3301", &plain));
    ASSERT_TRUE(World::monitor("2", "PX3302", &modeData));
    EXPECT_EQ(plain.nativeLutDepth, 8);
    EXPECT_EQ(modeData.nativeLutDepth, 10);
}

TEST_F(StandardProfileData, FineContrastCodesChooseTheStandard) {
    // The list ends with the success warning: the library ends there, as monitor control does.
    lxsim::Monitor monitor;
    // Ends the fine-contrast list with the success warning; the loop still covers every listed
    // mode.
    Edit(kFcSerial, [](lxsim::Monitor& m) { m.fineContrastEndStatus = VOCTL_S_INFO; });
    ASSERT_TRUE(World::monitor(kFcSerial, "PX3301", &monitor));
    // Green x of each code's gamut (Clipping 1); Paper and the calibration codes keep the native one.
    const std::map<int, double> green = {{32, 0.21}, {4, 0.30}, {19, 0.29}, {18, 0.30}, {20, 0.31}, {21, 0.265}};
    const std::map<int, double> whiteX = {{21, 0.314}};
    for (unsigned i = 0; i < monitor.modes.size(); ++i) {
        const int code = monitor.modes[i].code;
        SCOPED_TRACE(code);
        // The i-th listed mode is both the settings item's index and the export's index.
        const Result r = StandardData(kFcSerial, "PX3301", Settings(Parameters(), i), i);
        ASSERT_EQ(r.code, 0);
        const double expectedGreen = green.count(code) ? green.at(code) : 0.205;
        EXPECT_NEAR(Chromaticity(r.data.MeasuredXYZ.Green).first, expectedGreen, 1e-5);
        const double expectedWhite = whiteX.count(code) ? whiteX.at(code) : 0.3127;
        EXPECT_NEAR(Chromaticity(r.data.MeasuredXYZ.White).first, expectedWhite, 1e-5);
    }
    // Code 34 takes the Paper curve; an index past the list's end is refused.
    lx::ParameterSetting p = Parameters();
    p.Gamma = {"Fixed", 0, "anything", "", 0, true};
    // The gamma name "anything" is ignored here: index 6 yields the 256-entry Paper curve, and
    // index 1 (sRGB) an 8-bit LUT.
    EXPECT_EQ(StandardData(kFcSerial, "PX3301", Settings(p, 6), 6).data.RedTargetCurve.Lut.size(), 256u);
    EXPECT_EQ(StandardData(kFcSerial, "PX3301", Settings(p, 1), 1).data.RedTargetCurve.Lut.size(), 256u);  // sRGB, 8 bits
    EXPECT_EQ(StandardData(kFcSerial, "PX3301", Settings(p, 7), 7).code, 1);  // CAL1: no curve
    const unsigned past = static_cast<unsigned>(monitor.modes.size());
    // The settings do hold an item at this index, so the refusal comes from the monitor's mode
    // list ending before it.
    EXPECT_EQ(StandardData(kFcSerial, "PX3301", Settings(Parameters(), past), past).code, 1);
}

TEST_F(StandardProfileData, RefusedInputs) {
    unsigned long length = 0;
    const std::string settings = Settings(Parameters());
    // Refused inputs each return 1: index 5 is not in the one-item settings, the settings text is
    // cut short, and the size call has no length.
    EXPECT_EQ(CreateProfileDataForStandardMode(kModeSerial, "PX3304", settings.c_str(), 5, nullptr, &length), 1);
    EXPECT_EQ(CreateProfileDataForStandardMode(kModeSerial, "PX3304", "<Color", 0, nullptr, &length), 1);
    EXPECT_EQ(CreateProfileDataForStandardMode(kModeSerial, "PX3304", settings.c_str(), 0, nullptr, nullptr), 1);
    char small[8];
    length = sizeof small;
    // Eight bytes are too few for the data text: the call returns 1 and leaves the length at the
    // capacity given.
    EXPECT_EQ(CreateProfileDataForStandardMode(kModeSerial, "PX3304", settings.c_str(), 0, small, &length), 1);
    EXPECT_EQ(length, sizeof small);

    // A single queued failure of the chromaticity query fails the export.
    World::failNext("VoCtrlGetSystemChromaticity", VOCTL_E_FAIL);
    EXPECT_EQ(StandardData(kModeSerial, "PX3304", settings, 0).code, 1);
    World::failNext("VoCtrlGetD65CRTColor", VOCTL_E_NOT_SUPPORTED);
    EXPECT_EQ(StandardData(kModeSerial, "PX3304", Settings(Parameters("D65_CRT")), 0).code, 1);
    // The D65_CRT white needs that query: not-supported fails, while the success warning counts as
    // success.
    World::failNext("VoCtrlGetD65CRTColor", VOCTL_S_INFO);  // the success warning is a success
    EXPECT_EQ(StandardData(kModeSerial, "PX3304", Settings(Parameters("D65_CRT")), 0).code, 0);

    // Native primaries on one line cannot carry the white (values exact in binary, so the
    // elimination meets an exact zero).
    Edit(kModeSerial, [](lxsim::Monitor& m) {
        m.native.system.red = Xy(0.5, 0.25);
        m.native.system.green = Xy(0.375, 0.375);
        m.native.system.blue = Xy(0.25, 0.5);
    });
    EXPECT_EQ(StandardData(kModeSerial, "PX3304", settings, 0).code, 1);
}

TEST_F(StandardProfileData, SyncSignalModeCarriesOnlyItsName) {
    const std::string settings = Settings(Parameters(), 3, "Sync 1", "SyncSignal");
    const Result r = StandardData(kFcSerial, "PX3301", settings, 3, true);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.data.Description.value, "PX3301(12345678)_LX_Sync 1");
    // A sync-signal mode's data has no complete measurement, no curve type and no red measurement
    // element, only its name.
    EXPECT_FALSE(r.data.MeasuredXYZ.Complete);
    EXPECT_EQ(r.data.RedTargetCurve.Type, "");
    EXPECT_EQ(r.text.find("<MeasuredXYZ Color=\"Red\">"), std::string::npos);

    unsigned long length = 0;
    // Refused: a null length, an index (4) not in the settings, and empty settings text.
    EXPECT_EQ(CreateProfileDataForSyncSignalMode(kFcSerial, "PX3301", settings.c_str(), 3, nullptr, nullptr), 1);
    EXPECT_EQ(CreateProfileDataForSyncSignalMode(kFcSerial, "PX3301", settings.c_str(), 4, nullptr, &length), 1);
    EXPECT_EQ(CreateProfileDataForSyncSignalMode(kFcSerial, "PX3301", "", 3, nullptr, &length), 1);
}
