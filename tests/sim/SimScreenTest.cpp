// The simulated screen library: screens per monitor, profile paths and the buffer convention,
// handles that outlive their screens.
#include <gtest/gtest.h>

#include <string>

#include "karto2.h"
#include "lxsim/Control.h"

using lxsim::World;

namespace {

// Each test starts from an empty World with three screens: two copies of one monitor side by side,
// and one to the left with no EDID. first and second keep the ids addScreen returns, so tests can
// edit those screens later.
class SimScreens : public ::testing::Test {
protected:
    void SetUp() override {
        World::reset();
        lxsim::Screen a;
        a.monitorSerial = "M1";
        a.monitorProduct = "PX3301";
        a.width = 3840;
        a.pixelRatioH = 1.5;
        first = World::addScreen(a);
        // Only x changes, so the second screen shares serial, product, width and ratio with the
        // first and begins where the first ends, at 3840.
        a.x = 3840;
        second = World::addScreen(a);  // the same monitor mirrored on a second screen
        lxsim::Screen other;
        other.x = -1920;
        other.edid.present = false;
        World::addScreen(other);
    }
    void TearDown() override { World::reset(); }
    int first = 0, second = 0;
};

TEST_F(SimScreens, ScreensOfAMonitorFollowTheLastFind) {
    EXPECT_EQ(MiGetScreenCountForMonitor("M1", "PX3301"), 0u);  // nothing before the first find
    ASSERT_NE(MiFindScreens(), 0);
    EXPECT_EQ(MiGetScreenCount(), 3u);
    EXPECT_EQ(MiGetScreenCountForMonitor("M1", "PX3301"), 2u);
    MiScreen s = MiGetScreenForMonitor("M1", "PX3301");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(MiGetScreenForMonitorAtIndex("M1", "PX3301", 0), s);
    // Two screens match the monitor, so index 2 is past the end and reads null.
    EXPECT_EQ(MiGetScreenForMonitorAtIndex("M1", "PX3301", 2), nullptr);
    EXPECT_EQ(MiGetScreenBounds(s).width, 3840);
    EXPECT_DOUBLE_EQ(MiGetScreenPixelRatio(s).horizontal, 1.5);
    // Point 3840 is the first column of the second screen, so it maps to the monitor's index 1,
    // not index 0.
    EXPECT_EQ(MiGetScreenForPoint(MiPoint{3840, 0}), MiGetScreenForMonitorAtIndex("M1", "PX3301", 1));
    EXPECT_EQ(MiGetScreenForPoint(MiPoint{-1, 5})  != nullptr, true);
    EXPECT_EQ(MiGetScreenForPoint(MiPoint{0, 1080}), nullptr);

    World::editScreen(second, [](lxsim::Screen& sc) { sc.connected = false; });
    World::editScreen(first, [](lxsim::Screen& sc) { sc.pixelRatioH = 0; });
    // s was taken before this find and still answers below, so a handle stays usable across finds
    // and reads the latest state.
    ASSERT_NE(MiFindScreens(), 0);
    EXPECT_EQ(MiGetScreenCountForMonitor("M1", "PX3301"), 1u);
    EXPECT_EQ(MiGetScreenPixelRatio(s).horizontal, 1.0);  // never 0

    // With these arguments the next two calls return 0 and the third works, as the three checks
    // below show.
    World::failNext("MiFindScreens", 0, 2);
    EXPECT_EQ(MiFindScreens(), 0);
    EXPECT_EQ(MiFindScreens(), 0);
    EXPECT_NE(MiFindScreens(), 0);

    MiReleaseScreens();
    EXPECT_EQ(MiGetScreenCount(), 0u);
    EXPECT_EQ(MiGetScreenBounds(s).width, 0);  // a kept handle reads empty, never freed memory
    EXPECT_EQ(MiGetScreenEdid(s), nullptr);
}

TEST_F(SimScreens, ProfilePathBufferConvention) {
    MiFindScreens();
    MiScreen s = MiGetScreenForMonitor("M1", "PX3301");
    unsigned len = 99;
    char buf[64];
    EXPECT_EQ(MiGetScreenProfile(s, nullptr, &len), 0);  // no profile yet
    const std::string path = "/tmp/profiles/PX3301_M1.icc";
    ASSERT_NE(MiSetScreenProfile(s, path.c_str()), 0);
    // A null buffer asks only for the size: the 27 characters of the path plus the terminator give
    // 28.
    ASSERT_NE(MiGetScreenProfile(s, nullptr, &len), 0);
    EXPECT_EQ(len, path.size() + 1);
    unsigned small = 5;
    // A 5-byte buffer is too small, so the call fails but still reports the 28 bytes needed.
    EXPECT_EQ(MiGetScreenProfile(s, buf, &small), 0);
    EXPECT_EQ(small, path.size() + 1);
    len = sizeof buf;
    ASSERT_NE(MiGetScreenProfile(s, buf, &len), 0);
    EXPECT_EQ(path, buf);
    // World::screen reads the simulated screen, which shows the path was stored there.
    lxsim::Screen live;
    ASSERT_TRUE(World::screen(first, &live));
    EXPECT_EQ(live.profilePath, path);

    World::editScreen(first, [](lxsim::Screen& sc) { sc.refuseProfile = true; });
    EXPECT_EQ(MiSetScreenProfile(s, "/tmp/other.icc"), 0);
    int notAHandle = 0;
    // An address that was never handed out as a screen is refused.
    EXPECT_EQ(MiSetScreenProfile(&notAHandle, "/tmp/other.icc"), 0);
}

TEST_F(SimScreens, EdidFields) {
    MiFindScreens();
    MiScreen s = MiGetScreenForMonitor("M1", "PX3301");
    World::editScreen(first, [](lxsim::Screen& sc) {
        sc.edid.productName = "PX3301";
        sc.edid.chromaticity[3].x = 0.3127;
    });
    // The EDID edit is made after the first find, so a second find is needed before s reports it.
    MiFindScreens();
    MiEdid e = MiGetScreenEdid(s);
    ASSERT_NE(e, nullptr);
    EXPECT_NE(MiIsEdidDorvMonitor(e), 0);
    EXPECT_STREQ(MiGetEdidProductName(e), "PX3301");
    EXPECT_DOUBLE_EQ(MiGetEdidChromaticity(e).white.x, 0.3127);
    EXPECT_EQ(MiGetEdidManufactureYear(e).kind, 1);
    MiScreen plain = MiGetScreenForPoint(MiPoint{-100, 0});
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(MiGetScreenEdid(plain), nullptr);
    // EDID queries on null give an empty string and a zero size rather than failing.
    EXPECT_STREQ(MiGetEdidManufacturer(nullptr), "");
    EXPECT_TRUE(MiSizeEqual(MiGetEdidPreferredResolution(nullptr), MiSizeZero()));
}

}  // namespace
