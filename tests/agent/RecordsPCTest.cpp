// The PC record: registration and report forms, the time-zone offset, the host address and the
// polling interval a reply carries.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <Poco/Net/IPAddress.h>
#include <Poco/Net/NetworkInterface.h>

#include <pobra.h>

#include "RecordsFixture.h"
#include "lx/orvane/data/PCInfo.h"
#include "base/AgentSettings.h"
#include "base/ConnectionFiles.h"
#include "exchange/HostFacts.h"

using lx::XMLDocument;
using lx::XMLElement;
using lx::orvane::data::PCInfo;
using lxtest::RecordsTest;

namespace {

using lxtest::ChildNames;
using lxtest::Facts;
using lxtest::kCentralAlwaysSummer;
using lxtest::kIndia;
using lxtest::kPacific;
using lxtest::kPacificAlwaysSummer;
using lxtest::Print;
using lxtest::ScopedZone;
using lxtest::Text;

// The rows pin when PCCode appears: only when the stored connection code is set and differs from
// the live one and a PC code is set. "CONN-1" is a prefix of "CONN-10", so a comparison cut to the
// shorter length would call them equal and drop the code.
TEST_F(RecordsTest, RegistrationCarriesPCCodeOnlyWhenRegisteredUnderAnotherConnectionCode) {
    struct Case {
        const char* name;
        lx::OptionalString configConnection;
        lx::OptionalString pcCode;
        const char* expected;  // "<absent>" when there is no PCCode
    } cases[] = {
        {"same connection code", {"CONN-1", true}, {"PC-7", true}, "<absent>"},
        {"other connection code", {"CONN-0", true}, {"PC-7", true}, "PC-7"},
        {"other code of another length", {"CONN-10", true}, {"PC-7", true}, "PC-7"},
        {"no connection code stored", {"", false}, {"PC-7", true}, "<absent>"},
        {"other connection code, no PC code", {"CONN-0", true}, {"", false}, "<absent>"},
    };
    // The live connection code stays fixed for every row, and the record's ConnectionCode follows
    // it whatever the stored configuration holds.
    lx::orvane::GetConnectionRecord().ConnectionCode = "CONN-1";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both stored fields are assigned in every row, so no row inherits the previous row's
        // configuration.
        lx::orvane::GetConfigRecord().ConnectionCode = c.configConnection;
        lx::orvane::GetConfigRecord().PCCode = c.pcCode;
        XMLDocument doc;
        XMLElement pc = PCInfo(Facts()).ToXML(doc);
        EXPECT_EQ(Text(pc, "PCCode"), c.expected);
        EXPECT_EQ(Text(pc, "ConnectionCode"), "CONN-1");
    }
}

TEST_F(RecordsTest, PCRecordFormsHoldTheirElementsInOrder) {
    // Thirteen elements in a fixed order; the comparison checks order as well as membership.
    const std::vector<std::string> full = {"Name", "OSName", "OSVersion", "CPUArchitecture", "ConnectionCode",
                                           "PCCode", "IPAddress", "MACAddress", "TimezoneOffset", "Language",
                                           "ClientSoftware", "ClientVersion", "OrvaneVersion"};
    std::vector<std::string> registration = full;
    // Index 5 is "PCCode", so the registration form is the full form without that element.
    registration.erase(registration.begin() + 5);

    XMLDocument a, b, c;
    // The second argument switches to the registration form and the third to the short form; false
    // and false give the full client report.
    XMLElement client = PCInfo(Facts()).WriteXML(a, false, false);
    EXPECT_EQ(ChildNames(client), full);
    // No configuration at all: the client report still names the PC, with an empty code.
    EXPECT_EQ(Text(client, "PCCode"), "");
    EXPECT_EQ(Text(client, "MACAddress"), "Unknown");
    // ClientSoftware and ClientVersion come from the agent settings, as the short form below shows
    // after changing them; here they hold the fixture's starting values.
    EXPECT_EQ(Text(client, "ClientSoftware"), "1");
    EXPECT_EQ(Text(client, "ClientVersion"), "1.1.12.0");
    EXPECT_EQ(Text(client, "OrvaneVersion"), "1.1.12.0");
    // The platform fields are compared with the same pobra calls rather than fixed strings, so the
    // test holds on any machine.
    EXPECT_EQ(Text(client, "OSName"), PobraGetOSNameShort());
    EXPECT_EQ(Text(client, "OSVersion"), PobraGetOSName());
    EXPECT_EQ(Text(client, "CPUArchitecture"), PobraGetCPUArchitectureName());
    EXPECT_EQ(Text(client, "Language"), PobraEnumLocaleLanguage(0));
    EXPECT_EQ(Text(client, "Name"), lx::orvane::GetHostNodeName());
    // Checking for a non-empty name as well keeps an empty host-node name from passing just by
    // matching itself.
    EXPECT_FALSE(Text(client, "Name").empty());

    EXPECT_EQ(ChildNames(PCInfo(Facts()).WriteXML(b, true, false)), registration);

    // The short form (command-set A) holds the two codes, even empty, and the versions; the
    // registration switch changes nothing there.
    lx::orvane::GetAgentSettings().Application = 3u;
    lx::orvane::GetAgentSettings().ApplicationVersion = std::string("2.0.1.0");
    XMLElement shortForm = PCInfo(Facts()).WriteXML(c, true, true);
    // The whole printed text is compared, so element order, the four-space indent and the trailing
    // newline are all part of the expectation.
    EXPECT_EQ(Print(shortForm),
              "<PCInfo>\n    <PCCode></PCCode>\n    <ConnectionCode></ConnectionCode>\n"
              "    <ClientSoftware>3</ClientSoftware>\n    <ClientVersion>2.0.1.0</ClientVersion>\n"
              "    <OrvaneVersion>1.1.12.0</OrvaneVersion>\n</PCInfo>\n");
}

