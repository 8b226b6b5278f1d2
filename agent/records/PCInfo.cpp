/*
 * Writes the PC's part of a report as a "PCInfo" element, and reads back only the polling
 * interval. The short form names the PC by its code and connection code; the long form adds the
 * host facts. When registering, it sends the PC code only for a PC registered before under another
 * connection code.
 */
#include "lx/orvane/data/PCInfo.h"

namespace lx::orvane::data {

bool PCInfo::FromXML(XMLElement element) {
    // A missing PollingInterval leaves the field as it was; the read always succeeds.
    element.GetChildOptionalUnsigned("PollingInterval", PollingInterval);
    return true;
}

XMLElement PCInfo::ToXML(XMLNode parent) const { return WriteXML(parent, true, false); }

XMLElement PCInfo::WriteXML(XMLNode parent, bool registration, bool shortForm) const {
    const HostFacts& host = facts.host;
    XMLElement e = AppendElement("PCInfo", parent);

    if (shortForm) {
        e.AddChildText("PCCode", facts.pcCode.value);
        e.AddChildText("ConnectionCode", facts.connectionCode);
    } else {
        e.AddChildText("Name", host.name);
        e.AddChildText("OSName", host.osName);
        e.AddChildText("OSVersion", host.osVersion);
        e.AddChildText("CPUArchitecture", host.cpuArchitecture);
        e.AddChildText("ConnectionCode", facts.connectionCode);
        if (registration) {
            // Registered before under another connection code: name the PC it was.
            if (facts.registeredConnectionCode.isSet && facts.registeredConnectionCode.value != facts.connectionCode) {
                e.AddChildOptionalText("PCCode", facts.pcCode);
            }
        } else {
            e.AddChildText("PCCode", facts.pcCode.value);
        }
        // A failure kept from reading the IP address is raised here, so writing the record throws
        // instead of sending no address.
        if (host.ipAddressFailure) std::rethrow_exception(host.ipAddressFailure);
        e.AddChildText("IPAddress", host.ipAddress);
        e.AddChildText("MACAddress", "Unknown");
        e.AddChildInt("TimezoneOffset", host.timezoneOffset);
        e.AddChildText("Language", host.language);
    }

    e.AddChildUnsigned("ClientSoftware", facts.clientSoftware);
    e.AddChildText("ClientVersion", facts.clientVersion);
    e.AddChildText("OrvaneVersion", kOrvaneVersion);
    return e;
}

}  // namespace lx::orvane::data
