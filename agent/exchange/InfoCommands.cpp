/*
 * Carries out the informational remote commands on one monitor record. Each onExecute gets the
 * monitor's control object through RequireControl, does its monitor work inside RunMonitorSteps
 * and hands a result record to setReport. AssetInfoCommand rewrites only the AssetInfo element of
 * the stored document, and only when the assets differ. The status command delegates to
 * ReportSelfCalibrationStatus, which may run a cancel command built from the same reply and record
 * before it fills the result.
 */
#include "exchange/InfoCommands.h"

#include <Poco/Exception.h>
#include <Poco/Format.h>
#include <Poco/NotificationCenter.h>

#include "base/LogLine.h"
#include "device/ColorVocabulary.h"
#include "device/MonitorControl.h"
#include "exchange/CommandFactory.h"
#include "lx/MonitorInfo.h"
#include "lx/orvane/Logger.h"
#include "exchange/Notifications.h"
#include "voctl.h"

namespace lx::orvane {

// Delegates to the two-argument MonitorName with the record's serial and product values.
std::string MonitorName(const data::RemoteCommand::Response& record) {
    return MonitorName(record.MonitorSerial.value, record.MonitorProduct.value);
}

// Builds a fresh control object from the record's serial and product on each call; a null result
// becomes an exception, so callers never test for null.
Poco::SharedPtr<device::MonitorControl> RequireControl(const data::RemoteCommand::Response& record) {
    Poco::SharedPtr<device::MonitorControl> control =
        device::MonitorControl::create(record.MonitorSerial.value, record.MonitorProduct.value);
    if (control.isNull()) throw Poco::NullPointerException("No monitor control for this monitor.");
    return control;
}

namespace {

// Compares only the eight asset values and ignores their is-set flags, so records that differ only
// in which assets are flagged count as equal.
bool SameAssets(const lx::AssetInfo& a, const lx::AssetInfo& b) {
    return a.Asset1.value == b.Asset1.value && a.Asset2.value == b.Asset2.value && a.Asset3.value == b.Asset3.value &&
           a.Asset4.value == b.Asset4.value && a.Asset5.value == b.Asset5.value && a.Asset6.value == b.Asset6.value &&
           a.Asset7.value == b.Asset7.value && a.Asset8.value == b.Asset8.value;
}

}  // namespace

// Drops at most one line ending: "x\r\n" and "x\n" both give "x", "x\n\n" gives "x\n", and a lone
// trailing "\r" is kept.
std::string WithoutTrailingNewline(std::string text) {
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
        if (!text.empty() && text.back() == '\r') text.pop_back();
    }
    return text;
}

// Example: in "<a><AssetInfo/></a>" the start is 3; no "</AssetInfo>" follows, so the end falls
// just after the "/>" at 13, which is 15. The end tag is searched for first, across the whole rest
// of the text.
XmlElementSpan FindXmlElement(const std::string& text, const std::string& name) {
    XmlElementSpan span{text.find("<" + name), std::string::npos};
    if (span.start == std::string::npos) return span;
    const std::string endTag = "</" + name + ">";
    const std::size_t endTagAt = text.find(endTag, span.start);
    if (endTagAt != std::string::npos) {
        span.end = endTagAt + endTag.size();
    } else {
        const std::size_t closeAt = text.find("/>", span.start);
        if (closeAt != std::string::npos) span.end = closeAt + 2;
    }
    return span;
}

// Every byte outside the span is kept, so the stored text's other elements and formatting survive;
// wholeDocument is called only on the path with no element, and its result is returned as is.
std::string SpliceAssetInfo(const std::string& stored, const std::string& assetInfoElement,
                            const std::function<std::string()>& wholeDocument) {
    const XmlElementSpan span = FindXmlElement(stored, "AssetInfo");
    if (span.start == std::string::npos) return wholeDocument();
    // A document that is not well formed: which text the element ends at cannot be told.
    if (span.end == std::string::npos) VO_FAIL("The stored AssetInfo element has no end.");
    // One buffer of the final size: asset texts may be megabytes.
    std::string spliced;
    // Example: a 100-byte document whose element spans 20 to 50, with a 40-byte new element,
    // reserves 100 - 30 + 40 = 110.
    spliced.reserve(stored.size() - (span.end - span.start) + assetInfoElement.size());
    spliced.append(stored, 0, span.start).append(assetInfoElement).append(stored, span.end, std::string::npos);
    return spliced;
}

