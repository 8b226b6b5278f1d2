// Command sets scripted per monitor: the order they are handed out in, the file's errors, the
// per-report queues of the server, the result records of a command-set report, and the program's
// --commands option with its log.
#include "ClientHelpers.h"
#include "TempDir.h"
#include "lxtest/server/CommandScript.h"

#include <Poco/PipeStream.h>
#include <Poco/Process.h>

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <csignal>
#include <fstream>
#include <sstream>

namespace lxtest::server {
namespace {

using client::FormBody;
using client::Post;
using client::ReportDocument;

// Builds a ClientReport form for one monitor: the given serial, the product fixed to PX3306, and
// the inner XML placed after those two elements.
std::string MonitorReport(const std::string& type, const std::string& serial, const std::string& inner = "") {
    return FormBody("ClientReport", ReportDocument(type, "<Monitor><MonitorSerial>" + serial +
                                                             "</MonitorSerial><MonitorProduct>PX3306</MonitorProduct>" +
                                                             inner + "</Monitor>"));
}

// "Type:command,command" of a reply; "-" for a reply without records.
std::string SetOf(const std::string& body) {
    tinyxml2::XMLDocument doc;
    // A reply that does not parse, such as the plain "busy" body, gives "not XML".
    if (doc.Parse(body.c_str(), body.size()) != tinyxml2::XML_SUCCESS) return "not XML";
    const tinyxml2::XMLElement* list = doc.RootElement()->FirstChildElement("Value");
    list = list ? list->FirstChildElement("RemoteCommand") : nullptr;
    if (!list) return "-";
    // The type comes from the root. A reply that has RemoteCommand but no records gives the type
    // alone, for example "CommandSetB".
    std::string out = doc.RootElement()->Attribute("Type") ? doc.RootElement()->Attribute("Type") : "";
    const char* separator = ":";
    for (const auto* r = list->FirstChildElement("Record"); r; r = r->NextSiblingElement("Record")) {
        out += separator + std::string(r->FirstChildElement("Command")->GetText());
        separator = ",";
    }
    return out;
}

// Monitor S1 has four sets: B with two records, then A, then B answering a CommandSetA report,
// then a last B. The first record carries an AssetInfo with an escaped ampersand to show that
// records are copied verbatim.
const char* const kScript = R"(<Commands>
  <Monitor serial="S1" product="PX3306">
    <CommandSet type="CommandSetB">
      <Record><Command>2</Command><RemoteIDCode>R-1</RemoteIDCode><AssetInfo><Asset1>a &amp; b</Asset1></AssetInfo></Record>
      <Record><Command>5</Command><RemoteIDCode>R-2</RemoteIDCode></Record>
    </CommandSet>
    <CommandSet type="CommandSetA"><Record><Command>4</Command></Record></CommandSet>
    <CommandSet type="CommandSetB" answers="CommandSetA"><Record><Command>6</Command></Record></CommandSet>
    <CommandSet type="CommandSetB"><Record><Command>2</Command></Record></CommandSet>
  </Monitor>
</Commands>)";

TEST(CommandScriptTest, EachMonitorsSetsGoOutInOrderOnceToTheReportsTheyAnswer) {
    LocalServer server;
    CommandScript script(kScript);
    EXPECT_EQ(script.pending(), 4u);
    server.setResponder([&](const RecordedRequest& r) { return script.answer(r); });
    // Traced through the script: S2 matches nothing. A CommandSetA report gets nothing because the
    // first set answers monitor reports. DetailMonitorInfo takes B:2,5, and the CommandSetB report
    // then gets nothing. SimpleMonitorInfo takes A:4. The next CommandSetA report takes B:6, which
    // answers CommandSetA. The next monitor report takes the last B:2, and after that nothing is
    // left.
    const std::pair<std::string, const char*> steps[] = {
        {MonitorReport("SimpleMonitorInfo", "S2"), "-"},  // another monitor
        {MonitorReport("CommandSetA", "S1"), "-"},        // the first set answers a monitor report
        {MonitorReport("DetailMonitorInfo", "S1"), "CommandSetB:2,5"},
        {MonitorReport("CommandSetB", "S1"), "-"},
        {MonitorReport("SimpleMonitorInfo", "S1"), "CommandSetA:4"},
        {MonitorReport("CommandSetA", "S1"), "CommandSetB:6"},
        {MonitorReport("CommandSetB", "S1"), "-"},
        {MonitorReport("SimpleMonitorInfo", "S1"), "CommandSetB:2"},
        {MonitorReport("SimpleMonitorInfo", "S1"), "-"},
    };
    for (const auto& [body, expected] : steps) EXPECT_EQ(SetOf(Post(server.url(), body).body), expected) << body;
    // All four sets have been handed out, each once.
    EXPECT_EQ(script.pending(), 0u);
    // The records are copied as they stand.
    CommandScript again(kScript);
    RecordedRequest report = MakeRecord("POST", "/agent", "HTTP/1.1", {}, MonitorReport("SimpleMonitorInfo", "S1"));
    const std::string body = again.answer(report)->body;
    EXPECT_NE(body.find("<AssetInfo><Asset1>a &amp; b</Asset1></AssetInfo>"), std::string::npos) << body;
    EXPECT_NE(body.find("<MonitorSerial>S1</MonitorSerial><MonitorProduct>PX3306</MonitorProduct>"), std::string::npos);
}

// Each bad file must throw std::runtime_error with a message that contains the expected phrase. A
// constructor that does not throw counts as a test failure.
TEST(CommandScriptTest, FileErrorsAreNamed) {
    const std::pair<const char*, const char*> cases[] = {
        {"<Commands>", "not XML"},
        {"<Sets/>", "the root must be <Commands>"},
        {"<Commands><Monitor serial=\"S1\"/></Commands>", "needs serial and product"},
        {"<Commands><Monitor serial=\"S\" product=\"P\"><CommandSet type=\"CommandSetC\"/></Monitor></Commands>",
         "type must be CommandSetA or CommandSetB"},
        {"<Commands><Monitor serial=\"S\" product=\"P\"><CommandSet type=\"CommandSetB\" answers=\"CommandSetB\"/>"
         "</Monitor></Commands>",
         "answers must be MonitorInfo or CommandSetA"},
        {"<Commands><Monitor serial=\"S\" product=\"P\"><CommandSet type=\"CommandSetB\"><Command/></CommandSet>"
         "</Monitor></Commands>",
         "unknown element <Command> in <CommandSet>"},
    };
    for (const auto& [text, message] : cases) {
        try {
            CommandScript script(text);
            ADD_FAILURE() << text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
    // A file that cannot be read also throws std::runtime_error.
    EXPECT_THROW(CommandScript::FromFile("/no/such/commands.xml"), std::runtime_error);
}

// Traced: the CommandSetA report matches no report queue and takes the ClientReport command reply.
// DetailMonitorInfo counts as a monitor report and takes the S1 monitor queue. The CommandSetB
// report takes the plain "busy" reply. With every queue empty, the last report gets a reply
// without records.
TEST(CommandScriptTest, ReportQueuesComeBeforeTheCommandQueues) {
    LocalServer server;
    server.script("ClientReport", Reply::Xml(CommandSetReply("CommandSetA", "S1", "PX3306", {CommandRecord("4")})));
    server.scriptReport(LocalServer::MonitorReport, "S1", "PX3306",
                        Reply::Xml(CommandSetReply("CommandSetB", "S1", "PX3306", {CommandRecord("3")})));
    server.scriptReport(LocalServer::CommandSetBReport, "S1", "PX3306", Reply::Xml("busy"));
    // One reply waits in the S1/PX3306 monitor-report queue before any request is sent.
    EXPECT_EQ(server.pendingReportScripts(LocalServer::MonitorReport, "S1", "PX3306"), 1u);
    EXPECT_EQ(SetOf(Post(server.url(), MonitorReport("CommandSetA", "S1")).body), "CommandSetA:4");
    EXPECT_EQ(SetOf(Post(server.url(), MonitorReport("DetailMonitorInfo", "S1")).body), "CommandSetB:3");
    EXPECT_EQ(SetOf(Post(server.url(), MonitorReport("CommandSetB", "S1")).body), "not XML");
    EXPECT_EQ(SetOf(Post(server.url(), MonitorReport("SimpleMonitorInfo", "S1")).body), "-");
}

// There are three result records: a success, a failure with two Information entries, and one with
// no RemoteIDCode but with SelfCalibrationResult.
const char* const kResults =
    "<RemoteCommand><Record><Command>5</Command><RemoteIDCode>R-2</RemoteIDCode><CommandResult>0</CommandResult>"
    "</Record><Record><Command>2</Command><RemoteIDCode>R-1</RemoteIDCode><CommandResult>1073741830</CommandResult>"
    "<Information Type=\"VoError\">-5</Information><Information Type=\"LXNetError\">70030</Information></Record>"
    "<Record><Command>4</Command><CommandResult>0</CommandResult><SelfCalibrationResult/></Record></RemoteCommand>";

TEST(CommandScriptTest, ResultRecordsOfACommandSetReport) {
    const RecordedRequest r = MakeRecord("POST", "/agent", "HTTP/1.1", {}, MonitorReport("CommandSetB", "S1", kResults));
    std::vector<std::string> lines;
    for (const ResultRecord& record : r.resultRecords()) lines.push_back(DescribeResultRecord(record));
    // Each line is command/remote ID=result, then Type=value for each Information entry, then the
    // word SelfCalibrationResult when present. The missing RemoteIDCode gives "4/=0".
    EXPECT_EQ(lines, (std::vector<std::string>{"5/R-2=0", "2/R-1=1073741830 VoError=-5 LXNetError=70030",
                                               "4/=0 SelfCalibrationResult"}));
    // A CommandSetB report without RemoteCommand yields no records.
    EXPECT_TRUE(MakeRecord("POST", "/agent", "HTTP/1.1", {}, MonitorReport("CommandSetB", "S1")).resultRecords().empty());
}

TEST(CommandScriptTest, ProgramHandsOutTheFilesSetsAndListsTheRecordsItReceives) {
    TempDir dir("lx-local-server-commands");
    const std::string logFile = (dir / "requests.log").string();
    const std::string commands = (dir / "commands.xml").string();
    // The temporary stream writes and closes the script file before the program starts.
    std::ofstream(commands) << kScript;
    Poco::Pipe out;
    // Only stdout is piped, and the first line the program prints is read as its port.
    Poco::ProcessHandle process =
        Poco::Process::launch(LX_LOCAL_SERVER_PROGRAM, {"--commands", commands, "--log", logFile}, nullptr, &out, nullptr);
    Poco::PipeInputStream stdoutStream(out);
    std::string line;
    ASSERT_TRUE(std::getline(stdoutStream, line));
    const std::string url = "http://127.0.0.1:" + line + "/agent";
    EXPECT_EQ(SetOf(Post(url, MonitorReport("DetailMonitorInfo", "S1")).body), "CommandSetB:2,5");
    Post(url, MonitorReport("CommandSetB", "S1",
                            std::string(kResults) + "<MonitorStore><MonitorInfo><AssetInfo><Asset1>Room 4</Asset1><Asset3>B</Asset3>"
                                       "</AssetInfo></MonitorInfo></MonitorStore>"));
    // After SIGTERM the program must exit with 0. Reading stdout to its end collects the summary
    // it prints on the way out.
    ASSERT_EQ(::kill(process.id(), SIGTERM), 0);
    std::string rest(std::istreambuf_iterator<char>(stdoutStream), {});
    EXPECT_EQ(process.wait(), 0);
    // Only the count line and the first two record lines are checked; any later lines are not
    // compared.
    EXPECT_NE(rest.find("command set reports: 1\n  PX3306(S1) CommandSetB 5/R-2=0\n"
                        "  PX3306(S1) CommandSetB 2/R-1=1073741830 VoError=-5 LXNetError=70030\n"),
              std::string::npos)
        << rest;
    std::ifstream log(logFile);
    std::stringstream text;
    text << log.rdbuf();
    // The log must show the monitor report with the set that answered it, and the CommandSetB
    // report with all three records and the stored AssetInfo.
    EXPECT_NE(text.str().find("Type=DetailMonitorInfo Monitor=PX3306(S1) SelfCalibrationResult=0\n  answered with CommandSetB of 2 record(s)\n"),
              std::string::npos)
        << text.str();
    EXPECT_NE(text.str().find("Type=CommandSetB Monitor=PX3306(S1) records: 5/R-2=0; 2/R-1=1073741830 VoError=-5 "
                              "LXNetError=70030; 4/=0 SelfCalibrationResult\n  stored AssetInfo: Asset1=Room 4 Asset3=B\n"),
              std::string::npos)
        << text.str();

    // The second run gets a script with an unknown element. It must exit with code 2 and name that
    // element on stderr.
    std::ofstream(commands) << "<Commands><Bad/></Commands>";
    Poco::Pipe err;
    Poco::ProcessHandle refused =
        Poco::Process::launch(LX_LOCAL_SERVER_PROGRAM, {"--commands", commands}, nullptr, nullptr, &err);
    Poco::PipeInputStream errStream(err);
    // Reading stderr to its end waits until the program closes it.
    std::string message(std::istreambuf_iterator<char>(errStream), {});
    EXPECT_EQ(refused.wait(), 2);
    EXPECT_NE(message.find("unknown element <Bad>"), std::string::npos) << message;
}

}  // namespace
}  // namespace lxtest::server
