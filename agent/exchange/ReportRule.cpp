// The report rule of the monitor commands: the result record a command's monitor status makes.
#include "exchange/CommandBase.h"

#include "lx/orvane/Logger.h"
#include "base/LogLine.h"
#include "device/VoErrorException.h"
#include "voctl.h"

namespace lx::orvane {

// The record starts at result 0. It is stamped with the response's reception time, and
// ApplyReportRule replaces the 0 with kCommandResultFailure only when the status failed.
std::unique_ptr<data::RemoteCommand::Request> FinishCommandReport(int status, const std::string& tag,
                                                                  const ResponseBase& context,
                                                                  const data::RemoteCommand::Response& record) {
    auto report = std::make_unique<data::RemoteCommand::Request>();
    report->SetCommand(record, context.ReceptionTime.value);
    report->CommandResult.Set(0);
    ApplyReportRule(*report, status, tag, record);
    return report;
}

void ApplyReportRule(data::RemoteCommand::Request& report, int status, const std::string& tag,
                     const data::RemoteCommand::Response& record) {
    const std::string& serial = record.MonitorSerial.value;
    const std::string& product = record.MonitorProduct.value;
    const std::string named = MonitorName(serial, product);
    // A success only writes an information line and leaves the record's result and parameters as
    // they are.
    if (VoSucceeded(status)) {
        GetLogStream().information() << tag << named << " Command succeed." << std::endl;
    } else {
        report.CommandResult.Set(kCommandResultFailure);
        // The failing library status goes to the server as VoError, so the result carries both the
        // generic failure and its cause.
        report.AddParameter("VoError", status);
        int power = 0;
        // The power is read again only on failure. A reading of 0 adds LXNetError
        // kAgentErrorMonitorOff, which marks the failure as one of a monitor that is off.
        VoCtrlGetPower(serial.c_str(), product.c_str(), &power);
        if (power == 0) report.AddParameter("LXNetError", kAgentErrorMonitorOff);
        GetLogStream().error() << tag << named << " Command failed." << std::endl;
    }
}

}  // namespace lx::orvane
