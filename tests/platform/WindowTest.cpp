// Hidden windows, message queues, device-interface notifications and the signal watcher.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "lx/platform/Signals.h"
#include "lx/platform/Window.h"

namespace {

using namespace std::chrono_literals;
namespace platform = lx::platform;

struct Seen {
    platform::HWND window;
    unsigned message;
    platform::WPARAM wParam;
    std::thread::id thread;
    std::string name;  // of a device-interface record
};
std::mutex sharedLock;
std::vector<Seen> shared;

// Records every message with the thread that handled it, then answers the private message 0x400
// with twice its wParam (4 gives 8, 21 gives 42) and hands all others to DefWindowProc.
// DefWindowProc is what turns a WM_CLOSE into the WM_DESTROY the tests expect.
platform::LRESULT Recorder(platform::HWND window, unsigned message, platform::WPARAM wParam, platform::LPARAM lParam) {
    Seen seen{window, message, wParam, std::this_thread::get_id(), ""};
    // Only device-change messages with a non-null lParam carry a record, whose dbcc_name is read
    // as a terminated string.
    if (message == platform::WM_DEVICECHANGE && lParam) {
        auto* record = reinterpret_cast<const platform::DEV_BROADCAST_DEVICEINTERFACE_A*>(lParam);
        seen.name = record->dbcc_name;
    }
    {
        // The lock is needed because broadcasts and cross-thread sends may reach Recorder while a
        // test thread reads shared.
        std::lock_guard<std::mutex> guard(sharedLock);
        shared.push_back(seen);
    }
    if (message == 0x400) return static_cast<platform::LRESULT>(wParam * 2);
    return platform::DefWindowProc(window, message, wParam, lParam);
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The class outlives each test, and a second registration fails, so it is registered once
        // per process.
        if (!platform::IsClassRegistered("Recorder")) {
            ASSERT_TRUE(platform::RegisterClass("Recorder", Recorder));
        }
        std::lock_guard<std::mutex> guard(sharedLock);
        // Each test starts with an empty record, though windows that earlier tests left open can
        // still add to it.
        shared.clear();
    }
    static std::vector<unsigned> Messages() {
        std::lock_guard<std::mutex> guard(sharedLock);
        std::vector<unsigned> out;
        for (const Seen& s : shared) out.push_back(s.message);
        return out;
    }
    // Pumps the calling thread's queue until the quit marker; the exit code.
    static int Pump() {
        platform::MSG msg;
        while (platform::GetMessage(&msg) != 0) {
            platform::TranslateMessage(&msg);
            platform::DispatchMessage(&msg);
        }
        return static_cast<int>(msg.wParam);
    }
};

TEST_F(WindowTest, ClassesAndWindows) {
    EXPECT_FALSE(platform::RegisterClass("Recorder", Recorder)) << "a class registered twice";
    EXPECT_FALSE(platform::RegisterClass("", Recorder));
    EXPECT_FALSE(platform::RegisterClass("NoProc", nullptr));
    EXPECT_EQ(platform::CreateWindow("Unknown", "x"), nullptr);
    platform::HWND window = platform::CreateWindow("Recorder", "title");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(platform::GetWindowTitle(window), "title");
    EXPECT_TRUE(platform::IsWindow(window));
    EXPECT_FALSE(platform::IsWindow(nullptr));
}

TEST_F(WindowTest, PostedMessagesComeInOrderAndQuitComesLast) {
    platform::HWND window = platform::CreateWindow("Recorder", "w");
    // Quit is posted first on purpose: the pump must still deliver both later posts before it
    // ends.
    platform::PostQuitMessage(7);
    EXPECT_TRUE(platform::PostMessage(window, 0x401, 1, 0));
    EXPECT_TRUE(platform::PostMessage(window, 0x402, 2, 0));
    EXPECT_EQ(Pump(), 7);
    EXPECT_EQ(Messages(), (std::vector<unsigned>{0x401, 0x402}));
}

