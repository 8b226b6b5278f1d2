// The system's events as window messages: the uevent parser over a table of messages, USB ids
// from device attributes, the device-interface name, the broadcasts, the kernel uevent listener
// on a real netlink socket (as root), the RandR listener on a private Xvfb, and the signal
// watcher driving the sources on its thread.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "PrivateDisplay.h"
#include "RandrMode.h"
#include "TempDir.h"
#include "Uevents.h"
#include "Unprivileged.h"
#include "lx/platform/Signals.h"
#include "lx/platform/SystemEvents.h"
#include "lx/platform/Uevent.h"
#include "lx/platform/Window.h"

namespace {

using namespace std::chrono_literals;
namespace platform = lx::platform;
using lxtest::UeventMessage;
using lxtest::UsbUevent;
using platform::UeventFault;
using platform::UeventKind;

// The vendor id of the maker's devices. Written as 4C58 it matches the VID_4C58 in kMakerName and
// the 4c58 written to the sysfs attributes.
constexpr std::uint16_t kMaker = 0x4C58;
constexpr unsigned kTick = 0x7FFF;  // the pump's own wake-up message
// A message written out byte for byte, zero bytes included.
template <std::size_t N>
std::string Raw(const char (&text)[N]) {
    // N counts the literal's terminating zero, which is dropped. Zero bytes inside the text are
    // kept, unlike a string built from a const char*.
    return std::string(text, N - 1);
}

// The device-interface name expected for the maker's device 0x4001 with instance 9-1.
const std::string kMakerName = "\\\\?\\USB#VID_4C58&PID_4001#9-1#{A5DCBF10-6530-11D2-901F-00C04FB951ED}";

// ---- the parser ----------------------------------------------------------------------------

TEST(UeventParser, MessagesOfTheTable) {
    // Every device row uses this devpath, and the parser must echo it back for arrivals and
    // removals.
    const std::string usb = "/devices/pci0000:00/0000:00:14.0/usb9/9-1";
    std::string overLong = UsbUevent("add", usb, kMaker, 0x4001);
    // The filler goes before the message's final byte, so the message is longer than the limit
    // while its shape stays intact.
    overLong.insert(overLong.size() - 1, std::string(platform::kUeventMaxBytes, 'x'));
    // Raw keeps the zero byte after "libudev", which stands where the kernel's action@devpath
    // header would be.
    std::string udev = Raw("libudev\0\xfe\xed\xca\xfe");
    udev += UsbUevent("add", usb, kMaker, 0x4001);
    // The first 60 bytes of a valid message leave it incomplete.
    const std::string truncated = UsbUevent("add", usb, kMaker, 0x4001).substr(0, 60);
    // Rows show that PRODUCT hex may be upper case, and that a missing PRODUCT still gives an
    // arrival without ids. Interfaces, binds, drm messages other than a change with HOTPLUG, and
    // other subsystems are Ignored. A missing '@', a field without '=', an empty field, a second
    // PRODUCT, no SUBSYSTEM, or an ACTION that differs from the header give Malformed. A
    // five-digit vendor, no product part or non-hex digits give BadProduct.
    const struct Case {
        const char* name;
        std::string message;
        UeventKind kind;
        UeventFault fault;
        bool hasIds;
        std::uint16_t vendor, product;
    } cases[] = {
        {"maker monitor added", UsbUevent("add", usb, kMaker, 0x4001), UeventKind::DeviceArrival, UeventFault::None,
         true, kMaker, 0x4001},
        {"maker monitor removed", UsbUevent("remove", usb, kMaker, 0x4001), UeventKind::DeviceRemoval,
         UeventFault::None, true, kMaker, 0x4001},
        {"another vendor", UsbUevent("add", usb, 0x046D, 0xC52B), UeventKind::DeviceArrival, UeventFault::None, true,
         0x046D, 0xC52B},
        {"maker device of category 2", UsbUevent("add", usb, kMaker, 13), UeventKind::DeviceArrival,
         UeventFault::None, true, kMaker, 13},
        {"maker hub (category 0)", UsbUevent("add", usb, kMaker, 0x8001), UeventKind::DeviceArrival,
         UeventFault::None, true, kMaker, 0x8001},
        {"upper-case PRODUCT", UeventMessage("add", usb, {"SUBSYSTEM=usb", "DEVTYPE=usb_device", "PRODUCT=4C58/4001"}),
         UeventKind::DeviceArrival, UeventFault::None, true, kMaker, 0x4001},
        {"no PRODUCT", UeventMessage("add", usb, {"SUBSYSTEM=usb", "DEVTYPE=usb_device"}), UeventKind::DeviceArrival,
         UeventFault::None, false, 0, 0},
        {"interface of the maker's monitor", UsbUevent("add", usb + "/9-1:1.0", kMaker, 0x4001, "usb_interface"),
         UeventKind::Ignored, UeventFault::None, false, 0, 0},
        {"device bound to its driver", UsbUevent("bind", usb, kMaker, 0x4001), UeventKind::Ignored,
         UeventFault::None, false, 0, 0},
        {"drm hot-plug change", lxtest::DrmHotplugUevent(), UeventKind::DisplayChange, UeventFault::None, false, 0, 0},
        {"drm change without HOTPLUG", UeventMessage("change", "/devices/drm/card0", {"SUBSYSTEM=drm", "LEASE=1"}),
         UeventKind::Ignored, UeventFault::None, false, 0, 0},
        {"drm card added", UeventMessage("add", "/devices/drm/card0", {"SUBSYSTEM=drm", "HOTPLUG=1"}),
         UeventKind::Ignored, UeventFault::None, false, 0, 0},
        {"another subsystem", UeventMessage("add", "/devices/virtual/input/input9", {"SUBSYSTEM=input", "PRODUCT=3/4c58/4001/0"}),
         UeventKind::Ignored, UeventFault::None, false, 0, 0},
        {"truncated", truncated, UeventKind::Dropped, UeventFault::Truncated, false, 0, 0},
        {"over-long", overLong, UeventKind::Dropped, UeventFault::OverLong, false, 0, 0},
        {"udev's format", udev, UeventKind::Dropped, UeventFault::NotKernel, false, 0, 0},
        {"empty", "", UeventKind::Dropped, UeventFault::Malformed, false, 0, 0},
        {"zero bytes only", std::string(8, '\0'), UeventKind::Dropped, UeventFault::Malformed, false, 0, 0},
        {"header without @", Raw("add/devices/x\0ACTION=add\0DEVPATH=/devices/x\0SUBSYSTEM=usb\0"),
         UeventKind::Dropped, UeventFault::Malformed, false, 0, 0},
        {"field without =", UeventMessage("add", usb, {"SUBSYSTEM=usb", "DEVTYPE"}), UeventKind::Dropped,
         UeventFault::Malformed, false, 0, 0},
        {"empty field", UeventMessage("add", usb, {"SUBSYSTEM=usb", ""}), UeventKind::Dropped, UeventFault::Malformed,
         false, 0, 0},
        {"PRODUCT twice", UeventMessage("add", usb, {"SUBSYSTEM=usb", "DEVTYPE=usb_device", "PRODUCT=1/2/3", "PRODUCT=4c58/4001/0"}),
         UeventKind::Dropped, UeventFault::Malformed, false, 0, 0},
        {"no SUBSYSTEM", UeventMessage("add", usb, {"DEVTYPE=usb_device", "PRODUCT=4c58/4001/0"}), UeventKind::Dropped,
         UeventFault::Malformed, false, 0, 0},
        {"ACTION other than the header's",
         Raw("add@/devices/x\0ACTION=remove\0DEVPATH=/devices/x\0SUBSYSTEM=usb\0"), UeventKind::Dropped,
         UeventFault::Malformed, false, 0, 0},
        {"PRODUCT of five digits", UeventMessage("add", usb, {"SUBSYSTEM=usb", "DEVTYPE=usb_device", "PRODUCT=14c58/4001/0"}),
         UeventKind::Dropped, UeventFault::BadProduct, false, 0, 0},
        {"PRODUCT without product", UeventMessage("add", usb, {"SUBSYSTEM=usb", "DEVTYPE=usb_device", "PRODUCT=4c58"}),
         UeventKind::Dropped, UeventFault::BadProduct, false, 0, 0},
        {"PRODUCT not hex", UeventMessage("add", usb, {"SUBSYSTEM=usb", "DEVTYPE=usb_device", "PRODUCT=4c5g/4001/0"}),
         UeventKind::Dropped, UeventFault::BadProduct, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::Uevent event = platform::ParseUevent(c.message);
        EXPECT_EQ(event.kind, c.kind);
        EXPECT_EQ(event.fault, c.fault);
        EXPECT_EQ(event.hasIds, c.hasIds);
        EXPECT_EQ(event.vendorId, c.vendor);
        EXPECT_EQ(event.productId, c.product);
        // The devpath is filled only for device arrivals and removals; every other kind leaves it
        // empty.
        const bool device = c.kind == UeventKind::DeviceArrival || c.kind == UeventKind::DeviceRemoval;
        EXPECT_EQ(event.devpath, device ? usb : "");
    }
}

// ---- attributes, names, broadcasts ---------------------------------------------------------

TEST(UsbIds, FromTheDevicesAttributes) {
    lxtest::TempDir sys("lxsys");
    const std::filesystem::path device = sys / "devices/pci0000:00/usb9/9-1";
    std::filesystem::create_directories(device);
    // Each attribute ends with a newline, as sysfs writes them.
    std::ofstream(device / "idVendor") << "4c58\n";
    std::ofstream(device / "idProduct") << "4001\n";
    const std::filesystem::path odd = sys / "devices/odd";
    std::filesystem::create_directories(odd);
    // The vendor has three hex digits where four are expected.
    std::ofstream(odd / "idVendor") << "4c5\n";
    std::ofstream(odd / "idProduct") << "4001\n";
    const std::filesystem::path fifo = sys / "devices/fifo";
    std::filesystem::create_directories(fifo);
    // A fifo in place of idVendor must be refused without blocking on a read from it.
    ASSERT_EQ(mkfifo((fifo / "idVendor").c_str(), 0644), 0);
    std::ofstream(fifo / "idProduct") << "4001\n";
    const struct Case {
        const char* name;
        std::string devpath;
        bool found;
    } cases[] = {
        {"a device", "/devices/pci0000:00/usb9/9-1", true},
        {"no such device", "/devices/pci0000:00/usb9/9-2", false},
        {"three digits", "/devices/odd", false},
        {"a FIFO in place of the attribute", "/devices/fifo", false},
        {"outside /devices", "/etc", false},
        {"climbing out", "/devices/../devices/pci0000:00/usb9/9-1", false},
        {"an empty part", "/devices//pci0000:00/usb9/9-1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both outputs start at 1, so every refusal is checked to leave them untouched.
        std::uint16_t vendor = 1, product = 1;
        EXPECT_EQ(platform::ReadUsbIds(sys.str(), c.devpath, &vendor, &product), c.found);
        EXPECT_EQ(vendor, c.found ? kMaker : 1);
        EXPECT_EQ(product, c.found ? 0x4001 : 1);
    }
}

TEST(UsbIds, DeviceInterfaceNameInWindowsForm) {
    EXPECT_EQ(platform::UsbDeviceInterfaceName(kMaker, 0x4001, "9-1"), kMakerName);
    // '#', '{', '}' and '/' in the instance each become '_', and the ids are written as four
    // upper-case hex digits.
    EXPECT_EQ(platform::UsbDeviceInterfaceName(0x1, 0xABC, "a#b{c}/d"),
              "\\\\?\\USB#VID_0001&PID_0ABC#a_b_c__d#{A5DCBF10-6530-11D2-901F-00C04FB951ED}");
    // A 100-byte instance is cut to exactly 64 bytes.
    const std::string name = platform::UsbDeviceInterfaceName(0, 0, std::string(100, 'z'));
    EXPECT_NE(name.find("#" + std::string(64, 'z') + "#"), std::string::npos);
    EXPECT_EQ(name.find(std::string(65, 'z')), std::string::npos);
}

struct Seen {
    unsigned message;
    platform::WPARAM wParam;
    std::string name;
};
// The window procedure appends to seen while the test reads it, so every access takes seenLock.
std::mutex seenLock;
std::vector<Seen> seen;

// Records only device and display changes, copying the interface name out of lParam's
// device-interface record when lParam is set. Every message is then passed to the default
// procedure.
platform::LRESULT Recorder(platform::HWND window, unsigned message, platform::WPARAM wParam, platform::LPARAM lParam) {
    if (message == platform::WM_DEVICECHANGE || message == platform::WM_DISPLAYCHANGE) {
        Seen s{message, wParam, ""};
        if (message == platform::WM_DEVICECHANGE && lParam)
            s.name = reinterpret_cast<const platform::DEV_BROADCAST_DEVICEINTERFACE_A*>(lParam)->dbcc_name;
        std::lock_guard<std::mutex> guard(seenLock);
        seen.push_back(s);
    }
    return platform::DefWindowProc(window, message, wParam, lParam);
}

// A window of the test thread registered for USB device arrivals and removals, as the host's.
class EventWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // The class is registered once per process, because every fixture of this kind reuses it.
        if (!platform::IsClassRegistered("UeventRecorder")) {
            ASSERT_TRUE(platform::RegisterClass("UeventRecorder", Recorder));
        }
        window_ = platform::CreateWindow("UeventRecorder", "events");
        // An empty name in the filter. The registration covers the USB device interface class and
        // not one device.
        auto filter = platform::MakeDeviceInterfaceRecord(platform::GUID_DEVINTERFACE_USB_DEVICE, "");
        notification_ = platform::RegisterDeviceNotification(window_, filter.get(), 0);
        ASSERT_NE(notification_, nullptr);
        std::lock_guard<std::mutex> guard(seenLock);
        // Cleared after registering, so nothing recorded by an earlier test is counted.
        seen.clear();
    }
    void TearDown() override {
        platform::UnregisterDeviceNotification(notification_);
        platform::DestroyWindow(window_);
    }

    // Everything posted to the thread so far.
    static std::vector<Seen> Drain() {
        // GetMessage returns 0 on the quit message, which ends the loop; messages queued before it
        // are dispatched first.
        platform::PostQuitMessage(0);
        platform::MSG message;
        while (platform::GetMessage(&message) != 0) platform::DispatchMessage(&message);
        return Taken();
    }
    // Pumps while another thread may post, until done() or the limit.
    std::vector<Seen> PumpUntil(const std::function<bool(const std::vector<Seen>&)>& done,
                                std::chrono::milliseconds limit = lxtest::kHangGuard) {
        std::atomic<bool> finished{false};
        // A tick is posted every 20 ms so that GetMessage keeps returning. done() and the time
        // limit are then checked again even when nothing else arrives.
        std::thread ticker([&] {
            while (!finished.load()) {
                platform::PostMessage(window_, kTick, 0, 0);
                std::this_thread::sleep_for(20ms);
            }
        });
        const auto end = std::chrono::steady_clock::now() + limit;
        platform::MSG message;
        while (!done(Snapshot()) && std::chrono::steady_clock::now() < end && platform::GetMessage(&message) != 0)
            platform::DispatchMessage(&message);
        // The ticker stops before Drain posts its quit, so no tick is posted after the quit.
        finished.store(true);
        ticker.join();
        // Drain dispatches what is left, stray ticks included, and hands back everything recorded.
        return Drain();
    }
    static std::vector<Seen> Snapshot() {
        std::lock_guard<std::mutex> guard(seenLock);
        return seen;
    }
    static std::vector<Seen> Taken() {
        std::lock_guard<std::mutex> guard(seenLock);
        std::vector<Seen> out;
        // Swapping empties the shared list while handing its contents to the caller.
        out.swap(seen);
        return out;
    }
    static std::size_t Count(const std::vector<Seen>& all, unsigned message, const std::string& nameWith = "") {
        std::size_t n = 0;
        // An empty nameWith is found in every name, so it counts all messages of that kind.
        for (const Seen& s : all) n += s.message == message && s.name.find(nameWith) != std::string::npos;
        return n;
    }

    platform::HWND window_ = nullptr;
    void* notification_ = nullptr;
};

using UeventBroadcast = EventWindow;

TEST_F(UeventBroadcast, EachEventReachesTheWindowAsItsMessage) {
    const std::string usb = "/devices/pci0000:00/usb9/9-1";
    const struct Case {
        const char* name;
        std::string message;
        std::vector<unsigned> messages;
        platform::WPARAM event;
    } cases[] = {
        {"arrival", UsbUevent("add", usb, kMaker, 0x4001), {platform::WM_DEVICECHANGE}, platform::DBT_DEVICEARRIVAL},
        {"removal", UsbUevent("remove", usb, kMaker, 0x4001), {platform::WM_DEVICECHANGE},
         platform::DBT_DEVICEREMOVECOMPLETE},
        {"display change", lxtest::DrmHotplugUevent(), {platform::WM_DISPLAYCHANGE}, 32},
        {"no ids", UeventMessage("add", usb, {"SUBSYSTEM=usb", "DEVTYPE=usb_device"}), {}, 0},
        {"interface", UsbUevent("add", usb, kMaker, 0x4001, "usb_interface"), {}, 0},
        {"truncated", UsbUevent("add", usb, kMaker, 0x4001).substr(0, 50), {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each message is parsed and posted. Rows with an empty list expect nothing to be posted.
        platform::PostUevent(platform::ParseUevent(c.message));
        std::vector<unsigned> messages;
        for (const Seen& s : Drain()) {
            messages.push_back(s.message);
            // Every message of a row carries that row's wParam.
            EXPECT_EQ(s.wParam, c.event);
            if (s.message == platform::WM_DEVICECHANGE) {
                EXPECT_EQ(s.name, kMakerName);
            }
        }
        EXPECT_EQ(messages, c.messages);
    }
}

// ---- the kernel uevent listener --------------------------------------------------------------

// A listener on a socket of its own that only messages addressed to it reach, and its log.
class UeventListenerTest : public EventWindow {
protected:
    void SetUp() override {
        EventWindow::SetUp();
        // Sending needs privilege; without it the test is skipped with the sender's reason.
        if (!sender_.ready()) GTEST_SKIP() << sender_.why();
        std::string why;
        // Group 0 joins no multicast group, so only messages addressed to the listener's own port
        // reach it. sys_ serves as the sysfs root, so attribute lookups stay inside the test
        // folder.
        listener_ = platform::UeventListener::Open({0, sys_.str(), {}}, [this](const std::string& line) { log_.push_back(line); },
                                                    &why);
        ASSERT_NE(listener_, nullptr) << why;
        // A nonzero port is needed, since the sender addresses messages to it.
        ASSERT_NE(listener_->portId(), 0u);
    }
    void Send(const std::string& message) { ASSERT_TRUE(sender_.sendTo(listener_->portId(), message)); }
    // Reads what is queued (the sends above are delivered by the time they return).
    void Read() {
        // onReadable returns true while more may be waiting, so the loop empties the socket.
        while (listener_->onReadable()) {
        }
    }

    lxtest::UeventSender sender_;
    lxtest::TempDir sys_{"lxsys"};
    std::unique_ptr<platform::UeventListener> listener_;
    std::vector<std::string> log_;
};

TEST_F(UeventListenerTest, AddressedMessagesBecomeBroadcasts) {
    EXPECT_EQ(listener_->describe(), "kernel uevents addressed to port " + std::to_string(listener_->portId()));
    Send(UsbUevent("add", "/devices/pci0000:00/usb9/9-1", kMaker, 0x4001));
    Send(UsbUevent("remove", "/devices/pci0000:00/usb9/9-1", kMaker, 0x4001));
    Send(lxtest::DrmHotplugUevent());
    // Without PRODUCT=, an arrival takes its ids from the device's attributes.
    std::filesystem::create_directories(sys_ / "devices/usb9/9-2");
    std::ofstream(sys_ / "devices/usb9/9-2/idVendor") << "4c58\n";
    std::ofstream(sys_ / "devices/usb9/9-2/idProduct") << "4002\n";
    Send(UeventMessage("add", "/devices/usb9/9-2", {"SUBSYSTEM=usb", "DEVTYPE=usb_device"}));
    Read();
    const std::vector<Seen> all = Drain();
    // Four messages, in the order they were sent.
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].wParam, platform::DBT_DEVICEARRIVAL);
    EXPECT_EQ(all[0].name, kMakerName);
    EXPECT_EQ(all[1].wParam, platform::DBT_DEVICEREMOVECOMPLETE);
    EXPECT_EQ(all[2].message, platform::WM_DISPLAYCHANGE);
    EXPECT_NE(all[3].name.find("VID_4C58&PID_4002#9-2#"), std::string::npos) << all[3].name;
    // Good messages log nothing.
    EXPECT_TRUE(log_.empty());
}

TEST_F(UeventListenerTest, EachCauseOfADropIsLoggedOnceAndTheListenerGoesOn) {
    const std::string usb = "/devices/pci0000:00/usb9/9-1";
    std::string overLong = UsbUevent("add", usb, kMaker, 0x4001);
    overLong.insert(overLong.size() - 1, std::string(platform::kUeventMaxBytes + 500, 'x'));
    const std::vector<std::string> bad = {
        UsbUevent("add", usb, kMaker, 0x4001).substr(0, 40),                               // truncated
        overLong,                                                                             // over-long
        Raw("nonsense\0"),                                                                    // malformed
        Raw("libudev\0") + UsbUevent("add", usb, kMaker, 0x4001),                 // udev's format
        UeventMessage("add", usb, {"SUBSYSTEM=usb", "DEVTYPE=usb_device", "PRODUCT=x/y"}),   // bad PRODUCT
        UeventMessage("remove", usb, {"SUBSYSTEM=usb", "DEVTYPE=usb_device"}),               // no ids
        UeventMessage("add", "/devices/virtual/input/input9", {"SUBSYSTEM=input"}),          // ignored, unlogged
    };
    // Each bad message is sent three times. The six logged causes still appear once each, and the
    // ignored input message is never logged.
    for (int round = 0; round < 3; ++round)
        for (const std::string& message : bad) Send(message);
    // What the listener accepts from any sender, the kernel takes from privileged ones only.
    const int sent = lxtest::RunUnprivileged([&] {
        const lxtest::UeventSender unprivileged;
        return unprivileged.sendTo(listener_->portId(), UsbUevent("add", usb, kMaker, 0x4001)) ? 1 : 0;
    });
    EXPECT_EQ(sent, 0) << "an unprivileged process could send";
    Send(lxtest::DrmHotplugUevent());
    Read();
    const std::vector<Seen> all = Drain();
    ASSERT_EQ(all.size(), 1u) << "only the last message was good";
    EXPECT_EQ(all[0].message, platform::WM_DISPLAYCHANGE);
    const std::vector<std::string> expected = {
        "A uevent was dropped: truncated (later ones of this kind go unlogged).",
        "A uevent was dropped: over-long (later ones of this kind go unlogged).",
        "A uevent was dropped: malformed (later ones of this kind go unlogged).",
        "A uevent was dropped: not from the kernel (udev's format) (later ones of this kind go unlogged).",
        "A uevent was dropped: an unreadable PRODUCT (later ones of this kind go unlogged).",
        "A USB device uevent without vendor and product was dropped (later ones of this kind go unlogged).",
    };
    EXPECT_EQ(log_, expected);
}

TEST_F(UeventListenerTest, ABurstIsReadInBoundedStepsWithoutLoss) {
    constexpr int kBurst = 600;
    for (int i = 0; i < kBurst; ++i) {
        const std::string devpath = "/devices/pci0000:00/usb9/9-" + std::to_string(i);
        // Every third message is an add from vendor 0x046D with its index as the product. The
        // others are input changes that are ignored and not logged.
        Send(i % 3 == 0 ? UsbUevent("add", devpath, 0x046D, static_cast<std::uint16_t>(i))
                        : UeventMessage("change", "/devices/virtual/input/input" + std::to_string(i), {"SUBSYSTEM=input"}));
    }
    int calls = 0;
    while (listener_->onReadable()) ++calls;
    // Each call handles at most kMessagesPerCall messages, so emptying the socket takes at least
    // 600 / kMessagesPerCall calls. All 200 arrivals must still come through.
    EXPECT_GE(calls, kBurst / platform::UeventListener::kMessagesPerCall);
    EXPECT_EQ(Count(Drain(), platform::WM_DEVICECHANGE, "VID_046D"), static_cast<std::size_t>(kBurst / 3));
    EXPECT_TRUE(log_.empty());
}

// The kernel's group, as the host joins it: a multicast reaches the listener. Other senders
// (the kernel, other tests) may reach it too, so the row looks for its own device only.
TEST_F(UeventListenerTest, TheKernelsGroupHearsAMulticast) {
    std::string why;
    // Group 1 with no log callback.
    auto joined = platform::UeventListener::Open({1, sys_.str(), {}}, nullptr, &why);
    ASSERT_NE(joined, nullptr) << why;
    EXPECT_EQ(joined->describe(), "kernel uevents (group 1)");
    // The pid in the instance tells this test's device apart from multicasts that other senders
    // make.
    const std::string instance = "lxtest-" + std::to_string(getpid());
    ASSERT_TRUE(sender_.multicast(1, UsbUevent("add", "/devices/lxtest/usb99/" + instance, 0x046D, 0x0001)));
    while (joined->onReadable()) {
    }
    EXPECT_EQ(Count(Drain(), platform::WM_DEVICECHANGE, "#" + instance + "#"), 1u);
}

TEST(UeventListenerOpen, AGroupTheKernelDoesNotHaveIsRefused) {
    std::string why;
    // The refusal's reason includes the system's error text.
    EXPECT_EQ(platform::UeventListener::Open({33, "/sys", {}}, nullptr, &why), nullptr);
    EXPECT_EQ(why, "no such uevent group: Invalid argument");
}

// ---- the watcher drives the sources ----------------------------------------------------------

// A pipe as a source: each call reads what is there; the first `pretend` calls say more waits.
class PipeSource : public platform::EventSource {
public:
    // Non-blocking, so a read on an empty pipe returns at once instead of waiting.
    explicit PipeSource(int pretend) : pretend_(pretend) { EXPECT_EQ(::pipe2(fds_, O_NONBLOCK), 0); }
    ~PipeSource() override {
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    std::string describe() const override { return "a pipe"; }
    // Returning -1 after giveUp is what takes the source out of the watcher's poll.
    int descriptor() const override { return given_up_.load() ? -1 : fds_[0]; }
    bool onReadable() override {
        char buffer[64];
        // Reads in 64-byte chunks until a short read, which empties the pipe.
        while (::read(fds_[0], buffer, sizeof buffer) == static_cast<ssize_t>(sizeof buffer)) {
        }
        ++calls;
        // True for the first pretend calls after construction, then false.
        return pretend_-- > 0;
    }
    void poke() { EXPECT_EQ(::write(fds_[1], "x", 1), 1); }
    void giveUp() { given_up_.store(true); }

    std::atomic<int> calls{0};

private:
    int fds_[2] = {-1, -1};
    int pretend_;
    std::atomic<bool> given_up_{false};
};

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = lxtest::kHangGuard) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

TEST(SignalWatcherSources, ASourceIsCalledWhenReadableAndAgainWhileItSaysMoreWaits) {
    ASSERT_TRUE(platform::BlockHostSignals());
    auto owned = std::make_unique<PipeSource>(3);
    PipeSource& source = *owned;
    std::vector<std::unique_ptr<platform::EventSource>> sources;
    sources.push_back(std::move(owned));
    // The watcher now owns the pipe; source is a reference into it for checking.
    platform::SignalWatcher watcher(nullptr, std::move(sources));
    // With nothing written yet, the source must not have been called.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(source.calls.load(), 0) << "called without anything to read";
    source.poke();
    // Once for the byte, three times more for "more waits", then it sleeps again.
    ASSERT_TRUE(WaitFor([&] { return source.calls.load() == 4; }));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(source.calls.load(), 4);
    // A source that gave up is no longer waited on: the next poke wakes nothing.
    source.giveUp();
    source.poke();
    source.poke();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(source.calls.load(), 4) << "a source that gave up was called";
    // The watcher's poll waits without end, so a stop that did not wake it would never return.
    const auto start = std::chrono::steady_clock::now();
    watcher.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, lxtest::kHangGuard);
}

