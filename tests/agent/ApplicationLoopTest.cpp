// The facade and the agent loop, driven through the injectable tick.
#include <sys/stat.h>

#include <stdexcept>

#include <Poco/Exception.h>
#include <Poco/Version.h>

#include "ApplicationFixture.h"
#include "lx/orvane/Helpers.h"

namespace lxtest {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Drives the application facade's loop through the tick the fixture injects. The tests check run's
// return codes, how quickly exit and pause take effect, the log lines a run writes, the removal of
// leftover temporary files when a loop starts, try-lock timing, and observers that call back into
// the application. Each test builds the application with Make, optionally passing a tick lambda
// that counts its calls in ticks and returns whether the loop goes on, then calls Configure before
// run. run(true) returns at once and the loop ticks on another thread, while run(false) returns
// only when the loop ends.
TEST_F(ApplicationTest, RunInThreadTicksAndSecondRunIsRefused) {
    Make();
    Configure();
    EXPECT_EQ(App().run(true), 0);
    ASSERT_TRUE(WaitFor([&] { return ticks.load() >= 1; }, 2s));
    // While the first loop runs, a second run is refused with 1.
    EXPECT_EQ(App().run(true), 1);
    const auto start = Clock::now();
    App().exit();
    EXPECT_LT(Clock::now() - start, 1500ms);
    const std::string log = LogText();
    // The separator and the version lines open each run's log; the Exit line appears only once a
    // loop has ended.
    EXPECT_NE(log.find("[Information]\t----------"), std::string::npos);
    EXPECT_NE(log.find("<Application> Run LXOrvane v1.1.12.0 ("), std::string::npos);
    EXPECT_NE(log.find("<Application> Poco version: " + std::to_string(POCO_VERSION)), std::string::npos);
    EXPECT_NE(log.find("<Application> OpenSSL version: OpenSSL "), std::string::npos);
    EXPECT_NE(log.find("<Application> Run exit process."), std::string::npos);
    EXPECT_NE(log.find("[Information]\t<Application> Exit."), std::string::npos);
    struct stat info {};
    // The log file must carry exactly the permission bits 0666, readable and writable by every
    // user.
    ASSERT_EQ(stat((root_ / "DORV/Lumivex Orvane/log/lx_orvane.log").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0666u);
}

// One refused configuration: the two flags passed to Configure, the code run must return and a
// line the log must contain.
struct Refusal {
    const char* name;
    bool init;
    bool searchPath;
    int code;
    const char* line;
};

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

class ApplicationRefusalTest : public ApplicationTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(ApplicationRefusalTest, RefusedLoopChangesNothingAndLogsNoExit) {
    const Refusal& c = GetParam();
    Make();
    Configure(c.init, c.searchPath);
    EXPECT_EQ(App().run(false), c.code);
    EXPECT_EQ(ticks.load(), 0);
    EXPECT_TRUE(Logged(c.line)) << LogText();
    // The version lines are written before the refusing checks, so they appear even here; the Exit
    // line does not, as no loop ran.
    EXPECT_TRUE(Logged("<Application> OpenSSL version: "));
    EXPECT_FALSE(Logged("<Application> Exit."));
    // Nothing was started: exit does not wait for a loop (it would wait without end).
    const auto start = Clock::now();
    App().exit();
    EXPECT_LT(Clock::now() - start, 5s);
}

// NoSearchPathNoInit returns 2 with the OpenSSL line, not 1, so the missing search path is caught
// before the missing initialisation; only with the search path set does an uninitialised
// application give 1 and a warning.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApplicationRefusalTest,
    ::testing::Values(Refusal{"NoSearchPath", true, false, 2, "[Error]\t<Application> Did not set the required OpenSSL settings."},
                      Refusal{"NoSearchPathNoInit", false, false, 2, "<Application> Did not set the required OpenSSL settings."},
                      Refusal{"NotInitialised", false, true, 1, "[Warning]\t<Application> Not initialized yet."}),
    [](const auto& info) { return std::string(info.param.name); });

// An exit with no loop running is remembered: the next run(false) ends at once with 0, before its
// first tick.
TEST_F(ApplicationTest, ExitWithoutLoopEndsTheNextLoopBeforeAnyTick) {
    Make();
    Configure();
    App().exit();
    EXPECT_EQ(App().run(false), 0);
    EXPECT_EQ(ticks.load(), 0);
}

TEST_F(ApplicationTest, TheLoopStartsByRemovingTheLeftoversOfAKillInTheAgentsFolders) {
    // The tick evaluates ++ticks < 1, that is 1 < 1, false, on its first call, so the loop ticks
    // once and stops.
    Make([this] { return ++ticks < 1; });
    Configure();
    const std::filesystem::path data = root_ / "DORV" / "Lumivex Orvane";
    const std::filesystem::path backups = data / "Adjustmentdata", icc = root_ / "icc";
    // A leftover is a known file name followed by a dot and six characters: config.xml, an
    // Adjustmentdata backup, or a PX-named profile. The same suffix on Connection.xml or on
    // another profile name stays, as do a .tmp suffix, a five-character suffix and the files
    // without a suffix.
    const struct {
        std::filesystem::path path;
        bool removed;
    } files[] = {
        {data / "config.xml.Ab12Cd", true},
        {backups / "PX330112345678Adjustmentdata3.Zz9Yy8", true},
        {icc / "PX9999(99999999)_LX_sRGB.icc.q1W2e3", true},
        {data / "config.xml", false},
        {data / "Connection.xml.Ab12Cd", false},  // a file the agent writes in place
        {data / "config.xml.tmp", false},
        {backups / "PX330112345678Adjustmentdata3", false},
        {icc / "PX9999(99999999)_LX_sRGB.icc", false},  // a monitor's profile: the prune's business
        {icc / "other.icc.q1W2e3", false},              // another program's
        {icc / "PX9999(99999999)_LX_sRGB.icc.q1W2e", false},
    };
    for (const auto& f : files) {
        std::filesystem::create_directories(f.path.parent_path());
        std::ofstream(f.path) << "x";
    }
    EXPECT_EQ(App().run(false), 0);
    EXPECT_EQ(ticks.load(), 1);
    // A file survives exactly when its removed flag is false; the path is printed on failure.
    for (const auto& f : files) EXPECT_EQ(std::filesystem::exists(f.path), !f.removed) << f.path;
}

TEST_F(ApplicationTest, TickGivingFalseEndsTheLoop) {
    // ++ticks < 2 gives 1 < 2, true, then 2 < 2, false, so exactly two ticks run before run
    // returns 0.
    Make([this] { return ++ticks < 2; });
    Configure();
    EXPECT_EQ(App().run(false), 0);
    EXPECT_EQ(ticks.load(), 2);
}

TEST_F(ApplicationTest, WithoutImplEveryMethodIsANoOp) {
    Make();
    // A second object shares the impl; destroying it destroys the impl for both.
    std::make_unique<lx::orvane::Application>().reset();
    // With the impl gone, run gives 1, as an uninitialised application does, and each other call
    // returns its empty value: 0, false or nullptr.
    EXPECT_EQ(App().run(false), 1);
    EXPECT_EQ(App().setOpenSSLLegacySearchPath("/"), 0);
    EXPECT_FALSE(App().tryLockMonitorControl(0));
    EXPECT_EQ(App().newConnectabilityChecker("u", "", 0, "", "", "c"), nullptr);
    App().exit();
    App().pause();
    EXPECT_STREQ(lx::orvane::Application::Version(), "1.1.12.0");
}

// One try-lock case: whether another thread holds the lock, the wait in ms passed to
// tryLockMonitorControl, the result expected and the bounds on how long the call may take.
struct TryLockCase {
    const char* name;
    bool heldElsewhere;
    unsigned ms;
    bool expected;
    std::chrono::milliseconds atLeast, below;
};

void PrintTo(const TryLockCase& c, std::ostream* os) { *os << c.name; }

class ApplicationTryLockTest : public ApplicationTest, public ::testing::WithParamInterface<TryLockCase> {};

TEST_P(ApplicationTryLockTest, AttemptsAndWaits) {
    const TryLockCase& c = GetParam();
    Make();
    Configure();
    std::atomic<bool> held{false}, release{false};
    std::thread holder;
    if (c.heldElsewhere) {
        // The holder takes the lock, raises held and keeps the lock until release is set.
        holder = std::thread([&] {
            App().lockMonitorControl();
            held = true;
            while (!release) std::this_thread::sleep_for(1ms);
            App().unlockMonitorControl();
        });
        ASSERT_TRUE(WaitFor([&] { return held.load(); }, 1s));
    }
    const auto start = Clock::now();
    const bool locked = App().tryLockMonitorControl(c.ms);
    const auto took = Clock::now() - start;
    EXPECT_EQ(locked, c.expected);
    EXPECT_GE(took, c.atLeast);
    EXPECT_LT(took, c.below);
    if (locked) App().unlockMonitorControl();
    // release must be set before join, since the holder loops until it sees release.
    release = true;
    if (holder.joinable()) holder.join();
    // The log records the result of each attempt as 1 or 0.
    EXPECT_TRUE(Logged(std::string("<Application> Try lock monitor control (") + (c.expected ? "1" : "0") + ")."));
}

// A free lock is taken at once whatever the wait. A held lock is waited for in whole steps: 50 ms
// is under one step and fails at once, while 250 ms makes two steps and must take between 200 and
// 280 ms.
INSTANTIATE_TEST_SUITE_P(Cases, ApplicationTryLockTest,
                         ::testing::Values(TryLockCase{"FreeZero", false, 0, true, 0ms, 50ms},
                                           TryLockCase{"FreeUnderOneStep", false, 50, true, 0ms, 50ms},
                                           TryLockCase{"FreeLong", false, 250, true, 0ms, 50ms},
                                           TryLockCase{"HeldZero", true, 0, false, 0ms, 50ms},
                                           TryLockCase{"HeldUnderOneStep", true, 50, false, 0ms, 50ms},
                                           TryLockCase{"HeldTwoSteps", true, 250, false, 200ms, 280ms}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ApplicationTest, PauseWaitsForTheTickInProgressAndStopsWorkUntilResume) {
    std::atomic<bool> inTick{false}, letGo{false};
    // The tick sets inTick and spins until letGo, so the test can hold a tick in progress.
    Make([&] {
        inTick = true;
        while (!letGo) std::this_thread::sleep_for(1ms);
        inTick = false;
        ++ticks;
        return true;
    });
    Configure();
    App().run(true);
    ASSERT_TRUE(WaitFor([&] { return inTick.load(); }, 2s));
    std::atomic<bool> paused{false};
    // pause runs on its own thread because it must block while the tick is held.
    std::thread pauser([&] {
        App().pause();
        paused = true;
    });
    std::this_thread::sleep_for(150ms);
    EXPECT_FALSE(paused.load()) << "pause returned while a tick ran";
    letGo = true;
    pauser.join();
    EXPECT_FALSE(inTick.load());
    const int atPause = ticks.load();
    std::this_thread::sleep_for(1200ms);
    EXPECT_EQ(ticks.load(), atPause);
    App().resume();
    EXPECT_TRUE(WaitFor([&] { return ticks.load() > atPause; }, 2s));
    EXPECT_TRUE(Logged("[Information]\t<Application> Pause."));
    EXPECT_TRUE(Logged("[Information]\t<Application> Resume."));
}

TEST_F(ApplicationTest, ThrowingTickIsLoggedAndTheLoopGoesOn) {
    // Ticks 1 and 2 throw a Poco exception and a standard exception; the loop must log both at
    // Error level and go on to tick 3.
    Make([this] {
        const int n = ++ticks;
        if (n == 1) throw Poco::IOException("tick broke");
        if (n == 2) throw std::runtime_error("tick broke again");
        return true;
    });
    Configure();
    App().run(true);
    EXPECT_TRUE(WaitFor([&] { return ticks.load() >= 3; }, 4s));
    App().exit();
    EXPECT_TRUE(Logged("[Error]\t<Application> "));
    EXPECT_TRUE(Logged("tick broke again"));
    EXPECT_TRUE(Logged("<Application> Exit."));
}

// Observer whose initial-process callback pauses and exits the application from the thread that
// called it. Its destructor raises a flag so the test can see the application delete it, and every
// other callback is empty.
class ExitingObserver : public lx::orvane::ApplicationObserver {
public:
    ExitingObserver(lx::orvane::Application& app, std::atomic<int>& calls, std::atomic<bool>& destroyed)
        : app_(app), calls_(calls), destroyed_(destroyed) {}
    ~ExitingObserver() override { destroyed_ = true; }
    void onInitialProcess() override {
        ++calls_;
        thread_ = std::this_thread::get_id();
        app_.pause();
        app_.exit();
    }
    void onMonitorInfoXMLChange(const char*, const char*) override {}
    void onAssetInfoChange(const char*, const char*, const char*) override {}
    void onWillPreProcessExecute(const char*, const char*) override {}
    void onPreProcessExecute(const char*, const char*, int) override {}
    void onWillPostProcessExecute(const char*, const char*) override {}
    void onPostProcessExecute(const char*, const char*, int, const char*) override {}
    void onCancelExecute(const char*, const char*, const char*) override {}
    void onMonitorColorModeChange(const char*, const char*, int) override {}
    void onApplicationChangeProfile(const char*, const char*, const char*, int) override {}
    void onProfileMatching(const char*, const char*, bool) override {}
    void onSignalMatching(const char*, const char*, bool, bool, bool) override {}

    std::thread::id thread_;

private:
    lx::orvane::Application& app_;
    std::atomic<int>& calls_;
    std::atomic<bool>& destroyed_;
};

TEST_F(ApplicationTest, PauseAndExitFromAnObserverOnTheWorkerDoNotDeadlock) {
    // The agent's polling task posts the initial-process notification on its first tick.
    Make({}, true);
    Configure();
    // Lets the loop run with no connection file; the matching log line is checked at the end.
    App().setOption("RunWithoutConnectionFile", "true");
    std::atomic<int> calls{0};
    std::atomic<bool> destroyed{false};
    // The observer is heap-allocated because the application deletes it, and the destroyed flag
    // shows when.
    auto* observer = new ExitingObserver(App(), calls, destroyed);
    App().addObserver(observer);
    App().addObserver(observer);  // refused: no second registration, no double delete
    App().run(true);
    // The Exit line shows that the callback's pause and exit ended the loop without a deadlock.
    ASSERT_TRUE(WaitFor([&] { return Logged("<Application> Exit."); }, 3s)) << LogText();
    App().exit();
    EXPECT_EQ(calls.load(), 1);
    EXPECT_NE(observer->thread_, std::this_thread::get_id());
    App().removeObserver(observer);
    // removeObserver deleted the observer.
    EXPECT_TRUE(destroyed.load());
    EXPECT_TRUE(Logged("<Application> Run without Connection file."));
}

TEST_F(ApplicationTest, MakesAndFreesConnectabilityCheckers) {
    Make();
    lx::orvane::ConnectabilityChecker* checker =
        App().newConnectabilityChecker("https://server/", nullptr, 8080, "user", "secret", "code");
    ASSERT_NE(checker, nullptr);
    App().deleteConnectabilityChecker(checker);
    App().deleteConnectabilityChecker(nullptr);
}

}  // namespace
}  // namespace lxtest
