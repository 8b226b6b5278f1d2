// bench_host_stop [rounds]: starts LXOrvane (two simulated monitors, a connection file, a server
// that refuses) `rounds` times (default 20); each time, once its first tick has run, waits a
// varying part of the second between ticks and sends SIGTERM, then times until the process has
// ended. Targets: every stop ends with exit code 0, median at most 50 ms, longest at most
// 150 ms. Exit code 1 when a target is missed.
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "AgentRun.h"

int main(int argc, char** argv) {
    using Clock = std::chrono::steady_clock;
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    lxbench::AgentRoot root;
    std::vector<double> stopsMs;
    bool allZero = true;
    for (int round = 0; round < rounds; ++round) {
        std::error_code ec;
        std::filesystem::remove(root.log(), ec);
        const pid_t agent = lxbench::SpawnAgent();
        if (agent < 0) return 2;
        // The first tick has run once its exchange failed.
        const auto limit = Clock::now() + std::chrono::seconds(10);
        while (root.logText().find("<RegisterPC> ") == std::string::npos && Clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Somewhere in the second the loop waits before its next tick.
        std::this_thread::sleep_for(std::chrono::milliseconds(37 * round % 900));
        const auto start = Clock::now();
        kill(agent, SIGTERM);
        int status = 0;
        waitpid(agent, &status, 0);
        stopsMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        const bool zero = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        allZero = allZero && zero;
        std::printf("stop %2d: %8.2f ms, %s\n", round + 1, stopsMs.back(), zero ? "exit code 0" : "NOT exit code 0");
    }
    std::vector<double> sorted = stopsMs;
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    const double median = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2, longest = sorted.back();
    std::printf("SIGTERM to exit over %d stops: median %.2f ms (target <= 50)%s, longest %.2f ms (target <= 150)%s\n",
                rounds, median, median > 50 ? "  ABOVE TARGET" : "", longest, longest > 150 ? "  ABOVE TARGET" : "");
    std::printf("every stop with exit code 0: %s\n", allZero ? "yes" : "no");
    return (allZero && median <= 50 && longest <= 150) ? 0 : 1;
}