TEST_F(WindowTest, CloseDestroysOnceAndLaterMessagesAreDropped) {
    platform::HWND window = platform::CreateWindow("Recorder", "w");
    platform::PostMessage(window, platform::WM_CLOSE, 0, 0);
    platform::PostMessage(window, 0x401, 0, 0);  // queued before the close is handled: dropped on dispatch
    platform::PostQuitMessage(0);
    Pump();
    // The 0x401 posted after the close never reaches Recorder, because the window is gone by the
    // time it is dispatched.
    EXPECT_EQ(Messages(), (std::vector<unsigned>{platform::WM_CLOSE, platform::WM_DESTROY}));
    EXPECT_FALSE(platform::IsWindow(window));
    EXPECT_FALSE(platform::DestroyWindow(window));
    EXPECT_FALSE(platform::PostMessage(window, 0x401, 0, 0));
    // A dead window gets no dispatch, so the result is 0 rather than 3 * 2 = 6.
    EXPECT_EQ(platform::SendMessage(window, 0x400, 3, 0), 0);
}

TEST_F(WindowTest, SendFromAnotherThreadRunsOnTheOwnerAndGivesTheResult) {
    platform::HWND window = platform::CreateWindow("Recorder", "w");
    EXPECT_EQ(platform::SendMessage(window, 0x400, 4, 0), 8);  // same thread: direct
    // The send from this thread blocks until the owner's loop below dispatches it, so the owner
    // must keep pumping.
    auto sender = std::async(std::launch::async, [window] {
        const platform::LRESULT result = platform::SendMessage(window, 0x400, 21, 0);
        // Another thread may not destroy the window.
        EXPECT_FALSE(platform::DestroyWindow(window));
        platform::PostMessage(window, platform::WM_CLOSE, 0, 0);
        return result;
    });
    // WM_DESTROY from the close ends the pump.
    platform::MSG msg;
    while (platform::IsWindow(window) && platform::GetMessage(&msg) != 0) platform::DispatchMessage(&msg);
    // The handler doubles 21 to give 42.
    EXPECT_EQ(sender.get(), 42);
    std::lock_guard<std::mutex> guard(sharedLock);
    // Every message, including the cross-thread send and close, must have run on the owning
    // thread.
    for (const Seen& s : shared) EXPECT_EQ(s.thread, std::this_thread::get_id());
}

TEST_F(WindowTest, DeviceInterfaceBroadcastReachesRegisteredWindowsWithTheRecord) {
    platform::HWND usb = platform::CreateWindow("Recorder", "usb");
    platform::HWND hid = platform::CreateWindow("Recorder", "hid");
    // A record with an empty name is used as a filter that selects by interface GUID alone.
    auto filterFor = [](const platform::GUID& guid) {
        return platform::MakeDeviceInterfaceRecord(guid, "");
    };
    void* a = platform::RegisterDeviceNotification(usb, filterFor(platform::GUID_DEVINTERFACE_USB_DEVICE).get(), 0);
    void* b = platform::RegisterDeviceNotification(hid, filterFor(platform::GUID_DEVINTERFACE_HID).get(), 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // A 12-byte header of port type is not a device-interface filter, so registration must fail.
    platform::DEV_BROADCAST_HDR port{12, platform::DBT_DEVTYP_PORT, 0};
    EXPECT_EQ(platform::RegisterDeviceNotification(
                  usb, reinterpret_cast<const platform::DEV_BROADCAST_DEVICEINTERFACE_A*>(&port), 0),
              nullptr);

    auto record = platform::MakeDeviceInterfaceRecord(platform::GUID_DEVINTERFACE_USB_DEVICE, "NAME");
    // The record is 28 header bytes plus "NAME" and its terminator: 28 + 5 = 33.
    EXPECT_EQ(record->dbcc_size, 28u + 5u);
    EXPECT_EQ(record->dbcc_devicetype, platform::DBT_DEVTYP_DEVICEINTERFACE);
    EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(record.get()) + 28, "NAME", 5), 0);

    // The result counts the windows notified; only usb asked for the USB GUID, so it is 1.
    EXPECT_EQ(platform::BroadcastDeviceInterfaceChange(0x8000, platform::GUID_DEVINTERFACE_USB_DEVICE, "USB#VID_1"), 1);
    // Every window hears a display change, those that earlier tests of this program left too;
    // what counts here is that both of this test's windows do.
    EXPECT_GE(platform::BroadcastDisplayChange(), 2);
    platform::PostQuitMessage(0);
    Pump();
    {
        std::lock_guard<std::mutex> guard(sharedLock);
        std::vector<Seen> ours;
        for (const Seen& seen : shared)
            if (seen.window == usb || seen.window == hid) ours.push_back(seen);
        // Three entries are expected: the device change to usb, then one display change to each
        // window. The order of the two display changes is not checked.
        ASSERT_EQ(ours.size(), 3u);
        EXPECT_EQ(ours[0].window, usb);
        EXPECT_EQ(ours[0].message, platform::WM_DEVICECHANGE);
        EXPECT_EQ(ours[0].wParam, 0x8000u);
        EXPECT_EQ(ours[0].name, "USB#VID_1");
        EXPECT_EQ(ours[1].message, platform::WM_DISPLAYCHANGE);
        EXPECT_EQ(ours[2].message, platform::WM_DISPLAYCHANGE);
    }
    // The first unregister removes the registration and the second finds nothing, so it returns 0.
    EXPECT_EQ(platform::UnregisterDeviceNotification(a), 1);
    EXPECT_EQ(platform::UnregisterDeviceNotification(a), 0);
    // With usb's only filter gone, no window is notified.
    EXPECT_EQ(platform::BroadcastDeviceInterfaceChange(0x8000, platform::GUID_DEVINTERFACE_USB_DEVICE, "x"), 0);
    // A destroyed window loses its registrations.
    platform::DestroyWindow(hid);
    // Once hid is destroyed, its HID filter is gone as well, so no window hears the change and b
    // is already invalid.
    EXPECT_EQ(platform::BroadcastDeviceInterfaceChange(0x8000, platform::GUID_DEVINTERFACE_HID, "x"), 0);
    EXPECT_EQ(platform::UnregisterDeviceNotification(b), 0);
}

