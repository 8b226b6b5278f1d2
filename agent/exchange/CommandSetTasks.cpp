#include "exchange/CommandSetTasks.h"

#include <functional>
#include <memory>
#include <set>
#include <vector>

#include <Poco/Exception.h>
#include <Poco/Format.h>

#include "base/ExitRequest.h"
#include "device/EnumerateMonitors.h"
#include "device/MonitorControl.h"
#include "exchange/ClientReportRequest.h"
#include "exchange/CommandFactory.h"
#include "exchange/ReportTasks.h"
#include "lx/orvane/Logger.h"
#include "base/LogLine.h"
#include "voctl.h"

namespace lx::orvane {

namespace {

using MakeCommand = std::unique_ptr<ClientReportCommand> (*)(ClientReportResponse*,
                                                                  data::RemoteCommand::Response*);

// A command of the set and its result record: in the report once taken there, else the
// command's own.
struct Entry {
    std::unique_ptr<ClientReportCommand> command;
    const data::RemoteCommand::Request* result = nullptr;
};

// Only a command whose name is its reply's Command has its phases called.
bool Matches(const ClientReportCommand& command) {
    if (command.context() && command.name() == command.context()->Command.value) return true;
    GetLogStream().warning() << kTagCommand << "No matching command type." << std::endl;
    return false;
}

// Phase 1: the commands of the records in order, each announced.
std::vector<Entry> MakeCommands(ClientReportResponse& reply, MakeCommand make) {
    if (reply.RemoteCommand.Responses.empty()) throw Poco::Exception("No command contains in response.");
    std::vector<Entry> entries;
    for (const auto& record : reply.RemoteCommand.Responses) {
        entries.push_back(Entry{make(&reply, record.get())});
        if (Matches(*entries.back().command)) entries.back().command->willExecute();
    }
    return entries;
}

// Phase 2: each command runs; a result with a command number goes into the report. The exit
// request is looked at before each command: once it is raised no further command starts. Gives
// how many of the entries were taken (all of them unless the exit came first).
std::size_t ExecuteCommands(std::vector<Entry>& entries, ClientReportRequest& request, const ExitRequest& exit) {
    std::size_t taken = 0;
    for (Entry& entry : entries) {
        if (exit.load()) break;
        ++taken;
        ClientReportCommand& command = *entry.command;
        if (!Matches(command)) continue;
        if (command.execute() && command.hasReport() && command.report()->Command.value != 0)
            entry.result = request.monitor().RemoteCommand.AddRequest(command.takeReport());
        else
            entry.result = command.report();
    }
    return taken;
}

// A set that the exit ended: not a failure of the exchange, but the set did not go through.
class SetStopped : public Poco::Exception {
public:
    SetStopped(std::size_t taken, std::size_t all)
        : Poco::Exception(Poco::format("Stopped after %z of %z commands: the agent exits.", taken, all)) {}
};

// The end of a set's task, inside the catch of its failure: a stop as an information line that
// leaves the task stopped, any other failure as an error line that fails it.
void RecordFailure(TaskBase& task, const char* tag, const Poco::Exception& failure) {
    if (dynamic_cast<const SetStopped*>(&failure)) {
        GetLogStream().information() << tag << failure.message() << std::endl;
        task.setStopped();
    } else {
        LogCurrentFailure(tag);
        task.setFailed(true);
    }
}

// Phase 3: the commands whose results the server accepted.
void ReportAccepted(std::vector<Entry>& entries) {
    for (Entry& entry : entries) {
        if (!entry.result || entry.result->CommandResult.value != 0) continue;
        if (Matches(*entry.command)) entry.command->didReport();
    }
}

ClientReportRequest ReportFor(int32_t type, const ClientReportResponse& reply, const data::HostFacts& host) {
    const auto& first = *reply.RemoteCommand.Responses.front();
    return ClientReportRequest(type, first.MonitorSerial.value, first.MonitorProduct.value, host);
}

// What a set-B report says of the uploads: the monitor data could not be gathered (status), the
// monitor is off, or there is no monitor information to upload.
void JudgeUploads(ClientReportRequest& request, int status) {
    data::Monitor& monitor = request.monitor();
    const std::string& serial = monitor.MonitorSerial.value;
    const std::string& product = monitor.MonitorProduct.value;
    for (data::RemoteCommand::Request* upload : monitor.RemoteCommand.GetRequestsByCommand(data::kCommandUploadMonitorInfo)) {
        if (VoSucceeded(status)) {
            GetLogStream().information() << kTagUploadMonitorInfo << MonitorName(serial, product) << " Command succeed."
                                         << std::endl;
        } else {
            upload->CommandResult.Set(kCommandResultFailure);
            upload->AddParameter("VoError", status);
            if (device::MonitorControl::create(serial, product).isNull())
                throw Poco::NullPointerException("No monitor control for this monitor.");
            int power = 0;
            VoCtrlGetPower(serial.c_str(), product.c_str(), &power);
            if (power == 0) upload->AddParameter("LXNetError", kAgentErrorMonitorOff);
            GetLogStream().error() << kTagUploadMonitorInfo << MonitorName(serial, product) << " Command failed."
                                   << std::endl;
        }
        if (monitor.MonitorStore.value.empty()) {
            upload->CommandResult.Set(kCommandResultNoMonitorInfo);
            upload->AddParameter("LXNetError", kAgentErrorNoMonitorInfo);
        }
    }
}

// The set's report exchange. A failed exchange, or a reply that is not a "ClientReport" reply,
// first runs `failed` (set B's cancels); when the exit request cut the exchange short, the empty
// reply is the stop's, not the server's, and the set ends as stopped.
ReceivedReply ReportExchange(ClientReportRequest& request, const ExitRequest& exit, std::size_t taken,
                             std::size_t all, const std::function<void()>& failed) {
    ReceivedReply body;
    try {
        body = Exchange(request);
    } catch (const Poco::Exception&) {
        failed();
        if (exit.load()) throw SetStopped(taken, all);
        throw;
    }
    if (GetResponseCommandName(body.document) != "ClientReport") {
        failed();
        if (exit.load()) throw SetStopped(taken, all);
        RequireCommand(body, "ClientReport");
    }
    return body;
}

}  // namespace

bool CommandSetATask::run() {
    try {
        std::vector<Entry> entries = MakeCommands(*reply, CreateCommandSetACommand);
        ClientReportRequest request = ReportFor(ClientReportRequest::kCommandSetA, *reply, host);
        const std::size_t taken = ExecuteCommands(entries, request, ExitRequested);
        // Set A prepares nothing, so a stop only leaves the report unsent.
        if (ExitRequested.load()) throw SetStopped(taken, entries.size());
        request.collectMonitorData();
        ClientReportResponse next;
        // The parsed body goes once its records are read, before a following set B runs on them.
        next.parse(ReportExchange(request, ExitRequested, taken, entries.size(), [] {}).document);
        ReportAccepted(entries);
        entries.clear();
        // Only a set B with records follows on; anything else ends the set.
        // A set B that the exit ends leaves this set stopped too; its stop line is the set B's.
        if (next.ReplyType.value == ClientReportResponse::kTypeCommandSetB && next.hasCommands())
            HandOnCommandSet(*this, next, request.monitor().MonitorSerial.value, request.monitor().MonitorProduct.value,
                             host);
    } catch (const Poco::Exception& e) {
        RecordFailure(*this, kTagCommandSetATask, e);
    }
    return true;
}

bool CommandSetBTask::run() {
    std::vector<Entry> entries;
    try {
        entries = MakeCommands(*reply, CreateClientReportCommand);
        ClientReportRequest request = ReportFor(ClientReportRequest::kCommandSetB, *reply, host);
        const std::size_t taken = ExecuteCommands(entries, request, ExitRequested);
        // A stop takes the way of a failed exchange: what the commands prepared is cancelled.
        if (ExitRequested.load()) {
            cancelCommands(taken);
            throw SetStopped(taken, entries.size());
        }
        JudgeUploads(request, request.collectMonitorData());
        const ReceivedReply body =
            ReportExchange(request, ExitRequested, taken, entries.size(), [this] { cancelAllCommands(); });
        ClientReportResponse next;
        next.parse(body.document);
        ReportAccepted(entries);
    } catch (const Poco::Exception& e) {
        RecordFailure(*this, kTagCommandSetBTask, e);
    }
    for (Entry& entry : entries) {
        try {
            if (Matches(*entry.command)) entry.command->didExecute();
        } catch (const Poco::Exception&) {
            LogCurrentFailure(kTagCommandSetBTask);
        }
        entry.command.reset();
    }
    return true;
}

void CommandSetBTask::cancelAllCommands() { cancelCommands(reply->RemoteCommand.Responses.size()); }

void CommandSetBTask::cancelCommands(std::size_t count) {
    const auto& records = reply->RemoteCommand.Responses;
    // A cancel withdraws its monitor's job and rewrites its monitor's document whatever record it
    // is made from, so one per monitor undoes the set: from the monitor's first record.
    std::set<MonitorIdentity> cancelled;
    for (std::size_t i = 0; i < count && i < records.size(); ++i) {
        const auto& record = records[i];
        if (!cancelled.emplace(record->MonitorSerial.value, record->MonitorProduct.value).second) continue;
        record->Command.Set(data::kCommandCancel);
        std::unique_ptr<ClientReportCommand> cancel = CreateClientReportCommand(reply, record.get());
        // One cancel that fails leaves the others to run.
        try {
            if (Matches(*cancel)) cancel->execute();
        } catch (const Poco::Exception&) {
            LogCurrentFailure(kTagCommandSetBTask);
        }
    }
}

}  // namespace lx::orvane
