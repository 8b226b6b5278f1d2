// Picture adjustments, the application of a colour mode's settings, and the luminance curves
// that turn cd/m2 into a brightness percentage.
#include <cmath>
#include <limits>
#include <stdexcept>

#include "DeviceFixture.h"
#include "colour.h"
#include "device/Adjustments.h"
#include "device/LuminanceCurves.h"
#include "device/MonitorControl.h"
#include "device/VoErrorException.h"

namespace lxtest {
namespace {

using lx::orvane::kVoFailure;
using lx::orvane::kVoNotSupported;
using namespace lx::orvane::device;
using lxsim::Preset;

// Tests for picture adjustments against a simulated monitor world. Each test edits a simulated
// monitor and then drives MonitorControl or the free functions: ApplyColorModeSettings,
// PercentToBrightnessStep, CandelaToPercent and the luminance-curve helpers. It then checks the
// current mode's picture state and the journal of device calls that Calls reads. Loops over cases
// clear the journal, and where needed the failures, so one case cannot leak into the next.
// kIdentity is the row-major 3x3 identity that every untouched colour matrix is expected to hold.
const std::vector<double> kIdentity{1, 0, 0, 0, 1, 0, 0, 0, 1};

// Fixture whose helpers read the current mode's picture state and apply a ParameterSetting through
// a freshly created MonitorControl, so each call sees the simulated monitor as last edited.
class DeviceAdjustmentsTest : public DeviceTest {
protected:
    // A mode-interface monitor with every picture capability, a fine-contrast one and a flat one.
    void SetUp() override {
        DeviceTest::SetUp();
        Add(Preset::SelfCalibrationV5, "V1", "PX3306");
        Add(Preset::SelfCalibrationG5, "G1", "PX3301");
        Add(Preset::KVFlatSingle, "K1", "KV1101");
        // Clearing the journal after the monitors are added keeps the setup's own device calls out
        // of every test's Calls checks.
        lxsim::World::clearJournal();
    }
    // Returns a copy taken at call time, so tests read it again after each write instead of
    // holding an older state.
    static lxsim::PictureState Picture(const std::string& serial, const std::string& product) {
        const lxsim::Monitor m = Get(serial, product);
        return m.picture[static_cast<size_t>(m.currentMode)];
    }
    // A new control is created per call and hlg is forwarded unchanged; the returned status is
    // what tests compare with 0, kVoFailure or kVoNotSupported.
    static int Apply(const std::string& serial, const std::string& product, const lx::ParameterSetting& setting,
                     bool hlg = false) {
        Poco::SharedPtr<MonitorControl> control = MonitorControl::create(serial, product);
        return ApplyColorModeSettings(*control, setting, hlg);
    }
    // Only the Brightness fields are filled in; every other field keeps the ParameterSetting
    // default.
    static lx::ParameterSetting Brightness(const char* type, unsigned value) {
        lx::ParameterSetting s;
        s.Brightness.Type = type;
        s.Brightness.Value = value;
        return s;
    }
};

// ---- Gains ----

TEST_F(DeviceAdjustmentsTest, GainGoesToTheMiddleMatrixAndReadsBack) {
    // middle is the index of the matrix expected to receive the gain: 2 of 5 matrices, and 0 when
    // there are only 1 or 2.
    struct Case {
        const char* name;
        int count;
        size_t middle;
    } cases[] = {{"five", 5, 2}, {"one", 1, 0}, {"two", 2, 0}};
    const double emulation[9] = {0.8, 0.1, 0.1, 0.2, 0.7, 0.1, 0.0, 0.25, 0.75};  // rows sum to 1
    for (const Case& c : cases) {
        // Setting the matrix count and clearing the stored picture makes the matrices seen after
        // setGain the ones produced for this case alone.
        Edit("V1", "PX3306", [&](lxsim::Monitor& m) {
            m.colourMatrixCount = c.count;
            m.picture.clear();
        });
        // held keeps the shared control alive while it is used through the plain reference.
        Poco::SharedPtr<MonitorControl> held = MonitorControl::create("V1", "PX3306");
    MonitorControl& control = *held;
        ASSERT_EQ(control.setGain(1.2, 1.0, 0.9, emulation), 0) << c.name;
        const lxsim::PictureState p = Picture("V1", "PX3306");
        ASSERT_EQ(p.matrices.size(), static_cast<size_t>(c.count)) << c.name;
        for (size_t i = 0; i < p.matrices.size(); ++i) {
            // Every matrix other than the middle one must stay the identity.
            if (i != c.middle) {
                EXPECT_EQ(p.matrices[i], kIdentity) << c.name << " " << i;
                continue;
            }
            // Each gain scales one row of the emulation matrix: element 0 is red times row 0
            // (1.2*0.8), element 5 is green times row 1 (1.0*0.1) and element 7 is blue times row
            // 2 (0.9*0.25).
            EXPECT_DOUBLE_EQ(p.matrices[i][0], 1.2 * 0.8) << c.name;
            EXPECT_DOUBLE_EQ(p.matrices[i][5], 1.0 * 0.1) << c.name;
            EXPECT_DOUBLE_EQ(p.matrices[i][7], 0.9 * 0.25) << c.name;
        }
        double r = 0, g = 0, b = 0, e[9] = {};
        // Because each emulation row sums to 1, the row sums of the stored matrix give back 1.2,
        // 1.0 and 0.9, and dividing each row by its sum restores the emulation within 1e-12.
        ASSERT_EQ(control.getGain(&r, &g, &b, e), 0) << c.name;
        EXPECT_NEAR(r, 1.2, 1e-12);
        EXPECT_NEAR(g, 1.0, 1e-12);
        EXPECT_NEAR(b, 0.9, 1e-12);
        for (int i = 0; i < 9; ++i) EXPECT_NEAR(e[i], emulation[i], 1e-12) << c.name << " " << i;
    }
}

// A zero, negative or NaN gain makes setGain return 0 without even reading the matrix count, so no
// matrix is written.
TEST_F(DeviceAdjustmentsTest, GainNotAbovZeroWarnsAndTouchesNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        double r, g, b;
    } cases[] = {{"zero", 0, 1, 1}, {"negative", 1, -0.5, 1}, {"nan", 1, 1, nan}};
    Poco::SharedPtr<MonitorControl> held = MonitorControl::create("V1", "PX3306");
    MonitorControl& control = *held;
    for (const Case& c : cases) {
        lxsim::World::clearJournal();
        // The status stays 0 because the invalid gain is only logged.
        EXPECT_EQ(control.setGain(c.r, c.g, c.b, kIdentity.data()), 0) << c.name;
        EXPECT_TRUE(Calls("VoCtrlGetColorMatrixCount").empty()) << c.name;
        EXPECT_TRUE(Calls("VoCtrlSetColorMatrix").empty()) << c.name;
    }
    // Only the first case's message is checked; the gains are printed with six decimals.
    EXPECT_NE(LogText().find("PX3306(V1) Try to set gain, but parameter is invalid (0.000000, 1.000000, 1.000000)."),
              std::string::npos);
}

// The middle matrix rows {2,0,0}, {0.5,-0.5,0} and {0,0,4} sum to 2, 0 and 4, which become r, g
// and b. Dividing by those gains gives emulation rows {1,0,0} and {0,0,1}. The zero-sum row is
// reported as read rather than divided.
TEST_F(DeviceAdjustmentsTest, ZeroGainRowIsReportedAsRead) {
    Edit("V1", "PX3306", [](lxsim::Monitor& m) {
        m.picture[static_cast<size_t>(m.currentMode)].matrices[1] = {2, 0, 0, 0.5, -0.5, 0, 0, 0, 4};
    });
    // Starting the outputs at -1 makes any value left unwritten visible.
    double r = -1, g = -1, b = -1, e[9] = {};
    ASSERT_EQ(MonitorControl::create("V1", "PX3306")->getGain(&r, &g, &b, e), 0);
    EXPECT_EQ(r, 2.0);
    EXPECT_EQ(g, 0.0);
    EXPECT_EQ(b, 4.0);
    const double expected[9] = {1, 0, 0, 0.5, -0.5, 0, 0, 0, 1};  // the other rows untouched by the zero gain
    for (int i = 0; i < 9; ++i) EXPECT_DOUBLE_EQ(e[i], expected[i]) << i;
}

// ---- LUTs and steps ----

TEST_F(DeviceAdjustmentsTest, GammaLutOnlyInsideItsOpenRangeAndSaves) {
    Poco::SharedPtr<MonitorControl> held = MonitorControl::create("V1", "PX3306");
    MonitorControl& control = *held;
    const lxsim::PictureState before = Picture("V1", "PX3306");
    // These gammas lie outside the accepted open range: setGammaLUT still returns 0, but the LUT
    // keeps its earlier content and no save is issued.
    for (double gamma : {1.5, 3.0, 0.0}) {
        EXPECT_EQ(control.setGammaLUT(gamma), 0) << gamma;
        EXPECT_EQ(Picture("V1", "PX3306").lut, before.lut) << gamma;
    }
    EXPECT_TRUE(Calls("VoCtrlSave").empty());

    // An accepted gamma writes 256 entries per channel as (i/255)^gamma, so entry 0 is 0, entry
    // 255 is 1 and entry 128 is (128/255)^2.2.
    ASSERT_EQ(control.setGammaLUT(2.2), 0);
    const lxsim::PictureState p = Picture("V1", "PX3306");
    for (const auto& channel : p.lut) {
        EXPECT_EQ(channel[0], 0.0);
        EXPECT_EQ(channel[255], 1.0);
        EXPECT_NEAR(channel[128], std::pow(128 / 255.0, 2.2), 1e-12);
    }
    // One successful LUT write is followed by one save.
    EXPECT_EQ(Get("V1", "PX3306").saves[0], 1);

    // failNext makes only the next VoCtrlSetLUT return kVoFailure; setGammaLUT passes that status
    // up and skips the save.
    lxsim::World::failNext("VoCtrlSetLUT", kVoFailure);
    EXPECT_EQ(control.setGammaLUT(2.2), kVoFailure);
    EXPECT_EQ(Get("V1", "PX3306").saves[0], 1);  // no save after a failed write
}

// setLStarLUT writes one 256-entry curve to all three channels. It equals Colour_getLSTARLutValue
// for the same arguments, ends at 1 and is followed by one save.
TEST_F(DeviceAdjustmentsTest, LStarLutGoesToThreeChannels) {
    ASSERT_EQ(MonitorControl::create("V1", "PX3306")->setLStarLUT(120.0, 0.2), 0);
    const lxsim::PictureState p = Picture("V1", "PX3306");
    EXPECT_EQ(p.lut[0], p.lut[1]);
    EXPECT_EQ(p.lut[0], p.lut[2]);
    double expected[256] = {};
    ASSERT_EQ(Colour_getLSTARLutValue(expected, 120.0, 0.2), 0);
    EXPECT_EQ(p.lut[0], std::vector<double>(expected, expected + 256));
    EXPECT_NEAR(p.lut[0][255], 1.0, 1e-9);
    EXPECT_EQ(Get("V1", "PX3306").saves[0], 1);
}

// A contrast of 0 is refused with a warning, but the rest of the record still applies: brightness
// step 33 and the gain matrix are written while contrast keeps its earlier 50.
TEST_F(DeviceAdjustmentsTest, StepsRecordWithContrastZeroWarnsAndGoesOn) {
    BrightnessContrastSteps record;
    record.brightness = 33;
    record.contrast = 0;
    const double gain[9] = {1.1, 0, 0, 0, 0.9, 0, 0, 0, 0.8};
    std::copy(gain, gain + 9, record.gain);
    std::copy(kIdentity.begin(), kIdentity.end(), record.emulation);
    ASSERT_EQ(MonitorControl::create("V1", "PX3306")->setBrightnessContrastSteps(record), 0);
    const lxsim::PictureState p = Picture("V1", "PX3306");
    EXPECT_EQ(p.brightnessStep, 33);
    EXPECT_EQ(p.contrastStep, 50);  // untouched
    // With an identity emulation the stored matrix is the diagonal gain matrix itself.
    EXPECT_EQ(p.matrices[1], (std::vector<double>{1.1, 0, 0, 0, 0.9, 0, 0, 0, 0.8}));
    EXPECT_TRUE(Logged("[Warning]\tPX3306(V1) Try to set contrast, but parameter is invalid (0)."));
}

// ---- The V5 result setting ----

class DeviceResultSettingV5Test : public DeviceAdjustmentsTest {
protected:
    void SetUp() override {
        DeviceAdjustmentsTest::SetUp();
        Edit("V1", "PX3306", [](lxsim::Monitor& m) {
            lxsim::ResultSettingV5& r = m.slots.slots.back().resultSetting;  // the standard slot, selected
            r.brightness = 41;
            r.contrast = 77;
            r.gain = {1.1, 0, 0, 0, 1.0, 0, 0, 0, 0.9};
            r.hlgSystemGamma = 2;
            r.hlgClipping = 1;
            r.hasLimited109 = true;
            r.limited109 = 2;
            // The 1024 entries per channel are the size the apply is expected to send as precision
            // 10.
            for (auto& lut : r.lut) lut.assign(1024, 0.5);
        });
    }
};

// One apply copies brightness, contrast, gain, HLG, Limited109 and the front LUT from the result
// setting. It then releases the result handle once, leaving no live handles.
TEST_F(DeviceResultSettingV5Test, AppliedAndHandleGivenBackOnce) {
    ASSERT_EQ(MonitorControl::create("V1", "PX3306")->applySelfCalResultSettingV5(), 0);
    const lxsim::PictureState p = Picture("V1", "PX3306");
    EXPECT_EQ(p.brightnessStep, 41);
    EXPECT_EQ(p.contrastStep, 77);
    EXPECT_EQ(p.matrices[1], (std::vector<double>{1.1, 0, 0, 0, 1.0, 0, 0, 0, 0.9}));
    // hlgSystemGamma 2 shows up as HLG index 2 with HLG enabled, and hlgClipping arrives
    // unchanged.
    EXPECT_EQ(p.hlgIndex, 2);
    EXPECT_EQ(p.hlgEnable, 1);
    EXPECT_EQ(p.hlgClipping, 1);
    EXPECT_EQ(p.limited109, 2);
    EXPECT_EQ(p.frontLutPrecision, 10);
    EXPECT_EQ(p.frontLut[2][1023], 0.5);
    // The journal records the front LUT call as "precision,size".
    EXPECT_EQ(Calls("VoCtrlSetFrontLUT"), (std::vector<std::string>{"10,1024"}));
    EXPECT_EQ(Calls("VoCtrlReleaseSelfCalResultSettingV5").size(), 1u);
    EXPECT_EQ(lxsim::World::liveHandles(), 0);
}

// With this system-gamma value the apply turns HLG off without setting a system gamma, and a
// result setting without Limited109 is sent as -1.
TEST_F(DeviceResultSettingV5Test, HlgOffAndAbsentLimited109AreSentAsSuch) {
    Edit("V1", "PX3306", [](lxsim::Monitor& m) {
        m.slots.slots.back().resultSetting.hlgSystemGamma = static_cast<int>(0x80000000u);
        m.slots.slots.back().resultSetting.hasLimited109 = false;
        // HLG starts enabled so the test can see the apply switch it off.
        m.picture[static_cast<size_t>(m.currentMode)].hlgEnable = 1;
    });
    ASSERT_EQ(MonitorControl::create("V1", "PX3306")->applySelfCalResultSettingV5(), 0);
    EXPECT_EQ(Picture("V1", "PX3306").hlgEnable, 0);
    EXPECT_TRUE(Calls("VoCtrlSetHLGSystemGamma").empty());
    EXPECT_EQ(Calls("VoCtrlSetLimited109Setting"), (std::vector<std::string>{"-1"}));
}

// Whichever step fails, the result handle is released once and none stays live. anyWrite marks the
// failure that comes after writing has begun, when the brightness step was already sent.
TEST_F(DeviceResultSettingV5Test, FailuresGiveTheHandleBackExactlyOnce) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        int status;
        bool anyWrite;
    } cases[] = {
        {"getter half-way", [] { lxsim::World::failNext("VoCtrlSelfCalResultSettingV5GetEmulationMatrix", kVoFailure); },
         kVoFailure, false},
        {"lut size 0", [] { Edit("V1", "PX3306", [](lxsim::Monitor& m) { m.selfCalLutSize = 0; }); }, kVoFailure,
         false},
        {"lut size 1025", [] { Edit("V1", "PX3306", [](lxsim::Monitor& m) { m.selfCalLutSize = 1025; }); },
         kVoFailure, false},
        {"a later write", [] { lxsim::World::failNext("VoCtrlSetFrontLUT", kVoNotSupported); }, kVoNotSupported,
         true},
    };
    // Each case arranges its failure before the journal is cleared, so only the apply's own calls
    // are counted.
    for (const Case& c : cases) {
        c.arrange();
        lxsim::World::clearJournal();
        // LUT sizes 0 and 1025 are both refused with kVoFailure before any write, as is a getter
        // failure part-way through reading.
        EXPECT_EQ(MonitorControl::create("V1", "PX3306")->applySelfCalResultSettingV5(), c.status) << c.name;
        EXPECT_EQ(Calls("VoCtrlReleaseSelfCalResultSettingV5").size(), 1u) << c.name;
        EXPECT_EQ(lxsim::World::liveHandles(), 0) << c.name;
        EXPECT_EQ(Calls("VoCtrlSetBrightnessForStep").empty(), !c.anyWrite) << c.name;
        // Failures and the LUT size are put back so the next case starts from the fixture's state.
        lxsim::World::clearFailures();
        Edit("V1", "PX3306", [](lxsim::Monitor& m) { m.selfCalLutSize = 1024; });
    }
}

