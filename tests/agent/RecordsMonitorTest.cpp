// The server records of a monitor: the monitor, its self-calibration results and remote commands,
// written and read as the management server expects, and a whole detailed report against its
// golden file. Dates are checked under fixed POSIX TZ rules.
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <Poco/DateTime.h>

#include "RecordsFixture.h"
#include "TempDir.h"
#include "lx/MonitorInfo.h"
#include "lx/orvane/data/Monitor.h"
#include "lx/orvane/data/PCInfo.h"
#include "lx/orvane/data/RemoteCommand.h"
#include "lx/orvane/data/SelfCalibrationResult.h"
#include "base/ConnectionFiles.h"

using lx::XMLDocument;
using lx::XMLElement;
using lx::orvane::data::Monitor;
using lx::orvane::data::PCInfo;
using lx::orvane::data::RemoteCommand;
using lx::orvane::data::SelfCalibrationResult;
using lx::orvane::data::SelfCalibrationResultObject;
using lxtest::RecordsTest;

// Neither RemoteCommand nor Monitor can be copied. That is why the tests build them in place and
// move requests in through unique_ptr.
static_assert(!std::is_copy_constructible_v<RemoteCommand> && !std::is_copy_assignable_v<RemoteCommand>);
static_assert(!std::is_copy_constructible_v<Monitor> && !std::is_copy_assignable_v<Monitor>);

namespace {

using lxtest::ChildNames;
using lxtest::Facts;
using lxtest::kCentralAlwaysSummer;
using lxtest::kIndia;
using lxtest::kPacificAlwaysSummer;
using lxtest::Print;
using lxtest::Raw;
using lxtest::ScopedZone;
using lxtest::Text;
using lxtest::Utc;

// ---------------------------------------------------------------- Monitor

// A monitor with every value set and one command result.
void Fill(Monitor& m) {
    m.MonitorSerial = std::string("12345678");
    m.MonitorProduct = std::string("CG2700X");
    m.CurrentUsageTime = 1234u;
    m.CurrentColorMode = 2u;
    m.System = std::string("S1.2");
    m.Controller = std::string("C3");
    // DP is set to an empty string, which still counts as set.
    m.DP = std::string("");
    m.KZQPriority = 1u;
    m.RangeExtension = 0u;
    m.SuperWhite = 1u;
    m.KeyLock = 2u;
    m.Width = 3840u;
    m.Height = 2160u;
    m.InputPorts = {3, 1, 7};
    auto r = std::make_unique<RemoteCommand::Request>();
    r->Command = 2u;
    r->CommandResult = 0u;
    r->ClientSendDate = Utc(2024, 3, 5, 7, 9, 30);
    r->CompletionDate = Utc(2024, 3, 5, 7, 10, 0);
    // The monitor takes ownership of this one command result.
    m.RemoteCommand.AddRequest(std::move(r));
}

TEST_F(RecordsTest, MonitorChildrenFollowTheReportType) {
    const std::vector<std::string> detail = {
        "MonitorSerial", "MonitorProduct", "CurrentUsageTime", "CurrentColorMode", "FirmwareVersion",
        "KZQPriority",   "RangeExtension", "SuperWhite",       "KeyLock",          "ScreenResolution",
        "InputPort",     "MonitorStore",   "SelfCalibrationResult", "RemoteCommand"};
    struct Case {
        const char* report;
        bool shortForm, details, firmware;
        // shortForm, details and firmware are passed as the three flags of WriteXML. expected is
        // the order of child elements written for that report.
        std::vector<std::string> expected;
    } cases[] = {
        {"PCInfo", true, false, false, {"MonitorSerial", "MonitorProduct"}},
        {"SimpleMonitorInfo", false, false, true,
         {"MonitorSerial", "MonitorProduct", "CurrentUsageTime", "CurrentColorMode", "FirmwareVersion",
          "RemoteCommand"}},
        {"DetailMonitorInfo", false, true, true, detail},
        {"CommandSetA", false, false, false,
         {"MonitorSerial", "MonitorProduct", "CurrentUsageTime", "CurrentColorMode", "RemoteCommand"}},
        {"CommandSetB", false, true, true, detail},
    };
    Monitor m;
    Fill(m);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        XMLDocument doc;
        EXPECT_EQ(ChildNames(m.WriteXML(doc, c.shortForm, c.details, c.firmware)), c.expected);
    }
    XMLDocument doc;
    // ToXML writes the same children as the short PCInfo form.
    EXPECT_EQ(ChildNames(m.ToXML(doc)), cases[0].expected);
}

