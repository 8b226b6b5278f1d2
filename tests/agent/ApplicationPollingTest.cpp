// The loop of a real application runs the agent's main polling task against the local server:
// one registration, then the PC report and one report per monitor.
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "ApplicationFixture.h"
#include "base/AgentSettings.h"
#include "base/ConnectionFiles.h"
#include "exchange/MainPollingTask.h"
#include "lxtest/server/LocalServer.h"
#include "runtime/ApplicationImpl.h"

namespace lxtest {
namespace {

using namespace std::chrono_literals;

// Runs a real application loop against a local server, with the simulated world loaded from a
// three-monitor data file. It checks the first five requests the server records: one RegisterPC,
// the PCInfo client report, then three further client reports. Only the first five are compared,
// so the test waits for at least that many and tolerates later ones.
TEST_F(ApplicationTest, TheLoopRunsTheMainPollingTaskWhichRegistersAndReports) {
    std::string error;
    ASSERT_TRUE(lxsim::World::loadConfig(DataFile("exchange/three-monitors.xml").string(), &error)) << error;
    server::LocalServer server;
    Make({}, true);
    Configure();
    App().setOption("EnableMonitorManagement", "true");
    App().setOption("EnableSubMonitoring", "false");
    // No task but the main polling task may run in the loop.
    auto* impl = lx::orvane::GetApplicationImpl();
    ASSERT_NE(impl, nullptr);
    ASSERT_NE(dynamic_cast<lx::orvane::MainPollingTask*>(impl->pollingTask.get()), nullptr);

    lx::orvane::ConnectionRecord connection;
    connection.URL.Set(server.url());
    connection.ConnectionCode.Set("C1");
    // The connection record naming the server is written before run, so the first tick finds it.
    ASSERT_TRUE(lx::orvane::WriteConnectionRecord(connection, lx::orvane::GetAgentSettings().ConnectionFile.value));

    App().run(true);
    // Flattens each request to its command, then its report type and monitor serial when present,
    // joined by colons, as in ClientReport:PCInfo.
    const auto sequence = [&] {
        std::vector<std::string> out;
        for (const auto& r : server.recorder().requests()) {
            out.push_back(r.command + (r.reportType().empty() ? "" : ":" + r.reportType()) +
                          (r.monitorSerial().empty() ? "" : ":" + r.monitorSerial()));
        }
        return out;
    };
    ASSERT_TRUE(server.recorder().waitForRequests(5, 20s)) << LogText();
    const std::vector<std::string> requests = sequence();
    ASSERT_GE(requests.size(), 5u);
    EXPECT_EQ(requests[0], "RegisterPC");
    EXPECT_EQ(requests[1], "ClientReport:PCInfo");
    for (std::size_t i = 2; i < 5; ++i) {
        EXPECT_EQ(requests[i].rfind("ClientReport:", 0), 0u) << requests[i];
        EXPECT_NE(requests[i], "ClientReport:PCInfo");
    }
    App().exit();
    // Among the recorded requests, registration happens once.
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "RegisterPC"), 1);
    EXPECT_TRUE(Logged("<Application> Exit.")) << LogText();
    EXPECT_NE(LogText().find("PC-0001"), std::string::npos);
}

}  // namespace
}  // namespace lxtest
