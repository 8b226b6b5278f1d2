#pragma once
// One monitor in a report to the management server. Filled by the code that builds the report;
// never read from XML.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lx/DataObject.h"
#include "lx/MonitorInfo.h"
#include "lx/orvane/data/RemoteCommand.h"
#include "lx/orvane/data/SelfCalibrationResult.h"

namespace lx::orvane::data {

class Monitor : public lx::DataObject {
public:
    Monitor() : DataObject(1, 0) {}
    ~Monitor() override = default;
    // Owns its remote-command record.
    Monitor(const Monitor&) = delete;
    Monitor& operator=(const Monitor&) = delete;

    // Reads nothing; always false.
    bool FromXML(XMLElement element) override;
    // The short form.
    XMLElement ToXML(XMLNode parent) const override;
    // The "Monitor" element, no version attributes; the switches pick what is written.
    XMLElement WriteXML(XMLNode parent, bool shortForm, bool deviceDetails, bool firmware) const;

    OptionalString MonitorSerial;
    OptionalString MonitorProduct;
    OptionalUnsigned CurrentUsageTime;
    OptionalUnsigned CurrentColorMode;
    // Firmware versions.
    OptionalString System;
    OptionalString Controller;
    OptionalString DP;
    OptionalUnsigned KZQPriority;
    OptionalUnsigned RangeExtension;
    OptionalUnsigned SuperWhite;
    OptionalUnsigned KeyLock;
    // Screen resolution in pixels.
    OptionalUnsigned Width;
    OptionalUnsigned Height;
    std::vector<uint32_t> InputPorts;
    // The monitor-information document kept in the monitor's own store, as XML text.
    OptionalString MonitorStore;
    // The document as read from that text by whoever filled the record (ReadMonitorStore), printed
    // as it stands; when not set, the text is read when the record is written.
    Optional<std::optional<lx::MonitorInfo>> MonitorStoreDocument;
    Optional<data::SelfCalibrationResult> SelfCalibrationResult;
    data::RemoteCommand RemoteCommand;
};

// The monitor-information document of a stored text as a report prints it: nothing when the text
// is empty or not XML; the defaults when its root is not "MonitorInfo". The model flag is set on
// the document.
std::optional<lx::MonitorInfo> ReadMonitorStore(const std::string& text, bool modelFlag);

}  // namespace lx::orvane::data
