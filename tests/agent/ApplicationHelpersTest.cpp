// The exported monitor, screen and device-notification helpers over the simulated libraries.
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "ApplicationFixture.h"
#include "lx/orvane/Helpers.h"
#include "lx/platform/Window.h"
#include "runtime/MonitorManager.h"

namespace lxtest {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Counts the journal entries since the last reset or clearJournal. With LX_SIM_JOURNAL set to 0
// the journal stays empty, and every count here is 0.
int Calls(const std::string& function) {
    int n = 0;
    for (const lxsim::Call& call : lxsim::World::journal()) n += call.function == function;
    return n;
}

class HelpersTest : public ::testing::Test {
protected:
    // reset leaves the world empty and marks the configuration as checked, so no built-in monitors
    // or screens appear unless a test adds them.
    HelpersTest() { lxsim::World::reset(); }
    TempDir root_{"lxhelpers"};
    ScopedEnv programData_{"LX_PROGRAMDATA", root_.str()};
};

// With no monitors, the search is retried up to ten times. The elapsed time bounds the pauses
// between tries. A search that held nothing leaves nothing for ReleaseMonitors to release.
TEST_F(HelpersTest, InitializeMonitorsRetriesTenTimesWhenNoneIsFound) {
    const auto start = Clock::now();
    EXPECT_EQ(InitializeMonitors(), 0u);
    const auto took = Clock::now() - start;
    EXPECT_EQ(Calls("VoCtrlFind"), 10);
    EXPECT_GE(took, 1800ms);
    EXPECT_LT(took, 2500ms);
    EXPECT_FALSE(lx::orvane::GetMonitorManager().searched());
    ReleaseMonitors();
    EXPECT_EQ(Calls("VoCtrlRelease"), 0);
}

TEST_F(HelpersTest, SearchesReleaseTheirPreviousListOnce) {
    lxsim::World::addMonitor(lxsim::Preset::SelfCalibrationG5, "11111111", "PX3301");
    EXPECT_EQ(InitializeMonitors(), 1u);
    EXPECT_EQ(Calls("VoCtrlFind"), 1);
    EXPECT_EQ(GetMonitorCount(), 1);
    // UpdateMonitors releases the previous list before searching again. The second ReleaseMonitors
    // finds nothing held and makes no call.
    EXPECT_EQ(UpdateMonitors(), 1u);
    EXPECT_EQ(Calls("VoCtrlRelease"), 1);
    ReleaseMonitors();
    ReleaseMonitors();
    EXPECT_EQ(Calls("VoCtrlRelease"), 2);
    // A search that finds nothing makes one call without retry and holds nothing.
    lxsim::World::disconnect("11111111", "PX3301");
    EXPECT_EQ(UpdateMonitors(), 0u);
    // Three finds in all: the initial search, the update, and the empty update without retries.
    EXPECT_EQ(Calls("VoCtrlFind"), 3);
    EXPECT_FALSE(lx::orvane::GetMonitorManager().searched());
}

TEST_F(HelpersTest, CompatibilityModeIsSwitchedOnOnlyWhereItIsOff) {
    lxsim::World::addMonitor(lxsim::Preset::SelfCalibrationG5, "11111111", "PX3301");
    lxsim::World::addMonitor(lxsim::Preset::SelfCalibrationG5, "22222222", "PX3301");
    for (const char* serial : {"11111111", "22222222"}) {
        lxsim::World::edit(serial, "PX3301", [&](lxsim::Monitor& m) {
            m.supported.insert("CompatibilityMode");
            m.compatibilityMode = std::strcmp(serial, "22222222") == 0 ? 1 : 0;
        });
    }
    // Clearing the journal here keeps the setup's calls out of the count below.
    lxsim::World::clearJournal();
    EnableCompatibilityMode();
    std::vector<std::string> set;
    for (const lxsim::Call& call : lxsim::World::journal()) {
        if (call.function == "VoCtrlSetCompatibilityMode") set.push_back(call.serial);
    }
    // Only monitor 11111111 had the mode off. The helper's last call releases the list it
    // searched, and the manager is left unsearched.
    EXPECT_EQ(set, std::vector<std::string>{"11111111"});
    EXPECT_EQ(lxsim::World::journal().back().function, "VoCtrlRelease");
    lxsim::Monitor m;
    ASSERT_TRUE(lxsim::World::monitor("11111111", "PX3301", &m));
    EXPECT_EQ(m.compatibilityMode, 1);
    EXPECT_FALSE(lx::orvane::GetMonitorManager().searched());
}

TEST_F(HelpersTest, ScreenUpdatesRaiseTheFlagOnlyOnChange) {
    lxsim::Screen screen;
    screen.edid.productName = "PX3301";
    const int id = lxsim::World::addScreen(screen);
    UpdateScreens();
    // A screen seen for the first time counts as a change.
    EXPECT_TRUE(GetScreenUpdatedFlag());
    ResetScreenUpdatedFlag();
    UpdateScreens();
    EXPECT_FALSE(GetScreenUpdatedFlag()) << "an unchanged screen counted as a change";
    // Black is not compared; white x is.
    lxsim::World::editScreen(id, [](lxsim::Screen& s) { s.edid.chromaticity[4].x = 0.5; });
    UpdateScreens();
    EXPECT_FALSE(GetScreenUpdatedFlag());
    lxsim::World::editScreen(id, [](lxsim::Screen& s) { s.edid.chromaticity[3].x = 0.3127; });
    UpdateScreens();
    EXPECT_TRUE(GetScreenUpdatedFlag());
    ResetScreenUpdatedFlag();
    ReleaseScreens();
    // Releasing the screens raises the flag too, with one MiReleaseScreens call.
    EXPECT_TRUE(GetScreenUpdatedFlag());
    EXPECT_EQ(Calls("MiReleaseScreens"), 1);
}

TEST_F(HelpersTest, UndefinedRefreshRateMakesEveryUpdateAChange) {
    lxsim::Screen screen;
    // NaN compares unequal even to itself, so every update sees a changed rate.
    screen.refreshRate = std::numeric_limits<double>::quiet_NaN();
    lxsim::World::addScreen(screen);
    UpdateScreens();
    ResetScreenUpdatedFlag();
    UpdateScreens();
    EXPECT_TRUE(GetScreenUpdatedFlag());
}

TEST_F(HelpersTest, FailingScreenSearchIsTriedFiveTimes) {
    lxsim::World::addScreen(lxsim::Screen{});
    // The failure rule never expires, so every attempt fails. The time bounds cover the pauses
    // between the five attempts.
    lxsim::World::failAlways("MiFindScreens", 0);
    const auto start = Clock::now();
    UpdateScreens();
    const auto took = Clock::now() - start;
    EXPECT_EQ(Calls("MiFindScreens"), 5);
    EXPECT_GE(took, 2000ms);
    EXPECT_LT(took, 2600ms);
}

TEST_F(HelpersTest, NoScreenSupportCallsNothingElse) {
    // The flag is reset first, so a value left by an earlier test cannot decide this one.
    ResetScreenUpdatedFlag();
    lxsim::World::setScreenSupport(false);
    UpdateScreens();
    ReleaseScreens();
    EXPECT_EQ(Calls("MiFindScreens"), 0);
    EXPECT_EQ(Calls("MiReleaseScreens"), 0);
    EXPECT_FALSE(GetScreenUpdatedFlag());
}

// ---- Device-change messages ---------------------------------------------------------------

struct ParseCase {
    const char* label;
    // The event value passed to the parser. The labels name the kinds used: arrival, removal and
    // query-remove.
    uintptr_t event;
    std::string name;
    // The expected return value: 1 for arrival, 2 for removal, 0 for query-remove.
    int result;
    uint16_t vendor, product;
    // The expected name in the record, upper-cased.
    std::string upper;
};

// Makes the test names and failure output show the label instead of the raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.label; }

class ParseMessageTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseMessageTest, FillsTheRecord) {
    const ParseCase& c = GetParam();
    auto header = lx::platform::MakeDeviceInterfaceRecord(lx::platform::GUID_DEVINTERFACE_USB_DEVICE, c.name);
    DNDeviceRecord record;
    // Filling the record with 0x7F makes any field the parser leaves unwritten show up as a
    // mismatch.
    std::memset(&record, 0x7F, sizeof record);
    EXPECT_EQ(DNHelperParseMessage(c.event, header.get(), &record), c.result);
    EXPECT_EQ(record.vendorId, c.vendor);
    EXPECT_EQ(record.productId, c.product);
    EXPECT_EQ(std::string(record.name), c.upper);
}

