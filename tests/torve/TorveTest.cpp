/*
 * Tests the cross-process lock library through scripted probe processes. Each script step sends a
 * command to one probe thread and matches its hex reply against the expected status; a pending
 * command must instead stay silent for 150 ms, and an await step collects its reply later. All
 * threads of a probe reply on one stream, so Probes files replies per thread and hands them out in
 * arrival order. The in-process tests point the named-object folder at a temporary directory, then
 * check null keys, lock file names and order-lock exclusion under several threads.
 */
#include "torve/Torve.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "ProbeProcess.h"
#include "TempDir.h"
#include "lx/platform/NamedMutex.h"

namespace fs = std::filesystem;

namespace {

// Formats a status as eight hex digits so it compares as text with a probe's reply.
std::string Hex(std::int32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(code));
    return text;
}

// ---- Cross-process scripts -------------------------------------------------------------------

// Not a code of the library: the command must still be waiting after a moment.
constexpr std::int32_t kPending = 1;

struct Step {
    int process;          // which probe
    int thread;           // which of its threads
    std::string command;  // a probe command, "await" (the reply of a pending one) or "kill"
    std::int32_t expect = TRV_OK;
};

struct Script {
    std::string name;
    std::vector<Step> steps;
    // When false, the script's own steps decide when init happens, so calls before init can be
    // tested.
    bool initFirst = true;  // every probe calls TRVInit before the steps
};

void PrintTo(const Script& script, std::ostream* out) { *out << script.name; }

// Probes with their replies sorted by thread.
class Probes {
public:
    // Every probe runs with LX_LOCK_DIR set to the test's folder, so all probes share one set of
    // lock files kept apart from other tests.
    Probes(int count, const std::string& lockDir) {
        for (int i = 0; i < count; ++i)
            probes_.push_back(std::make_unique<lxtest::ProbeProcess>(
                TORVE_PROBE, std::vector<std::string>{"LX_LOCK_DIR=" + lockDir}));
        replies_.resize(count);
    }
    // The command is prefixed with the thread number, which selects the probe thread that runs it.
    bool Send(int p, int thread, const std::string& command) {
        return probes_[p]->Send(std::to_string(thread) + " " + command);
    }
    // Reads lines until this thread has a reply, queueing replies meant for other threads so none
    // is lost. A timeout returns "<no reply>", which the pending check relies on.
    std::string Reply(int p, int thread, int timeoutMs) {
        auto& mine = replies_[p][thread];
        while (mine.empty()) {
            auto line = probes_[p]->ReadLine(timeoutMs);
            if (!line) return "<no reply>";
            const auto space = line->find(' ');
            if (space == std::string::npos) return "<bad reply " + *line + ">";
            replies_[p][std::stoi(line->substr(0, space))].push_back(line->substr(space + 1));
        }
        // Replies are taken first in, first out for each thread.
        std::string reply = mine.front();
        mine.erase(mine.begin());
        return reply;
    }
    void Kill(int p) { probes_[p]->Kill(); }

private:
    std::vector<std::unique_ptr<lxtest::ProbeProcess>> probes_;
    std::vector<std::map<int, std::vector<std::string>>> replies_;
};

class TorveScriptTest : public ::testing::TestWithParam<Script> {};

TEST_P(TorveScriptTest, Runs) {
    const Script& script = GetParam();
    lxtest::TempDir lockDir("lx-torve");
    int processes = 0;
    // The probe count is one more than the highest process index in the steps.
    for (const auto& s : script.steps) processes = std::max(processes, s.process + 1);
    Probes probes(processes, lockDir.str());
    if (script.initFirst)
        for (int p = 0; p < processes; ++p) {
            ASSERT_TRUE(probes.Send(p, 0, "init"));
            ASSERT_EQ(probes.Reply(p, 0, 10000), Hex(TRV_OK));
        }
    int n = 0;
    for (const auto& s : script.steps) {
        SCOPED_TRACE("step " + std::to_string(n++) + ": process " + std::to_string(s.process) + " thread " +
                     std::to_string(s.thread) + " " + s.command);
        // Kill ends the probe without unlocking. The scripts then expect its locks to pass to
        // waiters or new callers.
        if (s.command == "kill") {
            probes.Kill(s.process);
        } else if (s.command == "await") {
            EXPECT_EQ(probes.Reply(s.process, s.thread, 10000), Hex(s.expect));
        } else {
            ASSERT_TRUE(probes.Send(s.process, s.thread, s.command));
            // A pending command must give no reply within 150 ms, and a later await step collects
            // it.
            if (s.expect == kPending)
                EXPECT_EQ(probes.Reply(s.process, s.thread, 150), "<no reply>");
            else
                EXPECT_EQ(probes.Reply(s.process, s.thread, 10000), Hex(s.expect));
        }
        // A fatal failure stops the script, since each later step depends on the state the earlier
        // ones left.
        if (HasFatalFailure()) return;
    }
}

