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

// The program on a free port with `args` (and HTTPS with its certificate in `certificates`
// when asked), its first lines read: the port and, over HTTPS, "certificate <path>". `base` is
// "http[s]://127.0.0.1:<port>", or "" when those lines are not what they should be.
struct Program {
    Program(std::vector<std::string> args, bool https, const std::string& certificates)
        : process(Launch(std::move(args), https, certificates, out)), stdoutStream(out) {
        std::string port, line;
        if (!std::getline(stdoutStream, port) || std::atoi(port.c_str()) <= 0) return;
        if (https) {
            if (!std::getline(stdoutStream, line) || line.rfind("certificate ", 0) != 0) return;
            options.caLocation = line.substr(12);
        }
        base = std::string(https ? "https" : "http") + "://127.0.0.1:" + port;
    }
    // A test that ends early leaves no server behind.
    ~Program() {
        if (!stopped) stop();
    }
    // SIGTERM, then the rest of stdout (the summary) and the exit code.
    std::pair<std::string, int> stop() {
        stopped = true;
        ::kill(process.id(), SIGTERM);
        std::string rest(std::istreambuf_iterator<char>(stdoutStream), {});
        return {rest, process.wait()};
    }

    Poco::Pipe out;
    Poco::ProcessHandle process;
    Poco::PipeInputStream stdoutStream;
    client::Options options;
    std::string base;

private:
    bool stopped = false;

    static Poco::ProcessHandle Launch(std::vector<std::string> args, bool https, const std::string& certificates,
                                      Poco::Pipe& out) {
        if (https) args.insert(args.end(), {"--https", "--cert-dir", certificates});
        return Poco::Process::launch(LX_LOCAL_SERVER_PROGRAM, args, nullptr, &out, nullptr);
    }
};

std::string FileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(LocalServerProgramTest, ServesLogsAndSummarisesOnSigterm) {
    TempDir dir("lx-local-server-program");
    const std::string logFile = (dir / "requests.log").string();

    for (const bool https : {false, true}) {
        SCOPED_TRACE(https ? "https" : "http");
        Program program({"--polling-interval", "7", "--log", logFile}, https, dir.str());
        ASSERT_FALSE(program.base.empty());
        const std::string url = program.base + "/agent";
        const client::Options& options = program.options;

        EXPECT_FALSE(Post(url, FormBody("RegisterPC", ReportDocument("")), options).failed);
        const auto pc = Post(url, FormBody("ClientReport", ReportDocument("PCInfo")), options);
        EXPECT_NE(pc.body.find("<PollingInterval>7</PollingInterval>"), std::string::npos) << pc.body;
        for (const char* serial : {"A1", "B2", "A1"})
            Post(url, FormBody("ClientReport", ReportDocument("SimpleMonitorInfo", Monitor(serial, "KV1101"))), options);

        const auto [rest, exitCode] = program.stop();
        EXPECT_EQ(exitCode, 0);
        EXPECT_NE(rest.find("registrations: 1\n"), std::string::npos) << rest;
        EXPECT_NE(rest.find("pc reports: 1\n"), std::string::npos) << rest;
        EXPECT_NE(rest.find("monitor reports: 3\n  KV1101(A1): 2\n  KV1101(B2): 1\n"), std::string::npos) << rest;

        const std::string text = FileText(logFile);
        EXPECT_NE(text.find("#1 POST /agent RegisterPC\n"), std::string::npos) << text;
        EXPECT_NE(text.find("#3 POST /agent ClientReport Type=SimpleMonitorInfo Monitor=KV1101(A1)\n"),
                  std::string::npos) << text;
        EXPECT_NE(text.find("registrations: 1\n"), std::string::npos);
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
        Program program({"--target-counts", "--forget-requests", "--log", logFile}, https, dir.str());
        ASSERT_FALSE(program.base.empty());
        for (const char* path : {"/agent", "/floor", "/agent", "/agent?x=1"})
            EXPECT_FALSE(Post(program.base + path, FormBody("RegisterPC", ReportDocument("")), program.options).failed)
                << path;

        const auto [rest, exitCode] = program.stop();
        EXPECT_EQ(exitCode, 0);
        const std::string tls = https ? ", 0 on resumed TLS sessions\n" : "\n";
        EXPECT_NE(rest.find("registrations: 4\n"), std::string::npos) << rest;
        EXPECT_NE(rest.find("requests to /agent: 2" + tls + "requests to /agent?x=1: 1" + tls + "requests to /floor: 1" + tls),
                  std::string::npos)
            << rest;
        const std::string text = FileText(logFile);
        EXPECT_NE(text.find(" #2 POST /floor RegisterPC\n"), std::string::npos) << text;
        EXPECT_NE(text.find(" #4 POST /agent?x=1 RegisterPC\n"), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace lxtest::server
