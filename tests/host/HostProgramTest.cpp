// The host's window procedure in process: HostMain on a thread of its own with short delays,
// messages posted and sent from the test, and kernel uevents posted as the listener posts them.
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "HostProgram.h"
#include "TempDir.h"
#include "Uevents.h"
#include "lx/platform/Uevent.h"
#include "lxsim/Control.h"
#include "maker_usb.h"

namespace lxtest {
namespace {

using namespace std::chrono_literals;
namespace platform = lx::platform;

// Counts the simulated world's call-journal entries that name the given function. The journal
// keeps growing for the whole test, so callers take a count before an action and compare it with a
// count afterwards; calls made during start-up then never count.
int Calls(const std::string& function) {
    int n = 0;
    for (const lxsim::Call& call : lxsim::World::journal()) n += call.function == function;
    return n;
}

// Each test gets a freshly reset simulated world with one G5 monitor and one screen, and HostMain
// running on a thread of its own. Members are built before the constructor body runs, so the
// ScopedEnv variables already point the program-data, lock and colour directories into the
// temporary root before HostMain starts.
class HostProgramTest : public ::testing::Test {
protected:
    HostProgramTest() {
        lxsim::World::reset();
        lxsim::World::addMonitor(lxsim::Preset::SelfCalibrationG5, "12345678", "PX3301");
        lxsim::World::addScreen(lxsim::Screen{});
        lx::host::HostTiming timing;
        // The delays are shortened so that the tests' fixed waits of 250 to 400 ms cover them; the
        // device delay of 20 ms and the display delay of 100 ms are the ones the uevent test waits
        // past.
        timing.displayQuietMs = 200;
        timing.displayDelayMs = 100;
        timing.deviceDelayMs = 20;
        // The lambda captures this and hands app_ to HostMain by name. app_ must therefore outlive
        // the host thread, which the destructor ensures by waiting on result_ before any member is
        // destroyed.
        result_ = std::async(std::launch::async, [this, timing] { return lx::host::HostMain(app_, timing); });
        const auto end = std::chrono::steady_clock::now() + lxtest::kHangGuard;
        // Polls every 5 ms until the host has made its window. At kHangGuard it gives up, so a
        // host that never makes its window ends the wait instead of blocking the test forever.
        while (!platform::IsWindow(lx::host::HostWindow()) && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(5ms);
        }
        // Past the start-up calls and the quiet spell of the first display change.
        std::this_thread::sleep_for(300ms);
    }
    // WM_CLOSE is what ends HostMain, as the quit test shows. valid() turns false once a test has
    // called get(), so the quit test's own close is not posted a second time.
    ~HostProgramTest() override {
        if (result_.valid()) {
            platform::PostMessage(lx::host::HostWindow(), platform::WM_CLOSE, 0, 0);
            result_.wait();
        }
    }

    void Device(platform::WPARAM event, uint16_t vendor, uint16_t product) {
        // The record is built for the device name of the given vendor and product, and it lives
        // until the function returns, past the SendMessage that carries its address. Callers read
        // the journal straight after this returns with no wait, so any search must happen while
        // the sent message is handled.
        auto record = platform::MakeDeviceInterfaceRecord(platform::GUID_DEVINTERFACE_USB_DEVICE,
                                                          lx::host::MakerDeviceName(vendor, product));
        platform::SendMessage(lx::host::HostWindow(), platform::WM_DEVICECHANGE, event,
                              reinterpret_cast<platform::LPARAM>(record.get()));
    }

