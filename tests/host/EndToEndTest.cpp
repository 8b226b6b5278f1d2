// The real LXOrvane against the local management server: the first registration and report
// round, the polling interval the server hands out, the next round, a monitor held by another
// process, a second instance and the stop, a flat model's reports, the self-calibration
// results in the detailed reports, and the profiles the first tick makes (and a stop during them).
#include <tinyxml2.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../agent/StoredDocument.h"
#include "../lxcommon/ProfileReaders.h"
#include "EndToEndFixture.h"
#include "LockHolder.h"

namespace lxtest {
namespace {

using server::Reply;

// The requests a fresh agent sends over the fixture's default world of three monitors: the
// registration, the PC report, then one detailed report per monitor in the order PX3301, PX3306,
// PX2701, which the product checks below rely on by index.
const std::vector<std::string> kFirstRound = {
    "RegisterPC", "ClientReport:PCInfo", "ClientReport:DetailMonitorInfo:10000001",
    "ClientReport:DetailMonitorInfo:20000002", "ClientReport:DetailMonitorInfo:30000003"};

using AgentEndToEnd = EndToEndTest;

// No row writes Connection.xml here, so StartAgent writes the default one with the connection code
// E2E-CODE that config.xml is later expected to hold.
TEST_F(AgentEndToEnd, FirstRunRegistersReportsEveryMonitorInDetailAndStoresTheRegistration) {
    const pid_t agent = StartAgent();
    ASSERT_TRUE(WaitForRequests(kFirstRound.size())) << Log();
    // Exact equality: the built-in polling interval is long, so a sixth request recorded by now
    // would mean a second round or a repeated report and fails the row.
    EXPECT_EQ(Sequence(), kFirstRound);

    // Indexes follow kFirstRound: 1 is the PC report, 2 to 4 the detailed monitor reports.
    const auto requests = Requests();
    // The PC report names the code the registration handed out.
    EXPECT_EQ(requests[1].text("PCInfo/PCCode"), "PC-0001");
    EXPECT_EQ(requests[2].monitorProduct(), "PX3301");
    EXPECT_EQ(requests[3].monitorProduct(), "PX3306");
    EXPECT_EQ(requests[4].monitorProduct(), "PX2701");

    // The server records a request before the agent logs the reply's outcome, so the last
    // monitor's success line is awaited rather than read at once.
    ASSERT_TRUE(WaitLogged("[Information]\t<MonitorInfo> PX2701(30000003) Session succeed.")) << Log();
    EXPECT_TRUE(Logged("[Information]\t<Application> Run LXOrvane v1.1.12.0 (Linux)"));
    EXPECT_TRUE(Logged("[Information]\t<Config> PCCode: PC-0001"));
    EXPECT_TRUE(Logged("[Information]\t<RegisterPC> Session succeed."));
    EXPECT_TRUE(Logged("[Information]\t<PCInfo> Session succeed."));
    EXPECT_TRUE(Logged("[Information]\t<MonitorInfo> PX3301(10000001) Session succeed."));
    EXPECT_TRUE(Logged("[Information]\t<MonitorInfo> PX3306(20000002) Session succeed."));
    // Any line of priority Error fails the row, whatever its tag.
    EXPECT_FALSE(Logged("[Error]")) << Log();

    // config.xml joins what the server handed out (the PC code) with what Connection.xml gave (the
    // connection code).
    const std::string config = ConfigXml();
    EXPECT_NE(config.find("<PCCode>PC-0001</PCCode>"), std::string::npos) << config;
    EXPECT_NE(config.find("<ConnectionCode>E2E-CODE</ConnectionCode>"), std::string::npos) << config;
    EXPECT_EQ(StopAgent(agent), 0);
}

// With the server's interval set to "2", the second round must begin at least 1900 ms (two 1000 ms
// ticks less 100 ms slack) after the first PC report.
TEST_F(AgentEndToEnd, PollingIntervalFromTheServerTimesTheNextRoundOfSimpleReports) {
    ServerOptions().pollingInterval = "2";
    const pid_t agent = StartAgent();
    // The built-in interval is minutes long: a second round this soon comes from the reply.
    ASSERT_TRUE(WaitForItem("ClientReport:PCInfo", 2)) << Log();
    // The first round plus four requests: a PC report and one simple report for each of the three
    // monitors.
    ASSERT_TRUE(WaitForRequests(kFirstRound.size() + 4)) << Log();
    const auto requests = Requests();
    std::vector<std::string> second = Sequence();
    // Drops the first round's five words and keeps only the next four, so later rounds do not
    // disturb the comparison.
    second.erase(second.begin(), second.begin() + static_cast<long>(kFirstRound.size()));
    second.resize(4);
    EXPECT_EQ(second, (std::vector<std::string>{"ClientReport:PCInfo", "ClientReport:SimpleMonitorInfo:10000001",
                                                "ClientReport:SimpleMonitorInfo:20000002",
                                                "ClientReport:SimpleMonitorInfo:30000003"}));
    // Two ticks at least lie between the two rounds (each tick waits its full period).
    EXPECT_GE(requests[kFirstRound.size()].receivedAt - requests[1].receivedAt, 2 * kAgentTick - 100ms);
    // No second registration: config.xml holds it.
    EXPECT_EQ(Count(requests, "RegisterPC"), 1u);
    EXPECT_EQ(StopAgent(agent), 0);
}

// A helper process takes the lock of PX3306 (20000002) in the lock folder the agent shares, before
// the agent starts, so the agent meets it already held.
TEST_F(AgentEndToEnd, AMonitorHeldByAnotherProcessIsLeftOutOfTheRound) {
    LockHolder holder("20000002", "PX3306");
    ASSERT_TRUE(holder.holds()) << holder.status();
    const pid_t agent = StartAgent();
    // The row awaits the last monitor's success line instead of a request count, since the round
    // holds four requests, not five.
    ASSERT_TRUE(WaitLogged("<MonitorInfo> PX2701(30000003) Session succeed.")) << Log();
    EXPECT_EQ(Sequence(), (std::vector<std::string>{"RegisterPC", "ClientReport:PCInfo",
                                                    "ClientReport:DetailMonitorInfo:10000001",
                                                    "ClientReport:DetailMonitorInfo:30000003"}));
    // Neither success nor failure is logged for the held monitor: it takes no part in the session.
    EXPECT_FALSE(Logged("PX3306(20000002) Session"));
    holder.release();
    EXPECT_EQ(StopAgent(agent), 0);
}

// A second LXOrvane started while the first runs must exit on its own, without a request and
// without a log line.
TEST_F(AgentEndToEnd, SecondInstanceIsRefusedAndTheFirstStopsOnSigtermWithExitZero) {
    const pid_t first = StartAgent();
    ASSERT_TRUE(WaitForRequests(kFirstRound.size())) << Log();
    const pid_t second = StartAgent();
    // The refused instance ends by itself with exit code 255 within ten seconds.
    EXPECT_EQ(WaitExit(second, 10s), 255);
    // Two ticks give the refused instance time to have sent anything, had it gone on running.
    RunTicks(2);
    // The second instance sent nothing; the first is still running.
    EXPECT_EQ(Count(Requests(), "RegisterPC"), 1u);
    // A zero wait polls once: -1 means the first instance has not exited.
    EXPECT_EQ(WaitExit(first, 0ms), -1);

    EXPECT_EQ(StopAgent(first), 0);
    const std::string log = Log();
    EXPECT_TRUE(Logged("[Information]\t<Application> Run exit process.")) << log;
    EXPECT_TRUE(Logged("[Information]\t<Application> Exit.")) << log;
    // One start in the log: the refused instance wrote nothing.
    std::size_t starts = 0;
    // Each find starts one past the last match, so every "Run LXOrvane" line adds exactly one to
    // the count.
    for (std::size_t at = 0; (at = log.find("<Application> Run LXOrvane", at)) != std::string::npos; ++at) ++starts;
    EXPECT_EQ(starts, 1u);
}

TEST_F(AgentEndToEnd, ARefusedRegistrationIsLoggedStoresNoConfigAndKeepsTheAgentRunning) {
    // The registration reply carries an empty first argument and "1"; every other request keeps
    // its default reply.
    Server().script("RegisterPC", Reply::Xml(server::RegisterPCReply("", "1")));
    const pid_t agent = StartAgent();
    // Waits only until the server has seen the registration; the log lines that follow are awaited
    // separately.
    ASSERT_TRUE(WaitForItem("RegisterPC")) << Log();
    // The task's line comes after the command's.
    ASSERT_TRUE(WaitLogged("[Error]\t<RegisterPC> Failed to execute command.")) << Log();
    EXPECT_TRUE(Logged("[Error]\t<RegisterPC> Failed to register PC.")) << Log();
    // Without a registration no PC report follows.
    EXPECT_EQ(Count(Requests(), "ClientReport:PCInfo"), 0u);
    // A refused registration writes no config.xml, so the next start registers again.
    EXPECT_FALSE(std::filesystem::exists(DataFolder() / "config.xml"));
    // The agent waits for its next round to try again.
    EXPECT_EQ(WaitExit(agent, 0ms), -1);
    EXPECT_EQ(StopAgent(agent), 0);
}

// The flat model's first report is detailed and every later one simple.
TEST_F(AgentEndToEnd, AFlatModelIsReportedInDetailAndThenSimply) {
    World(OneFlatMonitor());
    ServerOptions().pollingInterval = "2";
    const pid_t agent = StartAgent();
    // Two simple reports recorded means at least three reports of this serial exist, so resize(3)
    // below only cuts, never pads.
    ASSERT_TRUE(WaitForItem("ClientReport:SimpleMonitorInfo:40000004", 2)) << Log();
    std::vector<std::string> reports;
    // Only items naming serial 40000004 are kept; registration and PC reports fall out.
    for (const std::string& item : Sequence())
        if (item.find(":40000004") != std::string::npos) reports.push_back(item);
    reports.resize(3);
    EXPECT_EQ(reports, (std::vector<std::string>{"ClientReport:DetailMonitorInfo:40000004",
                                                 "ClientReport:SimpleMonitorInfo:40000004",
                                                 "ClientReport:SimpleMonitorInfo:40000004"}));
    EXPECT_TRUE(Logged("[Information]\t<MonitorInfo> KV1101(40000004) Session succeed.")) << Log();
    // The flat model must not trip the status read that other models report through.
    EXPECT_FALSE(Logged("Failed to get status.")) << Log();
    EXPECT_FALSE(Logged("[Error]")) << Log();
    EXPECT_EQ(StopAgent(agent), 0);
}

// The "SelfCalibrationResult" entries of a detailed report: per entry its element name and the
// number of its measurement records; "Date" texts apart.
struct ResultEntries {
    // One element name per child of SelfCalibrationResult, in document order.
    std::vector<std::string> kinds;
    // Children of each entry's MeasurementData; 0 where the entry has none.
    std::vector<int> measurements;
    // Each entry's Date text, "" where it is missing or empty; parallel to kinds.
    std::vector<std::string> dates;
};

// Depth-first search over e and its following siblings, each element checked before its children:
// for <A><B/><C><X/></C></A> with name X it visits A, B, C, then finds X inside C.
const tinyxml2::XMLElement* FindElement(const tinyxml2::XMLElement* e, const char* name) {
    for (; e; e = e->NextSiblingElement()) {
        if (std::string(e->Name()) == name) return e;
        if (const tinyxml2::XMLElement* inner = FindElement(e->FirstChildElement(), name)) return inner;
    }
    return nullptr;
}

// A report without a document root or without a SelfCalibrationResult element yields three empty
// vectors, which is what the flat model's check expects.
ResultEntries EntriesOf(const server::RecordedRequest& report) {
    ResultEntries out;
    const tinyxml2::XMLElement* results = report.root() ? FindElement(report.root(), "SelfCalibrationResult") : nullptr;
    if (!results) return out;
    for (const tinyxml2::XMLElement* e = results->FirstChildElement(); e; e = e->NextSiblingElement()) {
        out.kinds.push_back(e->Name());
        int n = 0;
        if (const tinyxml2::XMLElement* data = e->FirstChildElement("MeasurementData"))
            for (const tinyxml2::XMLElement* d = data->FirstChildElement(); d; d = d->NextSiblingElement()) ++n;
        out.measurements.push_back(n);
        const tinyxml2::XMLElement* date = e->FirstChildElement("Date");
        out.dates.push_back(date && date->GetText() ? date->GetText() : "");
    }
    return out;
}

// Two self-calibrating models and a flat one, each with its screen; the server's interval of "2"
// brings a second, simple round.
TEST_F(AgentEndToEnd, DetailedReportsCarryTheSelfCalibrationResultsOfEveryG5FamilyMonitor) {
    World("<LxSim>\n"
          "  <Monitor preset=\"SelfCalibrationG5\" serial=\"10000001\" product=\"PX3301\">\n"
          "    <FinishedJob error=\"0\" executionTime=\"120\"/>\n"
          "  </Monitor>\n"
          "  <Monitor preset=\"SelfCalibrationG5PlusFlat\" serial=\"50000005\" product=\"PX3304\"/>\n"
          "  <Monitor preset=\"KVFlatSingle\" serial=\"40000004\" product=\"KV1101\"/>\n"
          "  <Screen monitorSerial=\"10000001\" monitorProduct=\"PX3301\" x=\"0\" y=\"0\" width=\"1920\" "
          "height=\"1080\"/>\n"
          "  <Screen monitorSerial=\"50000005\" monitorProduct=\"PX3304\" x=\"1920\" y=\"0\" width=\"1920\" "
          "height=\"1080\"/>\n"
          "  <Screen monitorSerial=\"40000004\" monitorProduct=\"KV1101\" x=\"3840\" y=\"0\" width=\"1920\" "
          "height=\"1080\"/>\n"
          "</LxSim>\n");
    ServerOptions().pollingInterval = "2";
    const pid_t agent = StartAgent();
    // Reports come in the world's order, so the flat model's first simple report closes the second
    // round.
    ASSERT_TRUE(WaitForItem("ClientReport:SimpleMonitorInfo:40000004", 1)) << Log();
    const std::vector<std::string> first = {"ClientReport:DetailMonitorInfo:10000001",
                                            "ClientReport:DetailMonitorInfo:50000005",
                                            "ClientReport:DetailMonitorInfo:40000004"};
    const std::vector<std::string> next = {"ClientReport:SimpleMonitorInfo:10000001",
                                           "ClientReport:SimpleMonitorInfo:50000005",
                                           "ClientReport:SimpleMonitorInfo:40000004"};
    std::vector<std::string> monitorReports;
    for (const std::string& item : Sequence())
        if (item.find("MonitorInfo") != std::string::npos) monitorReports.push_back(item);
    // The first six monitor reports: one detailed round, then one simple round.
    monitorReports.resize(6);
    std::vector<std::string> expected = first;
    expected.insert(expected.end(), next.begin(), next.end());
    EXPECT_EQ(monitorReports, expected);

    int detailed = 0;
    for (const server::RecordedRequest& r : Requests()) {
        // Only detailed reports carry the results; simple ones are skipped.
        if (r.reportType() != "DetailMonitorInfo") continue;
        ++detailed;
        const ResultEntries entries = EntriesOf(r);
        if (r.monitorProduct() == "PX3301") {
            // Three calibrated colour modes with four records each, the standard entry last.
            EXPECT_EQ(entries.kinds, (std::vector<std::string>{"ColorMode", "ColorMode", "ColorMode", "StandardMode"}));
            // Four records on each calibrated colour mode, none on the standard entry.
            EXPECT_EQ(entries.measurements, (std::vector<int>{4, 4, 4, 0}));
            for (const std::string& date : entries.dates) EXPECT_FALSE(date.empty()) << r.param;
        } else if (r.monitorProduct() == "PX3304") {
            // Ten colour modes and the standard slot, never written: no dates.
            EXPECT_EQ(entries.kinds.size(), 11u) << r.param;
            EXPECT_EQ(entries.kinds.back(), "StandardMode");
            // All eleven entries have an empty Date, so none was ever written.
            EXPECT_EQ(entries.dates, std::vector<std::string>(11, ""));
        } else {
            EXPECT_EQ(r.monitorProduct(), "KV1101");
            EXPECT_TRUE(entries.kinds.empty());
        }
    }
    // Exactly one detailed report per monitor: the second round added none.
    EXPECT_EQ(detailed, 3);
    for (const char* line : {"<MonitorInfo> PX3301(10000001) Session succeed.",
                             "<MonitorInfo> PX3304(50000005) Session succeed.",
                             "<MonitorInfo> KV1101(40000004) Session succeed."})
        EXPECT_TRUE(Logged(std::string("[Information]\t") + line)) << line;
    EXPECT_FALSE(Logged("Failed to get status.")) << Log();
    EXPECT_FALSE(Logged("Cannot get monitor info.")) << Log();
    EXPECT_FALSE(Logged("[Error]")) << Log();
    EXPECT_EQ(StopAgent(agent), 0);
}

// Two stale files with the agent's name shape but modes the monitors lack are pruned; the one
// beginning with X does not match the shape and must survive unchanged.
TEST_F(AgentEndToEnd, FirstTickCreatesAppliesAndPrunesTheProfilesOfStoredMonitors) {
    const std::filesystem::path icc = root_ / "icc";
    const std::string g5 = "PX3301(10000001)_LX_", v5 = "PX3306(20000002)_LX_";
    const std::string world = StoredG5AndV5World(root_.path());
    ASSERT_FALSE(world.empty());
    World(world);
    for (const std::string& stale : {g5 + "Old mode.icc", v5 + "Old mode.icc", std::string("XPX3301(10000001)_LX_x.icc")})
        Write(icc / stale, "stale");

    const pid_t agent = StartAgent();
    // Two stored monitors: the registration, the PC report and two detailed reports.
    ASSERT_TRUE(WaitForRequests(4)) << Log();
    EXPECT_EQ(Sequence(), (std::vector<std::string>{"RegisterPC", "ClientReport:PCInfo",
                                                    "ClientReport:DetailMonitorInfo:10000001",
                                                    "ClientReport:DetailMonitorInfo:20000002"}));
    const auto requests = Requests();
    // The UUID comes from each monitor's stored data.
    EXPECT_EQ(requests[2].text("Monitor/MonitorStore/MonitorInfo/UUID"), "uuid-10000001");
    EXPECT_EQ(requests[3].text("Monitor/MonitorStore/MonitorInfo/UUID"), "uuid-20000002");
    // The agent is stopped before the folder is listed, so no profile is written while it is read.
    EXPECT_EQ(StopAgent(agent), 0);

    std::vector<std::string> files;
    // directory_iterator gives no fixed order, hence the sort before the comparison.
    for (const auto& e : std::filesystem::directory_iterator(icc)) files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{g5 + "Adobe RGB.icc", g5 + "CurrentColorMode.icc", g5 + "sRGB.icc",
                                               v5 + "Adobe RGB.icc", v5 + "CurrentColorMode.icc", v5 + "sRGB.icc",
                                               "XPX3301(10000001)_LX_x.icc"}));
    for (const std::string& f : files) {
        // The foreign file still holds "stale", which is no profile for LcmsProblems to pass.
        if (f[0] == 'X') continue;  // the foreign file, as written
        EXPECT_EQ(LcmsProblems((icc / f).string()), "") << f;
    }