// Without V5 result objects no handle is obtained, so the apply returns kVoFailure, releases
// nothing and logs an "Error at: " line.
TEST_F(DeviceResultSettingV5Test, NoHandleIsTheGenericFailure) {
    Edit("V1", "PX3306", [](lxsim::Monitor& m) { m.slots.v5Objects = false; });
    EXPECT_EQ(MonitorControl::create("V1", "PX3306")->applySelfCalResultSettingV5(), kVoFailure);
    EXPECT_TRUE(Calls("VoCtrlReleaseSelfCalResultSettingV5").empty());
    EXPECT_NE(LogText().find("Error at: "), std::string::npos);
}

// ---- ApplyColorModeSettings ----

lx::ParameterSetting Setting(const std::string& whiteType, const std::string& whiteFixed) {
    // Temperature is filled in so the "Temperature" case has a value to send.
    lx::ParameterSetting s;
    s.WhitePoint.Type = whiteType;
    s.WhitePoint.Fixed = whiteFixed;
    s.WhitePoint.Temperature = 5000;
    return s;
}

// Fixed "Standard" white is skipped on the mode-interface V1 but sent as a code on G1. Other fixed
// names and a temperature are still sent on V1.
TEST_F(DeviceAdjustmentsTest, StandardWhiteIsSkippedOnlyOnTheModeInterface) {
    ASSERT_EQ(Apply("V1", "PX3306", Setting("Fixed", "Standard")), 0);
    EXPECT_TRUE(Calls("VoCtrlSetColorTemperatureIndex").empty());
    ASSERT_EQ(Apply("G1", "PX3301", Setting("Fixed", "Standard")), 0);
    EXPECT_EQ(Picture("G1", "PX3301").temperatureCode, 0x1000FFFE);
    ASSERT_EQ(Apply("V1", "PX3306", Setting("Fixed", "D50")), 0);
    EXPECT_EQ(Picture("V1", "PX3306").temperatureCode, 0x1000FFD8);
    ASSERT_EQ(Apply("V1", "PX3306", Setting("Temperature", "")), 0);
    EXPECT_EQ(Picture("V1", "PX3306").temperature, 5000u);
}

