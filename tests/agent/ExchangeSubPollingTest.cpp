// The sub-polling task driven tick by tick on the test's thread, over the simulated monitors and
// screens, with an observer on POCO's default notification centre.
#include <Poco/NObserver.h>
#include <Poco/NotificationCenter.h>

#include "DeviceProfilesFixture.h"
#include "LockHolder.h"
#include "StoredDocument.h"
#include "device/AdjustmentData.h"
#include "device/MonitorControl.h"
#include "exchange/Notifications.h"
#include "exchange/SubPollingTask.h"
#include "torve/Torve.h"

namespace fs = std::filesystem;
using namespace lx::orvane;
using lx::orvane::SubPollingTask;
using lxtest::ModeRow;

namespace {

// Every notification the task posts, as one line each, in order.
class Observer {
public:
    // Registers all four observers on the process-wide default centre, so every notification of
    // these four types posted while a test runs is appended to lines in posting order, whichever
    // code posts it.
    Observer() {
        auto& center = Poco::NotificationCenter::defaultCenter();
        center.addObserver(modeObserver_);
        center.addObserver(applyObserver_);
        center.addObserver(profileObserver_);
        center.addObserver(signalObserver_);
    }
    // Removes the same four observers. Without this, the default centre would keep handlers bound
    // to this destroyed Observer, and a later test's posts would call into it.
    ~Observer() {
        auto& center = Poco::NotificationCenter::defaultCenter();
        center.removeObserver(modeObserver_);
        center.removeObserver(applyObserver_);
        center.removeObserver(profileObserver_);
        center.removeObserver(signalObserver_);
    }
    // Entries read like "mode PX3301(12345678) 3" or "signal PX3306(55555555) 110". Tests either
    // compare the whole vector or count entries by prefix with Count.
    std::vector<std::string> lines;
    // Counts the lines that begin with start. A line shorter than start compares unequal, so it
    // never matches.
    std::size_t Count(const std::string& start) const {
        return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.compare(0, start.size(), start) == 0;
        }));
    }

private:
    // Formats a monitor as product(serial). For example, PX3301 and 12345678 give
    // "PX3301(12345678)", the same form the log lines use.
    static std::string Who(const lx::OptionalString& serial, const lx::OptionalString& product) {
        return product.value + "(" + serial.value + ")";
    }
    void onMode(const Poco::AutoPtr<MonitorColorModeChangeNotification>& n) {
        lines.push_back("mode " + Who(n->serial, n->product) + " " + std::to_string(n->colorMode.value));
    }
    // The profile path comes before the applied value, which is written as an integer. A
    // successful apply in the colour-mode test ends in " 0".
    void onApply(const Poco::AutoPtr<ApplicationChangeProfileNotification>& n) {
        lines.push_back("apply " + Who(n->serial, n->product) + " " + n->profile.value + " " +
                        std::to_string(n->applied.value));
    }
    void onProfile(const Poco::AutoPtr<ProfileMatchingNotification>& n) {
        lines.push_back(std::string("profile ") + Who(n->serial, n->product) + (n->matching.value ? " true" : " false"));
    }
    // Writes the three flags as one digit string, in the order range, first code, transfer. All
    // true gives "111"; a false transfer alone gives "110".
    void onSignal(const Poco::AutoPtr<SignalMatchingNotification>& n) {
        lines.push_back(std::string("signal ") + Who(n->serial, n->product) + " " +
                        (n->rangeMatching.value ? "1" : "0") + (n->firstCodeMatching.value ? "1" : "0") +
                        (n->transferMatching.value ? "1" : "0"));
    }
    // Each observer binds *this and a handler. They are constructed before the constructor body
    // runs, so all four exist by the time they are registered.
    Poco::NObserver<Observer, MonitorColorModeChangeNotification> modeObserver_{*this, &Observer::onMode};
    Poco::NObserver<Observer, ApplicationChangeProfileNotification> applyObserver_{*this, &Observer::onApply};
    Poco::NObserver<Observer, ProfileMatchingNotification> profileObserver_{*this, &Observer::onProfile};
    Poco::NObserver<Observer, SignalMatchingNotification> signalObserver_{*this, &Observer::onSignal};
};