    // Each screen carries its monitor's current mode: sRGB on the G5, Adobe RGB on the V5.
    const std::string trace = ReadText(root_ / "trace.txt");
    for (const std::string& path : {(icc / (g5 + "sRGB.icc")).string(), (icc / (v5 + "Adobe RGB.icc")).string()}) {
        // The journal writes the function name, padding and then the quoted path given to the
        // screen.
        EXPECT_NE(trace.find("MiSetScreenProfile   \"" + path + "\""), std::string::npos) << path;
        const std::string monitor = path.find("PX3301") != std::string::npos ? "PX3301(10000001)" : "PX3306(20000002)";
        EXPECT_TRUE(Logged("[Information]\t<Profile> " + monitor + " Create profiles.")) << Log();
        EXPECT_TRUE(Logged("[Information]\t<Profile> " + monitor + " Apply: " + path)) << Log();
    }
}

// Six stored monitors slow the first tick's profile pass enough for a SIGTERM to land in the
// middle of it.
TEST_F(AgentEndToEnd, SigtermDuringTheFirstTicksProfilePassEndsItAtOnce) {
    // Six stored monitors: each one's profile is applied and checked a second later.
    constexpr int kMonitors = 6;
    std::string world = "<LxSim>\n";
    for (int i = 1; i <= kMonitors; ++i) {
        // Serials 10000001 to 10000006: the digit is appended, so this scheme only holds up to
        // nine monitors.
        const std::string serial = "1000000" + std::to_string(i);
        const std::filesystem::path store = root_ / ("g5-" + serial + ".bin");
        // An empty result means the store could not be made, and the row stops there.
        const std::string bytes = StoreBytes(lxsim::Preset::SelfCalibrationG5, serial, "PX3301", root_ / "scratch");
        ASSERT_FALSE(bytes.empty());
        Write(store, bytes);
        // Screens sit side by side: x is 0, 1920, …, 9600 for i from 1 to 6.
        world += "  <Monitor preset=\"SelfCalibrationG5\" serial=\"" + serial + "\" product=\"PX3301\">\n"
                 "    <StoreBlocks file=\"" + store.string() + "\"/>\n  </Monitor>\n"
                 "  <Screen monitorSerial=\"" + serial + "\" monitorProduct=\"PX3301\" x=\"" +
                 std::to_string(1920 * (i - 1)) + "\" y=\"0\" width=\"1920\" height=\"1080\"/>\n";
    }
    World(world + "</LxSim>\n");

    const pid_t agent = StartAgent();
    // The stop follows the first monitor's profiles at once, while the others are still pending.
    ASSERT_TRUE(WaitLogged("[Information]\t<Profile> PX3301(10000001) Create profiles.")) << Log();
    // The pass ends within the monitor it is on: the second after each apply wakes at the stop, so
    // not every monitor gets its profiles (the wait is only a hang guard).
    EXPECT_EQ(StopAgent(agent, kHangGuard), 0) << Log();
    std::size_t passed = 0;
    for (int i = 1; i <= kMonitors; ++i)
        passed += Logged("[Information]\t<Profile> PX3301(1000000" + std::to_string(i) + ") Create profiles.");
    // At least one monitor was left without profiles, which shows the pass did not run to its end.
    EXPECT_LT(passed, static_cast<std::size_t>(kMonitors)) << Log();
    EXPECT_TRUE(Logged("[Information]\t<Application> Exit.")) << Log();
}