// On the fine-contrast G1 no gamma is sent for mode 6 or for a mode whose code is -1. On V1, HLG
// clipping is 1 only for "HLG_On" with the HLG gamma and 0 otherwise, and an unknown gamma name
// sends neither setting.
TEST_F(DeviceAdjustmentsTest, FixedGammaByInterface) {
    struct Case {
        const char* name;
        const char* serial;
        const char* product;
        int mode;  // current mode index
        const char* fixed;
        const char* clipping;
        int gammaCode;    // -1: not sent
        int hlgClipping;  // -1: not sent
    } cases[] = {
        {"fine contrast sRGB", "G1", "PX3301", 1, "sRGB", "", 257, -1},
        {"fine contrast Paper (34)", "G1", "PX3301", 6, "sRGB", "", -1, -1},
        {"fine contrast code -1", "G1", "PX3301", 5, "sRGB", "", -1, -1},
        {"mode HLG on", "V1", "PX3306", 1, "HLG", "HLG_On", 273, 1},
        {"mode HLG other text", "V1", "PX3306", 1, "HLG", "HLG_Off", 273, 0},
        {"mode sRGB with HLG_On", "V1", "PX3306", 1, "sRGB", "HLG_On", 257, 0},
        {"mode Standard", "V1", "PX3306", 1, "Standard", "HLG_On", -1, 0},
        {"unknown name", "V1", "PX3306", 1, "Nope", "", -1, -1},
    };
    for (const Case& c : cases) {
        Edit(c.serial, c.product, [&](lxsim::Monitor& m) {
            m.currentMode = c.mode;
            // Only this case gives mode 5 the code -1; the edit persists, but no later G1 case
            // uses mode 5.
            if (std::string(c.name) == "fine contrast code -1") m.modes[5].code = -1;
            // Resetting both fields to -1 before each apply is what lets -1 in the expectations
            // mean the setting was not sent.
            m.picture[static_cast<size_t>(c.mode)].gammaCode = -1;
            m.picture[static_cast<size_t>(c.mode)].hlgClipping = -1;
        });
        lx::ParameterSetting s;
        s.Gamma.Type = "Fixed";
        s.Gamma.Fixed = c.fixed;
        s.Gamma.PQHLGClipping = c.clipping;
        ASSERT_EQ(Apply(c.serial, c.product, s), 0) << c.name;
        const lxsim::PictureState p = Picture(c.serial, c.product);
        EXPECT_EQ(p.gammaCode, c.gammaCode) << c.name;
        EXPECT_EQ(p.hlgClipping, c.hlgClipping) << c.name;
    }
}

