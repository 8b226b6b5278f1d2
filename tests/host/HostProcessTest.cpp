// LXOrvane started as a process: start-up, single instance, signals, the system-event sources it
// says it listens to, what it does with bad uevents, orderly and abrupt ends.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "AgentEnvironment.h"
#include "ChildProcess.h"
#include "FileSizeLimit.h"
#include "TempDir.h"
#include "Uevents.h"
#include "maker_usb.h"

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

// An X display that takes connections and never answers, as a stopped X server does: the
// abstract socket of an unused display number (the name libxcb tries first), listened on and
// never read. Any user may bind it. name() is "" when no number was free.
class SilentDisplay {
public:
    SilentDisplay() {
        for (int number = 6100 + getpid() % 800; number < 7000 && name_.empty(); ++number) {
            const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
            std::error_code error;
            if (std::filesystem::exists(path, error)) continue;  // a server's own socket file
            socket_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (socket_ < 0) return;
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            path.copy(address.sun_path + 1, path.size());  // sun_path[0] stays 0: the abstract name
            const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
            if (::bind(socket_, reinterpret_cast<const sockaddr*>(&address), length) == 0 && ::listen(socket_, 8) == 0) {
                name_ = ":" + std::to_string(number);
            } else {
                ::close(socket_);
                socket_ = -1;
            }
        }
    }
    ~SilentDisplay() {
        if (socket_ >= 0) ::close(socket_);
    }
    SilentDisplay(const SilentDisplay&) = delete;
    SilentDisplay& operator=(const SilentDisplay&) = delete;

