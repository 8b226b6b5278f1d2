// The real LXOrvane hears the system: kernel uevents addressed to its own netlink socket (as root;
// no other test's and no kernel's reach it, LX_UEVENT_GROUP being 0) search the monitors again
// after a USB arrival or removal of the maker's monitor and read the screens again after a drm
// hot-plug, and the RandR changes of a private Xvfb read the screens again; the next tick's
// sub-polling then makes every monitor's profiles again.
#include <cstdlib>
#include <sstream>
#include <string>

#include "EndToEndFixture.h"
#include "PrivateDisplay.h"
#include "RandrMode.h"
#include "../agent/StoredDocument.h"
#include "Uevents.h"
#include "maker_usb.h"

namespace lxtest {
namespace {

const std::string kMonitorPath = "/devices/pci0000:00/0000:00:14.0/usb3/3-4";

class SystemEventsEndToEnd : public EndToEndTest {
protected:
    // The agent, started and past its first round of reports (which reads the screens itself),
    // with what it listens to in its log.
    pid_t StartQuietAgent(std::size_t firstRound) {
        const pid_t agent = StartAgent();
        EXPECT_TRUE(WaitForRequests(firstRound)) << Log();
        EXPECT_TRUE(WaitLogged("[Information]\t<Host> Listens to ")) << Log();
        // Past the quiet spell of a display change right after the start.
        std::this_thread::sleep_for(300ms);
        return agent;
    }

