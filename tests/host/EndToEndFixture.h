#pragma once
// The end-to-end fixture: the real LXOrvane as a process against the local management server,
// which runs in the test process, over a simulated world of monitors, with a temporary data
// root, lock folder, colour folder and call journal. A row of the suite reads
//
//   World(kThreeMonitors);                          // the monitors LXOrvane will find
//   Server().script("ClientReport", Reply::...);     // replies other than the defaults
//   const pid_t agent = StartAgent();               // Connection.xml points at the server
//   ASSERT_TRUE(WaitForRequests(5));                // or WaitFor(predicate), or RunTicks(n)
//   EXPECT_EQ(Sequence(), ...);                     // what the server saw
//   EXPECT_EQ(StopAgent(agent), 0);                 // SIGTERM, exit code
//   EXPECT_TRUE(Logged("..."));                     // the agent's log; ConfigXml()
//
// Every LX_* variable points below the temporary root for the life of the fixture, so a second
// helper process started from the test (a lock holder) shares the agent's lock folder.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "TempDir.h"
#include "lxtest/server/LocalServer.h"
#include "lxtest/server/Sequence.h"

extern char** environ;

namespace lxtest {

using namespace std::chrono_literals;

// The agent's wait between ticks: one tick of the loop takes at least this long.
constexpr std::chrono::milliseconds kAgentTick{1000};

// Three monitors of different classes, each with its screen.
constexpr const char* kThreeMonitors = R"(<LxSim>
  <Monitor preset="SelfCalibrationG5" serial="10000001" product="PX3301"/>
  <Monitor preset="SelfCalibrationV5" serial="20000002" product="PX3306"/>
  <Monitor preset="SelfCorrectionG5Plus" serial="30000003" product="PX2701"/>
  <Screen monitorSerial="10000001" monitorProduct="PX3301" x="0" y="0" width="3840" height="2160" pixelRatio="2"/>
  <Screen monitorSerial="20000002" monitorProduct="PX3306" x="1920" y="0" width="2560" height="1440"/>
  <Screen monitorSerial="30000003" monitorProduct="PX2701" x="4480" y="0" width="1920" height="1200"/>
</LxSim>
)";

class EndToEndTest : public ::testing::Test {
protected:
    using Clock = std::chrono::steady_clock;
    using Request = server::RecordedRequest;

