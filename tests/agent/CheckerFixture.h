#pragma once
// The connectability checker's suites: the exchange fixture (temporary data root and log, short
// time-outs) and, at the end of every test, the wait for the checker's exchange threads, so that
// none is left writing to the log of the next test.
#include <chrono>
#include <string>
#include <thread>

#include "ExchangeFixture.h"
#include "exchange/AsyncClientSession.h"
#include "lx/orvane/ConnectabilityChecker.h"
#include "lxtest/server/LocalServer.h"

namespace lxtest {

using lx::orvane::ConnectabilityChecker;
using lx::orvane::ConnectionStatus;
using Clock = std::chrono::steady_clock;

inline constexpr const char* kCode = "CODE-1 & <2>";

class CheckerTest : public ExchangeTest {
protected:
    void TearDown() override {
        EXPECT_TRUE(ExchangesEnd(std::chrono::seconds(30))) << "exchange threads still running";
        ExchangeTest::TearDown();
    }

    // Waits until every exchange thread has ended; false on time-out.
    static bool ExchangesEnd(std::chrono::milliseconds timeout) {
        const auto until = Clock::now() + timeout;
        while (lx::orvane::RunningAsyncExchanges() > 0) {
            if (Clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    // Aborts the checker once the server holds the request; abortedAt is when it did.
    static std::unique_ptr<Later> AbortWhenHeld(server::LocalServer& server, ConnectabilityChecker& checker,
                                                Clock::time_point& abortedAt) {
        return After(std::chrono::milliseconds(0), [&] {
            server.recorder().waitForRequests(1, std::chrono::seconds(10));
            abortedAt = Clock::now();
            checker.abort();
        });
    }

    static ConnectionStatus Check(const std::string& url, const std::string& proxyHost = "", unsigned proxyPort = 0,
                                  const std::string& user = "", const std::string& password = "") {
        ConnectabilityChecker checker(url.c_str(), proxyHost.c_str(), proxyPort, user.c_str(), password.c_str(), kCode);
        return checker.check();
    }
};

}  // namespace lxtest
