#pragma once
// The command-set suites' fixture: the three simulated monitors and a flat one, the local server,
// the agent's records pointed at it, the monitors' stored documents, and an observer of the
// notifications.
#include <filesystem>
#include <string>
#include <vector>

#include <Poco/NotificationCenter.h>
#include <Poco/Observer.h>

#include "ExchangeFixture.h"
#include "device/EnumerateMonitors.h"
#include "device/MonitorControl.h"
#include "device/MonitorWait.h"
#include "exchange/CommandSetTasks.h"
#include "exchange/MainPollingTask.h"
#include "exchange/Notifications.h"
#include "lxsim/Control.h"
#include "lxtest/server/CommandScript.h"
#include "lxtest/server/LocalServer.h"

namespace lxtest {

using lx::orvane::ClientReportResponse;
using lx::orvane::device::MonitorControl;
using lxtest::server::CommandRecord;
using lxtest::server::LocalServer;
using lxtest::server::Reply;
using lxtest::server::ResultRecord;

const char* const kCorrection = kPlain;
const char* const kFlat = "40000004";

using Entries = std::vector<std::pair<std::string, std::string>>;

// The notifications posted to the default centre, in order: name, then serial, then the text
// an asset or cancel notification carries, or the result of a pre- or post-process (whose
// document is kept in postProcessXml).
class NotificationLog {
public:
    NotificationLog() { center().addObserver(observer()); }
    ~NotificationLog() { center().removeObserver(observer()); }
    void on(Poco::Notification* raw) {
        Poco::AutoPtr<Poco::Notification> n(raw);
        std::string entry = n->name();
        if (auto* a = dynamic_cast<lx::orvane::AssetInfoChangeNotification*>(raw)) entry += " " + a->serial.value + " " + a->assetInfo.value;
        if (auto* m = dynamic_cast<lx::orvane::MonitorInfoXMLChangeNotification*>(raw)) entry += " " + m->serial.value;
        if (auto* c = dynamic_cast<lx::orvane::CancelExecuteNotification*>(raw))
            entry += " " + c->serial.value + " " + c->monitorInfo.value;
        if (auto* w = dynamic_cast<lx::orvane::WillPreProcessExecuteNotification*>(raw)) entry += " " + w->serial.value;
        if (auto* w = dynamic_cast<lx::orvane::WillPostProcessExecuteNotification*>(raw)) entry += " " + w->serial.value;
        if (auto* p = dynamic_cast<lx::orvane::PreProcessExecuteNotification*>(raw))
            entry += " " + p->serial.value + " " + std::to_string(p->result.value);
        if (auto* p = dynamic_cast<lx::orvane::PostProcessExecuteNotification*>(raw)) {
            entry += " " + p->serial.value + " " + std::to_string(p->result.value);
            postProcessXml = p->resultXml.value;
        }
        seen.push_back(entry);
    }
    std::vector<std::string> seen;
    std::string postProcessXml;

private:
    static Poco::NotificationCenter& center() { return Poco::NotificationCenter::defaultCenter(); }
    Poco::Observer<NotificationLog, Poco::Notification> observer() {
        return Poco::Observer<NotificationLog, Poco::Notification>(*this, &NotificationLog::on);
    }
};

class ExchangeCommandSets : public ExchangeMonitorsTest {
protected:
    void SetUp() override {
        ExchangeMonitorsTest::SetUp();
        lxsim::World::addMonitor(lxsim::Preset::KVFlatSingle, kFlat, "KV1101");
        lx::orvane::EnumerateMonitors(true);
        std::filesystem::create_directories(root_ / "Adjustmentdata");
        lx::orvane::GetAgentSettings().AdjustmentDataPath.Set((root_ / "Adjustmentdata").string());
        lx::orvane::GetConnectionRecord().URL.Set(server_.url());
        lx::orvane::GetConnectionRecord().ConnectionCode.Set("C1");
        lx::orvane::GetConfigRecord().PCCode.Set("PC-1");
        previousWait_ = lx::orvane::device::SetMonitorWait(
            [this](std::chrono::milliseconds duration) { waits_.push_back(duration.count()); });
    }
    void TearDown() override {
        lx::orvane::device::SetMonitorWait(previousWait_);
        ExchangeMonitorsTest::TearDown();
    }
    // Whether the monitor's self-calibration lock is free.
    static bool SelfCalibrationLockFree(const std::string& serial, const std::string& product) {
        lxsim::Monitor m;
        EXPECT_TRUE(lxsim::World::monitor(serial, product, &m));
        return m.selfCal.lockOwner == 0;
    }
    // The journal's calls of that function on the monitor.
    static size_t Calls(const std::string& function, const std::string& serial) {
        size_t n = 0;
        for (const lxsim::Call& call : lxsim::World::journal()) n += call.function == function && call.serial == serial;
        return n;
    }

    static void Store(const std::string& serial, const std::string& product, const std::string& text) {
        ASSERT_EQ(MonitorControl::create(serial, product)->writeAdjustmentData(text), 0);
    }
    static std::string Stored(const std::string& serial, const std::string& product) {
        std::string text;
        EXPECT_EQ(MonitorControl::create(serial, product)->readAdjustmentData(text), 0);
        return text;
    }
    static size_t StoreWrites(const std::string& serial, const std::string& product) {
        lxsim::Monitor m;
        EXPECT_TRUE(lxsim::World::monitor(serial, product, &m));
        return m.store.writes.size();
    }

    // A reply of that set type carrying the records for the monitor.
    static std::unique_ptr<ClientReportResponse> SetReply(const std::string& type, const std::string& serial,
                                                          const std::string& product,
                                                          const std::vector<CommandRecord>& records) {
        auto reply = std::make_unique<ClientReportResponse>();
        reply->parse(lxtest::server::CommandSetReply(type, serial, product, records));
        return reply;
    }
    // Runs set B on the reply; true when it ended without failure.
    static bool RunB(ClientReportResponse& reply) {
        lx::orvane::CommandSetBTask task(&reply, lx::orvane::GatherHostFacts());
        EXPECT_TRUE(task.run());
        return !task.failed();
    }
    static bool RunA(ClientReportResponse& reply) {
        lx::orvane::CommandSetATask task(&reply, lx::orvane::GatherHostFacts());
        EXPECT_TRUE(task.run());
        return !task.failed();
    }

    std::vector<lxtest::server::RecordedRequest> Reports(const std::string& type) const {
        std::vector<lxtest::server::RecordedRequest> out;
        for (const auto& r : server_.recorder().requests())
            if (r.reportType() == type) out.push_back(r);
        return out;
    }
    // Each result record of the report as one line (DescribeResultRecord).
    static std::vector<std::string> Summary(const std::vector<ResultRecord>& records) {
        std::vector<std::string> out;
        for (const ResultRecord& r : records) out.push_back(lxtest::server::DescribeResultRecord(r));
        return out;
    }

    LocalServer server_;
    // The monitor-control waits asked for, in milliseconds; none is slept.
    std::vector<long long> waits_;
    lx::orvane::device::MonitorWaitFunction previousWait_;
};

inline CommandRecord Record(const std::string& command, const std::string& id, const std::string& extra = {}) {
    return CommandRecord(command, id, extra);
}

// The declaration of the documents the agent prints.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n";

// A stored document with an AssetInfo element between other content.
const std::string kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MonitorInfo Version=\"2\" MinorVersion=\"2\">\n"
    "    <UUID>u-1</UUID>\n    ";
const std::string kTail = "\n    <Other>  keep  &amp; this </Other>\n</MonitorInfo>\n";

}  // namespace lxtest
