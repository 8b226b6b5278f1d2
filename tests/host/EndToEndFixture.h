#pragma once
// The end-to-end fixture: the real LXOrvane as a process against the local management server,
// which runs in the test process, over a simulated world of monitors, with a temporary data
// root, lock folder, colour folder and call journal. A row of the suite reads
//
//   World(ThreeMonitors());                         // the monitors LXOrvane will find
//   Server().script("ClientReport", Reply::...);     // replies other than the defaults
//   const pid_t agent = StartAgent();               // Connection.xml points at the server
//   ASSERT_TRUE(WaitForRequests(5));                // or WaitFor(predicate), or RunTicks(n)
//   EXPECT_EQ(Sequence(), ...);                     // what the server saw
//   EXPECT_EQ(StopAgent(agent), 0);                 // SIGTERM, exit code
//   EXPECT_TRUE(Logged("..."));                     // the agent's log; ConfigXml()
//
// Every LX_* variable points below the temporary root for the life of the fixture, so a second
// helper process started from the test (a lock holder) shares the agent's lock folder.
#include <signal.h>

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

#include "AgentEnvironment.h"
#include "ChildProcess.h"
#include "TempDir.h"
#include "lxtest/server/LocalServer.h"
#include "lxtest/server/Sequence.h"

namespace lxtest {

using namespace std::chrono_literals;

// The agent's wait between ticks: one tick of the loop takes at least this long.
constexpr std::chrono::milliseconds kAgentTick{1000};

// The whole file; "" when it cannot be read.
inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Three monitors of different classes, each with its screen (the demo's world as well).
inline std::string ThreeMonitors() { return ReadText(DataFile("host/three-monitors.xml")); }

// One flat model (KV1101, serial 40000004) with its screen.
inline std::string OneFlatMonitor() {
    return "<LxSim>\n"
           "  <Monitor preset=\"KVFlatSingle\" serial=\"40000004\" product=\"KV1101\"/>\n"
           "  <Screen monitorSerial=\"40000004\" monitorProduct=\"KV1101\" x=\"0\" y=\"0\" width=\"1920\" "
           "height=\"1080\"/>\n"
           "</LxSim>\n";
}

class EndToEndTest : public ::testing::Test {
protected:
    using Clock = std::chrono::steady_clock;
    using Request = server::RecordedRequest;

    EndToEndTest() {
        std::filesystem::create_directories(DataFolder());
        World(ThreeMonitors());
    }
    ~EndToEndTest() override { KillRemaining(started_); }

    // ---- the world and the server ----------------------------------------------------------

    // The simulated world (an LX_SIM_CONFIG document) of the agents started from now on.
    void World(const std::string& xml) const { Write(root_ / "sim.xml", xml); }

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
        const pid_t pid = SpawnProgram(LX_ORVANE_BINARY, out, true, root_.str());
        EXPECT_GT(pid, 0) << "cannot start " << LX_ORVANE_BINARY;
        if (pid > 0) started_.push_back(pid);
        return pid;
    }

    // SIGTERM, then the exit code (lxtest::WaitExit).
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
    std::string Log() const { return ReadText(DataFolder() / "log" / "lx_orvane.log"); }
    std::string ConfigXml() const { return ReadText(DataFolder() / "config.xml"); }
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

    static void Write(const std::filesystem::path& path, const std::string& text) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        if (!out) throw std::runtime_error("cannot write " + path.string());
    }

    TempDir root_{"lxe2e"};

private:
    AgentEnvironment environment_{root_.path()};
    server::LocalServerOptions serverOptions_;
    std::unique_ptr<server::LocalServer> server_;
    std::vector<pid_t> started_;
};

}  // namespace lxtest
