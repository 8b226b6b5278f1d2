// bench_host_stop [rounds]: the time from SIGTERM to the end of LXOrvane, `rounds` stops
// (default 20) in each of three moments, each stop in a fresh agent process:
//   - between ticks: two simulated monitors and a server that refuses; once the first tick has
//     run, a varying part of the second between ticks goes by before the signal;
//   - during an exchange: the local server (in this process) reads the agent's registration and
//     never answers; the signal comes once the server holds the request;
//   - during the first tick's profile pass: eight monitors that each hold a stored document, so
//     the first tick makes and applies profiles for each; the signal comes once the log says the
//     first monitor's profiles are being made (the monitors already applied at the end are
//     printed, fewer than eight when the pass was cut short).
// Targets for every moment: every stop ends with exit code 0, median at most 50 ms, longest at
// most 150 ms. Exit code 1 when a target is missed.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "AgentRun.h"
#include "lxtest/server/LocalServer.h"

namespace {

using Clock = std::chrono::steady_clock;

bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds bound) {
    const auto limit = Clock::now() + bound;
    while (!condition()) {
        if (Clock::now() >= limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// One moment to stop in: prepares the root and a round's server, and waits until the agent
// is there (false when it never gets there).
struct Moment {
    const char* name;
    int monitors;  // with stored documents; 0: the root's two plain monitors
    bool stalledServer;
    std::function<bool(const lxbench::AgentRoot&, lxtest::server::LocalServer*, int round)> reached;
};

bool Stops(const Moment& moment, int rounds) {
    lxbench::AgentRoot root;
    if (moment.monitors > 0 && !root.storeDocuments(moment.monitors)) {
        std::printf("%s: no stored documents\n", moment.name);
        return false;
    }
    std::vector<double> stopsMs;
    bool allZero = true, allReached = true;
    int appliedTotal = 0;
    for (int round = 0; round < rounds; ++round) {
        std::error_code ec;
        std::filesystem::remove(root.log(), ec);
        // Each round's agent finds the profile folder as the first found it.
        for (const auto& entry : std::filesystem::directory_iterator(root.profiles(), ec))
            std::filesystem::remove_all(entry.path(), ec);
        // A server of its own each round: a stalled request holds one of its threads until it stops.
        std::optional<lxtest::server::LocalServer> server;
        if (moment.stalledServer) {
            server.emplace();
            server->setDefault("RegisterPC", lxtest::server::Reply::Stall());
            root.setServer(server->url());
        }
        const pid_t agent = lxbench::SpawnAgent();
        if (agent < 0) return false;
        const bool reached = moment.reached(root, server ? &*server : nullptr, round);
        allReached = allReached && reached;
        const auto start = Clock::now();
        kill(agent, SIGTERM);
        const int exitCode = lxbench::Wait(agent).exitCode;
        stopsMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        const int applied = root.applied();
        appliedTotal += applied;
        if (server) server->stop();
        allZero = allZero && exitCode == 0;
        std::printf("%s, stop %2d: %8.2f ms, %s%s", moment.name, round + 1, stopsMs.back(),
                    exitCode == 0 ? "exit code 0" : "NOT exit code 0", reached ? "" : ", the moment never came");
        if (moment.monitors > 0) std::printf(", %d of %d profiles applied", applied, moment.monitors);
        std::printf("\n");
    }
    std::vector<double> sorted = stopsMs;
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    const double median = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2, longest = sorted.back();
    std::printf("%s: SIGTERM to exit over %d stops: median %.2f ms (target <= 50)%s, longest %.2f ms (target <= 150)%s\n",
                moment.name, rounds, median, median > 50 ? "  ABOVE TARGET" : "", longest,
                longest > 150 ? "  ABOVE TARGET" : "");
    std::printf("%s: every stop with exit code 0: %s", moment.name, allZero ? "yes" : "no");
    if (moment.monitors > 0)
        std::printf(", profiles applied before the end: %.1f of %d a stop", static_cast<double>(appliedTotal) / rounds,
                    moment.monitors);
    std::printf("\n\n");
    std::fflush(stdout);
    return allZero && allReached && median <= 50 && longest <= 150;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const auto bound = std::chrono::seconds(20);
    const Moment moments[] = {
        {"between ticks", 0, false,
         [&](const lxbench::AgentRoot& root, lxtest::server::LocalServer*, int round) {
             // The first tick has run once its exchange failed; then somewhere in the second the
             // loop waits before its next tick.
             const bool ran = WaitFor([&] { return root.count("<RegisterPC> ") > 0; }, bound);
             std::this_thread::sleep_for(std::chrono::milliseconds(37 * round % 900));
             return ran;
         }},
        {"during an exchange", 0, true,
         [&](const lxbench::AgentRoot&, lxtest::server::LocalServer* server, int) {
             return server->recorder().waitForRequests(1, bound);
         }},
        {"during the profile pass", 8, false,
         [&](const lxbench::AgentRoot& root, lxtest::server::LocalServer*, int) {
             return WaitFor([&] { return root.count(" Create profiles.") > 0; }, bound);
         }},
    };
    bool met = true;
    for (const Moment& moment : moments) met = Stops(moment, rounds) && met;
    return met ? 0 : 1;
}
