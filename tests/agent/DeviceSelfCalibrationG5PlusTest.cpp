// The G5Plus self-calibration class over the simulator: sub-slot 1 receives the job, adoption
// moves it into sub-slot 0; post-process and cancel visit five sub-slots.
#include <algorithm>

#include "DeviceSelfCalibrationFixture.h"
#include "device/SelfCalibrationCore.h"
#include "device/VoErrorException.h"

namespace lxtest {
namespace {

using namespace lx::orvane::device;
using lx::orvane::kVoFailure;
using lxsim::Preset;

// Drives the G5Plus self-calibration class through the simulated monitor: each test edits the
// monitor with EditMon, calls one or more operations, then reads it back with Mon and checks
// slots, journal or log. SlotOf picks a slot by calibration code 28, 29 or 30 and sub-slot, or -1
// for the standard slot. In a whole job, pre-process prepares sub-slot 1 of each code whose mode
// has a target, runSelfCalibration fills that sub-slot, and post-process copies it into sub-slot 0
// and marks every sub-slot adopted. The calls must come in that order, because the job
// post-process adopts is whatever the run wrote into sub-slot 1. kCal1 to kCal3 are the
// colour-mode indices of codes 28 to 30.
constexpr unsigned kCal1 = 7, kCal2 = 8, kCal3 = 9;

// Fixture that binds the shared self-calibration harness to the G5Plus preset, on the monitor that
// log lines name as PX3303(P1).
class DeviceSelfCalibrationG5PlusTest : public SelfCalibrationTest {
protected:
    void SetUp() override {
        // The base setup runs first, then Use selects the preset, so every test here starts on a
        // freshly set-up G5Plus monitor.
        SelfCalibrationTest::SetUp();
        Use(Preset::SelfCalibrationG5Plus, "P1", "PX3303");
    }
    // Every sub-slot of the three codes carries the ID.
    void MarkAll(uint16_t id) {
        // Loops to m.selfIndexCount rather than a fixed five, so the marks still cover every
        // sub-slot when a test changes the count.
        EditMon([&](lxsim::Monitor& m) {
            for (int code : {28, 29, 30})
                for (int sub = 0; sub < m.selfIndexCount; ++sub) SlotOf(m, code, sub).target.id = id;
        });
    }
};

// Standard 0; Calibration 7 available with a target; Calibration 8 available without a target, so
// pre-process prepares no job for it; Calibration 9 not available.
TEST_F(DeviceSelfCalibrationG5PlusTest, WholeJob) {
    // Dropping the target setting keeps mode 8 available but gives pre-process nothing to prepare
    // for it, which is what makes its slots behave differently from mode 7's all the way through.
    lx::ColorModeSettingsObject withoutTarget = ModeEntry("Calibration", kCal2);
    withoutTarget.TargetSetting = lx::Optional<lx::TargetSetting>();
    // The trailing 0 on the last entry makes code 30 unavailable; codes 28 and 29 are available.
    const lx::MonitorConfiguration config = Configuration(
        {ModeEntry("Standard", 0), ModeEntry("Calibration", kCal1), withoutTarget, ModeEntry("Calibration", kCal3, 0)},
        1, 1);
    EditMon([](lxsim::Monitor& m) {
        // A value in the sub-slot in use that pre-process must not touch; it is checked to still
        // read 80 afterwards.
        SlotOf(m, 28, 0).target.luminance = 80;  // the calibration in use
        // A stale error in the job sub-slot, kept to show that pre-process does not reset
        // calibration sub-slots' results.
        SlotOf(m, 28, 1).result.error = 3;
        // Mode 8's calibration in use, and the picture it set.
        lxsim::SelfCalSlot& inUse = SlotOf(m, 29, 0);
        inUse.target.id = kTargetAdopted;
        inUse.target.enable = 1;
        inUse.target.luminance = 85;
        inUse.target.temperature = 5500;
        inUse.result.error = 0;
        inUse.result.red.Y = 21;
        inUse.resultSetting.brightness = 44;
        inUse.resultSetting.contrast = 46;
        inUse.resultTime = {2024, 9, 10, 11, 12};
        inUse.executionTime = 12;
        // The picture steps match resultSetting, as if that calibration had set them; post-process
        // must leave them at 44 and 46.
        m.picture[kCal2].brightnessStep = 44;
        m.picture[kCal2].contrastStep = 46;
        SlotOf(m, 29, 1).target.luminance = 90;
    });
    // A copy, not a reference, so the later comparison sees the state from before any operation
    // ran.
    const lxsim::SelfCalSlot mode8Before = SlotOf(Mon(), 29, 0);
    ASSERT_EQ(PreProcess(config), 0);
    lxsim::Monitor m = Mon();
    // Every sub-slot of every code is marked prepared, but only 28/1 is enabled, since mode 7 is
    // the only mode with a target.
    for (int code : {28, 29, 30})
        for (int sub = 0; sub < 5; ++sub) {
            SCOPED_TRACE(std::to_string(code) + "/" + std::to_string(sub));
            EXPECT_EQ(SlotOf(m, code, sub).target.id, kTargetPrepared);
            EXPECT_EQ(SlotOf(m, code, sub).target.enable, code == 28 && sub == 1 ? 1 : 0);
        }
    EXPECT_DOUBLE_EQ(SlotOf(m, 28, 0).target.luminance, 80);
    // The job sub-slot takes mode 7's target luminance, 120, while sub-slot 0 keeps 80 and mode
    // 8's sub-slot 1 keeps 90.
    EXPECT_DOUBLE_EQ(SlotOf(m, 28, 1).target.luminance, 120);
    EXPECT_DOUBLE_EQ(SlotOf(m, 29, 1).target.luminance, 90);  // Availability 1 without a target
    EXPECT_TRUE(SameTime(SlotOf(m, 28, 1).resultTime, kForceDate));
    EXPECT_TRUE(NeverWritten(SlotOf(m, 29, 1).resultTime));
    EXPECT_EQ(SlotOf(m, 28, 1).result.error, 3);  // calibration slots keep their results
    // The standard slot's result is reset to -1, unlike the calibration slots.
    EXPECT_EQ(SlotOf(m, -1).result.error, -1);
    // Sixteen entries: entry 0 is code 28's job and entry 15 the standard mode's; entry 1 stays 0
    // because mode 8 got no job.
    std::vector<int> enable(16, 0);
    enable[0] = enable[15] = 1;
    EXPECT_EQ(m.slots.enableModes, enable);
    // One wait, for the single mode that has a job.
    EXPECT_EQ(waits_, 1);

    // The simulator reports one job run, matching the one enabled sub-slot.
    ASSERT_EQ(lxsim::World::runSelfCalibration("P1", "PX3303"), 1);
    EXPECT_EQ(ReadStatus().status, 0);
    // The finished job is copied so adoption can be compared field by field against it.
    const lxsim::SelfCalSlot job = SlotOf(Mon(), 28, 1);

    // The counter is cleared so the later check counts only post-process's waits.
    waits_ = 0;
    ASSERT_EQ(PostProcess(config), 0);
    m = Mon();
    // Mode 7 adopted: sub-slot 0 holds the job, every sub-slot 60000, only sub-slot 0 enabled.
    const lxsim::SelfCalSlot& inUse = SlotOf(m, 28, 0);
    EXPECT_EQ(inUse.target.enable, 1);
    EXPECT_DOUBLE_EQ(inUse.target.luminance, 120);
    EXPECT_EQ(inUse.result.error, 0);
    // Sub-slot 0 now carries the run's measurements, settings and times, taken from the job
    // sub-slot.
    EXPECT_DOUBLE_EQ(inUse.result.red.Y, job.result.red.Y);
    EXPECT_EQ(inUse.resultSetting.brightness, job.resultSetting.brightness);
    EXPECT_EQ(inUse.resultSetting.gain, job.resultSetting.gain);
    EXPECT_TRUE(SameTime(inUse.resultTime, job.resultTime));
    EXPECT_EQ(inUse.executionTime, job.executionTime);
    for (int sub = 0; sub < 5; ++sub) EXPECT_EQ(SlotOf(m, 28, sub).target.id, kTargetAdopted) << sub;
    // The job sub-slot is disabled once its content has moved to sub-slot 0.
    EXPECT_EQ(SlotOf(m, 28, 1).target.enable, 0);
    EXPECT_EQ(m.picture[kCal1].brightnessStep, job.resultSetting.brightness);
    // The mode's matrix entry [1][0] is the product of the job's gain[0] and emulation[0].
    EXPECT_DOUBLE_EQ(m.picture[kCal1].matrices[1][0], job.resultSetting.gain[0] * job.resultSetting.emulation[0]);
    // Mode 8 had no job: nothing copied over its calibration in use, its picture as it was, every
    // sub-slot disabled.
    const lxsim::SelfCalSlot& mode8 = SlotOf(m, 29, 0);
    EXPECT_DOUBLE_EQ(mode8.target.luminance, mode8Before.target.luminance);
    EXPECT_EQ(mode8.target.temperature, mode8Before.target.temperature);
    EXPECT_EQ(mode8.result.error, mode8Before.result.error);
    EXPECT_DOUBLE_EQ(mode8.result.red.Y, mode8Before.result.red.Y);
    EXPECT_EQ(mode8.resultSetting.brightness, mode8Before.resultSetting.brightness);
    EXPECT_EQ(mode8.resultSetting.contrast, mode8Before.resultSetting.contrast);
    EXPECT_TRUE(SameTime(mode8.resultTime, mode8Before.resultTime));
    EXPECT_EQ(mode8.executionTime, mode8Before.executionTime);
    EXPECT_EQ(m.picture[kCal2].brightnessStep, 44);
    EXPECT_EQ(m.picture[kCal2].contrastStep, 46);
    // Mode 8 ends with no enabled sub-slot, although it was available and its sub-slot 0 was
    // enabled before.
    for (int sub = 0; sub < 5; ++sub) EXPECT_EQ(SlotOf(m, 29, sub).target.enable, 0) << sub;
    // Availability 0: prepared sub-slots 60000, and every sub-slot disabled.
    for (int sub = 0; sub < 5; ++sub) {
        EXPECT_EQ(SlotOf(m, 30, sub).target.id, kTargetAdopted) << sub;
        EXPECT_EQ(SlotOf(m, 30, sub).target.enable, 0) << sub;
    }
    // Post-process leaves the enable entries as pre-process set them.
    EXPECT_EQ(m.slots.enableModes, enable);
    EXPECT_EQ(m.saves[0], 4);  // after each calibration entry, and the gamma LUT of the calibrated job
    EXPECT_EQ(m.saves[1], 4);
    EXPECT_EQ(m.keyLock, 1);
    EXPECT_EQ(waits_, 4);  // three calibration entries and the standard mode's setting

    // The same post-process again (mode 8 keeps its 61000 marks, so not every target carries
    // 60000) changes nothing the first adopted: mode 7 stays adopted and available.
    const std::string adopted = Dump(m);
    ASSERT_EQ(PostProcess(config), 0);
    EXPECT_EQ(Dump(Mon()), adopted);
    // The results still report mode 7 as available and adopted after the second post-process.
    lx::orvane::data::SelfCalibrationResult results;
    ASSERT_EQ(control_->getSelfCalibrationResults(results), 0);
    EXPECT_EQ(results.Items[0].Availability, 1u);
    EXPECT_EQ(results.Items[0].TargetID, kTargetAdopted);

    lx::CalibrationModeResult out;
    int detail = 0;
    ASSERT_EQ(control_->createCalibrationModeResult(config, lx::CorrelationInfo(), out, &detail), 0);
    std::vector<std::string> reported;
    // Each reported item becomes type plus index, e.g. "Calibration7", so order and content are
    // checked together.
    for (const auto& o : out.Items) reported.push_back(o.Type.value + std::to_string(o.Index.value));
    EXPECT_EQ(reported, (std::vector<std::string>{"Calibration7", "Standard0"}));
    // Mode 8 was configured as a calibration mode but has no adopted job, so it is dropped and the
    // detail says so.
    EXPECT_EQ(detail, kDetailModeLeftOut);  // mode 8 is not reported as calibrated
    EXPECT_EQ(ReadStatus().status, kStatusAdopted);
    // The journal is cleared so Writes shows only what cancel writes.
    lxsim::World::clearJournal();
    EXPECT_EQ(Cancel(&detail), 0);
    // With a job already adopted, cancel returns 0, reports the adopted detail and writes nothing.
    EXPECT_EQ(detail, kDetailJobAdopted);
    EXPECT_TRUE(Writes().empty());
}

TEST_F(DeviceSelfCalibrationG5PlusTest, ThreeSubSlotsArePreparedAndPostProcessStopsAtTheFirstMissingOne) {
    EditMon([](lxsim::Monitor& m) {
        // The monitor is shrunk to three sub-slots per code: 3 codes times 3 sub-slots plus the
        // standard slot gives 10 slots.
        m.selfIndexCount = 3;
        m.slots.slots.assign(3 * 3 + 1, lxsim::SelfCalSlot{});
        // A marker in the third sub-slot that pre-process must leave, since only sub-slot 1
        // receives the job.
        SlotOf(m, 28, 2).target.luminance = 70;
    });
    ASSERT_EQ(PreProcess(Configuration({ModeEntry("Calibration", kCal1)})), 0);
    lxsim::Monitor m = Mon();
    EXPECT_EQ(SlotOf(m, 28, 1).target.enable, 1);
    for (int sub : {0, 2}) EXPECT_EQ(SlotOf(m, 28, sub).target.enable, 0) << sub;
    // Pre-process marks only the three sub-slots that exist, so it works with fewer than five.
    for (int sub = 0; sub < 3; ++sub) EXPECT_EQ(SlotOf(m, 28, sub).target.id, kTargetPrepared) << sub;
    EXPECT_DOUBLE_EQ(SlotOf(m, 28, 2).target.luminance, 70);

    // Availability 0 walks the five sub-slots; the fourth does not exist.
    EXPECT_EQ(PostProcess(Configuration({ModeEntry("Calibration", kCal1, 0)})), kVoFailure);
    // The status is logged as a signed decimal after the monitor's name.
    EXPECT_TRUE(Logged("[Error]\tPX3303(P1) Failed to execute post process -2147483648."));
    m = Mon();
    // The three sub-slots written before the missing fourth keep the adopted mark; the failure
    // does not undo them.
    for (int sub = 0; sub < 3; ++sub) EXPECT_EQ(SlotOf(m, 28, sub).target.id, kTargetAdopted) << sub;
    // The key lock is not set because post-process returned before reaching it.
    EXPECT_EQ(m.keyLock, 0);
}

TEST_F(DeviceSelfCalibrationG5PlusTest, MediaEmulationKeepsTheModeAndIsDisabledOnAdoption) {
    EditMon([](lxsim::Monitor& m) {
        // The monitor is made to report media emulation, with both of mode 7's flags on.
        m.supported.insert("MediaEmu");
        m.picture[kCal1].mediaEmuEnableA = 1;
        m.picture[kCal1].mediaEmuEnableB = 1;
    });
    ASSERT_EQ(PreProcess(Configuration({ModeEntry("Calibration", kCal1)})), 0);
    // Pre-process switches no mode, resets nothing and waits for nothing on this monitor, so the
    // mode in use is kept.
    EXPECT_TRUE(Calls("VoCtrlSetFineContrast").empty());
    EXPECT_EQ(Mon().resets[3], 0);
    EXPECT_EQ(waits_, 0);
    ASSERT_EQ(lxsim::World::runSelfCalibration("P1", "PX3303"), 1);
    ASSERT_EQ(PostProcess(Configuration({ModeEntry("Calibration", kCal1)})), 0);
    const lxsim::Monitor m = Mon();
    // Adoption turned off both media emulation flags of the calibrated mode.
    EXPECT_EQ(m.picture[kCal1].mediaEmuEnableA, 0);
    EXPECT_EQ(m.picture[kCal1].mediaEmuEnableB, 0);
    EXPECT_EQ(SlotOf(m, 28, 0).target.id, kTargetAdopted);
}

TEST_F(DeviceSelfCalibrationG5PlusTest, CancelMarksEverySubSlotEvenWhenTheStandardSlotIsCalibrated) {
    // Every sub-slot starts prepared, so cancel has something to mark on every code.
    MarkAll(kTargetPrepared);
    EditMon([](lxsim::Monitor& m) {
        // A standard slot with result 0 counts as calibrated; unlike the G5, the G5Plus still
        // cancels.
        SlotOf(m, -1).result.error = 0;
        // One enabled sub-slot, to show that cancel also clears enable here.
        SlotOf(m, 29, 1).target.enable = 1;
        // One sub-slot already cancelled, which cancel skips.
        SlotOf(m, 30, 4).target.id = kTargetCancelled;
    });
    int detail = -1;
    ASSERT_EQ(Cancel(&detail), 0);
    EXPECT_EQ(detail, 0);
    const lxsim::Monitor m = Mon();
    for (int code : {28, 29, 30})
        for (int sub = 0; sub < 5; ++sub) {
            EXPECT_EQ(SlotOf(m, code, sub).target.id, kTargetCancelled);
            EXPECT_EQ(SlotOf(m, code, sub).target.enable, 0);
        }
    // Three codes with five sub-slots make 15, less the one already cancelled gives 14 target
    // writes.
    EXPECT_EQ(Calls("VoCtrlSetSelfCalibrationTargetV3").size(), 14u);
    // The standard slot's result is not changed by cancel.
    EXPECT_EQ(SlotOf(m, -1).result.error, 0);
    // Every enable entry, the standard mode's included, is cleared.
    EXPECT_EQ(m.slots.enableModes, std::vector<int>(16, 0));
}

TEST_F(DeviceSelfCalibrationG5PlusTest, ResultsTakeAvailabilityFromTheTargetAndUsageFromEverySlot) {
    EditMon([](lxsim::Monitor& m) {
        SlotOf(m, 29, 0).target.enable = 1;
        SlotOf(m, 29, 0).target.id = kTargetAdopted;
        SlotOf(m, 29, 0).executionTime = 12;
        // Usage for the standard item comes from the standard slot's execution time.
        SlotOf(m, -1).executionTime = 77;
        m.slots.enableModes.assign(16, 1);  // not what the colour-mode entries report
        m.slots.enableModes[15] = 0;
    });
    lx::orvane::data::SelfCalibrationResult results;
    ASSERT_EQ(control_->getSelfCalibrationResults(results), 0);
    ASSERT_EQ(results.Items.size(), 4u);
    // Entry 0 of enableModes is 1, yet item 0 reports 0 because sub-slot 28/0 is not enabled.
    EXPECT_EQ(results.Items[0].Availability, 0u);
    EXPECT_EQ(results.Items[1].Availability, 1u);
    EXPECT_EQ(results.Items[1].TargetID, kTargetAdopted);
    // Usage is taken from the execution time of the slot in use, 12 here.
    EXPECT_EQ(results.Items[1].UsageTime, 12u);
    EXPECT_EQ(results.Items[0].UsageTime, 0u);  // -1: never ran
    EXPECT_TRUE(results.Items[3].StandardMode);
    EXPECT_EQ(results.Items[3].UsageTime, 77u);
    EXPECT_EQ(results.Items[3].Availability, 0u);
    // The standard slot has no written result time, so its date is empty.
    EXPECT_EQ(results.Items[3].Date, "");
}

TEST_F(DeviceSelfCalibrationG5PlusTest, CalibrationModeResultClipsThePrimariesToTheTarget) {
    // One row per clipping situation; the measured red is always X 11, Y 20, Z 3.
    struct Case {
        const char* name;
        bool clipping;
        unsigned greenY;  // target green y in 1/10000
        // Expected measured red XYZ as reported, in millionths.
        std::vector<uint32_t> red;
    } cases[] = {
        {"clipping on", true, 6000, {38787879, 20000000, 1818182}},
        {"one chromaticity 0", true, 0, {11000000, 20000000, 3000000}},
        {"clipping off", false, 6000, {11000000, 20000000, 3000000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The slot is set again in each case so every case starts from the same adopted job.
        EditMon([](lxsim::Monitor& m) {
            lxsim::SelfCalSlot& s = SlotOf(m, 28, 0);
            s.target.id = kTargetAdopted;
            s.result.error = 0;
            s.result.red.X = 11;
            s.result.red.Y = 20;
            s.result.red.Z = 3;
            s.result.white.Y = 100;
            s.result.gammaIndex = 9;
        });
        lx::ColorModeSettingsObject entry = ModeEntry("Calibration", kCal1);
        lx::TargetSetting target = CalibrationTarget(c.clipping);
        // Only the target green y differs between the first two cases; 0 turns the clipping off
        // although the flag is on.
        target.Gamut.Green.y = c.greenY;
        entry.TargetSetting.Set(target);
        lx::CalibrationModeResult out;
        int detail = 0;
        // Clearing the journal makes Functions list only this call's library functions.
        lxsim::World::clearJournal();
        ASSERT_EQ(control_->createCalibrationModeResult(Configuration({entry}), lx::CorrelationInfo(), out, &detail),
                  0);
        ASSERT_EQ(out.Items.size(), 1u);
        EXPECT_EQ(out.Items[0].ProfileData.value.MeasuredXYZ.Red, c.red);
        // Black is reported as zeros.
        EXPECT_EQ(out.Items[0].ProfileData.value.MeasuredXYZ.Black, (std::vector<uint32_t>{0, 0, 0}));
        // The measurements are read before the mode is switched.
        const std::vector<std::string> f = Functions();
        EXPECT_TRUE(std::find(f.begin(), f.end(), "VoCtrlGetSelfCalibrationResultV4") <
                    std::find(f.begin(), f.end(), "VoCtrlSetFineContrast"));
    }
}

}  // namespace
}  // namespace lxtest
