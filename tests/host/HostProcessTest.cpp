// LXOrvane started as a process: start-up, single instance, signals, orderly and abrupt ends.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "AgentEnvironment.h"
#include "ChildProcess.h"
#include "TempDir.h"

namespace lxtest {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kSimConfig = R"(<LxSim>
  <Monitor preset="SelfCalibrationG5" serial="12345678" product="PX3301"/>
  <Screen monitorSerial="12345678" monitorProduct="PX3301"/>
</LxSim>
)";

std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class HostProcessTest : public ::testing::Test {
protected:
    HostProcessTest() {
        std::ofstream(root_ / "sim.xml") << kSimConfig;
    }
    ~HostProcessTest() override { KillRemaining(started_); }

    pid_t Start() {
        const pid_t pid = SpawnProgram(LX_ORVANE_BINARY, (root_ / "stdout.txt").string(), false, "",
                                       (root_ / "stderr.txt").string());
        EXPECT_GT(pid, 0);
        started_.push_back(pid);
        return pid;
    }

    std::filesystem::path LogPath() const { return root_ / "pd" / "DORV" / "Lumivex Orvane" / "log" / "lx_orvane.log"; }
    std::string Log() const { return Read(LogPath()); }

    // Function names of the journal, in call order.
    std::vector<std::string> Trace() const {
        std::vector<std::string> calls;
        std::istringstream in(Read(root_ / "trace.txt"));
        for (std::string line; std::getline(in, line);) calls.push_back(line.substr(0, line.find(' ')));
        return calls;
    }
    int Count(const std::string& function) const {
        int n = 0;
        for (const std::string& call : Trace()) n += call == function;
        return n;
    }

    bool WaitLogged(const std::string& text, std::chrono::milliseconds limit) const {
        const auto end = Clock::now() + limit;
        while (Log().find(text) == std::string::npos) {
            if (Clock::now() > end) return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }
    // Started once the loop has ended on the missing connection file.
    void WaitStarted() { ASSERT_TRUE(WaitLogged("<Application> Exit.", 5s)) << Log(); }

    // Shutdown releases the screens, then the monitors.
    void ExpectOrderlyShutdown() const {
        const std::vector<std::string> trace = Trace();
        EXPECT_NE(std::find(trace.begin(), trace.end(), "MiReleaseScreens"), trace.end());
        auto lastFind = std::find(trace.rbegin(), trace.rend(), "VoCtrlFind");
        auto lastRelease = std::find(trace.rbegin(), trace.rend(), "VoCtrlRelease");
        EXPECT_TRUE(lastRelease < lastFind) << "monitors not released after the last search";
    }

    TempDir root_{"lxhost"};

private:
    AgentEnvironment environment_{root_.path()};
    std::vector<pid_t> started_;
};

TEST_F(HostProcessTest, StartsInOrderKeepsRunningAndStopsOnSigterm) {
    const pid_t pid = Start();
    WaitStarted();
    const std::string log = Log();
    EXPECT_NE(log.find("[Information]\t----------"), std::string::npos);
    EXPECT_NE(log.find("<Application> Run LXOrvane v1.1.12.0 (Linux)"), std::string::npos);
    EXPECT_NE(log.find("[Error]\t<Connection> "), std::string::npos) << log;
    struct stat info {};
    ASSERT_EQ(stat(LogPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0666u);

    // Compatibility search, screens, then the monitor search.
    std::vector<std::string> order;
    for (const std::string& call : Trace()) {
        if (call == "VoCtrlFind" || call == "MiFindScreens" || call == "VoCtrlSetCompatibilityMode") order.push_back(call);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"VoCtrlFind", "VoCtrlSetCompatibilityMode", "MiFindScreens", "VoCtrlFind"}));

    EXPECT_EQ(WaitExit(pid, 300ms), -1) << "the host ended with its loop";
    const auto start = Clock::now();
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitExit(pid, 2s), 0);
    EXPECT_LT(Clock::now() - start, 2s);
    ExpectOrderlyShutdown();
}

// The loop runs (a connection file, a server that refuses): SIGTERM just after a tick, early in
// the second the loop waits before the next one, ends the process at once and in order, without
// waiting out that second.
TEST_F(HostProcessTest, SigtermDuringTheIdleSecondEndsAtOnce) {
    const auto data = root_ / "pd" / "DORV" / "Lumivex Orvane";
    std::filesystem::create_directories(data);
    std::ofstream(data / "Connection.xml") << "<Connection Version=\"1\"><URL>http://127.0.0.1:9/</URL>"
                                              "<ConnectionCode>stop</ConnectionCode></Connection>\n";
    const pid_t pid = Start();
    ASSERT_TRUE(WaitLogged("<RegisterPC> ", 5s)) << Log();
    const auto start = Clock::now();
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitExit(pid, 5s), 0);
    EXPECT_LT(Clock::now() - start, 700ms) << "the stop waited for the next tick";
    const std::string log = Log();
    const auto exitRun = log.find("<Application> Run exit process."), loopEnd = log.find("<Application> Exit.");
    ASSERT_NE(exitRun, std::string::npos) << log;
    EXPECT_NE(loopEnd, std::string::npos) << log;
    EXPECT_LT(exitRun, loopEnd);
    ExpectOrderlyShutdown();
}