using UeventWatcherTest = UeventListenerTest;

TEST_F(UeventWatcherTest, TheWatcherThreadPostsTheListenersMessages) {
    ASSERT_TRUE(platform::BlockHostSignals());
    // The port is read before listener_ is moved into the sources, because listener_ is empty
    // after the move.
    const std::uint32_t port = listener_->portId();
    std::vector<std::unique_ptr<platform::EventSource>> sources;
    sources.push_back(std::move(listener_));
    platform::SignalWatcher watcher(nullptr, std::move(sources));
    ASSERT_TRUE(sender_.sendTo(port, UsbUevent("add", "/devices/pci0000:00/usb9/9-1", kMaker, 0x4001)));
    const std::vector<Seen> all =
        PumpUntil([](const std::vector<Seen>& s) { return Count(s, platform::WM_DEVICECHANGE) >= 1; });
    EXPECT_EQ(Count(all, platform::WM_DEVICECHANGE, kMakerName), 1u);
    watcher.stop();
}

// ---- the RandR listener ----------------------------------------------------------------------

TEST(RandrListenerOpen, NoDisplayOrNoServerIsRefused) {
    std::string why;
    EXPECT_EQ(platform::RandrListener::Open("", nullptr, &why), nullptr);
    EXPECT_EQ(why, "no X display");
    EXPECT_EQ(platform::RandrListener::Open(":9999", nullptr, &why), nullptr);
    EXPECT_EQ(why, "cannot connect to X display :9999");
}

