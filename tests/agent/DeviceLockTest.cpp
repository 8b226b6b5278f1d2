// The monitor lock guard against a lock held by another process.
#include <string>

#include "DeviceFixture.h"
#include "LockHolder.h"
#include "device/MonitorLockGuard.h"
#include "torve/Torve.h"

namespace lxtest {
namespace {

using lx::orvane::device::MonitorLockGuard;

// Fixture that sets LX_LOCK_DIR to a locks folder under this test's root for the fixture's
// lifetime. The member is built in the constructor, before SetUp runs. The lock library is
// initialised for each test and released after it.
class DeviceLockTest : public DeviceTest {
protected:
    DeviceLockTest() : lockDir_("LX_LOCK_DIR", (root_ / "locks").string()) {
        std::filesystem::create_directories(root_ / "locks");
    }
    void SetUp() override {
        DeviceTest::SetUp();
        TRVInit();
    }
    void TearDown() override {
        TRVRelease();
        DeviceTest::TearDown();
    }
    ScopedEnv lockDir_;
};

// A status of "0x00000000" from LockHolder means it holds S1. The guard's lock then fails and logs
// one warning. Because the guard holds nothing, it logs no unlock failure when it goes out of
// scope.
TEST_F(DeviceLockTest, GuardSkipsAMonitorAnotherProcessHolds) {
    LockHolder holder("S1", "PX3306");
    ASSERT_EQ(holder.status(), "0x00000000");
    {
        MonitorLockGuard guard("S1", "PX3306");
        EXPECT_FALSE(guard.lock());
        EXPECT_FALSE(guard.locked());
    }
    EXPECT_TRUE(Logged("[Warning]\tPX3306(S1) Lock failed."));
    EXPECT_EQ(LogText().find("Unlock failed"), std::string::npos);

    // Another monitor is free meanwhile.
    MonitorLockGuard other("S2", "PX3306");
    EXPECT_TRUE(other.lock());
}

// While the guard holds S1, a second holder gets a nonzero status. After the scope ends a new
// holder gets the lock, so the guard's destructor released it without any failure line.
TEST_F(DeviceLockTest, GuardReleasesItsLockAtTheEndOfItsScope) {
    {
        MonitorLockGuard guard("S1", "PX3306");
        ASSERT_TRUE(guard.lock());
        LockHolder refused("S1", "PX3306");
        EXPECT_NE(refused.status(), "0x00000000");
    }
    LockHolder holder("S1", "PX3306");
    EXPECT_EQ(holder.status(), "0x00000000");
    EXPECT_EQ(LogText().find("failed"), std::string::npos);
}

TEST_F(DeviceLockTest, GuardBeforeTheLibraryIsInitialisedFailsAndReleasesNothing) {
    // With the library released first, lock fails and is logged just like a held lock, and the
    // destructor tries no unlock.
    TRVRelease();
    {
        MonitorLockGuard guard("S1", "PX3306");
        EXPECT_FALSE(guard.lock());
    }
    EXPECT_TRUE(Logged("[Warning]\tPX3306(S1) Lock failed."));
    EXPECT_EQ(LogText().find("Unlock failed"), std::string::npos);
}

}  // namespace
}  // namespace lxtest
