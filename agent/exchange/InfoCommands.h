#pragma once
// The remote commands that inform rather than adjust: the asset information kept in the
// monitor's information document, the upload of the monitor information, and the monitor's
// self-calibration status.
#include <functional>
#include <memory>
#include <string>

#include <Poco/SharedPtr.h>

#include "base/LogLine.h"
#include "exchange/CommandBase.h"

namespace lx::orvane::device {
class MonitorControl;
}

namespace lx::orvane {

// Command 2: writes the record's AssetInfo into the stored monitor-information document. Only
// the AssetInfo element is replaced (every other byte stays); a document without one is
// written anew. No report for a record without AssetInfo; 0x40000006 with ("LXNetError",
// 70030) when nothing is stored. A monitor without a control object throws
// Poco::NullPointerException.
class AssetInfoCommand : public ClientReportCommand {
public:
    using ClientReportCommand::ClientReportCommand;
    bool onExecute(ClientReportResponse* context, data::RemoteCommand::Response* record) override;
};

// Command 3: a bare result record; the command-set B task judges the upload.
class UploadMonitorInfoCommand : public ClientReportCommand {
public:
    using ClientReportCommand::ClientReportCommand;
    bool onExecute(ClientReportResponse* context, data::RemoteCommand::Response* record) override;
};

// Command 4 (command set A): reports the self-calibration status as the result, cancelling the
// job on a self-calibration error. A monitor without a control object throws
// Poco::NullPointerException.
class SelfCalibrationStatusCommand : public ClientReportCommand {
public:
    using ClientReportCommand::ClientReportCommand;
    bool onExecute(ClientReportResponse* context, data::RemoteCommand::Response* record) override;
};

// Where the element `name` stands in a text, by a plain search: start at the first "<name" (a
// longer name with the same beginning matches too; npos when there is none), end just after the
// first "</name>" at or after it, else after the first "/>" at or after it (npos when neither
// follows: a text that is not well formed).
struct XmlElementSpan {
    std::size_t start;
    std::size_t end;
};
XmlElementSpan FindXmlElement(const std::string& text, const std::string& name);

// The stored document with the AssetInfo element (from "<AssetInfo" to the end of the first
// "</AssetInfo>" after it, else of the first "/>") replaced by the printed element, or the whole
// printed document (asked of wholeDocument only then) when the stored one has no AssetInfo.
// Throws VoErrorException (kVoFailure) when the element is not terminated.
std::string SpliceAssetInfo(const std::string& stored, const std::string& assetInfoElement,
                            const std::function<std::string()>& wholeDocument);

// The record's monitor as the log lines name it (the one MonitorName of base/LogLine.h).
using lx::orvane::MonitorName;
std::string MonitorName(const data::RemoteCommand::Response& record);

// The control object of the record's monitor; Poco::NullPointerException when the monitor
// belongs to no known class.
Poco::SharedPtr<device::MonitorControl> RequireControl(const data::RemoteCommand::Response& record);

// A printed element without its one trailing line feed (and the carriage return before it).
std::string WithoutTrailingNewline(std::string text);

// The status command's work on a control object: reads the status (the V5 reading when isV5),
// cancels the job on a self-calibration error, and gives the result record.
std::unique_ptr<data::RemoteCommand::Request> ReportSelfCalibrationStatus(device::MonitorControl& control, bool isV5,
                                                                          ClientReportResponse& context,
                                                                          data::RemoteCommand::Response& record);

}  // namespace lx::orvane
