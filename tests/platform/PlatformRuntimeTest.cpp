// The platform layer's critical section, folders, executable path, thread id and file grant.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "TempDir.h"
#include "lx/platform/CriticalSection.h"
#include "lx/platform/FileAccess.h"
#include "lx/platform/Folders.h"
#include "lx/platform/Thread.h"

namespace fs = std::filesystem;
using lxtest::ScopedEnv;
using lxtest::TempDir;

namespace {

// Returns the permission and special bits of the path itself, not of a link's target, and fails
// the test if lstat fails.
mode_t ModeOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

void WriteFile(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

}  // namespace

TEST(PlatformCriticalSection, ReentersOnItsThreadAndExcludesOthers) {
    lx::platform::CriticalSection section;
    section.Enter();
    EXPECT_TRUE(section.TryEnter());  // same thread: recursive

    // Starts as true, so a TryEnter that never ran cannot pass as a refusal.
    std::atomic<bool> otherGot{true};
    std::thread([&] { otherGot = section.TryEnter(); }).join();
    EXPECT_FALSE(otherGot);

    // A leave from a thread that does not hold it changes nothing.
    std::thread([&] { section.Leave(); }).join();
    std::thread([&] { otherGot = section.TryEnter(); }).join();
    EXPECT_FALSE(otherGot);

    // Two Leaves undo the Enter and the recursive TryEnter; only after both can another thread
    // enter.
    section.Leave();
    section.Leave();
    std::thread([&] {
        otherGot = section.TryEnter();
        // Leaving again keeps the section from being held by a thread that has ended.
        if (otherGot) section.Leave();
    }).join();
    EXPECT_TRUE(otherGot);
}

TEST(PlatformCriticalSection, EnterWaitsForTheHolder) {
    lx::platform::CriticalSection section;
    std::atomic<int> counter{0};
    auto work = [&] {
        for (int i = 0; i < 10000; ++i) {
            section.Enter();
            // The counter is read and written in two relaxed steps, not one atomic increment. The
            // total of 3 × 10000 = 30000 holds only if Enter keeps the three threads from
            // interleaving these steps.
            int seen = counter.load(std::memory_order_relaxed);
            counter.store(seen + 1, std::memory_order_relaxed);
            section.Leave();
        }
    };
    std::thread a(work), b(work), c(work);
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(counter.load(), 30000);
}

TEST(PlatformFolders, CommonAppDataFolderFollowsTheEnvironment) {
    TempDir root;
    fs::path wanted = root / "programdata";
    {
        ScopedEnv env("LX_PROGRAMDATA", wanted.string());
        // With false the folder is only reported, not made.
        EXPECT_EQ(lx::platform::GetCommonAppDataFolder(false), wanted.string());
        EXPECT_FALSE(fs::exists(wanted));
        // With true the folder is created on the way.
        EXPECT_EQ(lx::platform::GetCommonAppDataFolder(true), wanted.string());
        EXPECT_TRUE(fs::is_directory(wanted));
    }
    ScopedEnv empty("LX_PROGRAMDATA", "");
    // An empty LX_PROGRAMDATA counts as unset and gives the default.
    EXPECT_EQ(lx::platform::GetCommonAppDataFolder(false), "/var/lib");
}

TEST(PlatformFolders, CreateFolderMakes0755EvenUnderANarrowUmask) {
    TempDir root;
    // Under umask 077 a plain mkdir with 0755 would give 0700, so 0755 shows that CreateFolder
    // sets the mode itself. The umask is restored right after.
    mode_t old = umask(077);
    EXPECT_TRUE(lx::platform::CreateFolder((root / "made").string()));
    umask(old);
    EXPECT_EQ(ModeOf(root / "made"), 0755u);
    EXPECT_FALSE(lx::platform::CreateFolder((root / "made").string()));        // exists
    EXPECT_FALSE(lx::platform::CreateFolder((root / "no" / "such").string()));  // parent missing
    EXPECT_FALSE(lx::platform::CreateFolder(""));
}

TEST(PlatformFolders, ExecutablePathIsThisProgram) {
    std::string path = lx::platform::GetExecutablePath();
    // The name of the test binary itself, resolved at run time.
    EXPECT_EQ(fs::path(path).filename(), "test_platform_runtime");
    EXPECT_EQ(lx::platform::GetExecutableFolder(), fs::path(path).parent_path().string());
}

TEST(PlatformThread, IdsDifferPerThreadAndMatchTheKernel) {
    unsigned long mine = lx::platform::GetCurrentThreadId();
    EXPECT_EQ(mine, static_cast<unsigned long>(getpid()));  // the main thread's id is the process id
    unsigned long other = 0;
    std::thread([&] { other = lx::platform::GetCurrentThreadId(); }).join();
    // Zero is taken to mean no id, so a nonzero value that differs from the main thread's shows
    // the new thread got its own id.
    EXPECT_NE(other, 0u);
    EXPECT_NE(other, mine);
}

TEST(PlatformFileAccess, GrantsReadWriteToEveryoneOnRegularFilesOnly) {
    TempDir root;
    fs::path file = root / "shared.xml";
    WriteFile(file, "x");
    chmod(file.c_str(), 0600);

    // 0600 becomes 0666: read and write are added for group and others.
    EXPECT_TRUE(lx::platform::GrantEveryoneAccess(file.string()));
    EXPECT_EQ(ModeOf(file), 0666u);
    EXPECT_TRUE(lx::platform::GrantEveryoneAccess(file.string()));  // twice is fine
    EXPECT_EQ(ModeOf(file), 0666u);

    fs::path executable = root / "tool";
    WriteFile(executable, "x");
    chmod(executable.c_str(), 0700);
    EXPECT_TRUE(lx::platform::GrantEveryoneAccess(executable.string()));
    EXPECT_EQ(ModeOf(executable), 0766u);  // bits it had stay; no execute is added

    // A link is refused and its target left alone.
    fs::path target = root / "target";
    WriteFile(target, "x");
    chmod(target.c_str(), 0600);
    fs::create_symlink(target, root / "link");
    EXPECT_FALSE(lx::platform::GrantEveryoneAccess((root / "link").string()));
    EXPECT_EQ(ModeOf(target), 0600u);

    fs::create_directory(root / "folder");
    chmod((root / "folder").c_str(), 0755);
    // A folder is refused and keeps its 0755.
    EXPECT_FALSE(lx::platform::GrantEveryoneAccess((root / "folder").string()));
    EXPECT_EQ(ModeOf(root / "folder"), 0755u);

    // A missing path is refused and is not created on the way.
    EXPECT_FALSE(lx::platform::GrantEveryoneAccess((root / "missing").string()));
    EXPECT_FALSE(fs::exists(root / "missing"));

    // A fifo must not block the grant (opened without waiting for a writer), and is refused.
    ASSERT_EQ(mkfifo((root / "fifo").c_str(), 0600), 0);
    EXPECT_FALSE(lx::platform::GrantEveryoneAccess((root / "fifo").string()));
}