TEST_F(RecordsTest, MonitorWritesItsDetailsWhateverTheirFlags) {
    // Nothing set at all: the optional values drop out, the details are written as they stand.
    Monitor m;
    // Ports are written in vector order, with their index as Id, so 5, 0 and 9 become Ids 0, 1 and
    // 2.
    m.InputPorts = {5, 0, 9};
    XMLDocument doc;
    XMLElement e = m.WriteXML(doc, false, true, true);
    EXPECT_EQ(Print(e),
              "<Monitor>\n"
              "    <FirmwareVersion>\n"
              "        <System></System>\n"
              "        <Controller></Controller>\n"
              "        <DP></DP>\n"
              "    </FirmwareVersion>\n"
              "    <KZQPriority>0</KZQPriority>\n"
              "    <RangeExtension>0</RangeExtension>\n"
              "    <SuperWhite>0</SuperWhite>\n"
              "    <KeyLock>0</KeyLock>\n"
              "    <ScreenResolution>\n"
              "        <Width>0</Width>\n"
              "        <Height>0</Height>\n"
              "    </ScreenResolution>\n"
              "    <InputPort>\n"
              "        <Port Id=\"0\">5</Port>\n"
              "        <Port Id=\"1\">0</Port>\n"
              "        <Port Id=\"2\">9</Port>\n"
              "    </InputPort>\n"
              "    <MonitorStore/>\n"
              "    <SelfCalibrationResult/>\n"
              "</Monitor>\n");
    // A Monitor cannot be read from text: the call returns false and MonitorSerial stays unset.
    EXPECT_FALSE(m.FromXMLString("<Monitor><MonitorSerial>1</MonitorSerial></Monitor>"));
    EXPECT_FALSE(m.MonitorSerial.isSet);
}

// The "MonitorStore" element of the record's detailed form, printed; "<absent>" without one.
std::string PrintedStore(const Monitor& m) {
    XMLDocument doc;
    XMLElement e = m.WriteXML(doc, false, true, false);
    tinyxml2::XMLElement* store = Raw(e)->FirstChildElement("MonitorStore");
    if (store == nullptr) return "<absent>";
    tinyxml2::XMLPrinter printer;
    store->Accept(&printer);
    return printer.CStr();
}

TEST_F(RecordsTest, MonitorStoreIsWrittenAgainByTheMonitorInformationClass) {
    const std::string stored =
        "<MonitorInfo Version=\"2\" MinorVersion=\"2\"><UUID>u-1</UUID><MonitorConfiguration>"
        "<ColorModeSettings><ColorMode Type=\"Standard\"><Index>0</Index><ParameterSetting>"
        "<Gamma Type=\"Value\"><Value>220</Value><HLGSystemGamma>120</HLGSystemGamma></Gamma>"
        "</ParameterSetting></ColorMode></ColorModeSettings></MonitorConfiguration></MonitorInfo>";
    // Gives what lx::MonitorInfo itself writes for a text and model flag, which is the expected
    // output for the cases that parse.
    auto normalised = [](const std::string& text, bool model) {
        lx::MonitorInfo info;
        info.ModelFlag = model;
        if (!text.empty()) info.FromXMLString(text);
        XMLDocument doc;
        XMLElement store = doc.AddRootElement("MonitorStore");
        info.ToXML(store);
        return Print(store);
    };
    struct Case {
        const char* name;
        lx::OptionalString text;
        bool model;
        std::string expected;
    } cases[] = {
        {"empty", {"", true}, false, "<MonitorStore/>\n"},
        {"not set", {"", false}, false, "<MonitorStore/>\n"},
        {"monitor information", {stored, true}, false, normalised(stored, false)},
        {"model flag reaches the stored settings", {stored, true}, true, normalised(stored, true)},
        {"another root gives the defaults", {"<Other><UUID>x</UUID></Other>", true}, false, normalised("", false)},
        {"text that does not parse", {"<MonitorInfo>", true}, false, "<MonitorStore/>\n"},
    };
    // Guards the model case: it is only meaningful if the model flag changes the output, and only
    // then does the model case test anything.
    ASSERT_NE(normalised(stored, true), normalised(stored, false));
    ASSERT_NE(normalised(stored, true).find("<HLGSystemGamma>120</HLGSystemGamma>"), std::string::npos);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Monitor m;
        m.MonitorStore = c.text;
        m.ModelFlag = c.model;
        EXPECT_EQ(PrintedStore(m), c.expected);
    }
}

