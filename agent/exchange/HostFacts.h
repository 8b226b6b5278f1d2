#pragma once
// The facts a PC element prints: the host's, gathered once per report round, and the agent's
// records at the time of a report.
#include <functional>
#include <string>
#include <vector>

#include <Poco/Net/IPAddress.h>

#include "lx/orvane/data/PCInfo.h"

namespace lx::orvane {

// One entry per interface and address of the up interfaces, interfaces in the order of their
// index, each interface's addresses in the system's order.
using InterfaceListing = std::vector<std::vector<Poco::Net::IPAddress>>;

// The host's facts now. Never throws: a failed interface listing is kept in the facts.
data::HostFacts GatherHostFacts();
// The facts of a PC element written now, over the round's host facts.
data::PCFacts CurrentPCFacts(const data::HostFacts& host);

// The computer's network node name.
std::string GetHostNodeName();
// The listing of the up interfaces' IPv4 and IPv6 addresses (getifaddrs). Throws
// Poco::Net::NetException when the system cannot list them.
InterfaceListing ListInterfaces();
// The first usable IPv4 address of an interface that is up, or "Unknown".
std::string GetHostIPAddress();
// From the entries of an interface listing, each with its addresses: the first address of the
// first entry whose first address is neither wildcard nor loopback and that holds an IPv4
// address; "Unknown" when none qualifies.
std::string ChooseHostIPAddress(const InterfaceListing& entries);
// The operating system's full name, UTF-8.
std::string GetOSVersionUTF8();

// Replaces the interface listing (an empty function restores the system's).
void SetInterfaceListingForTesting(std::function<InterfaceListing()> listing);

}  // namespace lx::orvane
