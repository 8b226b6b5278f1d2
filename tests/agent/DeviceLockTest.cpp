// The monitor lock guard against a lock held by another process.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "DeviceFixture.h"
#include "device/MonitorLockGuard.h"
#include "torve/Torve.h"

namespace lxtest {
namespace {

using lx::orvane::device::MonitorLockGuard;

// A process that holds the short-process lock of one monitor until it is let go.
class Holder {
public:
    Holder(const std::string& serial, const std::string& product) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            close(in[1]);
            close(out[0]);
            execl(DEVICE_LOCK_HOLDER, DEVICE_LOCK_HOLDER, serial.c_str(), product.c_str(), nullptr);
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        toChild_ = in[1];
        fromChild_ = out[0];
        char c;
        while (read(fromChild_, &c, 1) == 1 && c != '\n') status_ += c;
    }
    ~Holder() { release(); }
    void release() {
        if (toChild_ >= 0) close(toChild_);
        toChild_ = -1;
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
        pid_ = -1;
        if (fromChild_ >= 0) close(fromChild_);
        fromChild_ = -1;
    }
    const std::string& status() const { return status_; }

private:
    pid_t pid_ = -1;
    int toChild_ = -1, fromChild_ = -1;
    std::string status_;
};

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

TEST_F(DeviceLockTest, GuardSkipsAMonitorAnotherProcessHolds) {
    Holder holder("S1", "PX3306");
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

TEST_F(DeviceLockTest, GuardReleasesItsLockAtTheEndOfItsScope) {
    {
        MonitorLockGuard guard("S1", "PX3306");
        ASSERT_TRUE(guard.lock());
        Holder refused("S1", "PX3306");
        EXPECT_NE(refused.status(), "0x00000000");
    }
    Holder holder("S1", "PX3306");
    EXPECT_EQ(holder.status(), "0x00000000");
    EXPECT_EQ(LogText().find("failed"), std::string::npos);
}

TEST_F(DeviceLockTest, GuardBeforeTheLibraryIsInitialisedFailsAndReleasesNothing) {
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