TEST_F(RecordsTest, MonitorPrintsTheStoredDocumentItWasHanded) {
    // A record handed the document read from its text prints that document and reads no text:
    // the text here says something else, or is not XML at all.
    lx::MonitorInfo handed;
    handed.UUID = std::string("handed");
    handed.AssetInfo.value.Asset1 = std::string("Room 5");
    handed.AssetInfo.isSet = true;
    auto printed = [](const std::optional<lx::MonitorInfo>& document, bool model) {
        XMLDocument doc;
        XMLElement store = doc.AddRootElement("MonitorStore");
        if (document) {
            document->ModelFlag = model;
            document->ToXML(store);
        }
        return Print(store);
    };
    const std::string other = "<MonitorInfo><UUID>from-text</UUID></MonitorInfo>";
    struct Case {
        const char* name;
        std::string text;
        std::optional<lx::MonitorInfo> document;
        bool model;
    } cases[] = {
        {"another text", other, handed, false},
        {"text that is not XML", "<MonitorInfo>", handed, false},
        {"model flag reaches the handed document", other, handed, true},
        {"nothing read from a text that is XML", other, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Monitor m;
        m.MonitorStore = c.text;
        // When a document is handed over, MonitorStore is never parsed from the text. The last
        // case hands nullopt, and the XML text is still not read.
        m.MonitorStoreDocument.Set(c.document);
        m.ModelFlag = c.model;
        const std::string store = PrintedStore(m);
        EXPECT_EQ(store, printed(c.document, c.model));
        // Nothing from the text ever appears in the output.
        EXPECT_EQ(store.find("from-text"), std::string::npos);
    }
    // The reading the record falls back on gives what the device layer hands over.
    EXPECT_FALSE(lx::orvane::data::ReadMonitorStore("", false).has_value());
    EXPECT_FALSE(lx::orvane::data::ReadMonitorStore("<MonitorInfo>", false).has_value());
    // ReadMonitorStore returns nothing for empty or unparsable text. For valid text it returns the
    // document with the given model flag.
    const std::optional<lx::MonitorInfo> read = lx::orvane::data::ReadMonitorStore(other, true);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->UUID.value, "from-text");
    EXPECT_TRUE(read->ModelFlag);
}

TEST_F(RecordsTest, MonitorWithoutCommandResultsHasNoRemoteCommand) {
    Monitor m;
    m.MonitorSerial = std::string("1");
    m.MonitorProduct = std::string("P");
    for (bool details : {false, true}) {
        XMLDocument doc;
        // Without command results there is no RemoteCommand element, whether the details are
        // written or not.
        EXPECT_EQ(Text(m.WriteXML(doc, false, details, details), "RemoteCommand"), "<absent>");
    }
}

// ---------------------------------------------------------------- SelfCalibrationResult