    EndToEndTest() {
        std::filesystem::create_directories(DataFolder());
        std::filesystem::create_directories(root_ / "lock");
        std::filesystem::create_directories(root_ / "icc");
        World(kThreeMonitors);
    }
    ~EndToEndTest() override {
        for (pid_t pid : started_) {
            if (waitpid(pid, nullptr, WNOHANG) == 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    }

    // ---- the world and the server ----------------------------------------------------------

    // The simulated world (an LX_SIM_CONFIG document) of the agents started from now on.
    void World(const std::string& xml) const { Write(root_ / "world.xml", xml); }

    // Options of the server, before its first use (Server() starts it).
    server::LocalServerOptions& ServerOptions() { return serverOptions_; }
    server::LocalServer& Server() {
        if (!server_) server_ = std::make_unique<server::LocalServer>(serverOptions_);
        return *server_;
    }

    // Connection.xml pointing at the server; StartAgent writes it when no row did.
    void WriteConnection(const std::string& connectionCode = "E2E-CODE", const std::string& group = "EndToEnd") {
        Write(DataFolder() / "Connection.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<Connection Version=\"1\">\n"
              "    <URL>" + Server().url() + "</URL>\n    <ConnectionCode>" + connectionCode +
                  "</ConnectionCode>\n    <GroupName>" + group + "</GroupName>\n    <GroupID>1</GroupID>\n"
                  "</Connection>\n");
    }

    // ---- the agent --------------------------------------------------------------------------

    // Starts LXOrvane in the temporary root; its standard output and error go to agent-<n>.out.
    pid_t StartAgent() {
        if (!std::filesystem::exists(DataFolder() / "Connection.xml")) WriteConnection();
        const std::string out = (root_ / ("agent-" + std::to_string(started_.size() + 1) + ".out")).string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        posix_spawn_file_actions_addchdir_np(&actions, root_.str().c_str());
        char* argv[] = {const_cast<char*>(LX_ORVANE_BINARY), nullptr};
        pid_t pid = -1;
        const int error = posix_spawn(&pid, LX_ORVANE_BINARY, &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(error, 0) << "cannot start " << LX_ORVANE_BINARY;
        if (error != 0) return -1;
        started_.push_back(pid);
        return pid;
    }

    // The exit code; -1 while the process still runs after the limit; 1000 + signal when killed.
    static int WaitExit(pid_t pid, std::chrono::milliseconds limit) {
        const auto end = Clock::now() + limit;
        for (;;) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid)
                return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
            if (Clock::now() > end) return -1;
            std::this_thread::sleep_for(10ms);
        }
    }

    // SIGTERM, then the exit code (see WaitExit).
    static int StopAgent(pid_t pid, std::chrono::milliseconds limit = 10s) {
        kill(pid, SIGTERM);
        return WaitExit(pid, limit);
    }

    // Lets the agent run for at least n ticks of its loop.
    static void RunTicks(int n) { std::this_thread::sleep_for(n * kAgentTick); }

    // ---- what the server saw ----------------------------------------------------------------

    std::vector<Request> Requests() { return Server().recorder().requests(); }
    // The requests as short words (lxtest::server::Sequence).
    std::vector<std::string> Sequence() { return server::Sequence(Requests()); }

    // Until the server has recorded at least n requests.
    bool WaitForRequests(std::size_t n, std::chrono::milliseconds limit = 30s) {
        return Server().recorder().waitForRequests(n, limit);
    }
    // Until the requests the server recorded satisfy the predicate.
    bool WaitFor(const std::function<bool(const std::vector<Request>&)>& done, std::chrono::milliseconds limit = 30s) {
        return Server().recorder().waitFor(done, limit);
    }
    // Until the server has seen `count` requests whose short word (Sequence) is `item`.
    bool WaitForItem(const std::string& item, std::size_t count = 1, std::chrono::milliseconds limit = 30s) {
        return WaitFor([&](const std::vector<Request>& requests) { return Count(requests, item) >= count; }, limit);
    }
    static std::size_t Count(const std::vector<Request>& requests, const std::string& item) {
        std::size_t n = 0;
        for (const Request& r : requests) n += server::SequenceItem(r) == item;
        return n;
    }

    // ---- the agent's files ------------------------------------------------------------------

    std::filesystem::path DataFolder() const { return root_ / "pd" / "DORV" / "Lumivex Orvane"; }
    std::string Log() const { return Read(DataFolder() / "log" / "lx_orvane.log"); }
    std::string ConfigXml() const { return Read(DataFolder() / "config.xml"); }
    // Whether a line of the log holds "[Priority]\t<Tag> text" as given.
    bool Logged(const std::string& priorityAndText) const {
        std::istringstream in(Log());
        for (std::string line; std::getline(in, line);)
            if (line.find(priorityAndText) != std::string::npos) return true;
        return false;
    }
    bool WaitLogged(const std::string& priorityAndText, std::chrono::milliseconds limit = 30s) const {
        const auto end = Clock::now() + limit;
        while (!Logged(priorityAndText)) {
            if (Clock::now() > end) return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }

    static std::string Read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void Write(const std::filesystem::path& path, const std::string& text) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        if (!out) throw std::runtime_error("cannot write " + path.string());
    }

    TempDir root_{"lxe2e"};

private:
    ScopedEnv programData_{"LX_PROGRAMDATA", (root_ / "pd").string()};
    ScopedEnv lockDir_{"LX_LOCK_DIR", (root_ / "lock").string()};
    ScopedEnv colour_{"LX_COLOR_DIRECTORY", (root_ / "icc").string()};
    ScopedEnv world_{"LX_SIM_CONFIG", (root_ / "world.xml").string()};
    ScopedEnv trace_{"LX_SIM_TRACE", (root_ / "trace.txt").string()};
    server::LocalServerOptions serverOptions_;
    std::unique_ptr<server::LocalServer> server_;
    std::vector<pid_t> started_;
};

}  // namespace lxtest
