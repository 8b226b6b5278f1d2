#pragma once
// The reporting PC as the management server sees it, and the polling interval it may send back.
#include <string>
#include <vector>

#include <Poco/Net/IPAddress.h>

#include "lx/DataObject.h"
#include "base/Version.h"

namespace lx::orvane::data {

// The agent library's own version, sent as "OrvaneVersion".

class PCInfo : public lx::DataObject {
public:
    PCInfo() : DataObject(1, 0) {}
    // Reads "PollingInterval" whatever the element's name (a null handle clears it); always true.
    bool FromXML(XMLElement element) override;
    // The registration form.
    XMLElement ToXML(XMLNode parent) const override;
    // The "PCInfo" element, no version attributes. The full form gathers the host's facts, the
    // short one holds the two codes; both end with the client's software and versions. Only a
    // failure of the network-interface listing escapes, as the exception it raises.
    XMLElement WriteXML(XMLNode parent, bool registration, bool shortForm) const;

    OptionalUnsigned PollingInterval;
};

// The computer's network node name.
std::string GetHostNodeName();
// The first usable IPv4 address of an interface that is up, or "Unknown".
std::string GetHostIPAddress();
// From the entries of an interface listing, each with its addresses: the first address of the
// first entry whose first address is neither wildcard nor loopback and that holds an IPv4
// address; "Unknown" when none qualifies.
std::string ChooseHostIPAddress(const std::vector<std::vector<Poco::Net::IPAddress>>& entries);
// The operating system's full name, UTF-8.
std::string GetOSVersionUTF8();

}  // namespace lx::orvane::data
