// lx_local_server: the local management server as a program, for the demo and the probes.
//
// The first line of stdout is the chosen port; over HTTPS the second is "certificate <path>".
// Each request adds one line to the --log file (a command-set report's line lists its result
// records, and a "CommandSetB" report's line is followed by the AssetInfo values its MonitorStore
// carries, a CheckConnectability line ends with the ConnectionCode it carried). With --commands
// FILE the monitors' reports are answered with the command sets of the file (CommandScript.h).
// SIGTERM or SIGINT ends the program with a summary of what it received (on stdout and in the
// log file); with --target-counts the summary also counts the requests of each request target
// and, over HTTPS, how many of them came on a resumed TLS session (so one server can tell apart
// several clients that post to paths of their own). With --forget-requests each request is let go
// once it is counted and logged, so a long run of large requests does not grow the server.
#include "lxtest/server/CommandScript.h"
#include "lxtest/server/LocalServer.h"
#include "ToolArguments.h"

#include <Poco/DateTimeFormatter.h>
#include <Poco/Exception.h>
#include <Poco/Timestamp.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using lxtest::server::CommandScript;
using lxtest::ParseUnsigned;
using lxtest::server::LocalServer;
using lxtest::server::LocalServerOptions;
using lxtest::server::RecordedRequest;

void Usage(std::ostream& out) {
    out << "usage: lx_local_server [--port N] [--https] [--cert-dir DIR] [--polling-interval N]\n"
           "                       [--pc-code CODE] [--connectability TEXT] [--log FILE]\n"
           "                       [--commands FILE] [--target-counts] [--forget-requests]\n"
           "  --port N              port on 127.0.0.1 (0, the default: a free port)\n"
           "  --https               serve HTTPS with a self-signed certificate made at start\n"
           "  --cert-dir DIR        folder for that certificate (default: a temporary folder)\n"
           "  --polling-interval N  PollingInterval handed out in PC-report replies\n"
           "  --pc-code CODE        PC code handed out on registration (default PC-0001)\n"
           "  --connectability TEXT Connectability answered to CheckConnectability (default 1)\n"
           "  --log FILE            one line per request, and the summary at the end\n"
           "  --commands FILE       command sets to hand out per monitor (XML, see CommandScript.h)\n"
           "  --target-counts       the summary counts the requests (and resumed TLS sessions) per target\n"
           "  --forget-requests     keep no request once it is counted and logged\n";
}

struct Counts {
    std::mutex mutex;
    unsigned registrations = 0;
    unsigned pcReports = 0;
    unsigned commandSetReports = 0;
    unsigned other = 0;
    std::map<std::string, unsigned> monitorReports;  // "product(serial)" -> count
    std::vector<std::string> resultRecords;          // "product(serial) Type record", in arrival order
    struct Target {
        unsigned requests = 0;
        unsigned resumed = 0;
    };
    std::map<std::string, Target> targets;  // counted with --target-counts only
};

bool IsCommandSetReport(const RecordedRequest& r) {
    return r.command == "ClientReport" && (r.reportType() == "CommandSetA" || r.reportType() == "CommandSetB");
}

// `number`: the request's place in the arrival order, from 1.
std::string Describe(const RecordedRequest& r, std::size_t number) {
    std::ostringstream line;
    line << Poco::DateTimeFormatter::format(Poco::Timestamp(), "%Y-%m-%d %H:%M:%S") << " #" << number << ' '
         << r.method << ' ' << r.target << ' ' << (r.command.empty() ? "-" : r.command);
    const std::string type = r.reportType();
    if (!type.empty()) line << " Type=" << type;
    if (r.has("Monitor")) line << " Monitor=" << r.monitorProduct() << '(' << r.monitorSerial() << ')';
    // A detailed report names how many self-calibration result entries it carries.
    if (type == "DetailMonitorInfo")
        line << " SelfCalibrationResult=" << r.children("Monitor/SelfCalibrationResult").size();
    if (r.command == "CheckConnectability") line << " ConnectionCode=" << r.text("PCInfo/ConnectionCode");
    if (!r.xml) line << " (no XML document)";
    if (IsCommandSetReport(r)) {
        const char* separator = " records: ";
        for (const auto& record : r.resultRecords()) {
            line << separator << lxtest::server::DescribeResultRecord(record);
            separator = "; ";
        }
    }
    // The asset information of the monitor-information document a set-B report carries.
    const std::string assets = "Monitor/MonitorStore/MonitorInfo/AssetInfo";
    if (r.reportType() == "CommandSetB" && r.has(assets)) {
        line << "\n  stored AssetInfo:";
        for (int i = 1; i <= 8; ++i) {
            const std::string name = "Asset" + std::to_string(i);
            if (r.has(assets + "/" + name)) line << ' ' << name << '=' << r.text(assets + "/" + name);
        }
    }
    return line.str();
}

std::string Summary(Counts& counts, bool targetCounts, bool https) {
    std::lock_guard<std::mutex> lock(counts.mutex);
    std::ostringstream out;
    out << "registrations: " << counts.registrations << '\n'
        << "pc reports: " << counts.pcReports << '\n';
    unsigned monitors = 0;
    for (const auto& entry : counts.monitorReports) monitors += entry.second;
    out << "monitor reports: " << monitors << '\n';
    for (const auto& [monitor, n] : counts.monitorReports) out << "  " << monitor << ": " << n << '\n';
    out << "command set reports: " << counts.commandSetReports << '\n';
    for (const std::string& record : counts.resultRecords) out << "  " << record << '\n';
    out << "other requests: " << counts.other << '\n';
    if (targetCounts) {
        for (const auto& [target, n] : counts.targets) {
            out << "requests to " << target << ": " << n.requests;
            if (https) out << ", " << n.resumed << " on resumed TLS sessions";
            out << '\n';
        }
    }
    return out.str();
}

