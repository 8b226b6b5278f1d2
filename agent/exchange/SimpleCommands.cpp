/*
 * Applies the replies of two commands. PCInfoCommand copies the polling interval of a successful
 * PC report reply into the agent settings. RegisterPCCommand stores the PC code of a successful
 * registration, together with the current connection code, and writes the config file.
 */
#include "exchange/SimpleCommands.h"

#include "device/VoErrorException.h"
#include "lx/orvane/Logger.h"
#include "base/AgentSettings.h"
#include "base/ConnectionFiles.h"
#include "base/LogLine.h"
#include "voctl.h"

namespace lx::orvane {

bool PCInfoCommand::onExecute(ClientReportResponse* reply, data::RemoteCommand::Response*) {
    // A missing reply or a non-zero Result applies nothing; kResultUnset counts as non-zero.
    if (!reply || reply->Result.value != 0) return false;
    // Taken as a signed 32-bit number; zero keeps the current setting.
    const int32_t interval = static_cast<int32_t>(reply->PCInfo.PollingInterval.value);
    if (interval != 0) {
        GetAgentSettings().PollingInterval.Set(interval);
        if (interval < 0) {
            GetLogStream().warning() << "<PCInfo> PollingInterval " << interval
                                     << " from the server stops the reports until the agent restarts." << std::endl;
        }
    }
    return true;
}

bool RegisterPCCommand::execute() {
    // The constructor takes a RegisterPCResponse, so the context is read back as one.
    auto* reply = static_cast<RegisterPCResponse*>(context());
    if (!reply || reply->Result.value != 0) {
        GetLogStream().error() << "<RegisterPC> Failed to register PC." << std::endl;
        return false;
    }
    const std::string& pcCode = reply->PCCode.value;
    if (pcCode.empty()) {
        GetLogStream().error() << "<RegisterPC> PC code is empty." << std::endl;
        return false;
    }
    ConfigRecord& config = GetConfigRecord();
    config.PCCode.Set(pcCode);
    config.ConnectionCode.Set(GetConnectionRecord().ConnectionCode.value);
    // The command's outcome is the outcome of writing the file.
    return WriteConfigFile(config, GetAgentSettings().ConfigFile.value);
}

}  // namespace lx::orvane
