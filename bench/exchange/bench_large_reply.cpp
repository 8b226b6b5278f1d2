// bench_large_reply [megabytes]: the agent's peak resident memory over one report round (the PC
// report and one monitor report) whose two replies are each a document of that many megabytes
// (10 by default), sent plain and gzip-compressed by the local server in a process of its own.
// A last variant answers the monitor report with a command set near the reply bound: eight
// AssetInfo records of 7 MB each, each with other texts, for a monitor with a stored document
// (the set runs, writes the document eight times and sends its own report).
// Each variant runs in a fresh agent process: its resident size once set up is the idle figure,
// and the peak above it is printed beside the decoded reply size. Target: at most 3x.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "device/EnumerateMonitors.h"
#include "device/MonitorControl.h"
#include "exchange/ReportTasks.h"
#include "lxsim/Control.h"
#include "lxtest/server/LocalServer.h"
#include "base/AgentSettings.h"
#include "base/ConnectionFiles.h"
#include "torve/Torve.h"

namespace {

const char* const kSerial = "40000000";
const char* const kProduct = "PX3310";
// Eight such records make a reply just under the 64 MiB bound.
const std::size_t kAssetRecordBytes = std::size_t{7} << 20;

// A reply document of about `bytes` bytes: a good ClientReport reply whose value carries one
// large element the agent does not use, as a monitor configuration carries its data. Its
// content is text ("text": one text node, as profile or table data would be) or 64-byte
// elements ("elements": one node per line, the densest document shape).
std::string LargeReply(const std::string& type, std::size_t bytes, bool elements) {
    std::string filler;
    filler.reserve(bytes);
    const std::string line = elements ? "<Line>0123456789abcdef0123456789abcdef0123456789abcdef</Line>\n"
                                      : "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcde\n";
    while (filler.size() + line.size() < bytes) filler += line;
    return lxtest::server::ReplyDocument("ClientReport").type(type).value("<Padding>" + filler + "</Padding>").str();
}

// A "CommandSetB" reply of eight AssetInfo records of about `recordBytes` bytes each, their eight
// texts filled with lines that differ from record to record (so that each record changes the
// stored document).
std::string CommandSetReply(const std::string& serial, const std::string& product, std::size_t recordBytes) {
    std::vector<lxtest::server::CommandRecord> records;
    for (int r = 0; r < 8; ++r) {
        std::vector<std::string> assets;
        for (int a = 0; a < 8; ++a) {
            std::string text;
            text.reserve(recordBytes / 8);
            const std::string line = "record " + std::to_string(r) + " asset " + std::to_string(a) +
                                     " 0123456789abcdef0123456789abcdef0123456789\n";
            while (text.size() + line.size() < recordBytes / 8) text += line;
            assets.push_back(std::move(text));
        }
        records.emplace_back("2", "asset-" + std::to_string(r), lxtest::server::AssetInfoXml(assets));
    }
    return lxtest::server::CommandSetReply("CommandSetB", serial, product, records);
}

// Kilobytes of a /proc/self/status field ("VmRSS", "VmHWM").
long StatusKiB(const std::string& field) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
    }
    return -1;
}

// Serves until its parent closes the pipe; writes the port first.
[[noreturn]] void Serve(std::size_t bytes, int portOut, int stopIn) {
    lxtest::server::LocalServer server;
    // By target: "/<shape>/<encoding>".
    const std::string replies[2][2] = {{LargeReply("PCInfo", bytes, false), LargeReply("Other", bytes, false)},
                                       {LargeReply("PCInfo", bytes, true), LargeReply("Other", bytes, true)}};
    const std::string smallPCInfo = LargeReply("PCInfo", 1024, false);
    const std::string commandSet = CommandSetReply(kSerial, kProduct, kAssetRecordBytes);
    server.setResponder([&](const lxtest::server::RecordedRequest& request) {
        using lxtest::server::Reply;
        if (request.target.rfind("/commandset", 0) == 0) {
            const std::string type = request.reportType();
            if (type == "PCInfo") return Reply::Xml(smallPCInfo);
            if (type == "SimpleMonitorInfo" || type == "DetailMonitorInfo") return Reply::Xml(commandSet);
            return Reply::Xml(lxtest::server::ClientReportReply());
        }
        const bool elements = request.target.rfind("/elements", 0) == 0;
        const std::string& body = replies[elements][request.reportType() == "PCInfo" ? 0 : 1];
        const bool gzip = request.target.ends_with("/gzip");
        return gzip ? Reply::Compressed(body, Reply::Encoding::Gzip, true) : Reply::Xml(body);
    });
    const unsigned port = server.port();
    if (write(portOut, &port, sizeof port) != sizeof port) _exit(1);
    char byte = 0;
    while (read(stopIn, &byte, 1) > 0) {
    }
    server.stop();
    _exit(0);
}