// The HLG system gamma is only touched when hlg is true: 120 gives HLG index 2 and enables it,
// while 125 disables HLG and sends no system gamma.
TEST_F(DeviceAdjustmentsTest, HlgSystemGammaOnlyWhenAsked) {
    lx::ParameterSetting s;
    s.Gamma.HLGSystemGamma = 120;
    ASSERT_EQ(Apply("V1", "PX3306", s, false), 0);
    EXPECT_TRUE(Calls("VoCtrlSetHLGSystemGammaEnable").empty());
    ASSERT_EQ(Apply("V1", "PX3306", s, true), 0);
    EXPECT_EQ(Picture("V1", "PX3306").hlgIndex, 2);
    EXPECT_EQ(Picture("V1", "PX3306").hlgEnable, 1);
    s.Gamma.HLGSystemGamma = 125;
    lxsim::World::clearJournal();
    ASSERT_EQ(Apply("V1", "PX3306", s, true), 0);
    EXPECT_EQ(Picture("V1", "PX3306").hlgEnable, 0);
    EXPECT_TRUE(Calls("VoCtrlSetHLGSystemGamma").empty());
}

// Gamut "REC709" is sent as code 5 with clipping 1. Limited109 is sent with its value, or 0 when
// absent, unless the gamma type is "SyncSignal".
TEST_F(DeviceAdjustmentsTest, GamutClippingAndLimited109) {
    lx::ParameterSetting s;
    s.Gamut.Type = "Fixed";
    s.Gamut.Fixed = "REC709";
    s.Gamut.Clipping = 1;
    ASSERT_EQ(Apply("V1", "PX3306", s), 0);
    const lxsim::PictureState p = Picture("V1", "PX3306");
    EXPECT_EQ(p.gamutCode, 5);
    EXPECT_EQ(p.clipping, 1);
    EXPECT_EQ(Calls("VoCtrlSetLimited109Setting"), (std::vector<std::string>{"0"}));  // absent sent as 0

    s.Limited109Setting = 2;
    lxsim::World::clearJournal();
    ASSERT_EQ(Apply("V1", "PX3306", s), 0);
    EXPECT_EQ(Calls("VoCtrlSetLimited109Setting"), (std::vector<std::string>{"2"}));

    s.Gamma.Type = "SyncSignal";
    lxsim::World::clearJournal();
    ASSERT_EQ(Apply("V1", "PX3306", s), 0);
    EXPECT_TRUE(Calls("VoCtrlSetLimited109Setting").empty());

    // The G5 has no Limited109 setting: nothing is sent and nothing fails.
    lxsim::World::clearJournal();
    ASSERT_EQ(Apply("G1", "PX3301", s), 0);
    EXPECT_TRUE(Calls("VoCtrlSetLimited109Setting").empty());
}

