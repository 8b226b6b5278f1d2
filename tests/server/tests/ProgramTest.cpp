// The standalone program as the demo runs it: a real process on a free port, stopped by SIGTERM.
#include "ClientHelpers.h"
#include "TempDir.h"

#include <Poco/PipeStream.h>
#include <Poco/Process.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace lxtest::server {
namespace {

using client::FormBody;
using client::Post;
using client::ReportDocument;

std::string Monitor(const std::string& serial, const std::string& product) {
    return "<Monitor><MonitorSerial>" + serial + "</MonitorSerial><MonitorProduct>" + product +
           "</MonitorProduct></Monitor>";
}

// The program's first lines: its port and, over HTTPS, "certificate <path>" (into `options`). The
// base URL "http[s]://127.0.0.1:<port>", or "" when the lines are not what they should be.
std::string ReadStart(std::istream& out, bool https, client::Options& options) {
    std::string port, line;
    if (!std::getline(out, port) || std::atoi(port.c_str()) <= 0) return "";
    if (https) {
        if (!std::getline(out, line) || line.rfind("certificate ", 0) != 0) return "";
        options.caLocation = line.substr(12);
    }
    return std::string(https ? "https" : "http") + "://127.0.0.1:" + port;
}

TEST(LocalServerProgramTest, ServesLogsAndSummarisesOnSigterm) {
    TempDir dir("lx-local-server-program");
    const std::string logFile = (dir / "requests.log").string();

    for (const bool https : {false, true}) {
        SCOPED_TRACE(https ? "https" : "http");
        std::vector<std::string> args = {"--polling-interval", "7", "--log", logFile};
        if (https) {
            args.push_back("--https");
            args.push_back("--cert-dir");
            args.push_back(dir.str());
        }
        Poco::Pipe out;
        Poco::ProcessHandle process = Poco::Process::launch(LX_LOCAL_SERVER_PROGRAM, args, nullptr, &out, nullptr);
        Poco::PipeInputStream stdoutStream(out);
        client::Options options;
        const std::string base = ReadStart(stdoutStream, https, options);
        ASSERT_FALSE(base.empty());
        const std::string url = base + "/agent";

        EXPECT_FALSE(Post(url, FormBody("RegisterPC", ReportDocument("")), options).failed);
        const auto pc = Post(url, FormBody("ClientReport", ReportDocument("PCInfo")), options);
        EXPECT_NE(pc.body.find("<PollingInterval>7</PollingInterval>"), std::string::npos) << pc.body;
        for (const char* serial : {"A1", "B2", "A1"})
            Post(url, FormBody("ClientReport", ReportDocument("SimpleMonitorInfo", Monitor(serial, "KV1101"))), options);

        ASSERT_EQ(::kill(process.id(), SIGTERM), 0);
        std::string rest(std::istreambuf_iterator<char>(stdoutStream), {});
        EXPECT_EQ(process.wait(), 0);
        EXPECT_NE(rest.find("registrations: 1\n"), std::string::npos) << rest;
        EXPECT_NE(rest.find("pc reports: 1\n"), std::string::npos) << rest;
        EXPECT_NE(rest.find("monitor reports: 3\n  KV1101(A1): 2\n  KV1101(B2): 1\n"), std::string::npos) << rest;

        std::ifstream log(logFile);
        std::stringstream text;
        text << log.rdbuf();
        EXPECT_NE(text.str().find("#1 POST /agent RegisterPC\n"), std::string::npos) << text.str();
        EXPECT_NE(text.str().find("#3 POST /agent ClientReport Type=SimpleMonitorInfo Monitor=KV1101(A1)\n"),
                  std::string::npos) << text.str();
        EXPECT_NE(text.str().find("registrations: 1\n"), std::string::npos);
    }
}

// --target-counts: the summary tells apart the clients that post to paths of their own; no
// request of a client that makes a new TLS context each time counts as resumed. Requests that
// are let go (--forget-requests) are still counted and numbered in the log.
TEST(LocalServerProgramTest, TargetCountsSplitTheSummaryByPath) {
    TempDir dir("lx-local-server-targets");
    const std::string logFile = (dir / "requests.log").string();
    for (const bool https : {false, true}) {
        SCOPED_TRACE(https ? "https" : "http");
        std::vector<std::string> args = {"--target-counts", "--forget-requests", "--log", logFile};
        if (https) args.insert(args.end(), {"--https", "--cert-dir", dir.str()});
        Poco::Pipe out;
        Poco::ProcessHandle process = Poco::Process::launch(LX_LOCAL_SERVER_PROGRAM, args, nullptr, &out, nullptr);
        Poco::PipeInputStream stdoutStream(out);
        client::Options options;
        const std::string base = ReadStart(stdoutStream, https, options);
        ASSERT_FALSE(base.empty());
        for (const char* path : {"/agent", "/floor", "/agent", "/agent?x=1"})
            EXPECT_FALSE(Post(base + path, FormBody("RegisterPC", ReportDocument("")), options).failed) << path;

        ASSERT_EQ(::kill(process.id(), SIGTERM), 0);
        std::string rest(std::istreambuf_iterator<char>(stdoutStream), {});
        EXPECT_EQ(process.wait(), 0);
        const std::string tls = https ? ", 0 on resumed TLS sessions\n" : "\n";
        EXPECT_NE(rest.find("registrations: 4\n"), std::string::npos) << rest;
        EXPECT_NE(rest.find("requests to /agent: 2" + tls + "requests to /agent?x=1: 1" + tls + "requests to /floor: 1" + tls),
                  std::string::npos)
            << rest;
        std::ifstream log(logFile);
        std::stringstream text;
        text << log.rdbuf();
        EXPECT_NE(text.str().find(" #2 POST /floor RegisterPC\n"), std::string::npos) << text.str();
        EXPECT_NE(text.str().find(" #4 POST /agent?x=1 RegisterPC\n"), std::string::npos) << text.str();
    }
}

}  // namespace
}  // namespace lxtest::server