// A screen list whose changed flag the test raises.
class TestScreens : public ScreenUpdates {
public:
    // The lock is a member, so the task gets the same lock object on every call.
    CriticalSectionImpl& lock() override { return lock_; }
    bool updated() const override { return updated_; }
    // This is how the task lowers the flag after handling a screen change; the new-monitor test
    // checks that it does.
    void resetUpdated() override { updated_ = false; }
    // Public so a test can raise it directly to simulate a screen change.
    bool updated_ = false;

private:
    CriticalSectionImplWin lock_;
};

class SubPolling : public lxtest::ProfilesTest {
protected:
    // The lock-folder variable is set in the initialiser list, and the folder is created in the
    // body. Both are in place before SetUp and before any task takes a monitor lock.
    SubPolling() : lockDir_("LX_LOCK_DIR", (root_ / "lock").string()) { fs::create_directories(root_ / "lock"); }
    void SetUp() override {
        ProfilesTest::SetUp();
        TRVInit();
        // Each counter starts due, so an interval of 1000 lets a check run on the first tick and
        // on no later tick any test here reaches.
        Intervals(1000, 1000, 1000);
    }
    void TearDown() override {
        // Undoes SetUp in reverse order. Clearing the cache keeps one test's cached documents from
        // answering the next test's reads.
        TRVRelease();
        MonitorInfoCache().clear();
        ProfilesTest::TearDown();
    }
    // Intervals are counted in calls to run(). The first test shows this: with an interval of 60
    // the check runs on ticks 1 and 61.
    static void Intervals(int colorMode, int profile, int signal) {
        AgentSettings& s = GetAgentSettings();
        s.ColorModeCheckInterval = colorMode;
        s.ProfileCheckInterval = profile;
        s.SignalCheckInterval = signal;
    }
    // The monitor's stored document with these colour modes and their calibration results.
    static void Store(const std::string& serial, const std::string& product, const std::vector<ModeRow>& modes) {
        lx::MonitorInfo info;
        lx::MonitorConfiguration configuration;
        configuration.ColorModeSettings = Settings(modes);
        info.MonitorConfiguration = configuration;
        info.CalibrationModeResult = Results(product, serial, modes);
        Poco::SharedPtr<device::MonitorControl> control = device::MonitorControl::create(serial, product);
        ASSERT_TRUE(control);
        ASSERT_EQ(control->writeAdjustmentData(info.ToXMLString(true)), 0);
        // Without clearing the cache, ReadMonitorInfo would keep answering from a cached copy
        // instead of this new document, as the last test shows.
        MonitorInfoCache().clear();
    }
    // Matches whole log lines exactly, unlike Observer::Count, which matches prefixes.
    std::size_t CountLogged(const std::string& text) const {
        const std::vector<std::string> lines = LogLines();
        return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), text));
    }
    // Two rows named Standard, with indices 0 and 1 and profile names Adobe RGB and sRGB.
    // ModeFile("Adobe RGB") names the first row's profile file.
    static std::vector<ModeRow> TwoModes() { return {{"Standard", 0, "Adobe RGB"}, {"Standard", 1, "sRGB"}}; }

    // Only the checks named run on the next tick (the counters start due).
    static void OnlyDue(SubPollingTask& task, bool colorMode, bool profile, bool signal) {
        // RestartIntervals takes the checks whose counters to restart, hence the negations. A
        // restarted check waits a full interval, while the named ones stay due. Combined with an
        // interval of 1000, the restarted checks stay silent for the whole test.
        SubPollingTask::TestSeam::RestartIntervals(task, !colorMode, !profile, !signal);
    }
    lxtest::ScopedEnv lockDir_;
    TestScreens screens_;
    // Declared last, so it is destroyed first. Nothing is still registered on the default centre
    // when the other members and the base go away.
    Observer observer_;
};

// The level and the text are separated by a tab. Each monitor's creation writes this line once, so
// counting it counts creations.
const std::string kCreate = "[Information]\t<Profile> PX3301(12345678) Create profiles.";

}  // namespace