// A failed clipping write is tolerated and the apply goes on, so brightness step 30 is still set.
// A failed gamut index instead returns its status at once, with no clipping, brightness or save
// call after it.
TEST_F(DeviceAdjustmentsTest, FailedClippingIsIgnoredAnotherFailureEndsTheFunction) {
    lx::ParameterSetting s;
    s.Gamut.Type = "Fixed";
    s.Gamut.Fixed = "sRGB";
    s.Brightness.Type = "Percent";
    s.Brightness.Value = 30;
    lxsim::World::failNext("VoCtrlSetClipping", kVoFailure);
    EXPECT_EQ(Apply("V1", "PX3306", s), 0);
    EXPECT_EQ(Picture("V1", "PX3306").brightnessStep, 30);

    lxsim::World::failNext("VoCtrlSetGamutIndex", kVoNotSupported);
    lxsim::World::clearJournal();
    EXPECT_EQ(Apply("V1", "PX3306", s), kVoNotSupported);
    EXPECT_TRUE(Calls("VoCtrlSetClipping").empty());  // no further call
    EXPECT_TRUE(Calls("VoCtrlSetBrightnessForStep").empty());
    EXPECT_TRUE(Calls("VoCtrlSave").empty());
}

// When an HDR OSD range is given it widens the candela range, and 50..1000 covers 500. The value
// is then clamped into the range, while a low end of 0 or an empty range sends nothing.
TEST_F(DeviceAdjustmentsTest, CandelaIsClampedToTheWidenedRange) {
    struct Case {
        const char* name;
        double high, low;
        std::vector<double> hdr;
        unsigned value;
        std::vector<std::string> sent;
    } cases[] = {
        {"hdr widens both ends", 350, 100, {1000, 50}, 500, {"500"}},
        {"clamped to high", 350, 100, {}, 500, {"350"}},
        {"clamped to low", 350, 100, {}, 20, {"100"}},
        {"low 0 sends nothing", 350, 0, {}, 200, {}},
        {"empty range sends nothing", 100, 100, {}, 200, {}},
    };
    for (const Case& c : cases) {
        Edit("V1", "PX3306", [&](lxsim::Monitor& m) {
            m.ranges.candelaHigh = c.high;
            m.ranges.candelaLow = c.low;
            m.candelaOsdRangeHdr = c.hdr;
        });
        lxsim::World::clearJournal();
        ASSERT_EQ(Apply("V1", "PX3306", Brightness("Candela", c.value)), 0) << c.name;
        EXPECT_EQ(Calls("VoCtrlSetCandela"), c.sent) << c.name;
    }
}