// RequireControl runs before the AssetInfo check, so a record without AssetInfo for an unknown
// monitor still throws. Returning false here leaves no report set.
bool AssetInfoCommand::onExecute(ClientReportResponse* reply, data::RemoteCommand::Response* command) {
    Poco::SharedPtr<device::MonitorControl> control = RequireControl(*command);
    if (control->getProduct().empty() || !command->AssetInfo.isSet) return false;
    const std::string& serial = command->MonitorSerial.value;
    const std::string& product = command->MonitorProduct.value;

    std::string stored;
    lx::MonitorInfo info;
    info.ModelFlag = device::IsDataFlagModel(product);
    int status = RunMonitorSteps([&] {
        VO_CHECK(control->readAdjustmentData(stored));
        // A text that does not parse leaves the object empty.
        if (!stored.empty()) info.FromXMLString(stored);
    });
    // The write runs only when the read succeeded, something was stored and the assets differ;
    // with equal assets, status stays the read's status and nothing is written or posted.
    if (VoSucceeded(status) && !stored.empty() && !SameAssets(info.AssetInfo.value, command->AssetInfo.value)) {
        status = RunMonitorSteps([&] {
            const std::string element = WithoutTrailingNewline(command->AssetInfo.value.ToXMLString(false));
            // The whole document is printed only for a stored one without an AssetInfo element.
            VO_CHECK(control->writeAdjustmentData(SpliceAssetInfo(stored, element, [&] {
                // Runs only for a stored document without an AssetInfo element: info, parsed from
                // that document, takes the record's AssetInfo marked as set and is printed whole.
                info.AssetInfo = command->AssetInfo;
                info.AssetInfo.isSet = true;
                std::string whole = info.ToXMLString(true);
                if (whole.empty()) VO_FAIL("Cannot create data xml.");
                return whole;
            })));
            // Posted inside the step, after the write's check: first the document change, then the
            // asset change.
            Poco::NotificationCenter& center = Poco::NotificationCenter::defaultCenter();
            center.postNotification(new MonitorInfoXMLChangeNotification(serial, product));
            center.postNotification(
                new AssetInfoChangeNotification(serial, product, command->AssetInfo.value.ToXMLString(true)));
        });
    }
    // Built from the status of the last steps run: the read's when no write was needed, else the
    // write's.
    std::unique_ptr<data::RemoteCommand::Request> out = FinishCommandReport(status, kTagAssetInfo, *reply, *command);
    // Applied after FinishCommandReport, so the no-information result and parameter replace what
    // the status gave, also when a failed read left stored empty.
    if (stored.empty()) {
        out->AddParameter("LXNetError", kAgentErrorNoMonitorInfo);
        out->CommandResult.Set(kCommandResultNoMonitorInfo);
    }
    setReport(std::move(out));
    return true;
}

// Always reports: the record echoes the command with the reply's reception time and sets no result
// here.
bool UploadMonitorInfoCommand::onExecute(ClientReportResponse* reply, data::RemoteCommand::Response* command) {
    auto out = std::make_unique<data::RemoteCommand::Request>();
    out->SetCommand(*command, reply->ReceptionTime.value);
    setReport(std::move(out));
    return true;
}

// Any non-zero answer from the V5 support check selects the V5 readings.
bool SelfCalibrationStatusCommand::onExecute(ClientReportResponse* reply, data::RemoteCommand::Response* command) {
    Poco::SharedPtr<device::MonitorControl> control = RequireControl(*command);
    const bool isV5 =
        VoCtrlSupportedSelfCalibrationV5(command->MonitorSerial.value.c_str(), command->MonitorProduct.value.c_str()) != 0;
    setReport(ReportSelfCalibrationStatus(*control, isV5, *reply, *command));
    return true;
}

std::unique_ptr<data::RemoteCommand::Request> ReportSelfCalibrationStatus(device::MonitorControl& control, bool isV5,
                                                                          ClientReportResponse& reply,
                                                                          data::RemoteCommand::Response& command) {
    const std::string name = MonitorName(command);
    // These start at 0 and go into the record even when rc reports a failed read; rc only chooses,
    // at the end, between logging and ApplyReportRule.
    int status = 0;
    int error = 0;
    int detail = 0;
    const int rc = isV5 ? control.getSelfCalibrationStatusV5(&status, &error, &detail)
                        : control.getSelfCalibrationStatus(&status, &error, &detail);
    data::SelfCalibrationResult results;
    int resultsStatus = 0;
    if (static_cast<uint32_t>(status) == kSelfCalibrationError) {
        GetLogStream().warning() << kTagSelfCalibrationStatus << name << " SelfCalibration error." << std::endl;
        // Read before the cancel runs, and only for V5.
        if (isV5) resultsStatus = control.getSelfCalibrationResults(results);
        // The cancel's own report goes nowhere: only the status is answered.
        std::unique_ptr<ClientReportCommand> cancel = CreateCancelCommand(&reply, &command);
        // The cancel runs only when its own name matches the command in the reply; otherwise only
        // a warning is logged.
        if (cancel->name() == reply.Command.value)
            cancel->execute();
        else
            GetLogStream().warning() << kTagCommand << "No matching command type." << std::endl;
    }

    auto out = std::make_unique<data::RemoteCommand::Request>();
    out->SetCommand(command, reply.ReceptionTime.value);
    out->CommandResult.Set(static_cast<uint32_t>(status));
    if (detail != 0) out->AddParameter("LXNetError", detail);
    if (error != 0) {
        out->AddParameter("SelfCalibrationError", error);
        if (isV5) {
            // Results are attached only for V5 after a successful results read; a failed read is
            // logged with its code instead.
            if (VoSucceeded(resultsStatus)) {
                out->SelfCalibrationResult.value = results;
                out->SelfCalibrationResult.isSet = true;
            } else {
                GetLogStream().warning() << kTagSelfCalibrationStatus
                                         << Poco::format("%s Failed to get SelfCalibration result. (%d)", name,
                                                         resultsStatus)
                                         << std::endl;
            }
        }
    }
    // On a successful read, three statuses get an information line and any other status gets none;
    // the record goes back as built.
    if (VoSucceeded(rc)) {
        const char* text = nullptr;
        switch (static_cast<uint32_t>(status)) {
            case kSelfCalibrationNotExecuted: text = " SelfCalibration is not executed yet."; break;
            case 0: text = " SelfCalibration is executed."; break;
            case kSelfCalibrationCanceled: text = " SelfCalibration is canceled."; break;
            default: break;
        }
        if (text) GetLogStream().information() << kTagSelfCalibrationStatus << name << text << std::endl;
        return out;
    }
    // A failed read hands the built record, rc and the command to ApplyReportRule under the status
    // command's tag.
    ApplyReportRule(*out, rc, kTagSelfCalibrationStatus, command);
    return out;
}

}  // namespace lx::orvane