    const std::string& name() const { return name_; }

private:
    int socket_ = -1;
    std::string name_;
};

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

    // Started as Start does, with its writes limited to `bytes` per file and SIGXFSZ at its
    // default action when the program starts.
    pid_t StartUnderFileSizeLimit(rlim_t bytes) {
        const pid_t pid = SpawnUnderFileSizeLimit(LX_ORVANE_BINARY, (root_ / "stdout.txt").string(),
                                                  (root_ / "stderr.txt").string(), bytes);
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

    // Lines of the log that hold the text.
    int LogLines(const std::string& text) const {
        std::istringstream in(Log());
        int n = 0;
        for (std::string line; std::getline(in, line);) n += line.find(text) != std::string::npos;
        return n;
    }
    bool WaitCount(const std::string& function, int count, std::chrono::milliseconds limit) const {
        const auto end = Clock::now() + limit;
        while (Count(function) < count) {
            if (Clock::now() > end) return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }

    // The time between the last log lines holding the two texts, by the log's own time stamps
    // ("YYYY-MM-DD HH:MM:SS.mmm" at the start of a line); nothing when a line is missing.
    std::optional<Clock::duration> LoggedBetween(const std::string& first, const std::string& second) const {
        std::optional<long long> from, to;
        std::istringstream in(Log());
        for (std::string line; std::getline(in, line);) {
            if (line.find(first) != std::string::npos) from = LoggedAtMs(line);
            if (line.find(second) != std::string::npos) to = LoggedAtMs(line);
        }
        if (!from || !to) return std::nullopt;
        return std::chrono::milliseconds(*to - *from);
    }
    static std::optional<long long> LoggedAtMs(const std::string& line) {
        std::tm parts {};
        int ms = 0;
        if (std::sscanf(line.c_str(), "%d-%d-%d %d:%d:%d.%d", &parts.tm_year, &parts.tm_mon, &parts.tm_mday,
                        &parts.tm_hour, &parts.tm_min, &parts.tm_sec, &ms) != 7)
            return std::nullopt;
        parts.tm_year -= 1900;
        parts.tm_mon -= 1;
        return static_cast<long long>(timegm(&parts)) * 1000 + ms;
    }

    // Waits for the text in the log, or in the file given.
    bool WaitLogged(const std::string& text, std::chrono::milliseconds limit, const std::filesystem::path& in = {}) const {
        const auto end = Clock::now() + limit;
        while (Read(in.empty() ? LogPath() : in).find(text) == std::string::npos) {
            if (Clock::now() > end) return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }
    // Started with a connection file whose server refuses: the loop runs on (and keeps the log
    // open); returns once the first registration was tried.
    pid_t StartWithLoopRunning() {
        const auto data = root_ / "pd" / "DORV" / "Lumivex Orvane";
        std::filesystem::create_directories(data);
        std::ofstream(data / "Connection.xml") << "<Connection Version=\"1\"><URL>http://127.0.0.1:9/</URL>"
                                                  "<ConnectionCode>refused</ConnectionCode></Connection>\n";
        const pid_t pid = Start();
        EXPECT_TRUE(WaitLogged("<RegisterPC> ", kHangGuard)) << Log();
        return pid;
    }

    // Started once the loop has ended on the missing connection file.
    void WaitStarted() {
        ASSERT_TRUE(WaitLogged("<Application> Exit.", kHangGuard)) << Log();
        ASSERT_TRUE(WaitLogged("<Host> Listens to ", kHangGuard)) << Log();
    }

    // Started once the loop has ended, with the port of its uevent socket (0 when it has none).
    pid_t StartHearingUevents(std::uint32_t* port) {
        const pid_t pid = Start();
        WaitStarted();
        *port = UeventPortOf(pid).value_or(0);
        return pid;
    }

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
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitExit(pid, kHangGuard), 0);
    ExpectOrderlyShutdown();
}

// The loop runs (a connection file, a server that refuses): SIGTERM just after a tick, early in
// the second the loop waits before the next one, ends the process at once and in order, without
// waiting out that second: the loop's end is logged less than a second after the tick's line
// (the log's own clock, so the time the test took to see the line and the process's teardown
// do not count).
TEST_F(HostProcessTest, SigtermDuringTheIdleSecondEndsAtOnce) {
    const pid_t pid = StartWithLoopRunning();
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitExit(pid, kHangGuard), 0);
    const std::optional<Clock::duration> sinceTick = LoggedBetween("<RegisterPC> ", "<Application> Exit.");
    ASSERT_TRUE(sinceTick) << Log();
    EXPECT_LT(*sinceTick, 1s) << "the stop waited for the next tick";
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
    const pid_t second = Start();
    EXPECT_EQ(WaitExit(second, kHangGuard), 255);
    EXPECT_EQ(Count("VoCtrlFind"), findsBefore);
    EXPECT_EQ(WaitExit(first, 100ms), -1);
    kill(first, SIGINT);
    EXPECT_EQ(WaitExit(first, kHangGuard), 0);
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
    EXPECT_TRUE(WaitCount("MiFindScreens", screens + 1, kHangGuard));
    // A second update would follow within a further delay.
    std::this_thread::sleep_for(2000ms);
    EXPECT_EQ(Count("MiFindScreens"), screens + 1);
    EXPECT_EQ(Count("VoCtrlFind"), finds);

    kill(pid, SIGUSR2);
    EXPECT_TRUE(WaitCount("VoCtrlFind", finds + 1, kHangGuard));
    std::this_thread::sleep_for(1000ms);
    EXPECT_EQ(Count("VoCtrlFind"), finds + 1);
    EXPECT_EQ(Count("MiFindScreens"), screens + 1);
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitExit(pid, kHangGuard), 0);
}