class RandrListenerTest : public EventWindow {
protected:
    void SetUp() override {
        EventWindow::SetUp();
        if (!lxtest::HaveProgram("Xvfb") || !lxtest::HaveProgram("xrandr")) GTEST_SKIP() << "Xvfb or xrandr missing";
        ASSERT_FALSE(server_.name().empty()) << "Xvfb did not start";
    }
    int Xrandr(const std::string& arguments) {
        // Output is discarded; std::system returns the shell's status, which is 0 when xrandr
        // succeeds.
        return std::system(("DISPLAY=" + server_.name() + " xrandr " + arguments + " >/dev/null 2>&1").c_str());
    }
    lxtest::PrivateDisplay server_{"1280x1024x24"};
};

TEST_F(RandrListenerTest, AModeSwitchIsADisplayChangeAndALostServerIsSaidOnce) {
    std::vector<std::string> log;
    std::string why;
    auto listener = platform::RandrListener::Open(server_.name(), [&](const std::string& line) { log.push_back(line); }, &why);
    ASSERT_NE(listener, nullptr) << why;
    EXPECT_EQ(listener->describe(), "RandR changes of X display " + server_.name());
    // RandrMode creates an 800x600 mode on the private server.
    lxtest::RandrMode mode(server_.name(), "800x600", 800, 600);
    ASSERT_TRUE(mode.made());
    ASSERT_EQ(Xrandr("--addmode screen 800x600"), 0);
    // Switching to the new mode and back gives the server something to report.
    ASSERT_EQ(Xrandr("--output screen --mode 800x600"), 0);
    ASSERT_EQ(Xrandr("--output screen --mode 1280x1024"), 0);
    // The events are on their way; each read that holds some posts one display change.
    std::size_t changes = 0;
    const auto end = std::chrono::steady_clock::now() + 30s;
    // Polls for up to 30 s, draining the listener and the thread's messages each time, until a
    // display change has been posted.
    while (changes == 0 && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(50ms);
        while (listener->onReadable()) {
        }
        changes += Count(Drain(), platform::WM_DISPLAYCHANGE);
    }
    EXPECT_GE(changes, 1u);
    EXPECT_TRUE(log.empty());

    server_.stop();
    // After the server has gone, three reads still log a single line. The descriptor becomes -1,
    // so a watcher would stop polling it.
    for (int i = 0; i < 3; ++i) listener->onReadable();
    EXPECT_EQ(listener->descriptor(), -1);
    EXPECT_EQ(log, std::vector<std::string>{"X display " + server_.name() +
                                            " went away; its RandR changes are no longer heard."});
}

// ---- the options of a run --------------------------------------------------------------------

TEST(SystemEventOptions, FromTheEnvironment) {
    const struct Case {
        const char* group;
        unsigned expected;
    } cases[] = {{"", 1}, {"0", 0}, {"1", 1}, {"32", 32}, {"33", 1}, {"-1", 1}, {"2x", 1}};
    lxtest::ScopedEnv display("DISPLAY", ":7");
    for (const Case& c : cases) {
        lxtest::ScopedEnv group("LX_UEVENT_GROUP", c.group);
        const platform::SystemEventOptions options = platform::SystemEventOptionsFromEnvironment();
        EXPECT_EQ(options.uevent.group, c.expected) << c.group;
        // The display is taken from DISPLAY, whatever the group setting is.
        EXPECT_EQ(options.display, ":7");
        EXPECT_TRUE(options.uevents);
    }
}

}  // namespace
