// Self-calibration through the V5 objects, over the simulated PX3306: a whole job per outcome,
// the handles on every path, the status, the cancel, the results and the calibration-mode result.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "DeviceSelfCalibrationFixture.h"
#include "device/CalibrationTargets.h"
#include "device/MonitorControlSelfCalibrationSelfV5.h"
#include "device/SelfCalibrationCore.h"
#include "device/VoErrorException.h"

namespace lxtest {
namespace {

using lx::orvane::kVoFailure;
using namespace lx::orvane::device;
using lxsim::Preset;

// Serial and product the simulated monitor is registered under; every World call and the expected
// log prefix "PX3306(V5)" are built from these two values.
constexpr const char* kSerial = "V5";
constexpr const char* kProduct = "PX3306";
// kModes is the number of colour-mode items the results hold before the standard item, and the
// count of targets that post-process and cancel pair with themselves; kTargets is the length of
// the pairing table, so targets 10 and 11 stay unpaired at -1.
constexpr int kModes = 10;
constexpr int kTargets = 12;

// The job of these tests: two calibration modes (7, 8), a standard mode with its setting (1), a
// sync-signal mode (2) and a mode taken off the menu (4).
std::vector<lx::ColorModeSettingsObject> JobEntries() {
    // The calibration entries come first, so Items[0] of the configuration is mode 7's entry,
    // which the clipping test further down relies on when it edits that item and then reads
    // Find(out, 7).
    std::vector<lx::ColorModeSettingsObject> entries = {ModeEntry("Calibration", 7), ModeEntry("Calibration", 8),
                                                        ModeEntry("Standard", 1), ModeEntry("SyncSignal", 2),
                                                        ModeEntry("Standard", 4, 0)};
    return entries;
}

// Fixture that puts every test on the V5 preset: SetUp registers the simulated monitor and asserts
// that the control object chosen for it is the V5 self-calibration type, so a preset mismatch
// stops the test before its body runs.
class DeviceSelfV5Test : public SelfCalibrationTest {
protected:
    void SetUp() override {
        SelfCalibrationTest::SetUp();
        Use(Preset::SelfCalibrationV5, kSerial, kProduct);
        ASSERT_EQ(control_->getTypeName(), "SelfCalibrationSelfV5");
    }
    // The return code and the three out-values of one V5 status read, kept as plain ints so each
    // case can compare them field by field.
    struct StatusV5 {
        int rc, status, error, detail;
    };
    StatusV5 ReadStatusV5() {
        // Value-initialised, so any out-value the call leaves unwritten reads as zero rather than
        // garbage.
        StatusV5 s{};
        s.rc = control_->getSelfCalibrationStatusV5(&s.status, &s.error, &s.detail);
        return s;
    }
    // A new monitor in place of the old one (the control object stays).
    void Fresh() {
        // Replacing the monitor resets slots, modes and targets between cases; the failures and
        // journal are cleared after it, so neither an injected failure nor a recorded call from an
        // earlier case counts in the next one.
        Add(Preset::SelfCalibrationV5, kSerial, kProduct);
        lxsim::World::clearFailures();
        lxsim::World::clearJournal();
    }
    // Every slot's target carries the ID (the standard slot's aside).
    void MarkAll(uint16_t id) {
        // Writes slots 0 to selfTargetCount-1 only, which is enough to make every target look
        // adopted or prepared for the probe-based checks.
        EditMon([&](lxsim::Monitor& m) {
            for (int j = 0; j < m.selfTargetCount; ++j) SlotOf(m, j).target.id = id;
        });
    }
};

// ---- A whole job ----

TEST_F(DeviceSelfV5Test, AJobIsPreparedRunAdoptedAndReported) {
    // run says whether the simulated calibration runs between pre- and post-process, errorOfMode8
    // injects that error into slot 8's outcome, and status and errorNumber are what the final V5
    // status read must return.
    struct Case {
        const char* name;
        bool run;
        int errorOfMode8;
        int status, errorNumber;
    } cases[] = {
        {"all adopted", true, 0, 0, 0},
        {"one mode with error 5", true, 5, 0x40000003, 5},
        {"not executed", false, 0, 0x40000002, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts on a new monitor set to mode 4, the mode the job takes off the menu, so
        // post-process has to move the monitor away from it.
        Fresh();
        EditMon([](lxsim::Monitor& m) { m.currentMode = 4; });
        const lx::MonitorConfiguration configuration = Configuration(JobEntries(), 2, 1);

        int detail = -1;
        // detail starts at -1 so the check proves pre-process wrote it.
        ASSERT_EQ(PreProcess(configuration, &detail), 0);
        EXPECT_EQ(detail, 0);
        lxsim::Monitor m = Mon();
        // After preparation every job mode's target holds 61000 and its result error, with the
        // standard slot's (-1), is reset to -1; slot 0 is not in the job and keeps target 0.
        for (int i : {7, 8, 1, 2, 4}) EXPECT_EQ(SlotOf(m, i).target.id, 61000) << i;
        for (int i : {7, 8, 1, 2, 4, -1}) EXPECT_EQ(SlotOf(m, i).result.error, -1) << i;
        EXPECT_EQ(SlotOf(m, 0).target.id, 0);
        // Only the calibration modes carry a target setting; the standard mode is always on.
        EXPECT_EQ(m.slots.targetEnableMask, (1u << 7) | (1u << 8) | (1u << 15));
        // Preparation unpairs all 12 targets; post-process pairs them again.
        EXPECT_EQ(m.slots.pairing, std::vector<int>(kTargets, -1));
        // Calibration slot 7 and the standard slot get kForceDate as result time, while standard
        // mode 1's slot time is left untouched.
        EXPECT_TRUE(SameTime(SlotOf(m, 7).resultTime, kForceDate));
        EXPECT_TRUE(SameTime(SlotOf(m, -1).resultTime, kForceDate));
        EXPECT_TRUE(NeverWritten(SlotOf(m, 1).resultTime));
        // The scheduleV2 bytes on the monitor must equal, byte for byte, the record built from the
        // configuration's schedule value.
        const SelfCalibrationScheduleV2Record schedule =
            MakeSelfCalibrationScheduleV2(configuration.SelfCalibrationSchedule.value);
        EXPECT_TRUE(std::equal(schedule.begin(), schedule.end(), m.slots.scheduleV2.begin()));

        if (c.run) {
            lxsim::SelfCalibrationOutcome outcome;
            // The default outcome carries no slot errors; only the error case sets one, on slot 8.
            if (c.errorOfMode8) outcome.slotErrors[8] = c.errorOfMode8;
            EXPECT_EQ(lxsim::World::runSelfCalibration(kSerial, kProduct, outcome), 2);
        }
        // Journal and waits_ are reset here so the Calls and waits checks below count the
        // post-process alone.
        lxsim::World::clearJournal();
        waits_ = 0;
        ASSERT_EQ(PostProcess(configuration), 0);
        m = Mon();
        // In every case, including the one where nothing ran, post-process moves all job targets
        // from 61000 to 60000.
        for (int i : {7, 8, 1, 2, 4}) EXPECT_EQ(SlotOf(m, i).target.id, 60000) << i;
        EXPECT_EQ(m.slots.targetEnableMask, (1u << 7) | (1u << 8) | (1u << 15));
        std::vector<int> pairing;
        // Targets 0 to 9 pair with themselves; 10 and 11 stay -1.
        for (int j = 0; j < kTargets; ++j) pairing.push_back(j < kModes ? j : -1);
        EXPECT_EQ(m.slots.pairing, pairing);
        EXPECT_EQ(m.keyLock, 2);
        // Every skipTable row is the same ten flags with only index 4 set, so mode 4 is skipped in
        // all of them.
        EXPECT_EQ(m.skipTable, std::vector<std::vector<int>>(m.skipTable.size(),
                                                              {0, 0, 0, 0, 1, 0, 0, 0, 0, 0}));
        // Each mode type ends with its own flavour (calibration 2, standard 1, sync signal 5), and
        // mode 8 keeps the name "Mode8".
        EXPECT_EQ(m.modes[7].flavour, 2);
        EXPECT_EQ(m.modes[1].flavour, 1);
        EXPECT_EQ(m.modes[2].flavour, 5);
        EXPECT_EQ(m.modes[8].name, "Mode8");
        // Save(0) after each calibration mode, Save(1) after every mode.
        EXPECT_EQ(Calls("VoCtrlSave"), (std::vector<std::string>{"0", "1", "0", "1", "1", "1", "1"}));
        // The adopted results' settings reach both calibration modes.
        EXPECT_EQ(Calls("VoCtrlSetFrontLUT").size(), 2u);
        EXPECT_EQ(lxsim::World::liveHandles(), 0);
        // It was in mode 4, which is skipped now: the next one up.
        EXPECT_EQ(m.currentMode, 5);
        // Two switches per mode, the sync-signal mode's flavour change.
        EXPECT_GE(waits_, 10);

        // The same post-process again (the command names 5 of the 12 targets) changes nothing the
        // first adopted: both calibration modes stay enabled.
        const std::string adopted = Dump(m);
        ASSERT_EQ(PostProcess(configuration), 0);
        EXPECT_EQ(Dump(Mon()), adopted);
        EXPECT_EQ(lxsim::World::liveHandles(), 0);

        // The status is read after both post-processes, and detail is 0 in every case.
        const StatusV5 status = ReadStatusV5();
        EXPECT_EQ(status.rc, 0);
        EXPECT_EQ(status.status, c.status);
        EXPECT_EQ(status.error, c.errorNumber);
        EXPECT_EQ(status.detail, 0);
    }
}

TEST_F(DeviceSelfV5Test, PostProcessOverAnAdoptedJobOrNoTargetsCallsNothingAfterTheProbe) {
    // The only functions a post-process over an already adopted job may call: the target count,
    // selecting each target, fetching its category-0 target, reading its ID and releasing it.
    const std::set<std::string> probe = {"VoCtrlGetSelfTargetCount", "VoCtrlSetSelfTargetIndex",
                                         "VoCtrlGetCurrentSelfCalTargetV5Category0",
                                         "VoCtrlSelfCalTargetV5GetIDInt16", "VoCtrlReleaseSelfCalTargetV5"};
    const lx::MonitorConfiguration configuration = Configuration(JobEntries(), 2, 1);
    // 60000 is the ID post-process writes to adopted targets, so every target now looks adopted.
    MarkAll(60000);
    EXPECT_EQ(PostProcess(configuration), 0);
    // Any journal entry outside the probe set, a write or a save for instance, fails the check and
    // is printed.
    for (const std::string& f : Functions()) EXPECT_TRUE(probe.count(f)) << f;
    EXPECT_EQ(lxsim::World::liveHandles(), 0);

    // With no targets, the count is the only call made.
    EditMon([](lxsim::Monitor& m) { m.selfTargetCount = 0; });
    lxsim::World::clearJournal();
    EXPECT_EQ(PostProcess(configuration), 0);
    EXPECT_EQ(Functions(), std::vector<std::string>{"VoCtrlGetSelfTargetCount"});
}

// ---- Handles ----

TEST_F(DeviceSelfV5Test, AFailedHandleCallLeavesNoHandleAndFailsTheOperation) {
    // Which control operation runs once the failure is armed.
    enum Op { Pre, Post, Results, Cancel, Status, ModeResult };
    struct Case {
        const char* name;
        Op op;
        const char* function;
        // The failure code injected into function, which the operation must hand back unchanged.
        int rc;
    } cases[] = {
        {"pre-process: no new target", Pre, "VoCtrlCreateSelfCalTargetV5", kVoFailure},
        {"pre-process: no category-0 target", Pre, "VoCtrlGetCurrentSelfCalTargetV5Category0", kVoFailure},
        {"pre-process: no new result", Pre, "VoCtrlCreateSelfCalResultV5", kVoFailure},
        {"post-process: no result", Post, "VoCtrlGetCurrentSelfCalResultV5", kVoFailure},
        {"post-process: no result setting", Post, "VoCtrlGetCurrentSelfCalResultSettingV5", kVoFailure},
        {"results: no result", Results, "VoCtrlGetCurrentSelfCalResultV5", kVoFailure},
        {"results: no target", Results, "VoCtrlGetCurrentSelfCalTargetV5", kVoFailure},
        {"results: failed ID read", Results, "VoCtrlSelfCalTargetV5GetIDInt16", static_cast<int>(0x80000005u)},
        {"cancel: no target", Cancel, "VoCtrlGetCurrentSelfCalTargetV5Category0", kVoFailure},
        {"status: no result", Status, "VoCtrlGetCurrentSelfCalResultV5", kVoFailure},
        {"calibration-mode result: no result", ModeResult, "VoCtrlGetCurrentSelfCalResultV5", kVoFailure},
    };
    const lx::MonitorConfiguration configuration = Configuration(JobEntries(), 0, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts on a new monitor, prepares and runs the job; the calibration-mode
        // result is built from an adopted job, so that case also post-processes first.
        Fresh();
        ASSERT_EQ(PreProcess(configuration), 0);
        lxsim::World::runSelfCalibration(kSerial, kProduct);
        if (c.op == ModeResult) {
            ASSERT_EQ(PostProcess(configuration), 0);
        }
        if (c.op == Status) EditMon([](lxsim::Monitor& m) { m.slots.targetEnableMask = 1u << 15; });
        // The cancel's probe over every target answers "none adopted" with the same failure.
        if (c.op == Cancel) lxsim::World::failAlways(c.function, c.rc);
        else lxsim::World::failNext(c.function, c.rc);
        // a and b receive the status and error number in the Status case.
        int rc = 0, detail = 0, a = 0, b = 0;
        lx::orvane::data::SelfCalibrationResult results;
        lx::CalibrationModeResult modes;
        switch (c.op) {
        case Pre: rc = PreProcess(configuration, &detail); break;
        case Post: rc = PostProcess(configuration); break;
        case Results: rc = control_->getSelfCalibrationResults(results); break;
        case Cancel: rc = control_->cancel(Command(configuration), &detail); break;
        case Status: rc = control_->getSelfCalibrationStatusV5(&a, &b, &detail); break;
        case ModeResult:
            rc = control_->createCalibrationModeResult(configuration, lx::CorrelationInfo(), modes, &detail);
            break;
        }
        // Whatever the operation, the injected code comes back and no handle is left open.
        EXPECT_EQ(rc, c.rc);
        EXPECT_EQ(lxsim::World::liveHandles(), 0);
        // Clears the cancel case's failAlways so it cannot reach later cases.
        lxsim::World::clearFailures();
    }

    // Where the answer is a truth value, a failure is "no".
    for (const char* function : {"VoCtrlGetCurrentSelfCalTargetV5Category0", "VoCtrlSelfCalTargetV5GetIDInt16",
                                 "VoCtrlSetSelfTargetIndex"}) {
        // Re-marked on each pass so the second check really has an adopted target to find.
        MarkAll(60000);
        lxsim::World::failNext(function, kVoFailure);
        // One failed call makes the check answer false; the next check, with no failure left
        // armed, answers true, so the failure does not stick.
        EXPECT_FALSE(control_->hasSelfCalibrationTarget(60000, true)) << function;
        EXPECT_TRUE(control_->hasSelfCalibrationTarget(60000, true)) << function;
        EXPECT_EQ(lxsim::World::liveHandles(), 0) << function;
    }
    // The pre-process failure and the failed ID read each leave an error line carrying the code as
    // a signed int.
    EXPECT_TRUE(Logged("[Error]\tPX3306(V5) Failed to execute pre process -2147483648."));
    EXPECT_TRUE(Logged("[Error]\tPX3306(V5) Cannot get SelfCalibration result -2147483643."));
}

// ---- Status ----

TEST_F(DeviceSelfV5Test, StatusOfTheEnabledSlots) {
    // Bit i of mask enables mode slot i and bit 15 the standard slot; slot -1 in errors is the
    // standard slot, and firstTargetId is written to slot 0's target.
    struct Case {
        const char* name;
        uint16_t mask;
        std::vector<std::pair<int, int>> errors;  // slot, error
        uint16_t firstTargetId;
        int status, errorNumber, detail;
    } cases[] = {
        {"no enabled slot", 0, {{3, 5}, {-1, -1}}, 0, 0, 0, 0},
        {"standard not executed", 1u << 15, {{-1, -1}}, 0, 0x40000002, 0, 0},
        {"one mode with error 5", (1u << 3) | (1u << 4), {{3, 5}, {4, 0}}, 0, 0x40000003, 5, 0},
        {"errors 3 then 7", (1u << 3) | (1u << 5), {{3, 3}, {5, 7}}, 0, 0x40000003, 3, 0},
        {"the last still -1", (1u << 3) | (1u << 15), {{3, 5}, {-1, -1}}, 0, 0x40000002, 0, 0},
        {"all calibrated", (1u << 3) | (1u << 15), {{3, 0}, {-1, 0}}, 0, 0, 0, 0},
        {"adopted", (1u << 3), {{3, 5}}, 60000, 0x40000004, 0, 70002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditMon([&](lxsim::Monitor& m) {
            m.slots.targetEnableMask = c.mask;
            // Every slot error is reset to 0 first, so only the listed ones differ, and slot 0's
            // target is rewritten in every case.
            for (lxsim::SelfCalSlot& slot : m.slots.slots) slot.result.error = 0;
            for (const auto& [slot, error] : c.errors) SlotOf(m, slot).result.error = error;
            SlotOf(m, 0).target.id = c.firstTargetId;
        });
        const StatusV5 s = ReadStatusV5();
        EXPECT_EQ(s.rc, 0);
        EXPECT_EQ(s.status, c.status);
        EXPECT_EQ(s.error, c.errorNumber);
        EXPECT_EQ(s.detail, c.detail);
    }
}

// ---- Cancel ----

TEST_F(DeviceSelfV5Test, CancelWithdrawsThePreparedJobUnlessOneIsAdopted) {
    const lx::MonitorConfiguration configuration = Configuration(JobEntries(), 0, 1);
    ASSERT_EQ(PreProcess(configuration), 0);
    // One adopted target (60000) is enough for cancel to leave the job alone: it returns 0 with
    // detail 70002 and writes nothing.
    EditMon([](lxsim::Monitor& m) { SlotOf(m, 9).target.id = 60000; });
    lxsim::World::clearJournal();
    int detail = 0;
    EXPECT_EQ(control_->cancel(Command(configuration), &detail), 0);
    EXPECT_EQ(detail, 70002);
    EXPECT_TRUE(Writes().empty());

    EditMon([](lxsim::Monitor& m) {
        SlotOf(m, 9).target.id = 0;
        // Bytes 0 to 19 get the values 8 to 27, so the checks below can tell which bytes cancel
        // clears and which it keeps.
        for (int k = 8; k < 28; ++k) m.slots.scheduleV2[static_cast<size_t>(k - 8)] = static_cast<uint8_t>(k);
    });
    const std::array<uint8_t, 28> scheduleBefore = Mon().slots.scheduleV2;
    std::time_t before = 0, after = 0;
    {
        // In POSIX TZ syntax "UTC-3" is three hours ahead of UTC; tzset makes the C library read
        // it now, and the second tzset after the block re-reads TZ once the scoped variable has
        // gone.
        ScopedEnv zone("TZ", "UTC-3");
        tzset();
        // before and after bracket the call, so the stamped time must match one of them to the
        // minute even if the minute rolls over during the cancel.
        before = std::time(nullptr);
        EXPECT_EQ(control_->cancel(Command(configuration), &detail), 0);
        after = std::time(nullptr);
    }
    tzset();
    EXPECT_EQ(detail, 0);
    const lxsim::Monitor m = Mon();
    // The real cancel sets all 12 targets to 62000, clears the standard result error, pairs
    // targets 0 to 9 again and disables every slot.
    for (int j = 0; j < kTargets; ++j) EXPECT_EQ(SlotOf(m, j).target.id, 62000) << j;
    EXPECT_EQ(SlotOf(m, -1).result.error, 0);
    // The present time in the zone (UTC+3), to the minute.
    auto zoneTime = [](std::time_t t) {
        // Adding three hours and breaking the value down as UTC gives the zone's local time
        // without depending on the process zone; tm_year counts from 1900 and tm_mon from 0, hence
        // the +1900 and +1.
        std::tm tm{};
        const std::time_t shifted = t + 3 * 3600;
        gmtime_r(&shifted, &tm);
        return VoDateTime{static_cast<uint16_t>(tm.tm_year + 1900), static_cast<uint8_t>(tm.tm_mon + 1),
                          static_cast<uint8_t>(tm.tm_mday), static_cast<uint8_t>(tm.tm_hour),
                          static_cast<uint8_t>(tm.tm_min)};
    };
    const VoDateTime& t = SlotOf(m, -1).resultTime;
    EXPECT_TRUE(SameTime(t, zoneTime(before)) || SameTime(t, zoneTime(after)));
    std::vector<int> pairing;
    for (int j = 0; j < kTargets; ++j) pairing.push_back(j < kModes ? j : -1);
    EXPECT_EQ(m.slots.pairing, pairing);
    EXPECT_EQ(m.slots.targetEnableMask, 0);
    // Cancel zeroes the first four schedule bytes and leaves the other 24 as they were.
    EXPECT_TRUE(std::all_of(m.slots.scheduleV2.begin(), m.slots.scheduleV2.begin() + 4, [](uint8_t b) { return b == 0; }));
    EXPECT_TRUE(std::equal(m.slots.scheduleV2.begin() + 4, m.slots.scheduleV2.end(), scheduleBefore.begin() + 4));
    EXPECT_EQ(lxsim::World::liveHandles(), 0);
}

// ---- Results ----

TEST_F(DeviceSelfV5Test, ResultsHoldEveryModeAndTheStandardModeLast) {
    EditMon([](lxsim::Monitor& m) {
        // Modes 0 and 2 and the standard slot are enabled; slot 0 gets a full result, slot 1 an
        // error of 5 and an execution time of -1.
        m.slots.targetEnableMask = (1u << 0) | (1u << 2) | (1u << 15);
        for (lxsim::SelfCalSlot& slot : m.slots.slots) slot.result.error = 0;
        SlotOf(m, 0).result.white.X = 95.0;
        SlotOf(m, 0).resultTime = VoDateTime{2024, 5, 6, 7, 8};
        SlotOf(m, 0).executionTime = 12;
        SlotOf(m, 0).target.id = 60000;
        SlotOf(m, 1).result.error = 5;
        SlotOf(m, 1).executionTime = -1;
        SlotOf(m, -1).result.error = 0;
    });
    lx::orvane::data::SelfCalibrationResult results;
    // Pre-sized to 3 items, so the size check below proves the call replaces the list rather than
    // appending to it.
    results.Items.resize(3);
    ASSERT_EQ(control_->getSelfCalibrationResults(results), 0);
    // One item per mode plus the standard item: 10 + 1 = 11.
    ASSERT_EQ(results.Items.size(), static_cast<size_t>(kModes + 1));
    const auto& first = results.Items[0];
    EXPECT_FALSE(first.StandardMode);
    EXPECT_EQ(first.Index, 0u);
    EXPECT_EQ(first.TargetID, 60000u);
    EXPECT_EQ(first.Availability, 1u);
    // resultTime {2024, 5, 6, 7, 8} is formatted as year-month-day hour:minute with seconds always
    // 00, since VoDateTime carries none.
    EXPECT_EQ(first.Date, "2024-05-06 07:08:00");
    EXPECT_EQ(first.UsageTime, 12u);
    ASSERT_EQ(first.MeasurementData.Items.size(), 4u);
    // Slot 0 has four measurement items, the first at full white, 255, 255, 255.
    EXPECT_EQ(first.MeasurementData.Items[0].RGB, (std::vector<uint32_t>{255, 255, 255}));
    const auto& second = results.Items[1];
    // Slot 1 reports its error 5 as result code, no measurements, an empty date, usage time 0 in
    // place of -1, and is unavailable since bit 1 is clear; item 2 is available through bit 2.
    EXPECT_EQ(second.ResultCode, 5u);
    EXPECT_TRUE(second.MeasurementData.Items.empty());
    EXPECT_EQ(second.Date, "");
    EXPECT_EQ(second.UsageTime, 0u);
    EXPECT_EQ(second.Availability, 0u);
    EXPECT_EQ(results.Items[2].Availability, 1u);
    const auto& standard = results.Items.back();
    EXPECT_TRUE(standard.StandardMode);
    EXPECT_EQ(standard.Availability, 1u);
    EXPECT_TRUE(standard.MeasurementData.Items.empty());
    EXPECT_EQ(lxsim::World::liveHandles(), 0);

    // A colour mode of index 10 or more has no enable flag: never available.
    EditMon([](lxsim::Monitor& m) {
        // Adds mode 10 and sets all 16 bits: item 9 is available, while item 10, the new mode, is
        // not; 11 modes plus the standard item make 12.
        m.modes.push_back({10, "Extra", 1});
        m.slots.targetEnableMask = 0xFFFF;
    });
    ASSERT_EQ(control_->getSelfCalibrationResults(results), 0);
    ASSERT_EQ(results.Items.size(), static_cast<size_t>(kModes + 2));
    EXPECT_EQ(results.Items[9].Availability, 1u);
    EXPECT_EQ(results.Items[10].Availability, 0u);
}

// ---- Calibration-mode result ----

class DeviceSelfV5ModeResultTest : public DeviceSelfV5Test {
protected:
    // The job of JobEntries, run and adopted.
    void SetUp() override {
        // Runs the whole job once; each test then edits the monitor or the configuration and
        // builds the result again.
        DeviceSelfV5Test::SetUp();
        configuration_ = Configuration(JobEntries(), 0, 1);
        ASSERT_EQ(PreProcess(configuration_), 0);
        ASSERT_EQ(lxsim::World::runSelfCalibration(kSerial, kProduct), 2);
        ASSERT_EQ(PostProcess(configuration_), 0);
    }
    int Build(lx::CalibrationModeResult& out, int* detail) {
        return control_->createCalibrationModeResult(configuration_, lx::CorrelationInfo(), out, detail);
    }
    // Returns the first item with that index, or null; callers assert non-null before
    // dereferencing.
    static const lx::CalibrationModeResultObject* Find(const lx::CalibrationModeResult& out, unsigned index) {
        for (const auto& o : out.Items)
            if (o.Index.value == index) return &o;
        return nullptr;
    }
    lx::MonitorConfiguration configuration_;
};

TEST_F(DeviceSelfV5ModeResultTest, ListsTheAdoptedAndTheOtherAvailableModes) {
    // 61000 is the ID pre-process leaves, so mode 8 no longer counts as adopted; the build then
    // answers detail 70005.
    EditMon([](lxsim::Monitor& m) { SlotOf(m, 8).target.id = 61000; });
    lx::CalibrationModeResult out;
    int detail = 0;
    ASSERT_EQ(Build(out, &detail), 0);
    EXPECT_EQ(detail, 70005);
    std::vector<std::string> listed;
    for (const auto& o : out.Items) listed.push_back(o.Type.value + ":" + std::to_string(o.Index.value));
    // 8 is not adopted, 4 is not available, the others have no entry.
    EXPECT_EQ(listed, (std::vector<std::string>{"Standard:1", "SyncSignal:2", "Calibration:7"}));
    const lx::CalibrationModeResultObject* calibrated = Find(out, 7);
    ASSERT_NE(calibrated, nullptr);
    EXPECT_TRUE(calibrated->ProfileData.isSet);
    // The adopted calibration mode carries five measurement items along with profile data, monitor
    // parameter and basic data.
    EXPECT_EQ(calibrated->MeasurementData.value.Items.size(), 5u);
    EXPECT_TRUE(calibrated->MonitorParameter.isSet);
    EXPECT_TRUE(calibrated->BasicData.isSet);
    EXPECT_EQ(lxsim::World::liveHandles(), 0);
}

TEST_F(DeviceSelfV5ModeResultTest, TargetCurvesFollowTheCalibratedGamma) {
    struct Case {
        int gammaIndex;
        double gammaValue;
        const char* type;
        size_t values;
    } cases[] = {
        {240, 0, "LStar", 1024}, {268, 0, "Lut", 1024}, {272, 0, "Lut", 1024}, {273, 0, "Lut", 1024},
        {254, 0, "Lut", 1024},   {9, 0, "Formula", 0},  {0, 2.4, "Formula", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gammaIndex);
        EditMon([&](lxsim::Monitor& m) {
            lxsim::SelfCalSlot& slot = SlotOf(m, 7);
            slot.resultSetting.targetGammaIndex = c.gammaIndex;
            slot.resultSetting.targetGammaValue = c.gammaValue;
            slot.target.lut.assign(1024, 0.5);
        });
        lx::CalibrationModeResult out;
        int detail = 0;
        ASSERT_EQ(Build(out, &detail), 0);
        const lx::CalibrationModeResultObject* o = Find(out, 7);
        ASSERT_NE(o, nullptr);
        const lx::ProfileData& profile = o->ProfileData.value;
        EXPECT_EQ(profile.RedTargetCurve.Type, c.type);
        EXPECT_EQ(profile.RedTargetCurve.Lut.size(), c.values);
        if (c.gammaValue != 0) {
            EXPECT_EQ(profile.RedTargetCurve.Value, 2400000u);
        }
    }

    // A smaller table holds exactly its values.
    EditMon([](lxsim::Monitor& m) {
        // With a 256-entry table the LStar curve holds 256 values, not 1024.
        m.selfCalLutSize = 256;
        SlotOf(m, 7).resultSetting.targetGammaIndex = 240;
        SlotOf(m, 7).resultSetting.targetGammaValue = 0;
    });
    lx::CalibrationModeResult out;
    int detail = 0;
    ASSERT_EQ(Build(out, &detail), 0);
    ASSERT_NE(Find(out, 7), nullptr);
    EXPECT_EQ(Find(out, 7)->ProfileData.value.RedTargetCurve.Lut.size(), 256u);
}

TEST_F(DeviceSelfV5ModeResultTest, LutSizesTheTablesCannotHoldFailWithNoHandleLeft) {
    // Sizes 0 and 1025 both fail with kVoFailure, leave no handle open and leave the monitor in
    // the mode it was in.
    for (int size : {0, 1025}) {
        EditMon([&](lxsim::Monitor& m) { m.selfCalLutSize = size; });
        const int before = Mon().currentMode;
        lx::CalibrationModeResult out;
        int detail = 0;
        EXPECT_EQ(Build(out, &detail), kVoFailure) << size;
        EXPECT_EQ(lxsim::World::liveHandles(), 0) << size;
        EXPECT_EQ(Mon().currentMode, before) << size;
    }
}

TEST_F(DeviceSelfV5ModeResultTest, ClippedPrimariesAndLimited109Records) {
    // Red measured at Y 20; the target asks for clipping to (0.64, 0.33).
    lx::ColorModeSettingsObject& entry = configuration_.ColorModeSettings.value.Items[0];
    // Clipping is set on the fixture's copy of mode 7's entry, which Build passes on.
    entry.TargetSetting.value.Gamut.Clipping = 1;
    EditMon([](lxsim::Monitor& m) {
        SlotOf(m, 7).result.red.Y = 20;
        SlotOf(m, 7).target.hasLimited109Optimization = false;
    });
    lx::CalibrationModeResult out;
    int detail = 0;
    ASSERT_EQ(Build(out, &detail), 0);
    const lx::ProfileData& clipped = Find(out, 7)->ProfileData.value;
    // Values are in millionths: Y = 20 gives 20000000; X = 20 × 0.64 / 0.33 ≈ 38.787879 and Z = 20
    // × 0.03 / 0.33 ≈ 1.818182, rounded to 38787879 and 1818182.
    EXPECT_EQ(clipped.MeasuredXYZ.Red, (std::vector<uint32_t>{38787879, 20000000, 1818182}));
    // Without the limited-109 optimisation the record stays incomplete and the five usual
    // measurement items remain.
    EXPECT_FALSE(clipped.Limited109XYZ.Complete);
    EXPECT_EQ(Find(out, 7)->MeasurementData.value.Items.size(), 5u);

    EditMon([](lxsim::Monitor& m) {
        lxsim::SelfCalSlot& slot = SlotOf(m, 7);
        slot.target.hasLimited109Optimization = true;
        slot.target.limited109Optimization = 1;
        slot.result.hasLimited109 = true;
        slot.result.limited109White.Y = 90;
    });
    out.Items.clear();
    ASSERT_EQ(Build(out, &detail), 0);
    const lx::CalibrationModeResultObject* o = Find(out, 7);
    // With both the optimisation and a limited-109 result, the record is complete and the
    // measurements grow from 5 to 9, the sixth at 234 on all three channels.
    EXPECT_TRUE(o->ProfileData.value.Limited109XYZ.Complete);
    ASSERT_EQ(o->MeasurementData.value.Items.size(), 9u);
    EXPECT_EQ(o->MeasurementData.value.Items[5].RGB, (std::vector<uint32_t>{234, 234, 234}));
}

TEST_F(DeviceSelfV5ModeResultTest, TheSettingsCarryTheModelFlagOnACopy) {
    const std::string printed = PrintSettingsForProfileData(configuration_, "PX3306");
    // The printed settings include HLGSystemGamma for PX3306 but not for PX2701.
    EXPECT_NE(printed.find("HLGSystemGamma"), std::string::npos);
    EXPECT_EQ(PrintSettingsForProfileData(configuration_, "PX2701").find("HLGSystemGamma"), std::string::npos);
    lx::CalibrationModeResult out;
    int detail = 0;
    ASSERT_EQ(Build(out, &detail), 0);
    // After the build, neither ModelFlag of the fixture's configuration is set, so any flag the
    // build uses is set on a copy.
    EXPECT_FALSE(configuration_.ModelFlag);
    EXPECT_FALSE(configuration_.ColorModeSettings.value.ModelFlag);
}

}  // namespace
}  // namespace lxtest
