// lx_monitor_probe over a configured world of a flat KV1101, a G5 PX3301 and a G5PlusFlat PX3304
// with a sensor: three colour-mode settings applied to each, the simulator's trace of what was
// set, and the PX3304's calibration records, against the goldens in tests/data/device.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <Poco/Pipe.h>
#include <Poco/PipeStream.h>
#include <Poco/Process.h>
#include <Poco/StreamCopier.h>

#include "TempDir.h"

namespace lxtest {
namespace {

// Read in binary so that the output and goldens compare byte for byte.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct ProbeRun {
    // Stays -1 until the process has been waited on.
    int exit = -1;
    std::string out;
};

ProbeRun Probe(const std::vector<std::string>& args, const std::filesystem::path& trace) {
    Poco::Process::Env env;
    // The child gets the simulated world from LX_SIM_CONFIG and writes its call trace to
    // LX_SIM_TRACE.
    env["LX_SIM_CONFIG"] = DataFile("device/probe-world.xml").string();
    env["LX_SIM_TRACE"] = trace.string();
    Poco::Pipe out;
    // Only stdout is piped. Stdin and stderr are passed as null.
    Poco::ProcessHandle handle = Poco::Process::launch(LX_MONITOR_PROBE, args, ".", nullptr, &out, nullptr, env);
    Poco::PipeInputStream stream(out);
    ProbeRun run;
    // All output is read before wait(), so a child that fills the pipe cannot block while the
    // parent waits for it to exit.
    Poco::StreamCopier::copyToString(stream, run.out);
    run.exit = handle.wait();
    return run;
}

// The trace lines of the calls that set something, in order.
std::string SetCalls(const std::filesystem::path& trace) {
    std::istringstream in(ReadFile(trace));
    std::string kept;
    // rfind with position 0 only matches at the start, so this keeps lines that begin with
    // "VoCtrlSet".
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VoCtrlSet", 0) == 0) kept += line + "\n";
    return kept;
}

TEST(ProbeEndToEnd, SettingsAppliedAndRecordsPrintedAsTheGoldens) {
    TempDir dir;
    const std::filesystem::path trace = dir / "trace.txt";
    std::vector<std::string> args;
    const struct {
        const char* serial;
        const char* product;
    } monitors[] = {{"30000001", "KV1101"}, {"30000002", "PX3301"}, {"30000003", "PX3304"}};
    // One probe run gets nine apply commands, three settings for each of three monitors, followed
    // by one records command.
    for (const auto& m : monitors)
        for (const char* setting : {"candela", "percent", "temperature"}) {
            // "--" separates commands and is never put before the first one.
            if (!args.empty()) args.push_back("--");
            args.insert(args.end(), {"apply", m.serial, m.product,
                                     DataFile(std::string("device/setting-") + setting + ".xml").string()});
            // The temperature setting is followed by "hlg" for the PX3301 and PX3304, but not for
            // the KV1101.
            if (std::string(setting) == "temperature" && std::string(m.product) != "KV1101") args.push_back("hlg");
        }
    args.insert(args.end(), {"--", "records", "30000003", "PX3304"});

    const ProbeRun run = Probe(args, trace);
    EXPECT_EQ(run.exit, 0) << run.out;
    EXPECT_EQ(run.out, ReadFile(DataFile("device/probe-output.txt")));
    // Only the setting calls of the trace are compared, in order.
    EXPECT_EQ(SetCalls(trace), ReadFile(DataFile("device/probe-set-calls.txt")));
}

TEST(ProbeEndToEnd, AFailedStatusOrBadCommandEndsWithOne) {
    TempDir dir;
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* line;
    } cases[] = {
        {"unknown monitor", {"records", "99999999", "PX3304"}, "no control class for PX3304(99999999)"},
        {"correlation of a G5", {"records", "30000002", "PX3301"}, "getCorrelationInfo: 0x80000007"},
        {"unreadable setting", {"apply", "30000001", "KV1101", (dir / "missing.xml").string()}, "unreadable"},
        {"unknown command", {"records", "30000003", "PX3304", "--", "calibrate"}, "unknown command: calibrate"},
        {"empty command", {"records", "30000003", "PX3304", "--"}, "empty command"},
    };
    for (const Case& c : cases) {
        // Every case writes to the same trace path; only the exit code and the output are checked.
        const ProbeRun run = Probe(c.args, dir / "trace.txt");
        EXPECT_EQ(run.exit, 1) << c.name;
        // The output is printed on failure, beside the case name.
        EXPECT_NE(run.out.find(c.line), std::string::npos) << c.name << "\n" << run.out;
    }
}

}  // namespace
}  // namespace lxtest
