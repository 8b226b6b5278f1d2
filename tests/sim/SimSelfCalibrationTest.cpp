// The self-calibration store as the G5-family and target-slot calls see it: the byte records,
// enable list, schedules, pairing and the picture calls of a job, the monitor's own job
// (World::runSelfCalibration) and a finished job given by the configuration.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "SimMonitor.h"
#include "lxsim/Control.h"
#include "voctl.h"

using lxsim::Preset;
using lxsim::World;

namespace {

// Copies the value's bytes into the record at offset in host byte order. memcpy avoids unaligned
// or type-punned stores into the byte buffer. The caller must keep offset plus the value's size
// within the record.
template <typename T>
void PutAt(std::vector<uint8_t>& record, size_t offset, T value) {
    std::memcpy(record.data() + offset, &value, sizeof value);
}
// Reads back what PutAt wrote, with the same memcpy and the same bounds rule.
template <typename T>
T At(const std::vector<uint8_t>& record, size_t offset) {
    T value;
    std::memcpy(&value, record.data() + offset, sizeof value);
    return value;
}

// Three self-calibrating presets and a flat model without self-calibration are found once per
// test. The tests name each monitor by serial and product.
class SimSelfCalibration : public ::testing::Test {
protected:
    void SetUp() override {
        World::reset();
        World::addMonitor(Preset::SelfCalibrationG5, "G1", "PX3301");
        World::addMonitor(Preset::SelfCalibrationG5Plus, "P1", "PX3303");
        World::addMonitor(Preset::SelfCalibrationG5PlusFlat, "F1", "PX3304");
        World::addMonitor(Preset::KVFlatSingle, "K1", "KV1101");
        VoCtrlFind(0, 0);
    }
    void TearDown() override { World::reset(); }
    // Returns the monitor by value, so each Get is a snapshot and must be called again to see the
    // effect of later calls.
    static lxsim::Monitor Get(const char* serial, const char* product) { return SimMonitor(serial, product); }
};

// Every named field of the three records reaches the store and comes back at its offset; the
// bytes the layouts do not name read 0.
TEST_F(SimSelfCalibration, ByteRecordsRoundTripThroughTheSlotStore) {
    // Selects code 29, sub-slot 3. The record calls below read and write that slot.
    ASSERT_EQ(VoCtrlSetSelfIndex("P1", "PX3303", 29, 3), VOCTL_OK);
    // Unnamed bytes stay 0, so the byte-wise comparison after the read-back also checks that the
    // store returns them as 0.
    std::vector<uint8_t> target(VOCTL_TARGET_V3_SIZE, 0);
    PutAt<uint32_t>(target, 0, 1);
    PutAt<uint16_t>(target, 4, 61000);
    PutAt(target, 8, 160.5);
    PutAt(target, 16 + 80, 0.3127);  // white x
    PutAt(target, 16 + 88, 0.3290);
    PutAt<int32_t>(target, 160, 6500);
    PutAt<int32_t>(target, 164, 255);
    PutAt(target, 168 + 80, 0.64);   // red x
    PutAt(target, 312 + 88, 0.60);   // green y
    PutAt(target, 456 + 56, 17.25);  // blue X
    PutAt<int32_t>(target, 600, 240);
    PutAt<uint8_t>(target, 604, 1);
    ASSERT_EQ(VoCtrlSetSelfCalibrationTargetV3("P1", "PX3303", target.data()), VOCTL_OK);

    std::vector<uint8_t> result(VOCTL_RESULT_V4_SIZE, 0);
    PutAt<uint16_t>(result, 0, 5);
    PutAt(result, 8, 118.0);
    PutAt(result, 16 + 64, 118.0);   // white Y
    PutAt(result, 160 + 56, 41.2);   // red X
    PutAt(result, 304 + 72, 11.9);   // green Z
    PutAt(result, 448 + 80, 0.15);   // blue x
    PutAt(result, 592 + 64, 0.12);   // black Y
    PutAt<int32_t>(result, 736, 9);
    ASSERT_EQ(VoCtrlSetSelfCalibrationResultV4("P1", "PX3303", result.data()), VOCTL_OK);

    std::vector<uint8_t> setting(VOCTL_RESULT_SETTING_SIZE, 0);
    PutAt<int32_t>(setting, 0, 61);
    PutAt<int32_t>(setting, 4, 48);
    for (size_t i = 0; i < 9; ++i) PutAt(setting, 8 + 8 * i, 0.5 + i);
    for (size_t i = 0; i < 9; ++i) PutAt(setting, 80 + 8 * i, -1.0 - i);
    ASSERT_EQ(VoCtrlSetSelfCalibrationResultSetting("P1", "PX3303", setting.data()), VOCTL_OK);

    const VoDateTime when{2025, 3, 4, 5, 6};
    ASSERT_EQ(VoCtrlSetSelfCalibrationResultTime("P1", "PX3303", &when), VOCTL_OK);
    ASSERT_EQ(VoCtrlSetCalibrationExecutionTime("P1", "PX3303", 321), VOCTL_OK);

    const lxsim::Monitor stored = Get("P1", "PX3303");
    // Slots come in groups of five per code, starting at code 28: (29 − 28) × 5 + 3 = 8.
    const lxsim::SelfCalSlot& slot = stored.slots.slots[(29 - 28) * 5 + 3];
    EXPECT_EQ(slot.target.id, 61000);
    EXPECT_EQ(slot.target.luminance, 160.5);
    EXPECT_EQ(slot.target.white.y, 0.3290);
    EXPECT_EQ(slot.target.gammaIndex, 240);
    EXPECT_EQ(slot.result.error, 5);
    EXPECT_EQ(slot.result.red.X, 41.2);
    EXPECT_EQ(slot.resultSetting.contrast, 48);
    EXPECT_EQ(slot.resultSetting.emulation[8], -9.0);
    EXPECT_EQ(slot.resultTime.minute, 6);
    EXPECT_EQ(slot.executionTime, 321);

    // Each read target is filled with 0xAB first, so any byte the get leaves alone shows up as a
    // mismatch.
    std::vector<uint8_t> back(VOCTL_TARGET_V3_SIZE, 0xAB);
    ASSERT_EQ(VoCtrlGetSelfCalibrationTargetV3("P1", "PX3303", back.data()), VOCTL_OK);
    EXPECT_EQ(back, target);
    back.assign(VOCTL_RESULT_V4_SIZE, 0xAB);
    ASSERT_EQ(VoCtrlGetSelfCalibrationResultV4("P1", "PX3303", back.data()), VOCTL_OK);
    EXPECT_EQ(back, result);
    back.assign(VOCTL_RESULT_SETTING_SIZE, 0xAB);
    ASSERT_EQ(VoCtrlGetSelfCalibrationResultSetting("P1", "PX3303", back.data()), VOCTL_OK);
    EXPECT_EQ(back, setting);
    VoDateTime time{};
    ASSERT_EQ(VoCtrlGetSelfCalibrationResultTime("P1", "PX3303", &time), VOCTL_OK);
    EXPECT_EQ(std::memcmp(&time, &when, sizeof time), 0);

    // Another sub-slot, never written: result code 0xFFFF, ID 0, no time, execution time -1.
    ASSERT_EQ(VoCtrlSetSelfIndex("P1", "PX3303", 29, 2), VOCTL_OK);
    ASSERT_EQ(VoCtrlGetSelfCalibrationResultV4("P1", "PX3303", back.data()), VOCTL_OK);
    EXPECT_EQ(At<uint16_t>(back, 0), 0xFFFF);
    back.assign(VOCTL_TARGET_V3_SIZE, 0xAB);
    ASSERT_EQ(VoCtrlGetSelfCalibrationTargetV3("P1", "PX3303", back.data()), VOCTL_OK);
    EXPECT_EQ(At<uint16_t>(back, 4), 0);
    ASSERT_EQ(VoCtrlGetSelfCalibrationResultTime("P1", "PX3303", &time), VOCTL_OK);
    EXPECT_EQ(time.year, 0xFFFF);
    int hours = 0;
    ASSERT_EQ(VoCtrlGetCalibrationExecutionTime("P1", "PX3303", &hours), VOCTL_OK);
    EXPECT_EQ(hours, -1);

    // A V5 handle reads the same target; the records need a self-calibrating monitor.
    ASSERT_EQ(VoCtrlSetSelfIndex("P1", "PX3303", 29, 3), VOCTL_OK);
    // Sub-slot 3 is selected again so the V5 handle sees the target written above.
    const VoHandle h = VoCtrlGetCurrentSelfCalTargetV5("P1", "PX3303");
    uint16_t id = 0;
    EXPECT_EQ(VoCtrlSelfCalTargetV5GetIDInt16(h, &id), VOCTL_OK);
    EXPECT_EQ(id, 61000);
    VoCtrlReleaseSelfCalTargetV5(h);
    EXPECT_EQ(VoCtrlGetSelfCalibrationTargetV3("K1", "KV1101", back.data()), VOCTL_E_NOT_SUPPORTED);
    // A null record pointer gets the generic failure, not the not-supported status the flat model
    // gets.
    EXPECT_EQ(VoCtrlGetSelfCalibrationTargetV3("P1", "PX3303", nullptr), VOCTL_E_FAIL);
}

TEST_F(SimSelfCalibration, ListsSchedulesAndPictureCallsOfAJob) {
    struct Case {
        const char* name;
        int32_t status, expected;
    };
    // The repeating pattern 0, 1, 2 lets the read-back show that every entry stays in place.
    std::array<int, 16> list{};
    for (int i = 0; i < 16; ++i) list[static_cast<size_t>(i)] = i % 3;
    std::array<uint8_t, 16> v1{};
    std::array<uint8_t, 28> v2{};
    for (size_t i = 0; i < v2.size(); ++i) v2[i] = static_cast<uint8_t>(i + 1);
    v1[0] = 2;
    const int pairing[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1, -1};
    const int badPairing[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, -1, -1};  // 10 colour modes only
    const int32_t six[6] = {1, 2, 3, 4, 5, 6};
    std::array<int, 16> readList{};
    std::array<uint8_t, 28> readV2{};
    int a = 0, b = 0;
    // Braced list initialisation evaluates in order. So the calls run in the sequence listed, and
    // each read sees the writes before it. Reordering the rows changes what they test.
    const Case cases[] = {
        {"enable list of 16", VoCtrlSetEnableSelfCalibrationMode("G1", "PX3301", list.data(), 16), VOCTL_OK},
        {"enable list of 15", VoCtrlSetEnableSelfCalibrationMode("G1", "PX3301", list.data(), 15), VOCTL_E_FAIL},
        {"enable list read", VoCtrlGetEnableSelfCalibrationMode("G1", "PX3301", readList.data(), 16), VOCTL_OK},
        {"enable list on a flat model", VoCtrlGetEnableSelfCalibrationMode("K1", "KV1101", readList.data(), 16),
         VOCTL_E_NOT_SUPPORTED},
        {"schedule V1", VoCtrlSetSelfCalibrationSchedule("G1", "PX3301", v1.data()), VOCTL_OK},
        {"schedule V2 on a target-slot monitor", VoCtrlSetSelfCalibrationScheduleV2("F1", "PX3304", v2.data()), VOCTL_OK},
        {"schedule V2 read", VoCtrlGetSelfCalibrationScheduleV2("F1", "PX3304", readV2.data()), VOCTL_OK},
        {"schedule V2 on the G5", VoCtrlSetSelfCalibrationScheduleV2("G1", "PX3301", v2.data()), VOCTL_E_NOT_SUPPORTED},
        {"pairing", VoCtrlSetSelfTargetPairing("F1", "PX3304", pairing, 12), VOCTL_OK},
        {"pairing of a missing mode", VoCtrlSetSelfTargetPairing("F1", "PX3304", badPairing, 12), VOCTL_E_FAIL},
        {"pairing of the wrong count", VoCtrlSetSelfTargetPairing("F1", "PX3304", pairing, 10), VOCTL_E_FAIL},
        {"pairing on the G5", VoCtrlSetSelfTargetPairing("G1", "PX3301", pairing, 12), VOCTL_E_NOT_SUPPORTED},
        {"six-colour hue", VoCtrlSet6ColorsAllHue2("F1", "PX3304", six), VOCTL_OK},
        {"six-colour lightness", VoCtrlSet6ColorsAllLightness("G1", "PX3301", six), VOCTL_OK},
        {"six-colour null", VoCtrlSet6ColorsAllSaturation2("G1", "PX3301", nullptr), VOCTL_E_FAIL},
        {"media emulation without it", VoCtrlGetMediaEmuEnable("F1", "PX3304", &a, &b), VOCTL_E_NOT_SUPPORTED},
        {"XYZ format without it", VoCtrlSetXYZFormat("F1", "PX3304", 0), VOCTL_E_NOT_SUPPORTED},
    };
    // A failing row is reported by its name.
    for (const Case& c : cases) EXPECT_EQ(c.status, c.expected) << c.name;

    EXPECT_EQ(readList, list);
    EXPECT_EQ(readV2, v2);
    const lxsim::Monitor f = Get("F1", "PX3304");
    EXPECT_EQ(f.slots.pairing, std::vector<int>(pairing, pairing + 12));
    // The hue write lands in the current colour mode's picture. Index 5 holds the sixth value, 6.
    EXPECT_EQ(f.picture[static_cast<size_t>(f.currentMode)].sixColourHue[5], 6);
    EXPECT_EQ(Get("G1", "PX3301").slots.schedule, v1);

    // The V5 preset has media emulation and the XYZ format, per colour mode.
    World::addMonitor(Preset::SelfCalibrationV5, "V1", "PX3306");
    VoCtrlFind(0, 0);
    EXPECT_EQ(VoCtrlSetMediaEmuEnable("V1", "PX3306", 1, 2), VOCTL_OK);
    EXPECT_EQ(VoCtrlGetMediaEmuEnable("V1", "PX3306", &a, &b), VOCTL_OK);
    // Both outputs are checked at once: a = 1 and b = 2 give 12.
    EXPECT_EQ(a * 10 + b, 12);
    EXPECT_EQ(VoCtrlSetXYZFormat("V1", "PX3306", 0), VOCTL_OK);
    const lxsim::Monitor v = Get("V1", "PX3306");
    // Format 0 is written only to the current mode. The next mode keeps 1.
    EXPECT_EQ(v.picture[static_cast<size_t>(v.currentMode)].xyzFormat, 0);
    EXPECT_EQ(v.picture[static_cast<size_t>(v.currentMode) + 1].xyzFormat, 1);
}

TEST_F(SimSelfCalibration, ResetOfTheGainsSetsTheCurrentModesMatricesToIdentity) {
    World::edit("G1", "PX3301", [](lxsim::Monitor& m) {
        for (auto& p : m.picture) p.matrices[0] = {0.9, 0, 0, 0, 0.8, 0, 0, 0, 0.7};
    });
    // Kind 2 leaves the matrices alone. Kind 3 sets the current mode's first matrix to identity.
    ASSERT_EQ(VoCtrlReset("G1", "PX3301", 2), VOCTL_OK);
    EXPECT_EQ(Get("G1", "PX3301").picture[1].matrices[0][0], 0.9);  // another kind leaves them
    ASSERT_EQ(VoCtrlReset("G1", "PX3301", 3), VOCTL_OK);
    const lxsim::Monitor m = Get("G1", "PX3301");
    EXPECT_EQ(m.picture[1].matrices[0], (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    EXPECT_EQ(m.picture[0].matrices[0][0], 0.9);  // only the current mode
    // resets counts the calls per kind, and kind 3 was sent once.
    EXPECT_EQ(m.resets.at(3), 1);
}

// A job prepared on code 29 only (and, on target-slot monitors, on slot 8).
void PrepareOne(lxsim::Monitor& m) {
    // The same target goes to every prepared slot, so the run test can compare results with these
    // values.
    lxsim::SelfCalTarget t;
    t.id = 61000;
    t.enable = 1;
    t.luminance = 100.0;
    t.white.x = 0.3127;
    t.white.y = 0.3290;
    t.red.x = 0.64, t.red.y = 0.33, t.green.x = 0.30, t.green.y = 0.60, t.blue.x = 0.15, t.blue.y = 0.06;
    t.gammaIndex = 9;
    const int subs = m.selfIndexCount;
    // Monitors with target slots address slots directly. The others group subs slots per code from
    // code 28.
    if (m.selfTargetCount > 0) {
        m.slots.slots[8].target = t;
        m.slots.slots[9].target = t;
        m.slots.slots[9].target.enable = 0;  // prepared but disabled
    } else {
        // For example, with 5 sub-slots, 5 + 1 = 6 (the G5Plus case). With 1 sub-slot, 1 + 0 = 1
        // (the G5 case).
        const size_t job = static_cast<size_t>(subs + (subs > 1 ? 1 : 0));  // code 29, sub-slot 1 or 0
        m.slots.slots[job].target = t;
        // subs × 2 is the first slot of the third code group, code 30.
        m.slots.slots[static_cast<size_t>(subs * 2)].target = t;  // code 30 sub 0: not enabled on G5Plus
        m.slots.slots[static_cast<size_t>(subs * 2)].target.enable = 0;
        // This is entry 1 of the enable list. Clearing it at the end of the run test leaves the G5
        // nothing to run.
        m.slots.enableModes[1] = 1;
    }
}

TEST_F(SimSelfCalibration, RunSelfCalibrationFillsThePreparedSlots) {
    struct Case {
        const char* name;
        const char* serial;
        const char* product;
        size_t slot;      // the slot that gets the result
        size_t untouched; // a slot the job leaves
        bool full;        // X, Y, Z beside the chromaticities
    };
    const Case cases[] = {
        {"G5: code 29", "G1", "PX3301", 1, 2, false},
        {"G5Plus: code 29 sub-slot 1", "P1", "PX3303", 6, 10, true},
        {"G5PlusFlat: slot 8", "F1", "PX3304", 8, 9, true},
    };
    // Each case prepares its monitor, sets its usage hours and runs one job. The returned 1 counts
    // the single slot filled.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World::edit(c.serial, c.product, PrepareOne);
        // The run copies these hours into executionTime, both for the slot it fills and for the
        // last slot.
        World::edit(c.serial, c.product, [](lxsim::Monitor& m) { m.usageHours = 4321; });
        EXPECT_EQ(World::runSelfCalibration(c.serial, c.product), 1);
        const lxsim::Monitor m = Get(c.serial, c.product);
        const lxsim::SelfCalSlot& s = m.slots.slots[c.slot];
        EXPECT_EQ(s.result.error, 0);
        EXPECT_EQ(s.result.luminance, 100.0);
        EXPECT_EQ(s.result.white.x, 0.3127);
        EXPECT_EQ(s.result.red.x, 0.64);  // the target's primaries
        EXPECT_EQ(s.result.gammaIndex, 9);
        if (c.full) {
            // Full results add XYZ worked out from the target chromaticities and luminance 100.
            // For white, (1 − 0.3127 − 0.3290) / 0.3290 × 100 ≈ 108.906.
            EXPECT_NEAR(s.result.red.Y, 21.2639, 1e-4);
            EXPECT_NEAR(s.result.red.X, 41.2391, 1e-4);
            EXPECT_NEAR(s.result.red.Y + s.result.green.Y + s.result.blue.Y, 100.0, 1e-9);
            EXPECT_NEAR(s.result.white.Z, 108.9058, 1e-3);  // (1 - x - y) / y × 100
            EXPECT_NEAR(s.result.black.Y, 0.1, 1e-12);
        } else {
            // The G5 result carries chromaticities only, so its X, Y and Z stay 0.
            EXPECT_EQ(s.result.red.Y, 0.0);
            EXPECT_EQ(s.result.white.X, 0.0);
        }
        EXPECT_EQ(s.resultSetting.brightness, 29);  // 100 of 350 cd/m2
        // The 29 above is 100 / 350 × 100 ≈ 28.6, rounded. Gain and emulation are checked only for
        // differing from 1.0.
        EXPECT_NE(s.resultSetting.gain[0], 1.0);
        EXPECT_NE(s.resultSetting.emulation[0], 1.0);  // sRGB primaries on a wide panel
        EXPECT_NE(s.resultTime.year, 0xFFFF);
        EXPECT_EQ(s.executionTime, 4321);
        // The untouched slot keeps its defaults: error -1 and year 0xFFFF.
        EXPECT_EQ(m.slots.slots[c.untouched].result.error, -1);
        EXPECT_EQ(m.slots.slots[c.untouched].resultTime.year, 0xFFFF);
        // back() is the standard slot, which the run also updates.
        EXPECT_EQ(m.slots.slots.back().result.error, 0);
        EXPECT_EQ(m.slots.slots.back().executionTime, 4321);
    }

    // Errors: the outcome's for every slot, or one slot's; the standard slot the first of them.
    lxsim::SelfCalibrationOutcome outcome(0);
    // Here slotErrors is keyed by code 29, so slot 6 (code 29, sub-slot 1) takes error 5.
    outcome.slotErrors[29] = 5;
    outcome.executionTime = 7;
    // P1 still holds the preparation from the loop above, so this run fills slot 6 again.
    EXPECT_EQ(World::runSelfCalibration("P1", "PX3303", outcome), 1);
    lxsim::Monitor p = Get("P1", "PX3303");
    EXPECT_EQ(p.slots.slots[6].result.error, 5);
    EXPECT_EQ(p.slots.slots[6].result.white.x, 0.0);  // a failed run measures nothing
    EXPECT_EQ(p.slots.slots[6].executionTime, 7);
    EXPECT_EQ(p.slots.slots.back().result.error, 5);
    // An int in place of an outcome gives that error to the job's slots and the standard slot.
    EXPECT_EQ(World::runSelfCalibration("F1", "PX3304", 3), 1);
    EXPECT_EQ(Get("F1", "PX3304").slots.slots.back().result.error, 3);

    // Nothing prepared: only the standard slot gets its code; no such monitor: -1.
    EXPECT_EQ(World::runSelfCalibration("K1", "KV1101"), 0);
    World::edit("G1", "PX3301", [](lxsim::Monitor& m) { m.slots.enableModes[1] = 0; });
    // G1's target is still prepared, but with enable entry 1 cleared nothing runs. Only the
    // standard slot gets 4.
    EXPECT_EQ(World::runSelfCalibration("G1", "PX3301", 4), 0);
    EXPECT_EQ(Get("G1", "PX3301").slots.slots.back().result.error, 4);
    // An unknown monitor returns -1 rather than 0.
    EXPECT_EQ(World::runSelfCalibration("X", "PX3301"), -1);
}

TEST_F(SimSelfCalibration, ConfigurationGivesAFinishedJob) {
    // G2 has a plain FinishedJob and 900 usage hours. P2 has error 6 and execution time 33. F2's
    // FinishedJob has no attributes.
    const std::string xml = R"(<LxSim>
  <Monitor preset="SelfCalibrationG5" serial="G2" product="PX3301" usageHours="900">
    <FinishedJob error="0"/>
  </Monitor>
  <Monitor preset="SelfCalibrationG5Plus" serial="P2" product="PX3303">
    <FinishedJob error="6" executionTime="33"/>
  </Monitor>
  <Monitor preset="SelfCalibrationG5PlusFlat" serial="F2" product="PX3304">
    <FinishedJob/>
  </Monitor>
</LxSim>)";
    std::string error;
    ASSERT_TRUE(World::loadConfigText(xml, &error)) << error;
    VoCtrlFind(0, 0);

    // The G5 through its calls: three calibrated codes and the standard slot.
    for (int code : {28, 29, 30, -1}) {
        ASSERT_EQ(VoCtrlSetSelfIndex("G2", "PX3301", code, 0), VOCTL_OK);
        std::vector<uint8_t> result(VOCTL_RESULT_V4_SIZE);
        ASSERT_EQ(VoCtrlGetSelfCalibrationResultV4("G2", "PX3301", result.data()), VOCTL_OK);
        EXPECT_EQ(At<uint16_t>(result, 0), 0) << code;
        VoDateTime time{};
        ASSERT_EQ(VoCtrlGetSelfCalibrationResultTime("G2", "PX3301", &time), VOCTL_OK);
        EXPECT_NE(time.year, 0xFFFF) << code;
        if (code == -1) continue;
        // Offset 8 of the result record holds the luminance, expected here as 120.
        EXPECT_EQ(At<double>(result, 8), 120.0);
        int hours = 0;
        ASSERT_EQ(VoCtrlGetCalibrationExecutionTimeForG5("G2", "PX3301", code, &hours), VOCTL_OK);
        // The execution hours equal the usageHours given in the configuration.
        EXPECT_EQ(hours, 900);
        std::vector<uint8_t> target(VOCTL_TARGET_V3_SIZE);
        ASSERT_EQ(VoCtrlGetSelfCalibrationTargetV3("G2", "PX3301", target.data()), VOCTL_OK);
        EXPECT_EQ(At<uint16_t>(target, 4), 61000);
    }
    std::array<int, 16> list{};
    ASSERT_EQ(VoCtrlGetEnableSelfCalibrationMode("G2", "PX3301", list.data(), 16), VOCTL_OK);
    // The entries for codes 28, 29 and 30 and entry 15 together sum to 4.
    EXPECT_EQ(list[0] + list[1] + list[2] + list[15], 4);

    const lxsim::Monitor p = Get("P2", "PX3303");
    EXPECT_EQ(p.slots.slots[1].result.error, 6);  // code 28, sub-slot 1
    EXPECT_EQ(p.slots.slots[1].executionTime, 33);
    // Slot 0 holds the preset's target but disabled, so the finished job gave it no result.
    EXPECT_EQ(p.slots.slots[0].result.error, -1);
    EXPECT_EQ(p.slots.slots[0].target.id, 61000);
    EXPECT_EQ(p.slots.slots[0].target.enable, 0);
    EXPECT_EQ(p.slots.slots.back().result.error, 6);

    const lxsim::Monitor f = Get("F2", "PX3304");
    for (size_t i = 0; i < 12; ++i) {
        const bool calibration = i >= 7 && i <= 9;  // the preset's "Calibration" modes
        EXPECT_EQ(f.slots.slots[i].result.error, calibration ? 0 : -1) << i;
        EXPECT_EQ(f.slots.slots[i].target.id, calibration ? 61000 : 0) << i;
    }
    EXPECT_GT(f.slots.slots[8].result.white.Y, 0.0);

    // An unknown attribute on FinishedJob makes the whole load fail.
    EXPECT_FALSE(World::loadConfigText(
        R"(<LxSim><Monitor preset="SelfCalibrationG5" serial="X" product="PX3301"><FinishedJob code="1"/></Monitor></LxSim>)",
        &error));
}

// Adds a V5 monitor and two self-correction presets to the base four, then finds again before any
// call names them.
class SimSelfCalibrationV5 : public SimSelfCalibration {
protected:
    void SetUp() override {
        SimSelfCalibration::SetUp();
        World::addMonitor(Preset::SelfCalibrationV5, "V1", "PX3306");
        World::addMonitor(Preset::SelfCorrectionG5Plus, "C1", "PX3303");
        World::addMonitor(Preset::SelfCorrectionFlat, "C2", "PX3305");
        VoCtrlFind(0, 0);
    }
};

TEST_F(SimSelfCalibrationV5, ResultObjectsAreCopiesWrittenBackBySetCurrent) {
    // Selects target slot 3 for the V5 calls below.
    ASSERT_EQ(VoCtrlSetSelfTargetIndex("V1", "PX3306", 3), VOCTL_OK);
    const VoHandle created = VoCtrlCreateSelfCalResultV5("V1", "PX3306");
    ASSERT_NE(created, 0);
    int error = 0;
    ASSERT_EQ(VoCtrlSelfCalResultV5GetError(created, &error), VOCTL_OK);
    // A new result object starts from the slot's unwritten state, error -1.
    EXPECT_EQ(error, -1);
    ASSERT_EQ(VoCtrlSelfCalResultV5SetError(created, 5), VOCTL_OK);
    EXPECT_EQ(Get("V1", "PX3306").slots.slots[3].result.error, -1);  // a copy until made current
    ASSERT_EQ(VoCtrlSetCurrentSelfCalResultV5("V1", "PX3306", created), VOCTL_OK);
    EXPECT_EQ(Get("V1", "PX3306").slots.slots[3].result.error, 5);

    const VoHandle current = VoCtrlGetCurrentSelfCalResultV5("V1", "PX3306");
    const VoHandle target = VoCtrlGetCurrentSelfCalTargetV5Category0("V1", "PX3306");
    const VoHandle setting = VoCtrlGetCurrentSelfCalResultSettingV5("V1", "PX3306");
    ASSERT_TRUE(current && target && setting);
    // Four handles are live: created, current, target and setting.
    EXPECT_EQ(World::liveHandles(), 4);
    ASSERT_EQ(VoCtrlSelfCalResultV5GetError(current, &error), VOCTL_OK);
    EXPECT_EQ(error, 5);
    // The ID is written on the handle's copy and stored only by the SetCurrent call after it.
    ASSERT_EQ(VoCtrlSelfCalTargetV5SetIDInt16(target, 61000), VOCTL_OK);
    ASSERT_EQ(VoCtrlSetCurrentSelfCalTargetV5("V1", "PX3306", target), VOCTL_OK);
    EXPECT_EQ(Get("V1", "PX3306").slots.slots[3].target.id, 61000);

    // Wrong kinds, absent optional values (a null pointer probes), required values need a pointer.
    struct Case {
        const char* name;
        int32_t status, expected;
    };
    colour c{};
    // The rows run in the listed order. Only the last row succeeds, and it does not release the
    // setting handle.
    const Case cases[] = {
        {"result handle as target", VoCtrlSetCurrentSelfCalTargetV5("V1", "PX3306", current), VOCTL_E_FAIL},
        {"target handle as result", VoCtrlSetCurrentSelfCalResultV5("V1", "PX3306", target), VOCTL_E_FAIL},
        {"setting read on a result", VoCtrlSelfCalResultSettingV5GetHLGClipping(current, &error), VOCTL_E_FAIL},
        {"white without a pointer", VoCtrlSelfCalResultV5GetWhite(current, nullptr), VOCTL_E_FAIL},
        {"absent Limited109 white", VoCtrlSelfCalResultV5GetLimited109White(current, nullptr), VOCTL_E_NOT_SUPPORTED},
        {"absent Limited109 blue", VoCtrlSelfCalResultV5GetLimited109Blue(current, &c), VOCTL_E_NOT_SUPPORTED},
        {"absent measured black", VoCtrlSelfCalResultV5GetHasMeasuredBlack(current, nullptr), VOCTL_E_NOT_SUPPORTED},
        {"setting made current", VoCtrlSetCurrentSelfCalResultSettingV5("V1", "PX3306", setting), VOCTL_OK},
    };
    for (const Case& k : cases) EXPECT_EQ(k.status, k.expected) << k.name;
    // Each handle is released once. Releasing current a second time fails.
    for (VoHandle h : {created, current}) EXPECT_EQ(VoCtrlReleaseSelfCalResultV5(h), VOCTL_OK);
    EXPECT_EQ(VoCtrlReleaseSelfCalResultV5(current), VOCTL_E_FAIL);
    EXPECT_EQ(VoCtrlReleaseSelfCalTargetV5(target), VOCTL_OK);
    EXPECT_EQ(VoCtrlReleaseSelfCalResultSettingV5(setting), VOCTL_OK);
    EXPECT_EQ(World::liveHandles(), 0);

    // Injected failures: null create, null get-current, a failed ID read.
    World::failNext("VoCtrlCreateSelfCalResultV5", VOCTL_E_FAIL);
    World::failNext("VoCtrlGetCurrentSelfCalTargetV5Category0", VOCTL_E_FAIL);
    World::failNext("VoCtrlSelfCalTargetV5GetIDInt16", VOCTL_E_FAIL);
    EXPECT_EQ(VoCtrlCreateSelfCalResultV5("V1", "PX3306"), 0);
    EXPECT_EQ(VoCtrlGetCurrentSelfCalTargetV5Category0("V1", "PX3306"), 0);
    const VoHandle again = VoCtrlGetCurrentSelfCalTargetV5Category0("V1", "PX3306");
    uint16_t id = 0;
    EXPECT_EQ(VoCtrlSelfCalTargetV5GetIDInt16(again, &id), VOCTL_E_FAIL);
    EXPECT_EQ(VoCtrlSelfCalTargetV5GetIDInt16(again, &id), VOCTL_OK);
    EXPECT_EQ(id, 61000);
    VoCtrlReleaseSelfCalTargetV5(again);
    EXPECT_EQ(World::liveHandles(), 0);

    // The enable mask, on target-slot monitors only.
    uint16_t mask = 0;
    // The mask is stored and read back unchanged.
    EXPECT_EQ(VoCtrlSetSelfTargetEnable("V1", "PX3306", 0x8205), VOCTL_OK);
    EXPECT_EQ(VoCtrlGetSelfTargetEnable("V1", "PX3306", &mask), VOCTL_OK);
    EXPECT_EQ(mask, 0x8205);
    // The G5 has no target slots, so it does not support the enable mask.
    EXPECT_EQ(VoCtrlGetSelfTargetEnable("G1", "PX3301", &mask), VOCTL_E_NOT_SUPPORTED);
}

// A V5 job: the enabled slots marked 61000 get results with the optional values, a result
// setting of the target's curve and the monitor's table size.
TEST_F(SimSelfCalibrationV5, RunSelfCalibrationOnV5) {
    World::edit("V1", "PX3306", [](lxsim::Monitor& m) {
        // Slots 2, 7 and 8 get target 61000. Only slot 7 has Limited109 optimisation switched on.
        for (int i : {2, 7, 8}) {
            lxsim::SelfCalTarget& t = m.slots.slots[static_cast<size_t>(i)].target;
            t.id = 61000;
            t.luminance = 200;
            t.gammaValue = 2.4;
            t.hlgSystemGamma = 3;
            t.hasLimited109Optimization = true;
            t.limited109Optimization = i == 7;
        }
        m.slots.targetEnableMask = (1 << 7) | (1 << 8) | (1 << 15);  // slot 2 prepared but disabled
    });
    lxsim::SelfCalibrationOutcome outcome;
    // Here slotErrors is keyed by slot index 8, not by a code.
    outcome.slotErrors[8] = 9;
    // Two slots, 7 and 8, are filled. Slot 2's enable bit is clear.
    EXPECT_EQ(World::runSelfCalibration("V1", "PX3306", outcome), 2);
    const lxsim::Monitor m = Get("V1", "PX3306");
    const lxsim::SelfCalSlot& done = m.slots.slots[7];
    EXPECT_EQ(done.result.error, 0);
    EXPECT_TRUE(done.result.hasMeasuredBlackFlag);
    ASSERT_TRUE(done.result.hasLimited109);
    // 200 × 1.09 = 218.
    EXPECT_NEAR(done.result.limited109White.Y, 200 * 1.09, 1e-9);
    EXPECT_EQ(done.resultSetting.targetGammaValue, 2.4);
    EXPECT_EQ(done.resultSetting.hlgSystemGamma, 3);
    ASSERT_EQ(done.resultSetting.lut[1].size(), 1024u);
    // In the 1024-entry table, entry 512 follows the target curve, (512 / 1023) raised to 2.4, and
    // entry 1023 is exactly 1.
    EXPECT_NEAR(done.resultSetting.lut[1][512], std::pow(512.0 / 1023, 2.4), 1e-12);
    EXPECT_EQ(done.resultSetting.lut[1][1023], 1.0);
    EXPECT_EQ(m.slots.slots[8].result.error, 9);
    EXPECT_FALSE(m.slots.slots[8].result.hasMeasuredBlackFlag);
    EXPECT_EQ(m.slots.slots[2].result.error, -1);
    // The standard slot takes error 9, the only slot error given.
    EXPECT_EQ(m.slots.slots.back().result.error, 9);
    EXPECT_EQ(m.selfCalLutSize, 1024);
    EXPECT_EQ(m.selfTargetCount, 12);

    // Through the handles: present optional values answer a null probe with success.
    ASSERT_EQ(VoCtrlSetSelfTargetIndex("V1", "PX3306", 7), VOCTL_OK);
    const VoHandle r = VoCtrlGetCurrentSelfCalResultV5("V1", "PX3306");
    const VoHandle s = VoCtrlGetCurrentSelfCalResultSettingV5("V1", "PX3306");
    // Slot 7 has Limited109 values, so a null probe succeeds where the empty result earlier gave
    // not supported.
    EXPECT_EQ(VoCtrlSelfCalResultV5GetLimited109Red(r, nullptr), VOCTL_OK);
    int black = 0;
    EXPECT_EQ(VoCtrlSelfCalResultV5GetHasMeasuredBlack(r, &black), VOCTL_OK);
    EXPECT_EQ(black, 1);
    double gamma = 0;
    int index = -1;
    EXPECT_EQ(VoCtrlSelfCalResultSettingV5GetTargetGammaValue(s, &gamma), VOCTL_OK);
    EXPECT_EQ(VoCtrlSelfCalResultSettingV5GetTargetGammaIndex(s, &index), VOCTL_OK);
    // 2.4 × 10 + index equals 24 only when the index is 0.
    EXPECT_EQ(gamma * 10 + index, 24.0);
    VoCtrlReleaseSelfCalResultV5(r);
    VoCtrlReleaseSelfCalResultSettingV5(s);
}

TEST_F(SimSelfCalibrationV5, SelfCorrectionRecordsAndJob) {
    // On a five-sub-slot monitor, code 29 sub-slot 0 is slot (29 − 28) × 5 + 0 = 5, as checked
    // below.
    ASSERT_EQ(VoCtrlSetSelfIndex("C1", "PX3303", 29, 0), VOCTL_OK);
    std::vector<uint8_t> target(VOCTL_SELF_CORRECTION_SIZE);
    // Every byte gets a distinct value before the two named fields are set, so the read-back shows
    // that the store keeps all bytes.
    for (size_t i = 0; i < target.size(); ++i) target[i] = static_cast<uint8_t>(0xA0 + i);
    PutAt<int32_t>(target, 0, 1);
    PutAt<uint16_t>(target, 4, 60000);
    ASSERT_EQ(VoCtrlSetSelfCorrectionTarget("C1", "PX3303", target.data()), VOCTL_OK);
    EXPECT_EQ(Get("C1", "PX3303").slots.slots[5].target.id, 60000);
    std::vector<uint8_t> back(VOCTL_SELF_CORRECTION_SIZE, 0);
    ASSERT_EQ(VoCtrlGetSelfCorrectionTarget("C1", "PX3303", back.data()), VOCTL_OK);
    EXPECT_EQ(back, target);  // every other byte as written
    ASSERT_EQ(VoCtrlGetSelfCorrectionResult("C1", "PX3303", back.data()), VOCTL_OK);
    // 0xFFFF marks a result that was never written.
    EXPECT_EQ(At<uint16_t>(back, 0), 0xFFFF);
    EXPECT_EQ(VoCtrlGetSelfCorrectionResult("G1", "PX3301", back.data()), VOCTL_E_NOT_SUPPORTED);

    // Every enabled target gets a result, whatever its ID: here code 29 sub-slot 0 only.
    EXPECT_EQ(World::runSelfCalibration("C1", "PX3303"), 1);
    ASSERT_EQ(VoCtrlGetSelfCorrectionResult("C1", "PX3303", back.data()), VOCTL_OK);
    EXPECT_EQ(At<uint16_t>(back, 0), 0);
    EXPECT_NEAR(At<double>(back, 16), 120.0, 1e-9);  // white Y: the current mode's luminance
    EXPECT_GT(At<double>(back, 8), 0.0);

    // The Flat's target slots, selected by index; its standard slot -1.
    World::edit("C2", "PX3305", [](lxsim::Monitor& m) { m.slots.slots[1].target.enable = 1; });
    EXPECT_EQ(World::runSelfCalibration("C2", "PX3305", 4), 1);
    ASSERT_EQ(VoCtrlSetSelfTargetIndex("C2", "PX3305", 1), VOCTL_OK);
    ASSERT_EQ(VoCtrlGetSelfCorrectionResult("C2", "PX3305", back.data()), VOCTL_OK);
    EXPECT_EQ(At<uint16_t>(back, 0), 4);
    // Index -1 selects the standard slot.
    ASSERT_EQ(VoCtrlSetSelfTargetIndex("C2", "PX3305", -1), VOCTL_OK);
    ASSERT_EQ(VoCtrlGetSelfCorrectionResult("C2", "PX3305", back.data()), VOCTL_OK);
    EXPECT_EQ(At<uint16_t>(back, 0), 4);
}

TEST_F(SimSelfCalibrationV5, ConfiguredJobsFinishedAtLoadOrDelayedAfterPreparation) {
    // V2 and C3 finish their jobs at load. G3 and G4 instead get a delay: G3's is 0 with error 7,
    // and G4's is 3600.
    const std::string xml = R"(<LxSim>
  <Monitor preset="SelfCalibrationV5" serial="V2" product="PX3306"><FinishedJob/></Monitor>
  <Monitor preset="SelfCorrectionG5Plus" serial="C3" product="PX3303"><FinishedJob error="2"/></Monitor>
  <Monitor preset="SelfCalibrationG5" serial="G3" product="PX3301" selfCalibrationDelay="0" selfCalibrationError="7"/>
  <Monitor preset="SelfCalibrationG5" serial="G4" product="PX3301" selfCalibrationDelay="3600"/>
</LxSim>)";
    std::string error;
    ASSERT_TRUE(World::loadConfigText(xml, &error)) << error;
    VoCtrlFind(0, 0);