TEST_F(RecordsTest, SelfCalibrationResultWritesEveryValueOfEachKindOfEntry) {
    SelfCalibrationResult results;
    XMLDocument empty;
    // An empty result set prints an empty element.
    EXPECT_EQ(Print(results.ToXML(empty)), "<SelfCalibrationResult/>\n");

    SelfCalibrationResultObject standard;
    standard.StandardMode = true;
    standard.Index = 9;  // not written for the standard mode
    standard.TargetID = 9;
    standard.Availability = 1;
    standard.Date = "2024-03-05 07:09";
    standard.UsageTime = 120;
    standard.ResultCode = 0;
    // Measurement data on the standard entry is not printed. Only colour-mode entries write
    // MeasurementData, which gets Version 2 and MinorVersion 0 even when empty.
    standard.MeasurementData.Items.push_back({{1, 2, 3}, {}, {}, {}, {}});
    SelfCalibrationResultObject colour;
    // Date is never set on this entry, so an empty Date element is written.
    colour.Index = 2;
    colour.Availability = 0;
    colour.TargetID = 4;
    colour.UsageTime = 130;
    colour.ResultCode = 65541;
    results.Items = {standard, colour};
    results.ItemsSet = false;  // not consulted

    XMLDocument doc;
    EXPECT_EQ(Print(results.ToXML(doc)),
              "<SelfCalibrationResult>\n"
              "    <StandardMode>\n"
              "        <Availability>1</Availability>\n"
              "        <Date>2024-03-05 07:09</Date>\n"
              "        <UsageTime>120</UsageTime>\n"
              "        <ResultCode>0</ResultCode>\n"
              "    </StandardMode>\n"
              "    <ColorMode>\n"
              "        <Index>2</Index>\n"
              "        <Availability>0</Availability>\n"
              "        <TargetID>4</TargetID>\n"
              "        <Date></Date>\n"
              "        <UsageTime>130</UsageTime>\n"
              "        <ResultCode>65541</ResultCode>\n"
              "        <MeasurementData Version=\"2\" MinorVersion=\"0\"/>\n"
              "    </ColorMode>\n"
              "</SelfCalibrationResult>\n");

    SelfCalibrationResult before = results;
    // Reading is refused, and the results are left equal to their earlier copy.
    EXPECT_FALSE(results.FromXMLString("<SelfCalibrationResult><StandardMode/></SelfCalibrationResult>"));
    EXPECT_EQ(results, before);
}

// ---------------------------------------------------------------- RemoteCommand: reading

TEST_F(RecordsTest, CommandsAreSortedByRankAndShareTheMonitor) {
    RemoteCommand rc;
    ASSERT_TRUE(rc.FromXMLString(
        "<RemoteCommand><MonitorSerial>12345678</MonitorSerial><MonitorProduct>CG2700X</MonitorProduct>"
        "<Record><Command>1</Command><RemoteIDCode>c</RemoteIDCode></Record>"
        "<Record><Command>4</Command><RemoteIDCode>a</RemoteIDCode></Record>"
        "<Record><Command>9</Command><RemoteIDCode>u1</RemoteIDCode></Record>"
        "<Record><Command>2</Command><RemoteIDCode>b</RemoteIDCode></Record>"
        "<Record><RemoteIDCode>u2</RemoteIDCode></Record>"
        "<Record><Command>6</Command><RemoteIDCode>f</RemoteIDCode></Record>"
        "<Record><Command>5</Command><RemoteIDCode>d</RemoteIDCode></Record>"
        "<Record><Command>3</Command><RemoteIDCode>e</RemoteIDCode></Record>"
        "</RemoteCommand>"));
    std::vector<std::string> order;
    // Every record gets a copy of the monitor's serial and product from the enclosing element.
    for (const auto& r : rc.Responses) {
        order.push_back(r->RemoteIDCode.value);
        EXPECT_TRUE(r->MonitorSerial.isSet && r->MonitorProduct.isSet);
        EXPECT_EQ(r->MonitorSerial.value, "12345678");
        EXPECT_EQ(r->MonitorProduct.value, "CG2700X");
    }
    // Unknown codes and the record without a code first, in document order.
    EXPECT_EQ(order, (std::vector<std::string>{"u1", "u2", "a", "b", "e", "d", "c", "f"}));
    EXPECT_FALSE(rc.Responses[1]->Command.isSet);
    // A record without a Command holds 0, with its flag unset.
    EXPECT_EQ(rc.Responses[1]->Command.value, 0u);

    // A second element is added to what is held and everything is sorted again; without the
    // monitor's elements the copies are empty but still marked set.
    ASSERT_TRUE(rc.FromXMLString("<Any><Record><Command>4</Command><RemoteIDCode>z</RemoteIDCode></Record></Any>"));
    ASSERT_EQ(rc.Responses.size(), 9u);
    // "z" (command 4) lands at index 3, just after "a", which is also command 4. Records of equal
    // rank keep the order in which they were added.
    EXPECT_EQ(rc.Responses[3]->RemoteIDCode.value, "z");
    EXPECT_TRUE(rc.Responses[3]->MonitorSerial.isSet);
    EXPECT_EQ(rc.Responses[3]->MonitorSerial.value, "");
    EXPECT_EQ(rc.Responses[8]->RemoteIDCode.value, "f");

    // A null element is accepted and adds nothing.
    EXPECT_TRUE(rc.FromXML(XMLElement()));
    EXPECT_EQ(rc.Responses.size(), 9u);
}

