// The report documents, the replies and the tasks of an acting tick, over three simulated
// monitors and the real local server.
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>

#include "ExchangeFixture.h"
#include "LockHolder.h"
#include "device/EnumerateMonitors.h"
#include "device/VoErrorException.h"
#include "exchange/ClientReportRequest.h"
#include "exchange/ClientSession.h"
#include "exchange/HostFacts.h"
#include "exchange/MainPollingTask.h"
#include "exchange/RegisterPCRequest.h"
#include "exchange/ReportTasks.h"
#include "exchange/ResponseBase.h"
#include "exchange/SimpleCommands.h"
#include "lx/profile/MonitorResolution.h"
#include "lxsim/Control.h"
#include "lxtest/server/LocalServer.h"
#include "lxtest/server/Sequence.h"
#include "torve/Torve.h"

namespace lxtest {
namespace {

using lx::orvane::ClientReportRequest;
using lxtest::server::LocalServer;
using lxtest::server::Reply;
using lxtest::server::ReplyDocument;

// Fixture over ExchangeMonitorsTest with two helpers: one points the agent at a local server
// through its connection file, and one reduces the server's recorded requests to comparable
// strings.
class ExchangeTasks : public ExchangeMonitorsTest {
protected:
    // Writes a connection record with the server's URL and the given code to the file named by the
    // agent settings' ConnectionFile. A failing ASSERT_TRUE here returns from this helper only,
    // not from the calling test.
    void Connect(const LocalServer& server, const std::string& code = "C1") {
        ASSERT_TRUE(lx::orvane::WriteConnectionRecord(
            [&] {
                lx::orvane::ConnectionRecord r;
                r.URL.Set(server.url());
                r.ConnectionCode.Set(code);
                return r;
            }(),
            lx::orvane::GetAgentSettings().ConnectionFile.value));
    }