// Every command names the key pair; short ends in 0 to fail at once or 1 to wait, as the first two
// scripts show.
const std::vector<Script> kScripts = {
    {"ShortWithoutWaitWhileAnotherProcessHoldsIt",
     {{0, 0, "short S P 0"},
      {1, 0, "short S P 0", TRV_SHORT_HELD},
      {0, 0, "shortun S P"},
      {1, 0, "short S P 0"}}},
    {"ShortWithWaitBlocksUntilTheHolderUnlocks",
     {{0, 0, "short S P 0"},
      {1, 0, "short S P 1", kPending},
      // the waiting request holds the long probe meanwhile
      {2, 0, "short S P 0", TRV_LONG_HELD},
      {2, 0, "long S P", TRV_LONG_HELD},
      {0, 0, "shortun S P"},
      {1, 0, "await", TRV_OK},
      {2, 0, "short S P 0", TRV_SHORT_HELD},
      {1, 0, "shortun S P"},
      {2, 0, "short S P 0"}}},
    {"LongLockRefusesEveryShortLockOfOthers",
     {{0, 0, "long S P"},
      {1, 0, "short S P 0", TRV_LONG_HELD},
      {1, 0, "short S P 1", TRV_LONG_HELD},
      {1, 0, "long S P", TRV_LONG_HELD},
      {2, 0, "order S P"},  // another kind of lock
      {0, 0, "longun S P"},
      {1, 0, "short S P 0"},
      {1, 0, "shortun S P"}}},
    {"LongHolderTakesItsOwnShortLock",
     {{0, 0, "long S P"},
      {0, 0, "short S P 0"},
      {0, 0, "short S P 1"},
      {0, 0, "shortun S P"},
      {0, 0, "shortun S P"},
      {1, 0, "short S P 0", TRV_LONG_HELD},
      {0, 0, "longun S P"},
      {1, 0, "short S P 0"}}},
    {"LongLockWaitsForTheShortHolder",
     {{0, 0, "short S P 0"},
      {1, 0, "long S P", kPending},
      {2, 0, "short S P 1", TRV_LONG_HELD},
      {0, 0, "shortun S P"},
      {1, 0, "await", TRV_OK},
      {2, 0, "short S P 0", TRV_LONG_HELD},
      {1, 0, "longun S P"},
      {2, 0, "short S P 0"}}},
    {"UnlockWithoutLock",
     {{0, 0, "shortun S P", TRV_FAILED},
      {0, 0, "longun S P", TRV_FAILED},
      {0, 0, "orderun S P", TRV_FAILED},
      {1, 0, "short S P 0"},
      {0, 0, "shortun S P", TRV_FAILED},  // another process's lock stays with it
      {2, 0, "short S P 0", TRV_SHORT_HELD},
      {1, 0, "shortun S P"},
      {1, 0, "shortun S P", TRV_FAILED}}},
    {"CallsBeforeInitAndAfterRelease",
     {{0, 0, "short S P 0", TRV_FAILED},
      {0, 0, "shortun S P", TRV_FAILED},
      {0, 0, "long S P", TRV_FAILED},
      {0, 0, "longun S P", TRV_FAILED},
      {0, 0, "order S P", TRV_FAILED},
      {0, 0, "orderun S P", TRV_FAILED},
      {0, 0, "release", TRV_FAILED},
      {0, 0, "init"},
      {0, 0, "init"},  // keeps the register
      {0, 0, "short S P 0"},
      {0, 0, "shortun S P"},
      {0, 0, "release"},
      {0, 0, "short S P 0", TRV_FAILED},
      {0, 0, "release", TRV_FAILED},
      {0, 0, "init"},
      {0, 0, "short S P 0"}},
     false},
    {"RecursionOnOneThread",
     {{0, 0, "short S P 0"},
      {0, 0, "short S P 0"},
      {0, 0, "shortun S P"},
      {1, 0, "short S P 0", TRV_SHORT_HELD},
      {0, 0, "shortun S P"},
      {1, 0, "short S P 0"},
      {0, 0, "shortun S P", TRV_FAILED},
      {0, 0, "order S P"},
      {0, 0, "order S P"},
      {0, 0, "orderun S P"},
      {1, 0, "order S P", kPending},
      {0, 0, "orderun S P"},
      {1, 0, "await", TRV_OK}}},
    {"KilledShortHolder",
     {{0, 0, "short S P 0"},
      {1, 0, "short S P 1", kPending},
      {0, 0, "kill"},
      {1, 0, "await", TRV_OK},
      {2, 0, "short S P 0", TRV_SHORT_HELD},
      {1, 0, "kill"},
      {2, 0, "short S P 0"}}},
    {"KilledLongHolder",
     {{0, 0, "long S P"},
      {1, 0, "short S P 0", TRV_LONG_HELD},
      {0, 0, "kill"},
      {1, 0, "long S P"},
      {1, 0, "longun S P"}}},
    {"TwoThreadsOfOneProcess",
     {{0, 0, "short S P 0"},
      {0, 1, "short S P 0", TRV_SHORT_HELD},
      {0, 1, "shortun S P", TRV_FAILED},  // not the owner: the lock stays with thread 0
      {1, 0, "short S P 0", TRV_SHORT_HELD},
      {0, 1, "short S P 1", kPending},
      {0, 0, "shortun S P"},
      {0, 1, "await", TRV_OK},
      {0, 1, "shortun S P"},
      {0, 0, "long S P"},
      {0, 1, "short S P 0", TRV_LONG_HELD},
      {0, 0, "longun S P"},
      {0, 1, "short S P 0"}}},
    {"ThreadEndingWhileHoldingALock",
     {{0, 1, "short S P 0"},
      {0, 2, "long S Q"},
      {1, 0, "short S P 0", TRV_SHORT_HELD},
      {1, 0, "short S Q 0", TRV_LONG_HELD},
      {0, 1, "exit"},
      {0, 2, "exit"},
      {1, 0, "short S P 0"},
      {1, 0, "long S Q"},
      {0, 1, "short S P 0", TRV_SHORT_HELD},  // a new thread of the process
      {1, 0, "shortun S P"},
      {0, 1, "short S P 0"}}},
    {"KeyPairsAreIndependent",
     {{0, 0, "long S P"},
      {1, 0, "short S Q 0"},
      {1, 0, "short T P 0"},
      {1, 0, "short P S 0"},
      {1, 0, "long S2 P"}}},
};

