// The connectability checker across threads: abort while a check waits, before it and around the
// delivery of the reply, a concurrent check, and a checker deleted while its aborted exchange is
// still under way.
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "CheckerFixture.h"
#include "lxtest/server/LocalServer.h"

namespace lxtest {
namespace {

using lx::orvane::ConnectionStatus;
using lxtest::server::LocalServer;
using lxtest::server::LocalServerOptions;
using lxtest::server::Reply;

using CheckerAbort = CheckerTest;

// Calls a connectability checker's check on one thread and abort on another, against a local
// server that can stall the CheckConnectability request. An abort during a stalled exchange makes
// check return Aborted at once and uses the checker up, so later checks give InvalidResponse
// without sending anything. An abort with nothing in flight only logs, and a second check while
// one waits is turned away with NotSupported. An abort racing a normal reply ends each check as
// either Connectable or Aborted.
TEST_F(CheckerAbort, AnAbortEndsAWaitingCheckAndUsesTheCheckerUp) {
    for (bool https : {false, true}) {
        SCOPED_TRACE(https ? "https" : "http");
        LocalServerOptions options;
        options.https = https;
        LocalServer server(options);
        lx::orvane::GetAgentSettings().CertificateFile.Set(server.certificateFile());
        // The server holds the request unanswered, so the check stays waiting until the abort.
        server.script("CheckConnectability", Reply::Stall());
        const std::string url = server.url();
        ConnectabilityChecker checker(url.c_str(), "", 0, "", "", kCode);
        Clock::time_point abortedAt;
        ConnectionStatus status;
        {
            // The abort runs on another thread and fires once the server holds the request; the
            // helper it returns is destroyed at the closing brace.
            auto abort = AbortWhenHeld(server, checker, abortedAt);
            status = checker.check();
        }
        EXPECT_EQ(status, lx::orvane::Aborted);
        // It wakes at once; the bound only keeps a loaded machine from failing the test.
        EXPECT_LT(Clock::now() - abortedAt, std::chrono::milliseconds(1000));
        EXPECT_EQ(checker.check(), lx::orvane::InvalidResponse);
        // The later check sent nothing: the server saw only the stalled request.
        EXPECT_EQ(server.recorder().size(), 1u);
        server.stop();
    }
    // One checker abort line and one exchange abort line per protocol, and no failed abort.
    EXPECT_EQ(CountLogged("[Information]\t<ConnectabilityChecker> Abort."), 2);
    EXPECT_EQ(CountLogged("] <ClientSession> Abort."), 2);
    EXPECT_EQ(CountLogged("<ClientSession> Failed to abort"), 0);
}

TEST_F(CheckerAbort, AnAbortWhileNoCheckWaitsOnlyWritesItsLine) {
    LocalServer server;
    const std::string url = server.url();
    ConnectabilityChecker checker(url.c_str(), "", 0, "", "", kCode);
    // An abort before any check does not stop the next check from connecting. Neither abort
    // reaches an exchange, so no ClientSession line is written.
    checker.abort();
    EXPECT_EQ(checker.check(), lx::orvane::Connectable);
    checker.abort();
    EXPECT_EQ(CountLogged("[Information]\t<ConnectabilityChecker> Abort."), 2);
    EXPECT_EQ(CountLogged("<ClientSession> Abort."), 0);
    EXPECT_EQ(server.recorder().size(), 1u);
}

TEST_F(CheckerAbort, ACheckWhileAnotherWaitsIsTurnedAway) {
    LocalServer server;
    server.script("CheckConnectability", Reply::Stall());
    const std::string url = server.url();
    ConnectabilityChecker checker(url.c_str(), "", 0, "", "", kCode);
    std::atomic<int> first{-1};
    std::thread waiting([&] { first = checker.check(); });
    ASSERT_TRUE(server.recorder().waitForRequests(1, std::chrono::seconds(10)));
    // The second check returns NotSupported at once, while the first still waits.
    EXPECT_EQ(checker.check(), lx::orvane::NotSupported);
    checker.abort();
    waiting.join();
    EXPECT_EQ(first.load(), lx::orvane::Aborted);
    EXPECT_EQ(checker.check(), lx::orvane::InvalidResponse);
    EXPECT_EQ(server.recorder().size(), 1u);
    server.stop();
}

// Over HTTPS, each check whose reply came keeps its TLS session for the next one, which resumes
// it while aborts cut other exchanges short.
TEST_F(CheckerAbort, AnAbortRacingTheReplyEndsEachCheckWithExactlyOneOutcome) {
    struct Case {
        const char* what;
        bool https;
        int rounds;
    } cases[] = {{"http", false, 200}, {"https", true, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LocalServerOptions options;
        options.https = c.https;
        LocalServer server(options);
        lx::orvane::GetAgentSettings().CertificateFile.Set(server.certificateFile());
        const std::string url = server.url();
        const int endsBefore = CountLogged("<ConnectabilityChecker> End checking.");
        const int abortsBefore = CountLogged("] <ClientSession> Abort.");
        int connectable = 0, aborted = 0;
        for (int round = 0; round < c.rounds; ++round) {
            ConnectabilityChecker checker(url.c_str(), "", 0, "", "", kCode);
            // Moments from before the exchange starts to after the reply has come.
            const auto delay = std::chrono::microseconds((round * 173) % 6000);
            const auto start = Clock::now();
            ConnectionStatus status;
            {
                std::thread abort([&] {
                    std::this_thread::sleep_for(delay);
                    checker.abort();
                });
                status = checker.check();
                abort.join();
            }
            ASSERT_TRUE(status == lx::orvane::Connectable || status == lx::orvane::Aborted) << round << ": " << status;
            // No round may hang, whichever side wins.
            ASSERT_LT(Clock::now() - start, std::chrono::seconds(5)) << round;
            (status == lx::orvane::Connectable ? connectable : aborted)++;
        }
        EXPECT_EQ(connectable + aborted, c.rounds);
        EXPECT_EQ(CountLogged("<ConnectabilityChecker> End checking.") - endsBefore, c.rounds);
        // Exchange threads may still be writing after check returns, so they are awaited before
        // their abort lines are counted.
        EXPECT_TRUE(ExchangesEnd(std::chrono::seconds(30)));
        // Every aborted check wrote the exchange's abort line.
        EXPECT_EQ(CountLogged("] <ClientSession> Abort.") - abortsBefore, aborted);
    }
}

TEST_F(CheckerAbort, ACheckerDeletedRightAfterAnAbortedCheckLeavesItsExchangeNothingToReach) {
    LocalServer server;
    server.script("CheckConnectability", Reply::Stall());
    const std::string url = server.url();
    auto checker = std::make_unique<ConnectabilityChecker>(url.c_str(), "", 0, "", "", kCode);
    Clock::time_point abortedAt;
    std::unique_ptr<Later> abort = AbortWhenHeld(server, *checker, abortedAt);
    EXPECT_EQ(checker->check(), lx::orvane::Aborted);
    // The checker is destroyed while the server still holds the aborted request; stopping the
    // server then lets the exchange end, and it must do so within 10 s.
    checker.reset();
    abort.reset();
    server.stop();
    EXPECT_TRUE(ExchangesEnd(std::chrono::seconds(10)));
}

}  // namespace
}  // namespace lxtest
