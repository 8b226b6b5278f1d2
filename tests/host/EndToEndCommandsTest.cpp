// The real LXOrvane carrying out the server's command sets: a calibration job's pre-process whose
// report the server does not take is cancelled on the monitor, as is the job of a set that a
// stop ends within one command, once however many records ran, with no error line after the
// stop; a flat model's post-process makes the new document and the monitor's profiles, and a
// later asset command edits that document; a V5 monitor's job is prepared, runs by itself, is
// asked for its status and post-processed, and its calibrated profile has the target's curve.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <Poco/DateTimeFormatter.h>
#include <Poco/LocalDateTime.h>
#include <tinyxml2.h>

#include "../lxcommon/ProfileReaders.h"
#include "EndToEndFixture.h"
#include "lxtest/server/CommandScript.h"
#include "lxtest/server/Replies.h"

namespace lxtest {
namespace {

using server::CommandRecord;
using server::LocalServer;
using server::Reply;

using AgentCommandsEndToEnd = EndToEndTest;

// The journal's calls of that function on the monitor.
std::size_t TraceCalls(const std::string& trace, const std::string& function, const std::string& serial) {
    std::istringstream in(trace);
    std::size_t n = 0;
    for (std::string line; std::getline(in, line);) n += line.rfind(function + " " + serial + " ", 0) == 0;
    return n;
}

TEST_F(AgentCommandsEndToEnd, APreProcessWhoseReportGetsAnHtmlReplyIsCancelled) {
    Server().scriptReport(LocalServer::MonitorReport, "10000001", "PX3301",
                          Reply::Xml(server::CommandSetReply(
                              "CommandSetB", "10000001", "PX3301",
                              {CommandRecord("5", "PRE-1", ReadText(DataFile("exchange/configuration-g5.xml")))})));
    Server().scriptReport(LocalServer::CommandSetBReport, "10000001", "PX3301",
                          Reply::Xml("<html><body>Service unavailable</body></html>"));
    const pid_t agent = StartAgent();
    ASSERT_TRUE(WaitForItem("ClientReport:CommandSetB:10000001")) << Log();
    ASSERT_TRUE(WaitLogged("[Error]\t<CommandSetBTask> Invalid command type received. <>")) << Log();
    ASSERT_TRUE(WaitLogged("<Cancel> PX3301(10000001) Command")) << Log();
    EXPECT_EQ(StopAgent(agent), 0);

    // The pre-process, then its cancel, each under the monitor's self-calibration lock.
    const std::string trace = ReadText(root_ / "trace.txt");
    EXPECT_EQ(TraceCalls(trace, "VoCtrlLockSelfCalibration", "10000001"), 2u) << trace;
    EXPECT_EQ(TraceCalls(trace, "VoCtrlUnlockSelfCalibration", "10000001"), 2u);
    EXPECT_TRUE(Logged("[Error]\t<MonitorInfoTask> Failed to run task. <CommandSetBTask>")) << Log();
}

// Lines of the text that contain `what`.
std::size_t CountLines(const std::string& text, const std::string& what) {
    std::istringstream in(text);
    std::size_t n = 0;
    for (std::string line; std::getline(in, line);) n += line.find(what) != std::string::npos;
    return n;
}

// The lines after the first one that holds `what`; all of them when none does.
std::string After(const std::string& text, const std::string& what) {
    const std::size_t at = text.find(what);
    if (at == std::string::npos) return text;
    const std::size_t end = text.find('\n', at);
    return end == std::string::npos ? std::string() : text.substr(end + 1);
}

// Until `done` holds, within the hang guard.
bool WaitUntil(const std::function<bool()>& done) {
    for (const auto end = std::chrono::steady_clock::now() + kHangGuard; !done(); std::this_thread::sleep_for(10ms))
        if (std::chrono::steady_clock::now() > end) return false;
    return true;
}

TEST_F(AgentCommandsEndToEnd, SigtermDuringASetOfPreProcessesEndsItWithinOneCommandAndCancelsTheJobOnce) {
    constexpr int kRecords = 40;
    const std::string configuration = ReadText(DataFile("exchange/configuration-g5.xml"));
    std::vector<CommandRecord> records;
    for (int i = 1; i <= kRecords; ++i) records.emplace_back("5", "PRE-" + std::to_string(i), configuration);
    Server().scriptReport(LocalServer::MonitorReport, "10000001", "PX3301",
                          Reply::Xml(server::CommandSetReply("CommandSetB", "10000001", "PX3301", records)));
    const pid_t agent = StartAgent();
    ASSERT_TRUE(WaitLogged("[Information]\t<PreProcess> PX3301(10000001) Command succeed.")) << Log();
    // The set ends within the command it is on: fewer pre-processes than records ran (the wait
    // is only a hang guard).
    EXPECT_EQ(StopAgent(agent, kHangGuard), 0) << Log();

    const std::string log = Log();
    std::size_t preProcesses = 0;
    for (std::size_t at = log.find("<PreProcess> PX3301(10000001) Command"); at != std::string::npos;
         at = log.find("<PreProcess> PX3301(10000001) Command", at + 1))
        ++preProcesses;
    ASSERT_GE(preProcesses, 1u);
    EXPECT_LT(preProcesses, static_cast<std::size_t>(kRecords)) << log;
    EXPECT_TRUE(Logged("[Information]\t<CommandSetBTask> Stopped after " + std::to_string(preProcesses) + " of " +
                       std::to_string(kRecords) + " commands: the agent exits."))
        << log;
    EXPECT_FALSE(Logged("[Error]\t<CommandSetBTask> Invalid command type received. <>")) << log;
    // The monitor's job was cancelled once, under its self-calibration lock; no report went out.
    const std::string trace = ReadText(root_ / "trace.txt");
    EXPECT_EQ(CountLines(log, "[Information]\t<Cancel> PX3301(10000001) Command succeed."), 1u) << log;
    EXPECT_EQ(TraceCalls(trace, "VoCtrlLockSelfCalibration", "10000001"), preProcesses + 1);
    EXPECT_EQ(TraceCalls(trace, "VoCtrlUnlockSelfCalibration", "10000001"), preProcesses + 1);
    EXPECT_EQ(Count(Requests(), "ClientReport:CommandSetB:10000001"), 0u);
}

TEST_F(AgentCommandsEndToEnd, SigtermLateInASetOfHundredsOfRecordsRunsOneCancelAndEndsTheReportWithoutErrors) {
    // Hundreds of asset records, each one changing the stored document, then a few pre-processes
    // (the reply puts them last). The stop comes once the first pre-process is done, or while
    // the set's report waits for a reply that would take a minute. Either way one cancel undoes
    // the set, the agent exits at once (the wait is only a hang guard) and the monitor's report
    // ends without an error line.
    constexpr std::size_t kAssets = 300;
    constexpr std::size_t kPreProcesses = 4;
    const std::string configuration = ReadText(DataFile("exchange/configuration-g5.xml"));
    std::vector<CommandRecord> records;
    for (std::size_t i = 1; i <= kPreProcesses; ++i) records.emplace_back("5", "PRE-" + std::to_string(i), configuration);
    for (std::size_t i = 1; i <= kAssets; ++i)
        records.emplace_back("2", "ASSET-" + std::to_string(i), server::AssetInfoXml({"Room " + std::to_string(i)}));
    const std::string asset = "[Information]\t<AssetInfo> PX3301(10000001) Command succeed.";
    const std::string preProcess = "<PreProcess> PX3301(10000001) Command";
    struct Case {
        const char* name;
        bool slowReport;
    } cases[] = {
        {"after its first pre-process", false},
        {"while its report waits for the reply", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t logBefore = Log().size();
        Server().scriptReport(LocalServer::MonitorReport, "10000001", "PX3301",
                              Reply::Xml(server::CommandSetReply("CommandSetB", "10000001", "PX3301", records)));
        if (c.slowReport)
            Server().scriptReport(LocalServer::CommandSetBReport, "10000001", "PX3301",
                                  Reply::SlowHeaders(server::ClientReportReply(), 60s));
        const std::size_t setReports = Count(Requests(), "ClientReport:CommandSetB:10000001");
        const pid_t agent = StartAgent();
        if (c.slowReport)
            ASSERT_TRUE(WaitForItem("ClientReport:CommandSetB:10000001", setReports + 1, kHangGuard)) << Log();
        else
            ASSERT_TRUE(WaitUntil([&] { return CountLines(Log().substr(logBefore), preProcess) > 0; })) << Log();
        EXPECT_EQ(StopAgent(agent, kHangGuard), 0) << Log();

        const std::string log = Log().substr(logBefore);
        EXPECT_EQ(CountLines(log, asset), kAssets) << log;
        const std::size_t prepared = CountLines(log, preProcess);
        if (c.slowReport) {
            EXPECT_EQ(prepared, kPreProcesses) << log;
        } else {
            EXPECT_GE(prepared, 1u);
            EXPECT_LT(prepared, kPreProcesses) << log;
        }
        const std::string stopLine = "[Information]\t<CommandSetBTask> Stopped after " + std::to_string(kAssets + prepared) +
                                     " of " + std::to_string(kAssets + kPreProcesses) + " commands: the agent exits.";
        EXPECT_EQ(CountLines(log, stopLine), 1u) << log;
        EXPECT_EQ(CountLines(log, "<Cancel> PX3301(10000001) Command"), 1u) << log;
        EXPECT_EQ(CountLines(After(log, stopLine), "[Error]"), 0u) << log;
        EXPECT_EQ(CountLines(log, "[Information]\t<Application> Exit."), 1u) << log;
    }
}

TEST_F(AgentCommandsEndToEnd, AFlatModelsPostProcessWritesItsDocumentAndProfiles) {
    World(OneFlatMonitor());
    ServerOptions().pollingInterval = "2";
    const std::string asset = server::AssetInfoXml({"Room 4"});
    Server().scriptReport(LocalServer::MonitorReport, "40000004", "KV1101",
                          Reply::Xml(server::CommandSetReply(
                              "CommandSetB", "40000004", "KV1101",
                              {CommandRecord("2", "ASSET-1", asset),
                               CommandRecord("6", "POST-1", ReadText(DataFile("exchange/configuration-flat.xml")))})));
    Server().scriptReport(LocalServer::MonitorReport, "40000004", "KV1101",
                          Reply::Xml(server::CommandSetReply("CommandSetB", "40000004", "KV1101",
                                                             {CommandRecord("2", "ASSET-2", asset)})));
    const pid_t agent = StartAgent();
    ASSERT_TRUE(WaitForItem("ClientReport:CommandSetB:40000004", 2)) << Log();
    EXPECT_EQ(StopAgent(agent), 0);

    std::vector<Request> sets;
    for (const Request& r : Requests())
        if (r.reportType() == "CommandSetB") sets.push_back(r);
    ASSERT_EQ(sets.size(), 2u);
    std::vector<std::string> first, second;
    for (const auto& record : sets[0].resultRecords()) first.push_back(server::DescribeResultRecord(record));
    for (const auto& record : sets[1].resultRecords()) second.push_back(server::DescribeResultRecord(record));
    // Nothing was stored when the asset command ran; the post-process then wrote the document.
    EXPECT_EQ(first, (std::vector<std::string>{"2/ASSET-1=1073741830 LXNetError=70030", "6/POST-1=0"}));
    EXPECT_EQ(second, (std::vector<std::string>{"2/ASSET-2=0"}));
    EXPECT_EQ(sets[0].text("Monitor/MonitorStore/MonitorInfo/MonitorConfiguration/Name"), "Office");
    EXPECT_TRUE(sets[0].has("Monitor/MonitorStore/MonitorInfo/CalibrationModeResult/ColorMode"));
    EXPECT_EQ(sets[0].text("Monitor/MonitorStore/MonitorInfo/MonitorConfiguration/SelfCalibrationSchedule/Type/Timing"),
              "Off");
    EXPECT_EQ(sets[1].text("Monitor/MonitorStore/MonitorInfo/AssetInfo/Asset1"), "Room 4");

    // The profiles of the available standard modes and the current mode's copy.
    std::vector<std::string> profiles;
    for (const auto& entry : std::filesystem::directory_iterator(root_ / "icc"))
        profiles.push_back(entry.path().filename().string());
    EXPECT_EQ(profiles.size(), 3u);
    for (const std::string& name : profiles) EXPECT_EQ(name.rfind("KV1101(40000004)_LX_", 0), 0u) << name;
    EXPECT_TRUE(Logged("[Information]\t<PostProcess> KV1101(40000004) Command succeed.")) << Log();
}

TEST_F(AgentCommandsEndToEnd, AV5JobPreparedRunsByItselfAndIsPostProcessed) {
    // The V5 monitor runs a prepared job by itself a second after it was prepared.
    std::string world = ThreeMonitors();
    const std::string v5 = "<Monitor preset=\"SelfCalibrationV5\" serial=\"20000002\" product=\"PX3306\"";
    ASSERT_NE(world.find(v5), std::string::npos);
    world.replace(world.find(v5), v5.size(), v5 + " selfCalibrationDelay=\"1\"");
    World(world);
    ServerOptions().pollingInterval = "3";
    const std::string configuration = ReadText(DataFile("exchange/configuration-v5.xml"));
    CommandRecord pre("5", "PRE-1", configuration);
    pre.forceExecutionDate = Poco::DateTimeFormatter::format(Poco::LocalDateTime(), "%Y-%m-%d %H:%M:%S");
    const auto reply = [](const std::string& type, std::vector<CommandRecord> records) {
        return Reply::Xml(server::CommandSetReply(type, "20000002", "PX3306", records));
    };
    Server().scriptReport(LocalServer::MonitorReport, "20000002", "PX3306",
                          reply("CommandSetB", {CommandRecord("2", "ASSET-1", server::AssetInfoXml({"Suite"})), pre}));
    Server().scriptReport(LocalServer::MonitorReport, "20000002", "PX3306",
                          reply("CommandSetA", {CommandRecord("4", "STATUS-1")}));
    Server().scriptReport(LocalServer::CommandSetAReport, "20000002", "PX3306",
                          reply("CommandSetB", {CommandRecord("6", "POST-1", configuration)}));
    Server().scriptReport(LocalServer::MonitorReport, "20000002", "PX3306",
                          reply("CommandSetB", {CommandRecord("2", "ASSET-2", server::AssetInfoXml({"Bay 2"}))}));
    const pid_t agent = StartAgent();
    ASSERT_TRUE(WaitForItem("ClientReport:CommandSetB:20000002", 3, 60s)) << Log();
    EXPECT_EQ(StopAgent(agent), 0);

    std::vector<Request> sets;
    std::vector<std::vector<std::string>> records;
    for (const Request& r : Requests()) {
        if (r.reportType() != "CommandSetA" && r.reportType() != "CommandSetB") continue;
        sets.push_back(r);
        records.emplace_back();
        for (const auto& record : r.resultRecords()) records.back().push_back(server::DescribeResultRecord(record));
    }
    // Nothing was stored when the first asset command ran.
    EXPECT_EQ(records, (std::vector<std::vector<std::string>>{{"2/ASSET-1=1073741830 LXNetError=70030", "5/PRE-1=0"},
                                                             {"4/STATUS-1=0"},
                                                             {"6/POST-1=0"},
                                                             {"2/ASSET-2=0"}}));
    ASSERT_EQ(sets.size(), 4u);
    EXPECT_TRUE(Logged("[Information]\t<SelfCalibrationStatus> PX3306(20000002) SelfCalibration is executed.")) << Log();
    // The post-process's report carries the record's configuration and the calibrated mode.
    const std::string info = "Monitor/MonitorStore/MonitorInfo/";
    EXPECT_EQ(sets[2].text(info + "MonitorConfiguration/Name"), "Grading");
    std::vector<std::string> calibrated;
    const tinyxml2::XMLElement* result = sets[2].root();
    for (const char* name : {"Monitor", "MonitorStore", "MonitorInfo", "CalibrationModeResult"})
        result = result ? result->FirstChildElement(name) : nullptr;
    ASSERT_NE(result, nullptr);
    for (const auto* mode = result->FirstChildElement("ColorMode"); mode; mode = mode->NextSiblingElement("ColorMode")) {
        const tinyxml2::XMLElement* index = mode->FirstChildElement("Index");
        if (mode->Attribute("Type", "Calibration")) calibrated.push_back(index && index->GetText() ? index->GetText() : "");
    }
    EXPECT_EQ(calibrated, (std::vector<std::string>{"5"}));
    EXPECT_EQ(sets[3].text(info + "AssetInfo/Asset1"), "Bay 2");

    // The monitor's profiles and its current colour mode's copy.
    std::vector<std::string> profiles;
    for (const auto& entry : std::filesystem::directory_iterator(root_ / "icc"))
        if (entry.path().filename().string().rfind("PX3306(20000002)_LX_", 0) == 0)
            profiles.push_back(entry.path().filename().string());
    EXPECT_GT(profiles.size(), 1u);
    EXPECT_NE(std::find(profiles.begin(), profiles.end(), "PX3306(20000002)_LX_CurrentColorMode.icc"), profiles.end());
    // The screen carries one of those profiles, the current mode's.
    const std::string trace = ReadText(root_ / "trace.txt");
    const std::string set = "MiSetScreenProfile   \"" + (root_ / "icc" / "PX3306(20000002)_LX_").string();
    const std::size_t at = trace.find(set);
    ASSERT_NE(at, std::string::npos) << trace;
    const std::size_t name = at + set.size() - std::string("PX3306(20000002)_LX_").size();
    const std::string applied = trace.substr(name, trace.find('"', name) - name);
    EXPECT_NE(std::find(profiles.begin(), profiles.end(), applied), profiles.end()) << applied;
    EXPECT_TRUE(Logged("[Information]\t<Profile> PX3306(20000002) Apply: " + (root_ / "icc" / applied).string())) << Log();
    // The calibrated mode's profile follows the target's gamma 2.2: RGB 128,128,128 is a mid-grey,
    // not a step to black or white.
    const double grey = GreyY((root_ / "icc" / "PX3306(20000002)_LX_CAL1.icc").string(), 128);
    EXPECT_GT(grey, 0.1);
    EXPECT_LT(grey, 0.6);
}

}  // namespace
}  // namespace lxtest