void Count(Counts& counts, const RecordedRequest& r, bool targetCounts) {
    std::lock_guard<std::mutex> lock(counts.mutex);
    if (targetCounts) {
        Counts::Target& target = counts.targets[r.target];
        ++target.requests;
        target.resumed += r.resumed ? 1 : 0;
    }
    const std::string type = r.reportType();
    if (r.command == "RegisterPC") ++counts.registrations;
    else if (r.command == "ClientReport" && type == "PCInfo") ++counts.pcReports;
    else if (r.command == "ClientReport" && (type == "SimpleMonitorInfo" || type == "DetailMonitorInfo"))
        ++counts.monitorReports[r.monitorProduct() + "(" + r.monitorSerial() + ")"];
    else if (IsCommandSetReport(r)) {
        ++counts.commandSetReports;
        for (const auto& record : r.resultRecords())
            counts.resultRecords.push_back(r.monitorProduct() + "(" + r.monitorSerial() + ") " + type + " " +
                                           lxtest::server::DescribeResultRecord(record));
    } else {
        ++counts.other;
    }
}

}  // namespace

int main(int argc, char** argv) {
    LocalServerOptions options;
    std::string logPath;
    std::string commandsPath;
    std::optional<std::string> connectability;
    bool targetCounts = false;
    bool forgetRequests = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "lx_local_server: " << arg << " needs a value\n";
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--port") {
            unsigned long port = 0;
            if (!ParseUnsigned(next(), 65535, port)) {
                std::cerr << "lx_local_server: bad port\n";
                return 2;
            }
            options.port = static_cast<std::uint16_t>(port);
        } else if (arg == "--https") {
            options.https = true;
        } else if (arg == "--cert-dir") {
            options.certificateFolder = next();
        } else if (arg == "--polling-interval") {
            options.pollingInterval = next();
        } else if (arg == "--pc-code") {
            options.pcCode = next();
        } else if (arg == "--connectability") {
            connectability = next();
        } else if (arg == "--log") {
            logPath = next();
        } else if (arg == "--commands") {
            commandsPath = next();
        } else if (arg == "--target-counts") {
            targetCounts = true;
        } else if (arg == "--forget-requests") {
            forgetRequests = true;
        } else if (arg == "--help" || arg == "-h") {
            Usage(std::cout);
            return 0;
        } else {
            std::cerr << "lx_local_server: unknown option " << arg << '\n';
            Usage(std::cerr);
            return 2;
        }
    }

    std::optional<CommandScript> script;
    if (!commandsPath.empty()) {
        try {
            script.emplace(CommandScript::FromFile(commandsPath));
        } catch (const std::exception& e) {
            std::cerr << "lx_local_server: " << e.what() << '\n';
            return 2;
        }
    }

    // Block the stop signals before any thread starts, so that only sigwait below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::ofstream log;
    if (!logPath.empty()) {
        log.open(logPath, std::ios::out | std::ios::trunc);
        if (!log) {
            std::cerr << "lx_local_server: cannot open " << logPath << '\n';
            return 1;
        }
    }
    std::mutex logMutex;
    bool logFailed = false;
    auto writeLog = [&](const std::string& text) {
        std::lock_guard<std::mutex> lock(logMutex);
        if (!log.is_open() || logFailed) return;
        log << text;
        log.flush();
        if (!log) {
            logFailed = true;
            std::cerr << "lx_local_server: cannot write " << logPath << '\n';
        }
    };

    Counts counts;
    std::atomic<std::size_t> received{0};
    try {
        LocalServer server(options);
        if (connectability) {
            server.setDefault("CheckConnectability",
                              lxtest::server::Reply::Xml(lxtest::server::ConnectabilityReply(*connectability)));
        }
        server.setObserver([&](const RecordedRequest& r) {
            Count(counts, r, targetCounts);
            // Once forgotten, the recorder numbers every request 0; the program counts them itself.
            const std::size_t number = forgetRequests ? ++received : r.index + 1;
            writeLog(Describe(r, number) + '\n');
            if (forgetRequests) server.recorder().clear();
        });
        if (script) {
            server.setResponder([&](const RecordedRequest& r) -> std::optional<lxtest::server::Reply> {
                std::optional<CommandScript::Set> set = script->take(r);
                if (!set) return std::nullopt;
                writeLog("  answered with " + set->type + " of " + std::to_string(set->records) + " record(s)\n");
                return lxtest::server::Reply::Xml(set->body);
            });
        }
        std::cout << server.port() << std::endl;
        if (server.https()) std::cout << "certificate " << server.certificateFile() << std::endl;

        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.stop();
    } catch (const Poco::Exception& e) {
        std::cerr << "lx_local_server: " << e.displayText() << '\n';
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "lx_local_server: " << e.what() << '\n';
        return 1;
    }

    const std::string summary = Summary(counts, targetCounts, options.https);
    std::cout << summary << std::flush;
    writeLog(summary);
    if (log.is_open()) {
        log.close();
        if (!log || logFailed) return 1;
    }
    return 0;
}