TEST(SignalWatcherTest, BlockedSignalsReachTheWatcherThread) {
    // Blocking keeps these signals pending for the watcher. Otherwise each of them would take its
    // default action and end the test process.
    ASSERT_TRUE(platform::BlockHostSignals());
    std::mutex lock;
    std::vector<int> seen;
    std::thread::id watcherThread;
    platform::SignalWatcher watcher([&](int signal) {
        std::lock_guard<std::mutex> guard(lock);
        seen.push_back(signal);
        watcherThread = std::this_thread::get_id();
    });
    // Each signal is awaited before the next is sent, which makes the recorded order fixed.
    for (int signal : {SIGUSR1, SIGUSR2, SIGTERM}) {
        kill(getpid(), signal);
        // kHangGuard bounds the wait, so a lost signal fails the test instead of hanging it.
        const auto end = std::chrono::steady_clock::now() + lxtest::kHangGuard;
        for (;;) {
            {
                std::lock_guard<std::mutex> guard(lock);
                if (!seen.empty() && seen.back() == signal) break;
            }
            ASSERT_LT(std::chrono::steady_clock::now(), end) << "signal " << signal << " not seen";
            std::this_thread::sleep_for(5ms);
        }
    }
    const auto start = std::chrono::steady_clock::now();
    watcher.stop();
    // A second stop must return at once and do nothing.
    watcher.stop();
    // The watcher's poll waits without end, so a stop that did not wake it would never return.
    EXPECT_LT(std::chrono::steady_clock::now() - start, lxtest::kHangGuard);
    EXPECT_EQ(seen, (std::vector<int>{SIGUSR1, SIGUSR2, SIGTERM}));
    // The callback ran on the watcher's own thread, not on the thread that sent the signals.
    EXPECT_NE(watcherThread, std::this_thread::get_id());
}

// These session and COM calls report success and have no effect that this test can see.
TEST(SessionAndComTest, AreNoOps) {
    EXPECT_TRUE(platform::WTSRegisterSessionNotification(nullptr, platform::NOTIFY_FOR_THIS_SESSION));
    EXPECT_TRUE(platform::WTSUnRegisterSessionNotification(nullptr));
    EXPECT_EQ(platform::CoInitializeEx(nullptr, 0), 0);
    platform::CoUninitialize();
    platform::GUID hid{};
    // HidD_GetHidGuid writes the same GUID that the HID device-interface filter uses.
    platform::HidD_GetHidGuid(&hid);
    EXPECT_TRUE(hid == platform::GUID_DEVINTERFACE_HID);
}

}  // namespace
