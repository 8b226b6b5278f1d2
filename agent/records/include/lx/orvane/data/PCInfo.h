#pragma once
// The reporting PC as the management server sees it, and the polling interval it may send back.
#include <cstdint>
#include <exception>
#include <string>
#include <utility>

#include "lx/DataObject.h"
#include "base/Version.h"

namespace lx::orvane::data {

// The host's facts of a PC element, gathered once per report round by the task that reports.
struct HostFacts {
    std::string name;
    std::string osName;
    std::string osVersion;
    std::string cpuArchitecture;
    std::string ipAddress;
    // The failure of the interface listing, if it failed: raised where the address is written,
    // so that a report of the full form fails as the listing did.
    std::exception_ptr ipAddressFailure;
    int32_t timezoneOffset = 0;
    std::string language;
};

// Everything a PC element prints: the host's facts and the agent's records at the time of the
// report.
struct PCFacts {
    HostFacts host;
    // The connection file's code.
    std::string connectionCode;
    // The configuration file's PC code and the connection code it was registered under.
    lx::OptionalString pcCode;
    lx::OptionalString registeredConnectionCode;
    uint32_t clientSoftware = 0;
    std::string clientVersion;
};

// The agent library's own version, sent as "OrvaneVersion".

class PCInfo : public lx::DataObject {
public:
    PCInfo() : DataObject(1, 0) {}
    explicit PCInfo(PCFacts pcFacts) : DataObject(1, 0), facts(std::move(pcFacts)) {}
    // Reads "PollingInterval" whatever the element's name (a null handle clears it); always true.
    bool FromXML(XMLElement element) override;
    // The registration form.
    XMLElement ToXML(XMLNode parent) const override;
    // The "PCInfo" element of the facts, no version attributes. The full form holds the host's
    // facts, the short one the two codes; both end with the client's software and versions.
    // Only a failure of the network-interface listing escapes, as the exception it raised.
    XMLElement WriteXML(XMLNode parent, bool registration, bool shortForm) const;

    PCFacts facts;
    OptionalUnsigned PollingInterval;
};

}  // namespace lx::orvane::data