// The chosen step is the smallest whose integer percentage step*100/top equals the value, or
// otherwise the largest below it. For 29 of 50, step 14 gives 28 and 15 gives 30, so 14 is sent.
// Values above 100 give the top step, and a top of 0 fails.
TEST_F(DeviceAdjustmentsTest, PercentPicksTheStepWithThatPercentage) {
    struct Case {
        const char* name;
        int top;
        unsigned value;
        int status;
        std::vector<std::string> sent;
    } cases[] = {
        {"50 of 200", 200, 50, 0, {"100"}},
        {"29 of 100", 100, 29, 0, {"29"}},
        {"29 of 50: none has it, the one below", 50, 29, 0, {"14"}},
        {"0 of 50", 50, 0, 0, {"0"}},
        {"100 of 7", 7, 100, 0, {"7"}},
        {"above 100", 200, 150, 0, {"200"}},
        {"top 0", 0, 50, kVoFailure, {}},
    };
    for (const Case& c : cases) {
        Edit("V1", "PX3306", [&](lxsim::Monitor& m) { m.ranges.brightnessTop = c.top; });
        lxsim::World::clearJournal();
        EXPECT_EQ(Apply("V1", "PX3306", Brightness("Percent", c.value)), c.status) << c.name;
        EXPECT_EQ(Calls("VoCtrlSetBrightnessForStep"), c.sent) << c.name;
    }
    // Every percentage on every small range ends with a step whose percentage is not above it.
    for (int top = 1; top <= 120; ++top)
        for (unsigned v = 0; v <= 100; ++v) {
            // For every top 1..120 and value 0..100, the step's percentage is not above the value,
            // the next step reaches it, and an exact match is the first step that reaches it.
            const int step = PercentToBrightnessStep(v, top);
            ASSERT_GE(step, 0);
            ASSERT_LE(step * 100 / top, static_cast<int>(v)) << top << " " << v;
            if (step < top) {
                ASSERT_GE((step + 1) * 100 / top, static_cast<int>(v)) << top << " " << v;  // the largest below
            }
            if (step > 0 && step * 100 / top == static_cast<int>(v)) {
                ASSERT_LT((step - 1) * 100 / top, static_cast<int>(v)) << top << " " << v;  // the smallest equal
            }
        }
}

