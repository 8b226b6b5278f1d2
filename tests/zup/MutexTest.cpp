// Recursive robust mutexes between real threads.
#include "zup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Lets unique_ptr release the mutex through zup_mutex_release however a test ends.
struct MutexDeleter {
    void operator()(zup_mutex* m) const { zup_mutex_release(m); }
};
using Mutex = std::unique_ptr<zup_mutex, MutexDeleter>;

// EXPECT rather than ASSERT because ASSERT cannot be used in a function returning a value, so a
// null mutex is still returned.
Mutex Make() {
    Mutex m(zup_mutex_create());
    EXPECT_NE(m, nullptr);
    return m;
}

// Runs f on another thread and gives back its result.
int OnOtherThread(const std::function<int()>& f) {
    int result = 0;
    // Joined before returning, so result is set and every captured reference is still valid.
    std::thread([&] { result = f(); }).join();
    return result;
}

long long MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

}  // namespace

TEST(ZupMutex, NullMutexIsRefusedByEveryCall) {
    EXPECT_EQ(zup_mutex_lock(nullptr), ZUP_E_NULL_POINTER);
    EXPECT_EQ(zup_mutex_try_lock(nullptr), ZUP_E_NULL_POINTER);
    EXPECT_EQ(zup_mutex_try_lock_for(nullptr, 10), ZUP_E_NULL_POINTER);
    EXPECT_EQ(zup_mutex_unlock(nullptr), ZUP_E_NULL_POINTER);
    zup_mutex_release(nullptr);
}

TEST(ZupMutex, OwnerLocksRecursivelyAndOnlyTheOwnerUnlocks) {
    Mutex m = Make();
    // Unlocking a mutex nobody holds is refused rather than ignored.
    EXPECT_EQ(zup_mutex_unlock(m.get()), ZUP_E_FAIL);  // nobody owns it yet
    ASSERT_EQ(zup_mutex_lock(m.get()), ZUP_OK);
    ASSERT_EQ(zup_mutex_try_lock(m.get()), ZUP_OK);
    // A zero timeout on a mutex this thread already owns succeeds at once, adding a third level.
    ASSERT_EQ(zup_mutex_try_lock_for(m.get(), 0), ZUP_OK);

    // While this thread holds it, another thread can neither unlock nor take it.
    EXPECT_EQ(OnOtherThread([&] { return zup_mutex_unlock(m.get()); }), ZUP_E_FAIL);
    EXPECT_EQ(OnOtherThread([&] { return zup_mutex_try_lock(m.get()); }), ZUP_E_FAIL);

    EXPECT_EQ(zup_mutex_unlock(m.get()), ZUP_OK);
    EXPECT_EQ(zup_mutex_unlock(m.get()), ZUP_OK);
    // Three locks and two unlocks leave one level held.
    EXPECT_EQ(OnOtherThread([&] { return zup_mutex_try_lock(m.get()); }), ZUP_E_FAIL);  // still held once
    EXPECT_EQ(zup_mutex_unlock(m.get()), ZUP_OK);
    // One unlock more than the locks fails.
    EXPECT_EQ(zup_mutex_unlock(m.get()), ZUP_E_FAIL);

    EXPECT_EQ(OnOtherThread([&] {
                  const int rc = zup_mutex_try_lock(m.get());
                  if (rc == ZUP_OK) zup_mutex_unlock(m.get());
                  return rc;
              }),
              ZUP_OK);
}

TEST(ZupMutex, TimedLockWaitsItsTimeThenGivesUp) {
    Mutex m = Make();
    ASSERT_EQ(zup_mutex_lock(m.get()), ZUP_OK);
    // With 0 ms the other thread fails at once; with 40 ms it must wait at least 40 ms before
    // failing.
    for (int ms : {0, 40}) {
        const auto start = Clock::now();
        EXPECT_EQ(OnOtherThread([&] { return zup_mutex_try_lock_for(m.get(), ms); }), ZUP_E_FAIL) << ms;
        EXPECT_GE(MsSince(start), ms);
    }
    zup_mutex_unlock(m.get());
}

