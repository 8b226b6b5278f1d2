#pragma once
// One monitor in a report to the management server. Filled by the code that builds the report;
// never read from XML.
#include <cstdint>
#include <string>
#include <vector>

#include "lx/DataObject.h"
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
    Optional<data::SelfCalibrationResult> SelfCalibrationResult;
    data::RemoteCommand RemoteCommand;
};

}  // namespace lx::orvane::data
