#pragma once
// A console reporter that also remembers each benchmark's time per iteration, so a program can
// print how its own code compares with the baseline measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace lxbench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.iterations > 0 && run.run_type == Run::RT_Iteration)
                seconds_[run.run_name.str()].push_back(run.GetAdjustedRealTime());
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Median time per iteration over the repetitions of a benchmark, or 0 when it did not run.
    double Median(const std::string& name) const {
        auto it = seconds_.find(name);
        if (it == seconds_.end() || it->second.empty()) return 0;
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    // Median time of `ours` divided by the median time of `baseline`, or 0 when either is missing.
    double Ratio(const std::string& ours, const std::string& baseline) const {
        double a = Median(ours), b = Median(baseline);
        if (a <= 0 || b <= 0) return 0;
        return a / b;
    }
    void PrintRatio(const std::string& ours, const std::string& baseline, double target) const {
        double r = Ratio(ours, baseline);
        std::printf("ratio %s / %s = %.3f (target <= %.2f)%s\n", ours.c_str(), baseline.c_str(), r, target,
                    r > target ? "  ABOVE TARGET" : "");
    }

private:
    std::map<std::string, std::vector<double>> seconds_;
};

// Runs the registered benchmarks with a RatioReporter and hands it to `report`. Unless the
// command line says otherwise, every benchmark runs three times, the repetitions of all of them
// interleaved in random order, so that a ratio compares medians measured side by side.
template <typename Report>
int RunWithRatios(int argc, char** argv, Report report) {
    std::vector<char*> args(argv, argv + argc);
    bool repetitions = false, interleaving = false;
    for (char* a : args) {
        repetitions = repetitions || std::strncmp(a, "--benchmark_repetitions", 23) == 0;
        interleaving = interleaving || std::strncmp(a, "--benchmark_enable_random_interleaving", 38) == 0;
    }
    static char kRepetitions[] = "--benchmark_repetitions=3";
    static char kInterleaving[] = "--benchmark_enable_random_interleaving=true";
    if (!repetitions) args.push_back(kRepetitions);
    if (!interleaving) args.push_back(kInterleaving);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    report(reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace lxbench
