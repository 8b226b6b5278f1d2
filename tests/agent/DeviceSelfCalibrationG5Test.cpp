// The G5 self-calibration class over the simulator: a whole job, and the cases of each operation
// asserted on the monitor's state.
#include <algorithm>

#include "DeviceSelfCalibrationFixture.h"
#include "device/SelfCalibrationCore.h"
#include "device/VoErrorException.h"
#include "base/DateTimeText.h"

namespace lxtest {
namespace {

using namespace lx::orvane::device;
using lx::orvane::kVoFailure;
using lxsim::Preset;

// Colour-mode indices of the calibration codes 28, 29 and 30 on the preset.
constexpr unsigned kCal1 = 7, kCal2 = 8, kCal3 = 9;

// Tests the G5 self-calibration class on the simulated monitor that logs name PX3301(G1), where
// codes 28, 29 and 30 have one slot each plus the standard slot -1. The fixture helpers set the
// three target IDs and the standard slot's result code, so a test can put the monitor at any point
// of the job cycle before calling one operation. WholeJob runs the full order: pre-process,
// simulated run, results, post-process, mode result and cancel; the other tests take single cases,
// often from Case tables under SCOPED_TRACE. Failures are injected with failNext or failAlways,
// and the journal is cleared before any step whose calls are counted or ordered.
class DeviceSelfCalibrationG5Test : public SelfCalibrationTest {
protected:
    void SetUp() override {
        SelfCalibrationTest::SetUp();
        Use(Preset::SelfCalibrationG5, "G1", "PX3301");
    }
    // The IDs go to codes 28, 29 and 30 in that order; SlotOf with one argument addresses the
    // single slot of a code.
    void SetIds(uint16_t a, uint16_t b, uint16_t c) {
        EditMon([&](lxsim::Monitor& m) {
            SlotOf(m, 28).target.id = a;
            SlotOf(m, 29).target.id = b;
            SlotOf(m, 30).target.id = c;
        });
    }
    // -1 means no result yet, 0 calibrated, any other value a monitor error, as the status cases
    // map them.
    void SetStandardCode(int error) {
        EditMon([&](lxsim::Monitor& m) { SlotOf(m, -1).result.error = error; });
    }
    // Uses EXPECT rather than ASSERT so a wrong return code is reported while the output is still
    // returned for further checks.
    lx::CalibrationModeResult ModeResult(const lx::MonitorConfiguration& c, int* detail, int expectedRc = 0) {
        lx::CalibrationModeResult out;
        EXPECT_EQ(control_->createCalibrationModeResult(c, lx::CorrelationInfo(), out, detail), expectedRc);
        return out;
    }
};

TEST_F(DeviceSelfCalibrationG5Test, WholeJob) {
    // The trailing 0 makes code 30 unavailable; the standard entry is mode 1.
    const lx::MonitorConfiguration config =
        Configuration({ModeEntry("Standard", 1), ModeEntry("Calibration", kCal1), ModeEntry("Calibration", kCal2),
                       ModeEntry("Calibration", kCal3, 0)},
                      2, 1);
    // Pre-process: the named slots marked 61000, results reset, the available ones timed.
    int detail = -1;
    ASSERT_EQ(PreProcess(config, &detail), 0);
    // A fresh monitor has no earlier job, so pre-process reports detail 0.
    EXPECT_EQ(detail, 0);
    lxsim::Monitor m = Mon();
    for (int code : {28, 29, 30}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(SlotOf(m, code).target.id, kTargetPrepared);
        EXPECT_EQ(SlotOf(m, code).result.error, -1);
        // Only the available codes, 28 and 29, get the forced result time.
        EXPECT_EQ(SameTime(SlotOf(m, code).resultTime, kForceDate), code != 30);
    }
    // The configured target luminance, 120, is written to code 28's slot.
    EXPECT_DOUBLE_EQ(SlotOf(m, 28).target.luminance, 120);
    EXPECT_EQ(SlotOf(m, -1).result.error, -1);
    // The standard slot is reset and timed as well.
    EXPECT_TRUE(SameTime(SlotOf(m, -1).resultTime, kForceDate));
    std::vector<int> enable(16, 0);
    // Entries 0 and 1 belong to codes 28 and 29, entry 15 to the standard mode.
    enable[0] = enable[1] = enable[15] = 1;
    EXPECT_EQ(m.slots.enableModes, enable);
    EXPECT_EQ(m.slots.schedule[0], 1);  // PowerSave
    // The alert time is cleared to 0.
    EXPECT_EQ(m.selfCal.alertTime, 0);
    EXPECT_EQ(waits_, 2);  // a switch per available calibration mode
    // The monitor is back in mode 1 after pre-process's switches.
    EXPECT_EQ(m.currentMode, 1);
    // Before the run there is no result, so the status says so.
    EXPECT_EQ(ReadStatus().status, kStatusNoResult);

    // Two jobs run, one per available code.
    ASSERT_EQ(lxsim::World::runSelfCalibration("G1", "PX3301"), 2);
    const Status calibrated = ReadStatus();
    EXPECT_EQ(calibrated.rc, 0);
    EXPECT_EQ(calibrated.status, 0);

    // The results: three colour modes, the standard entry last.
    lx::orvane::data::SelfCalibrationResult results;
    ASSERT_EQ(control_->getSelfCalibrationResults(results), 0);
    ASSERT_EQ(results.Items.size(), 4u);
    m = Mon();
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const auto& e = results.Items[k];
        EXPECT_FALSE(e.StandardMode);
        EXPECT_EQ(e.Index, kCal1 + k);
        // The run does not change the IDs; they stay prepared until post-process.
        EXPECT_EQ(e.TargetID, kTargetPrepared);
        EXPECT_EQ(e.Availability, k < 2 ? 1u : 0u);
        EXPECT_EQ(e.ResultCode, k < 2 ? 0u : 0xFFFFu);
        // Available items carry white and three primaries; the unavailable one has result 0xFFFF
        // and none.
        EXPECT_EQ(e.MeasurementData.Items.size(), k < 2 ? 4u : 0u);
    }
    const VoDateTime t = SlotOf(m, 28).resultTime;
    // The date is the slot's result time to the minute, formatted like "2024-05-06 07:08:00".
    EXPECT_EQ(results.Items[0].Date, lx::orvane::FormatDateTimeMinutes(t.year, t.month, t.day, t.hour, t.minute));
    EXPECT_EQ(results.Items[2].Date, "");
    EXPECT_EQ(results.Items[2].UsageTime, 0u);  // never executed: the monitor answers -1
    // The white as the monitor measured it, the primaries completed to add up to it.
    const auto& white = results.Items[0].MeasurementData.Items[0];
    const auto& red = results.Items[0].MeasurementData.Items[1];
    const auto& green = results.Items[0].MeasurementData.Items[2];
    const auto& blue = results.Items[0].MeasurementData.Items[3];
    // White Y is the slot's luminance times 1000000, within 1.
    EXPECT_NEAR(white.XYZ[1], SlotOf(m, 28).result.luminance * 1e6, 1);
    // The three primaries' Y values add up to white Y within 3, allowing one unit of rounding per
    // primary.
    EXPECT_NEAR(red.XYZ[1] + green.XYZ[1] + blue.XYZ[1], white.XYZ[1], 3);
    EXPECT_TRUE(results.Items[3].StandardMode);
    EXPECT_EQ(results.Items[3].Availability, 1u);
    EXPECT_EQ(results.Items[3].ResultCode, 0u);