// Test names come from the script names, so each script reports on its own.
INSTANTIATE_TEST_SUITE_P(AcrossProcesses, TorveScriptTest, ::testing::ValuesIn(kScripts),
                         [](const auto& info) { return info.param.name; });

// ---- One process -----------------------------------------------------------------------------

class TorveInProcessTest : public ::testing::Test {
protected:
    // Named objects go to the fixture's folder before init, and the folder is reset to "" after
    // release.
    void SetUp() override {
        lx::platform::SetNamedObjectDirectory(lockDir_.str());
        ASSERT_EQ(TRVInit(), TRV_OK);
    }
    void TearDown() override {
        TRVRelease();
        lx::platform::SetNamedObjectDirectory("");
    }
    std::set<std::string> LockFiles() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(lockDir_.path())) names.insert(e.path().filename().string());
        return names;
    }
    lxtest::TempDir lockDir_{"lx-torve"};
};

TEST(TorveVersion, PacksOneBytePerPart) { EXPECT_EQ(TRVVersion(), 0x01000100u); }

// The order, short (with and without waiting) and long calls, with their unlocks, each get a null
// first key, a null second key or both.
TEST_F(TorveInProcessTest, NullKeysFailAndTouchNothing) {
    using Call = std::int32_t (*)(const char*, const char*);
    const std::vector<std::pair<std::string, Call>> calls = {
        {"order", [](const char* a, const char* b) { return TRVOrderLock("Lumivex", a, b); }},
        {"orderun", [](const char* a, const char* b) { return TRVOrderUnlock("Lumivex", a, b); }},
        {"short", [](const char* a, const char* b) { return TRVShortProcLock("Lumivex", a, b, 0); }},
        {"shortwait", [](const char* a, const char* b) { return TRVShortProcLock("Lumivex", a, b, 1); }},
        {"shortun", [](const char* a, const char* b) { return TRVShortProcUnlock("Lumivex", a, b); }},
        {"long", [](const char* a, const char* b) { return TRVLongProcLock("Lumivex", a, b); }},
        {"longun", [](const char* a, const char* b) { return TRVLongProcUnlock("Lumivex", a, b); }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        EXPECT_EQ(call(nullptr, "P"), TRV_FAILED);
        EXPECT_EQ(call("S", nullptr), TRV_FAILED);
        EXPECT_EQ(call(nullptr, nullptr), TRV_FAILED);
    }
    // Calls with null keys create no lock file.
    EXPECT_TRUE(LockFiles().empty());
    // A null first argument is accepted.
    EXPECT_EQ(TRVShortProcLock(nullptr, "S", "P", 0), TRV_OK);  // the caller's name is not used
    EXPECT_EQ(TRVShortProcUnlock(nullptr, "S", "P"), TRV_OK);
}

TEST_F(TorveInProcessTest, LockFilesAreNamedByKeysAndKindAndStayInTheFolder) {
    struct Case {
        std::string key1, key2;
        std::set<std::string> shortFiles;  // the files a short lock leaves (with its long probe)
    };
    // Files are named DORV.<key1>.<key2>.<kind>. A slash becomes %2F so no file leaves the folder,
    // dots stay, and empty keys leave adjacent dots. A short lock also creates its Long file.
    const std::vector<Case> cases = {
        {"A1234567", "PX3304", {"DORV.A1234567.PX3304.Long", "DORV.A1234567.PX3304.Short"}},
        {"../x", "y/z", {"DORV...%2Fx.y%2Fz.Long", "DORV...%2Fx.y%2Fz.Short"}},
        {"", "", {"DORV...Long", "DORV...Short"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key1 + "|" + c.key2);
        // The folder is emptied before each case so only that case's files count.
        for (const auto& e : fs::directory_iterator(lockDir_.path())) fs::remove(e.path());
        ASSERT_EQ(TRVShortProcLock("Lumivex", c.key1.c_str(), c.key2.c_str(), 0), TRV_OK);
        EXPECT_EQ(LockFiles(), c.shortFiles);
        EXPECT_EQ(TRVShortProcUnlock("Lumivex", c.key1.c_str(), c.key2.c_str()), TRV_OK);
        ASSERT_EQ(TRVOrderLock("Lumivex", c.key1.c_str(), c.key2.c_str()), TRV_OK);
        EXPECT_EQ(TRVOrderUnlock("Lumivex", c.key1.c_str(), c.key2.c_str()), TRV_OK);
        // The files stay after unlock, and the order lock adds a third beside Long and Short.
        EXPECT_EQ(LockFiles().size(), 3u);
    }
}

TEST_F(TorveInProcessTest, ManyThreadsKeepTheOrderLockExclusive) {
    constexpr int kThreads = 4, kRounds = 200;
    std::atomic<int> inside{0}, overlaps{0}, failures{0};
    // A plain int, so only the order lock stops increments from racing; it reaches 800 only if
    // exclusion holds.
    int total = 0;  // guarded by the order lock alone
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            const std::string own = "T" + std::to_string(t);
            for (int i = 0; i < kRounds; ++i) {
                // a record of its own on every round keeps the register's maps busy
                if (TRVShortProcLock("Lumivex", own.c_str(), std::to_string(i).c_str(), 0) != TRV_OK ||
                    TRVShortProcUnlock("Lumivex", own.c_str(), std::to_string(i).c_str()) != TRV_OK)
                    ++failures;
                // A failed order lock skips the rest of the round, so the thread neither enters
                // nor unlocks.
                if (TRVOrderLock("Lumivex", "S", "P") != TRV_OK) {
                    ++failures;
                    continue;
                }
                // Inside counts holders between lock and unlock. A nonzero value on entry means
                // two threads held the lock at once.
                if (inside.fetch_add(1) != 0) ++overlaps;
                ++total;
                inside.fetch_sub(1);
                if (TRVOrderUnlock("Lumivex", "S", "P") != TRV_OK) ++failures;
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(failures.load(), 0);
    // 4 threads times 200 rounds gives 800.
    EXPECT_EQ(total, kThreads * kRounds);
}

}  // namespace
