/*
 * Maps a remote-command record's Command code to the ClientReportCommand subclass that handles it,
 * with one table for ClientReport replies and one for CommandSetA replies. The CommandSetA table
 * only recognises the self-calibration status command. Codes that match no case in either table
 * get a NullCommand, so callers always receive an object to run through the command phases.
 */
#include "exchange/CommandFactory.h"

#include "exchange/CalibrationCommands.h"
#include "exchange/InfoCommands.h"
#include "exchange/SimpleCommands.h"

namespace lx::orvane {

std::unique_ptr<ClientReportCommand> CreateClientReportCommand(ClientReportResponse* context,
                                                               data::RemoteCommand::Response* record) {
    // A null record is read as command 0 and is passed on unchanged to whichever command is made.
    const uint32_t command = record ? record->Command.value : 0;
    switch (command) {
        case data::kCommandCancel: return CreateCancelCommand(context, record);
        case data::kCommandAssetInfo: return std::make_unique<AssetInfoCommand>(context, record);
        case data::kCommandUploadMonitorInfo: return std::make_unique<UploadMonitorInfoCommand>(context, record);
        case data::kCommandPreProcess: return std::make_unique<PreProcessCommand>(context, record);
        case data::kCommandPostProcess: return std::make_unique<PostProcessCommand>(context, record);
        default: return std::make_unique<NullCommand>(context, record);
    }
}

std::unique_ptr<ClientReportCommand> CreateCommandSetACommand(ClientReportResponse* context,
                                                              data::RemoteCommand::Response* record) {
    // Every other code, and a null record, falls to NullCommand here.
    if (record && record->Command.value == data::kCommandSelfCalibrationStatus)
        return std::make_unique<SelfCalibrationStatusCommand>(context, record);
    return std::make_unique<NullCommand>(context, record);
}

std::unique_ptr<ClientReportCommand> CreateCancelCommand(ClientReportResponse* context,
                                                         data::RemoteCommand::Response* record) {
    // The cancel command is made through its own function, which the ClientReport table also
    // calls.
    return std::make_unique<CancelCommand>(context, record);
}

}  // namespace lx::orvane
