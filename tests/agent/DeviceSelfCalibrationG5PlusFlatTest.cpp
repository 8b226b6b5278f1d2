// The G5PlusFlat self-calibration class over the simulator: a target slot per colour mode, the
// pairing of the slots beyond the modes, a flavour per mode.
#include <algorithm>

#include "DeviceSelfCalibrationFixture.h"
#include "device/SelfCalibrationCore.h"
#include "device/VoErrorException.h"

namespace lxtest {
namespace {

using namespace lx::orvane::device;
using lx::orvane::kVoFailure;
using lxsim::Preset;

class DeviceSelfCalibrationG5PlusFlatTest : public SelfCalibrationTest {
protected:
    void SetUp() override {
        SelfCalibrationTest::SetUp();
        Use(Preset::SelfCalibrationG5PlusFlat, "F1", "PX3304");
    }
    // Modes 0 .. modes-1 (flavour 1) and as many target slots, all fresh.
    void Shape(int modes, int targets) {
        EditMon([&](lxsim::Monitor& m) {
            m.modes.resize(static_cast<size_t>(modes));
            for (int i = 0; i < modes; ++i) m.modes[static_cast<size_t>(i)] = {i, "M" + std::to_string(i), 1};
            m.selfTargetCount = targets;
            m.slots.slots.assign(static_cast<size_t>(targets + 1), lxsim::SelfCalSlot{});
            m.slots.pairing.clear();
            m.currentMode = 0;
        });
    }
};

TEST_F(DeviceSelfCalibrationG5PlusFlatTest, WholeJobWithSlotsBeyondTheModes) {
    Shape(6, 8);
    const lx::MonitorConfiguration config =
        Configuration({ModeEntry("Standard", 0), ModeEntry("Calibration", 4), ModeEntry("Calibration", 5, 0)}, 0, 0);
    EditMon([](lxsim::Monitor& m) {
        SlotOf(m, 0).target.luminance = 80;
        SlotOf(m, 0).target.enable = 1;
        m.slots.enableModes.assign(16, 1);
    });
    int detail = -1;
    ASSERT_EQ(PreProcess(config, &detail), 0);
    EXPECT_EQ(detail, 0);
    lxsim::Monitor m = Mon();
    // The standard entry keeps its target, disabled; "Calibration" gets the command's target.
    EXPECT_DOUBLE_EQ(SlotOf(m, 0).target.luminance, 80);
    EXPECT_EQ(SlotOf(m, 0).target.enable, 0);
    EXPECT_DOUBLE_EQ(SlotOf(m, 4).target.luminance, 120);
    EXPECT_EQ(SlotOf(m, 4).target.enable, 1);
    // Availability 0: the new target written, then disabled; no time.
    EXPECT_DOUBLE_EQ(SlotOf(m, 5).target.luminance, 120);
    EXPECT_EQ(SlotOf(m, 5).target.enable, 0);
    EXPECT_TRUE(NeverWritten(SlotOf(m, 5).resultTime));
    EXPECT_TRUE(SameTime(SlotOf(m, 4).resultTime, kForceDate));
    for (int j : {0, 4, 5, 6, 7}) {
        EXPECT_EQ(SlotOf(m, j).target.id, kTargetPrepared) << j;
        EXPECT_EQ(SlotOf(m, j).result.error, -1) << j;
    }
    for (int j : {6, 7}) EXPECT_EQ(SlotOf(m, j).target.enable, 0) << j;
    EXPECT_EQ(m.slots.pairing, std::vector<int>(8, -1));
    std::vector<int> enable(16, 0);
    enable[15] = 1;
    EXPECT_EQ(m.slots.enableModes, enable);
    EXPECT_EQ(m.slots.scheduleV2[0], 1);  // PowerSave
    EXPECT_EQ(SlotOf(m, -1).result.error, -1);

    ASSERT_EQ(lxsim::World::runSelfCalibration("F1", "PX3304"), 1);
    EXPECT_EQ(ReadStatus().status, 0);

    lx::orvane::data::SelfCalibrationResult results;
    ASSERT_EQ(control_->getSelfCalibrationResults(results), 0);
    ASSERT_EQ(results.Items.size(), 7u);  // six modes and the standard slot
    EXPECT_EQ(results.Items[4].ResultCode, 0u);
    EXPECT_EQ(results.Items[4].MeasurementData.Items.size(), 4u);
    EXPECT_EQ(results.Items[4].Availability, 1u);
    EXPECT_EQ(results.Items[1].UsageTime, 0u);  // never executed
    EXPECT_TRUE(results.Items[6].StandardMode);

    waits_ = 0;
    ASSERT_EQ(PostProcess(config), 0);
    m = Mon();
    for (int j : {0, 4, 5, 6, 7}) EXPECT_EQ(SlotOf(m, j).target.id, kTargetAdopted) << j;
    EXPECT_EQ(m.slots.pairing, (std::vector<int>{0, 1, 2, 3, 4, 5, -1, -1}));
    enable.assign(16, 0);
    enable[0] = enable[4] = 1;  // the standard slot's entry from StandardModeCalibration 0
    EXPECT_EQ(m.slots.enableModes, enable);
    EXPECT_EQ(m.modes[4].flavour, 2);
    EXPECT_EQ(m.modes[5].flavour, 2);
    EXPECT_EQ(m.modes[0].flavour, 1);
    EXPECT_EQ(m.modes[4].name, "Mode4");
    EXPECT_EQ(m.picture[4].brightnessStep, SlotOf(m, 4).resultSetting.brightness);
    EXPECT_EQ(m.picture[5].brightnessStep, 50);  // not available: no picture settings
    EXPECT_EQ(m.picture[0].brightnessStep, 30);
    EXPECT_EQ(m.saves[0], 3);  // after each of the two calibration entries, and the gamma LUT of the calibrated one
    EXPECT_EQ(m.saves[1], 3);
    std::vector<int> skip(6, 0);
    skip[5] = 1;
    for (const auto& row : m.skipTable) EXPECT_EQ(row, skip);
    // Two switches per entry and one per flavour change (modes 4 and 5 to flavour 2).
    EXPECT_EQ(waits_, 8);

    // The same post-process again (the command names 3 of the 12 targets) changes nothing the
    // first adopted: mode 4 stays adopted and enabled.
    const std::string adopted = Dump(m);
    ASSERT_EQ(PostProcess(config), 0);
    EXPECT_EQ(Dump(Mon()), adopted);
    ASSERT_EQ(control_->getSelfCalibrationResults(results), 0);
    EXPECT_EQ(results.Items[4].Availability, 1u);

    lx::CalibrationModeResult out;
    ASSERT_EQ(control_->createCalibrationModeResult(config, lx::CorrelationInfo(), out, &detail), 0);
    std::vector<std::string> reported;
    for (const auto& o : out.Items) reported.push_back(o.Type.value + std::to_string(o.Index.value));
    EXPECT_EQ(reported, (std::vector<std::string>{"Standard0", "Calibration4"}));
    const auto& cal = out.Items[1];
    EXPECT_TRUE(cal.HasValidMeasuredBlackValue.value);  // the native black at L/1000
    EXPECT_EQ(cal.ProfileData.value.RedTargetCurve.Type, "Formula");
    EXPECT_EQ(ReadStatus().status, kStatusAdopted);

    lxsim::World::clearJournal();
    EXPECT_EQ(Cancel(&detail), 0);
    EXPECT_EQ(detail, kDetailJobAdopted);
    EXPECT_TRUE(Writes().empty());
}

TEST_F(DeviceSelfCalibrationG5PlusFlatTest, CancelMarksEveryTargetAndPairsTheModesAgain) {
    Shape(6, 8);
    EditMon([](lxsim::Monitor& m) {
        for (int j = 0; j < 8; ++j) SlotOf(m, j).target.id = kTargetPrepared;
        SlotOf(m, 3).target.enable = 1;
        SlotOf(m, -1).result.error = 0;  // no test of the standard result
        m.slots.pairing.assign(8, -1);
        m.slots.scheduleV2[0] = 2;
        m.slots.scheduleV2[4] = 9;
    });
    int detail = -1;
    ASSERT_EQ(Cancel(&detail), 0);
    EXPECT_EQ(detail, 0);
    const lxsim::Monitor m = Mon();
    for (int j = 0; j < 8; ++j) {
        EXPECT_EQ(SlotOf(m, j).target.id, kTargetCancelled) << j;
        EXPECT_EQ(SlotOf(m, j).target.enable, 0) << j;
    }
    EXPECT_EQ(m.slots.pairing, (std::vector<int>{0, 1, 2, 3, 4, 5, -1, -1}));
    EXPECT_EQ(m.slots.enableModes, std::vector<int>(16, 0));
    EXPECT_EQ(m.slots.scheduleV2[0], 0);
    EXPECT_EQ(m.slots.scheduleV2[4], 9);
    EXPECT_EQ(SlotOf(m, -1).result.error, 0);
}

TEST_F(DeviceSelfCalibrationG5PlusFlatTest, ResultsOfFourModesAndTheirDates) {
    Shape(4, 4);
    EditMon([](lxsim::Monitor& m) {
        SlotOf(m, 0).resultTime = {2024, 5, 6, 7, 8};
        SlotOf(m, 1).resultTime = {0xFFFF, 5, 6, 7, 8};
        SlotOf(m, 2).resultTime = {2024, 5, 6, 7, 255};
        SlotOf(m, 3).executionTime = 9;
        SlotOf(m, 3).target.enable = 1;
    });
    lx::orvane::data::SelfCalibrationResult results;
    ASSERT_EQ(control_->getSelfCalibrationResults(results), 0);
    ASSERT_EQ(results.Items.size(), 5u);
    EXPECT_EQ(results.Items[0].Date, "2024-05-06 07:08:00");
    EXPECT_EQ(results.Items[1].Date, "");
    EXPECT_EQ(results.Items[2].Date, "");
    EXPECT_EQ(results.Items[0].UsageTime, 0u);
    EXPECT_EQ(results.Items[3].UsageTime, 9u);
    EXPECT_EQ(results.Items[3].Availability, 1u);
    EXPECT_EQ(results.Items[3].Index, 3u);
    EXPECT_TRUE(results.Items[4].StandardMode);
}

TEST_F(DeviceSelfCalibrationG5PlusFlatTest, PostProcessCases) {
    // Flavours set (and waited for) only when they differ: 7 and 8 start at 2, the others at 1.
    EditMon([](lxsim::Monitor& m) {
        for (int j : {1, 2, 7, 8}) SlotOf(m, j).target.id = kTargetPrepared;
        SlotOf(m, 2).target.enable = 1;
        SlotOf(m, 2).result.gammaIndex = 240;
        SlotOf(m, 2).result.white.Y = 100;
        SlotOf(m, 2).result.black.Y = 0.1;
    });
    lxsim::World::clearJournal();
    ASSERT_EQ(PostProcess(Configuration({ModeEntry("Calibration", 7), ModeEntry("Standard", 1),
                                         ModeEntry("Calibration", 2), ModeEntry("Standard", 8),
                                         ModeEntry("Calibration", 9, 0)})),
              0);
    lxsim::Monitor m = Mon();
    EXPECT_EQ(Calls("VoCtrlSetFlavor"), (std::vector<std::string>{"2", "1"}));  // modes 2 and 8
    EXPECT_EQ(waits_, 2 * 5 + 2);
    EXPECT_EQ(m.modes[2].flavour, 2);
    EXPECT_EQ(m.modes[8].flavour, 1);
    // The L* curve of a calibrated gamma 240 between its white and black.
    EXPECT_NEAR(m.picture[2].lut[0][255], 1.0, 1e-9);
    EXPECT_GT(m.picture[2].lut[0][1], 0.0);
    EXPECT_EQ(m.picture[2].sixColourLightness, (std::array<int32_t, 6>{}));
    // A prepared "Calibration" mode of Availability 0: 60000, enable entry 0, no settings.
    EXPECT_EQ(SlotOf(m, 7).target.id, kTargetAdopted);
    EXPECT_EQ(m.slots.enableModes[7], 1);
    EXPECT_EQ(SlotOf(m, 9).target.id, 0);  // not prepared: disabled, ID kept
    EXPECT_EQ(m.slots.enableModes[9], 0);
    EXPECT_EQ(m.picture[9].brightnessStep, 50);

    // A mode of index 15 shares the standard slot's enable entry, which StandardModeCalibration sets.
    Shape(16, 16);
    EditMon([](lxsim::Monitor& m) { SlotOf(m, 15).target.id = kTargetPrepared; });
    ASSERT_EQ(PostProcess(Configuration({ModeEntry("Calibration", 15)}, 0, 0)), 0);
    m = Mon();
    EXPECT_EQ(SlotOf(m, 15).target.id, kTargetAdopted);
    EXPECT_EQ(m.slots.enableModes[15], 0);
}

TEST_F(DeviceSelfCalibrationG5PlusFlatTest, XYZFormatIsResetOutsideDCI) {
    EditMon([](lxsim::Monitor& m) { m.supported.insert("XYZFormat"); });
    lx::ColorModeSettingsObject dci = ModeEntry("Standard", 4);
    dci.ParameterSetting.value.Gamut.Type = "Fixed";
    dci.ParameterSetting.value.Gamut.Fixed = "DCI";
    ASSERT_EQ(PostProcess(Configuration({ModeEntry("Standard", 1), dci, ModeEntry("SyncSignal", 3, 1, false)})), 0);
    const lxsim::Monitor m = Mon();
    EXPECT_EQ(m.picture[1].xyzFormat, 0);
    EXPECT_EQ(m.picture[3].xyzFormat, 0);
    EXPECT_EQ(m.picture[4].xyzFormat, 1);
}

TEST_F(DeviceSelfCalibrationG5PlusFlatTest, CalibrationModeResultCases) {
    EditMon([](lxsim::Monitor& m) {
        for (int j : {7, 8}) {
            SlotOf(m, j).target.id = kTargetAdopted;
            SlotOf(m, j).result.error = 0;
            SlotOf(m, j).result.white.Y = 100;
        }
        SlotOf(m, 8).result.gammaIndex = 240;
        SlotOf(m, 9).target.id = kTargetPrepared;
    });
    lx::CalibrationModeResult out;
    int detail = 0;
    ASSERT_EQ(control_->createCalibrationModeResult(
                  Configuration({ModeEntry("Standard", 3, 0), ModeEntry("Standard", 3, 1), ModeEntry("SyncSignal", 2),
                                 ModeEntry("Calibration", 7), ModeEntry("Calibration", 8),
                                 ModeEntry("Calibration", 9)}),
                  lx::CorrelationInfo(), out, &detail),
              0);
    EXPECT_EQ(detail, kDetailModeLeftOut);  // mode 9 prepared, not adopted
    std::vector<std::string> reported;
    for (const auto& o : out.Items) reported.push_back(o.Type.value + std::to_string(o.Index.value));
    // The later entry of index 3 counts; "SyncSignal" is reported as a standard mode.
    EXPECT_EQ(reported, (std::vector<std::string>{"Standard2", "Standard3", "Calibration7", "Calibration8"}));
    EXPECT_FALSE(out.Items[2].HasValidMeasuredBlackValue.value);  // black 0
    EXPECT_EQ(out.Items[2].ProfileData.value.RedTargetCurve.Type, "Formula");
    EXPECT_EQ(out.Items[3].ProfileData.value.RedTargetCurve.Type, "LStar");
    EXPECT_EQ(Mon().currentMode, 0);
}

}  // namespace
}  // namespace lxtest
