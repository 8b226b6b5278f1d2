#pragma once
// A console reporter that also remembers each benchmark's time per iteration, so a program can
// print how its own code compares with the baseline measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace lxbench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.iterations > 0 && run.run_type == Run::RT_Iteration)
                seconds_[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Time of `ours` divided by the time of `baseline`, or 0 when either is missing.
    double Ratio(const std::string& ours, const std::string& baseline) const {
        auto a = seconds_.find(ours), b = seconds_.find(baseline);
        if (a == seconds_.end() || b == seconds_.end() || b->second <= 0) return 0;
        return a->second / b->second;
    }
    void PrintRatio(const std::string& ours, const std::string& baseline, double target) const {
        double r = Ratio(ours, baseline);
        std::printf("ratio %s / %s = %.3f (target <= %.2f)%s\n", ours.c_str(), baseline.c_str(), r, target,
                    r > target ? "  ABOVE TARGET" : "");
    }

private:
    std::map<std::string, double> seconds_;
};

// Runs the registered benchmarks with a RatioReporter and hands it to `report`.
template <typename Report>
int RunWithRatios(int argc, char** argv, Report report) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    report(reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace lxbench