// A run is detected when a tick adds a "profile " notification. Interval 0 behaves like 1. In the
// last case the interval is 60, so the check runs at tick 1; after tick 1 it becomes 3, so the
// next run is 1 + 3 = 4, and tick 5 does not run.
TEST_F(SubPolling, EachCheckRunsWhenItsIntervalIsDue) {
    struct Case {
        const char* name;
        int interval;
        int ticks;
        std::vector<int> changeAt;  // {tick, new interval} after that tick, when given
        std::vector<int> runs;      // ticks with a check, counted from 1
    };
    const std::vector<Case> cases = {
        {"interval 1", 1, 3, {}, {1, 2, 3}},
        {"interval 0", 0, 3, {}, {1, 2, 3}},
        {"interval 60", 60, 62, {}, {1, 61}},
        {"a change counts from the next tick", 60, 5, {1, 3}, {1, 4}},
    };
    AddOnScreen(lxsim::Preset::SelfCalibrationG5, kSerial, kProduct, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Intervals(1000, c.interval, 1000);
        // A fresh task per case, so every case's counter starts due whatever the previous case
        // left.
        SubPollingTask task(screens_);
        std::vector<int> runs;
        for (int tick = 1; tick <= c.ticks; ++tick) {
            const std::size_t before = observer_.Count("profile ");
            EXPECT_TRUE(task.run());
            if (observer_.Count("profile ") > before) runs.push_back(tick);
            // changeAt[0] is the tick after which the interval changes, and changeAt[1] is the new
            // interval.
            if (!c.changeAt.empty() && tick == c.changeAt[0]) Intervals(1000, c.changeAt[1], 1000);
        }
        EXPECT_EQ(runs, c.runs);
    }
}

TEST_F(SubPolling, NewMonitorsGetTheirProfilesOnceAndAgainAfterAScreenChange) {
    AddOnScreen(lxsim::Preset::SelfCalibrationG5, kSerial, kProduct, 0);
    Store(kSerial, kProduct, TwoModes());
    SubPollingTask task(screens_);
    // The first tick sees PX3301 as new. It creates its profiles, writing both the mode's file and
    // the current-mode copy.
    task.run();
    EXPECT_EQ(CountLogged(kCreate), 1u);
    EXPECT_TRUE(fs::exists(ModeFile("Adobe RGB")));
    EXPECT_TRUE(fs::exists(PathOf("PX3301(12345678)_LX_CurrentColorMode.icc")));
    // The monitor is now known, so a second tick creates nothing.
    task.run();
    EXPECT_EQ(CountLogged(kCreate), 1u);

    // A monitor connected between two ticks: only it is new.
    AddOnScreen(lxsim::Preset::SelfCalibrationV5, "55555555", "PX3306", 0);
    Store("55555555", "PX3306", lxtest::TenModes());
    // Only the monitor added since the last tick is new, so PX3301's count stays 1.
    task.run();
    EXPECT_EQ(CountLogged(kCreate), 1u);
    EXPECT_EQ(CountLogged("[Information]\t<Profile> PX3306(55555555) Create profiles."), 1u);

    // A raised changed flag makes the task treat every monitor as new once and then lower the
    // flag. Both counts go up to 2, and the following tick adds none.
    screens_.updated_ = true;
    task.run();
    EXPECT_FALSE(screens_.updated_);
    EXPECT_EQ(CountLogged(kCreate), 2u);
    EXPECT_EQ(CountLogged("[Information]\t<Profile> PX3306(55555555) Create profiles."), 2u);
    task.run();
    EXPECT_EQ(CountLogged(kCreate), 2u);
}

TEST_F(SubPolling, AMonitorNameWithControlCharactersStaysOneLogLine) {
    // The serial as the monitor library gives it (eight characters): in a log line a line break
    // is left out and a tab is "?".
    const std::string serial = "1234\t6\n8";
    AddOnScreen(lxsim::Preset::SelfCalibrationG5, serial, kProduct, 2);
    Store(serial, kProduct, {{"Standard", 2, "EBU"}, {"Standard", 3, "REC709"}});
    // A colour-mode interval of 1 keeps the mode check due on the second tick, so the mode edit
    // below is seen on that tick.
    Intervals(1, 1000, 1000);
    SubPollingTask task(screens_);
    task.run();
    // From "1234\t6\n8", the tab becomes "?" and the newline is dropped, leaving "1234?68".
    EXPECT_EQ(CountLogged("[Information]\t<Profile> PX3301(1234?68) Create profiles."), 1u);

    // The monitor's current mode goes from 2, set at AddOnScreen, to 3. The log line shows the old
    // mode and then the new one.
    Edit(serial, kProduct, [](lxsim::Monitor& m) { m.currentMode = 3; });
    task.run();
    EXPECT_EQ(CountLogged("[Information]\t<Monitor> PX3301(1234?68) did change color mode: 2 > 3."), 1u);
}

