// bench_host_idle [seconds]: starts LXOrvane with two, then eight simulated monitors that each
// hold a stored monitor-information document and sit on a screen of their own, a temporary
// profile folder, a connection file and a server that refuses; once the first tick has made and
// applied their profiles, lets it idle (default 30 s; the sub-polling checks the colour modes
// every second), and reads the CPU time of its threads in nanoseconds (/proc/PID/task/*/schedstat)
// and its peak resident memory. The baseline is a process that wakes once a second and does
// nothing else, measured the same way over the same spell. Targets: under 0.2 % of one core and
// under 20 MB resident (the ratio to the baseline is printed beside them). Exit code 1 when a
// target is missed.
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "AgentRun.h"

namespace {

// The baseline: a child that wakes on every whole second of the monotonic clock.
pid_t StartTicker() {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    timespec next {};
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (;;) {
        ++next.tv_sec;
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
}

// One idle spell at `monitors` monitors; false when a target is missed or the run went wrong.
bool Idle(int monitors, int seconds) {
    lxbench::AgentRoot root;
    if (!root.storeDocuments(monitors)) {
        std::printf("%d monitors: no stored documents\n", monitors);
        return false;
    }
    const pid_t agent = lxbench::SpawnAgent();
    const pid_t ticker = StartTicker();
    if (agent < 0 || ticker < 0) return false;

    // Start-up (searches, screens, the first tick with its profiles) is not idle time.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20 + 5 * monitors);
    while (root.applied() < monitors && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const int applied = root.applied();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const std::uint64_t agentStart = lxbench::CpuNanoseconds(agent), tickerStart = lxbench::CpuNanoseconds(ticker);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const std::uint64_t agentEnd = lxbench::CpuNanoseconds(agent), tickerEnd = lxbench::CpuNanoseconds(ticker);
    const long agentKb = lxbench::PeakKb(agent), tickerKb = lxbench::PeakKb(ticker);
    const bool alive = kill(agent, 0) == 0 && waitpid(agent, nullptr, WNOHANG) == 0;

    kill(agent, SIGTERM);
    kill(ticker, SIGKILL);
    const int exitCode = lxbench::Wait(agent).exitCode;
    lxbench::Wait(ticker);

    const double agentNs = static_cast<double>(agentEnd - agentStart), tickerNs = static_cast<double>(tickerEnd - tickerStart);
    const double ratio = tickerNs > 0 ? agentNs / tickerNs : 0;
    const double agentMb = agentKb / 1024.0;
    const double agentCore = agentNs / seconds / 1e7;
    std::printf("%d monitors, idle %d s      %12s %12s\n", monitors, seconds, "LXOrvane", "1-Hz ticker");
    std::printf("cpu time (ns)             %12.0f %12.0f\n", agentNs, tickerNs);
    std::printf("cpu time per second (ns)  %12.0f %12.0f\n", agentNs / seconds, tickerNs / seconds);
    std::printf("cpu (%% of a core)         %12.4f %12.4f   target < 0.2\n", agentCore, tickerNs / seconds / 1e7);
    std::printf("peak resident MB          %12.1f %12.1f   target < 20\n", agentMb, tickerKb / 1024.0);
    std::printf("ratio LXOrvane / 1-Hz ticker = %.3f%s\n", ratio,
                agentCore >= 0.2 || agentMb >= 20.0 ? "  ABOVE TARGET" : "");
    std::printf("profiles applied on the first tick: %d of %d monitors\n", applied, monitors);
    std::printf("agent ran through: %s, exit code %d\n\n", alive ? "yes" : "no", exitCode);
    std::fflush(stdout);
    return alive && applied == monitors && agentCore < 0.2 && agentMb < 20.0;
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    bool met = true;
    for (int monitors : {2, 8}) met = Idle(monitors, seconds) && met;
    return met ? 0 : 1;
}
