// The host's facts of a report round: gathered once per round and carried by every report of
// that round, over three simulated monitors and the real local server.
#include <atomic>
#include <string>
#include <vector>

#include <Poco/Net/NetException.h>

#include "ExchangeFixture.h"
#include "exchange/HostFacts.h"
#include "exchange/ReportTasks.h"
#include "lxtest/server/LocalServer.h"

namespace lxtest {
namespace {

using lxtest::server::LocalServer;
using Poco::Net::IPAddress;

class ExchangeHostFacts : public ExchangeMonitorsTest {
protected:
    void SetUp() override {
        ExchangeMonitorsTest::SetUp();
        lx::orvane::GetConnectionRecord().URL.Set(server_.url());
        lx::orvane::GetConnectionRecord().ConnectionCode.Set("C1");
        lx::orvane::GetConfigRecord().PCCode.Set("PC-1");
        lx::orvane::SetInterfaceListingForTesting([this]() -> lx::orvane::InterfaceListing {
            ++listings_;
            if (address_.empty()) throw Poco::Net::NetException("cannot get network adapter list");
            return {{IPAddress("127.0.0.1")}, {IPAddress(address_)}};
        });
    }
    void TearDown() override {
        lx::orvane::SetInterfaceListingForTesting({});
        ExchangeMonitorsTest::TearDown();
    }

    // The IPAddress of every report of one round of the report task.
    std::vector<std::string> Round(lx::orvane::ClientReportTask& task) {
        server_.recorder().clear();
        listings_ = 0;
        task.run();
        std::vector<std::string> addresses;
        for (const auto& r : server_.recorder().requests()) addresses.push_back(r.text("PCInfo/IPAddress"));
        return addresses;
    }

    LocalServer server_;
    std::string address_;
    std::atomic<int> listings_{0};
};

TEST_F(ExchangeHostFacts, EveryReportOfARoundCarriesThatRoundsAddress) {
    lx::orvane::ClientReportTask task;
    address_ = "192.0.2.10";
    EXPECT_EQ(Round(task), std::vector<std::string>(4, "192.0.2.10"));
    EXPECT_EQ(listings_.load(), 1);

    address_ = "198.51.100.20";
    EXPECT_EQ(Round(task), std::vector<std::string>(4, "198.51.100.20"));
    EXPECT_EQ(listings_.load(), 1);
    EXPECT_EQ(CountLogged("[Error]"), 0);
}

TEST_F(ExchangeHostFacts, AFailedListingFailsTheRoundsPCReportAsBefore) {
    lx::orvane::ClientReportTask task;
    address_.clear();
    EXPECT_TRUE(Round(task).empty());
    EXPECT_EQ(listings_.load(), 1);
    EXPECT_TRUE(Logged("[Error]\t<ClientReportRequest> Net Exception: cannot get network adapter list")) << LogText();
    EXPECT_TRUE(task.failed());

    // The next round lists again.
    address_ = "192.0.2.10";
    EXPECT_EQ(Round(task), std::vector<std::string>(4, "192.0.2.10"));
}

}  // namespace
}  // namespace lxtest
