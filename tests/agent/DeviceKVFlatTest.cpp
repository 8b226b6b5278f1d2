// The flat models' control class, and the mode-skip table, standard-mode profile data and
// profile names that every class shares.
#include <vector>

#include "DeviceFixture.h"
#include "device/ColorModeTables.h"
#include "device/MonitorProfiles.h"
#include "device/MonitorWait.h"
#include "device/MonitorControl.h"
#include "device/VoErrorException.h"

namespace lxtest {
namespace {

using lx::orvane::kVoFailure;
using lx::orvane::kVoNotSupported;
using namespace lx::orvane::device;
using lxsim::Preset;

// Builds one colour-mode entry as the server sends it. With withSetting the entry carries a
// parameter setting of 30 percent brightness; without it ParameterSetting stays unset. The
// post-process tests use this difference to tell which standard entries get applied and saved.
lx::ColorModeSettingsObject Entry(const char* type, unsigned index, const char* name, unsigned availability,
                                  bool withSetting) {
    lx::ColorModeSettingsObject e;
    e.Type.Set(type);
    e.Index.Set(index);
    e.Name.Set(name);
    e.Availability.Set(availability);
    if (withSetting) {
        lx::ParameterSetting s;
        s.Brightness.Type = "Percent";
        s.Brightness.Value = 30;
        e.ParameterSetting.Set(s);
    }
    return e;
}

// Fixture with one KVFlatSingle monitor, K1/KV1101, the control object that MonitorControl::create
// picks for it, and a wait counter. Only waits of exactly kModeSwitchWait are counted, so waits of
// any other length do not change the expected counts.
class DeviceKVFlatTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        Add(Preset::KVFlatSingle, "K1", "KV1101");
        control_ = MonitorControl::create("K1", "KV1101");
        ASSERT_FALSE(control_.isNull());
        // The previous wait function is kept for TearDown. The replacement only counts and never
        // sleeps.
        previousWait_ = SetMonitorWait([this](std::chrono::milliseconds duration) {
            if (duration == kModeSwitchWait) ++waits_;
        });
        // The journal is cleared last, so the calls made by Add and create do not show up in the
        // Calls and journal checks of each test.
        lxsim::World::clearJournal();
    }
    void TearDown() override {
        SetMonitorWait(previousWait_);
        DeviceTest::TearDown();
    }
    // Wraps the entries and the key-lock value in a configuration. ItemsSet is set along with
    // Items, and KeyLock is always given.
    static lx::MonitorConfiguration Configuration(const std::vector<lx::ColorModeSettingsObject>& entries,
                                                  unsigned keyLock) {
        lx::MonitorConfiguration c;
        lx::ColorModeSettings settings;
        settings.Items = entries;
        settings.ItemsSet = true;
        c.ColorModeSettings.Set(settings);
        c.KeyLock.Set(keyLock);
        return c;
    }
    // The configuration reaches postProcess inside a RemoteCommand response, as a server command
    // does. The control's status is returned unchanged, so 0 means success.
    int PostProcess(const lx::MonitorConfiguration& configuration) {
        lx::orvane::data::RemoteCommand::Response command;
        command.MonitorConfiguration.Set(configuration);
        return control_->postProcess(command);
    }

    Poco::SharedPtr<MonitorControl> control_;
    MonitorWaitFunction previousWait_;
    int waits_ = 0;
};

// The KVFlat class answers the self-calibration slots itself. They return 0 and report "not
// running". The results list is emptied, even though it started with two items. Not one of these
// calls reaches the simulated library.
TEST_F(DeviceKVFlatTest, SelfCalibrationSlotsAnswerWithoutCallingTheLibrary) {
    EXPECT_EQ(control_->getTypeName(), "KVFlat");
    bool running = true;
    EXPECT_EQ(control_->getSelfCalibrationState(running), 0);
    EXPECT_FALSE(running);
    EXPECT_EQ(control_->setSelfCalibrationClock(), 0);
    EXPECT_EQ(control_->lockSelfCalibration(), 0);
    EXPECT_EQ(control_->unlockSelfCalibration(), 0);
    EXPECT_TRUE(lxsim::World::journal().empty());

    lx::orvane::data::SelfCalibrationResult results;
    results.Items.resize(2);
    EXPECT_EQ(control_->getSelfCalibrationResults(results), 0);
    EXPECT_TRUE(results.Items.empty());

    lx::orvane::data::RemoteCommand::Response command;
    int detail = 0, a = 0, b = 0;
    // The command hooks and the status calls report kVoNotSupported instead, and there is no
    // self-calibration target for any time-out.
    EXPECT_EQ(control_->preProcess(command, &detail), kVoNotSupported);
    EXPECT_EQ(control_->cancel(command, &detail), kVoNotSupported);
    EXPECT_EQ(control_->getSelfCalibrationStatus(&a, &b, &detail), kVoNotSupported);
    EXPECT_EQ(control_->getSelfCalibrationStatusV5(&a, &b, &detail), kVoNotSupported);
    EXPECT_FALSE(control_->hasSelfCalibrationTarget(60000, true));
}

