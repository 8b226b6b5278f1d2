// bench_sub_polling: one sub-polling tick in process (the monitor list, the colour-mode check on
// every tick, the profile and signal checks every 60th, as the default intervals say) over 2, 8
// and 32 simulated monitors, each on a screen of its own, half of them of the fine-contrast kind
// and half with a mode interface. After the first tick, which finds them all new, no monitor
// changes, so each tick makes the same device calls per monitor. The baseline is the tick at 2
// monitors in the same run, times N / 2: a tick linear in the monitors gives 1.0 (target <= 1.3).
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "RatioReporter.h"
#include "base/AgentSettings.h"
#include "device/EnumerateMonitors.h"
#include "exchange/SubPollingTask.h"
#include "lxsim/Control.h"
#include "torve/Torve.h"

namespace {

constexpr size_t kJournalBound = 200000;  // calls the simulator keeps in memory

std::string MonitorSet(int count) {
    std::string xml = "<LxSim>";
    for (int i = 0; i < count; ++i) {
        const std::string serial = std::to_string(40000000 + i), product = "PX3" + std::to_string(100 + i);
        xml += "<Monitor preset=\"" + std::string(i % 2 ? "SelfCalibrationV5" : "SelfCalibrationG5") +
               "\" serial=\"" + serial + "\" product=\"" + product + "\"/>";
        xml += "<Screen monitorSerial=\"" + serial + "\" monitorProduct=\"" + product + "\" x=\"" +
               std::to_string(1920 * i) + "\"/>";
    }
    return xml + "</LxSim>";
}

void BM_SubPollingTick(benchmark::State& state) {
    const int monitors = static_cast<int>(state.range(0));
    lxsim::World::reset();
    std::string error;
    if (!lxsim::World::loadConfigText(MonitorSet(monitors), &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    if (lx::orvane::EnumerateMonitors(true).size() != static_cast<size_t>(monitors)) {
        state.SkipWithError("the simulated monitors were not all found");
        return;
    }
    lx::orvane::SubPollingTask task;
    task.run();  // every monitor is new: not part of the steady tick
    // The simulator's in-memory journal fills up to its bound before the ticks are timed, as in
    // an agent that has run for a while, so that no count pays more of its filling than another.
    lxsim::World::clearJournal();
    task.run();
    const size_t calls = std::max<size_t>(1, lxsim::World::journal().size());
    for (size_t made = calls; made < kJournalBound + calls; made += calls) task.run();
    for (auto _ : state) task.run();
}
BENCHMARK(BM_SubPollingTick)->Arg(2)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

// The temporary data root the agent's files and locks go to.
struct Root {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("lx-bench-sub-polling-" + std::to_string(getpid()));
    Root() {
        std::filesystem::create_directories(path / "lock");
        std::filesystem::create_directories(path / "icc");
        setenv("LX_PROGRAMDATA", path.c_str(), 1);
        setenv("LX_LOCK_DIR", (path / "lock").c_str(), 1);
        setenv("LX_COLOR_DIRECTORY", (path / "icc").c_str(), 1);
    }
    ~Root() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

}  // namespace

int main(int argc, char** argv) {
    const Root root;
    TRVInit();
    const int status = lxbench::RunWithRatios(argc, argv, [](const lxbench::RatioReporter& r) {
        const double two = r.Median("BM_SubPollingTick/2");
        for (int n : {8, 32}) {
            const double ratio = two > 0 ? r.Median("BM_SubPollingTick/" + std::to_string(n)) / (two * n / 2) : 0;
            std::printf("ratio BM_SubPollingTick/%d / (BM_SubPollingTick/2 x %d) = %.3f (target <= 1.30)%s\n", n,
                        n / 2, ratio, ratio > 1.3 ? "  ABOVE TARGET" : "");
        }
    });
    TRVRelease();
    return status;
}