TEST_F(RecordsTest, CommandFieldsFollowTheirOwnRules) {
    RemoteCommand rc;
    // before and after bracket the parse, so that a date left at its construction time can be
    // checked to fall between them.
    const Poco::DateTime before;
    ASSERT_TRUE(rc.FromXMLString(
        "<RemoteCommand>"
        "<Record><Command></Command><RemoteIDCode></RemoteIDCode><ReflectTiming>1</ReflectTiming>"
        "<ForceExecutionDate>2024-03-05 07:09:30</ForceExecutionDate>"
        "<AssetInfo Version=\"1\" MinorVersion=\"0\"><Asset1>A</Asset1></AssetInfo></Record>"
        "<Record><RemoteIDCode>id-2</RemoteIDCode><ReflectTiming></ReflectTiming>"
        "<ForceExecutionDate>2024/03/05 07:09:30</ForceExecutionDate>"
        "<MonitorConfiguration Version=\"1\" MinorVersion=\"0\"/></Record>"
        "<Record><ForceExecutionDate>abc</ForceExecutionDate></Record>"
        "<Record><ForceExecutionDate></ForceExecutionDate></Record>"
        "<Record><ForceExecutionDate>2024-02-30 07:09:30</ForceExecutionDate></Record>"
        "</RemoteCommand>"));
    const Poco::DateTime after;
    ASSERT_EQ(rc.Responses.size(), 5u);
    const RemoteCommand::Response& first = *rc.Responses[0];
    EXPECT_FALSE(first.Command.isSet);
    // Empty Command and RemoteIDCode elements leave both unset. An empty ReflectTiming does the
    // same for the second record.
    EXPECT_FALSE(first.RemoteIDCode.isSet);  // an empty element does not count
    EXPECT_TRUE(first.ReflectTiming.isSet);
    EXPECT_EQ(first.ReflectTiming.value, 1u);
    EXPECT_TRUE(first.ForceExecutionDate.isSet);
    EXPECT_EQ(first.ForceExecutionDate.value, Utc(2024, 3, 5, 7, 9, 30));
    EXPECT_TRUE(first.AssetInfo.isSet);
    EXPECT_FALSE(first.MonitorConfiguration.isSet);

    const RemoteCommand::Response& second = *rc.Responses[1];
    EXPECT_TRUE(second.RemoteIDCode.isSet);
    EXPECT_EQ(second.RemoteIDCode.value, "id-2");
    EXPECT_FALSE(second.ReflectTiming.isSet);
    EXPECT_TRUE(second.MonitorConfiguration.isSet);
    EXPECT_FALSE(second.AssetInfo.isSet);

    // Dates that are not "YYYY-MM-DD HH:MM:SS" leave the flag clear and the construction time.
    for (size_t i = 1; i < 5; ++i) {
        SCOPED_TRACE(i);
        const auto& date = rc.Responses[i]->ForceExecutionDate;
        EXPECT_FALSE(date.isSet);
        EXPECT_GE(date.value, before);
        EXPECT_LE(date.value, after);
    }
}

// ---------------------------------------------------------------- RemoteCommand: writing