    // Post-process adopts every prepared slot and takes over the settings.
    waits_ = 0;
    ASSERT_EQ(PostProcess(config), 0);
    m = Mon();
    // All three slots are adopted, code 30's as well although its mode is unavailable.
    for (int code : {28, 29, 30}) EXPECT_EQ(SlotOf(m, code).target.id, kTargetAdopted) << code;
    EXPECT_EQ(m.saves[0], 3);  // after each calibration entry
    EXPECT_EQ(m.saves[1], 4);  // after each entry
    EXPECT_EQ(m.keyLock, 2);
    // The calibrated mode is named after its index.
    EXPECT_EQ(m.modes[kCal1].name, "Mode7");
    std::vector<int> skip(10, 0);
    skip[kCal3] = 1;
    // Every row of the skip table marks only index 9, the unavailable calibration mode, out of
    // ten.
    for (const auto& row : m.skipTable) EXPECT_EQ(row, skip);
    EXPECT_EQ(m.slots.enableModes, enable);
    // The standard mode 1 gets the brightness step from its entry's settings.
    EXPECT_EQ(m.picture[1].brightnessStep, 30);
    // The current mode is restored to mode 1 after the switches.
    EXPECT_EQ(m.currentMode, 1);
    EXPECT_EQ(waits_, 4);  // three prepared slots adopted, and the standard mode's setting
    const Status adopted = ReadStatus();
    EXPECT_EQ(adopted.status, kStatusAdopted);
    // Status reads adopted with the job-adopted detail from here on.
    EXPECT_EQ(adopted.detail, kDetailJobAdopted);

