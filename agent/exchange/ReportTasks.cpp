/*
 * Runs the agent's exchanges with the management server: registering the PC, reporting the PC, and
 * reporting each monitor, then handing a monitor reply's command set to the matching command-set
 * task. Exchange sends a request to the connection record's URL and parses the body once.
 * RequireCommand then checks the reply's Command before each task parses its typed response.
 * ClientReportTask drives a round: PCInfoTask first, an early end when the PC's configuration was
 * deleted, then a lock, a state check and a MonitorInfoTask for each listed monitor. Failures
 * travel as Poco::Exception inside each task and end as a logged line and the task's failed flag,
 * while the round's outcome decides whether the next round is detailed.
 */
#include "exchange/ReportTasks.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Format.h>

#include "device/EnumerateMonitors.h"
#include "device/MonitorControl.h"
#include "device/MonitorLockGuard.h"
#include "device/VoErrorException.h"
#include "exchange/ClientReportRequest.h"
#include "exchange/ClientSession.h"
#include "exchange/CommandSetTasks.h"
#include "exchange/HostFacts.h"
#include "exchange/RegisterPCRequest.h"
#include "exchange/SimpleCommands.h"
#include "exchange/DebugText.h"
#include "lx/orvane/Logger.h"
#include "base/AgentSettings.h"
#include "base/ConnectionFiles.h"
#include "base/ExitRequest.h"
#include "base/LogLine.h"
#include "voctl.h"