// ---- Mode-skip table ----

TEST_F(DeviceKVFlatTest, SkipTableReadsAndWritesEveryPort) {
    const lxsim::Monitor m = Get("K1", "KV1101");
    const size_t modes = m.modes.size();
    // The table has one row per supported port, and each row has one int per mode of the monitor.
    ModeSkipTable table = ReadModeSkipTable("K1", "KV1101");
    ASSERT_EQ(table.size(), static_cast<size_t>(m.supportedPortCount));
    for (const std::vector<int>& row : table) EXPECT_EQ(row.size(), modes);

    // Mode 4 is marked as skipped. Writing for all ports copies the same row to every port, so
    // both the monitor's table and a fresh read must equal table.size() copies of skip.
    std::vector<int> skip(modes, 0);
    skip[4] = 1;
    ASSERT_EQ(WriteModeSkipForAllPorts("K1", "KV1101", skip), 0);
    EXPECT_EQ(Get("K1", "KV1101").skipTable, ModeSkipTable(table.size(), skip));
    EXPECT_EQ(ReadModeSkipTable("K1", "KV1101"), ModeSkipTable(table.size(), skip));

    // Each failure status of the library read makes ReadModeSkipTable return an empty table
    // instead of throwing.
    for (int status : {kVoFailure, static_cast<int>(0x80000006u)}) {
        lxsim::World::failNext("VoCtrlGetModeSkipAll", status);
        EXPECT_TRUE(ReadModeSkipTable("K1", "KV1101").empty()) << status;
    }
    // With zero supported ports there are no rows to read, so the result is empty as well.
    Edit("K1", "KV1101", [](lxsim::Monitor& mon) { mon.supportedPortCount = 0; });
    EXPECT_TRUE(ReadModeSkipTable("K1", "KV1101").empty());
}

TEST_F(DeviceKVFlatTest, SkipTableOfWrongShapeNeverReachesTheLibrary) {
    struct Case {
        const char* name;
        ModeSkipTable table;
    } cases[] = {
        {"no list", {}},
        {"one empty list", {{}}},
        {"an empty list after a full one", {{0, 1}, {}}},
        {"lists of different lengths", {{0, 1, 0}, {0, 1}}},
    };
    // Each wrong shape is refused with kVoInvalidTable: no rows, an empty row, an empty row after
    // a full one, or rows of unequal length.
    for (const Case& c : cases) {
        EXPECT_EQ(WriteModeSkipTable("K1", "KV1101", c.table), kVoInvalidTable) << c.name;
    }
    // Zero ports give WriteModeSkipForAllPorts an empty table, which is refused in the same way.
    // The journal then shows that none of the writes in this test called VoCtrlSetModeSkipAll.
    Edit("K1", "KV1101", [](lxsim::Monitor& mon) { mon.supportedPortCount = 0; });
    EXPECT_EQ(WriteModeSkipForAllPorts("K1", "KV1101", {0, 1}), kVoInvalidTable);
    EXPECT_TRUE(Calls("VoCtrlSetModeSkipAll").empty());
}

// ---- Profile names and data ----

TEST_F(DeviceKVFlatTest, ProfileNameTakesProductFirst) {
    // The product comes before the serial in brackets, then "_LX_", the mode name and ".icc". A
    // document that cannot be read yields an empty string for the profile data.
    EXPECT_EQ(MakeProfileName("K1", "KV1101", "sRGB"), "KV1101(K1)_LX_sRGB.icc");
    EXPECT_EQ(GetStandardModeProfileData("K1", "KV1101", "not a document", 1), "");
}

// ---- Taking over the server's colour-mode settings ----