// With the eight-character prefix the name is 608 characters. LongNameIsCut expects it cut to 8 +
// 503 = 511.
const std::string kLong(600, 'a');

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseMessageTest,
    ::testing::Values(
        ParseCase{"Arrival", 0x8000, "\\\\?\\USB#VID_4C58&PID_4001#X", 1, 0x4C58, 0x4001, "\\\\?\\USB#VID_4C58&PID_4001#X"},
        ParseCase{"RemovalLowerCase", 0x8004, "\\\\?\\usb#vid_4c58&pid_400a#x", 2, 0x4C58, 0x400A,
                  "\\\\?\\USB#VID_4C58&PID_400A#X"},
        ParseCase{"QueryRemoveFillsAndGivesZero", 0x8001, "USB#VID_1234&PID_5678", 0, 0x1234, 0x5678,
                  "USB#VID_1234&PID_5678"},
        ParseCase{"ShortVendorText", 0x8000, "PID_0002#VID_12", 1, 0, 0x0002, "PID_0002#VID_12"},
        ParseCase{"HexPrefixOnly", 0x8000, "VID_12G4&PID_Z123", 1, 0x12, 0, "VID_12G4&PID_Z123"},
        ParseCase{"NoIds", 0x8000, "", 1, 0, 0, ""},
        ParseCase{"LongNameIsCut", 0x8000, "VID_4C58" + kLong, 1, 0x4C58, 0, "VID_4C58" + std::string(503, 'A')}),
    [](const auto& info) { return std::string(info.param.label); });

