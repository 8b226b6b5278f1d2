// The self-correction classes over the simulated monitors: the fine-contrast G5Plus (codes 28 to
// 30 with five sub-slots) and the mode-interface PX3305 (one target slot per colour mode).
#include <algorithm>
#include <string>
#include <vector>

#include "DeviceSelfCalibrationFixture.h"
#include "device/CalibrationTargets.h"
#include "device/VoErrorException.h"

namespace lxtest {
namespace {

using lx::orvane::kVoNotSupported;
using namespace lx::orvane::device;
using lxsim::Preset;

// The calibration modes 28, 29 and 30 are the indices 7, 8 and 9 of the preset's list.
constexpr int kFirstCalibrationIndex = 7;

// Tests two self-correction classes on simulated monitors: a G5Plus kind, where codes 28 to 30
// each have five sub-slots, and a flat kind, where each colour mode owns one target slot that
// SlotOf addresses by mode index. Both refuse self-calibration's pre-process, cancel, status and
// target query, checked by ExpectUnsupportedSlots. What they do support, reading results,
// post-process and the calibration-mode result, is checked against the monitor state and the
// journal of library calls. Each fixture's SetUp asserts the class name, so a wrong class stops
// the test before it starts.
class DeviceSelfCorrectionG5PlusTest : public SelfCalibrationTest {
protected:
    void SetUp() override {
        SelfCalibrationTest::SetUp();
        Use(Preset::SelfCorrectionG5Plus, "C5", "PX2701");
        ASSERT_EQ(control_->getTypeName(), "SelfCorrectionG5Plus");
    }
};

// Flat fixture on the monitor that logs name PX3305(CF); its SetUp checks the class name as well.
class DeviceSelfCorrectionFlatTest : public SelfCalibrationTest {
protected:
    void SetUp() override {
        SelfCalibrationTest::SetUp();
        Use(Preset::SelfCorrectionFlat, "CF", "PX3305");
        ASSERT_EQ(control_->getTypeName(), "SelfCorrectionG5PlusFlat");
    }
};

// Pre-process and cancel get an empty configuration; each must return not-supported, and the
// target query must be false.
void ExpectUnsupportedSlots(lx::orvane::device::MonitorControl& control) {
    int detail = 0, a = 0, b = 0;
    const lx::orvane::data::RemoteCommand::Response command = Command(Configuration({}));
    EXPECT_EQ(control.preProcess(command, &detail), kVoNotSupported);
    EXPECT_EQ(control.cancel(command, &detail), kVoNotSupported);
    EXPECT_EQ(control.getSelfCalibrationStatus(&a, &b, &detail), kVoNotSupported);
    EXPECT_EQ(control.getSelfCalibrationStatusV5(&a, &b, &detail), kVoNotSupported);
    EXPECT_FALSE(control.hasSelfCalibrationTarget(60000, true));
}

// ---- G5Plus ----

TEST_F(DeviceSelfCorrectionG5PlusTest, ResultsHoldTheThreeCalibrationModes) {
    ExpectUnsupportedSlots(*control_);
    EditMon([](lxsim::Monitor& m) {
        SlotOf(m, 28).result.error = 0;
        SlotOf(m, 28).result.white = {};
        SlotOf(m, 28).result.white.Y = 100;
        SlotOf(m, 28).target.enable = 1;
        SlotOf(m, 28).target.id = 60000;
        SlotOf(m, 28).executionTime = 40;
        SlotOf(m, 28).resultTime = VoDateTime{2024, 5, 6, 7, 8};
        SlotOf(m, 29).result.error = 3;
    });
    lx::orvane::data::SelfCalibrationResult results;
    // The list is pre-sized to five so the check shows it is replaced rather than appended to.
    results.Items.resize(5);
    ASSERT_EQ(control_->getSelfCalibrationResults(results), 0);
    ASSERT_EQ(results.Items.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        const auto& entry = results.Items[k];
        EXPECT_FALSE(entry.StandardMode) << k;
        EXPECT_EQ(entry.Index, kFirstCalibrationIndex + k) << k;
        // No date is reported, not even for code 28, which has a result time.
        EXPECT_EQ(entry.Date, "") << k;
    }
    EXPECT_EQ(results.Items[0].TargetID, 60000u);
    EXPECT_EQ(results.Items[0].Availability, 1u);
    EXPECT_EQ(results.Items[0].UsageTime, 40u);
    ASSERT_EQ(results.Items[0].MeasurementData.Items.size(), 1u);
    // Only white is measured, reported as RGB 255, 255, 255.
    EXPECT_EQ(results.Items[0].MeasurementData.Items[0].RGB, (std::vector<uint32_t>{255, 255, 255}));
    EXPECT_EQ(results.Items[1].ResultCode, 3u);
    EXPECT_TRUE(results.Items[1].MeasurementData.Items.empty());
    // Code 30 never ran, so its result code is 0xFFFF and it has no measurements.
    EXPECT_EQ(results.Items[2].ResultCode, 0xFFFFu);
    EXPECT_TRUE(results.Items[2].MeasurementData.Items.empty());
    // Code 29's target is not enabled, so it is not available.
    EXPECT_EQ(results.Items[1].Availability, 0u);

    lxsim::World::failNext("VoCtrlGetSelfCorrectionResult", static_cast<int>(0x80000005u));
    EXPECT_EQ(control_->getSelfCalibrationResults(results), static_cast<int>(0x80000005u));
    // The injected status is returned and logged as a signed decimal.
    EXPECT_TRUE(Logged("[Error]\tPX2701(C5) Cannot get SelfCorrection result -2147483643."));
}

TEST_F(DeviceSelfCorrectionG5PlusTest, PostProcessAdoptsEverySubSlotOfTheNamedCalibrationModes) {
    EditMon([](lxsim::Monitor& m) {
        for (lxsim::SelfCalSlot& slot : m.slots.slots) {
            slot.target.enable = 1;
            slot.target.id = 61000;
            // A byte that post-process must write back exactly as it read it.
            slot.selfCorrectionTarget[20] = 0x5A;  // bytes the agent must write back as read
        }
        m.slots.enableModes.assign(16, 1);
    });
    // Index 7 is code 28, index 0 is code 32, index 12 has no code, and mode 2 is unavailable.
    const lx::MonitorConfiguration configuration = Configuration(
        {ModeEntry("Calibration", kFirstCalibrationIndex), ModeEntry("Calibration", 0), ModeEntry("Standard", 1),
         ModeEntry("Standard", 12), ModeEntry("Standard", 2, 0)},
        3, 0);
    ASSERT_EQ(PostProcess(configuration), 0);
    const lxsim::Monitor m = Mon();
    for (int sub = 0; sub < 5; ++sub) {
        EXPECT_EQ(SlotOf(m, 28, sub).target.id, 60000) << sub;
        EXPECT_EQ(SlotOf(m, 28, sub).target.enable, 0) << sub;
        EXPECT_EQ(SlotOf(m, 28, sub).selfCorrectionTarget[20], 0x5A) << sub;
        // Code 29 was not named, so it keeps the prepared mark.
        EXPECT_EQ(SlotOf(m, 29, sub).target.id, 61000) << sub;
    }
    // Code 28's entry is cleared, code 29's kept, and the standard entry 15 cleared.
    EXPECT_EQ(m.slots.enableModes[0], 0);
    EXPECT_EQ(m.slots.enableModes[1], 1);
    EXPECT_EQ(m.slots.enableModes[15], 0);
    // Code 32 ("Calibration" outside 28..30) and the standard mode are named and saved; index 12
    // has no code and is passed over.
    EXPECT_EQ(m.modes[0].name, "Mode0");
    EXPECT_EQ(m.modes[1].name, "Mode1");
    // Four saves, each with argument "1".
    EXPECT_EQ(Calls("VoCtrlSave"), std::vector<std::string>(4, "1"));
    // Only mode 2, the unavailable one, is marked as skipped.
    EXPECT_EQ(m.skipTable[0], (std::vector<int>{0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
    // This class leaves the key lock at 0.
    EXPECT_EQ(m.keyLock, 0);
    const SelfCalibrationScheduleRecord schedule = MakeSelfCalibrationSchedule(configuration.SelfCalibrationSchedule.value);
    // The schedule written matches the record built from the configuration's schedule.
    EXPECT_TRUE(std::equal(schedule.begin(), schedule.end(), m.slots.schedule.begin()));
    // The standard modes got their settings after a switch; the code 32 entry did not.
    const std::vector<std::string> switches = Calls("VoCtrlSetFineContrast");
    EXPECT_NE(std::find(switches.begin(), switches.end(), "19"), switches.end());
    EXPECT_EQ(std::find(switches.begin(), switches.end(), "32"), switches.end());

    // Five sub-slots are written whatever the monitor has: with three the fourth fails.
    EditMon([](lxsim::Monitor& mon) { mon.selfIndexCount = 3; });
    lxsim::World::clearJournal();
    EXPECT_NE(PostProcess(Configuration({ModeEntry("Calibration", kFirstCalibrationIndex + 1)})), 0);
    // Only the three existing sub-slots are written before the fourth write fails.
    EXPECT_EQ(Calls("VoCtrlSetSelfCorrectionTarget").size(), 3u);
    EXPECT_NE(LogText().find("[Error]\tPX2701(C5) Failed to execute post process "), std::string::npos);
}

TEST_F(DeviceSelfCorrectionG5PlusTest, CalibrationModeResultListsTheStandardModesBeforeTheLastThreeCodes) {
    struct Case {
        const char* name;
        std::vector<int> codes;
        std::vector<unsigned> listed;
    } cases[] = {
        {"three codes", {28, 29, 30}, {}},
        {"eight codes", {32, 4, 19, 18, 20, 28, 29, 30}, {0, 1, 2, 3, 4}},
    };
    std::vector<lx::ColorModeSettingsObject> entries;
    // Eight entries on indices 0 to 7; index 3 is named "Calibration".
    for (unsigned i = 0; i < 8; ++i) entries.push_back(ModeEntry(i == 3 ? "Calibration" : "Standard", i));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditMon([&](lxsim::Monitor& m) {
            m.modes.clear();
            // Each mode gets its code and a name built from it.
            for (int code : c.codes) m.modes.push_back({code, "M" + std::to_string(code), 1});
            m.currentMode = 0;
        });
        lx::CalibrationModeResult out;
        ASSERT_EQ(control_->createCalibrationModeResult(Configuration(entries), lx::CorrelationInfo(), out, nullptr), 0);
        std::vector<unsigned> listed;
        for (const auto& o : out.Items) {
            listed.push_back(o.Index.value);
            EXPECT_EQ(o.Type.value, "Standard");
        }
        EXPECT_EQ(listed, c.listed);
    }
}

// ---- Flat ----

TEST_F(DeviceSelfCorrectionFlatTest, ResultsHoldEveryModeAndTheStandardModeLast) {
    ExpectUnsupportedSlots(*control_);
    EditMon([](lxsim::Monitor& m) {
        // Three modes give three items plus the standard item, four in all.
        m.modes.resize(3);
        // Standard entry 15 is set, and the standard item reports availability 1.
        m.slots.enableModes[15] = 1;
        SlotOf(m, 0).result.error = 0;
        SlotOf(m, 1).target.enable = 1;
        SlotOf(m, -1).result.error = 0;
        SlotOf(m, -1).executionTime = 77;
    });
    lx::orvane::data::SelfCalibrationResult results;
    ASSERT_EQ(control_->getSelfCalibrationResults(results), 0);
    ASSERT_EQ(results.Items.size(), 4u);
    // Mode 0 has a result with only white; mode 1 is enabled but has no result, so no
    // measurements.
    EXPECT_EQ(results.Items[0].MeasurementData.Items.size(), 1u);
    EXPECT_EQ(results.Items[1].Index, 1u);
    EXPECT_EQ(results.Items[1].Availability, 1u);
    EXPECT_TRUE(results.Items[1].MeasurementData.Items.empty());
    const auto& standard = results.Items.back();
    EXPECT_TRUE(standard.StandardMode);
    EXPECT_EQ(standard.Availability, 1u);
    EXPECT_EQ(standard.UsageTime, 77u);
    EXPECT_EQ(standard.ResultCode, 0u);
    EXPECT_TRUE(standard.MeasurementData.Items.empty());
}

TEST_F(DeviceSelfCorrectionFlatTest, PostProcessAdoptsEveryTargetAndAppliesTheOtherModes) {
    EditMon([](lxsim::Monitor& m) {
        for (lxsim::SelfCalSlot& slot : m.slots.slots) slot.target.enable = 1;
        m.slots.enableModes.assign(16, 1);
        m.usageHours = 4321;
        // Every pairing starts unset, so the check below shows post-process writing it.
        m.slots.pairing.assign(m.slots.pairing.size(), -1);
    });
    std::vector<lx::ColorModeSettingsObject> entries = {ModeEntry("Calibration", 7), ModeEntry("Standard", 1),
                                                        ModeEntry("Standard", 2, 0, false), ModeEntry("SyncSignal", 3)};
    ASSERT_EQ(PostProcess(Configuration(entries, 1, 1)), 0);
    const lxsim::Monitor m = Mon();
    // The named modes 7, 1, 2 and 3, and slots 10 and 11, are adopted and disabled, while slot 0
    // keeps its enable.
    for (int i : {7, 1, 2, 3, 10, 11}) {
        EXPECT_EQ(SlotOf(m, i).target.id, 60000) << i;
        EXPECT_EQ(SlotOf(m, i).target.enable, 0) << i;
    }
    EXPECT_EQ(SlotOf(m, 0).target.enable, 1);
    // Entries 2, 7, 10 and 11 are cleared; entry 15 stays set.
    const std::vector<int> enable = {1, 1, 0, 1, 1, 1, 1, 0, 1, 1, 0, 0, 1, 1, 1, 1};
    EXPECT_EQ(m.slots.enableModes, enable);
    std::vector<int> pairing;
    // Twelve pairings: slots 0 to 9 pair with modes of the same index, 10 and 11 with none.
    for (int j = 0; j < 12; ++j) pairing.push_back(j < 10 ? j : -1);
    EXPECT_EQ(m.slots.pairing, pairing);
    // The calibration mode gets flavour 2, the SyncSignal mode flavour 1.
    EXPECT_EQ(m.modes[7].flavour, 2);
    EXPECT_EQ(m.modes[3].flavour, 1);
    // The second pass applies and saves only the other modes with a setting.
    EXPECT_EQ(Calls("VoCtrlSave"), (std::vector<std::string>{"1", "1"}));
    // The monitor's usage hours become the standard slot's execution time.
    EXPECT_EQ(SlotOf(m, -1).executionTime, 4321);
    // This class sets the key lock, once.
    EXPECT_EQ(m.keyLock, 1);
    const SelfCalibrationScheduleRecord schedule = MakeSelfCalibrationSchedule(Configuration({}).SelfCalibrationSchedule.value);
    EXPECT_TRUE(std::equal(schedule.begin(), schedule.end(), m.slots.schedule.begin()));

    // Entry 15 stays the standard mode's: a mode of index 15 does not set it, 16 has none.
    EditMon([](lxsim::Monitor& mon) {
        while (mon.modes.size() < 17) mon.modes.push_back({static_cast<int>(mon.modes.size()), "More", 1});
        mon.selfTargetCount = 17;
        mon.slots.enableModes.assign(16, 1);
    });
    // Mode 15 clears nothing and mode 16 has no entry, so entry 15 is cleared by the standard
    // mode's rule and entry 14 stays 1.
    ASSERT_EQ(PostProcess(Configuration({ModeEntry("Standard", 15), ModeEntry("Standard", 16)}, 0, 0)), 0);
    EXPECT_EQ(Mon().slots.enableModes[15], 0);
    EXPECT_EQ(Mon().slots.enableModes[14], 1);

    lxsim::World::failNext("VoCtrlGetUsageTime", static_cast<int>(0x80000005u));
    // A failed usage-time read ends post-process with that status.
    EXPECT_EQ(PostProcess(Configuration(entries)), static_cast<int>(0x80000005u));
}

TEST_F(DeviceSelfCorrectionFlatTest, CalibrationModeResultLeavesCalibrationOutAndListsTheRestAsStandard) {
    // Index 2 appears as SyncSignal and then as an unavailable Standard; index 4 is unavailable.
    std::vector<lx::ColorModeSettingsObject> entries = {ModeEntry("Calibration", 7), ModeEntry("SyncSignal", 2),
                                                        ModeEntry("Standard", 1), ModeEntry("Standard", 4, 0),
                                                        ModeEntry("Standard", 2, 0)};
    lx::CalibrationModeResult out;
    ASSERT_EQ(control_->createCalibrationModeResult(Configuration(entries), lx::CorrelationInfo(), out, nullptr), 0);
    std::vector<std::string> listed;
    for (const auto& o : out.Items) listed.push_back(o.Type.value + ":" + std::to_string(o.Index.value));
    // Index 2's last entry is not available.
    EXPECT_EQ(listed, (std::vector<std::string>{"Standard:1"}));
    entries.pop_back();
    out.Items.clear();
    ASSERT_EQ(control_->createCalibrationModeResult(Configuration(entries), lx::CorrelationInfo(), out, nullptr), 0);
    listed.clear();
    for (const auto& o : out.Items) listed.push_back(o.Type.value + ":" + std::to_string(o.Index.value));
    // With the unavailable entry gone, index 2's last entry is the SyncSignal one, listed as
    // Standard:2.
    EXPECT_EQ(listed, (std::vector<std::string>{"Standard:1", "Standard:2"}));
}

}  // namespace
}  // namespace lxtest
