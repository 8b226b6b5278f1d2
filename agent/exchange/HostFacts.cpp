/*
 * Gathers the host facts that go into reports: node name, OS names, CPU architecture, time zone,
 * language and one IP address. The address is picked from an interface listing that getifaddrs
 * builds, grouped and ordered by interface index. A test can put its own listing function in place
 * of it, guarded by a shared mutex. GatherHostFacts keeps a listing failure in the facts instead
 * of throwing it.
 */
#include "exchange/HostFacts.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netpacket/packet.h>
#include <sys/socket.h>

#include <map>
#include <memory>
#include <mutex>

#include <Poco/AutoPtr.h>
#include <Poco/Net/NetException.h>
#include <Poco/Util/SystemConfiguration.h>

#include <pobra.h>

#include "base/AgentSettings.h"
#include "base/ConnectionFiles.h"
#include "lx/orvane/data/RemoteCommand.h"

namespace lx::orvane {

namespace {

std::mutex listingLock;
// Set only by SetInterfaceListingForTesting, and read and written only under listingLock.
std::function<InterfaceListing()> testListing;

InterfaceListing SystemListing() {
    struct ifaddrs* first = nullptr;
    if (getifaddrs(&first) < 0) throw Poco::Net::NetException("cannot get network adapter list");
    // Frees the list on every way out, including the throws below.
    const std::unique_ptr<struct ifaddrs, void (*)(struct ifaddrs*)> list(first, freeifaddrs);
    // The index of each interface, from its link-level entry (one per interface); the name is
    // asked for only when that entry is missing.
    std::map<std::string, unsigned> indexes;
    for (const struct ifaddrs* a = list.get(); a; a = a->ifa_next) {
        if (a->ifa_addr && a->ifa_addr->sa_family == AF_PACKET)
            indexes.emplace(a->ifa_name, reinterpret_cast<const struct sockaddr_ll*>(a->ifa_addr)->sll_ifindex);
    }
    std::map<unsigned, std::vector<Poco::Net::IPAddress>> byIndex;
    for (const struct ifaddrs* a = list.get(); a; a = a->ifa_next) {
        if (!a->ifa_addr || (a->ifa_flags & IFF_UP) == 0) continue;
        const int family = a->ifa_addr->sa_family;
        if (family != AF_INET && family != AF_INET6) continue;
        const auto known = indexes.find(a->ifa_name);
        // When an interface has no link-level entry, if_nametoindex gives 0 for an unknown name,
        // which sorts that interface first.
        const unsigned index = known != indexes.end() ? known->second : if_nametoindex(a->ifa_name);
        if (family == AF_INET) {
            byIndex[index].emplace_back(*a->ifa_addr);
        } else {
            // Scoped by the interface, as POCO's listing scopes every IPv6 address.
            const auto* v6 = reinterpret_cast<const struct sockaddr_in6*>(a->ifa_addr);
            byIndex[index].emplace_back(&v6->sin6_addr, sizeof(v6->sin6_addr), index);
        }
    }
    InterfaceListing entries;
    for (const auto& [index, addresses] : byIndex) {
        // Each address becomes an entry of its own, so every entry of the system listing holds
        // exactly one address.
        for (const Poco::Net::IPAddress& address : addresses) entries.push_back({address});
    }
    return entries;
}

}  // namespace

std::string GetHostNodeName() {
    Poco::AutoPtr<Poco::Util::SystemConfiguration> system(new Poco::Util::SystemConfiguration);
    return system->getString("system.nodeName", "");
}

InterfaceListing ListInterfaces() {
    std::function<InterfaceListing()> listing;
    {
        std::lock_guard<std::mutex> guard(listingLock);
        // The function is copied under the lock and called outside it, so a listing that runs long
        // does not hold up a concurrent replacement.
        listing = testListing;
    }
    return listing ? listing() : SystemListing();
}

std::string ChooseHostIPAddress(const InterfaceListing& entries) {
    for (const std::vector<Poco::Net::IPAddress>& addresses : entries) {
        if (addresses.empty()) continue;
        const Poco::Net::IPAddress& first = addresses.front();
        // An entry is passed over on the strength of its first address alone, whatever else it
        // holds.
        if (first.isWildcard() || first.isLoopback()) continue;
        for (const Poco::Net::IPAddress& address : addresses) {
            if (address.family() == Poco::Net::IPAddress::IPv4) return first.toString();
        }
    }
    return "Unknown";
}

std::string GetHostIPAddress() { return ChooseHostIPAddress(ListInterfaces()); }

// The system gives its texts in UTF-8 already, so there is no code page to convert from.
std::string GetOSVersionUTF8() { return PobraGetOSName(); }

data::HostFacts GatherHostFacts() {
    data::HostFacts host;
    host.name = GetHostNodeName();
    host.osName = PobraGetOSNameShort();
    host.osVersion = GetOSVersionUTF8();
    host.cpuArchitecture = PobraGetCPUArchitectureName();
    try {
        host.ipAddress = GetHostIPAddress();
    } catch (...) {
        // The failure is kept for whoever reads the facts, and ipAddress stays as its default left
        // it.
        host.ipAddressFailure = std::current_exception();
    }
    host.timezoneOffset = data::StandardOffsetMinutes();
    host.language = PobraEnumLocaleLanguage(0);
    return host;
}

data::PCFacts CurrentPCFacts(const data::HostFacts& host) {
    // The records are read at each call, so a PC element shows the connection and config records
    // as they are now, over the round's unchanged host facts.
    const ConfigRecord& config = GetConfigRecord();
    const AgentSettings& settings = GetAgentSettings();
    data::PCFacts facts;
    facts.host = host;
    facts.connectionCode = GetConnectionRecord().ConnectionCode.value;
    facts.pcCode = config.PCCode;
    facts.registeredConnectionCode = config.ConnectionCode;
    facts.clientSoftware = settings.Application.value;
    facts.clientVersion = settings.ApplicationVersion.value;
    return facts;
}

void SetInterfaceListingForTesting(std::function<InterfaceListing()> listing) {
    std::lock_guard<std::mutex> guard(listingLock);
    testListing = std::move(listing);
}

}  // namespace lx::orvane