// The offset is in minutes east of UTC. POSIX zone texts count hours west, so "NST3:30" is
// UTC-3:30, which becomes -(3*60+30) = -210. Its daylight rule spans the whole year, yet the
// standard offset is still reported, as in the always-summer rows.
TEST_F(RecordsTest, TimezoneOffsetIsTheStandardOffsetWithoutDaylightSaving) {
    struct Case {
        const char* rule;
        const char* expected;
    } cases[] = {
        {kIndia, "330"},
        {kPacific, "-480"},
        {kPacificAlwaysSummer, "-480"},
        {kCentralAlwaysSummer, "60"},
        {"NST3:30NDT,0/0,J365/25", "-210"},
        {"UTC0", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        // A zone per row means each record is built under that row's rule alone.
        ScopedZone zone(c.rule);
        XMLDocument doc;
        EXPECT_EQ(Text(PCInfo(Facts()).WriteXML(doc, false, false), "TimezoneOffset"), c.expected);
    }
}

// An entry is skipped when it is empty, when its first address is loopback or the wildcard, or
// when it holds no IPv4 address. With nothing left, the result is "Unknown".
TEST_F(RecordsTest, HostAddressIsTheFirstUsableIPv4EntryOrUnknown) {
    using Poco::Net::IPAddress;
    // The non-loopback addresses come from the documentation ranges, so no row depends on a real
    // network.
    const IPAddress loop4("127.0.0.1"), loop6("::1"), any4("0.0.0.0"), lan("192.0.2.2"), lan2("198.51.100.7"),
        v6("2001:db8::5");
    struct Case {
        const char* name;
        std::vector<std::vector<IPAddress>> entries;
        const char* expected;
    } cases[] = {
        {"nothing listed", {}, "Unknown"},
        {"loopback only", {{loop4}, {loop6}}, "Unknown"},
        {"IPv6 only", {{v6}}, "Unknown"},
        {"wildcard skipped", {{any4}, {lan}}, "192.0.2.2"},
        {"first of several", {{loop4}, {v6}, {lan}, {lan2}}, "192.0.2.2"},
        {"entry without addresses", {{}, {lan2}}, "198.51.100.7"},
        // The entry qualifies by holding an IPv4 address; its first address is what is sent.
        {"first address of a mixed entry", {{v6, lan}}, "2001:db8::5"},
        {"loopback first disqualifies the entry", {{loop4, lan}, {lan2}}, "198.51.100.7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lx::orvane::ChooseHostIPAddress(c.entries), c.expected);
    }

    // This machine: the system listing holds what POCO's listing of the up interfaces holds, in
    // its order.
    const auto text = [](const lx::orvane::InterfaceListing& entries) {
        // Turning addresses into strings lets gtest compare and print the nested lists readably.
        std::vector<std::vector<std::string>> out;
        for (const auto& addresses : entries) {
            out.emplace_back();
            for (const IPAddress& a : addresses) out.back().push_back(a.toString());
        }
        return out;
    };
    lx::orvane::InterfaceListing poco;
    // POCO's list(true, true) keeps only interfaces that have an IP address and are up.
    for (const Poco::Net::NetworkInterface& nic : Poco::Net::NetworkInterface::list(true, true)) {
        poco.emplace_back();
        for (const auto& tuple : nic.addressList()) poco.back().push_back(tuple.get<Poco::Net::NetworkInterface::IP_ADDRESS>());
    }
    // Both listings are compared entry by entry and address by address, in order.
    EXPECT_EQ(text(lx::orvane::ListInterfaces()), text(poco));

    // This machine: "Unknown" or a dotted IPv4 address that is not a loopback one.
    std::string address = lx::orvane::GetHostIPAddress();
    // The shape is checked only when an address was found, since a machine with no usable IPv4
    // interface legitimately yields "Unknown".
    if (address != "Unknown") {
        IPAddress parsed;
        ASSERT_TRUE(IPAddress::tryParse(address, parsed)) << address;
        EXPECT_EQ(parsed.family(), IPAddress::IPv4);
        EXPECT_FALSE(parsed.isLoopback());
    }
}

// A number sets the interval. Empty text or a missing element leaves it unset, even after a value
// was held.
TEST_F(RecordsTest, PCRecordReadsThePollingInterval) {
    struct Case {
        const char* xml;
        bool set;
        uint32_t value;
    } cases[] = {
        {"<PCInfo><PollingInterval>300</PollingInterval></PCInfo>", true, 300},
        {"<PCInfo><PollingInterval></PollingInterval></PCInfo>", false, 0},
        {"<PCInfo/>", false, 0},
        // The name is not checked: the reply's reader hands over the right element.
        {"<Other><PollingInterval>60</PollingInterval></Other>", true, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        PCInfo pc;
        // Starting from 7 proves that reading clears an old value instead of keeping it.
        pc.PollingInterval = 7u;
        // Reading succeeds even when no interval is present; absence shows only in isSet.
        EXPECT_TRUE(pc.FromXMLString(c.xml));
        EXPECT_EQ(pc.PollingInterval.isSet, c.set);
        if (c.set) {
            EXPECT_EQ(pc.PollingInterval.value, c.value);
        }
    }
    PCInfo pc;
    pc.PollingInterval = 7u;
    // A default XMLElement still reads successfully and clears the interval.
    EXPECT_TRUE(pc.FromXML(XMLElement()));
    EXPECT_FALSE(pc.PollingInterval.isSet);
}

}  // namespace