TEST_F(RecordsTest, CommandResultsAreWrittenAsRecords) {
    // India's rule is +5:30 with no daylight saving, so the dates below move by exactly 330
    // minutes.
    ScopedZone zone(kIndia);
    RemoteCommand rc;
    XMLDocument none;
    // With no requests, ToXML returns a null element and adds no root to the document.
    EXPECT_TRUE(rc.ToXML(none).IsNull());
    EXPECT_TRUE(none.RootElement().IsNull());

    // The bare minimum: nothing set, the constructor's dates.
    rc.AddRequest(std::make_unique<RemoteCommand::Request>());
    // Traced: 2024-03-05 23:45:00 UTC plus 5:30 is 2024-03-06 05:15:00. 2024-12-31 20:00:59
    // becomes 2025-01-01 01:30:59.
    auto full = std::make_unique<RemoteCommand::Request>();
    full->Command = 4u;
    full->RemoteIDCode = std::string("rid-1");
    full->ClientSendDate = Utc(2024, 3, 5, 23, 45, 0);
    full->CompletionDate = Utc(2024, 12, 31, 20, 0, 59);
    // 0x40000001 prints in decimal as 1073741825.
    full->CommandResult = 0x40000001u;
    // Written as -2147483647 - 1 so that the value stays an int. The literal -2147483648 would
    // negate a constant that does not fit in int.
    full->AddParameter("VoError", -2147483647 - 1);
    full->AddParameter("LXNetError", 7);
    SelfCalibrationResultObject standard;
    standard.StandardMode = true;
    full->SelfCalibrationResult.value.Items.push_back(standard);
    full->SelfCalibrationResult.isSet = true;
    rc.AddRequest(std::move(full));

    XMLDocument doc;
    XMLElement e = rc.ToXML(doc);
    ASSERT_FALSE(e.IsNull());
    tinyxml2::XMLElement* first = Raw(e)->FirstChildElement("Record");
    ASSERT_NE(first, nullptr);
    XMLElement bare(first);
    // A bare request writes Command and CommandResult as 0 and both dates, but no RemoteIDCode.
    EXPECT_EQ(ChildNames(bare), (std::vector<std::string>{"Command", "ClientSendDate", "CompletionDate", "CommandResult"}));
    EXPECT_EQ(Text(bare, "Command"), "0");
    EXPECT_EQ(Text(bare, "CommandResult"), "0");

    tinyxml2::XMLPrinter printer;
    first->NextSiblingElement("Record")->Accept(&printer);
    EXPECT_EQ(std::string(printer.CStr()),
              "<Record>\n"
              "    <Command>4</Command>\n"
              "    <RemoteIDCode>rid-1</RemoteIDCode>\n"
              "    <ClientSendDate TimezoneOffset=\"330\">2024-03-06 05:15:00</ClientSendDate>\n"
              "    <CompletionDate TimezoneOffset=\"330\">2025-01-01 01:30:59</CompletionDate>\n"
              "    <CommandResult>1073741825</CommandResult>\n"
              "    <Information Type=\"VoError\">-2147483648</Information>\n"
              "    <Information Type=\"LXNetError\">7</Information>\n"
              "    <SelfCalibrationResult>\n"
              "        <StandardMode>\n"
              "            <Availability>0</Availability>\n"
              "            <Date></Date>\n"
              "            <UsageTime>0</UsageTime>\n"
              "            <ResultCode>0</ResultCode>\n"
              "        </StandardMode>\n"
              "    </SelfCalibrationResult>\n"
              "</Record>\n");
}

