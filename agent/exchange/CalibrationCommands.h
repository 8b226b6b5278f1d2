#pragma once
// The remote commands of a calibration job: the pre-process prepares it on the monitor, the
// monitor runs it by itself, the post-process adopts its result into the monitor-information
// document (and the monitor's profiles), a cancel withdraws it.
//
// Each command's monitor steps run under the monitor's self-calibration lock, which is released
// on every path once the steps are over (status ignored). A failed step ends its handler; the
// report then carries 0x40000001, the status and, for a monitor that is off, ("LXNetError",
// 70100). Notifications posted before a later failure stay posted; after a failed write no
// change notification goes out. A monitor without a control object throws
// Poco::NullPointerException out of the command.
#include <memory>
#include <string>

#include "exchange/CommandBase.h"

namespace lx::orvane::device {
class MonitorControl;
}

namespace lx::orvane {

// Command 5. willExecute and didExecute announce the job (WillPreProcessExecuteNotification,
// PreProcessExecuteNotification with result); didReport starts the monitor's self-calibration
// state when the record asks for it (ReflectTiming 1), except on V5 monitors.
class PreProcessCommand : public ClientReportCommand {
public:
    using ClientReportCommand::ClientReportCommand;
    bool onWillExecute(ClientReportResponse* context, data::RemoteCommand::Response* record) override;
    bool onExecute(ClientReportResponse* context, data::RemoteCommand::Response* record) override;
    bool onDidReport(ClientReportResponse* context, data::RemoteCommand::Response* record) override;
    bool onDidExecute(ClientReportResponse* context, data::RemoteCommand::Response* record) override;

    // The status of onExecute; kVoFailure until it has run.
    int result() const { return result_; }

private:
    int result_ = kVoFailure;
};

// Command 6. Waits a second, then adopts the job and writes the new document. didExecute posts
// PostProcessExecuteNotification with result and the document as it stood at the end, also after
// a failure.
class PostProcessCommand : public ClientReportCommand {
public:
    using ClientReportCommand::ClientReportCommand;
    bool onWillExecute(ClientReportResponse* context, data::RemoteCommand::Response* record) override;
    bool onExecute(ClientReportResponse* context, data::RemoteCommand::Response* record) override;
    bool onDidExecute(ClientReportResponse* context, data::RemoteCommand::Response* record) override;

    // The status of onExecute; kVoFailure until it has run.
    int result() const { return result_; }
    // The document as it stood at the end of onExecute, printed with the XML declaration; empty
    // until onExecute has run.
    const std::string& monitorInfoXml() const { return monitorInfoXml_; }

private:
    int result_ = kVoFailure;
    std::string monitorInfoXml_;
};

// Command 1, and the cancel of any record whose report failed. Withdraws the job and turns the
// stored document's StandardModeCalibration to 0 and its schedule's Timing to "Off", every other
// byte kept. 0x40000004 when the monitor refused (job already adopted), 0x40000005 when there was
// nothing to cancel; the document is rewritten in both cases.
class CancelCommand : public ClientReportCommand {
public:
    using ClientReportCommand::ClientReportCommand;
    bool onExecute(ClientReportResponse* context, data::RemoteCommand::Response* record) override;
};

// The commands' work on a control object, each giving its result record.
std::unique_ptr<data::RemoteCommand::Request> PreProcessMonitor(device::MonitorControl& control,
                                                                const ClientReportResponse& context,
                                                                const data::RemoteCommand::Response& record,
                                                                int& result);
std::unique_ptr<data::RemoteCommand::Request> PostProcessMonitor(device::MonitorControl& control,
                                                                 const ClientReportResponse& context,
                                                                 const data::RemoteCommand::Response& record,
                                                                 int& result, std::string& monitorInfoXml);
std::unique_ptr<data::RemoteCommand::Request> CancelMonitor(device::MonitorControl& control,
                                                            const ClientReportResponse& context,
                                                            const data::RemoteCommand::Response& record);

// The text with the element `name` replaced: from the first "<name" (a plain search, so a longer
// name with the same beginning matches too) to the end of the first "</name>" at or after it,
// else of the first "/>" at or after it. Unchanged when there is no "<name", or when neither
// end follows it (a text that is not well formed).
std::string ReplaceXmlElement(const std::string& text, const std::string& name, const std::string& replacement);

}  // namespace lx::orvane
