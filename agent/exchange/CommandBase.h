#pragma once
// Commands carry out what the server asks in a reply. The tasks call the phases in order:
// willExecute, execute, (the report exchange) didReport when the server accepted the report,
// and didExecute last whatever the exchange gave.
#include <memory>
#include <string>

#include "device/VoErrorException.h"
#include "exchange/ResponseBase.h"
#include "lx/Optional.h"
#include "lx/orvane/data/RemoteCommand.h"

namespace lx::orvane {

class CommandBase {
public:
    // The context is the reply that brought the command; not owned.
    CommandBase(std::string commandName, ResponseBase* context) : name_(std::move(commandName), true), context_(context) {}
    virtual ~CommandBase() = default;
    CommandBase(const CommandBase&) = delete;
    CommandBase& operator=(const CommandBase&) = delete;

    virtual bool execute() = 0;
    virtual bool willExecute() { return true; }
    virtual bool didReport() { return true; }
    virtual bool didExecute() { return true; }

    // The command's name, as the reply that brought it names its command ("ClientReport", ...).
    const std::string& name() const { return name_.value; }
    // The reply that brought the command; not owned.
    ResponseBase* context() const { return context_; }

private:
    lx::OptionalString name_;
    ResponseBase* context_;
};

// A command brought by a monitor report's reply, for one remote-command record. It owns the
// result record it makes until the task takes it for the next report.
class ClientReportCommand : public CommandBase {
public:
    ClientReportCommand(ClientReportResponse* context, data::RemoteCommand::Response* record)
        : CommandBase("ClientReport", context), record_(record) {}

    bool execute() final { return onExecute(reportContext(), record_); }
    bool willExecute() final { return onWillExecute(reportContext(), record_); }
    bool didReport() final { return onDidReport(reportContext(), record_); }
    bool didExecute() final { return onDidExecute(reportContext(), record_); }

    virtual bool onWillExecute(ClientReportResponse*, data::RemoteCommand::Response*) { return true; }
    virtual bool onExecute(ClientReportResponse* context, data::RemoteCommand::Response* record) = 0;
    virtual bool onDidReport(ClientReportResponse*, data::RemoteCommand::Response*) { return true; }
    virtual bool onDidExecute(ClientReportResponse*, data::RemoteCommand::Response*) { return true; }

    bool hasReport() const { return report_ != nullptr; }
    // The result record while the command holds it (null when there is none, or once taken).
    const data::RemoteCommand::Request* report() const { return report_.get(); }
    // Hands the result record over (null when there is none).
    std::unique_ptr<data::RemoteCommand::Request> takeReport() { return std::move(report_); }
    // The remote command as the server sent it; not owned.
    data::RemoteCommand::Response* record() const { return record_; }

protected:
    ClientReportCommand(std::string commandName, ClientReportResponse* context, data::RemoteCommand::Response* record)
        : CommandBase(std::move(commandName), context), record_(record) {}
    ClientReportResponse* reportContext() const { return static_cast<ClientReportResponse*>(context()); }
    // The command's result record, replacing any it held.
    void setReport(std::unique_ptr<data::RemoteCommand::Request> report) { report_ = std::move(report); }

private:
    std::unique_ptr<data::RemoteCommand::Request> report_;
    data::RemoteCommand::Response* record_;
};

// Makes the result record of a monitor command by the report rule: the record's command and
// remote id, the reply's reception time as sent date, now as completion date, result 0 on a
// success status (logged "<tag><product>(<serial>) Command succeed."); otherwise result
// 0x40000001 with ("VoError", status) and, when the monitor reports no power, ("LXNetError",
// 70100) (logged as failed).
std::unique_ptr<data::RemoteCommand::Request> FinishCommandReport(int status, const std::string& tag,
                                                                  const ResponseBase& context,
                                                                  const data::RemoteCommand::Response& record);
// The success or failure branch of that rule on a record already made: the success line, or
// result 0x40000001 with the two entries appended after those already there.
void ApplyReportRule(data::RemoteCommand::Request& report, int status, const std::string& tag,
                     const data::RemoteCommand::Response& record);

// Result codes of the result records.
constexpr uint32_t kCommandResultFailure = 0x40000001u;
constexpr int32_t kAgentErrorMonitorOff = 70100;
// Self-calibration statuses, reported as they are by the status command.
constexpr uint32_t kSelfCalibrationNotExecuted = 0x40000002u;
constexpr uint32_t kSelfCalibrationError = 0x40000003u;
constexpr uint32_t kSelfCalibrationCanceled = 0x40000004u;
// A cancel that the monitor refused (the job was already adopted) or that found nothing to cancel.
constexpr uint32_t kCommandResultCancelRefused = 0x40000004u;
constexpr uint32_t kCommandResultNothingToCancel = 0x40000005u;
// No monitor-information document is stored (asset information, upload).
constexpr uint32_t kCommandResultNoMonitorInfo = 0x40000006u;
constexpr int32_t kAgentErrorNoMonitorInfo = 70030;
// The detail codes of the self-calibration jobs (70001, 70002, 70004, 70005), reported as
// ("LXNetError", code), are the monitor classes' own: device::kDetail… in
// device/SelfCalibrationCore.h.

// Log tags of the commands and the command-set tasks.
constexpr const char* kTagAssetInfo = "<AssetInfo> ";
constexpr const char* kTagUploadMonitorInfo = "<UploadMonitorInfo> ";
constexpr const char* kTagSelfCalibrationStatus = "<SelfCalibrationStatus> ";
constexpr const char* kTagPreProcess = "<PreProcess> ";
constexpr const char* kTagPostProcess = "<PostProcess> ";
constexpr const char* kTagCancel = "<Cancel> ";
constexpr const char* kTagCommand = "<Command> ";
constexpr const char* kTagCommandSetATask = "<CommandSetATask> ";
constexpr const char* kTagCommandSetBTask = "<CommandSetBTask> ";

// Runs a command's monitor steps and gives their status: 0 when they end, the code of a
// VoErrorException, kVoFailure for any other failure (VoGuard). Nothing leaves it.
template <typename Steps>
int RunMonitorSteps(Steps&& steps) {
    return VoGuard(steps);
}

}  // namespace lx::orvane