    // The calibration-mode result: the adopted calibration modes, then the standard mode.
    detail = 0;
    // Detail 0 means no mode was left out.
    const lx::CalibrationModeResult out = ModeResult(config, &detail);
    EXPECT_EQ(detail, 0);
    ASSERT_EQ(out.Items.size(), 3u);
    EXPECT_EQ(out.Items[0].Type.value, "Calibration");
    EXPECT_EQ(out.Items[0].Index.value, kCal1);
    EXPECT_EQ(out.Items[1].Index.value, kCal2);
    // The standard mode comes after the calibration modes, and only the available calibration
    // modes are listed.
    EXPECT_EQ(out.Items[2].Type.value, "Standard");
    EXPECT_EQ(out.Items[2].Index.value, 1u);
    EXPECT_TRUE(out.Items[2].ProfileData.isSet);
    const lx::CalibrationModeResultObject& cal = out.Items[0];
    EXPECT_EQ(cal.Name.value, "Mode7");
    // The description joins model, name and the mode's name as "PX3301(G1)_LX_Mode7".
    EXPECT_EQ(cal.ProfileData.value.Description.value, "PX3301(G1)_LX_Mode7");
    // The calibrated time is the same string the results report as the date.
    EXPECT_EQ(cal.CalibratedTime.value, results.Items[0].Date);
    ASSERT_EQ(cal.MeasurementData.value.Items.size(), 5u);
    EXPECT_EQ(cal.MeasurementData.value.Items[0].RGB, (std::vector<uint32_t>{0, 0, 0}));
    EXPECT_EQ(cal.MeasurementData.value.Items[0].XYZ, (std::vector<int32_t>{0, 0, 0}));
    // Five items: black first as zeros, white last equal to the results' white.
    EXPECT_EQ(cal.MeasurementData.value.Items[4].XYZ, white.XYZ);
    EXPECT_FALSE(cal.HasValidMeasuredBlackValue.value);
    // Black is flagged as set and not valid, since the G5 measures no black.
    EXPECT_TRUE(cal.HasValidMeasuredBlackValue.isSet);
    EXPECT_TRUE(cal.MonitorParameter.isSet && cal.BasicData.isSet);
    // The mode result switches modes but restores mode 1 at the end.
    EXPECT_EQ(Mon().currentMode, 1);

