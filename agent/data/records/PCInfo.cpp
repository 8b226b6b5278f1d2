/*
 * Describes the host PC to the management server. WriteXML reads the config, connection and
 * agent-settings records at each call and, in the full form, adds facts gathered from the system:
 * node name, OS, CPU architecture, IP address, time zone and language. The short form holds only
 * the two codes, and both forms end with the client's software and version children.
 * GetHostIPAddress reduces the system's interface listing to one address list per interface and
 * leaves the choice to ChooseHostIPAddress. FromXML takes only the polling interval from a reply.
 */
#include "lx/orvane/data/PCInfo.h"

#include <Poco/AutoPtr.h>
#include <Poco/Net/NetworkInterface.h>
#include <Poco/Util/SystemConfiguration.h>

#include <pobra.h>

#include "lx/orvane/data/RemoteCommand.h"
#include "base/AgentSettings.h"
#include "base/ConnectionFiles.h"

namespace lx::orvane::data {

std::string GetHostNodeName() {
    // SystemConfiguration is reference-counted, so the AutoPtr releases it on return; a missing
    // nodeName gives an empty string.
    Poco::AutoPtr<Poco::Util::SystemConfiguration> system(new Poco::Util::SystemConfiguration);
    return system->getString("system.nodeName", "");
}

std::string ChooseHostIPAddress(const std::vector<std::vector<Poco::Net::IPAddress>>& entries) {
    for (const std::vector<Poco::Net::IPAddress>& addresses : entries) {
        if (addresses.empty()) continue;
        const Poco::Net::IPAddress& first = addresses.front();
        if (first.isWildcard() || first.isLoopback()) continue;
        for (const Poco::Net::IPAddress& address : addresses) {
            if (address.family() == Poco::Net::IPAddress::IPv4) return first.toString();
        }
    }
    return "Unknown";
}

std::string GetHostIPAddress() {
    // One entry per interface and address, in the system's order; up interfaces with addresses.
    std::vector<std::vector<Poco::Net::IPAddress>> entries;
    for (const Poco::Net::NetworkInterface& nic : Poco::Net::NetworkInterface::list(true, true)) {
        std::vector<Poco::Net::IPAddress> addresses;
        for (const Poco::Net::NetworkInterface::AddressTuple& tuple : nic.addressList()) {
            addresses.push_back(tuple.get<Poco::Net::NetworkInterface::IP_ADDRESS>());
        }
        // An interface's addresses stay together so the choice can test that interface's first
        // address.
        entries.push_back(std::move(addresses));
    }
    return ChooseHostIPAddress(entries);
}

// The system gives its texts in UTF-8 already, so there is no code page to convert from.
std::string GetOSVersionUTF8() { return PobraGetOSName(); }

bool PCInfo::FromXML(XMLElement element) {
    element.GetChildOptionalUnsigned("PollingInterval", PollingInterval);
    return true;
}

// ToXML sends the full form with the registration rule for PCCode.
XMLElement PCInfo::ToXML(XMLNode parent) const { return WriteXML(parent, true, false); }

XMLElement PCInfo::WriteXML(XMLNode parent, bool registration, bool shortForm) const {
    const ConfigRecord& config = GetConfigRecord();
    const ConnectionRecord& connection = GetConnectionRecord();
    XMLElement e = AppendElement("PCInfo", parent);

    if (shortForm) {
        e.AddChildText("PCCode", config.PCCode.value);
        e.AddChildText("ConnectionCode", connection.ConnectionCode.value);
    } else {
        e.AddChildText("Name", GetHostNodeName());
        e.AddChildText("OSName", PobraGetOSNameShort());
        e.AddChildText("OSVersion", GetOSVersionUTF8());
        e.AddChildText("CPUArchitecture", PobraGetCPUArchitectureName());
        e.AddChildText("ConnectionCode", connection.ConnectionCode.value);
        if (registration) {
            // Registered before under another connection code: name the PC it was.
            if (config.ConnectionCode.isSet && config.ConnectionCode.value != connection.ConnectionCode.value) {
                e.AddChildOptionalText("PCCode", config.PCCode);
            }
        } else {
            // Outside registration the stored PCCode goes in unconditionally.
            e.AddChildText("PCCode", config.PCCode.value);
        }
        e.AddChildText("IPAddress", GetHostIPAddress());
        e.AddChildText("MACAddress", "Unknown");
        e.AddChildInt("TimezoneOffset", StandardOffsetMinutes());
        e.AddChildText("Language", PobraEnumLocaleLanguage(0));
    }

    // Both forms end with the same three children; OrvaneVersion is the compile-time constant from
    // Version.h.
    const AgentSettings& settings = GetAgentSettings();
    e.AddChildUnsigned("ClientSoftware", settings.Application.value);
    e.AddChildText("ClientVersion", settings.ApplicationVersion.value);
    e.AddChildText("OrvaneVersion", kOrvaneVersion);
    return e;
}

}  // namespace lx::orvane::data
