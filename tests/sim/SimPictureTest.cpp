// The simulated picture state, self-calibration slots, V5 objects and built-in sensor, and
// their configuration.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "SimMonitor.h"
#include "lxsim/Control.h"
#include "pyxsen.h"
#include "qadra.h"
#include "sondra.h"
#include "voctl.h"

using lxsim::Preset;
using lxsim::World;

namespace {

// Each test starts from a fresh world with a G5 self-calibration monitor, a V5 one and a flat
// model lacking those features. The same reset in TearDown keeps one test's monitors and handles
// out of the next.
class SimPicture : public ::testing::Test {
protected:
    void SetUp() override {
        World::reset();
        World::addMonitor(Preset::SelfCalibrationG5, "G1", "PX3301");
        World::addMonitor(Preset::SelfCalibrationV5, "V1", "PX3306");
        World::addMonitor(Preset::KVFlatSingle, "K1", "KV1101");
        VoCtrlFind(0, 0);
    }
    void TearDown() override { World::reset(); }
    // Returns a copy of the monitor's current state. SimMonitor adds a failed expectation when
    // that serial and product are not found.
    static lxsim::Monitor Get(const char* serial, const char* product) { return SimMonitor(serial, product); }
};

TEST_F(SimPicture, SettersWithoutTheirCapabilityAreNotSupported) {
    // Each status is taken while the array is built, so all six calls run before the loop checks
    // them. The getters are wrapped in lambdas to supply their out parameter.
    struct Case {
        const char* name;
        int status;
    } cases[] = {
        {"candela on a flat model", VoCtrlSetCandela("K1", "KV1101", 100)},
        {"Limited109 on the G5", VoCtrlSetLimited109Setting("G1", "PX3301", 1)},
        {"HLG clipping on the G5", VoCtrlSetHLGSystemGammaClipping("G1", "PX3301", 1)},
        {"media emulation on the G5", VoCtrlSetMediaEmuSelection("G1", "PX3301", -1, -1)},
        {"max candela on a flat model", [] { double v; return VoCtrlGetMaxCandela("K1", "KV1101", &v); }()},
        {"execution time on a flat model", [] { int v; return VoCtrlGetCalibrationExecutionTime("K1", "KV1101", &v); }()},
    };
    for (const Case& c : cases) EXPECT_EQ(c.status, VOCTL_E_NOT_SUPPORTED) << c.name;
    // The V5 monitor accepts the same candela call, so the refusals above come from the missing
    // capability, not from the call itself.
    EXPECT_EQ(VoCtrlSetCandela("V1", "PX3306", 100), VOCTL_OK);
}

TEST_F(SimPicture, PictureStateBelongsToTheCurrentMode) {
    // Matrix, gamma and gain are held per picture mode. Mode 2 is changed here, and mode 3 must
    // still read its identity matrix and gamma code -1.
    ASSERT_EQ(VoCtrlSetMode("V1", "PX3306", 2), VOCTL_OK);
    const double m[9] = {2, 0, 0, 0, 1, 0, 0, 0, 1};
    ASSERT_EQ(VoCtrlSetColorMatrix("V1", "PX3306", 1, m), VOCTL_OK);
    ASSERT_EQ(VoCtrlSetGammaIndex("V1", "PX3306", 257), VOCTL_OK);
    int gain = 0;
    ASSERT_EQ(VoCtrlGetGain("V1", "PX3306", 0, &gain), VOCTL_OK);
    EXPECT_EQ(gain, 510);
    ASSERT_EQ(VoCtrlSetMode("V1", "PX3306", 3), VOCTL_OK);
    double back[9] = {};
    ASSERT_EQ(VoCtrlGetColorMatrix("V1", "PX3306", 1, back), VOCTL_OK);
    EXPECT_EQ(back[0], 1.0);  // identity in the other mode
    const lxsim::Monitor mon = Get("V1", "PX3306");
    EXPECT_EQ(mon.picture[2].gammaCode, 257);
    EXPECT_EQ(mon.picture[3].gammaCode, -1);

    // With three matrices, index 3 is one past the end. Each following call passes a table index,
    // step or count beyond what the monitor allows and must fail.
    uint16_t count = 0;
    ASSERT_EQ(VoCtrlGetColorMatrixCount("V1", "PX3306", &count), VOCTL_OK);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(VoCtrlGetColorMatrix("V1", "PX3306", 3, back), VOCTL_E_FAIL);
    EXPECT_EQ(VoCtrlSetLUT("V1", "PX3306", 4, back, 0), VOCTL_E_FAIL);
    EXPECT_EQ(VoCtrlSetBrightnessForStep("V1", "PX3306", 101), VOCTL_E_FAIL);  // above the range
    double hdr[2];
    EXPECT_EQ(VoCtrlGetCandelaOSDRangeHDR("V1", "PX3306", hdr, 2), VOCTL_E_FAIL);  // count checked
    EXPECT_EQ(VoCtrlSetFrontLUT("V1", "PX3306", 10, back, back, back, 1025), VOCTL_E_FAIL);
}

TEST_F(SimPicture, SlotSelection) {
    // G5 slots are chosen by code and sub index, and V5 slots by target index. -1 picks the
    // standard slot in both.
    struct Case {
        const char* name;
        int status;
    } cases[] = {
        {"G5 code 28", VoCtrlSetSelfIndex("G1", "PX3301", 28, 0)},
        {"G5 standard", VoCtrlSetSelfIndex("G1", "PX3301", -1, 0)},
        {"V5 target 11", VoCtrlSetSelfTargetIndex("V1", "PX3306", 11)},
        {"V5 standard", VoCtrlSetSelfTargetIndex("V1", "PX3306", -1)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.status, VOCTL_OK) << c.name;
    // Codes stop at 30, code 29 has a single sub index, and V5 targets run 0 to 11. Each family
    // refuses the other's selector.
    struct Bad {
        const char* name;
        int status;
    } bad[] = {
        {"G5 code 31", VoCtrlSetSelfIndex("G1", "PX3301", 31, 0)},
        {"G5 sub 1 of 1", VoCtrlSetSelfIndex("G1", "PX3301", 29, 1)},
        {"V5 has no codes", VoCtrlSetSelfIndex("V1", "PX3306", 28, 0)},
        {"V5 target 12 of 12", VoCtrlSetSelfTargetIndex("V1", "PX3306", 12)},
        {"G5 has no targets", VoCtrlSetSelfTargetIndex("G1", "PX3301", 0)},
    };
    for (const Bad& c : bad) EXPECT_EQ(c.status, VOCTL_E_FAIL) << c.name;

    int code = 0, sub = 5;
    ASSERT_EQ(VoCtrlSetSelfIndex("G1", "PX3301", 30, 0), VOCTL_OK);
    ASSERT_EQ(VoCtrlGetSelfIndex("G1", "PX3301", &code, nullptr), VOCTL_OK);  // a null sub accepted
    EXPECT_EQ(code, 30);
    // sub starts at 5 so the 0 written back is visible.
    ASSERT_EQ(VoCtrlGetSelfIndex("G1", "PX3301", &code, &sub), VOCTL_OK);
    EXPECT_EQ(sub, 0);

    VoDateTime t{};
    int hours = 0;
    // With no recorded result, the time comes back with year 0xFFFF and minute 255, and the
    // execution time as -1 hours.
    ASSERT_EQ(VoCtrlGetSelfCalibrationResultTime("G1", "PX3301", &t), VOCTL_OK);
    EXPECT_EQ(t.year, 0xFFFF);
    EXPECT_EQ(t.minute, 255);
    ASSERT_EQ(VoCtrlGetCalibrationExecutionTime("G1", "PX3301", &hours), VOCTL_OK);
    EXPECT_EQ(hours, -1);
    // Execution times are kept per G5 code: code 29 reads the 4 just set, while code 28 still
    // reads -1.
    World::edit("G1", "PX3301", [](lxsim::Monitor& m) { m.slots.executionTimeByCode[29] = 4; });
    ASSERT_EQ(VoCtrlGetCalibrationExecutionTimeForG5("G1", "PX3301", 29, &hours), VOCTL_OK);
    EXPECT_EQ(hours, 4);
    ASSERT_EQ(VoCtrlGetCalibrationExecutionTimeForG5("G1", "PX3301", 28, &hours), VOCTL_OK);
    EXPECT_EQ(hours, -1);
}

TEST_F(SimPicture, V5HandlesAreCopiesAndCounted) {
    // Target id 7 is written into slot 2 before that slot is selected, so handles taken afterwards
    // copy that id.
    World::edit("V1", "PX3306", [](lxsim::Monitor& m) { m.slots.slots[2].target.id = 7; });
    ASSERT_EQ(VoCtrlSetSelfTargetIndex("V1", "PX3306", 2), VOCTL_OK);
    const VoHandle a = VoCtrlGetCurrentSelfCalTargetV5("V1", "PX3306");
    const VoHandle b = VoCtrlGetCurrentSelfCalTargetV5("V1", "PX3306");
    const VoHandle s = VoCtrlGetCurrentSelfCalResultSettingV5("V1", "PX3306");
    ASSERT_TRUE(a && b && s);
    // liveHandles counts handles not yet released: two target copies and one result setting.
    EXPECT_EQ(World::liveHandles(), 3);
    // Setting id 9 through a changes neither b nor the monitor's slot, which both still read 7.
    ASSERT_EQ(VoCtrlSelfCalTargetV5SetIDInt16(a, 9), VOCTL_OK);
    uint16_t id = 0;
    ASSERT_EQ(VoCtrlSelfCalTargetV5GetIDInt16(b, &id), VOCTL_OK);
    EXPECT_EQ(id, 7);  // each handle its own copy
    EXPECT_EQ(Get("V1", "PX3306").slots.slots[2].target.id, 7);
    // A result-setting handle is refused by a target getter and by the target release, so the kind
    // of handle matters, not only its liveness.
    EXPECT_EQ(VoCtrlSelfCalTargetV5GetIDInt16(s, &id), VOCTL_E_FAIL);  // another kind
    EXPECT_EQ(VoCtrlReleaseSelfCalTargetV5(s), VOCTL_E_FAIL);
    // Both calls pass a null out pointer, so only the status is checked: not supported for the
    // result-setting field, OK for the target's field.
    EXPECT_EQ(VoCtrlSelfCalResultSettingV5GetLimited109Setting(s, nullptr), VOCTL_E_NOT_SUPPORTED);
    EXPECT_EQ(VoCtrlSelfCalTargetV5GetLimited109Optimization(a, nullptr), VOCTL_OK);  // the monitor has it
    EXPECT_EQ(VoCtrlReleaseSelfCalTargetV5(a), VOCTL_OK);
    // A released handle no longer resolves, so a second release fails.
    EXPECT_EQ(VoCtrlReleaseSelfCalTargetV5(a), VOCTL_E_FAIL);  // released once only
    EXPECT_EQ(VoCtrlReleaseSelfCalTargetV5(b), VOCTL_OK);
    EXPECT_EQ(VoCtrlReleaseSelfCalResultSettingV5(s), VOCTL_OK);
    // Every handle taken above is released, bringing the count back to 0.
    EXPECT_EQ(World::liveHandles(), 0);

    // The G5 family answers for its slot too; a monitor without V5 objects gives no handle.
    const VoHandle g = VoCtrlGetCurrentSelfCalTargetV5("G1", "PX3301");
    EXPECT_NE(g, 0);
    VoCtrlReleaseSelfCalTargetV5(g);
    // With v5Objects off, the getter returns 0 and creates no handle, as the unchanged count
    // shows.
    World::edit("V1", "PX3306", [](lxsim::Monitor& m) { m.slots.v5Objects = false; });
    EXPECT_EQ(VoCtrlGetCurrentSelfCalTargetV5("V1", "PX3306"), 0);
    EXPECT_EQ(World::liveHandles(), 0);
}

TEST_F(SimPicture, SensorBehindTheHidHandle) {
    // A 40-character reference serial and a correlation entry for reference 11 are placed on the
    // monitor before the device is opened.
    World::edit("V1", "PX3306", [](lxsim::Monitor& m) {
        m.sensor.referenceId = 11;
        m.sensor.referenceSerial = std::string(40, 'S');
        m.sensor.correlationIds[11] = {5, 9};
    });
    void* hid = nullptr;
    ASSERT_EQ(VoCtrlGetHIDHandle("V1", "PX3306", &hid), VOCTL_OK);
    // device starts non-null so that a failed open must visibly reset it. Both a null pointer and
    // the address of an unrelated int are refused as HID handles.
    MDDevice device = reinterpret_cast<MDDevice>(1);
    EXPECT_EQ(MDOpenWithHIDHandle(nullptr, &device), VOCTL_E_FAIL);
    EXPECT_EQ(device, nullptr);
    int unknown = 0;
    EXPECT_EQ(MDOpenWithHIDHandle(&unknown, &device), VOCTL_E_FAIL);
    ASSERT_EQ(MDOpenWithHIDHandle(hid, &device), VOCTL_OK);
    // MDGetHIDHandle gives null for a null device and the sensor handle for an open one.
    EXPECT_EQ(MDGetHIDHandle(nullptr), nullptr);
    MDSensor sensor = MDGetHIDHandle(device);
    ASSERT_NE(sensor, nullptr);
    EXPECT_EQ(PyxSensorSetup(sensor, 3, 0), VOCTL_OK);
    // PyxSensorSetup returns the setupStatus the monitor holds at the time of the call.
    World::edit("V1", "PX3306", [](lxsim::Monitor& m) { m.sensor.setupStatus = VOCTL_S_INFO; });
    EXPECT_EQ(PyxSensorSetup(sensor, 3, 0), VOCTL_S_INFO);
    VoDateTime date{};
    int reference = 0;
    char serial[PYXSEN_SERIAL_SIZE];
    // serial is filled with 'x' first, so reading exactly 32 'S' shows the 40-character serial was
    // cut to 32 characters and terminated.
    std::memset(serial, 'x', sizeof serial);
    ASSERT_EQ(PyxSensorGetCorrelation(sensor, &date, &reference, serial), VOCTL_OK);
    EXPECT_EQ(reference, 11);
    EXPECT_EQ(std::string(serial), std::string(32, 'S'));
    EXPECT_EQ(date.year, 2025);

    int correlation = -1, matrix = -1;
    // Reference 11 maps to the {5, 9} pair stored above. Reference 12 has no entry, so the call
    // fails and zeroes both outputs.
    EXPECT_EQ(MDGetCorrelationID(305, "V1", 11, "R", "PX3306", "V1", &date, &correlation, &matrix), VOCTL_OK);
    EXPECT_EQ(correlation, 5);
    EXPECT_EQ(matrix, 9);
    EXPECT_EQ(MDGetCorrelationID(305, "V1", 12, "R", "PX3306", "V1", &date, &correlation, &matrix), VOCTL_E_FAIL);
    EXPECT_EQ(correlation, 0);
    EXPECT_EQ(matrix, 0);

    // MDClose nulls the caller's device, and both a null device and a null pointer to one are
    // accepted.
    EXPECT_EQ(MDClose(&device), VOCTL_OK);
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(MDClose(&device), VOCTL_OK);  // a null device accepted
    EXPECT_EQ(MDClose(nullptr), VOCTL_OK);
    // The sensor handle is still held after close, yet clearing sensorFlags makes it fail, so its
    // calls consult the monitor's current state.
    World::edit("V1", "PX3306", [](lxsim::Monitor& m) { m.sensorFlags = 0; });
    EXPECT_EQ(PyxSensorSetup(sensor, 3, 0), VOCTL_E_FAIL);  // the sensor is gone
}

TEST_F(SimPicture, ConfigurationSetsPictureSensorAndStandardSlot) {
    // The attributes fill the picture ranges, the HDR OSD range list, the sensor with its setup
    // status and correlation table, and the standard slot, which is the last entry of slots.
    const std::string xml = R"(<LxSim>
  <Monitor preset="SelfCalibrationG5PlusFlat" serial="F1" product="PX3304">
    <Picture brightnessTop="200" candelaHigh="400" candelaLow="50" maxCandela="420.5" frontLutPrecision="24"
             candelaOSDRangeHDR="1000 40"/>
    <Sensor referenceId="11" referenceSerial="R-1" date="2025-01-15 10:30" setup="-2147483648">
      <Correlation referenceId="11" id="5" matrix="7"/>
    </Sensor>
    <StandardSlot resultTime="2025-02-01 09:00" executionTime="12"/>
  </Monitor>
</LxSim>)";
    std::string error;
    ASSERT_TRUE(World::loadConfigText(xml, &error)) << error;
    const lxsim::Monitor m = Get("F1", "PX3304");
    EXPECT_EQ(m.ranges.brightnessTop, 200);
    EXPECT_EQ(m.ranges.maxCandela, 420.5);
    EXPECT_EQ(m.ranges.frontLutPrecision, 24);
    EXPECT_EQ(m.candelaOsdRangeHdr, (std::vector<double>{1000, 40}));
    EXPECT_EQ(m.sensor.referenceSerial, "R-1");
    EXPECT_EQ(m.sensor.setupStatus, VOCTL_E_FAIL);
    EXPECT_EQ(m.sensor.correlationDate.minute, 30);
    EXPECT_EQ(m.sensor.correlationIds.at(11), (std::pair<int, int>{5, 7}));
    EXPECT_EQ(m.slots.slots.back().resultTime.year, 2025);
    EXPECT_EQ(m.slots.slots.back().executionTime, 12);

    // A date without a time, an unknown attribute and an unknown child element must each fail to
    // load and leave an error message.
    for (const char* wrong : {R"(<Sensor date="2025-01-15"/>)", R"(<Picture brightness="1"/>)",
                              R"(<Sensor><Other/></Sensor>)"}) {
        const std::string text = std::string(R"(<LxSim><Monitor preset="SelfCalibrationV5" serial="X" product="PX3306">)") +
                                 wrong + "</Monitor></LxSim>";
        EXPECT_FALSE(World::loadConfigText(text, &error)) << wrong;
        EXPECT_FALSE(error.empty()) << wrong;
    }
    EXPECT_TRUE(World::monitor("F1", "PX3304", nullptr));  // the world left as it was
}

}  // namespace