TEST_F(DeviceKVFlatTest, PostProcessWritesNamesFlavoursSettingsSkipTableAndKeyLock) {
    // Starting in mode 2, which the command marks unavailable, shows how the restore step moves
    // off a mode that is now skipped. The key lock starts at 1 so that the new value can be seen.
    Edit("K1", "KV1101", [](lxsim::Monitor& m) {
        m.currentMode = 2;
        m.keyLock = 1;
    });
    // The entries are: standard 2, unavailable, with a setting; calibration 1 and calibration 7,
    // both available; standard 5, available, without a setting. The key-lock value is 3.
    const auto configuration = Configuration({Entry("Standard", 2, "Mine", 0, true),
                                              Entry("Calibration", 1, "Cal", 1, true),
                                              Entry("Calibration", 7, "Cal7", 1, false),
                                              Entry("Standard", 5, "Five", 1, false)},
                                             3);
    ASSERT_EQ(PostProcess(configuration), 0);

    const lxsim::Monitor m = Get("K1", "KV1101");
    EXPECT_EQ(m.modes[2].name, "Mine");
    EXPECT_EQ(m.modes[1].name, "Cal");
    // Calibration entries get flavour 2. Mode 1 needed a switch and mode 7 already had it, so
    // VoCtrlSetFlavor is called exactly once. The standard mode 2 keeps flavour 1.
    EXPECT_EQ(m.modes[1].flavour, 2);  // switched
    EXPECT_EQ(m.modes[7].flavour, 2);  // already so
    EXPECT_EQ(m.modes[2].flavour, 1);
    EXPECT_EQ(Calls("VoCtrlSetFlavor").size(), 1u);
    // Only the standard entry with a setting is applied and saved.
    EXPECT_EQ(m.saves.count(1) ? m.saves.at(1) : 0, 1);
    // Only entry 2 has availability 0, so it becomes the one 1 in the skip row of every port;
    // every other mode stays 0.
    std::vector<int> skip(m.modes.size(), 0);
    skip[2] = 1;
    EXPECT_EQ(m.skipTable, ModeSkipTable(static_cast<size_t>(m.supportedPortCount), skip));
    // The mode before the command is now skipped: the next higher one is taken.
    EXPECT_EQ(m.currentMode, 3);
    EXPECT_EQ(m.keyLock, 0);  // 3 unlocks the keys
    // One wait after each mode switch and one after the flavour switch.
    EXPECT_EQ(waits_, 5);
}

TEST_F(DeviceKVFlatTest, PostProcessGoesOnWhenThePriorityGivesNoBrightness) {
    // KZQ priority 3 has no luminance curve: a Candela brightness sets nothing, and neither the
    // mode nor the post-process fails.
    Edit("K1", "KV1101", [](lxsim::Monitor& m) {
        m.kzqPriority = 3;
        m.keyLock = 0;
        m.currentMode = 1;
        // Modes 0 and 2 start as skipped on every port. Both entries below are available, so the
        // write clears them and the whole table ends at zero, as checked further down.
        for (std::vector<int>& row : m.skipTable) row[0] = row[2] = 1;  // both offered again below
    });
    // Each entry has a Candela brightness of 200 and a white-point temperature. The temperatures
    // still reach the picture state of their modes, while mode 2's brightness step stays as it was
    // and neither brightness call is made.
    auto candela = [](unsigned index, const char* name, unsigned kelvin) {
        lx::ColorModeSettingsObject e = Entry("Standard", index, name, 1, true);
        e.ParameterSetting.value.Brightness.Type = "Candela";
        e.ParameterSetting.value.Brightness.Value = 200;
        e.ParameterSetting.value.WhitePoint.Type = "Temperature";
        e.ParameterSetting.value.WhitePoint.Temperature = kelvin;
        return e;
    };
    const int before = Get("K1", "KV1101").picture[2].brightnessStep;
    ASSERT_EQ(PostProcess(Configuration({candela(0, "First", 5000), candela(2, "Second", 5500)}, 2)), 0);

    const lxsim::Monitor m = Get("K1", "KV1101");
    EXPECT_EQ(m.modes[0].name, "First");
    EXPECT_EQ(m.modes[2].name, "Second");
    EXPECT_EQ(m.picture[0].temperature, 5000u);
    EXPECT_EQ(m.picture[2].temperature, 5500u);
    EXPECT_EQ(m.picture[2].brightnessStep, before);
    EXPECT_TRUE(Calls("VoCtrlSetBrightnessForPercentage").empty());
    EXPECT_TRUE(Calls("VoCtrlSetBrightnessForStep").empty());
    EXPECT_EQ(m.skipTable, ModeSkipTable(static_cast<size_t>(m.supportedPortCount), std::vector<int>(m.modes.size(), 0)));
    // Key-lock value 2 passes through unchanged.
    EXPECT_EQ(m.keyLock, 2);
    // The post-process failure line is missing from the log, so the status 0 is not hiding a
    // failed step.
    EXPECT_EQ(LogText().find("Failed to execute post process"), std::string::npos);
}

TEST_F(DeviceKVFlatTest, PostProcessKeyLockAndRestoredMode) {
    struct Case {
        const char* name;
        unsigned keyLock;
        int expected;
    } cases[] = {{"locked", 1, 1}, {"locked 2", 2, 2}, {"zero", 0, 0}, {"three", 3, 0}};
    for (const Case& c : cases) {
        Edit("K1", "KV1101", [](lxsim::Monitor& m) {
            m.currentMode = 4;
            m.keyLock = 7;
        });
        ASSERT_EQ(PostProcess(Configuration({Entry("Standard", 1, "One", 1, false)}, c.keyLock)), 0) << c.name;
        const lxsim::Monitor m = Get("K1", "KV1101");
        EXPECT_EQ(m.keyLock, c.expected) << c.name;
        // Entry 1 is available and the monitor starts in mode 4, which is not skipped, so after
        // the steps the monitor is back in mode 4.
        EXPECT_EQ(m.currentMode, 4) << c.name;  // put back
    }
}

