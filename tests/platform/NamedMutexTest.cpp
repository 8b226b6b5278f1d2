/*
 * Checks that a named mutex maps each name to a lock file in one folder and locks that file with
 * per-thread, recursive ownership that other threads and processes can see. The fixture points the
 * named-object folder at a fresh temporary directory in SetUp and clears the override in TearDown,
 * so every name a test uses resolves inside that folder. StartProbe starts a helper process that
 * is given the same folder through LX_LOCK_DIR and answers text commands. WaitOnOtherThread opens
 * and waits from a fresh thread. The tests call Open, Wait, Release and Close in that order and
 * check results, file modes, descriptor counts and exit codes.
 */
#include "lx/platform/NamedMutex.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

#include "ProbeProcess.h"
#include "TempDir.h"
#include "Unprivileged.h"

namespace fs = std::filesystem;
using lx::platform::kWaitInfinite;
using lx::platform::NamedMutexHandle;
using lx::platform::NamedMutexPath;
using lx::platform::WaitResult;

namespace {

class NamedMutexTest : public ::testing::Test {
protected:
    // The lock files a test makes land in its own temporary folder, so tests never meet each
    // other's files.
    void SetUp() override { lx::platform::SetNamedObjectDirectory(dir_.str()); }
    // An empty folder clears the override, which makes lookups fall back to LX_LOCK_DIR.
    // FolderComesFromOverrideThenEnvironment relies on this.
    void TearDown() override { lx::platform::SetNamedObjectDirectory(""); }

    // A probe process holding mutexes in the same lock folder.
    std::unique_ptr<lxtest::ProbeProcess> StartProbe() {
        // Passing the folder in LX_LOCK_DIR makes the probe's names resolve to the same lock files
        // as this process's names.
        return std::make_unique<lxtest::ProbeProcess>(LX_NAMED_MUTEX_PROBE,
                                                      std::vector<std::string>{"LX_LOCK_DIR=" + dir_.str()});
    }

    // The result of a wait on another thread of this process.
    static WaitResult WaitOnOtherThread(const std::string& name, std::uint32_t timeoutMs) {
        // The handle is opened, waited on and, if acquired, released on a new thread, and get()
        // blocks until that thread ends. The calling thread's own ownership therefore never counts
        // as recursion, and the helper never leaves the lock held. Capturing by reference is fine
        // because get() returns before the arguments go away.
        return std::async(std::launch::async, [&] {
                   auto h = NamedMutexHandle::Open(name);
                   const WaitResult r = h.Wait(timeoutMs);
                   if (r == WaitResult::Acquired) h.Release();
                   return r;
               }).get();
    }

