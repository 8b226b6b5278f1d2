#pragma once
// The server records' tests: fixed POSIX TZ rules, readers of a written element, the facts of a
// PC element, and a fixture that starts every test from the process-wide records and settings in
// their default state. Dates are checked under fixed POSIX TZ rules.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <Poco/DateTime.h>

#include "TempDir.h"
#include "lx/XML.h"
#include "lx/orvane/data/PCInfo.h"
#include "base/AgentSettings.h"
#include "base/ConnectionFiles.h"
#include "exchange/HostFacts.h"

namespace lxtest {

// Rules with daylight saving in force all year round (from 1 January 00:00 to 31 December 25:00).
inline constexpr char kIndia[] = "IST-5:30";
inline constexpr char kPacific[] = "PST8PDT";
inline constexpr char kPacificAlwaysSummer[] = "PST8PDT,0/0,J365/25";
inline constexpr char kCentralAlwaysSummer[] = "CET-1CEST,0/0,J365/25";

inline tinyxml2::XMLElement* Raw(const lx::XMLElement& e) { return e.Node() ? e.Node()->ToElement() : nullptr; }

inline std::vector<std::string> ChildNames(const lx::XMLElement& e) {
    std::vector<std::string> names;
    for (auto* c = Raw(e)->FirstChildElement(); c; c = c->NextSiblingElement()) names.push_back(c->Name());
    return names;
}

inline std::string Text(const lx::XMLElement& e, const char* path) {
    tinyxml2::XMLElement* at = Raw(e);
    std::stringstream parts(path);
    for (std::string part; at && std::getline(parts, part, '/');) at = at->FirstChildElement(part.c_str());
    if (!at) return "<absent>";
    return at->GetText() ? at->GetText() : "";
}

inline std::string Print(const lx::XMLElement& e) {
    tinyxml2::XMLPrinter printer;
    Raw(e)->Accept(&printer);
    return printer.CStr();
}

// The facts of a PC element as a report now would print them.
inline lx::orvane::data::PCFacts Facts() { return lx::orvane::CurrentPCFacts(lx::orvane::GatherHostFacts()); }

inline Poco::DateTime Utc(int y, int mo, int d, int h, int mi, int s) { return Poco::DateTime(y, mo, d, h, mi, s); }

// Every test starts from the process-wide records and settings in their default state.
class RecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        lx::orvane::ResetAgentSettings(lx::orvane::GetAgentSettings());
        lx::orvane::GetConfigRecord() = lx::orvane::ConfigRecord{};
        lx::orvane::GetConnectionRecord() = lx::orvane::ConnectionRecord{};
    }
    void TearDown() override { SetUp(); }

    lx::XMLDocument doc_;
};

}  // namespace lxtest