TEST_F(HostProcessTest, SecondInstanceEndsAtOnceAndLeavesTheFirstRunning) {
    const pid_t first = Start();
    WaitStarted();
    const int findsBefore = Count("VoCtrlFind");
    const auto start = Clock::now();
    const pid_t second = Start();
    EXPECT_EQ(WaitExit(second, 2s), 255);
    EXPECT_LT(Clock::now() - start, 1s);
    EXPECT_EQ(Count("VoCtrlFind"), findsBefore);
    EXPECT_EQ(WaitExit(first, 100ms), -1);
    kill(first, SIGINT);
    EXPECT_EQ(WaitExit(first, 2s), 0);
}

TEST_F(HostProcessTest, DisplayAndDeviceSignalsCauseOneUpdateEach) {
    const pid_t pid = Start();
    WaitStarted();
    std::this_thread::sleep_for(250ms);
    const int screens = Count("MiFindScreens");
    const int finds = Count("VoCtrlFind");
    kill(pid, SIGUSR1);
    std::this_thread::sleep_for(100ms);
    kill(pid, SIGUSR1);
    std::this_thread::sleep_for(1000ms);
    EXPECT_EQ(Count("MiFindScreens"), screens) << "screens updated before the delay";
    std::this_thread::sleep_for(1200ms);
    EXPECT_EQ(Count("MiFindScreens"), screens + 1);
    EXPECT_EQ(Count("VoCtrlFind"), finds);

    kill(pid, SIGUSR2);
    std::this_thread::sleep_for(1000ms);
    EXPECT_EQ(Count("VoCtrlFind"), finds + 1);
    EXPECT_EQ(Count("MiFindScreens"), screens + 1);
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitExit(pid, 2s), 0);
}

TEST_F(HostProcessTest, DisplayChangeJustBeforeShutdownEndsCleanly) {
    const pid_t pid = Start();
    WaitStarted();
    std::this_thread::sleep_for(250ms);
    const int screens = Count("MiFindScreens");
    kill(pid, SIGUSR1);
    std::this_thread::sleep_for(50ms);
    const auto start = Clock::now();
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitExit(pid, 2s), 0);
    EXPECT_LT(Clock::now() - start, 1500ms) << "shutdown waited out the display delay";
    EXPECT_EQ(Count("MiFindScreens"), screens);
}

TEST_F(HostProcessTest, KilledInstanceDoesNotBlockTheNext) {
    const pid_t first = Start();
    WaitStarted();
    kill(first, SIGKILL);
    EXPECT_EQ(WaitExit(first, 2s), 1000 + SIGKILL);
    std::filesystem::remove(LogPath());
    const pid_t second = Start();
    WaitStarted();
    EXPECT_EQ(WaitExit(second, 200ms), -1);
    kill(second, SIGTERM);
    EXPECT_EQ(WaitExit(second, 2s), 0);
}

TEST_F(HostProcessTest, AnUnusableLockFileIsNamedWithItsCause) {
    const std::filesystem::path lock = root_ / "lock" / "LXOrvane";
    const struct {
        const char* name;
        void (*plant)(const std::filesystem::path&);
        const char* cause;
    } cases[] = {
        {"fifo", [](const std::filesystem::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, "not a regular file"},
        {"symlink", [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/null", p); },
         "Too many levels of symbolic links"},
        {"missing folder", [](const std::filesystem::path& p) { std::filesystem::remove_all(p.parent_path()); },
         "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::create_directories(lock.parent_path());
        std::filesystem::remove(lock);
        std::filesystem::remove(root_ / "stderr.txt");
        c.plant(lock);
        EXPECT_EQ(WaitExit(Start(), 5s), 255);
        EXPECT_EQ(Read(root_ / "stderr.txt"),
                  "LXOrvane: cannot use the instance lock file " + lock.string() + ": " + c.cause + "\n");
    }
}

TEST_F(HostProcessTest, FifosInPlaceOfItsFilesNeitherHoldNorStopTheAgent) {
    const std::filesystem::path data = root_ / "pd" / "DORV" / "Lumivex Orvane";
    std::filesystem::create_directories(data);
    for (const std::filesystem::path& path : {data / "Connection.xml", data / "detail_config.xml", root_ / "sim.xml"}) {
        std::filesystem::remove(path);
        ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path;
    }
    const pid_t pid = Start();
    WaitStarted();
    EXPECT_NE(Log().find("[Error]\t<Connection> Cannot open file: " + (data / "Connection.xml").string() +
                         ": not a regular file"),
              std::string::npos)
        << Log();
    EXPECT_NE(Read(root_ / "stderr.txt").find("not a regular file"), std::string::npos);  // the simulator's line
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitExit(pid, 10s), 0);
}

}  // namespace
}  // namespace lxtest
