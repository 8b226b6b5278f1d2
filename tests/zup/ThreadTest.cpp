// Threads: start, ids, join with and without time limit, detach, and sleeping.
#include "zup.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// duration_cast rounds down, so a check with EXPECT_GE against a requested delay proves the full
// delay passed.
long long MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// A thread body that records what it saw and waits until the test opens its gate.
struct Gate {
    // Set by the test to let the body finish; until then the thread stays alive and joinable.
    std::atomic<bool> open{false};
    // Tells a test that the thread really runs, so a detach can be placed while the body is still
    // inside it.
    std::atomic<bool> entered{false};
    std::atomic<bool> done{false};
    std::atomic<uint32_t> seenId{0};
    // Plain field: written by the thread and read by the test only after a successful join, which
    // orders the two.
    void* seenArg = nullptr;
};

// Records the argument and its own id, then polls the gate every millisecond; done is the body's
// last write.
void GatedBody(void* arg) {
    auto* g = static_cast<Gate*>(arg);
    g->seenArg = arg;
    g->seenId = zup_thread_get_current_thread_id();
    g->entered = true;
    while (!g->open) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    g->done = true;
}

void WaitFor(const std::atomic<bool>& flag) {
    while (!flag) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

TEST(ZupThread, RunsTheFunctionWithItsArgumentAndKnowsItsId) {
    Gate g;
    zup_thread* t = zup_thread_create(&GatedBody, &g);
    ASSERT_NE(t, nullptr);
    const uint32_t id = zup_thread_get_id(t);  // set before create returned
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, zup_thread_get_current_thread_id());
    // The current-thread id must be the kernel thread id from gettid, not a pthread handle.
    EXPECT_EQ(zup_thread_get_current_thread_id(), static_cast<uint32_t>(syscall(SYS_gettid)));
    g.open = true;
    ASSERT_EQ(zup_thread_join(t), ZUP_OK);
    EXPECT_TRUE(g.done);
    EXPECT_EQ(g.seenArg, &g);
    // The id the thread saw for itself matches the one the handle reported from outside.
    EXPECT_EQ(g.seenId.load(), id);
}

TEST(ZupThread, NullThreadIsRefused) {
    EXPECT_EQ(zup_thread_join(nullptr), ZUP_E_NULL_POINTER);
    EXPECT_EQ(zup_thread_join_with_timeout(nullptr, 10), ZUP_E_NULL_POINTER);
    EXPECT_EQ(zup_thread_join_with_timeout(nullptr, ZUP_INFINITE), ZUP_E_NULL_POINTER);
    EXPECT_EQ(zup_thread_detach(nullptr), ZUP_E_NULL_POINTER);
    EXPECT_EQ(zup_thread_get_id(nullptr), 0u);
}

// A thread that never started is never reported as running; ending it frees the object.
class NeverStarted : public ::testing::TestWithParam<int> {};

// A null function gives an object whose thread never ran (id 0). Parameters 0 to 3 end it by join,
// detach, join with 0 ms and join with 50 ms, and each must give ZUP_E_FAIL.
TEST_P(NeverStarted, EndingItFailsAndFreesIt) {
    zup_thread* t = zup_thread_create(nullptr, nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(zup_thread_get_id(t), 0u);
    const int way = GetParam();
    const int rc = way == 0   ? zup_thread_join(t)
                   : way == 1 ? zup_thread_detach(t)
                   : way == 2 ? zup_thread_join_with_timeout(t, 0)
                              : zup_thread_join_with_timeout(t, 50);
    EXPECT_EQ(rc, ZUP_E_FAIL);
}

INSTANTIATE_TEST_SUITE_P(Ways, NeverStarted, ::testing::Values(0, 1, 2, 3));

TEST(ZupThread, TimedJoinRunsOutThenJoinsLater) {
    Gate g;
    zup_thread* t = zup_thread_create(&GatedBody, &g);
    ASSERT_NE(t, nullptr);
    const auto start = Clock::now();
    // The gate is still closed, so the timed join must run out and take at least its 10 ms. A
    // later join with 0 only polls.
    EXPECT_EQ(zup_thread_join_with_timeout(t, 10), ZUP_E_TIMEOUT);
    EXPECT_GE(MsSince(start), 10);
    EXPECT_EQ(zup_thread_join_with_timeout(t, 0), ZUP_E_TIMEOUT);
    EXPECT_FALSE(g.done);
    g.open = true;
    // Once opened, the same handle can still be joined, so a timeout leaves the thread joinable.
    EXPECT_EQ(zup_thread_join_with_timeout(t, 10000), ZUP_OK);
}

TEST(ZupThread, UnlimitedJoinWaitsForTheEnd) {
    Gate g;
    zup_thread* t = zup_thread_create(&GatedBody, &g);
    ASSERT_NE(t, nullptr);
    // The opener releases the body after about 20 ms, so the unlimited join really has to wait.
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        g.open = true;
    });
    EXPECT_EQ(zup_thread_join_with_timeout(t, ZUP_INFINITE), ZUP_OK);
    EXPECT_TRUE(g.done);
    opener.join();
}

