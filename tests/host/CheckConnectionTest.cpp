// The connectability check end to end, as a set-up program makes it: the lx_check_connection
// probe (built against the exported headers and liblx_orvane alone) against the real
// lx_local_server program, each a process of its own.
#include <signal.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <Poco/PipeStream.h>
#include <Poco/Process.h>

#include <gtest/gtest.h>

#include "TempDir.h"

namespace lxtest {
namespace {

// Reads the whole file as one string; if the file cannot be opened, nothing is inserted and the
// result is empty.
std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Counts matches, including overlapping ones, because each search restarts one character past the
// last match; for example, "aaa" holds "aa" twice.
int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::string::size_type at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// lx_local_server as a process, stopped with SIGTERM.
class ServerProcess {
public:
    // Appends the log option (and, for HTTPS, the certificate directory) to the given arguments.
    // It then launches the server with its stdout piped back and reads two things from that pipe:
    // the first line as the port, and, for HTTPS, a line starting "certificate ", whose remainder
    // after those 12 characters is kept.
    ServerProcess(const TempDir& dir, const std::string& name, std::vector<std::string> args, bool https)
        : log_(dir / (name + ".log")) {
        args.push_back("--log");
        args.push_back(log_.string());
        if (https) {
            args.push_back("--https");
            args.push_back("--cert-dir");
            args.push_back((dir / name).string());
            // The certificate directory already exists when the server starts.
            std::filesystem::create_directories(dir / name);
        }
        Poco::Pipe out;
        handle_ = std::make_unique<Poco::ProcessHandle>(
            Poco::Process::launch(LX_LOCAL_SERVER_PROGRAM, args, nullptr, &out, nullptr));
        stdout_ = std::make_unique<Poco::PipeInputStream>(out);
        std::string line;
        // If the server prints nothing, port_ stays empty, started() reports false and the URL has
        // no port.
        if (std::getline(*stdout_, line)) port_ = line;
        if (https && std::getline(*stdout_, line) && line.rfind("certificate ", 0) == 0) certificate_ = line.substr(12);
        url_ = std::string(https ? "https" : "http") + "://127.0.0.1:" + port_ + "/agent";
    }
    ~ServerProcess() { stop(); }

    const std::string& url() const { return url_; }
    const std::string& certificate() const { return certificate_; }
    bool started() const { return !port_.empty(); }
    // Stops the server; its request log.
    std::string stop() {
        if (handle_) {
            ::kill(handle_->id(), SIGTERM);
            // Reads the pipe to its end before waiting, so the exit is not held up by unread
            // output.
            std::string rest(std::istreambuf_iterator<char>(*stdout_), {});
            handle_->wait();
            handle_.reset();
        }
        // The log is read even when the server was already stopped; the destructor's second call
        // then only rereads it.
        return Read(log_);
    }

private:
    std::filesystem::path log_;
    std::unique_ptr<Poco::ProcessHandle> handle_;
    std::unique_ptr<Poco::PipeInputStream> stdout_;
    std::string port_, certificate_, url_;
};

struct ProbeRun {
    int exitCode = -1;
    std::string out;
};

// Reads all of the probe's stdout until the pipe closes, and only then waits for its exit code.
ProbeRun Probe(const std::vector<std::string>& args) {
    Poco::Pipe out;
    Poco::ProcessHandle handle = Poco::Process::launch(LX_CHECK_CONNECTION_PROGRAM, args, nullptr, &out, nullptr);
    Poco::PipeInputStream stream(out);
    ProbeRun run;
    run.out.assign(std::istreambuf_iterator<char>(stream), {});
    run.exitCode = handle.wait();
    return run;
}

class CheckConnectionTest : public ::testing::Test {
protected:
    // The agent library's log, under the program-data directory that LX_PROGRAMDATA points into
    // the temporary root.
    std::string AgentLog() const { return Read(root_ / "pd" / "DORV" / "Lumivex Orvane" / "log" / "lx_orvane.log"); }

    // Declared before the ScopedEnv members built from its paths, so it is constructed first.
    TempDir root_{"lxcheck"};

private:
    // Launched processes take these variables, which place their program data, lock directory and
    // colour directory inside the temporary root.
    ScopedEnv programData_{"LX_PROGRAMDATA", (root_ / "pd").string()};
    ScopedEnv lockDir_{"LX_LOCK_DIR", root_.str()};
    ScopedEnv colour_{"LX_COLOR_DIRECTORY", (root_ / "icc").string()};
};

TEST_F(CheckConnectionTest, PrintsTheStatusOfEachServer) {
    ServerProcess http(root_, "http", {}, false);
    ServerProcess https(root_, "https", {}, true);
    // With "--connectability 0" the server answers that it is not connectable, which the probe
    // prints as "1 NotConnectable".
    ServerProcess refusing(root_, "refusing", {"--connectability", "0"}, false);
    ASSERT_TRUE(http.started() && https.started() && refusing.started());
    // Without the certificate line, the trusted HTTPS case would have nothing to pass.
    ASSERT_NE(https.certificate(), "");

    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {"http", {http.url(), "--code", "C-http", "--timeout", "5"}, "0 Connectable\n"},
        {"https with the certificate", {https.url(), "--certificate", https.certificate(), "--code", "C-https"},
         "0 Connectable\n"},
        {"https without it", {https.url(), "--code", "C-untrusted"}, "7 NetworkError\n"},
        {"https unverified", {https.url(), "--no-verify", "--code", "C-unverified"}, "0 Connectable\n"},
        {"refusing server", {refusing.url(), "--code", "C-refused"}, "1 NotConnectable\n"},
    };
    // Every case expects exit code 0, even the failing ones; the outcome shows only in the printed
    // "<code> <name>" line.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProbeRun run = Probe(c.args);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, c.out);
    }

    // One request per check that reached the server, carrying the given code.
    const std::string httpLog = http.stop();
    EXPECT_EQ(Count(httpLog, " CheckConnectability"), 1) << httpLog;
    EXPECT_EQ(Count(httpLog, " CheckConnectability ConnectionCode=C-http\n"), 1) << httpLog;
    const std::string httpsLog = https.stop();
    // The untrusted check fails before its request reaches the server, so the HTTPS log holds two
    // checks, C-https and C-unverified, not three.
    EXPECT_EQ(Count(httpsLog, " CheckConnectability"), 2) << httpsLog;
    EXPECT_EQ(Count(httpsLog, "ConnectionCode=C-https\n"), 1) << httpsLog;
    EXPECT_EQ(Count(httpsLog, "ConnectionCode=C-unverified\n"), 1) << httpsLog;
    EXPECT_EQ(Count(refusing.stop(), " CheckConnectability ConnectionCode=C-refused\n"), 1);

    // The checks wrote to the agent's log.
    const std::string log = AgentLog();
    // All five cases start and end a check in the agent's log, including the network error and the
    // refusal.
    EXPECT_EQ(Count(log, "<ConnectabilityChecker> Start checking."), 5) << log;
    EXPECT_EQ(Count(log, "<ConnectabilityChecker> End checking."), 5);
}

// Each bad command line exits with 2, unlike the 0 of every real check: no arguments, no URL, a
// bad proxy, a non-numeric timeout, or an unknown option.
TEST_F(CheckConnectionTest, RefusesABadCommandLine) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {}, {"--code", "C"}, {"http://127.0.0.1:1/", "--proxy", "nohost"}, {"http://127.0.0.1:1/", "--timeout", "x"},
             {"http://127.0.0.1:1/", "--what"}}) {
        EXPECT_EQ(Probe(args).exitCode, 2);
    }
}

}  // namespace
}  // namespace lxtest