// Once at the start, the log says what the host hears: the uevents (here only those addressed to
// its socket) where the kernel allows the socket, the RandR changes where DISPLAY reaches an X
// server (a display that cannot be reached, or does not answer, is named with the cause), and
// the signals always. Whatever the display does, the agent's loop goes on to its registration
// and SIGTERM ends the host.
TEST_F(HostProcessTest, SaysOnceWhichSourcesItListensTo) {
    const lxtest::UeventSender probe;  // whether this system gives uevent sockets at all
    const SilentDisplay silent;
    ASSERT_FALSE(silent.name().empty()) << "no free display number";
    const struct Case {
        const char* name;
        std::string display;
        std::string warning;
    } cases[] = {
        {"no display", "", ""},
        {"a display nobody serves", ":9999", "[Warning]\t<Host> RandR changes are not heard: cannot connect to X display :9999."},
        {"a display that never answers", silent.name(),
         "[Warning]\t<Host> RandR changes are not heard: X display " + silent.name() + " did not answer within 5 s."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(LogPath());
        ScopedEnv display("DISPLAY", c.display);
        const pid_t pid = StartWithLoopRunning();
        EXPECT_EQ(LogLines("<Host> Listens to "), 1) << Log();
        const std::optional<std::uint32_t> port = UeventPortOf(pid);
        if (port) {
            EXPECT_EQ(LogLines("[Information]\t<Host> Listens to kernel uevents addressed to port " +
                               std::to_string(*port) + ", SIGUSR1 and SIGUSR2."),
                      1)
                << Log();
        } else {
            EXPECT_EQ(probe.why().rfind("netlink refused", 0), 0u) << "no uevent socket, yet the system gives them";
            EXPECT_EQ(LogLines("[Information]\t<Host> Listens to SIGUSR1 and SIGUSR2."), 1) << Log();
            EXPECT_EQ(LogLines("[Warning]\t<Host> Kernel uevents are not heard: "), 1) << Log();
        }
        if (!c.warning.empty()) {
            EXPECT_EQ(LogLines(c.warning), 1) << Log();
        }
        EXPECT_EQ(LogLines("[Warning]"), (c.warning.empty() ? 0 : 1) + (port ? 0 : 1)) << Log();
        kill(pid, SIGTERM);
        EXPECT_EQ(WaitExit(pid, kHangGuard), 0);
    }
}

// Broken messages, a burst of other subsystems' events and the same faults again: one log line
// for each cause, the process keeps running, and the maker's monitor arriving afterwards is still
// searched for. (The loop runs, against a server that refuses, so that the log stays open: the
// loop's end detaches it.)
TEST_F(HostProcessTest, BadUeventsAreDroppedWithOneLineEachAndTheHostGoesOn) {
    const UeventSender sender;
    if (!sender.ready()) GTEST_SKIP() << sender.why();
    const pid_t pid = StartWithLoopRunning();
    const std::optional<std::uint32_t> port = UeventPortOf(pid);
    ASSERT_TRUE(port);
    const std::string usb = "/devices/pci0000:00/usb3/3-1";
    std::string overLong = UsbUevent("add", usb, kMakerUsbVendorId, kMakerUsbMonitorProductId);
    overLong.insert(overLong.size() - 1, std::string(20000, 'x'));
    const std::vector<std::string> bad = {
        UsbUevent("add", usb, kMakerUsbVendorId, kMakerUsbMonitorProductId).substr(0, 40),
        overLong,
        std::string("garbage without a header", 24) + '\0',
        UeventMessage("add", usb, {"SUBSYSTEM=usb", "DEVTYPE=usb_device", "PRODUCT=zz/4001/0"}),
    };
    for (int round = 0; round < 3; ++round) {
        for (const std::string& message : bad) ASSERT_TRUE(sender.sendTo(*port, message));
        for (int i = 0; i < 200; ++i)
            ASSERT_TRUE(sender.sendTo(*port, UeventMessage("change", "/devices/virtual/input/input" + std::to_string(i),
                                                           {"SUBSYSTEM=input"})));
    }
    const int finds = Count("VoCtrlFind");
    ASSERT_TRUE(sender.sendTo(*port, UsbUevent("add", usb, kMakerUsbVendorId, kMakerUsbMonitorProductId)));
    EXPECT_TRUE(WaitCount("VoCtrlFind", finds + 1, kHangGuard));
    for (const char* cause : {"truncated", "over-long", "malformed", "an unreadable PRODUCT"})
        EXPECT_EQ(LogLines(std::string("[Warning]\t<Host> A uevent was dropped: ") + cause + " (later ones"), 1) << cause;
    EXPECT_EQ(LogLines("[Warning]\t<Host> "), 4) << Log();
    EXPECT_EQ(LogLines("<Application> Exit."), 0) << "the loop ended: later lines would be lost";
    EXPECT_EQ(WaitExit(pid, 100ms), -1) << "the host ended";
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitExit(pid, kHangGuard), 0);
}

