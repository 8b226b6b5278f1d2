/*
 * Builds the ClientReport request for report types 0 to 4. collectMonitorData fills monitor_
 * through monitor-control calls, and buildXML then writes the PC element from host_ and, when a
 * serial and a product are both known, the monitor element shaped by the type. Type 3 gathers
 * usage time and colour mode only. Type 1 adds firmware versions. Types 2 and 4 also add settings,
 * resolution, input ports, stored adjustment data and self-calibration results.
 */
#include "exchange/ClientReportRequest.h"

#include <optional>
#include <utility>

#include <Poco/Exception.h>
#include <Poco/Format.h>

#include "device/ColorVocabulary.h"
#include "device/MonitorControl.h"
#include "device/VoErrorException.h"
#include "lx/XML.h"
#include "exchange/DebugText.h"
#include "exchange/HostFacts.h"
#include "lx/orvane/Logger.h"
#include "lx/orvane/data/PCInfo.h"
#include "lx/profile/MonitorResolution.h"
#include "base/LogLine.h"
#include "voctl.h"

namespace lx::orvane {

std::string ReportTypeName(int32_t type) {
    switch (type) {
        case ClientReportRequest::kPCInfo: return "PCInfo";
        case ClientReportRequest::kSimpleMonitorInfo: return "SimpleMonitorInfo";
        case ClientReportRequest::kDetailMonitorInfo: return "DetailMonitorInfo";
        case ClientReportRequest::kCommandSetA: return "CommandSetA";
        case ClientReportRequest::kCommandSetB: return "CommandSetB";
        default: return std::string();
    }
}

ClientReportRequest::ClientReportRequest(int32_t type, const std::string& serial, const std::string& product,
                                         data::HostFacts host)
    : RequestBase("ClientReport"), type_(type, true), host_(std::move(host)) {
    monitor_.MonitorSerial.Set(serial);
    monitor_.MonitorProduct.Set(product);
}

std::string ClientReportRequest::buildXML() {
    std::string text;
    try {
        const int32_t type = type_.value;
        lx::XMLDocument document;
        lx::XMLElement root = startDocument(document);
        root.SetAttribute("Type", ReportTypeName(type));
        data::PCInfo(CurrentPCFacts(host_)).WriteXML(root, false, type == kCommandSetA);
        // The monitor element depends only on serial and product being non-empty, so a type-0
        // report with both still writes one, in short form.
        if (!monitor_.MonitorSerial.value.empty() && !monitor_.MonitorProduct.value.empty()) {
            monitor_.ModelFlag = device::IsDataFlagModel(monitor_.MonitorProduct.value);
            // For example, type 3 gives shortForm, details and firmware all false, and it is the
            // only type that passes true as the PC writer's third argument. Type 1 gives firmware
            // only, and types 2 and 4 give details and firmware. Any type outside 1 to 4 gives the
            // short form.
            const bool shortForm = type < kSimpleMonitorInfo || type > kCommandSetB;
            const bool details = type == kDetailMonitorInfo || type == kCommandSetB;
            const bool firmware = type == kSimpleMonitorInfo || details;
            monitor_.WriteXML(root, shortForm, details, firmware);
        }
        addReportHeader(root);
        text = document.Print(true);
    } catch (const Poco::Exception&) {
        LogCurrentFailure("<ClientReportRequest> ");
        // The emptied text is still logged, and the caller receives an empty body.
        text.clear();
    }
    LogDebugDocument("[Request XML data]\n", text);
    return text;
}

int ClientReportRequest::collectMonitorData() {
    const int32_t type = type_.value;
    // This range matches buildXML's shortForm test, so type 0 and unknown types touch no monitor
    // and report success.
    if (type < kSimpleMonitorInfo || type > kCommandSetB) return 0;
    const std::string& serial = monitor_.MonitorSerial.value;
    const std::string& product = monitor_.MonitorProduct.value;
    Poco::SharedPtr<device::MonitorControl> control = device::MonitorControl::create(serial, product);
    // This returns before any monitor call, leaving monitor_ unchanged.
    if (!control) return kVoOutOfRange;
    try {
        int hours = 0;
        VO_CHECK(VoCtrlGetUsageTime(serial.c_str(), product.c_str(), &hours));
        monitor_.CurrentUsageTime.Set(static_cast<uint32_t>(hours));

        int index = 0;
        VO_CHECK(control->getColorMode(index));
        monitor_.CurrentColorMode.Set(static_cast<uint32_t>(index));

        if (type != kCommandSetA) VO_CHECK(control->getFirmwareVersions(monitor_));

        if (type == kDetailMonitorInfo || type == kCommandSetB) {
            VO_CHECK(control->getMonitorSettings(monitor_));
            unsigned width = 0;
            unsigned height = 0;
            // A resolution that cannot be read is reported as 0 by 0 rather than failing the
            // report.
            if (!lx::GetMonitorResolution(serial.c_str(), product.c_str(), &width, &height)) {
                width = 0;
                height = 0;
            }
            monitor_.Width.Set(width);
            monitor_.Height.Set(height);
            VO_CHECK(control->getInputPorts(monitor_));
            std::string stored;
            std::optional<lx::MonitorInfo> document;
            VO_CHECK(control->readAdjustmentData(stored, document));
            // An unusable stored document is cleared on the monitor; this report still carries
            // what was read.
            if (!stored.empty() && !document) control->writeAdjustmentData(std::string());
            monitor_.MonitorStore.Set(std::move(stored));
            monitor_.MonitorStoreDocument.Set(std::move(document));
            VO_CHECK(control->getSelfCalibrationResults(monitor_.SelfCalibrationResult.value));
            // The result is filled in place through its value, so its set flag has to be raised by
            // hand.
            monitor_.SelfCalibrationResult.isSet = true;
        }
    } catch (const VoErrorException& e) {
        // Fields set before the failing step stay in monitor_, and the status is logged and
        // returned rather than thrown.
        const int status = e.code();
        GetLogStream().error() << Poco::format("=======getMonitorInfo======= [%d] ", status) << std::endl;
        return status;
    }
    return 0;
}

}  // namespace lx::orvane