    // Calls of the function in the simulator's journal.
    int Calls(const std::string& function) const {
        std::istringstream in(ReadText(root_ / "trace.txt"));
        int n = 0;
        for (std::string line; std::getline(in, line);) n += line.substr(0, line.find(' ')) == function;
        return n;
    }
    bool WaitCalls(const std::string& function, int count, std::chrono::milliseconds limit = 30s) const {
        const auto end = Clock::now() + limit;
        while (Calls(function) < count) {
            if (Clock::now() > end) return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }
    // The calls of the function once none has come for the quiet time (at most 30 s in all).
    int SettledCalls(const std::string& function, std::chrono::milliseconds quiet) const {
        const auto end = Clock::now() + 30s;
        int seen = Calls(function);
        for (auto since = Clock::now(); Clock::now() - since < quiet && Clock::now() < end;) {
            std::this_thread::sleep_for(50ms);
            const int now = Calls(function);
            if (now != seen) seen = now, since = Clock::now();
        }
        return seen;
    }
    std::size_t LoggedCount(const std::string& text) const {
        std::istringstream in(Log());
        std::size_t n = 0;
        for (std::string line; std::getline(in, line);) n += line.find(text) != std::string::npos;
        return n;
    }

    void Send(pid_t agent, const std::string& message) {
        const std::optional<std::uint32_t> port = WaitUeventPortOf(agent, 30s);
        ASSERT_TRUE(port) << "no uevent socket in the agent";
        ASSERT_TRUE(sender_.sendTo(*port, message));
    }

    UeventSender sender_;
};

TEST_F(SystemEventsEndToEnd, TheMakersMonitorArrivingOrLeavingSearchesAgainAnotherVendorDoesNot) {
    if (!sender_.ready()) GTEST_SKIP() << sender_.why();
    World(OneFlatMonitor());
    const pid_t agent = StartQuietAgent(3);
    const struct Case {
        const char* name;
        std::string message;
        int searches;
    } cases[] = {
        {"arrival", UsbUevent("add", kMonitorPath, kMakerUsbVendorId, kMakerUsbMonitorProductId), 1},
        {"removal", UsbUevent("remove", kMonitorPath, kMakerUsbVendorId, kMakerUsbMonitorProductId), 1},
        {"another vendor", UsbUevent("add", kMonitorPath, 0x046D, kMakerUsbMonitorProductId), 0},
        {"the maker's device of category 2", UsbUevent("add", kMonitorPath, kMakerUsbVendorId, 13), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = Calls("VoCtrlFind");
        Send(agent, c.message);
        // The search comes half a second after the message, not at once.
        std::this_thread::sleep_for(200ms);
        EXPECT_EQ(Calls("VoCtrlFind"), before);
        if (c.searches) {
            EXPECT_TRUE(WaitCalls("VoCtrlFind", before + c.searches));
        }
        std::this_thread::sleep_for(800ms);
        EXPECT_EQ(Calls("VoCtrlFind"), before + c.searches);
    }
    EXPECT_EQ(StopAgent(agent), 0);
}

TEST_F(SystemEventsEndToEnd, ADrmHotPlugReadsTheScreensLaterAndTheProfilesAreMadeAgain) {
    if (!sender_.ready()) GTEST_SKIP() << sender_.why();
    const std::string world = StoredG5AndV5World(root_.path());
    ASSERT_FALSE(world.empty());
    World(world);
    const pid_t agent = StartQuietAgent(4);
    const std::string g5 = "[Information]\t<Profile> PX3301(10000001) Create profiles.";
    const std::string v5 = "[Information]\t<Profile> PX3306(20000002) Create profiles.";
    ASSERT_TRUE(WaitLogged(g5)) << Log();
    ASSERT_TRUE(WaitLogged(v5)) << Log();
    ASSERT_EQ(LoggedCount(g5), 1u);

    // The first monitor's screen changes; the kernel says a connector changed.
    const std::string wider = StoredG5AndV5World(root_.path(), 2560);
    ASSERT_FALSE(wider.empty());
    World(wider);
    const int screens = Calls("MiFindScreens");
    Send(agent, DrmHotplugUevent());
    std::this_thread::sleep_for(1000ms);
    EXPECT_EQ(Calls("MiFindScreens"), screens) << "the screens were read before the delay";
    ASSERT_TRUE(WaitCalls("MiFindScreens", screens + 1));
    // The next tick's sub-polling makes every monitor's profiles again.
    const auto end = Clock::now() + 5s;
    while ((LoggedCount(g5) < 2 || LoggedCount(v5) < 2) && Clock::now() < end) std::this_thread::sleep_for(20ms);
    EXPECT_EQ(LoggedCount(g5), 2u) << Log();
    EXPECT_EQ(LoggedCount(v5), 2u) << Log();

    // Two changes 100 ms apart read the screens once.
    std::this_thread::sleep_for(300ms);
    const int again = Calls("MiFindScreens");
    Send(agent, DrmHotplugUevent());
    std::this_thread::sleep_for(100ms);
    Send(agent, DrmHotplugUevent());
    ASSERT_TRUE(WaitCalls("MiFindScreens", again + 1));
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(Calls("MiFindScreens"), again + 1);
    EXPECT_EQ(StopAgent(agent), 0);
}

// xrandr on a private X server: the mode is defined by a connection of the test's (Xvfb drops a
// mode nobody uses when the client that made it leaves), added to the output and switched to
// 800x600 and back; each change reads the screens again 1.5 s later. Each switch starts once the
// readings of the one before have settled: a loaded machine may hand over one switch's events
// far enough apart to count as two changes, which is the X server's timing, not the agent's.
TEST_F(SystemEventsEndToEnd, RandrModeSwitchesOfAPrivateXServerReadTheScreensAgain) {
    if (!HaveProgram("Xvfb") || !HaveProgram("xrandr")) GTEST_SKIP() << "Xvfb or xrandr missing";
    PrivateDisplay server("1280x1024x24");
    ASSERT_FALSE(server.name().empty()) << "Xvfb did not start";
    ScopedEnv display("DISPLAY", server.name());
    auto xrandr = [&](const std::string& arguments) {
        return std::system(("xrandr --display " + server.name() + " " + arguments + " >/dev/null 2>&1").c_str());
    };
    RandrMode mode(server.name(), "800x600", 800, 600);
    ASSERT_TRUE(mode.made());
    ASSERT_EQ(xrandr("--addmode screen 800x600"), 0);

    World(OneFlatMonitor());
    const pid_t agent = StartQuietAgent(3);
    EXPECT_TRUE(Logged("RandR changes of X display " + server.name() + ", SIGUSR1 and SIGUSR2.")) << Log();
    for (const char* to : {"800x600", "1280x1024"}) {
        SCOPED_TRACE(to);
        const int screens = SettledCalls("MiFindScreens", 2000ms);
        ASSERT_EQ(xrandr(std::string("--output screen --mode ") + to), 0);
        std::this_thread::sleep_for(1000ms);
        EXPECT_EQ(Calls("MiFindScreens"), screens) << "the screens were read before the delay";
        EXPECT_TRUE(WaitCalls("MiFindScreens", screens + 1));
    }
    EXPECT_EQ(StopAgent(agent), 0);
}

}  // namespace
}  // namespace lxtest