TEST(ZupMutex, UnlimitedTimedLockWaitsForTheRelease) {
    Mutex m = Make();
    std::atomic<bool> held{false};
    std::thread holder([&] {
        zup_mutex_lock(m.get());
        held = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        zup_mutex_unlock(m.get());
    });
    while (!held) std::this_thread::yield();
    // ZUP_INFINITE waits until the holder unlocks after about 30 ms.
    EXPECT_EQ(zup_mutex_try_lock_for(m.get(), ZUP_INFINITE), ZUP_OK);
    EXPECT_EQ(zup_mutex_unlock(m.get()), ZUP_OK);
    holder.join();
}

TEST(ZupMutex, KeepsOutEveryOtherThread) {
    Mutex m = Make();
    long counter = 0;  // deliberately not atomic: only the mutex protects it
    constexpr int kThreads = 4, kRounds = 5000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                // Rotates among the three ways of locking so each must exclude the others; 10000
                // ms is far beyond any expected wait.
                int rc = (i + t) % 3 == 0 ? zup_mutex_lock(m.get())
                         : (i + t) % 3 == 1 ? zup_mutex_try_lock_for(m.get(), ZUP_INFINITE)
                                            : zup_mutex_try_lock_for(m.get(), 10000);
                ASSERT_EQ(rc, ZUP_OK);
                ++counter;
                zup_mutex_unlock(m.get());
            }
        });
    }
    for (auto& t : threads) t.join();
    // 4 threads times 5000 rounds is 20000; a lost increment would mean two threads were inside at
    // once.
    EXPECT_EQ(counter, static_cast<long>(kThreads) * kRounds);
}

// The first lock after the owner thread ended while holding the mutex is told so;
// the mutex is free again afterwards, for this thread and for others.
struct AbandonCase {
    const char* name;
    int (*firstLock)(zup_mutex*);
    int depth;  // how often the dead owner had locked it
};

void PrintTo(const AbandonCase& c, std::ostream* os) { *os << c.name; }

class AbandonedMutex : public ::testing::TestWithParam<AbandonCase> {};

TEST_P(AbandonedMutex, NextLockerRepairsItAndIsToldSo) {
    const AbandonCase& c = GetParam();
    Mutex m = Make();
    std::thread([&] {
        // The thread returns without unlocking, so the mutex stays owned by a thread that has
        // ended.
        for (int i = 0; i < c.depth; ++i) ASSERT_EQ(zup_mutex_lock(m.get()), ZUP_OK);
    }).join();

    // Every way of locking reports ZUP_E_FAIL on this first call even though it repaired the
    // mutex.
    EXPECT_EQ(c.firstLock(m.get()), ZUP_E_FAIL);
    EXPECT_EQ(zup_mutex_unlock(m.get()), ZUP_E_FAIL);  // the repair left it unowned
    EXPECT_EQ(OnOtherThread([&] {
                  const int rc = zup_mutex_try_lock(m.get());
                  if (rc == ZUP_OK) zup_mutex_unlock(m.get());
                  return rc;
              }),
              ZUP_OK);
    // Afterwards this thread locks and unlocks it normally, with no trace of the abandonment.
    ASSERT_EQ(zup_mutex_lock(m.get()), ZUP_OK);
    EXPECT_EQ(zup_mutex_unlock(m.get()), ZUP_OK);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, AbandonedMutex,
    ::testing::Values(AbandonCase{"lock", &zup_mutex_lock, 1}, AbandonCase{"lock_twice_held", &zup_mutex_lock, 2},
                      AbandonCase{"try_lock", &zup_mutex_try_lock, 1},
                      AbandonCase{"try_lock_for", [](zup_mutex* m) { return zup_mutex_try_lock_for(m, 100); }, 1},
                      AbandonCase{"try_lock_for_ever",
                                  [](zup_mutex* m) { return zup_mutex_try_lock_for(m, ZUP_INFINITE); }, 1}),
    [](const auto& info) { return std::string(info.param.name); });
