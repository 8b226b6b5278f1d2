#pragma once
// What the host benchmarks share: a temporary data root with a connection file (by default a
// server that refuses) and two simulated monitors, the environment pointing at it, and starting
// LXOrvane.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Process.h"
#include "StoredWorld.h"

namespace lxbench {

class AgentRoot {
public:
    AgentRoot() {
        char pattern[] = "/tmp/lxbench-XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        root_ = pattern;
        std::filesystem::create_directories(data());
        setServer("http://127.0.0.1:9/");
        std::ofstream(root_ / "sim.xml")
            << "<LxSim>\n"
               "  <Monitor preset=\"SelfCalibrationG5\" serial=\"11111111\" product=\"PX3301\"/>\n"
               "  <Monitor preset=\"SelfCalibrationV5\" serial=\"22222222\" product=\"PX3306\"/>\n"
               "  <Screen monitorSerial=\"11111111\" monitorProduct=\"PX3301\"/>\n"
               "  <Screen monitorSerial=\"22222222\" monitorProduct=\"PX3306\" x=\"1920\"/>\n"
               "</LxSim>\n";
        setenv("LX_PROGRAMDATA", root_.c_str(), 1);
        setenv("LX_LOCK_DIR", root_.c_str(), 1);
        setenv("LX_SIM_CONFIG", (root_ / "sim.xml").c_str(), 1);
        setenv("LX_COLOR_DIRECTORY", profiles().c_str(), 1);
    }
    ~AgentRoot() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    AgentRoot(const AgentRoot&) = delete;
    AgentRoot& operator=(const AgentRoot&) = delete;

    // The server the connection file names.
    void setServer(const std::string& url) {
        std::ofstream(data() / "Connection.xml") << "<Connection Version=\"1\"><URL>" << url
                                                 << "</URL><ConnectionCode>bench</ConnectionCode></Connection>\n";
    }
    // Puts `monitors` monitors in the world, each with a stored document (made by the agent's own
    // writer, in process) and a screen of its own, and gives the agent a profile folder; false
    // when a document cannot be made.
    bool storeDocuments(int monitors) {
        const std::string world = StoredWorld(monitors, root_ / "stores", true);
        std::filesystem::create_directories(profiles());
        std::ofstream out(root_ / "sim.xml");
        out << world;
        out.close();
        return !world.empty() && out.good();
    }
    // The monitors whose profile the agent has applied, by its log.
    int applied() const { return count(") Apply: "); }
    // How often a text occurs in the agent's log.
    int count(const std::string& text) const {
        const std::string log = logText();
        int n = 0;
        for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    }

    // The profile folder (LX_COLOR_DIRECTORY).
    std::filesystem::path profiles() const { return root_ / "icc"; }
    std::filesystem::path data() const { return root_ / "DORV" / "Lumivex Orvane"; }
    std::filesystem::path log() const { return data() / "log" / "lx_orvane.log"; }
    std::string logText() const {
        std::ifstream in(log());
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    std::filesystem::path root_;
};

inline pid_t SpawnAgent() { return Spawn({LX_ORVANE_BINARY}); }

}  // namespace lxbench