TEST_F(SubPolling, AMonitorHeldByAnotherProgramIsPassedOverAndCountsAsKnown) {
    AddOnScreen(lxsim::Preset::SelfCalibrationG5, kSerial, kProduct, 0);
    Store(kSerial, kProduct, TwoModes());
    SubPollingTask task(screens_);
    {
        // Holds the monitor's lock from outside the task for the first tick only.
        lxtest::LockHolder holder(kSerial, kProduct);
        ASSERT_TRUE(holder.holds());
        task.run();
        holder.release();
    }
    // The task logs the lock failure and creates no profiles. It still adds the monitor to its
    // known set, so the second tick, after release, does not try again.
    EXPECT_TRUE(Logged("[Warning]\tPX3301(12345678) Lock failed."));
    EXPECT_EQ(CountLogged(kCreate), 0u);
    ASSERT_EQ(task.knownMonitors().size(), 1u);
    task.run();
    EXPECT_EQ(CountLogged(kCreate), 0u);  // tried again only after a screen change
}

TEST_F(SubPolling, AnUnwritableProfileFolderIsLoggedAndTheOthersGoOn) {
    AddOnScreen(lxsim::Preset::SelfCalibrationG5, kSerial, kProduct, 0);
    AddOnScreen(lxsim::Preset::SelfCalibrationV5, "55555555", "PX3306", 0);
    Store(kSerial, kProduct, TwoModes());
    Store("55555555", "PX3306", lxtest::TenModes());
    // "plain-file" is a regular file, so no profiles folder can be created beneath it.
    Write("plain-file", "x");
    GetAgentSettings().ProfileDirectory = (root_ / "plain-file" / "profiles").string();
    // All three checks run on every tick, so a single tick exercises new-monitor creation, profile
    // matching and signal checking together.
    Intervals(1, 1, 1);
    SubPollingTask task(screens_);
    EXPECT_TRUE(task.run());
    for (const std::string monitor : {"PX3301(12345678)", "PX3306(55555555)"}) {
        // Only the start of the error line is fixed. The text after it is not compared, so
        // rfind(start, 0) == 0 tests for the prefix.
        const std::string start = "[Error]\t<Profile> " + monitor + " Failed to create profiles. ";
        const std::vector<std::string> lines = LogLines();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; }))
            << monitor;
    }
    // A failed creation still counts the monitor as known, as with the lock failure.
    EXPECT_EQ(task.knownMonitors().size(), 2u);
    // The profile check fails on the folder as a whole; the signal check still runs.
    const std::vector<std::string> lines = LogLines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("[Error]\t<Monitor> ", 0) == 0; }));
    EXPECT_EQ(observer_.Count("signal "), 2u);
}