// A non-interface header, event 0, a null header or a null record each return 0. The memcmp shows
// the record's bytes are unchanged.
TEST(DeviceMessageTest, OtherHeadersAndNullsLeaveTheRecordUntouched) {
    DNDeviceRecord record;
    std::memset(&record, 0x7F, sizeof record);
    const DNDeviceRecord before = record;
    lx::platform::DEV_BROADCAST_HDR volume{12, lx::platform::DBT_DEVTYP_VOLUME, 0};
    lx::platform::DEV_BROADCAST_HDR port{12, lx::platform::DBT_DEVTYP_PORT, 0};
    auto usb = lx::platform::MakeDeviceInterfaceRecord(lx::platform::GUID_DEVINTERFACE_USB_DEVICE, "VID_1111");
    EXPECT_EQ(DNHelperParseMessage(0x8000, &volume, &record), 0);
    EXPECT_EQ(DNHelperParseMessage(0x8000, &port, &record), 0);
    EXPECT_EQ(DNHelperParseMessage(0, usb.get(), &record), 0);
    EXPECT_EQ(DNHelperParseMessage(0x8000, nullptr, &record), 0);
    EXPECT_EQ(DNHelperParseMessage(0x8000, usb.get(), nullptr), 0);
    EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
}

TEST(DeviceMessageTest, NameIsReadOnlyWithinTheRecordSize) {
    // A record whose size field ends the name early, with no terminator inside it.
    auto record = lx::platform::MakeDeviceInterfaceRecord(lx::platform::GUID_DEVINTERFACE_USB_DEVICE,
                                                          "VID_4C58&PID_4001");
    record->dbcc_size = 28 + 8;
    DNDeviceRecord out{};
    EXPECT_EQ(DNHelperParseMessage(0x8000, record.get(), &out), 1);
    // Only the first eight characters fall within the size, matching the 8 added to it. So the
    // product id after them is never read and stays 0.
    EXPECT_STREQ(out.name, "VID_4C58");
    EXPECT_EQ(out.vendorId, 0x4C58);
    EXPECT_EQ(out.productId, 0);
}

TEST(DeviceMessageTest, CategoryByTheTopBits) {
    // 0x4000 to 0x7FFF have top bits 01 and give 1. Top bits 10 or 11, as in 0x8000 and 0xC000,
    // give 0. Among small ids, 2 gives 1, 13 gives 2, and 0 and 3 give 0.
    const std::vector<std::pair<uint16_t, int>> cases = {{0x4000, 1}, {0x7FFF, 1}, {0x3FFF, 0}, {0x8000, 0},
                                                         {0xC000, 0}, {0xFFFF, 0}, {2, 1},      {13, 2},
                                                         {0, 0},      {3, 0}};
    for (const auto& [id, category] : cases) EXPECT_EQ(DNHelperGetDORVDeviceCategory(id), category) << id;
}

TEST(DeviceMessageTest, RegistrationKindsAndBroadcastReach) {
    ASSERT_TRUE(lx::platform::RegisterClass("HelpersTest", lx::platform::DefWindowProc));
    lx::platform::HWND window = lx::platform::CreateWindow("HelpersTest", "t");
    ASSERT_NE(window, nullptr);
    // Kinds 2 and -1 get no registration. Kinds 1 and 0 do.
    EXPECT_EQ(DNHelperRegisterDeviceNotification(window, 2), nullptr);
    EXPECT_EQ(DNHelperRegisterDeviceNotification(window, -1), nullptr);
    void* usb = DNHelperRegisterDeviceNotification(window, 1);
    void* hid = DNHelperRegisterDeviceNotification(window, 0);
    ASSERT_NE(usb, nullptr);
    ASSERT_NE(hid, nullptr);
    // One window is reached while the kind-1 registration exists, and none once it is
    // unregistered. Unregistering it a second time returns 0.
    EXPECT_EQ(lx::platform::BroadcastDeviceInterfaceChange(0x8000, lx::platform::GUID_DEVINTERFACE_USB_DEVICE, "x"), 1);
    EXPECT_NE(DNHelperUnregisterDeviceNotification(usb), 0);
    EXPECT_EQ(DNHelperUnregisterDeviceNotification(usb), 0);
    EXPECT_EQ(lx::platform::BroadcastDeviceInterfaceChange(0x8000, lx::platform::GUID_DEVINTERFACE_USB_DEVICE, "x"), 0);
    EXPECT_NE(DNHelperUnregisterDeviceNotification(hid), 0);
}

}  // namespace
}  // namespace lxtest