// On the flat KV model a candela brightness goes through a luminance curve and is sent as
// VoCtrlSetBrightnessForPercentage, never VoCtrlSetCandela. Priority 2 uses the brightness row and
// 1 the uniformity row; priority 3 sends nothing yet returns 0, and an ASIC scale of 0 fails.
TEST_F(DeviceAdjustmentsTest, CandelaOnAFlatModelGoesThroughItsCurve) {
    struct Case {
        const char* name;
        int priority;
        double asicScale;
        unsigned value;
        int status;
        std::vector<std::string> sent;
    } cases[] = {
        {"brightness row", 2, 1.0, 240, 0, {"0.599135"}},
        {"uniformity row", 1, 1.0, 148, 0, {"0.400666"}},
        {"priority 3 has no curve: no brightness, and on", 3, 1.0, 240, 0, {}},
        {"factor 0", 2, 0.0, 240, kVoFailure, {}},
    };
    for (const Case& c : cases) {
        Edit("K1", "KV1101", [&](lxsim::Monitor& m) {
            m.kzqPriority = c.priority;
            m.ranges.asicMatrix = {c.asicScale, 0, 0, 0, c.asicScale, 0, 0, 0, c.asicScale};
        });
        lxsim::World::clearJournal();
        EXPECT_EQ(Apply("K1", "KV1101", Brightness("Candela", c.value)), c.status) << c.name;
        EXPECT_EQ(Calls("VoCtrlSetBrightnessForPercentage"), c.sent) << c.name;
        EXPECT_TRUE(Calls("VoCtrlSetCandela").empty()) << c.name;
    }
    // A product without a table row sets nothing.
    Add(Preset::KVFlatSingle, "K2", "KV1105");
    // KV1105 has no curve table row, so a candela brightness is neither converted nor sent, and
    // the status is still 0.
    lxsim::World::clearJournal();
    EXPECT_EQ(Apply("K2", "KV1105", Brightness("Candela", 200)), 0);
    EXPECT_TRUE(Calls("VoCtrlSetBrightnessForPercentage").empty());
}

// Only a second selection of 128 or 129 resets both media-emulation selections to -1 and sets
// gamut code 9; other values leave all three as they were set.
TEST_F(DeviceAdjustmentsTest, MediaEmulationResetOnlyFor128And129) {
    struct Case {
        int second;
        bool reset;
    } cases[] = {{128, true}, {129, true}, {5, false}, {-1, false}};
    for (const Case& c : cases) {
        Edit("V1", "PX3306", [&](lxsim::Monitor& m) {
            auto& p = m.picture[static_cast<size_t>(m.currentMode)];
            p.mediaEmuFirst = 3;
            p.mediaEmuSecond = c.second;
            p.gamutCode = 2;
        });
        ASSERT_EQ(ResetMediaEmulationSelection("V1", "PX3306"), 0) << c.second;
        const lxsim::PictureState p = Picture("V1", "PX3306");
        EXPECT_EQ(p.mediaEmuSecond, c.reset ? -1 : c.second) << c.second;
        EXPECT_EQ(p.mediaEmuFirst, c.reset ? -1 : 3) << c.second;
        EXPECT_EQ(p.gamutCode, c.reset ? 9 : 2) << c.second;
    }
    // On G1, which lacks the capability, the reset returns 0 without reading the selection.
    lxsim::World::clearJournal();
    EXPECT_EQ(ResetMediaEmulationSelection("G1", "PX3301"), 0);  // without the capability
    EXPECT_TRUE(Calls("VoCtrlGetMediaEmuSelection").empty());
}

// Map values are scaled down by 1,000,000, so 10000000 becomes 10, and seven values use the first
// six. A list with fewer than six values leaves that curve as it was, which here means still empty
// for brightness.
TEST_F(DeviceAdjustmentsTest, CandelaMapNeedsSixValues) {
    Poco::SharedPtr<MonitorControl> held = MonitorControl::create("K1", "KV1101");
    MonitorControl& control = *held;
    lx::CandelaMap map;
    map.Uniformity.Values = {10000000, 20000000, 30000000, 40000000, 50000000, 60000000, 70000000};
    map.Brightness.Values = {1, 2, 3, 4, 5};
    control.setCandelaMap(map);
    EXPECT_EQ(control.getUniformityCurve(), MakeLuminanceCurve(10, 20, 30, 40, 50, 60));
    EXPECT_TRUE(control.getBrightnessCurve().empty());

    map.Uniformity.Values.resize(5);
    map.Brightness.Values = {6000000, 5000000, 4000000, 3000000, 2000000, 1000000};
    control.setCandelaMap(map);
    EXPECT_EQ(control.getUniformityCurve(), MakeLuminanceCurve(10, 20, 30, 40, 50, 60));  // left as it was
    EXPECT_EQ(control.getBrightnessCurve(), MakeLuminanceCurve(6, 5, 4, 3, 2, 1));
}

// ---- Luminance curves ----