    // Each recorded request becomes one string, such as "RegisterPC" or
    // "ClientReport:DetailMonitorInfo:10000001", as the expected sequences below show.
    static std::vector<std::string> Sequence(const LocalServer& server) {
        return lxtest::server::Sequence(server.recorder().requests());
    }
};

// The outputs are seeded with 7 so that a call which does not write them can be told apart. kG5
// PX3301 returns 1 with 1920x1080. kPlain PX2701 returns 0 and leaves both at 7. A null width
// pointer also returns 0.
TEST_F(ExchangeTasks, MonitorResolutionIsTheScreenSizeOverItsPixelRatio) {
    unsigned width = 7, height = 7;
    EXPECT_EQ(lx::GetMonitorResolution(kG5, "PX3301", &width, &height), 1);
    EXPECT_EQ(width, 1920u);
    EXPECT_EQ(height, 1080u);
    // Reseeded so that the second call's "left untouched" check does not rest on the first call's
    // output.
    width = height = 7;
    EXPECT_EQ(lx::GetMonitorResolution(kPlain, "PX2701", &width, &height), 0);
    EXPECT_EQ(width, 7u);
    EXPECT_EQ(height, 7u);
    // A null output pointer returns 0 even for the monitor that succeeded above.
    EXPECT_EQ(lx::GetMonitorResolution(kG5, "PX3301", nullptr, &height), 0);
}

TEST_F(ExchangeTasks, EachReportTypeCarriesItsFormOfThePCAndTheMonitor) {
    LocalServer server;
    // These process-wide records are read when each request is built, so every report below
    // carries PC code PC-9 and connection code C1.
    lx::orvane::GetConnectionRecord().URL.Set(server.url());
    lx::orvane::GetConnectionRecord().ConnectionCode.Set("C1");
    lx::orvane::GetConfigRecord().PCCode.Set("PC-9");
    // pcFull expects OSName under PCInfo. The monitor, firmware and details flags expect the
    // Monitor element, its FirmwareVersion, and its InputPort and MonitorStore children.
    struct Case {
        int type;
        const char* typeText;
        bool pcFull, monitor, firmware, details;
    } cases[] = {
        {0, "PCInfo", true, false, false, false},
        {1, "SimpleMonitorInfo", true, true, true, false},
        {2, "DetailMonitorInfo", true, true, true, true},
        {3, "CommandSetA", false, true, false, false},
        {4, "CommandSetB", true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typeText);
        // Cleared each round, so that requests()[0] is this case's report and not one from an
        // earlier case.
        server.recorder().clear();
        // Type 0 (PCInfo) is built with an empty serial and product, while every other type names
        // kV5's PX3306.
        ClientReportRequest request(c.type, c.type ? kV5 : "", c.type ? "PX3306" : "", lx::orvane::GatherHostFacts());
        // 0 is expected from every type, including PCInfo, which names no monitor.
        ASSERT_EQ(request.collectMonitorData(), 0);
        lx::orvane::SendRequest(Poco::URI(server.url()), request);
        ASSERT_EQ(server.recorder().size(), 1u);
        const auto r = server.recorder().requests()[0];
        EXPECT_EQ(r.command, "ClientReport");
        EXPECT_EQ(r.reportType(), c.typeText);
        EXPECT_EQ(r.attribute("", "Version"), "1");
        EXPECT_EQ(r.text("PCInfo/PCCode"), "PC-9");
        EXPECT_EQ(r.text("PCInfo/ConnectionCode"), "C1");
        // Only CommandSetA leaves out OSName, so it carries just the short form of the PC.
        EXPECT_EQ(r.has("PCInfo/OSName"), c.pcFull);
        EXPECT_EQ(r.has("Monitor"), c.monitor);
        EXPECT_EQ(r.has("Monitor/FirmwareVersion"), c.firmware);
        EXPECT_EQ(r.has("Monitor/InputPort"), c.details);
        EXPECT_EQ(r.has("Monitor/MonitorStore"), c.details);
        // Only the detailed forms carry the screen resolution, which for this monitor is
        // 2560x1440.
        if (c.details) {
            EXPECT_EQ(r.text("Monitor/ScreenResolution/Width"), "2560");
            EXPECT_EQ(r.text("Monitor/ScreenResolution/Height"), "1440");
        }
        if (c.monitor) {
            EXPECT_EQ(r.monitorSerial(), kV5);
            EXPECT_EQ(r.text("Monitor/CurrentUsageTime"), "1000");
        }
        // Every report type carries an Updated element.
        EXPECT_TRUE(r.has("Updated"));
    }
}

// In the first request the config's connection code (C1) equals the current one, so no PCCode is
// sent, although OSName still is. After the config's code is changed to C0, the old PC code "OLD"
// is sent.
TEST_F(ExchangeTasks, RegistrationCarriesTheOldPCCodeOnlyUnderAnotherConnectionCode) {
    LocalServer server;
    auto& connection = lx::orvane::GetConnectionRecord();
    connection.URL.Set(server.url());
    connection.ConnectionCode.Set("C1");
    auto& config = lx::orvane::GetConfigRecord();
    config.PCCode.Set("OLD");
    config.ConnectionCode.Set("C1");
    lx::orvane::RegisterPCRequest same(lx::orvane::GatherHostFacts());
    lx::orvane::SendRequest(Poco::URI(server.url()), same);
    // Only the config record's connection code changes; the connection record stays at C1.
    config.ConnectionCode.Set("C0");
    lx::orvane::RegisterPCRequest moved(lx::orvane::GatherHostFacts());
    lx::orvane::SendRequest(Poco::URI(server.url()), moved);
    const auto requests = server.recorder().requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].command, "RegisterPC");
    // RegisterPC carries no report type.
    EXPECT_EQ(requests[0].reportType(), "");
    EXPECT_FALSE(requests[0].has("PCInfo/PCCode"));
    EXPECT_TRUE(requests[0].has("PCInfo/OSName"));
    EXPECT_EQ(requests[1].text("PCInfo/PCCode"), "OLD");
}

