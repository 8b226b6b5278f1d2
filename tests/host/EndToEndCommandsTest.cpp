// The real LXOrvane carrying out the server's command sets: a calibration job's pre-process whose
// report the server does not take is cancelled on the monitor.
#include <sstream>
#include <string>

#include "EndToEndFixture.h"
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

}  // namespace
}  // namespace lxtest
