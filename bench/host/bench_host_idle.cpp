// bench_host_idle [seconds]: starts LXOrvane with two simulated monitors, a connection file and
// a server that refuses, lets it idle (default 30 s), and reads the CPU time of its threads in
// nanoseconds (/proc/PID/task/*/schedstat) and its peak resident memory. The baseline is a
// process that wakes once a second and does nothing else, measured the same way over the same
// spell. Targets: CPU time at most 1.5 times the baseline's, under 20 MB resident. Exit code 1
// when a target is missed.
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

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

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
    lxbench::AgentRoot root;
    const pid_t agent = lxbench::SpawnAgent();
    const pid_t ticker = StartTicker();
    if (agent < 0 || ticker < 0) return 2;

    // Start-up (searches, screens, first tick) is not idle time.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const std::uint64_t agentStart = lxbench::CpuNanoseconds(agent), tickerStart = lxbench::CpuNanoseconds(ticker);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const std::uint64_t agentEnd = lxbench::CpuNanoseconds(agent), tickerEnd = lxbench::CpuNanoseconds(ticker);
    const long agentKb = lxbench::PeakKb(agent), tickerKb = lxbench::PeakKb(ticker);
    const bool alive = kill(agent, 0) == 0 && waitpid(agent, nullptr, WNOHANG) == 0;

    kill(agent, SIGTERM);
    kill(ticker, SIGKILL);
    int status = 0;
    waitpid(agent, &status, 0);
    waitpid(ticker, nullptr, 0);

    const double agentNs = static_cast<double>(agentEnd - agentStart), tickerNs = static_cast<double>(tickerEnd - tickerStart);
    const double ratio = tickerNs > 0 ? agentNs / tickerNs : 0;
    const double agentMb = agentKb / 1024.0;
    std::printf("idle %d s                  %12s %12s\n", seconds, "LXOrvane", "1-Hz ticker");
    std::printf("cpu time (ns)             %12.0f %12.0f\n", agentNs, tickerNs);
    std::printf("cpu time per second (ns)  %12.0f %12.0f\n", agentNs / seconds, tickerNs / seconds);
    std::printf("cpu (%% of a core)         %12.4f %12.4f\n", agentNs / seconds / 1e7, tickerNs / seconds / 1e7);
    std::printf("peak resident MB          %12.1f %12.1f   target < 20\n", agentMb, tickerKb / 1024.0);
    std::printf("ratio LXOrvane / 1-Hz ticker = %.3f (target <= 1.50)%s\n", ratio, ratio > 1.5 ? "  ABOVE TARGET" : "");
    std::printf("agent ran through: %s, exit code %d\n", alive ? "yes" : "no",
                WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return (alive && ratio <= 1.5 && agentMb < 20.0) ? 0 : 1;
}
