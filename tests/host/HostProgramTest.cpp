// The host's window procedure in process: HostMain on a thread of its own with short delays,
// messages posted and sent from the test.
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "HostProgram.h"
#include "TempDir.h"
#include "lxsim/Control.h"
#include "maker_usb.h"

namespace lxtest {
namespace {

using namespace std::chrono_literals;
namespace platform = lx::platform;

int Calls(const std::string& function) {
    int n = 0;
    for (const lxsim::Call& call : lxsim::World::journal()) n += call.function == function;
    return n;
}

class HostProgramTest : public ::testing::Test {
protected:
    HostProgramTest() {
        lxsim::World::reset();
        lxsim::World::addMonitor(lxsim::Preset::SelfCalibrationG5, "12345678", "PX3301");
        lxsim::World::addScreen(lxsim::Screen{});
        lx::host::HostTiming timing;
        timing.displayQuietMs = 200;
        timing.displayDelayMs = 100;
        timing.deviceDelayMs = 20;
        result_ = std::async(std::launch::async, [this, timing] { return lx::host::HostMain(app_, timing); });
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (!platform::IsWindow(lx::host::HostWindow()) && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(5ms);
        }
        // Past the start-up calls and the quiet spell of the first display change.
        std::this_thread::sleep_for(300ms);
    }
    ~HostProgramTest() override {
        if (result_.valid()) {
            platform::PostMessage(lx::host::HostWindow(), platform::WM_CLOSE, 0, 0);
            result_.wait();
        }
    }

    void Device(platform::WPARAM event, uint16_t vendor, uint16_t product) {
        auto record = platform::MakeDeviceInterfaceRecord(platform::GUID_DEVINTERFACE_USB_DEVICE,
                                                          lx::host::MakerDeviceName(vendor, product));
        platform::SendMessage(lx::host::HostWindow(), platform::WM_DEVICECHANGE, event,
                              reinterpret_cast<platform::LPARAM>(record.get()));
    }

    TempDir root_{"lxhostprog"};
    ScopedEnv programData_{"LX_PROGRAMDATA", root_.str()};
    ScopedEnv lockDir_{"LX_LOCK_DIR", root_.str()};
    ScopedEnv colour_{"LX_COLOR_DIRECTORY", (root_ / "icc").string()};
    lx::orvane::Application app_;
    std::future<int> result_;
};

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
        const int before = Calls("VoCtrlFind");
        Device(c.event, c.vendor, c.product);
        EXPECT_EQ(Calls("VoCtrlFind") - before, c.searches) << std::hex << c.event << " " << c.vendor << " " << c.product;
    }
}

TEST_F(HostProgramTest, DisplayChangesInABurstUpdateTheScreensOnce) {
    const int before = Calls("MiFindScreens");
    platform::PostMessage(lx::host::HostWindow(), platform::WM_DISPLAYCHANGE, 32, 0);
    std::this_thread::sleep_for(50ms);
    platform::PostMessage(lx::host::HostWindow(), platform::WM_DISPLAYCHANGE, 32, 0);
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(Calls("MiFindScreens") - before, 1);
}

TEST_F(HostProgramTest, QuitSentToTheWindowStopsTheAgentButNotTheLoop) {
    platform::SendMessage(lx::host::HostWindow(), platform::WM_QUIT, 0, 0);
    EXPECT_EQ(lxsim::World::journal().back().function, "VoCtrlRelease");
    EXPECT_GE(Calls("MiReleaseScreens"), 1);
    EXPECT_EQ(result_.wait_for(200ms), std::future_status::timeout);
    EXPECT_TRUE(platform::IsWindow(lx::host::HostWindow()));
    platform::PostMessage(lx::host::HostWindow(), platform::WM_CLOSE, 0, 0);
    ASSERT_EQ(result_.wait_for(3s), std::future_status::ready);
    EXPECT_EQ(result_.get(), 0);
}

}  // namespace
}  // namespace lxtest
