#pragma once
// The exchanges of an acting tick: registration, the PC report and one report per monitor.
#include <string>
#include <utility>

#include "exchange/RequestBase.h"
#include "exchange/ResponseBase.h"
#include "exchange/TaskBase.h"
#include "lx/orvane/data/PCInfo.h"

namespace lx::orvane {

// Registers the PC and stores the PC code the server hands out. run() gives false only when the
// server accepted the registration with a PC code that could not be stored.
class RegisterPCTask : public TaskBase {
public:
    RegisterPCTask() : TaskBase("RegisterPCTask") {}
    bool run() override;
};

// Reports the PC. Status 1 when the server says this PC's configuration was deleted.
class PCInfoTask : public TaskBase {
public:
    explicit PCInfoTask(data::HostFacts roundHost) : TaskBase("PCInfoTask"), host(std::move(roundHost)) {}
    bool run() override;

private:
    data::HostFacts host;
};

// Reports one monitor (simple or detailed) and hands the reply's commands on.
class MonitorInfoTask : public TaskBase {
public:
    MonitorInfoTask(const std::string& serial, const std::string& product, bool detail, data::HostFacts roundHost)
        : TaskBase("MonitorInfoTask"), serial(serial, true), product(product, true), detail(detail, true),
          host(std::move(roundHost)) {}
    bool run() override;

private:
    lx::OptionalString serial;
    lx::OptionalString product;
    lx::OptionalBool detail;
    data::HostFacts host;
};

// Reports the PC, then each monitor that can be locked, is on and is not self-calibrating; the
// host's facts are gathered once for the whole round.
// Detailed reports follow a start and a report with a failed monitor, at most three in a row.
class ClientReportTask : public TaskBase {
public:
    ClientReportTask() : TaskBase("ClientReportTask") {}
    bool run() override;

    // Whether the next round sends detailed monitor reports.
    bool nextRoundDetailed() const { return detail.value; }
    // Makes the next round send detailed monitor reports, as a failed round does.
    void detailNextRound() { detail.Set(true); }

private:
    lx::OptionalBool detail{true, true};
    int failureCount = 0;
};

// How a reply's command set ended.
enum class SetOutcome {
    Done,     // it went through, or its commands were left alone (their monitor is held elsewhere)
    Failed,   // it failed: the task that handed it on fails with "Failed to run task. <name>"
    Stopped,  // the agent's exit ended it: it did not go through, but nothing failed
};

// Runs the command set that the reply's Type names (CommandSetATask or CommandSetBTask).
SetOutcome RunCommandSet(ClientReportResponse& reply, const data::HostFacts& host);

// Runs a reply's command set (Type "CommandSetA" or "CommandSetB", at least one record) for the
// monitor whose short-process lock the caller holds. Commands that name another monitor run
// under that monitor's lock; when another process holds that lock they are left alone (Done);
// when the monitor-control library does not list the monitor, no lock is tried (so no lock file
// is made for a name the server made up) and the set fails. Both write the warning
// "<product>(<serial>) Commands for another monitor ignored.".
SetOutcome RunCommandSetUnderLock(ClientReportResponse& reply, const std::string& heldSerial,
                                  const std::string& heldProduct, const data::HostFacts& host);

// Hands the reply's command set on for `task` (a monitor report, or a set A whose report's reply
// is a set B) and ends the task's part as the set ended: a failed set throws Poco::Exception
// "Failed to run task. <name>", a stopped one leaves the task stopped (TaskBase::setStopped).
void HandOnCommandSet(TaskBase& task, ClientReportResponse& reply, const std::string& heldSerial,
                      const std::string& heldProduct, const data::HostFacts& host);

// A received body, parsed once for the command check and the reply; the body's text itself is
// let go as soon as it is parsed.
struct ReceivedReply {
    bool empty = true;
    lx::XMLDocument document;  // empty when the body is not XML
};

// Sends a request to the server of the connection record, writes the received body's debug
// line and parses it; the failures of SendRequest go on.
ReceivedReply Exchange(RequestBase& request);

// Throws Poco::Exception "Invalid command type received. <name>" unless the body's Command is
// the given one.
void RequireCommand(const ReceivedReply& body, const std::string& command);

// The debug line of a received body: "[Received XML data]\n" and the body without "\r".
void LogReceivedBody(const std::string& body);

}  // namespace lx::orvane
