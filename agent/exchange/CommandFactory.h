#pragma once
// The command object for each remote-command record of a monitor report's reply.
#include <memory>

#include "exchange/CommandBase.h"

namespace lx::orvane {

// The command of a command-set B record, by its Command number: 1 cancel, 2 asset information,
// 3 upload of the monitor information, 5 pre-process, 6 post-process; any other number a
// NullCommand (never empty). Neither argument is
// owned by the command.
std::unique_ptr<ClientReportCommand> CreateClientReportCommand(ClientReportResponse* context,
                                                               data::RemoteCommand::Response* record);

// The command of a command-set A record: 4 the self-calibration status, any other number a
// NullCommand.
std::unique_ptr<ClientReportCommand> CreateCommandSetACommand(ClientReportResponse* context,
                                                              data::RemoteCommand::Response* record);

// The cancel of a record's job (a CancelCommand), whatever the record's Command number.
std::unique_ptr<ClientReportCommand> CreateCancelCommand(ClientReportResponse* context,
                                                         data::RemoteCommand::Response* record);

}  // namespace lx::orvane