    // root_ is declared before the ScopedEnv members that take its path, so it is built before
    // them and destroyed after them.
    TempDir root_{"lxhostprog"};
    ScopedEnv programData_{"LX_PROGRAMDATA", root_.str()};
    ScopedEnv lockDir_{"LX_LOCK_DIR", root_.str()};
    ScopedEnv colour_{"LX_COLOR_DIRECTORY", (root_ / "icc").string()};
    lx::orvane::Application app_;
    std::future<int> result_;
};

// Only an arrival or a remove-complete of the maker's own product ids searches again. The other
// vendor (0x1234 with the monitor's product id), the other maker products, and a query-remove each
// give 0 searches. The maker's product 2 leaving gives 1.
TEST_F(HostProgramTest, OnlyTheMakersCategoryOneDevicesSearchAgain) {
    struct Case {
        platform::WPARAM event;
        uint16_t vendor, product;
        int searches;
    } cases[] = {
        {platform::DBT_DEVICEARRIVAL, 0x1234, kMakerUsbMonitorProductId, 0},
        {platform::DBT_DEVICEARRIVAL, kMakerUsbVendorId, 13, 0},
        {platform::DBT_DEVICEARRIVAL, kMakerUsbVendorId, 0x8001, 0},
        {platform::DBT_DEVICEQUERYREMOVE, kMakerUsbVendorId, kMakerUsbMonitorProductId, 0},
        {platform::DBT_DEVICEARRIVAL, kMakerUsbVendorId, kMakerUsbMonitorProductId, 1},
        {platform::DBT_DEVICEREMOVECOMPLETE, kMakerUsbVendorId, 2, 1},
    };
    for (const Case& c : cases) {
        // The cases run one after another on the same host, so each case's searches are measured
        // as a difference from the count taken just before it.
        const int before = Calls("VoCtrlFind");
        Device(c.event, c.vendor, c.product);
        // The failing case's event, vendor and product are printed in hex so that they can be
        // matched against the table.
        EXPECT_EQ(Calls("VoCtrlFind") - before, c.searches) << std::hex << c.event << " " << c.vendor << " " << c.product;
    }
}

// Each message as the uevent listener would post it: only the maker's category-1 devices coming or
// going search the monitors again, only a drm hot-plug reads the screens again.
TEST_F(HostProgramTest, UeventsOfTheTableSearchOrReadTheScreensAsTheyShould) {
    // The interface case below appends "/3-2:1.0" to this device path, which makes it a child of
    // the same device.
    const std::string usb = "/devices/pci0000:00/0000:00:14.0/usb3/3-2";
    std::string overLong = lxtest::UsbUevent("add", usb, kMakerUsbVendorId, kMakerUsbMonitorProductId);
    // Inserts kUeventMaxBytes 'x' characters just before the message's last byte. The message then
    // exceeds the limit while still ending with the same byte.
    overLong.insert(overLong.size() - 1, std::string(lx::platform::kUeventMaxBytes, 'x'));
    const struct Case {
        const char* name;
        std::string message;
        int searches, screenReads;
    } cases[] = {
        {"maker monitor added", lxtest::UsbUevent("add", usb, kMakerUsbVendorId, kMakerUsbMonitorProductId), 1, 0},
        {"maker monitor removed", lxtest::UsbUevent("remove", usb, kMakerUsbVendorId, kMakerUsbMonitorProductId), 1, 0},
        {"maker's id-2 device (category 1)", lxtest::UsbUevent("add", usb, kMakerUsbVendorId, 2), 1, 0},
        {"another vendor", lxtest::UsbUevent("add", usb, 0x046D, kMakerUsbMonitorProductId), 0, 0},
        {"maker device of category 2", lxtest::UsbUevent("add", usb, kMakerUsbVendorId, 13), 0, 0},
        {"maker hub of category 0", lxtest::UsbUevent("add", usb, kMakerUsbVendorId, 0x8001), 0, 0},
        {"interface of the maker's monitor",
         lxtest::UsbUevent("add", usb + "/3-2:1.0", kMakerUsbVendorId, kMakerUsbMonitorProductId, "usb_interface"), 0, 0},
        {"no PRODUCT (and no such device)", lxtest::UeventMessage("add", usb, {"SUBSYSTEM=usb", "DEVTYPE=usb_device"}), 0, 0},
        {"truncated", lxtest::UsbUevent("add", usb, kMakerUsbVendorId, kMakerUsbMonitorProductId).substr(0, 70), 0, 0},
        {"over-long", overLong, 0, 0},
        {"drm change", lxtest::DrmHotplugUevent(), 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int searches = Calls("VoCtrlFind"), screens = Calls("MiFindScreens");
        // Posting only queues the parsed event, so the counts change later, on the host thread.
        lx::platform::PostUevent(lx::platform::ParseUevent(c.message));
        // Past the 20 ms device delay and the 100 ms display delay.
        const auto end = std::chrono::steady_clock::now() + lxtest::kHangGuard;
        // Waits until the expected number of searches and screen reads has arrived, or until
        // kHangGuard runs out. For a case that expects zero of both, the condition is false at
        // once.
        while ((Calls("VoCtrlFind") - searches < c.searches || Calls("MiFindScreens") - screens < c.screenReads) &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(10ms);
        // The extra 250 ms is longer than both the 20 ms and the 100 ms delays, so an unexpected
        // search or screen read would also have shown up before the counts are checked.
        std::this_thread::sleep_for(250ms);
        EXPECT_EQ(Calls("VoCtrlFind") - searches, c.searches);
        EXPECT_EQ(Calls("MiFindScreens") - screens, c.screenReads);
    }
}

// Both changes come 50 ms apart, inside one 200 ms quiet spell, so they give a single screen read.
// The 400 ms wait after the second change is longer than the quiet spell and the 100 ms display
// delay together.
TEST_F(HostProgramTest, DisplayChangesInABurstUpdateTheScreensOnce) {
    const int before = Calls("MiFindScreens");
    platform::PostMessage(lx::host::HostWindow(), platform::WM_DISPLAYCHANGE, 32, 0);
    std::this_thread::sleep_for(50ms);
    platform::PostMessage(lx::host::HostWindow(), platform::WM_DISPLAYCHANGE, 32, 0);
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(Calls("MiFindScreens") - before, 1);
}

TEST_F(HostProgramTest, QuitSentToTheWindowStopsTheAgentButNotTheLoop) {
    // WM_QUIT is sent straight to the window procedure, not posted to the message loop, so the
    // loop does not see it as its own quit.
    platform::SendMessage(lx::host::HostWindow(), platform::WM_QUIT, 0, 0);
    // VoCtrlRelease is the journal's last entry, so releasing the agent is the last simulated call
    // made while the quit is handled.
    EXPECT_EQ(lxsim::World::journal().back().function, "VoCtrlRelease");
    EXPECT_GE(Calls("MiReleaseScreens"), 1);
    // The future still not being ready after 200 ms shows that HostMain keeps running.
    EXPECT_EQ(result_.wait_for(200ms), std::future_status::timeout);
    EXPECT_TRUE(platform::IsWindow(lx::host::HostWindow()));
    platform::PostMessage(lx::host::HostWindow(), platform::WM_CLOSE, 0, 0);
    ASSERT_EQ(result_.wait_for(3s), std::future_status::ready);
    // get() returns HostMain's exit code of 0 and leaves result_ invalid, so the destructor does
    // not post a second close.
    EXPECT_EQ(result_.get(), 0);
}

}  // namespace
}  // namespace lxtest