// Three monitors without screens: only their reports matter here, not profiles.
TEST_F(AgentEndToEnd, DetailedReportsCarryTheSelfCalibrationAndSelfCorrectionResults) {
    World("<LxSim>\n"
          "  <Monitor preset=\"SelfCalibrationV5\" serial=\"50000005\" product=\"PX3306\"/>\n"
          "  <Monitor preset=\"SelfCorrectionG5Plus\" serial=\"60000006\" product=\"PX2701\"/>\n"
          "  <Monitor preset=\"SelfCorrectionFlat\" serial=\"70000007\" product=\"PX3305\"/>\n"
          "</LxSim>\n");
    const pid_t agent = StartAgent();
    const std::vector<std::string> serials = {"50000005", "60000006", "70000007"};
    // Each serial needs at least one detailed report, in whatever order they come.
    ASSERT_TRUE(WaitFor([&](const std::vector<Request>& requests) {
        for (const std::string& serial : serials)
            if (Count(requests, "ClientReport:DetailMonitorInfo:" + serial) == 0) return false;
        return true;
    })) << Log();

    // The entry kinds of each monitor's first detailed report, in document order.
    auto kinds = [&](const std::string& serial) {
        // The first matching report decides; a serial without one yields an empty list.
        for (const Request& r : Requests())
            if (server::SequenceItem(r) == "ClientReport:DetailMonitorInfo:" + serial) return EntriesOf(r).kinds;
        return std::vector<std::string>{};
    };
    // Ten colour modes followed by the standard entry: eleven in all.
    std::vector<std::string> withStandard(10, "ColorMode");
    withStandard.push_back("StandardMode");
    EXPECT_EQ(kinds("50000005"), withStandard);
    // Three colour modes and no standard entry.
    EXPECT_EQ(kinds("60000006"), std::vector<std::string>(3, "ColorMode"));
    EXPECT_EQ(kinds("70000007"), withStandard);
    // Log lines can lag behind the recorded requests, so each success line is awaited.
    for (const char* line : {"<MonitorInfo> PX3306(50000005) Session succeed.",
                             "<MonitorInfo> PX2701(60000006) Session succeed.",
                             "<MonitorInfo> PX3305(70000007) Session succeed."})
        EXPECT_TRUE(WaitLogged(std::string("[Information]\t") + line)) << line;
    EXPECT_FALSE(Logged("[Error]")) << Log();
    EXPECT_EQ(StopAgent(agent), 0);
}

}  // namespace
}  // namespace lxtest