TEST_F(DeviceKVFlatTest, PostProcessFailuresEndTheStepsWithALogLine) {
    struct Case {
        const char* name;
        const char* function;
        int status;
        bool modeTouched;
    } cases[] = {
        {"unreadable skip table", "VoCtrlGetModeSkipAll", kVoFailure, false},
        {"refused name", "VoCtrlSetModeName", kVoNotSupported, true},
        {"refused flavour read", "VoCtrlGetFlavor", -1, true},
    };
    // Each case makes one library call fail once. The post-process returns that exact status, logs
    // "<product>(<serial>) Failed to execute post process <status>.", and stops before the
    // skip-table and key-lock writes.
    for (const Case& c : cases) {
        Edit("K1", "KV1101", [](lxsim::Monitor& m) {
            m.currentMode = 0;
            m.keyLock = 1;
        });
        lxsim::World::clearJournal();
        lxsim::World::failNext(c.function, c.status);
        EXPECT_EQ(PostProcess(Configuration({Entry("Standard", 2, "X", 0, false)}, 0)), c.status) << c.name;
        // The skip-table read fails before any mode switch. The name and flavour failures come
        // after a VoCtrlSetMode, yet the monitor still ends in mode 0.
        EXPECT_EQ(!Calls("VoCtrlSetMode").empty(), c.modeTouched) << c.name;
        EXPECT_TRUE(Calls("VoCtrlSetModeSkipAll").empty()) << c.name;
        EXPECT_TRUE(Calls("VoCtrlSetKeyLockState").empty()) << c.name;
        EXPECT_EQ(Get("K1", "KV1101").currentMode, 0) << c.name;
        EXPECT_NE(LogText().find("KV1101(K1) Failed to execute post process " + std::to_string(c.status) + "."),
                  std::string::npos)
            << c.name;
    }
}

// ---- Reporting the standard modes ----

TEST_F(DeviceKVFlatTest, CalibrationModeResultListsAvailableStandardModesByTheirLastEntry) {
    // The monitor starts in mode 6, to check that building the result leaves the current mode as
    // it was.
    Edit("K1", "KV1101", [](lxsim::Monitor& m) { m.currentMode = 6; });
    // Only entries of type Standard are listed, each index judged by its last entry. Index 1 and
    // index 3 qualify. Index 4's last entry has availability 0, the calibration and sync-signal
    // entries are not standard, and index 40 is left out.
    const auto configuration = Configuration({Entry("Standard", 1, "One", 1, true),
                                              Entry("Calibration", 3, "Cal", 1, false),
                                              Entry("Standard", 3, "Three", 1, true),
                                              Entry("Standard", 4, "Four", 1, true),
                                              Entry("Standard", 4, "Four", 0, true),
                                              Entry("SyncSignal", 5, "Sync", 1, true),
                                              Entry("Standard", 40, "Beyond", 1, true)},
                                             0);
    lx::CalibrationModeResult out;
    int detail = 0;
    ASSERT_EQ(control_->createCalibrationModeResult(configuration, lx::CorrelationInfo(), out, &detail), 0);
    const lxsim::Monitor m = Get("K1", "KV1101");
    ASSERT_EQ(out.Items.size(), 2u);
    EXPECT_EQ(out.Items[0].Index.value, 1u);
    EXPECT_EQ(out.Items[1].Index.value, 3u);
    for (const lx::CalibrationModeResultObject& r : out.Items) {
        EXPECT_EQ(r.Type.value, "Standard");
        EXPECT_TRUE(r.Name.isSet);
        EXPECT_TRUE(r.ProfileData.isSet) << r.Index.value;
    }
    // The reported name is read from the monitor's mode, not taken from the entry.
    EXPECT_EQ(out.Items[0].Name.value, m.modes[1].name);
    EXPECT_EQ(m.currentMode, 6);

    // A failed name read ends the list with its status.
    lx::CalibrationModeResult partial;
    // The first name read fails, so the status comes back before any item has been added.
    lxsim::World::failNext("VoCtrlGetModeName", kVoNotSupported);
    const int status = control_->createCalibrationModeResult(configuration, lx::CorrelationInfo(), partial, &detail);
    EXPECT_EQ(status, kVoNotSupported);
    EXPECT_TRUE(partial.Items.empty());
}

}  // namespace
}  // namespace lxtest