// The kernel's own group, as a real run joins it: a multicast of the maker's monitor arriving
// searches again. Every other test's agent is out of the group (LX_UEVENT_GROUP 0); a real event
// of this machine can only add a search, never take one away.
TEST_F(HostProcessTest, TheKernelsGroupIsHeardWhereARunJoinsIt) {
    const UeventSender sender;
    if (!sender.ready()) GTEST_SKIP() << sender.why();
    ScopedEnv group("LX_UEVENT_GROUP", "1");
    const pid_t pid = Start();
    WaitStarted();
    EXPECT_EQ(LogLines("<Host> Listens to kernel uevents (group 1)"), 1) << Log();
    const int finds = Count("VoCtrlFind");
    ASSERT_TRUE(sender.multicast(1, UsbUevent("add", "/devices/lxtest/usb98/98-" + std::to_string(getpid()),
                                              kMakerUsbVendorId, kMakerUsbMonitorProductId)));
    EXPECT_TRUE(WaitCount("VoCtrlFind", finds + 1, kHangGuard));
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitExit(pid, kHangGuard), 0);
}

// `count` arrivals and removals of the maker's monitor in turn, sent to the port at once; false
// when a send failed.
bool SendMakerBurst(const UeventSender& sender, std::uint32_t port, int count) {
    for (int i = 0; i < count; ++i) {
        const std::string path = "/devices/pci0000:00/usb3/3-" + std::to_string(i % 7);
        if (!sender.sendTo(port, UsbUevent(i % 2 ? "remove" : "add", path, kMakerUsbVendorId, kMakerUsbMonitorProductId)))
            return false;
    }
    return true;
}

// A burst of the maker's monitors coming and going, through the real uevent path: one change is
// searched for while the next waits in the queue, and every later one of the burst is left to
// that one, so the burst costs at most two searches. A drm change sent behind the burst reads
// the screens only after the window thread is past the burst's last delay and search, so the
// count of searches is the burst's whole cost.
TEST_F(HostProcessTest, ABurstOfTheMakersArrivalsCostsAtMostTwoSearches) {
    const UeventSender sender;
    if (!sender.ready()) GTEST_SKIP() << sender.why();
    std::uint32_t port = 0;
    const pid_t pid = StartHearingUevents(&port);
    ASSERT_NE(port, 0u) << "no uevent socket in the agent";
    std::this_thread::sleep_for(250ms);  // past the quiet spell a display change needs
    const int finds = Count("VoCtrlFind"), screens = Count("MiFindScreens");
    ASSERT_TRUE(SendMakerBurst(sender, port, 300));
    ASSERT_TRUE(sender.sendTo(port, DrmHotplugUevent()));
    ASSERT_TRUE(WaitCount("MiFindScreens", screens + 1, kHangGuard)) << "the burst still holds the window thread";
    const int searches = Count("VoCtrlFind") - finds;
    EXPECT_GE(searches, 1);
    EXPECT_LE(searches, 2);
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitExit(pid, kHangGuard), 0);
    EXPECT_EQ(Count("VoCtrlFind") - finds, searches) << "a search after the burst was handled";
    ExpectOrderlyShutdown();
}

// SIGTERM right behind such a burst: the delay under way ends at once and the change still
// queued searches nothing; the host ends in order without a search after the signal.
TEST_F(HostProcessTest, SigtermRightAfterABurstOfArrivalsEndsWithoutASearch) {
    const UeventSender sender;
    if (!sender.ready()) GTEST_SKIP() << sender.why();
    std::uint32_t port = 0;
    const pid_t pid = StartHearingUevents(&port);
    ASSERT_NE(port, 0u) << "no uevent socket in the agent";
    ASSERT_TRUE(SendMakerBurst(sender, port, 300));
    const int finds = Count("VoCtrlFind");
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitExit(pid, kHangGuard), 0);
    EXPECT_EQ(Count("VoCtrlFind"), finds) << "a search after SIGTERM";
    ExpectOrderlyShutdown();
}

