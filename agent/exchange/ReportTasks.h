#pragma once
// The exchanges of an acting tick: registration, the PC report and one report per monitor.
#include <string>
#include <utility>

#include "exchange/ResponseBase.h"
#include "exchange/TaskBase.h"
#include "lx/orvane/data/PCInfo.h"

namespace lx::orvane::task {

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

    data::HostFacts host;
};

// Reports one monitor (simple or detailed) and hands the reply's commands on.
class MonitorInfoTask : public TaskBase {
public:
    MonitorInfoTask(const std::string& serial, const std::string& product, bool detail, data::HostFacts roundHost)
        : TaskBase("MonitorInfoTask"), serial(serial, true), product(product, true), detail(detail, true),
          host(std::move(roundHost)) {}
    bool run() override;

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

    lx::OptionalBool detail{true, true};
    int failureCount = 0;
};

// Hands a monitor report's reply with commands on to its command set. Command sets are not
// carried out yet: the reply is logged and left alone. True when the set ran without failure.
bool RunCommandSet(api::ClientReportResponse& reply, const std::string& serial, const std::string& product);

// The debug line of a received body: "[Received XML data]\n" and the body without "\r".
void LogReceivedBody(const std::string& body);

}  // namespace lx::orvane::task