TEST_F(ExchangeTasks, TimezoneOffsetIsTheStandardOffsetInMinutes) {
    LocalServer server;
    // The pointer from getenv is copied into saved before setenv runs, because setenv may
    // overwrite the string it points to.
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    // The expected values are 540 for Tokyo and -300 for New York. -300 is expected whatever date
    // the test runs on, so daylight saving never enters the offset.
    for (auto [zone, minutes] : {std::pair{"Asia/Tokyo", "540"}, std::pair{"America/New_York", "-300"}}) {
        setenv("TZ", zone, 1);
        // tzset makes the C library read TZ again, so the new zone takes effect for this request.
        tzset();
        server.recorder().clear();
        ClientReportRequest request(0, "", "", lx::orvane::GatherHostFacts());
        lx::orvane::SendRequest(Poco::URI(server.url()), request);
        ASSERT_EQ(server.recorder().size(), 1u);
        EXPECT_EQ(server.recorder().requests()[0].attribute("Updated", "TimezoneOffset"), minutes) << zone;
    }
    // Restores TZ exactly: it is set back if it existed before, and removed otherwise.
    if (old) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

TEST_F(ExchangeTasks, RepliesParseAsTheirCommandExpects) {
    using lx::orvane::ClientReportResponse;
    using lx::orvane::RegisterPCResponse;
    // registerParses is what RegisterPCResponse::parse must return. result and type are the Result
    // and ReplyType that ClientReportResponse must hold afterwards.
    struct Case {
        const char* name;
        std::string body;
        bool registerParses;
        uint32_t result;
        int type;
    } cases[] = {
        {"empty", "", true, 0x80000000u, 3},
        {"html", "<html><body>down</body></html>", false, 0x80000000u, 3},
        {"good", ReplyDocument("RegisterPC").type("CommandSetB").value("<PCCode>P1</PCCode>").str(), true, 0, 2},
        {"no result", ReplyDocument("RegisterPC").result(std::nullopt).value("<PCCode>P1</PCCode>").str(), false,
         0x80000000u, 3},
        {"empty result", ReplyDocument("RegisterPC").result("").str(), false, 0x80000000u, 3},
        {"result not a number", ReplyDocument("RegisterPC").result("OK").type("PCInfo").str(), false, 0x80000000u, 0},
        {"result with tail", ReplyDocument("RegisterPC").result("7x").str(), false, 7, 3},
        {"config deleted", ReplyDocument("RegisterPC").result("2147483653").value("<PCCode>P1</PCCode>").str(), true,
         0x80000005u, 3},
        {"type case", ReplyDocument("RegisterPC").type("commandseta").value("<PCCode>P1</PCCode>").str(), true, 0, 3},
        {"bad updated", ReplyDocument("RegisterPC").updated("yesterday").value("<PCCode>P1</PCCode>").str(), false, 0,
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegisterPCResponse reg;
        EXPECT_EQ(reg.parse(c.body), c.registerParses);
        ClientReportResponse report;
        // ClientReportResponse::parse returns true for every body, even an empty one or HTML.
        // Failures show only in the values it holds.
        EXPECT_TRUE(report.parse(c.body));
        // For example, "2147483653" reads as 0x80000005u. "7x" reads as 7 from its leading digits,
        // yet RegisterPCResponse still rejects that body.
        EXPECT_EQ(report.Result.value, c.result);
        // A type that is not recognised, including the lower-case "commandseta", leaves 3, the
        // same value as a body with no type. A result that is not a number still lets the type
        // ("PCInfo", 0) be read.
        EXPECT_EQ(report.ReplyType.value, c.type);
    }
    // An empty body gives an empty command name.
    EXPECT_EQ(lx::orvane::GetResponseCommandName(""), "");
    EXPECT_EQ(lx::orvane::GetResponseCommandName(ReplyDocument("ClientReport").str()), "ClientReport");
}

TEST_F(ExchangeTasks, AFirstRunRegistersReportsThePCAndEachMonitorThenFollowsTheServersInterval) {
    LocalServer server;
    // The server's PCInfo reply will carry the polling interval 3, which the agent stores after
    // the first tick.
    server.setPollingInterval("3");
    Connect(server);
    lx::orvane::MainPollingTask task;
    EXPECT_TRUE(task.run());
    // A first run registers, reports the PC, then sends a detailed report for each of the three
    // monitors in serial order.
    EXPECT_EQ(Sequence(server), (std::vector<std::string>{
                                    "RegisterPC", "ClientReport:PCInfo", "ClientReport:DetailMonitorInfo:10000001",
                                    "ClientReport:DetailMonitorInfo:20000002", "ClientReport:DetailMonitorInfo:30000003"}));
    EXPECT_EQ(lx::orvane::GetAgentSettings().PollingInterval.value, 3);
    // The written config holds the PC code returned by registration (PC-0001) and the connection
    // code C1.
    const std::string config = Read(root_ / "config.xml");
    EXPECT_NE(config.find("PC-0001"), std::string::npos);
    EXPECT_NE(config.find("C1"), std::string::npos);
    // Ticks 2 and 3 wait; tick 4 reports again, simply, without registering.
    server.recorder().clear();
    EXPECT_TRUE(task.run());
    EXPECT_TRUE(task.run());
    // The two waiting ticks still return true but send nothing.
    EXPECT_EQ(server.recorder().size(), 0u);
    EXPECT_TRUE(task.run());
    EXPECT_EQ(Sequence(server), (std::vector<std::string>{
                                    "ClientReport:PCInfo", "ClientReport:SimpleMonitorInfo:10000001",
                                    "ClientReport:SimpleMonitorInfo:20000002", "ClientReport:SimpleMonitorInfo:30000003"}));
    EXPECT_TRUE(Logged("[Information]\t<RegisterPC> Session succeed."));
    EXPECT_EQ(CountLogged("[Error]"), 0);
}

// Without a connection file, run() returns false. When RunWithoutConnectionFile is set, run()
// returns true on every tick and logs that it runs without the file.
TEST_F(ExchangeTasks, NoConnectionFileStopsTheAgentUnlessItMayRunWithout) {
    lx::orvane::MainPollingTask stopping;
    EXPECT_FALSE(stopping.run());
    lx::orvane::GetAgentSettings().RunWithoutConnectionFile.Set(true);
    lx::orvane::MainPollingTask going;
    EXPECT_TRUE(going.run());
    EXPECT_TRUE(going.run());
    EXPECT_TRUE(Logged("[Information]\t<Application> Run without Connection file."));
}

TEST_F(ExchangeTasks, RegistrationOutcomes) {
    struct Case {
        const char* name;
        std::string reply;
        // configWritable false points ConfigFile into a folder that does not exist, so storing the
        // registration fails.
        bool configWritable;
        // Only the unstorable case makes run() return false. failed() is true in every case except
        // "accepted".
        bool runResult, failed;
        const char* line;
    } cases[] = {
        {"refused", lxtest::server::RegisterPCReply("PC-1", "1"), true, true, true, "<RegisterPC> Failed to register PC."},
        {"no PC code", lxtest::server::RegisterPCReply("", "0"), true, true, true, "<RegisterPC> PC code is empty."},
        {"wrong command", lxtest::server::ClientReportReply(), true, true, true,
         "<RegisterPC> Invalid command type received. <ClientReport>"},
        {"empty", "", true, true, true, "<RegisterPC> Connection failed."},
        {"unstorable", lxtest::server::RegisterPCReply("PC-1", "0"), false, false, true,
         "<RegisterPC> Failed to execute command."},
        {"accepted", lxtest::server::RegisterPCReply("PC-1", "0"), true, true, false, "<RegisterPC> Session succeed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocalServer server;
        server.script("RegisterPC", Reply::Xml(c.reply));
        lx::orvane::GetConnectionRecord().URL.Set(server.url());
        lx::orvane::GetConnectionRecord().ConnectionCode.Set("C1");
        // The config record is reset so that each case registers with no PC code left over from
        // the case before.
        lx::orvane::GetConfigRecord() = lx::orvane::ConfigRecord();
        const std::filesystem::path config = c.configWritable ? root_ / "config.xml" : root_ / "no-such-folder" / "config.xml";
        lx::orvane::GetAgentSettings().ConfigFile.Set(config.string());
        lx::orvane::RegisterPCTask task;
        EXPECT_EQ(task.run(), c.runResult);
        EXPECT_EQ(task.failed(), c.failed);
        // The log is kept across cases, so only "at least once" is checked.
        EXPECT_GE(CountLogged(c.line), 1);
        // Removed so that the next case finds no config file.
        std::filesystem::remove(root_ / "config.xml");
    }
}

TEST_F(ExchangeTasks, ARefusedPCReportSendsNoMonitorReportAndOnlyNetworkDropsTheRegistration) {
    LocalServer server;
    // The connection code "network" is kept through this test, which turns on how the server's
    // refusal codes are treated.
    Connect(server, "network");
    lx::orvane::MainPollingTask task;
    // An interval of 1 makes every later run() a reporting tick.
    lx::orvane::GetAgentSettings().PollingInterval.Set(1);
    // The PCInfo reply has no interval and result 1.
    server.script("ClientReport", Reply::Xml(lxtest::server::PCInfoReply(std::nullopt, "1")));
    EXPECT_TRUE(task.run());
    // After the PC report is refused, no monitor report is sent.
    EXPECT_EQ(Sequence(server), (std::vector<std::string>{"RegisterPC", "ClientReport:PCInfo"}));
    EXPECT_TRUE(Logged("[Error]\t<ClientReport> PCInfo Session failed."));
    // Result 1 logs an error but keeps the registration and config.xml.
    ASSERT_TRUE(std::filesystem::exists(root_ / "config.xml"));

    server.recorder().clear();
    // Result 2147483653 (0x80000005) deletes config.xml and logs a warning.
    server.script("ClientReport", Reply::Xml(lxtest::server::PCInfoReply(std::nullopt, "2147483653")));
    EXPECT_TRUE(task.run());
    EXPECT_EQ(Sequence(server), (std::vector<std::string>{"ClientReport:PCInfo"}));
    EXPECT_FALSE(std::filesystem::exists(root_ / "config.xml"));
    EXPECT_TRUE(Logged("[Warning]\t<PCInfoTask> Config is deleted."));
    server.recorder().clear();
    // With the config gone, the next tick starts again with RegisterPC.
    EXPECT_TRUE(task.run());
    ASSERT_FALSE(Sequence(server).empty());
    EXPECT_EQ(Sequence(server)[0], "RegisterPC");
}

TEST_F(ExchangeTasks, MalformedMonitorRepliesFailThatMonitorWithOneLineAndKeepTheFiles) {
    const std::vector<std::pair<const char*, Reply>> cases = {
        {"not XML", Reply::Xml("<html>oops</html>")},
        // 0xFF reads as end of file to a stream: the debug line must not silence the log.
        {"binary bytes", Reply::Xml(std::string("\xFF\x00\xFF<x/>", 7))},
        {"no Command", Reply::Xml(ReplyDocument("ClientReport").command(std::nullopt).str())},
        {"other command", Reply::Xml(lxtest::server::RegisterPCReply("PC-2"))},
        {"gzip without its label", Reply::Compressed(lxtest::server::ClientReportReply(), Reply::Encoding::Gzip, false)},
        {"closed mid-body", Reply::ClosedMidBody(lxtest::server::ClientReportReply(), 20)},
    };
    for (const auto& [name, reply] : cases) {
        SCOPED_TRACE(name);
        LocalServer server;
        Connect(server);
        lx::orvane::MainPollingTask task;
        // The first monitor's report gets the bad reply; the others are answered normally.
        server.script("RegisterPC", Reply::Xml(lxtest::server::RegisterPCReply("PC-1")));
        server.script("ClientReport", Reply::Xml(lxtest::server::PCInfoReply()));
        server.script("ClientReport", reply);
        const int errorsBefore = CountLogged("[Error]\t<MonitorInfoTask> ");
        EXPECT_TRUE(task.run());
        // Five requests means registration, the PC report and all three monitor reports. The
        // monitors after the failed one are still reported.
        EXPECT_EQ(server.recorder().size(), 5u);
        // Only the difference from the count before this case is compared, because the log spans
        // all cases.
        EXPECT_EQ(CountLogged("[Error]\t<MonitorInfoTask> ") - errorsBefore, 1);
        // A failed monitor makes the next round detailed again.
        EXPECT_TRUE(task.reportTask().nextRoundDetailed());
        // The registration's PC code survives a bad monitor reply.
        EXPECT_NE(Read(root_ / "config.xml").find("PC-1"), std::string::npos);
        std::filesystem::remove(root_ / "config.xml");
    }
}

TEST_F(ExchangeTasks, ResultWithoutANumberFailsThePCReport) {
    LocalServer server;
    Connect(server);
    lx::orvane::MainPollingTask task;
    // The PCInfo reply's result is "OK", which is not a number.
    server.script("ClientReport", Reply::Xml(ReplyDocument("ClientReport").type("PCInfo").result("OK").str()));
    EXPECT_TRUE(task.run());
    // Only RegisterPC and the PC report are sent. A failed PC report sends no monitor reports.
    EXPECT_EQ(Sequence(server).size(), 2u);
    EXPECT_TRUE(Logged("[Error]\t<PCInfoTask> Failed to execute command."));
}

TEST_F(ExchangeTasks, MonitorsOffOrHeldElsewhereAreHandledApart) {
    LocalServer server;
    Connect(server);
    // Switched off, but still answering its self-calibration state.
    lxsim::World::edit(kPlain, "PX2701", [](lxsim::Monitor& m) { m.failWhenOff = false; });
    lxsim::World::setPower(kPlain, "PX2701", false);
    LockHolder holder(kV5, "PX3306");
    // Confirms that the lock is taken before the run, so PX3306 is held elsewhere for the whole
    // tick.
    ASSERT_EQ(holder.status(), "0x00000000");

    lx::orvane::MainPollingTask task;
    EXPECT_TRUE(task.run());
    // Released only after run(), so the lock covers the whole tick.
    holder.release();
    EXPECT_EQ(Sequence(server), (std::vector<std::string>{"RegisterPC", "ClientReport:PCInfo",
                                                          "ClientReport:DetailMonitorInfo:10000001"}));
    EXPECT_TRUE(Logged("[Information]\t<ClientReport> PX2701(30000003) Power is off."));
    // The locked monitor gets no report session at all: no line starting a session appears for it.
    EXPECT_EQ(CountLogged("PX3306(20000002) Session"), 0);
    // The monitor that was off failed, so the next report is detailed again.
    EXPECT_TRUE(task.reportTask().nextRoundDetailed());
}

TEST_F(ExchangeTasks, AMonitorThatCannotBeReportedNowIsAnInformationLineAndAStateItCannotReadAnError) {
    // Self-calibrating or off is an expected condition of the monitor, not a failure of the
    // agent; a state that cannot be read is. Either way the next report is detailed again.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* line;
    } cases[] = {
        {"self-calibrating", [] { lxsim::World::setRunning(kV5, "PX3306", 1); },
         "[Information]\t<ClientReport> PX3306(20000002) SelfCalibration is running."},
        {"switched off",
         [] {
             lxsim::World::edit(kV5, "PX3306", [](lxsim::Monitor& m) { m.failWhenOff = false; });
             lxsim::World::setPower(kV5, "PX3306", false);
         },
         "[Information]\t<ClientReport> PX3306(20000002) Power is off."},
        {"state unreadable", [] { lxsim::World::failNext("VoCtrlGetSelfCalibrationState", lx::orvane::kVoFailure, 1, kV5); },
         "[Error]\t<ClientReport> PX3306(20000002) Failed to get status."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The simulated world is reset, reloaded and enumerated again, so that one case's
        // arrangement never reaches the next.
        lxsim::World::reset();
        std::string error;
        ASSERT_TRUE(lxsim::World::loadConfig(DataFile("exchange/three-monitors.xml").string(), &error)) << error;
        lx::orvane::EnumerateMonitors(true);
        LocalServer server;
        Connect(server);
        // The case's condition is set after connecting and before the task runs.
        c.arrange();
        const int linesBefore = CountLogged(c.line);
        // Lines naming the monitor are counted before and after the run, because the log persists
        // across cases.
        const int namedBefore = CountLogged("PX3306(20000002)");
        lx::orvane::MainPollingTask task;
        EXPECT_TRUE(task.run());
        EXPECT_EQ(CountLogged(c.line) - linesBefore, 1);
        // The session start and the line above: no report, no other line on the monitor.
        EXPECT_EQ(CountLogged("PX3306(20000002)") - namedBefore, 2);
        EXPECT_TRUE(task.reportTask().nextRoundDetailed());
        std::filesystem::remove(root_ / "config.xml");
    }
}

TEST_F(ExchangeTasks, CommandsForAnotherMonitorAreLeftAloneWhenItsLockIsRefused) {
    LocalServer server;
    Connect(server);
    LockHolder holder(kV5, "PX3306");
    ASSERT_EQ(holder.status(), "0x00000000");
    server.script("RegisterPC", Reply::Xml(lxtest::server::RegisterPCReply("PC-1")));
    server.script("ClientReport", Reply::Xml(lxtest::server::PCInfoReply()));
    // The reply carries one command record addressed to kV5's PX3306, whose lock the holder keeps
    // during the run.
    server.script("ClientReport", Reply::Xml(lxtest::server::CommandSetReply("CommandSetB", kV5, "PX3306",
                                                                             {lxtest::server::CommandRecord("3")})));
    lx::orvane::MainPollingTask task;
    EXPECT_TRUE(task.run());
    holder.release();
    // The commands are ignored with a warning instead of being run.
    EXPECT_TRUE(Logged("[Warning]\t<MonitorInfoTask> PX3306(20000002) Commands for another monitor ignored."));
}

TEST_F(ExchangeTasks, PCInfoReplyStoresAnyNonZeroPollingInterval) {
    struct Case {
        std::string reply;
        bool executes;
        int interval;
        bool warns;
    } cases[] = {
        {lxtest::server::PCInfoReply("300"), true, 300, false},
        {lxtest::server::PCInfoReply("0"), true, 180, false},
        {lxtest::server::PCInfoReply(std::nullopt), true, 180, false},
        {lxtest::server::PCInfoReply("300", "1"), false, 180, false},
        {lxtest::server::PCInfoReply("-5"), true, -5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        // Each case starts from 180, so "unchanged" means 180.
        lx::orvane::GetAgentSettings().PollingInterval.Set(180);
        lx::orvane::ClientReportResponse reply;
        // The parse result is not checked. Only what execute() does with the parsed reply matters
        // here.
        reply.parse(c.reply);
        lx::orvane::PCInfoCommand command(&reply);
        const int warningsBefore = CountLogged("[Warning]\t<PCInfo> PollingInterval");
        // Intervals of 0 and no interval leave 180 in place. A refused result ("1") fails
        // execution and stores nothing. -5 is stored, with one warning.
        EXPECT_EQ(command.execute(), c.executes);
        EXPECT_EQ(lx::orvane::GetAgentSettings().PollingInterval.value, c.interval);
        EXPECT_EQ(CountLogged("[Warning]\t<PCInfo> PollingInterval") - warningsBefore, c.warns ? 1 : 0);
    }
}

}  // namespace
}  // namespace lxtest
