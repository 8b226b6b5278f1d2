#pragma once
// Commands that need no monitor: the null command, the PC-information command and the
// registration command.
#include "exchange/CommandBase.h"

namespace lx::orvane {

// Any command number that no command class takes: runs, reports nothing.
class NullCommand : public ClientReportCommand {
public:
    using ClientReportCommand::ClientReportCommand;
    bool onExecute(ClientReportResponse*, data::RemoteCommand::Response*) override { return true; }
};

// Applies a PC report's reply: a non-zero PollingInterval becomes the setting.
class PCInfoCommand : public ClientReportCommand {
public:
    explicit PCInfoCommand(ClientReportResponse* context) : ClientReportCommand(context, nullptr) {}
    bool onExecute(ClientReportResponse* context, data::RemoteCommand::Response* record) override;
};

// Stores the PC code of an accepted registration in config.xml.
class RegisterPCCommand : public CommandBase {
public:
    explicit RegisterPCCommand(RegisterPCResponse* context) : CommandBase("RegisterPC", context) {}
    bool execute() override;
};

}  // namespace lx::orvane