TEST_F(RecordsTest, DatesAreLocalTextWithTheStandardOffsetBeside) {
    // The text moves by the offset in force now (daylight saving included), the attribute is
    // the standard offset: with summer time all year the two differ by an hour.
    struct Case {
        const char* rule;
        const char* text;
        const char* offset;
    } cases[] = {
        {kCentralAlwaysSummer, "2024-01-15 14:00:00", "60"},
        {kIndia, "2024-01-15 17:30:00", "330"},
        {kPacificAlwaysSummer, "2024-01-15 05:00:00", "-480"},
        {"UTC0", "2024-01-15 12:00:00", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        ScopedZone zone(c.rule);
        RemoteCommand rc;
        // AddRequest returns a pointer to the request it now owns, so it can be set right after
        // being added.
        rc.AddRequest(std::make_unique<RemoteCommand::Request>())->ClientSendDate = Utc(2024, 1, 15, 12, 0, 0);
        XMLDocument doc;
        tinyxml2::XMLElement* date = Raw(rc.ToXML(doc))->FirstChildElement("Record")->FirstChildElement("ClientSendDate");
        ASSERT_NE(date, nullptr);
        EXPECT_STREQ(date->GetText(), c.text);
        EXPECT_STREQ(date->Attribute("TimezoneOffset"), c.offset);
    }
}

TEST_F(RecordsTest, RequestsAreFoundByCommandAndFilledFromTheServersCommand) {
    RemoteCommand rc;
    ASSERT_TRUE(rc.FromXMLString("<RemoteCommand><Record><Command>5</Command><RemoteIDCode>r5</RemoteIDCode>"
                                 "</Record></RemoteCommand>"));
    const Poco::DateTime sent = Utc(2024, 3, 5, 7, 0, 0);
    const Poco::DateTime before;
    RemoteCommand::Request* a = rc.AddRequest(std::make_unique<RemoteCommand::Request>());
    // SetCommand copies Command and RemoteIDCode from the server's record and takes the given sent
    // time. CompletionDate is set to the time of the call, checked between before and after.
    a->SetCommand(*rc.Responses[0], sent);
    const Poco::DateTime after;
    EXPECT_TRUE(a->Command.isSet && a->RemoteIDCode.isSet && a->ClientSendDate.isSet && a->CompletionDate.isSet);
    EXPECT_EQ(a->Command.value, 5u);
    EXPECT_EQ(a->RemoteIDCode.value, "r5");
    EXPECT_EQ(a->ClientSendDate.value, sent);
    EXPECT_GE(a->CompletionDate.value, before);
    EXPECT_LE(a->CompletionDate.value, after);

    RemoteCommand::Request* b = rc.AddRequest(std::make_unique<RemoteCommand::Request>());
    // Only the value is set here, with no flag, yet GetRequestsByCommand still finds it.
    b->Command.value = 5;  // found by value, flag or not
    RemoteCommand::Request* c = rc.AddRequest(std::make_unique<RemoteCommand::Request>());
    c->Command = 2u;
    EXPECT_EQ(rc.GetRequestsByCommand(5), (std::vector<RemoteCommand::Request*>{a, b}));
    EXPECT_EQ(rc.GetRequestsByCommand(2), (std::vector<RemoteCommand::Request*>{c}));
    EXPECT_TRUE(rc.GetRequestsByCommand(4).empty());
    // A null request is refused: nullptr comes back and the count stays at 3.
    EXPECT_EQ(rc.AddRequest(nullptr), nullptr);
    EXPECT_EQ(rc.Requests.size(), 3u);
}

// ---------------------------------------------------------------- a whole report

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The texts that belong to the machine the test runs on.
void Mask(tinyxml2::XMLElement* pc) {
    for (const char* name : {"Name", "OSName", "OSVersion", "CPUArchitecture", "IPAddress", "Language"}) {
        // A failing ASSERT_NE returns from Mask only, leaving the rest of the test to run.
        tinyxml2::XMLElement* e = pc->FirstChildElement(name);
        ASSERT_NE(e, nullptr) << name;
        // Machine-specific texts become "*" so that the golden file holds on any host.
        e->SetText("*");
    }
}

TEST_F(RecordsTest, DetailReportMatchesTheGoldenFile) {
    // A fixed zone keeps the printed dates and offsets the same on every machine.
    ScopedZone zone(kIndia);
    lx::orvane::GetConnectionRecord().ConnectionCode = "CONN-1";
    // The config's connection code equals the current one.
    lx::orvane::GetConfigRecord().ConnectionCode = "CONN-1";
    lx::orvane::GetConfigRecord().PCCode = "PC-0042";

    Monitor m;
    Fill(m);
    m.MonitorStore = std::string(
        "<MonitorInfo><UUID>4f1c</UUID><AssetInfo><Asset1>Room 3</Asset1></AssetInfo></MonitorInfo>");
    SelfCalibrationResultObject standard, colour;
    standard.StandardMode = true;
    standard.Availability = 1;
    standard.Date = "2024-03-01 02:00";
    standard.UsageTime = 1200;
    colour.Index = 1;
    colour.Availability = 1;
    colour.TargetID = 3;
    colour.Date = "2024-03-01 02:10";
    colour.UsageTime = 1200;
    colour.ResultCode = 2;
    colour.MeasurementData.Items.push_back({{255, 255, 255}, {}, {950000, 1000000, 1089000}, {}, {}});
    m.SelfCalibrationResult.value.Items = {standard, colour};
    m.SelfCalibrationResult.isSet = true;
    // Requests[0] is the one command result that Fill added.
    m.RemoteCommand.Requests[0]->RemoteIDCode = std::string("R-17");
    m.RemoteCommand.Requests[0]->AddParameter("VoError", -2147483647 - 1);

    XMLDocument doc;
    XMLElement report = doc.AddRootElement("Report");
    // The PC and monitor elements are both appended under the Report root, PC first.
    XMLElement pc = PCInfo(Facts()).WriteXML(report, false, false);
    m.WriteXML(report, false, true, true);
    // Masked after writing and before printing, so only these texts differ from what the report
    // would carry.
    Mask(Raw(pc));
    EXPECT_EQ(doc.Print(true), ReadFile(lxtest::DataFile("records/DetailMonitorInfo.xml")));
}

}  // namespace