TEST_F(HostProcessTest, DisplayChangeJustBeforeShutdownEndsCleanly) {
    const pid_t pid = Start();
    WaitStarted();
    std::this_thread::sleep_for(250ms);
    const int screens = Count("MiFindScreens");
    kill(pid, SIGUSR1);
    std::this_thread::sleep_for(50ms);
    const int releases = Count("MiReleaseScreens");
    const auto start = Clock::now();
    kill(pid, SIGTERM);
    // The screens are released (the shutdown's first step) before the delay would have run out;
    // the process's own teardown comes after and does not count.
    EXPECT_TRUE(WaitCount("MiReleaseScreens", releases + 1, kHangGuard));
    EXPECT_LT(Clock::now() - start, 1450ms) << "shutdown waited out the display delay";
    EXPECT_EQ(WaitExit(pid, kHangGuard), 0);
    EXPECT_EQ(Count("MiFindScreens"), screens);
}

// Under a file-size limit, with SIGXFSZ at its default action when the host starts, a write past
// the limit fails instead of ending the host: the journal fills up to the limit while the loop
// runs, the host goes on, and its shutdown (which writes to the full journal again) ends with 0.
TEST_F(HostProcessTest, WritesPastAFileSizeLimitFailAndTheHostGoesOn) {
    constexpr rlim_t kLimit = 4096;
    const auto data = root_ / "pd" / "DORV" / "Lumivex Orvane";
    std::filesystem::create_directories(data);
    std::ofstream(data / "Connection.xml") << "<Connection Version=\"1\"><URL>http://127.0.0.1:9/</URL>"
                                              "<ConnectionCode>refused</ConnectionCode></Connection>\n";
    const pid_t pid = StartUnderFileSizeLimit(kLimit);
    ASSERT_TRUE(WaitLogged("<RegisterPC> ", kHangGuard)) << Log();
    const auto trace = root_ / "trace.txt";
    const auto end = Clock::now() + kHangGuard;
    std::error_code error;
    while (std::filesystem::file_size(trace, error) < kLimit && Clock::now() < end) {
        kill(pid, SIGUSR2);  // a search: more calls for the journal
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_EQ(std::filesystem::file_size(trace, error), kLimit);
    kill(pid, SIGUSR2);
    EXPECT_EQ(WaitExit(pid, 1000ms), -1) << "a write past the limit ended the host";
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitExit(pid, kHangGuard), 0);
}

TEST_F(HostProcessTest, KilledInstanceDoesNotBlockTheNext) {
    const pid_t first = Start();
    WaitStarted();
    kill(first, SIGKILL);
    EXPECT_EQ(WaitExit(first, kHangGuard), 1000 + SIGKILL);
    std::filesystem::remove(LogPath());
    const pid_t second = Start();
    WaitStarted();
    EXPECT_EQ(WaitExit(second, 200ms), -1);
    kill(second, SIGTERM);
    EXPECT_EQ(WaitExit(second, kHangGuard), 0);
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
        EXPECT_EQ(WaitExit(Start(), kHangGuard), 255);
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
    EXPECT_EQ(WaitExit(pid, kHangGuard), 0);
}

// A FIFO at the log file's path neither holds the host nor gets a line: the log goes to the
// console (standard error, where the test reads it: opening the FIFO would block the test) after
// one line that says why; the host starts and stops on SIGTERM as always, and the FIFO stays.
TEST_F(HostProcessTest, AFifoAtTheLogFilesPathLeavesTheLogOnTheConsole) {
    std::filesystem::create_directories(LogPath().parent_path());
    ASSERT_EQ(mkfifo(LogPath().c_str(), 0644), 0);
    const std::filesystem::path errors = root_ / "stderr.txt";
    const pid_t pid = Start();
    ASSERT_TRUE(WaitLogged("<Application> Exit.", kHangGuard, errors)) << Read(errors);
    ASSERT_TRUE(WaitLogged("<Host> Listens to ", kHangGuard, errors)) << Read(errors);
    const std::string console = Read(errors);
    EXPECT_NE(console.find("\t[Error]\t<Application> Cannot open file: " + LogPath().string() +
                           ": not a regular file; the log goes to the console only\n"),
              std::string::npos)
        << console;
    EXPECT_NE(console.find("\t[Information]\t<Application> Run LXOrvane v1.1.12.0 (Linux)\n"), std::string::npos)
        << console;
    struct stat info {};
    ASSERT_EQ(lstat(LogPath().c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitExit(pid, kHangGuard), 0);
}

}  // namespace
}  // namespace lxtest