namespace lx::orvane {

namespace {

// Whether the monitor-control library lists the monitor (as of its last search).
bool Connected(const std::string& serial, const std::string& product) {
    // EnumerateMonitors is called on every call, and a monitor matches only when both its serial
    // and its product are equal.
    const std::vector<MonitorIdentity> monitors = EnumerateMonitors(false);
    return std::find(monitors.begin(), monitors.end(), MonitorIdentity(serial, product)) != monitors.end();
}

// Why the monitor is left out of this round's reports when that is expected (it is
// self-calibrating, or its power is off); nothing when it can be reported. A state that cannot be
// read throws.
std::optional<std::string> UnreportableReason(device::MonitorControl& control, const std::string& serial,
                                              const std::string& product) {
    bool running = false;
    // Self-calibration is checked before power. A failed read throws, which the round logs as a
    // failure rather than as an information line, though both leave the round not all good.
    if (!VoSucceeded(control.getSelfCalibrationState(running))) throw Poco::Exception("Failed to get status.", 0);
    if (running) return std::string("SelfCalibration is running.");
    int power = 0;
    if (!VoSucceeded(VoCtrlGetPower(serial.c_str(), product.c_str(), &power)))
        throw Poco::Exception("Failed to get status.", 0);
    if (power == 0) return std::string("Power is off.");
    return std::nullopt;
}

}  // namespace

ReceivedReply Exchange(RequestBase& request) {
    ReceivedReply reply;
    // SendRequest's exceptions propagate to the caller. An empty body is still parsed, so callers
    // must test reply.empty themselves.
    const std::string body = SendRequest(Poco::URI(GetConnectionRecord().URL.value), request);
    LogReceivedBody(body);
    // The emptiness is kept apart from the document because a body that is not XML also leaves the
    // document empty.
    reply.empty = body.empty();
    reply.document.Parse(body);
    return reply;
}

void RequireCommand(const ReceivedReply& body, const std::string& command) {
    const std::string received = GetResponseCommandName(body.document);
    // The received name is flattened by OneLineText so that a multi-line value stays on one log
    // line.
    if (received != command) throw Poco::Exception(Poco::format("Invalid command type received. <%s>", OneLineText(received)));
}

void LogReceivedBody(const std::string& body) { LogDebugDocument("[Received XML data]\n", body, true); }

bool RegisterPCTask::run() {
    bool result = true;
    try {
        RegisterPCRequest request(GatherHostFacts());
        const ReceivedReply body = Exchange(request);
        // Turning the empty reply into an exception sends it through the catch below: it is
        // logged, the task is marked failed, and result stays true.
        if (body.empty) throw Poco::Exception("Connection failed.");
        RequireCommand(body, "RegisterPC");
        RegisterPCResponse reply;
        reply.parse(body.document);
        RegisterPCCommand command(&reply);
        // The reply's Command must equal the command object's name before execute runs. A mismatch
        // is only warned about and then takes the failure path.
        const bool matches = reply.Command.value == command.name();
        if (!matches) GetLogStream().warning() << "<Command> No matching command type." << std::endl;
        if (matches && command.execute()) {
            GetLogStream().information() << "<RegisterPC> Session succeed." << std::endl;
            GetLogStream().information() << "----------" << std::endl;
            return true;
        }
        // Accepted with a PC code that could not be stored: the agent cannot go on registered.
        if (reply.Result.isSet && reply.Result.value == 0) result = reply.PCCode.value.empty();
        throw Poco::Exception("Failed to execute command.");
    } catch (const Poco::Exception&) {
        // On any failure the current config record is written to the settings' config file, but
        // only when both PCCode and ConnectionCode are set.
        const ConfigRecord& config = GetConfigRecord();
        if (config.PCCode.isSet && config.ConnectionCode.isSet)
            WriteConfigFile(config, GetAgentSettings().ConfigFile.value);
        LogCurrentFailure("<RegisterPC> ");
        setFailed(true);
    }
    // The success path above writes its own separator before returning, so each path logs exactly
    // one.
    GetLogStream().information() << "----------" << std::endl;
    return result;
}

bool PCInfoTask::run() {
    // Status is reset every run. Only the config-deleted reply sets it to 1, which
    // ClientReportTask reads to end its round.
    setStatus(0);
    try {
        ClientReportRequest request(ClientReportRequest::kPCInfo, "", "", host);
        const ReceivedReply body = Exchange(request);
        if (body.empty) throw Poco::Exception("Connection failed.");
        RequireCommand(body, "ClientReport");
        ClientReportResponse reply;
        reply.parse(body.document);
        // The deletion reply is acted on only when the stored ConnectionCode is "network". Other
        // configurations go on to the normal command check.
        if (reply.Result.isSet && reply.Result.value == kResultConfigDeleted &&
            GetConfigRecord().ConnectionCode.value == "network") {
            GetLogStream().warning() << "<PCInfoTask> Config is deleted." << std::endl;
            const std::string path = GetAgentSettings().ConfigFile.value;
            // A failed removal is only logged: the task still ends with status 1 and without the
            // failed flag.
            try {
                Poco::File file(path);
                if (file.exists()) file.remove();
            } catch (const Poco::Exception&) {
                LogCurrentFailure("<PCInfoTask> ");
            }
            setStatus(1);
            return true;
        }
        PCInfoCommand command(&reply);
        if (reply.Command.value != command.name()) {
            GetLogStream().warning() << "<Command> No matching command type." << std::endl;
            throw Poco::Exception("Failed to execute command.");
        }
        if (!command.execute()) throw Poco::Exception("Failed to execute command.");
    } catch (const Poco::Exception&) {
        LogCurrentFailure("<PCInfoTask> ");
        setFailed(true);
    }
    // run returns true on every path, so callers read failed() and status() instead.
    return true;
}

bool MonitorInfoTask::run() {
    try {
        const int32_t type =
            detail.value ? ClientReportRequest::kDetailMonitorInfo : ClientReportRequest::kSimpleMonitorInfo;
        ClientReportRequest request(type, serial.value, product.value, host);
        // Monitor data is collected before anything is sent. A failing status ends the report
        // without contacting the server.
        if (!VoSucceeded(request.collectMonitorData())) throw Poco::Exception("Cannot get monitor info.");
        ClientReportResponse reply;
        {
            // The parsed body goes once its records are read: a command set runs on the records.
            const ReceivedReply body = Exchange(request);
            // There is no separate empty check: an empty body has no root, so its command name is
            // "" and RequireCommand throws.
            RequireCommand(body, "ClientReport");
            reply.parse(body.document);
        }
        const int32_t replyType = reply.ReplyType.value;
        // Only replies of set type A or B that report commands are handed on. Any other reply ends
        // the monitor's report here as a success.
        if (reply.hasCommands() && (replyType == ClientReportResponse::kTypeCommandSetA ||
                                    replyType == ClientReportResponse::kTypeCommandSetB))
            HandOnCommandSet(*this, reply, serial.value, product.value, host);
    } catch (const Poco::Exception&) {
        LogCurrentFailure("<MonitorInfoTask> ");
        setFailed(true);
    }
    return true;
}

SetOutcome RunCommandSet(ClientReportResponse& reply, const data::HostFacts& host) {
    std::unique_ptr<TaskBase> task;
    // Any reply type other than A selects CommandSetBTask.
    if (reply.ReplyType.value == ClientReportResponse::kTypeCommandSetA)
        task = std::make_unique<CommandSetATask>(&reply, host);
    else
        task = std::make_unique<CommandSetBTask>(&reply, host);
    task->run();
    // Stopped is tested before failed, so a set that the exit ended counts as Stopped even when it
    // also marked itself failed.
    if (task->stopped()) return SetOutcome::Stopped;
    return task->failed() ? SetOutcome::Failed : SetOutcome::Done;
}

SetOutcome RunCommandSetUnderLock(ClientReportResponse& reply, const std::string& heldSerial,
                                  const std::string& heldProduct, const data::HostFacts& host) {
    // Without records the set only fails, on the monitor at hand.
    const bool none = reply.RemoteCommand.Responses.empty();
    // Only the first record names the target monitor; the monitors of later records are not looked
    // at.
    const std::string namedSerial = none ? heldSerial : reply.RemoteCommand.Responses.front()->MonitorSerial.value;
    const std::string namedProduct = none ? heldProduct : reply.RemoteCommand.Responses.front()->MonitorProduct.value;
    // For example, with "S1"/"P1" held and a first record naming "S1"/"P1", the set runs at once
    // without taking a second lock.
    if (namedSerial == heldSerial && namedProduct == heldProduct) return RunCommandSet(reply, host);
    // The commands are for a monitor whose lock the caller does not hold: hold that monitor's
    // lock for the whole set, or leave the commands alone. A monitor that is not connected is
    // never locked (its name is the server's, and each lock leaves its files behind); having no
    // monitor to run on, its set fails. One that another process holds is skipped, as the report
    // round skips it.
    const bool connected = Connected(namedSerial, namedProduct);
    std::optional<device::MonitorLockGuard> other;
    if (connected) other.emplace(namedSerial, namedProduct);
    // The set runs only when the monitor is listed and its lock is obtained. An empty guard or a
    // failed lock() leaves the commands unrun.
    if (other && other->lock()) return RunCommandSet(reply, host);
    GetLogStream().warning() << "<MonitorInfoTask> " << MonitorName(namedSerial, namedProduct)
                             << " Commands for another monitor ignored." << std::endl;
    // Skipped commands for a listed monitor count as Done; those for an unlisted one count as
    // Failed.
    return connected ? SetOutcome::Done : SetOutcome::Failed;
}

void HandOnCommandSet(TaskBase& task, ClientReportResponse& reply, const std::string& heldSerial,
                      const std::string& heldProduct, const data::HostFacts& host) {
    switch (RunCommandSetUnderLock(reply, heldSerial, heldProduct, host)) {
        case SetOutcome::Done:
            return;
        case SetOutcome::Stopped:
            task.setStopped();
            return;
        case SetOutcome::Failed:
            break;
    }
    // The name in the message follows the reply's Type in the same way RunCommandSet picked the
    // task.
    const char* name =
        reply.ReplyType.value == ClientReportResponse::kTypeCommandSetA ? "CommandSetATask" : "CommandSetBTask";
    throw Poco::Exception(Poco::format("Failed to run task. <%s>", std::string(name)));
}

bool ClientReportTask::run() {
    // The flags are cleared at the start so that a previous round's outcome does not carry into
    // this one.
    setFailed(false);
    setStatus(0);
    try {
        // The facts are gathered once and shared by the PC report and every monitor report of the
        // round.
        const data::HostFacts host = GatherHostFacts();
        PCInfoTask pcInfo(host);
        pcInfo.run();
        // A deleted configuration ends the round with status 1 and no monitor reports, leaving
        // detail and failureCount untouched.
        if (pcInfo.status() == 1) {
            setStatus(1);
            return true;
        }
        if (pcInfo.failed()) throw Poco::Exception("PCInfo Session failed.");
        GetLogStream().information() << "<PCInfo> Session succeed." << std::endl;

        bool allGood = true;
        const auto monitors = EnumerateMonitors(GetAgentSettings().EnableMonitorManagement.value);
        for (const auto& [serial, product] : monitors) {
            // The agent exits: the monitors left are not reported.
            if (ExitRequested.load()) break;
            device::MonitorLockGuard lock(serial, product);
            // A monitor whose lock cannot be taken is skipped silently and does not make the round
            // count as not all good.
            if (!lock.lock()) continue;
            const std::string name = MonitorName(serial, product);
            try {
                Poco::SharedPtr<device::MonitorControl> control = device::MonitorControl::create(serial, product);
                // A product flagged by IsUnsupportSelfProduct loses its control and so fails at
                // the null check below. NullPointerException is a Poco::Exception, so the catch
                // counts it as a failed monitor.
                if (device::IsUnsupportSelfProduct(product)) control = nullptr;
                GetLogStream().information() << "<MonitorInfo> " << name << " Session start." << std::endl;
                if (control.isNull()) throw Poco::NullPointerException("No monitor control for this monitor.");
                if (const std::optional<std::string> reason = UnreportableReason(*control, serial, product)) {
                    GetLogStream().information() << "<ClientReport> " << name << " " << *reason << std::endl;
                    allGood = false;
                    continue;
                }
                // The self-calibration clock is set only in detailed rounds, before the report is
                // sent.
                if (detail.value) control->setSelfCalibrationClock();
                MonitorInfoTask report(serial, product, detail.value, host);
                report.run();
                // A report whose command set the exit ended did not go through, and failed nothing.
                if (report.stopped()) {
                    allGood = false;
                    continue;
                }
                // A failed report throws inside the per-monitor try, so only this monitor is
                // logged as failed and the loop goes on.
                if (report.failed()) throw Poco::Exception("Session failed.", 0);
                GetLogStream().information() << "<MonitorInfo> " << name << " Session succeed." << std::endl;
            } catch (const Poco::Exception&) {
                LogCurrentFailure("<ClientReport> " + name + " ");
                allGood = false;
            }
        }
        // For example, detail starts true, and four failed rounds in a row give failureCount 1, 2
        // and 3 with detail true. The fourth gives 4 > 3, which resets the count to 0 and makes
        // the next round simple. An all-good round also resets the count and makes the next round
        // simple.
        if (allGood) {
            failureCount = 0;
            detail.Set(false);
        } else if (++failureCount > 3) {
            failureCount = 0;
            detail.Set(false);
        } else {
            detail.Set(true);
        }
    } catch (const Poco::Exception&) {
        LogCurrentFailure("<ClientReport> ");
        setFailed(true);
    }
    GetLogStream().information() << "----------" << std::endl;
    return true;
}

}  // namespace lx::orvane