// One round in a fresh process; prints the line of its variant.
int MeasureRound(const std::string& url, const char* variant, std::size_t bytes, const std::filesystem::path& root,
                 bool storedDocument = false) {
    const pid_t pid = fork();
    if (pid != 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    }
    lxsim::World::reset();
    std::string error;
    const std::string world = std::string("<LxSim><Monitor preset=\"SelfCalibrationG5\" serial=\"") + kSerial +
                              "\" product=\"" + kProduct + "\"/></LxSim>";
    if (!lxsim::World::loadConfigText(world, &error)) _exit(1);
    TRVInit();
    lx::orvane::EnumerateMonitors(true);
    if (storedDocument) {
        const std::string stored =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MonitorInfo Version=\"2\" MinorVersion=\"2\">\n"
            "    <UUID>u-1</UUID>\n    <AssetInfo Version=\"1\" MinorVersion=\"0\"><Asset1>a</Asset1></AssetInfo>\n"
            "</MonitorInfo>\n";
        if (lx::orvane::device::MonitorControl::create(kSerial, kProduct)->writeAdjustmentData(stored) != 0) _exit(1);
    }
    auto& settings = lx::orvane::GetAgentSettings();
    settings.EnableMonitorManagement.Set(false);
    settings.ConfigFile.Set((root / "config.xml").string());
    lx::orvane::GetConnectionRecord().URL.Set(url);
    lx::orvane::GetConnectionRecord().ConnectionCode.Set("BENCH");
    lx::orvane::GetConfigRecord().PCCode.Set("PC-0001");
    lx::orvane::GetConfigRecord().ConnectionCode.Set("BENCH");

    lx::orvane::ClientReportTask task;
    const long idle = StatusKiB("VmRSS");
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from now
    const auto started = std::chrono::steady_clock::now();
    task.run();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const long peak = StatusKiB("VmHWM");
    const double decoded = static_cast<double>(bytes) / 1024.0;
    const double ratio = static_cast<double>(peak - idle) / decoded;
    std::printf("  %-16s: reply %6.1f MB decoded, peak %7.1f MB above idle (%.1f MB): %.2fx (target 3x: %s), round %.1f s\n",
                variant, decoded / 1024.0, (peak - idle) / 1024.0, idle / 1024.0, ratio, ratio <= 3.0 ? "met" : "missed",
                seconds);
    std::fflush(stdout);
    TRVRelease();
    _exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t megabytes = argc > 1 ? static_cast<std::size_t>(std::max(1, std::atoi(argv[1]))) : 10;
    const std::size_t bytes = megabytes << 20;
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("lx-bench-large-reply-" + std::to_string(getpid()));
    std::filesystem::create_directories(root / "lock");
    setenv("LX_PROGRAMDATA", root.c_str(), 1);
    setenv("LX_LOCK_DIR", (root / "lock").c_str(), 1);

    int portPipe[2], stopPipe[2];
    if (pipe(portPipe) != 0 || pipe(stopPipe) != 0) return 1;
    const pid_t server = fork();
    if (server == 0) {
        close(stopPipe[1]);
        Serve(bytes, portPipe[1], stopPipe[0]);
    }
    close(stopPipe[0]);
    unsigned port = 0;
    if (read(portPipe[0], &port, sizeof port) != sizeof port) return 1;
    const std::string base = "http://127.0.0.1:" + std::to_string(port);

    std::printf("report round with %zu MB replies (PC report and one monitor report), peak resident memory\n",
                megabytes);
    std::fflush(stdout);
    int failed = 0;
    for (const char* variant : {"text/plain", "text/gzip", "elements/plain", "elements/gzip"}) {
        failed |= MeasureRound(base + "/" + variant, variant, bytes, root);
    }
    const std::size_t setBytes = CommandSetReply(kSerial, kProduct, kAssetRecordBytes).size();
    failed |= MeasureRound(base + "/commandset/plain", "commandset/8x7MB", setBytes, root, true);

    close(stopPipe[1]);
    waitpid(server, nullptr, 0);
    std::filesystem::remove_all(root);
    return failed;
}