    lxtest::TempDir dir_{"lx-named-mutex"};
};

struct PathCase {
    std::string name;
    std::string file;  // empty: the name is refused
};

TEST_F(NamedMutexTest, NamesMapToLockFilesInjectively) {
    const std::vector<PathCase> cases = {
        {"Global\\LXOrvane", "LXOrvane"},
        {"Global\\DORV.A1234567.PX3304.Short", "DORV.A1234567.PX3304.Short"},
        {"Global\\abc", "abc"},
        {"Global\\ABC", "ABC"},
        {"Global\\a b/c%", "a%20b%2Fc%25"},
        {"Global\\a%20b", "a%2520b"},
        {"Global\\../../etc/passwd", "..%2F..%2Fetc%2Fpasswd"},
        {"Global\\\xC3\x84-_", "%C3%84-_"},
        {"Local\\x", "Local%5Cx"},
        {"Global\\" + std::string(255, 'a'), std::string(255, 'a')},
        {"Global\\" + std::string(256, 'a'), ""},
        {"Global\\" + std::string(85, '/'), [] {
             // Builds the expected leaf for 85 slashes, each of which escapes to the three bytes
             // %2F.
             std::string s;
             for (int i = 0; i < 85; ++i) s += "%2F";
             return s;
         }()},
        {"Global\\" + std::string(86, '/'), ""},
        {"Global\\", ""},
        {"", ""},
        {"Global\\.", ""},
        {"Global\\..", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A refused name yields an empty string, not a path into the folder.
        EXPECT_EQ(NamedMutexPath(c.name), c.file.empty() ? "" : dir_.str() + "/" + c.file);
    }
}

TEST_F(NamedMutexTest, FolderComesFromOverrideThenEnvironment) {
    lxtest::TempDir other("lx-named-mutex-env");
    lxtest::ScopedEnv env("LX_LOCK_DIR", other.str());
    // The override set in SetUp wins over LX_LOCK_DIR.
    EXPECT_EQ(lx::platform::NamedObjectDirectory(), dir_.str());
    // Clearing the override leaves the environment variable as the source of the folder.
    lx::platform::SetNamedObjectDirectory("");
    EXPECT_EQ(lx::platform::NamedObjectDirectory(), other.str());
    EXPECT_EQ(NamedMutexPath("Global\\X"), other.str() + "/X");
}

TEST_F(NamedMutexTest, OpenCreatesA0644FileThatOutlivesTheHandle) {
    // A umask of 077 would strip the group and other bits from a plain create, so the 0644 checked
    // below shows that Open sets the mode itself. The umask is process-wide, so it is restored
    // right after Open.
    const mode_t old = ::umask(077);
    auto h = NamedMutexHandle::Open("Global\\LXOrvane");
    ::umask(old);
    ASSERT_TRUE(h);
    const fs::path file = dir_ / "LXOrvane";
    struct stat st {};
    // lstat looks at the name itself, so a symlink could not pass as a regular file here.
    ASSERT_EQ(::lstat(file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    ASSERT_EQ(h.Wait(0), WaitResult::Acquired);
    EXPECT_TRUE(h.Release());
    // Closing invalidates the handle but does not delete the lock file.
    h.Close();
    EXPECT_FALSE(h);
    EXPECT_TRUE(fs::exists(file));
}

TEST_F(NamedMutexTest, OpenAcceptsOnlyRegularFiles) {
    struct Case {
        std::string what;
        std::function<void(const fs::path&)> plant;
        bool opens;
    };
    const fs::path target = dir_ / "target";
    std::ofstream(target) << "x";
    const std::vector<Case> cases = {
        {"existing private file", [](const fs::path& p) { std::ofstream(p) << ""; fs::permissions(p, fs::perms::owner_read); }, true},
        {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, false},
        {"folder", [](const fs::path& p) { fs::create_directory(p); }, false},
        {"symlink to a file", [&](const fs::path& p) { fs::create_symlink(target, p); }, false},
        {"dangling symlink", [&](const fs::path& p) { fs::create_symlink(dir_ / "nowhere", p); }, false},
    };
    // Each case plants under its own leaf, planted0 to planted4, so no case trips over an earlier
    // one.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string leaf = "planted" + std::to_string(n++);
        c.plant(dir_ / leaf);
        int error = 0;
        auto h = NamedMutexHandle::Open("Global\\" + leaf, &error);
        EXPECT_EQ(h.valid(), c.opens);
        // Open reports a nonzero error exactly when it returns no handle.
        EXPECT_EQ(error != 0, !c.opens);
        if (!c.opens) {
            // Waiting on a handle that failed to open reports Failed rather than blocking.
            EXPECT_EQ(h.Wait(0), WaitResult::Failed);
        }
    }
    EXPECT_EQ(std::ifstream(target).get(), 'x');  // a symlinked file is left alone
}

// Run as an unprivileged user (root reads every file), in a lock folder it may search: only the
// file's own mode refuses it.
TEST_F(NamedMutexTest, UnreadableLockFileGivesNoHandle) {
    // The file is given mode 000. The second argument of RunUnprivileged lets the child search
    // dir_, so only this mode stands between the child and the file.
    std::ofstream(dir_ / "locked") << "";
    fs::permissions(dir_ / "locked", fs::perms::none);
    // RunUnprivileged hands back what the lambda returns: 0 when a handle came back, otherwise the
    // errno that Open reported.
    const int error = lxtest::RunUnprivileged(
        [] {
            int error = 0;
            return NamedMutexHandle::Open("Global\\locked", &error) ? 0 : error;
        },
        dir_.path());
    EXPECT_EQ(error, EACCES);
}

TEST_F(NamedMutexTest, LockFileSwappedForAFifoAfterOpenFailsTheWait) {
    auto h = NamedMutexHandle::Open("Global\\swapped");
    ASSERT_TRUE(h);
    // The handle was opened on a regular file, which is then replaced by a fifo under the same
    // name. Wait goes by the name, so it must see the fifo and fail even with no time limit.
    fs::remove(dir_ / "swapped");
    ASSERT_EQ(::mkfifo((dir_ / "swapped").c_str(), 0644), 0);
    EXPECT_EQ(h.Wait(kWaitInfinite), WaitResult::Failed);  // neither blocks on the fifo nor locks it
}

TEST_F(NamedMutexTest, OwnershipIsRecursiveAcrossHandlesOfOneThread) {
    auto first = NamedMutexHandle::Open("Global\\rec");
    auto second = NamedMutexHandle::Open("Global\\rec");
    // Levels are counted per thread and name, not per handle. The two Waits on this thread make
    // two levels.
    ASSERT_EQ(first.Wait(0), WaitResult::Acquired);
    ASSERT_EQ(second.Wait(kWaitInfinite), WaitResult::Acquired);  // recursion, no self-deadlock
    EXPECT_EQ(WaitOnOtherThread("Global\\rec", 0), WaitResult::Timeout);
    // first releases a level that was taken through second; one level is still held, so another
    // thread still times out.
    EXPECT_TRUE(first.Release());
    EXPECT_EQ(WaitOnOtherThread("Global\\rec", 0), WaitResult::Timeout);  // one level left
    EXPECT_TRUE(first.Release());
    EXPECT_EQ(WaitOnOtherThread("Global\\rec", 0), WaitResult::Acquired);
    EXPECT_FALSE(second.Release());  // no level left
}

TEST_F(NamedMutexTest, OnlyTheOwningThreadReleases) {
    auto h = NamedMutexHandle::Open("Global\\owner");
    ASSERT_EQ(h.Wait(0), WaitResult::Acquired);
    // Release from a thread that does not own the lock returns false and leaves the lock held.
    EXPECT_FALSE(std::async(std::launch::async, [&] { return h.Release(); }).get());
    EXPECT_EQ(WaitOnOtherThread("Global\\owner", 0), WaitResult::Timeout);  // still ours
    EXPECT_TRUE(h.Release());
    // A default-constructed handle has nothing to release.
    EXPECT_FALSE(NamedMutexHandle().Release());
}

TEST_F(NamedMutexTest, WaitsAgainstAHolderThread) {
    struct Case {
        std::uint32_t timeoutMs;
        bool holderReleasesDuringWait;
        WaitResult expected;
    };
    // In the timeout rows the lock stays held for the whole wait, and at least timeoutMs must
    // pass. In the acquire rows the holder releases after 80 ms while the waiter is still blocked,
    // so even kWaitInfinite returns.
    const std::vector<Case> cases = {
        {0, false, WaitResult::Timeout},
        {60, false, WaitResult::Timeout},
        {20000, true, WaitResult::Acquired},
        {kWaitInfinite, true, WaitResult::Acquired},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timeoutMs);
        // Each round opens a new handle; the previous round released the lock, so Wait(0)
        // acquires.
        auto h = NamedMutexHandle::Open("Global\\waits");
        ASSERT_EQ(h.Wait(0), WaitResult::Acquired);
        const auto start = std::chrono::steady_clock::now();
        // The waiter runs WaitOnOtherThread, so the wait happens on a thread that does not own the
        // lock.
        auto waiter = std::async(std::launch::async, [&] { return WaitOnOtherThread("Global\\waits", c.timeoutMs); });
        if (c.holderReleasesDuringWait) {
            // The waiter must still be blocked after 80 ms. This shows Acquired came from the
            // release, not from an early acquire.
            EXPECT_EQ(waiter.wait_for(std::chrono::milliseconds(80)), std::future_status::timeout);
            EXPECT_TRUE(h.Release());
        }
        EXPECT_EQ(waiter.get(), c.expected);
        if (!c.holderReleasesDuringWait) {
            EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(c.timeoutMs));
            EXPECT_TRUE(h.Release());
        }
    }
}

TEST_F(NamedMutexTest, MutexOfAnEndedThreadIsFreeAgain) {
    // The handle is a temporary and the thread exits without calling Release. The acquire below
    // shows that ownership does not outlive the thread that took it.
    std::thread([] { ASSERT_EQ(NamedMutexHandle::Open("Global\\ended").Wait(0), WaitResult::Acquired); }).join();
    auto h = NamedMutexHandle::Open("Global\\ended");
    EXPECT_EQ(h.Wait(0), WaitResult::Acquired);
    EXPECT_TRUE(h.Release());
}

// The descriptors this process has open.
size_t OpenDescriptors() {
    size_t n = 0;
    // The iterator's own descriptor on /proc/self/fd is counted every time, so two counts can be
    // compared.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

TEST_F(NamedMutexTest, AThreadKeepsOneDescriptorPerNameAndFollowsARemovedFile) {
    auto h = NamedMutexHandle::Open("Global\\kept");
    ASSERT_EQ(h.Wait(0), WaitResult::Acquired);
    ASSERT_TRUE(h.Release());
    // Counted after the first acquire and release, so this thread's kept descriptor for the name
    // is already included.
    const size_t kept = OpenDescriptors();
    for (int i = 0; i < 50; ++i) {
        auto again = NamedMutexHandle::Open("Global\\kept");
        ASSERT_EQ(again.Wait(0), WaitResult::Acquired);
        ASSERT_TRUE(again.Release());
    }
    // Fifty more open, acquire and release rounds add no descriptors, so the thread reuses one
    // descriptor per name.
    EXPECT_EQ(OpenDescriptors(), kept);
    EXPECT_EQ(WaitOnOtherThread("Global\\kept", 0), WaitResult::Acquired);  // released means unlocked
    EXPECT_EQ(OpenDescriptors(), kept);  // the other thread's descriptor went with it

    // Removed by someone else: a later wait locks the file that has the name now.
    fs::remove(dir_ / "kept");
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    // The old descriptor still refers to the removed file, but Wait creates a new file under the
    // name and locks it. The probe's Timeout shows the lock is on the file another process now
    // sees.
    ASSERT_EQ(h.Wait(0), WaitResult::Acquired);
    EXPECT_TRUE(fs::exists(dir_ / "kept"));
    auto probe = StartProbe();
    EXPECT_EQ(probe->Ask("wait Global\\kept 0"), "Timeout");
    EXPECT_TRUE(h.Release());
    // Once released, the probe can take the new file's lock.
    EXPECT_EQ(probe->Ask("wait Global\\kept 0"), "Acquired");
}

TEST_F(NamedMutexTest, AForkedChildSharesNoDescriptorWithItsParent) {
    auto h = NamedMutexHandle::Open("Global\\forked");
    ASSERT_EQ(h.Wait(0), WaitResult::Acquired);
    ASSERT_TRUE(h.Release());  // the descriptor stays open, unlocked
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child first waits for the parent's byte, so the parent has already taken the lock. The
    // child exits 0 only if its copied handle times out, which shows it does not share the
    // parent's descriptor and ownership. _exit skips the test framework's exit handlers in the
    // child.
    if (child == 0) {
        char c = 0;
        if (::read(go[0], &c, 1) != 1) ::_exit(2);
        ::_exit(h.Wait(0) == WaitResult::Timeout ? 0 : 1);  // the parent holds it
    }
    // The parent acquires before it signals the child, so the child's wait meets a held lock.
    ASSERT_EQ(h.Wait(0), WaitResult::Acquired);
    ASSERT_EQ(::write(go[1], "x", 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(h.Release());
    ::close(go[0]);
    ::close(go[1]);
}

TEST_F(NamedMutexTest, AnotherProcessHoldsUntilItReleases) {
    auto probe = StartProbe();
    ASSERT_EQ(probe->Ask("wait Global\\xp 0"), "Acquired");
    auto h = NamedMutexHandle::Open("Global\\xp");
    EXPECT_EQ(h.Wait(0), WaitResult::Timeout);
    // A bounded 30 ms wait also times out while the probe holds the lock.
    EXPECT_EQ(h.Wait(30), WaitResult::Timeout);
    auto waiter = std::async(std::launch::async, [&] { return WaitOnOtherThread("Global\\xp", 20000); });
    // After 50 ms the waiter must still be blocked on the probe's lock.
    EXPECT_EQ(waiter.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    // The probe answers "true" when its release succeeds.
    ASSERT_EQ(probe->Ask("release Global\\xp"), "true");
    EXPECT_EQ(waiter.get(), WaitResult::Acquired);
    EXPECT_EQ(probe->Ask("release Global\\xp"), "false");  // released already
}

TEST_F(NamedMutexTest, AProcessWaitingWithoutLimitGetsTheMutexWhenWeRelease) {
    auto h = NamedMutexHandle::Open("Global\\xq");
    ASSERT_EQ(h.Wait(0), WaitResult::Acquired);
    auto probe = StartProbe();
    // Send returns without waiting for a reply. "inf" asks the probe for a wait without a limit.
    ASSERT_TRUE(probe->Send("wait Global\\xq inf"));
    // No line within 100 ms means the probe is still blocked on our lock.
    EXPECT_FALSE(probe->ReadLine(100));
    ASSERT_TRUE(h.Release());
    EXPECT_EQ(probe->ReadLine(10000).value_or("none"), "Acquired");
    // The probe now owns the lock, so this thread's wait times out.
    EXPECT_EQ(h.Wait(0), WaitResult::Timeout);
}

TEST_F(NamedMutexTest, HolderKilledOrItsExecChildAliveLeavesTheMutexFree) {
    for (bool withChild : {false, true}) {
        SCOPED_TRACE(withChild ? "holder started a program first" : "plain holder");
        auto probe = StartProbe();
        ASSERT_EQ(probe->Ask("wait Global\\killed 0"), "Acquired");
        pid_t child = -1;
        if (withChild) {
            // spawn makes the probe start a program while it still holds the lock and reply with
            // that program's pid.
            child = std::stoi(probe->Ask("spawn"));
            ASSERT_GT(child, 0);
        }
        auto h = NamedMutexHandle::Open("Global\\killed");
        EXPECT_EQ(h.Wait(0), WaitResult::Timeout);
        // Killing the probe must free the lock at once, even while the program it spawned keeps
        // running.
        probe->Kill();
        EXPECT_EQ(h.Wait(0), WaitResult::Acquired);  // the child inherited no lock
        EXPECT_TRUE(h.Release());
        if (child > 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);  // not our child: reaped by init, this only fails
        }
    }
}

}  // namespace