TEST_F(SubPolling, AColourModeChangeAppliesThatModesProfile) {
    // A mode stored without a policy reads back with an empty one (the store writes a policy for
    // every mode); the library makes no profile from it.
    struct Case {
        const char* name;
        bool policy;
        std::vector<std::string> notifications;
    };
    const std::vector<Case> cases = {
        {"with a profile policy", true,
         {"apply PX3301(12345678) " + (root_ / "profiles").string() + "/PX3301(12345678)_LX_REC709.icc 0",
          "mode PX3301(12345678) 3"}},
        {"an empty stored policy makes no profile", false, {"mode PX3301(12345678) 3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resetting the simulation and removing the profile folder makes each case start with no
        // monitors and no profile files.
        lxsim::World::reset();
        fs::remove_all(folder_);
        // The monitor starts in mode 2, so the first tick records 2 as its last colour mode.
        const int screen = AddOnScreen(lxsim::Preset::SelfCalibrationG5, kSerial, kProduct, 2);
        Store(kSerial, kProduct,
              {{"Standard", 0, "Adobe RGB"}, {"Standard", 1, "sRGB"}, {"Standard", 2, "EBU"},
               {"Standard", 3, "REC709", 1, c.policy}});
        Intervals(1, 1000, 1000);
        SubPollingTask task(screens_);
        // Only the colour-mode check is due. The known set keeps new-monitor creation from writing
        // profiles that would hide what this test looks for.
        OnlyDue(task, true, false, false);
        SubPollingTask::TestSeam::SetKnownMonitors(task, {{kSerial, kProduct}});  // no new-monitor work in this test
        task.run();
        EXPECT_EQ(task.lastColorModes().at({kSerial, kProduct}), 2);
        observer_.lines.clear();
        // The mode is unchanged, so nothing is posted. The first sighting posted nothing either.
        task.run();
        EXPECT_TRUE(observer_.lines.empty());  // the first sighting only recorded

        Edit(kSerial, kProduct, [](lxsim::Monitor& m) { m.currentMode = 3; });
        // With a policy, the change posts the apply, then the mode notification, and puts the
        // mode's file on the screen. Without one, it posts only the mode notification, leaves the
        // screen empty and logs the warning.
        task.run();
        EXPECT_TRUE(Logged("[Information]\t<Monitor> PX3301(12345678) did change color mode: 2 > 3."));
        EXPECT_EQ(observer_.lines, c.notifications);
        EXPECT_EQ(task.lastColorModes().at({kSerial, kProduct}), 3);
        EXPECT_EQ(ScreenProfile(screen), c.policy ? ModeFile("REC709") : "");
        EXPECT_EQ(fs::exists(ModeFile("REC709")), c.policy);
        EXPECT_EQ(Logged("[Warning]\t<Profile> Failed to create profile. <" + ModeFile("REC709") + ">"),
                  !c.policy);
        observer_.lines.clear();
        // The recorded mode is now 3, so a tick with no further change applies nothing.
        task.run();
        EXPECT_TRUE(observer_.lines.empty());  // stored: not applied again
    }
}

TEST_F(SubPolling, AColourModeWithoutAProfilePolicyIsNotMadeAProfile) {
    // Only a document that did not pass through the store can lack a policy: the cache holds one.
    const int screen = AddOnScreen(lxsim::Preset::SelfCalibrationG5, kSerial, kProduct, 3);
    const std::vector<ModeRow> modes = {{"Standard", 2, "EBU"}, {"Standard", 3, "REC709", 1, false}};
    lx::MonitorInfo info;
    lx::MonitorConfiguration configuration;
    configuration.ColorModeSettings = Settings(modes);
    info.MonitorConfiguration = configuration;
    info.CalibrationModeResult = Results(kProduct, kSerial, modes);
    // The row was built with its policy flag false, so its policy is left unset. The cache entry
    // below carries it unchanged.
    ASSERT_FALSE(info.MonitorConfiguration.value.ColorModeSettings.value.Items[1].ProfilePolicy.isSet);
    // Put straight into the cache, bypassing the store, so ApplyColorModeProfile reads the unset
    // policy.
    MonitorInfoCache()[{kSerial, kProduct}] = info;
    Poco::SharedPtr<device::MonitorControl> control = device::MonitorControl::create(kSerial, kProduct);
    ASSERT_TRUE(control);
    const std::size_t linesBefore = LogLines().size();

    // Called directly with mode 3. It posts only the mode notification and adds no log line,
    // unlike the stored empty policy in the previous test, which logs a warning.
    ApplyColorModeProfile(kSerial, kProduct, 3, *control);
    EXPECT_EQ(observer_.lines, (std::vector<std::string>{"mode PX3301(12345678) 3"}));
    EXPECT_FALSE(fs::exists(ModeFile("REC709")));
    EXPECT_EQ(ScreenProfile(screen), "");
    EXPECT_EQ(LogLines().size(), linesBefore);  // nothing tried, nothing to warn of
}

TEST_F(SubPolling, ProfileCheckComparesWithoutAsciiCase) {
    // Markers only. They are replaced below by real paths under folder_.
    const std::string kSameButCase = "<the expected path in other letter case>";
    const std::string kCopy = "<the current-mode copy>";
    struct Case {
        const char* name;
        std::string onScreen;
        std::string modeName;  // of the monitor's current mode
        std::vector<std::string> notifications;
    };
    const std::vector<Case> cases = {
        {"equal but for case", kSameButCase, "Adobe RGB", {"profile PX3301(12345678) true"}},
        {"no profile on the screen", "", "Adobe RGB", {"profile PX3301(12345678) false"}},
        {"another profile", "/x.icc", "Adobe RGB", {"profile PX3301(12345678) false"}},
        {"an empty mode name", kSameButCase, "", {}},
        // The copy's name is no mode's profile: nothing is expected, whatever the screen shows.
        {"a mode named as the current-mode copy", kCopy, "CurrentColorMode", {"profile PX3301(12345678) false"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lxsim::World::reset();
        const int screen = AddOnScreen(lxsim::Preset::SelfCalibrationG5, kSerial, kProduct, 0);
        // Sets the name of the monitor's current mode, which the profile check builds its expected
        // path from.
        ASSERT_EQ(VoCtrlSetFineContrastName(kSerial, kProduct, 32, c.modeName.c_str()), VOCTL_OK);
        // "px3301(12345678)_lx_ADOBE rgb.icc" differs from the expected "PX3301(12345678)_LX_Adobe
        // RGB.icc" only in letter case, so the check reports a match.
        const std::string onScreen =
            c.onScreen == kSameButCase ? folder_.string() + "/px3301(12345678)_lx_ADOBE rgb.icc"
            : c.onScreen == kCopy      ? folder_.string() + "/PX3301(12345678)_LX_CurrentColorMode.icc"
                                       : c.onScreen;
        lxsim::World::editScreen(screen, [&](lxsim::Screen& s) { s.profilePath = onScreen; });
        Intervals(1000, 1, 1000);
        SubPollingTask task(screens_);
        OnlyDue(task, false, true, false);
        // With the monitor already known, only the profile check's notification can appear.
        SubPollingTask::TestSeam::SetKnownMonitors(task, {{kSerial, kProduct}});
        observer_.lines.clear();
        task.run();
        // An empty mode name posts nothing. A mode named CurrentColorMode posts false even though
        // the screen shows the copy's exact path.
        EXPECT_EQ(observer_.lines, c.notifications);
    }
}

TEST_F(SubPolling, SignalCheckTable) {
    struct Case {
        const char* name;
        std::function<void(lxsim::Monitor&)> monitor;
        std::string gamma;  // the current mode's fixed gamma name
        std::string result;
        std::size_t entries = 10;  // stored colour-mode entries
    };
    // Builds a monitor edit. A range of 1 gives a signal range code of 0, and any other range
    // gives 1. First code and transfer are copied as given.
    auto signal = [](int range, int first, int transfer) {
        return [=](lxsim::Monitor& m) {
            m.rangeExtension = range;
            m.signal.range = range == 1 ? 0 : 1;
            m.signal.firstColourCode = first;
            m.signal.transfer = transfer;
        };
    };
    const std::vector<Case> cases = {
        {"two input ports", [](lxsim::Monitor& m) { m.inputPorts = {1, 3}; m.signal.transfer = 0; }, "PQ", "111"},
        {"PQ with transfer 0", signal(3, 0, 0), "PQ", "110"},
        {"PQ with transfer 2", signal(3, 0, 2), "PQ", "111"},
        {"PQ with transfer -1", signal(3, 0, -1), "PQ", "111"},
        {"HLG with first code 6", signal(3, 6, 3), "HLG", "101"},
        {"HLG with first code 8", signal(3, 8, 3), "HLG", "101"},
        {"a plain gamma with transfer 3", signal(3, 6, 3), "2.2", "110"},
        {"range 1 with code 1", [](lxsim::Monitor& m) { m.rangeExtension = 1; m.signal.range = 1; }, "2.2", "011"},
        {"range 2 with code 0", [](lxsim::Monitor& m) { m.rangeExtension = 2; m.signal.range = 0; }, "2.2", "011"},
        {"range 2 with code 1", [](lxsim::Monitor& m) { m.rangeExtension = 2; m.signal.range = 1; }, "2.2", "111"},
        {"a current index beyond the entries",
         [](lxsim::Monitor& m) { m.currentMode = 5; m.signal.transfer = 0; }, "PQ", "111", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lxsim::World::reset();
        AddOnScreen(lxsim::Preset::SelfCalibrationV5, "55555555", "PX3306", 0);
        Store("55555555", "PX3306", lxtest::TenModes());
        Poco::SharedPtr<device::MonitorControl> control = device::MonitorControl::create("55555555", "PX3306");
        // Reads the stored document and sets every entry's gamma to the case's fixed name. It
        // keeps the first c.entries entries and caches the result, so the check reads this edited
        // copy and not the monitor's document.
        lx::MonitorInfo info = ReadMonitorInfo(*control);
        for (auto& entry : info.MonitorConfiguration.value.ColorModeSettings.value.Items) {
            entry.ParameterSetting.value.Gamma.Type = "Fixed";
            entry.ParameterSetting.value.Gamma.Fixed = c.gamma;
        }
        // In the last case five entries remain while the current mode is 5, so the index falls
        // past the end. The result is still "111".
        info.MonitorConfiguration.value.ColorModeSettings.value.Items.resize(c.entries);
        MonitorInfoCache()[{"55555555", "PX3306"}] = info;
        Edit("55555555", "PX3306", [&](lxsim::Monitor& m) {
            // Added before the case's edit, so each case sets the range and signal fields on a
            // monitor that supports range extension.
            m.supported.insert("RangeExtension");
            c.monitor(m);
        });
        Intervals(1000, 1000, 1);
        SubPollingTask task(screens_);
        OnlyDue(task, false, false, true);
        SubPollingTask::TestSeam::SetKnownMonitors(task, {{"55555555", "PX3306"}});
        observer_.lines.clear();
        task.run();
        EXPECT_EQ(observer_.lines, std::vector<std::string>{"signal PX3306(55555555) " + c.result});
    }
}

TEST_F(SubPolling, SignalInfoThatCannotBeReadLeavesThreeTrue) {
    AddOnScreen(lxsim::Preset::SelfCalibrationV5, "55555555", "PX3306", 0);
    Store("55555555", "PX3306", lxtest::TenModes());
    // Every call to that function now fails with this code. The check then reports all three flags
    // true rather than posting nothing.
    lxsim::World::failAlways("VoCtrlGetSignalInfoFrame", static_cast<int32_t>(0x80000006u));
    Intervals(1000, 1000, 1);
    SubPollingTask task(screens_);
    OnlyDue(task, false, false, true);
    SubPollingTask::TestSeam::SetKnownMonitors(task, {{"55555555", "PX3306"}});
    task.run();
    EXPECT_EQ(observer_.lines, std::vector<std::string>{"signal PX3306(55555555) 111"});
}

TEST_F(SubPolling, ReadMonitorInfoAnswersFromTheCacheFirst) {
    AddOnScreen(lxsim::Preset::SelfCalibrationG5, kSerial, kProduct, 0);
    Store(kSerial, kProduct, TwoModes());
    Poco::SharedPtr<device::MonitorControl> control = device::MonitorControl::create(kSerial, kProduct);
    lx::MonitorInfo cached;
    cached.UUID = std::string("from-the-cache");
    // A document with only a UUID. If this UUID comes back, the answer came from the cache.
    MonitorInfoCache()[{kSerial, kProduct}] = cached;
    // Clearing the journal first means any call recorded afterwards comes from this read.
    lxsim::World::clearJournal();
    EXPECT_EQ(ReadMonitorInfo(*control).UUID.value, "from-the-cache");
    // A cached answer reads nothing from the monitor.
    EXPECT_TRUE(Calls("VoCtrlFSGetCalDataData").empty());

    // With the cache empty, the same call reads the stored document from the monitor. The stored
    // document has a configuration set, which the cached one lacked.
    MonitorInfoCache().clear();
    const lx::MonitorInfo read = ReadMonitorInfo(*control);
    EXPECT_TRUE(read.MonitorConfiguration.isSet);
    EXPECT_FALSE(Calls("VoCtrlFSGetCalDataData").empty());
}