    const lxsim::Monitor v = Get("V2", "PX3306");
    // The finished V5 job sets the enable bits for slots 7, 8 and 9 plus bit 15, and fills those
    // three slots.
    EXPECT_EQ(v.slots.targetEnableMask, (1 << 7) | (1 << 8) | (1 << 9) | (1 << 15));
    for (size_t i : {7u, 8u, 9u}) {
        EXPECT_EQ(v.slots.slots[i].result.error, 0) << i;
        EXPECT_EQ(v.slots.slots[i].resultSetting.lut[0].size(), 1024u) << i;
    }
    EXPECT_EQ(v.slots.slots[0].result.error, -1);
    EXPECT_EQ(v.slots.slots.back().result.error, 0);
    const lxsim::Monitor c = Get("C3", "PX3303");
    // At five slots per code, codes 28 to 30 are slots 0, 5 and 10. Slot 1 is another sub-slot and
    // stays unwritten.
    for (int code : {0, 1, 2}) EXPECT_EQ(c.slots.slots[static_cast<size_t>(code * 5)].result.error, 2) << code;
    EXPECT_EQ(c.slots.slots[1].result.error, -1);

    // The agent prepares code 28 on both G5 monitors; the first call after the delay runs the job.
    for (const char* serial : {"G3", "G4"}) {
        std::array<int, 16> list{};
        list[0] = list[15] = 1;
        ASSERT_EQ(VoCtrlSetEnableSelfCalibrationMode(serial, "PX3301", list.data(), 16), VOCTL_OK);
        ASSERT_EQ(VoCtrlSetSelfIndex(serial, "PX3301", 28, 0), VOCTL_OK);
        std::vector<uint8_t> target(VOCTL_TARGET_V3_SIZE, 0);
        PutAt<uint16_t>(target, 4, 61000);
        PutAt(target, 8, 110.0);
        ASSERT_EQ(VoCtrlSetSelfCalibrationTargetV3(serial, "PX3301", target.data()), VOCTL_OK);
    }
    EXPECT_EQ(Get("G3", "PX3301").slots.slots[0].result.error, -1);  // no call since the preparation
    int hours = 0;
    // A usage-time read counts as a call. It runs G3's job, which is due at once, but not G4's.
    VoCtrlGetUsageTime("G3", "PX3301", &hours);
    VoCtrlGetUsageTime("G4", "PX3301", &hours);
    EXPECT_EQ(Get("G3", "PX3301").slots.slots[0].result.error, 7);
    EXPECT_EQ(Get("G3", "PX3301").slots.slots.back().result.error, 7);
    EXPECT_EQ(Get("G4", "PX3301").slots.slots[0].result.error, -1);  // not due yet

    // It runs once; a target written with another mark withdraws a pending job.
    World::edit("G3", "PX3301", [](lxsim::Monitor& m) { m.slots.slots[0].result.error = -1; });
    VoCtrlGetUsageTime("G3", "PX3301", &hours);
    EXPECT_EQ(Get("G3", "PX3301").slots.slots[0].result.error, -1);
    std::vector<uint8_t> cancelled(VOCTL_TARGET_V3_SIZE, 0);
    PutAt<uint16_t>(cancelled, 4, 62000);
    // A target marked 62000 instead of 61000 withdraws G4's pending job.
    ASSERT_EQ(VoCtrlSetSelfCalibrationTargetV3("G4", "PX3301", cancelled.data()), VOCTL_OK);
    EXPECT_FALSE(Get("G4", "PX3301").selfCal.jobPending);
}

}  // namespace
