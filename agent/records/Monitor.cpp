/*
 * Writes one monitor of a report to the management server as a "Monitor" element, and never reads
 * one back. WriteXML always writes serial and product; unless the short form is asked, it adds
 * usage time and colour mode, then the firmware versions and the device details when their
 * switches are on, and the remote-command record last. The stored monitor-information document is
 * either printed as it was read in advance, or read from its text through ReadMonitorStore while
 * the record is written.
 */
#include "lx/orvane/data/Monitor.h"

#include <optional>

#include "lx/DataRules.h"
#include "lx/MonitorInfo.h"

namespace lx::orvane::data {

using namespace lx::rules;

// Nothing is read: ReadNothing returns false for any element, so the record is filled only by
// code.
bool Monitor::FromXML(XMLElement element) { return ReadNothing(element); }

// The short form holds only serial and product, because WriteXML returns before the remote-command
// record.
XMLElement Monitor::ToXML(XMLNode parent) const { return WriteXML(parent, true, false, false); }

XMLElement Monitor::WriteXML(XMLNode parent, bool shortForm, bool deviceDetails, bool firmware) const {
    XMLElement e = AppendElement("Monitor", parent);
    WriteText(e, "MonitorSerial", MonitorSerial);
    WriteText(e, "MonitorProduct", MonitorProduct);
    // Returning here also skips the remote-command record written at the end.
    if (shortForm) return e;

    WriteUnsigned(e, "CurrentUsageTime", CurrentUsageTime);
    WriteUnsigned(e, "CurrentColorMode", CurrentColorMode);

    if (firmware) {
        XMLElement versions = e.AddChild("FirmwareVersion");
        versions.AddChildText("System", System.value);
        versions.AddChildText("Controller", Controller.value);
        versions.AddChildText("DP", DP.value);
    }

    if (deviceDetails) {
        // The server expects these four whether or not the monitor reported them.
        e.AddChildUnsigned("KZQPriority", KZQPriority.value);
        e.AddChildUnsigned("RangeExtension", RangeExtension.value);
        e.AddChildUnsigned("SuperWhite", SuperWhite.value);
        e.AddChildUnsigned("KeyLock", KeyLock.value);

        XMLElement resolution = e.AddChild("ScreenResolution");
        resolution.AddChildUnsigned("Width", Width.value);
        resolution.AddChildUnsigned("Height", Height.value);

        XMLElement ports = e.AddChild("InputPort");
        for (size_t i = 0; i < InputPorts.size(); ++i) {
            ports.AddChildUnsigned("Port", InputPorts[i]).SetAttributeUnsigned("Id", static_cast<uint32_t>(i));
        }

        XMLElement store = e.AddChild("MonitorStore");
        // Written again by the class, so defaults and layout are normalised.
        const std::optional<lx::MonitorInfo> read =
            MonitorStoreDocument.isSet ? std::nullopt : ReadMonitorStore(MonitorStore.value, ModelFlag);
        const std::optional<lx::MonitorInfo>& document = MonitorStoreDocument.isSet ? MonitorStoreDocument.value : read;
        // An empty or unparsable stored text gives no document here, and the MonitorStore element
        // is still written, empty.
        if (document) {
            document->ModelFlag = ModelFlag;
            document->ToXML(store);
        }

        SelfCalibrationResult.value.ToXML(e);
    }

    RemoteCommand.ToXML(e);
    return e;
}

// Example: text whose root is another element parses, but FromXML fails, so a default document
// carrying the model flag comes back instead of nothing.
std::optional<lx::MonitorInfo> ReadMonitorStore(const std::string& text, bool modelFlag) {
    if (text.empty()) return std::nullopt;
    XMLDocument stored;
    if (!stored.Parse(text)) return std::nullopt;
    lx::MonitorInfo info;
    info.ModelFlag = modelFlag;
    // A document of another kind gives a default monitor information.
    if (!info.FromXML(stored.RootElement())) {
        // The reset drops whatever the failed read filled in, and it clears the flag, so the flag
        // is set again.
        info = lx::MonitorInfo();
        info.ModelFlag = modelFlag;
    }
    return info;
}

}  // namespace lx::orvane::data