TEST_F(DeviceAdjustmentsTest, CandelaToPercentOverTheTableAndCallerCurves) {
    // none carries empty curves so the product table decides; caller supplies only a brightness
    // curve.
    const LuminanceCurvePair none;
    LuminanceCurvePair caller;
    caller.brightness = MakeLuminanceCurve(100, 200, 300, 400, 500, 600);
    struct Case {
        const char* name;
        const char* product;
        int priority;
        double asicScale;
        const LuminanceCurvePair* curves;
        double candela;
        int status;
        double percent;  // -1: untouched
    } cases[] = {
        {"brightness 240.3", "KV1101", 2, 1.0, &none, 240.3, 0, 60},
        {"brightness 101", "KV1101", 2, 1.0, &none, 101, 0, 20},
        {"below the first point", "KV1101", 2, 1.0, &none, 20, 0, 0},
        {"above the last point", "KV1101", 2, 1.0, &none, 400, 0, 100},
        {"uniformity 147.8", "KV1101", 1, 1.0, &none, 147.8, 0, 40},
        {"factor 0.5", "KV1101", 2, 0.5, &none, 120.15, 0, 60},
        {"caller curve wins", "KV1101", 2, 1.0, &caller, 300, 0, 40},
        {"caller curve without row", "KV1105", 2, 1.0, &caller, 300, 0, 40},
        {"no row, no caller curve", "KV1105", 1, 1.0, &caller, 300, kVoFailure, -1},
        {"priority 3: no curve, no percent", "KV1101", 3, 1.0, &none, 240.3, 0, -1},
        {"priority 3 with caller curves", "KV1105", 3, 1.0, &caller, 300, 0, -1},
        {"factor 0", "KV1101", 2, 0.0, &none, 240.3, kVoFailure, -1},
    };
    Add(Preset::KVFlatSingle, "K2", "KV1105");
    // On KV1101's brightness row, 240.3 gives 60 and 101 gives 20, while points outside the curve
    // clamp to 0 and 100. A scale of 0.5 makes 120.15 give the same 60 as 240.3. The caller's
    // brightness curve overrides the table even without a row, but priority 1 then fails, having
    // no uniformity curve. Priority 3 returns 0 and leaves percent alone.
    for (const Case& c : cases) {
        // The serial follows the product: K1 for KV1101 and K2 for KV1105.
        const std::string serial = std::string(c.product) == "KV1101" ? "K1" : "K2";
        Edit(serial, c.product, [&](lxsim::Monitor& m) {
            m.kzqPriority = c.priority;
            m.ranges.asicMatrix = {c.asicScale, 0, 0, 0, c.asicScale, 0, 0, 0, c.asicScale};
        });
        double percent = -1;
        EXPECT_EQ(CandelaToPercent(serial, c.product, c.candela, *c.curves, percent), c.status) << c.name;
        EXPECT_NEAR(percent, c.percent, 1e-9) << c.name;
    }
    // A failed ASIC matrix read returns that status and leaves percent untouched.
    lxsim::World::failNext("VoCtrlGetAsicMatrix32", kVoNotSupported);
    double percent = -1;
    EXPECT_EQ(CandelaToPercent("K1", "KV1101", 200, none, percent), kVoNotSupported);
    EXPECT_EQ(percent, -1);
}

TEST_F(DeviceAdjustmentsTest, CurveTableAndInterpolationEdges) {
    // Of the names checked, only KV1101, KV1102 and KV1103 have table rows, and
    // FindLuminanceCurves throws out_of_range for a product without one.
    for (const char* product : {"KV1101", "KV1102", "KV1103"}) EXPECT_TRUE(HasLuminanceCurves(product)) << product;
    for (const char* product : {"KV1105", "PX3301", ""}) EXPECT_FALSE(HasLuminanceCurves(product)) << product;
    EXPECT_THROW(FindLuminanceCurves("KV1105"), std::out_of_range);
    EXPECT_EQ(FindLuminanceCurves("KV1103").brightness, MakeLuminanceCurve(39.79, 109.2, 177.6, 246.0, 312.5, 377.4));

    // An empty curve gives 0. With equal y at x 0.5 and 0.7 the first x is returned. 70 lies
    // halfway between 50 and 90, so it gives 0.7 + 0.5*0.3 = 0.85.
    EXPECT_EQ(InterpolateLuminanceCurve({}, 100), 0.0);
    const LuminanceCurve flat{{0.0, 10}, {0.5, 50}, {0.7, 50}, {1.0, 90}};
    EXPECT_EQ(InterpolateLuminanceCurve(flat, 50), 0.5);  // equal neighbours give the first x
    EXPECT_DOUBLE_EQ(InterpolateLuminanceCurve(flat, 70), 0.85);

    // The selected curve comes sorted by x.
    Edit("K1", "KV1101", [](lxsim::Monitor& m) { m.kzqPriority = 1; });
    // With priority 1 the caller's uniformity curve is the one selected, and it comes back sorted
    // by x.
    LuminanceCurvePair caller;
    caller.uniformity = {{1.0, 300}, {0.0, 10}, {0.5, 100}};
    EXPECT_EQ(SelectLuminanceCurve("K1", "KV1101", caller), (LuminanceCurve{{0.0, 10}, {0.5, 100}, {1.0, 300}}));
}

// An UnsupportSelf control refuses getSelfCalibrationResults with kVoFailure, leaves the given
// result list exactly as it was and reports no self-calibration target.
TEST_F(DeviceAdjustmentsTest, UnsupportSelfRefusesResultsAndKeepsTheList) {
    Add(Preset::UnsupportSelf, "U1", "PX3302");
    Poco::SharedPtr<MonitorControl> control = MonitorControl::create("U1", "PX3302");
    ASSERT_EQ(control->getTypeName(), "UnsupportSelf");
    lx::orvane::data::SelfCalibrationResult results;
    results.Items.emplace_back();
    results.ItemsSet = true;
    const lx::orvane::data::SelfCalibrationResult before = results;
    EXPECT_EQ(control->getSelfCalibrationResults(results), kVoFailure);
    EXPECT_EQ(results, before);
    EXPECT_FALSE(control->hasSelfCalibrationTarget(1, true));
}

}  // namespace
}  // namespace lxtest