    int cancelDetail = 0;
    lxsim::World::clearJournal();
    EXPECT_EQ(Cancel(&cancelDetail), 0);
    EXPECT_EQ(cancelDetail, kDetailJobAdopted);
    // After adoption, cancel refuses with the adopted detail and writes nothing.
    EXPECT_TRUE(Writes().empty());
}

TEST_F(DeviceSelfCalibrationG5Test, StatusMapsTheStandardResult) {
    struct Case {
        const char* name;
        // ID of code 28; the other two slots are 0 in every case.
        uint16_t slot28;
        // Result code of the standard slot.
        int standard;
        int status, error, detail;
    } cases[] = {
        {"adopted job", kTargetAdopted, 0, kStatusAdopted, 0, kDetailJobAdopted},
        {"no result yet", 0, -1, kStatusNoResult, 0, 0},
        {"monitor error", 0, 5, kStatusMonitorError, 5, 0},
        {"calibrated", kTargetPrepared, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetIds(c.slot28, 0, 0);
        SetStandardCode(c.standard);
        const Status s = ReadStatus();
        EXPECT_EQ(s.rc, 0);
        EXPECT_EQ(s.status, c.status);
        EXPECT_EQ(s.error, c.error);
        EXPECT_EQ(s.detail, c.detail);
    }
}

TEST_F(DeviceSelfCalibrationG5Test, CancelRefusesWithoutWritingOrMarksEverySlot) {
    struct Case {
        const char* name;
        uint16_t slot29;
        int standard;
        // The detail cancel reports when it refuses.
        int detail;
    } refusals[] = {
        {"a slot adopted", kTargetAdopted, -1, kDetailJobAdopted},
        {"the standard slot calibrated", kTargetPrepared, 0, kDetailNothingToCancel},
    };
    for (const Case& c : refusals) {
        SCOPED_TRACE(c.name);
        SetIds(kTargetPrepared, c.slot29, kTargetPrepared);
        SetStandardCode(c.standard);
        lxsim::World::clearJournal();
        int detail = 0;
        EXPECT_EQ(Cancel(&detail), 0);
        EXPECT_EQ(detail, c.detail);
        // Refusing writes nothing, checked through the cleared journal.
        EXPECT_TRUE(Writes().empty());
    }

    // Code 30 is already cancelled, so only two target writes are expected.
    SetIds(kTargetPrepared, kTargetPrepared, kTargetCancelled);
    SetStandardCode(-1);
    EditMon([](lxsim::Monitor& m) {
        m.slots.enableModes.assign(16, 1);
        // Only the first schedule entry is expected to change, from 2 to 0.
        m.slots.schedule = {2, 0, 0, 0, 7, 1, 2, 3};
        SlotOf(m, 28).target.enable = 1;
    });
    lxsim::World::clearJournal();
    int detail = -1;
    ASSERT_EQ(Cancel(&detail), 0);
    EXPECT_EQ(detail, 0);
    const lxsim::Monitor m = Mon();
    for (int code : {28, 29, 30}) EXPECT_EQ(SlotOf(m, code).target.id, kTargetCancelled) << code;
    EXPECT_EQ(SlotOf(m, 28).target.enable, 1);  // the G5 marks the ID only
    EXPECT_EQ(Calls("VoCtrlSetSelfCalibrationTargetV3").size(), 2u);  // 62000 already: not written
    // Cancel writes result 0 and a time into the standard slot.
    EXPECT_EQ(SlotOf(m, -1).result.error, 0);
    EXPECT_FALSE(NeverWritten(SlotOf(m, -1).resultTime));
    EXPECT_EQ(m.slots.enableModes, std::vector<int>(16, 0));
    // The other schedule entries, 7, 1, 2 and 3 among them, are left as they were.
    EXPECT_EQ(m.slots.schedule, (std::array<uint8_t, 16>{0, 0, 0, 0, 7, 1, 2, 3}));
}

TEST_F(DeviceSelfCalibrationG5Test, PreProcessCases) {
    // A prepared job that had finished: detail 70001, and the job is prepared again.
    SetIds(0, kTargetPrepared, 0);
    SetStandardCode(0);
    int detail = 0;
    ASSERT_EQ(PreProcess(Configuration({ModeEntry("Calibration", kCal1)}), &detail), 0);
    // Pre-process reports the finished job and still prepares code 28 again.
    EXPECT_EQ(detail, kDetailJobPrepared);
    EXPECT_EQ(SlotOf(Mon(), 28).target.id, kTargetPrepared);
    EXPECT_TRUE(SameTime(SlotOf(Mon(), 28).resultTime, kForceDate));

    // Availability 0: the old target stays, marked; its result is reset, no time, enable cleared.
    EditMon([](lxsim::Monitor& m) {
        // Code 30's slot is reset so the later checks see only what pre-process writes.
        SlotOf(m, 30) = lxsim::SelfCalSlot{};
        SlotOf(m, 30).target.luminance = 80;
        SlotOf(m, 30).result.error = 0;
        m.slots.enableModes.assign(16, 1);
    });
    ASSERT_EQ(PreProcess(Configuration({ModeEntry("Calibration", kCal3, 0)}), &detail), 0);
    lxsim::Monitor m = Mon();
    EXPECT_EQ(SlotOf(m, 30).target.id, kTargetPrepared);
    EXPECT_DOUBLE_EQ(SlotOf(m, 30).target.luminance, 80);
    // The result is reset to -1 even though the mode is unavailable.
    EXPECT_EQ(SlotOf(m, 30).result.error, -1);
    EXPECT_TRUE(NeverWritten(SlotOf(m, 30).resultTime));
    std::vector<int> enable(16, 1);
    enable[2] = 0;  // the slots the command does not name keep their entries
    EXPECT_EQ(m.slots.enableModes, enable);

    // Available without a target setting (never set up): the slot stays as it was, switched off.
    lx::ColorModeSettingsObject withoutTarget = ModeEntry("Calibration", kCal2);
    withoutTarget.TargetSetting = lx::Optional<lx::TargetSetting>();
    ASSERT_EQ(PreProcess(Configuration({withoutTarget})), 0);
    m = Mon();
    // Code 29's entry is switched off and its slot gets no time.
    EXPECT_EQ(m.slots.enableModes[1], 0);
    EXPECT_TRUE(NeverWritten(SlotOf(m, 29).resultTime));

    // A "Calibration" entry on a mode whose code is not a calibration code changes no slot.
    EditMon([](lxsim::Monitor& m) { m.modes[0].code = 5; });
    lxsim::World::clearJournal();
    ASSERT_EQ(PreProcess(Configuration({ModeEntry("Calibration", 0)}), &detail), 0);
    EXPECT_TRUE(Calls("VoCtrlSetSelfCalibrationTargetV3").empty());
    // The standard slot is still reset, so exactly one result write happens.
    EXPECT_EQ(Calls("VoCtrlSetSelfCalibrationResultV4").size(), 1u);  // the standard slot's only

    // A failed call ends it with its status and the line.
    lxsim::World::failNext("VoCtrlSetSelfCalibrationTargetV3", kVoFailure);
    EXPECT_EQ(PreProcess(Configuration({ModeEntry("Calibration", kCal1)})), kVoFailure);
    // The failing status is returned and logged as a signed decimal.
    EXPECT_TRUE(Logged("[Error]\tPX3301(G1) Failed to execute pre process -2147483648."));
}

TEST_F(DeviceSelfCalibrationG5Test, PostProcessOfAnAdoptedJobMakesNoOtherCall) {
    SetIds(kTargetAdopted, kTargetAdopted, kTargetAdopted);
    lxsim::World::clearJournal();
    // With all three slots adopted, post-process only reads the IDs after selecting each slot.
    ASSERT_EQ(PostProcess(Configuration({ModeEntry("Standard", 1), ModeEntry("Calibration", kCal1)})), 0);
    for (const std::string& f : Functions())
        EXPECT_TRUE(f == "VoCtrlSetSelfIndex" || f == "VoCtrlGetSelfCalibrationTargetV3") << f;
    // Three reads, one per calibration code.
    EXPECT_EQ(Calls("VoCtrlGetSelfCalibrationTargetV3").size(), 3u);

    // An unreadable skip table fails before any mode is touched, with the line.
    SetIds(kTargetPrepared, 0, 0);
    lxsim::World::failNext("VoCtrlGetModeSkipAll", kVoFailure);
    lxsim::World::clearJournal();
    EXPECT_EQ(PostProcess(Configuration({ModeEntry("Calibration", kCal1)})), kVoFailure);
    EXPECT_TRUE(Calls("VoCtrlSetFineContrast").empty());
    // Code 28's ID is left prepared.
    EXPECT_EQ(SlotOf(Mon(), 28).target.id, kTargetPrepared);
    EXPECT_TRUE(Logged("[Error]\tPX3301(G1) Failed to execute post process -2147483648."));
}

TEST_F(DeviceSelfCalibrationG5Test, ResultsFailOnAnInvalidTimeKeepingEarlierEntries) {
    EditMon([](lxsim::Monitor& m) {
        SlotOf(m, 28).resultTime = {2024, 5, 6, 7, 8};
        // Month 0 makes code 29's time invalid.
        SlotOf(m, 29).resultTime = {2024, 0, 6, 7, 8};
    });
    lx::orvane::data::SelfCalibrationResult results;
    EXPECT_EQ(control_->getSelfCalibrationResults(results), kVoFailure);
    // Code 28's item, read before the bad one, stays in the results.
    ASSERT_EQ(results.Items.size(), 1u);
    EXPECT_EQ(results.Items[0].Date, "2024-05-06 07:08:00");
    // The failure is the agent's own date check, so nothing is logged.
    EXPECT_EQ(LogText(), "");  // not a library failure: no line
}

TEST_F(DeviceSelfCalibrationG5Test, CalibrationModeResultCases) {
    // A prepared but not adopted slot is left out with 70005; the first entry of an index counts.
    SetIds(kTargetPrepared, kTargetAdopted, kTargetAdopted);
    int detail = 0;
    lx::CalibrationModeResult out = ModeResult(Configuration({ModeEntry("Calibration", kCal1),
                                                              ModeEntry("Calibration", kCal2, 0),
                                                              ModeEntry("Calibration", kCal2, 1)}),
                                               &detail);
    EXPECT_EQ(detail, kDetailModeLeftOut);
    // No mode is listed: code 28 is not adopted and kCal2 is unavailable.
    EXPECT_TRUE(out.Items.empty());

    // The mode is switched before the records are read.
    lxsim::World::clearJournal();
    out = ModeResult(Configuration({ModeEntry("Calibration", kCal3)}), &detail);
    ASSERT_EQ(out.Items.size(), 1u);
    const std::vector<std::string> f = Functions();
    const auto switched = std::find(f.begin(), f.end(), "VoCtrlSetFineContrast");
    const auto read = std::find(f.begin(), f.end(), "VoCtrlGetSelfCalibrationResultV4");
    // On the G5 the mode switch comes before the reads, the opposite order from the G5Plus.
    EXPECT_TRUE(switched < read);

    // A standard mode without profile data is still listed.
    lxsim::World::failAlways("VoCtrlGetSystemChromaticity", kVoFailure);
    out = ModeResult(Configuration({ModeEntry("Standard", 0)}), &detail);
    ASSERT_EQ(out.Items.size(), 1u);
    EXPECT_FALSE(out.Items[0].ProfileData.isSet);
    // Failures are cleared so later cases run normally.
    lxsim::World::clearFailures();

    // Standard modes: all but the last three of the fine-contrast list.
    struct Case {
        const char* name;
        std::vector<int> codes;
        std::vector<unsigned> reported;
    } cases[] = {
        {"six modes", {32, 4, 19, 28, 29, 30}, {0, 1, 2}},
        {"three modes", {28, 29, 30}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditMon([&](lxsim::Monitor& m) {
            // The monitor's modes are replaced by the case's codes, starting from mode 0.
            m.modes.resize(c.codes.size());
            for (size_t i = 0; i < c.codes.size(); ++i) m.modes[i].code = c.codes[i];
            m.currentMode = 0;
        });
        // All IDs are 0, so no calibration mode is adopted and only standard modes can be listed.
        SetIds(0, 0, 0);
        std::vector<lx::ColorModeSettingsObject> entries;
        // Six standard entries are asked for; the monitor's codes decide which are listed.
        for (unsigned i = 0; i < 6; ++i) entries.push_back(ModeEntry("Standard", i));
        out = ModeResult(Configuration(entries), &detail);
        std::vector<unsigned> reported;
        for (const auto& o : out.Items) reported.push_back(o.Index.value);
        EXPECT_EQ(reported, c.reported);
    }

}

TEST_F(DeviceSelfCalibrationG5Test, HasSelfCalibrationTarget) {
    struct Case {
        const char* name;
        uint16_t ids[3];
        int id;
        // all asks that every slot carry the ID; otherwise one slot is enough.
        bool all, expected;
    } cases[] = {
        {"one of them", {0, 0, kTargetPrepared}, kTargetPrepared, false, true},
        {"none of them", {0, 0, kTargetCancelled}, kTargetPrepared, false, false},
        {"not all of them", {kTargetAdopted, kTargetAdopted, kTargetCancelled}, kTargetAdopted, true, false},
        {"all of them", {kTargetAdopted, kTargetAdopted, kTargetAdopted}, kTargetAdopted, true, true},
    };
    for (const Case& c : cases) {
        SetIds(c.ids[0], c.ids[1], c.ids[2]);
        EXPECT_EQ(control_->hasSelfCalibrationTarget(c.id, c.all), c.expected) << c.name;
    }
    lxsim::World::failNext("VoCtrlGetSelfCalibrationTargetV3", kVoFailure);
    // A failed read of the target gives false rather than an error.
    EXPECT_FALSE(control_->hasSelfCalibrationTarget(kTargetAdopted, true));
}

}  // namespace
}  // namespace lxtest