namespace {

// A thread that tries to end itself by every join, then is joined by the test.
struct SelfJoin {
    std::atomic<zup_thread*> self{nullptr};
    int join = 0, tryJoin = 0, timedJoin = 0;
};

// Spins until the test has published the handle, which happens only after create returned.
void SelfJoinBody(void* arg) {
    auto* s = static_cast<SelfJoin*>(arg);
    while (!s->self) std::this_thread::yield();
    // Each form of joining itself must fail at once instead of deadlocking; the test's own join
    // then succeeds.
    s->join = zup_thread_join(s->self);
    s->tryJoin = zup_thread_join_with_timeout(s->self, 0);
    s->timedJoin = zup_thread_join_with_timeout(s->self, 20);
}

}  // namespace

TEST(ZupThread, AThreadCannotJoinItself) {
    SelfJoin s;
    zup_thread* t = zup_thread_create(&SelfJoinBody, &s);
    ASSERT_NE(t, nullptr);
    s.self = t;
    ASSERT_EQ(zup_thread_join(t), ZUP_OK);
    EXPECT_EQ(s.join, ZUP_E_FAIL);
    EXPECT_EQ(s.tryJoin, ZUP_E_FAIL);
    EXPECT_EQ(s.timedJoin, ZUP_E_FAIL);
}

TEST(ZupThread, DetachedRunningThreadRefusesSecondDetachAndJoin) {
    auto g = std::make_shared<Gate>();
    zup_thread* t = zup_thread_create(&GatedBody, g.get());
    ASSERT_NE(t, nullptr);
    // Waiting for entered places the detach while the body is still running.
    WaitFor(g->entered);
    ASSERT_EQ(zup_thread_detach(t), ZUP_OK);
    EXPECT_EQ(zup_thread_detach(t), ZUP_E_FAIL);  // the object lives until the thread ends
    EXPECT_EQ(zup_thread_join(t), ZUP_E_FAIL);
    EXPECT_EQ(zup_thread_join_with_timeout(t, 0), ZUP_E_FAIL);
    g->open = true;
    // Waiting for done keeps the Gate alive until the body's last write to it.
    WaitFor(g->done);
}

namespace {

std::atomic<int> g_finished{0};

void CountBody(void*) { g_finished.fetch_add(1); }

}  // namespace

// Detaching races with the end of the thread; whichever comes last frees the object
// exactly once (the sanitizer build sees a leak or a double free).
TEST(ZupThread, DetachBeforeAndAfterTheEndFreesOnce) {
    constexpr int kThreads = 200;
    g_finished = 0;
    for (int i = 0; i < kThreads; ++i) {
        zup_thread* t = zup_thread_create(&CountBody, nullptr);
        ASSERT_NE(t, nullptr);
        // Yielding on odd rounds lets some threads end before their detach and others after,
        // covering both orders of freeing.
        if (i % 2) std::this_thread::yield();
        ASSERT_EQ(zup_thread_detach(t), ZUP_OK);
    }
    while (g_finished < kThreads) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    // A thread that has certainly finished its function before the detach.
    Gate g;
    // With the gate already open the body runs straight through.
    g.open = true;
    zup_thread* t = zup_thread_create(&GatedBody, &g);
    ASSERT_NE(t, nullptr);
    WaitFor(g.done);
    // The extra 10 ms lets the thread get past its function before the detach.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(zup_thread_detach(t), ZUP_OK);
}

TEST(ZupSleep, SleepsItsTimeAlsoWhenSignalsArrive) {
    struct sigaction action {}, previous{};
    // The handler does nothing; it exists so SIGUSR2 interrupts the sleep instead of ending the
    // process.
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no automatic restart: the sleep itself must carry on
    ASSERT_EQ(sigaction(SIGUSR2, &action, &previous), 0);

    std::atomic<bool> sleeping{false}, woke{false};
    long long slept = 0;
    pthread_t sleeper{};
    std::thread t([&] {
        sleeper = pthread_self();
        sleeping = true;
        const auto start = Clock::now();
        zup_sleep(120);
        slept = MsSince(start);
        woke = true;
    });
    WaitFor(sleeping);
    int signals = 0;
    // A signal every 10 ms during the 120 ms sleep gives about eleven interruptions, and at least
    // three are required.
    while (!woke) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!woke && pthread_kill(sleeper, SIGUSR2) == 0) ++signals;
    }
    t.join();
    // The previous handler is restored before the checks so a failed expectation leaves the
    // process as it was.
    sigaction(SIGUSR2, &previous, nullptr);
    EXPECT_GE(signals, 3);
    EXPECT_GE(slept, 120);

    const auto start = Clock::now();
    // A zero sleep must return; the 25 ms after it must still be slept in full.
    zup_sleep(0);
    zup_sleep(25);
    EXPECT_GE(MsSince(start), 25);
}
