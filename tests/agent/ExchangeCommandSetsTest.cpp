// Command sets A and B and the asset-information, upload and self-calibration-status commands,
// over simulated monitors of every class and the real local server.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <Poco/Pipe.h>
#include <Poco/PipeStream.h>
#include <Poco/Process.h>

#include "CommandSetsFixture.h"
#include "StrictXml.h"
#include "device/EnumerateMonitors.h"
#include "device/MonitorControl.h"
#include "exchange/CommandSetTasks.h"
#include "exchange/InfoCommands.h"
#include "exchange/MainPollingTask.h"
#include "exchange/ReportTasks.h"
#include "lx/MonitorInfo.h"
#include "lxsim/Control.h"
#include "lxtest/server/CommandScript.h"
#include "lxtest/server/LocalServer.h"
#include "exchange/Notifications.h"
#include "torve/Torve.h"

namespace lxtest {
namespace {

// ---- Set B ----

TEST_F(ExchangeCommandSets, AssetInformationAndUploadGoInOneReportInRankOrder) {
    Store(kG5, "PX3301", kHead + "<AssetInfo Version=\"1\" MinorVersion=\"0\"><Asset1>a</Asset1></AssetInfo>" + kTail);
    NotificationLog notes;
    // Records arrive as upload (3) then asset (2), yet the summary below lists 2 before 3, so the
    // single report orders its result records by command number rather than by the order received.
    auto reply = SetReply("CommandSetB", kG5, "PX3301",
                          {Record("3", "R-3"), Record("2", "R-2", lxtest::server::AssetInfoXml({"b", "c & d"}))});
    // RunB returns true only when the whole set B ran and its report was answered; both commands
    // here go into one report.
    EXPECT_TRUE(RunB(*reply));

    // The asset command rewrites the element in its own form: one AssetN child per value,
    // four-space indents, Version 1 and MinorVersion 0, and "&" escaped as "&amp;".
    const std::string element = "<AssetInfo Version=\"1\" MinorVersion=\"0\">\n    <Asset1>b</Asset1>\n"
                                "    <Asset2>c &amp; d</Asset2>\n</AssetInfo>";
    // Only the AssetInfo element changes; kHead and kTail stay byte for byte, so the splice leaves
    // the rest of the stored document alone.
    EXPECT_EQ(Stored(kG5, "PX3301"), kHead + element + kTail);
    const auto reports = Reports("CommandSetB");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].monitorSerial(), kG5);
    // Summary entries read "command/remote ID=result"; 0 here means both commands succeeded.
    EXPECT_EQ(Summary(reports[0].resultRecords()), (std::vector<std::string>{"2/R-2=0", "3/R-3=0"}));
    // The report carries the document as it stands after the commands.
    EXPECT_EQ(reports[0].text("Monitor/MonitorStore/MonitorInfo/AssetInfo/Asset2"), "c & d");
    // Two notifications in this order: the MonitorInfo document change, then the asset change
    // carrying the declaration, the new element and a trailing newline.
    EXPECT_EQ(notes.seen, (std::vector<std::string>{
                              "MonitorInfoXMLChangeNotification 10000001",
                              "AssetInfoChangeNotification 10000001 " + kDeclaration +
                                  element + "\n"}));
    // Each command logs its own line naming product and serial.
    EXPECT_TRUE(Logged("[Information]\t<AssetInfo> PX3301(10000001) Command succeed."));
    EXPECT_TRUE(Logged("[Information]\t<UploadMonitorInfo> PX3301(10000001) Command succeed."));
}

TEST_F(ExchangeCommandSets, AssetInformationWithControlBytesIsStoredAndSentAsXmlThatParses) {
    Store(kG5, "PX3301", kHead + "<AssetInfo/>" + kTail);
    NotificationLog notes;
    auto reply = SetReply("CommandSetB", kG5, "PX3301",
                          {Record("2", "A-1", lxtest::server::AssetInfoXml({"Room\x1B[31m 4", "a\x01" "b\x7F", "\xFF"})),
                           Record("3", "U-1")});
    // The parsed reply still holds the raw ESC byte, so any replacement seen below happens when
    // storing or reporting, not when the reply is read.
    ASSERT_EQ(reply->RemoteCommand.Responses.front()->AssetInfo.value.Asset1.value, "Room\x1B[31m 4");
    EXPECT_TRUE(RunB(*reply));

    // Expected here: ESC and \x01 become '?', \x7F is kept, and the stored text still parses as
    // XML.
    const std::string stored = Stored(kG5, "PX3301");
    EXPECT_TRUE(WellFormedXml(stored)) << stored;
    EXPECT_NE(stored.find("<Asset1>Room?[31m 4</Asset1>"), std::string::npos) << stored;
    EXPECT_NE(stored.find("<Asset2>a?b\x7F</Asset2>"), std::string::npos) << stored;
    const auto reports = Reports("CommandSetB");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(WellFormedXml(reports[0].param)) << reports[0].param;
    EXPECT_EQ(reports[0].text("Monitor/MonitorStore/MonitorInfo/AssetInfo/Asset1"), "Room?[31m 4");
    // The lone \xFF byte in Asset3 also reaches the report as '?'.
    EXPECT_EQ(reports[0].text("Monitor/MonitorStore/MonitorInfo/AssetInfo/Asset3"), "?");
    EXPECT_EQ(Summary(reports[0].resultRecords()), (std::vector<std::string>{"2/A-1=0", "3/U-1=0"}));
    ASSERT_EQ(notes.seen.size(), 2u);
    const std::string prefix = "AssetInfoChangeNotification 10000001 ";
    // rfind with position 0 only matches at the start, so this checks that the notification begins
    // with the prefix.
    ASSERT_EQ(notes.seen[1].rfind(prefix, 0), 0u);
    // The payload after the prefix must parse on its own as well.
    EXPECT_TRUE(WellFormedXml(notes.seen[1].substr(prefix.size()))) << notes.seen[1];
}

TEST_F(ExchangeCommandSets, UploadResultsTellWhatTheReportCouldNotCarry) {
    // Nothing stored on the V5 monitor.
    auto nothing = SetReply("CommandSetB", kV5, "PX3306", {Record("3", "U-1"), Record("2", "A-1", lxtest::server::AssetInfoXml({"x"}))});
    EXPECT_TRUE(RunB(*nothing));
    // The monitor data cannot be read on a monitor that is off, nothing stored either.
    lxsim::World::edit(kCorrection, "PX2701", [](lxsim::Monitor& m) { m.failWhenOff = false; });
    lxsim::World::setPower(kCorrection, "PX2701", false);
    // The next single VoCtrlGetUsageTime call on this monitor fails with 0x80000003, which the
    // summary shows as the signed VoError -2147483645, followed by LXNetError 70100 and 70030.
    lxsim::World::failNext("VoCtrlGetUsageTime", static_cast<int32_t>(0x80000003u), 1, kCorrection);
    auto unreadable = SetReply("CommandSetB", kCorrection, "PX2701", {Record("3", "U-2")});
    EXPECT_TRUE(RunB(*unreadable));
    // A number no command takes reports nothing.
    auto unknown = SetReply("CommandSetB", kG5, "PX3301", {Record("9", "N-1"), Record("3", "U-3")});
    EXPECT_TRUE(RunB(*unknown));

    // One report per RunB call, in the order the calls ran.
    const auto reports = Reports("CommandSetB");
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(Summary(reports[0].resultRecords()),
              (std::vector<std::string>{"2/A-1=1073741830 LXNetError=70030", "3/U-1=1073741830 LXNetError=70030"}));
    EXPECT_EQ(Summary(reports[1].resultRecords()),
              (std::vector<std::string>{"3/U-2=1073741830 VoError=-2147483645 LXNetError=70100 LXNetError=70030"}));
    EXPECT_EQ(Summary(reports[2].resultRecords()), (std::vector<std::string>{"3/U-3=1073741830 LXNetError=70030"}));
    EXPECT_TRUE(Logged("[Information]\t<AssetInfo> PX3306(20000002) Command succeed."));
    EXPECT_TRUE(Logged("[Error]\t<UploadMonitorInfo> PX2701(30000003) Command failed."));
}

TEST_F(ExchangeCommandSets, SetBFailsWithoutRecordsOrWithoutAControl) {
    // An empty record list makes RunB return false with an error line and no report.
    auto empty = SetReply("CommandSetB", kG5, "PX3301", {});
    EXPECT_FALSE(RunB(*empty));
    EXPECT_TRUE(Logged("[Error]\t<CommandSetBTask> No command contains in response."));
    // A monitor that belongs to no control class: the asset command lets the failure out.
    lxsim::World::addMonitor(lxsim::Preset::SelfCalibrationG5, "50000005", "XX0001");
    lxsim::World::edit("50000005", "XX0001", [](lxsim::Monitor& m) { m.supported.erase("SelfCalibration"); });
    // The enumeration runs after the edit, so it sees the monitor as edited.
    lx::orvane::EnumerateMonitors(true);
    auto unknown = SetReply("CommandSetB", "50000005", "XX0001", {Record("2", "A-1", lxtest::server::AssetInfoXml({"x"}))});
    EXPECT_FALSE(RunB(*unknown));
    // No report was sent in either run of this test.
    EXPECT_EQ(Reports("CommandSetB").size(), 0u);
}

TEST_F(ExchangeCommandSets, AFailedSetBReportRunsOneCancelForEachMonitorOfItsRecords) {
    // The reply orders its records by command: N-1, A-1, U-1. A cancel is made from each
    // monitor's first record; the others keep their command.
    struct Case {
        // Label shown by SCOPED_TRACE.
        const char* name;
        Reply reply;
        bool secondRecordOnV5;  // the asset record names the V5 monitor
        // Command numbers of the records after the failed run; 1 marks a record turned into a
        // cancel, as traced in the cases below.
        std::vector<unsigned> commandsAfter;
    } cases[] = {
        {"connection closed", Reply::CloseWithoutReply(), false, {1, 2, 3}},
        {"html reply", Reply::Xml("<html><body>busy</body></html>"), false, {1, 2, 3}},
        {"records naming two monitors", Reply::Xml("<html/>"), true, {1, 1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the journal makes the Calls counts below cover this case only; the log is not
        // cleared, so log counts are taken as differences from before.
        lxsim::World::clearJournal();
        const int g5Cancels = CountLogged("<Cancel> PX3301(10000001) Command");
        const int v5Cancels = CountLogged("<Cancel> PX3306(20000002) Command");
        // The set-B report for G5 gets this failing reply.
        server_.scriptReport(LocalServer::CommandSetBReport, kG5, "PX3301", c.reply);
        auto set = SetReply("CommandSetB", kG5, "PX3301",
                            {Record("3", "U-1"), Record("9", "N-1"), Record("2", "A-1", lxtest::server::AssetInfoXml({"x"}))});
        if (c.secondRecordOnV5) {
            // Responses[1] is the asset record here, because the records come back ordered N-1,
            // A-1, U-1.
            set->RemoteCommand.Responses[1]->MonitorSerial.value = kV5;
            set->RemoteCommand.Responses[1]->MonitorProduct.value = "PX3306";
        }
        EXPECT_FALSE(RunB(*set));
        std::vector<unsigned> commands;
        // The failed run changes the records in place, so their command numbers are read back from
        // the reply.
        for (const auto& record : set->RemoteCommand.Responses) commands.push_back(record->Command.value);
        EXPECT_EQ(commands, c.commandsAfter);
        // Each cancel takes its monitor's self-calibration lock once; nothing else here takes it.
        EXPECT_EQ(CountLogged("<Cancel> PX3301(10000001) Command") - g5Cancels, 1);
        // Exactly one lock call on G5 in every case, so a monitor with two records in the set
        // still gets only one cancel.
        EXPECT_EQ(Calls("VoCtrlLockSelfCalibration", kG5), 1u);
        EXPECT_EQ(CountLogged("<Cancel> PX3306(20000002) Command") - v5Cancels, c.secondRecordOnV5 ? 1 : 0);
        EXPECT_EQ(Calls("VoCtrlLockSelfCalibration", kV5), c.secondRecordOnV5 ? 1u : 0u);
    }
    // One error line from the set-B task per case, three in all; one of them is the invalid-type
    // line with empty brackets.
    EXPECT_TRUE(Logged("[Error]\t<CommandSetBTask> Invalid command type received. <>"));
    EXPECT_EQ(CountLogged("[Error]\t<CommandSetBTask> "), 3);
    // Each case still sent its report before its reply failed.
    EXPECT_EQ(Reports("CommandSetB").size(), 3u);
}

// ---- The asset splice ----

TEST_F(ExchangeCommandSets, AssetInformationReplacesOnlyItsElement) {
    // The replacement element always has this form, whatever attributes the old one carried: the
    // "element form" case had none.
    const std::string b = "<AssetInfo Version=\"1\" MinorVersion=\"0\">\n    <Asset1>b</Asset1>\n</AssetInfo>";
    struct Case {
        const char* name;
        std::string stored;
        // Checked through string comparison unless empty.
        std::string expected;  // "" when only the whole-document checks apply
        // True when the store's write count grew.
        bool written;
        // True when both notifications came, as in the first test.
        bool notified;
        uint32_t result;
        // Expected Information entries of the report.
        Entries entries;
    } cases[] = {
        {"element form", kHead + "<AssetInfo><Asset1>a</Asset1></AssetInfo>" + kTail, kHead + b + kTail, true, true, 0, {}},
        {"self-closing form", kHead + "<AssetInfo/>" + kTail, kHead + b + kTail, true, true, 0, {}},
        {"first end after the start", kHead + "<AssetInfo><Asset1>a</Asset1></AssetInfo><AssetInfo/>" + kTail,
         kHead + b + "<AssetInfo/>" + kTail, true, true, 0, {}},
        {"no element", kHead + "<Other/>" + kTail, "", true, true, 0, {}},
        {"equal values", kHead + "<AssetInfo Version=\"7\"><Asset1>b</Asset1></AssetInfo>" + kTail,
         kHead + "<AssetInfo Version=\"7\"><Asset1>b</Asset1></AssetInfo>" + kTail, false, false, 0, {}},
        {"unterminated", kHead + "<AssetInfo><Asset1>a", kHead + "<AssetInfo><Asset1>a", false, false, 0x40000001u,
         {{"VoError", "-2147483648"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case stores its own document, so cases do not depend on each other.
        Store(kG5, "PX3301", c.stored);
        // Writes are counted as a difference, since the store keeps counting across cases.
        const size_t writesBefore = StoreWrites(kG5, "PX3301");
        NotificationLog notes;
        auto reply = SetReply("CommandSetB", kG5, "PX3301", {Record("2", "A-1", lxtest::server::AssetInfoXml({"b"}))});
        // The command is built directly over the reply and its one record, without the set-B task
        // or a report to the server.
        lx::orvane::AssetInfoCommand command(reply.get(), reply->RemoteCommand.Responses[0].get());
        // execute returns true in every case, even the unterminated one; the failure shows only in
        // the report.
        ASSERT_TRUE(command.execute());
        ASSERT_TRUE(command.hasReport());
        EXPECT_EQ(command.report()->CommandResult.value, c.result);
        EXPECT_EQ(command.report()->Information.value, c.entries);
        EXPECT_EQ(StoreWrites(kG5, "PX3301") > writesBefore, c.written);
        EXPECT_EQ(notes.seen.size(), c.notified ? 2u : 0u);
        const std::string stored = Stored(kG5, "PX3301");
        if (!c.expected.empty()) {
            EXPECT_EQ(stored, c.expected);
        } else {
            // With no AssetInfo element, the whole document is written again: it starts with the
            // declaration and MonitorInfo root, keeps UUID u-1 from the stored text and gains
            // Asset1 "b".
            EXPECT_EQ(stored.rfind(kDeclaration + "<MonitorInfo", 0), 0u) << stored;
            lx::MonitorInfo info;
            ASSERT_TRUE(info.FromXMLString(stored));
            EXPECT_EQ(info.UUID.value, "u-1");
            EXPECT_EQ(info.AssetInfo.value.Asset1.value, "b");
        }
    }
}

TEST_F(ExchangeCommandSets, AssetInformationWithoutARecordElementOrOnAMonitorThatIsOff) {
    Store(kG5, "PX3301", kHead + "<AssetInfo/>" + kTail);
    // A record without an AssetInfo element makes execute return false and leaves no report.
    auto reply = SetReply("CommandSetB", kG5, "PX3301", {Record("2", "A-1")});
    lx::orvane::AssetInfoCommand bare(reply.get(), reply->RemoteCommand.Responses[0].get());
    EXPECT_FALSE(bare.execute());
    EXPECT_FALSE(bare.hasReport());

    // Off: every monitor call fails; nothing could be read, so nothing is stored as far as the
    // report can tell.
    lxsim::World::setPower(kG5, "PX3301", false);
    auto off = SetReply("CommandSetB", kG5, "PX3301", {Record("2", "A-2", lxtest::server::AssetInfoXml({"b"}))});
    lx::orvane::AssetInfoCommand command(off.get(), off->RemoteCommand.Responses[0].get());
    ASSERT_TRUE(command.execute());
    ASSERT_TRUE(command.hasReport());
    // 0x40000006 is the 1073741830 seen above for a monitor with nothing stored.
    EXPECT_EQ(command.report()->CommandResult.value, 0x40000006u);
    ASSERT_EQ(command.report()->Information.value.size(), 3u);
    // Only the key of the first entry is checked, not its value.
    EXPECT_EQ(command.report()->Information.value[0].first, "VoError");
    // The same two LXNetError entries, 70100 then 70030, as the unreadable upload above.
    EXPECT_EQ(command.report()->Information.value[1], (std::pair<std::string, std::string>{"LXNetError", "70100"}));
    EXPECT_EQ(command.report()->Information.value[2], (std::pair<std::string, std::string>{"LXNetError", "70030"}));
}

// ---- Set A ----

// A control whose status reading the test decides.
class ScriptedControl : public MonitorControl {
public:
    // The control is always the V5 monitor; the five values are returned as given by each reading
    // below.
    ScriptedControl(int rc, int status, int error, int detail, int resultsStatus)
        : MonitorControl(kV5, "PX3306"), rc_(rc), status_(status), error_(error), detail_(detail), results_(resultsStatus) {}
    // Reports the same type name whatever the test sets, so only the isV5 argument decides the
    // path.
    std::string getTypeName() const override { return "SelfCalibrationSelfV5"; }
    // Both status readings answer from the same values, so a case can take either path without
    // changing the script.
    int getSelfCalibrationStatusV5(int* status, int* error, int* detail) override { return Fill(status, error, detail); }
    int getSelfCalibrationStatus(int* status, int* error, int* detail) override { return Fill(status, error, detail); }
    // Returns only the scripted code and leaves the result structure as passed.
    int getSelfCalibrationResults(lx::orvane::data::SelfCalibrationResult&) override { return results_; }

private:
    // The out values are written even when rc is a failure, so the caller gets both.
    int Fill(int* status, int* error, int* detail) const {
        *status = status_;
        *error = error_;
        *detail = detail_;
        return rc_;
    }
    int rc_, status_, error_, detail_, results_;
};

TEST_F(ExchangeCommandSets, StatusReportsTheReadingWithItsEntries) {
    // 0x80000007 as a signed int, the -2147483641 that appears in the log lines and entries.
    const int kNotSupported = static_cast<int>(0x80000007u);
    struct Case {
        const char* name;
        bool isV5;
        int rc, status, error, detail, results;
        uint32_t result;
        Entries entries;
        bool hasResults;
        const char* line;
    } cases[] = {
        {"executed", true, 0, 0, 0, 0, 0, 0, {}, false, "[Information]\t<SelfCalibrationStatus> PX3306(20000002) SelfCalibration is executed."},
        {"not executed yet", false, 0, 0x40000002, 0, 0, 0, 0x40000002u, {}, false,
         "[Information]\t<SelfCalibrationStatus> PX3306(20000002) SelfCalibration is not executed yet."},
        {"adopted", true, 0, 0x40000004, 0, 70002, 0, 0x40000004u, {{"LXNetError", "70002"}}, false,
         "[Information]\t<SelfCalibrationStatus> PX3306(20000002) SelfCalibration is canceled."},
        {"error on V5", true, 0, 0x40000003, 12, 0, 0, 0x40000003u, {{"SelfCalibrationError", "12"}}, true,
         "[Warning]\t<SelfCalibrationStatus> PX3306(20000002) SelfCalibration error."},
        {"error without its results", true, 0, 0x40000003, 12, 0, kNotSupported, 0x40000003u,
         {{"SelfCalibrationError", "12"}}, false,
         "[Warning]\t<SelfCalibrationStatus> PX3306(20000002) Failed to get SelfCalibration result. (-2147483641)"},
        {"error on G5", false, 0, 0x40000003, 3, 0, 0, 0x40000003u, {{"SelfCalibrationError", "3"}}, false,
         "[Warning]\t<SelfCalibrationStatus> PX3306(20000002) SelfCalibration error."},
        {"failed reading", true, kNotSupported, 0, 0, 0, 0, 0x40000001u, {{"VoError", "-2147483641"}}, false,
         "[Error]\t<SelfCalibrationStatus> PX3306(20000002) Command failed."},
    };
    // One reply, with record S-1 for command 4, serves every case.
    auto reply = SetReply("CommandSetA", kV5, "PX3306", {Record("4", "S-1")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedControl control(c.rc, c.status, c.error, c.detail, c.results);
        // The status report is built directly from the control and the isV5 flag, without running
        // set A.
        auto report = lx::orvane::ReportSelfCalibrationStatus(control, c.isV5, *reply,
                                                                   *reply->RemoteCommand.Responses[0]);
        ASSERT_TRUE(report);
        // Command and remote ID are copied from the record.
        EXPECT_EQ(report->Command.value, 4u);
        EXPECT_EQ(report->RemoteIDCode.value, "S-1");
        EXPECT_EQ(report->CommandResult.value, c.result);
        EXPECT_EQ(report->Information.value, c.entries);
        EXPECT_EQ(report->SelfCalibrationResult.isSet, c.hasResults);
        EXPECT_TRUE(Logged(c.line));
    }
}

TEST_F(ExchangeCommandSets, StatusOfEachMonitorClassThroughSetA) {
    // The G5 reads its standard slot (never calibrated: no result yet); the V5 finds no enabled
    // slot (executed); the classes without a status reading answer "not supported", a failed
    // reading.
    const char* const failed = "4/S-1=1073741825 VoError=-2147483641";
    const struct {
        const char* serial;
        const char* product;
        const char* summary;
    } monitors[] = {{kG5, "PX3301", "4/S-1=1073741826"},
                    {kV5, "PX3306", "4/S-1=0"},
                    {kCorrection, "PX2701", failed},
                    {kFlat, "KV1101", failed}};
    for (const auto& [serial, product, summary] : monitors) {
        SCOPED_TRACE(product);
        // Clearing the recorder keeps Reports to this monitor's run.
        server_.recorder().clear();
        // Command 7 gives no result record, so each report holds one entry.
        auto reply = SetReply("CommandSetA", serial, product, {Record("4", "S-1"), Record("7", "N-1")});
        // RunA succeeds even when the status reading itself failed; that failure is carried in the
        // report.
        EXPECT_TRUE(RunA(*reply));
        const auto reports = Reports("CommandSetA");
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].monitorSerial(), serial);
        EXPECT_EQ(Summary(reports[0].resultRecords()), (std::vector<std::string>{summary}));
    }
}

TEST_F(ExchangeCommandSets, SetAChainsOnlyToASetBWithRecords) {
    struct Case {
        const char* name;
        // replies[0] answers the set-A report; replies[1], when present, answers the chained set-B
        // report.
        std::vector<Reply> replies;  // to the set-A report, then to the chained set-B report
        bool succeeds;
        std::vector<std::string> sequence;
    } cases[] = {
        {"set B with records", {Reply::Xml(lxtest::server::CommandSetReply("CommandSetB", kV5, "PX3306", {Record("3", "U-1")}))},
         true, {"CommandSetA:20000002", "CommandSetB:20000002"}},
        {"set B without records", {Reply::Xml(lxtest::server::CommandSetReply("CommandSetB", kV5, "PX3306", {}))},
         true, {"CommandSetA:20000002"}},
        {"set A again", {Reply::Xml(lxtest::server::CommandSetReply("CommandSetA", kV5, "PX3306", {Record("4", "S-2")}))},
         true, {"CommandSetA:20000002"}},
        {"set B for another monitor",
         {Reply::Xml(lxtest::server::CommandSetReply("CommandSetB", kG5, "PX3301", {Record("3", "U-1")}))},
         true, {"CommandSetA:20000002", "CommandSetB:10000001"}},
        {"set B for a monitor that is not connected",
         {Reply::Xml(lxtest::server::CommandSetReply("CommandSetB", "99999999", "PX3301", {Record("3", "U-1")}))},
         false, {"CommandSetA:20000002"}},
        {"failing set B",
         {Reply::Xml(lxtest::server::CommandSetReply("CommandSetB", kV5, "PX3306", {Record("3", "U-1")})),
          Reply::Xml("<html/>")},
         false, {"CommandSetA:20000002", "CommandSetB:20000002"}},
        {"no reply", {Reply::CloseWithoutReply()}, false, {"CommandSetA:20000002"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server_.recorder().clear();
        server_.scriptReport(LocalServer::CommandSetAReport, kV5, "PX3306", c.replies[0]);
        // The set-B report is scripted only when the case gives a reply for it.
        if (c.replies.size() > 1) server_.scriptReport(LocalServer::CommandSetBReport, kV5, "PX3306", c.replies[1]);
        auto reply = SetReply("CommandSetA", kV5, "PX3306", {Record("4", "S-1")});
        EXPECT_EQ(RunA(*reply), c.succeeds);
        std::vector<std::string> sequence;
        // The sent reports as "type:serial", in the order they were made.
        for (const auto& r : server_.recorder().requests()) sequence.push_back(r.reportType() + ":" + r.monitorSerial());
        EXPECT_EQ(sequence, c.sequence);
    }
    // Logged by at least one of the failing cases.
    EXPECT_TRUE(Logged("[Error]\t<CommandSetATask> Failed to run task. <CommandSetBTask>"));
}

TEST_F(ExchangeCommandSets, AChainedSetForAMonitorHeldElsewhereIsLeftAlone) {
    Poco::Pipe in, out;
    // DEVICE_LOCK_HOLDER runs as another process on the G5 monitor, talking through the two pipes.
    Poco::ProcessHandle holder = Poco::Process::launch(DEVICE_LOCK_HOLDER, {kG5, "PX3301"}, &in, &out, nullptr);
    Poco::PipeInputStream fromHolder(out);
    std::string status;
    // Its first output line is waited for, so the G5 is held before set A runs.
    std::getline(fromHolder, status);
    ASSERT_EQ(status, "0x00000000");
    server_.scriptReport(LocalServer::CommandSetAReport, kV5, "PX3306",
                         Reply::Xml(lxtest::server::CommandSetReply("CommandSetB", kG5, "PX3301", {Record("3", "U-1")})));
    auto reply = SetReply("CommandSetA", kV5, "PX3306", {Record("4", "S-1")});
    // RunA still succeeds: the chained set for the held monitor is skipped, not failed.
    EXPECT_TRUE(RunA(*reply));
    // The holder's input pipe is closed and the process awaited before the checks, so it does not
    // outlive this test.
    in.close(Poco::Pipe::CLOSE_WRITE);
    holder.wait();
    EXPECT_EQ(Reports("CommandSetB").size(), 0u);
    EXPECT_TRUE(Logged("[Warning]\t<MonitorInfoTask> PX3301(10000001) Commands for another monitor ignored."));
}

// The names in the lock folder, sorted.
std::vector<std::string> LockFiles(const std::filesystem::path& locks) {
    // Only file names are kept, not full paths.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(locks)) names.push_back(entry.path().filename().string());
    // Sorted so comparisons do not depend on directory order.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(ExchangeCommandSets, ASetForAMonitorThatIsNotConnectedFailsAfterOneLineWithoutALock) {
    struct Case {
        const char* name;
        std::string serial;
        std::string product;
        std::string line;
    } cases[] = {
        {"an unknown serial", "99999999", "PX3301",
         "[Warning]\t<MonitorInfoTask> PX3301(99999999) Commands for another monitor ignored."},
        {"a known serial under another product", kG5, "PX3306",
         "[Warning]\t<MonitorInfoTask> PX3306(10000001) Commands for another monitor ignored."},
        {"a serial holding CR, LF and a tab", "9\r\n2025-01-01 00:00:00.000+01:00\t[Error]\tFORGED", "PX3301",
         "[Warning]\t<MonitorInfoTask> PX3301(92025-01-01 00:00:00.000+01:00?[Error]?FORGED) Commands for another "
         "monitor ignored."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server_.recorder().clear();
        // Lock files and log line count are taken before the run, so the checks below see only
        // this case's effect.
        const std::vector<std::string> locksBefore = LockFiles(root_ / "lock");
        const std::size_t linesBefore = LogLines().size();
        auto reply = SetReply("CommandSetB", c.serial, c.product, {Record("3", "U-1")});
        // The monitor report's own monitor is held; the set names another one.
        EXPECT_EQ(lx::orvane::RunCommandSetUnderLock(*reply, kV5, "PX3306", lx::orvane::GatherHostFacts()),
                  lx::orvane::SetOutcome::Failed);
        // No report was sent to the server.
        EXPECT_EQ(server_.recorder().size(), 0u);
        // No lock file was created or left behind.
        EXPECT_EQ(LockFiles(root_ / "lock"), locksBefore);
        const std::vector<std::string> lines = LogLines();
        // Exactly one new log line, the warning checked below.
        ASSERT_EQ(lines.size(), linesBefore + 1) << LogText();
        EXPECT_EQ(lines.back(), c.line);
    }
}

TEST_F(ExchangeCommandSets, ASetForAMonitorThatIsNotConnectedMakesTheNextReportDetailed) {
    lx::orvane::ClientReportTask round;
    round.run();  // the first round's reports are detailed
    // After the first round, the next round is not set to be detailed.
    ASSERT_FALSE(round.nextRoundDetailed()) << LogText();
    // The G5's monitor report is answered with a set naming a serial that is not connected.
    server_.scriptReport(LocalServer::MonitorReport, kG5, "PX3301",
                         Reply::Xml(lxtest::server::CommandSetReply("CommandSetB", "99999999", "PX3301",
                                                                    {Record("3", "U-1")})));
    const std::vector<std::string> locksBefore = LockFiles(root_ / "lock");
    server_.recorder().clear();
    round.run();
    // The failed set left no lock file behind.
    EXPECT_EQ(LockFiles(root_ / "lock"), locksBefore);
    EXPECT_TRUE(Logged("[Error]\t<MonitorInfoTask> Failed to run task. <CommandSetBTask>"));
    EXPECT_TRUE(Logged("[Error]\t<ClientReport> PX3301(10000001) Session failed."));
    // Third round: the recorder was cleared before the second, so the G5 requests are Simple from
    // round two and Detail from round three, showing the failed set made the next report detailed.
    round.run();
    std::vector<std::string> reports;
    for (const auto& r : server_.recorder().requests())
        if (r.monitorSerial() == kG5) reports.push_back(r.reportType());
    EXPECT_EQ(reports, (std::vector<std::string>{"SimpleMonitorInfo", "DetailMonitorInfo"}));
}

// ---- Through the report of a tick ----

TEST_F(ExchangeCommandSets, AMonitorReportsReplyRunsItsSetAndItsFailureFailsTheMonitor) {
    Store(kG5, "PX3301", kHead + "<AssetInfo/>" + kTail);
    server_.scriptReport(LocalServer::MonitorReport, kG5, "PX3301",
                         Reply::Xml(lxtest::server::CommandSetReply(
                             "CommandSetB", kG5, "PX3301", {Record("2", "A-1", lxtest::server::AssetInfoXml({"z"}))})));
    server_.scriptReport(LocalServer::MonitorReport, kV5, "PX3306",
                         Reply::Xml(lxtest::server::CommandSetReply("CommandSetB", kV5, "PX3306", {Record("3", "U-1")})));
    server_.scriptReport(LocalServer::CommandSetBReport, kV5, "PX3306", Reply::Xml("<html/>"));
    // The third argument picks the report kind: the sequence below shows Detail for the G5 (true)
    // and Simple for the V5 (false).
    lx::orvane::MonitorInfoTask g5(kG5, "PX3301", true, lx::orvane::GatherHostFacts());
    g5.run();
    // The G5 set ran its asset command and its set-B report was answered.
    EXPECT_FALSE(g5.failed());
    lx::orvane::MonitorInfoTask v5(kV5, "PX3306", false, lx::orvane::GatherHostFacts());
    v5.run();
    // The V5's set-B report gets "<html/>", and that failure fails the whole monitor task.
    EXPECT_TRUE(v5.failed());

    std::vector<std::string> sequence;
    for (const auto& r : server_.recorder().requests()) sequence.push_back(r.reportType() + ":" + r.monitorSerial());
    EXPECT_EQ(sequence, (std::vector<std::string>{"DetailMonitorInfo:10000001", "CommandSetB:10000001",
                                                  "SimpleMonitorInfo:20000002", "CommandSetB:20000002"}));
    // The set-B report carries the asset value "z" written by the command.
    EXPECT_EQ(Reports("CommandSetB")[0].text("Monitor/MonitorStore/MonitorInfo/AssetInfo/Asset1"), "z");
    EXPECT_TRUE(Logged("[Error]\t<MonitorInfoTask> Failed to run task. <CommandSetBTask>"));
    // Every scripted reply for the G5 monitor report was used.
    EXPECT_EQ(server_.pendingReportScripts(LocalServer::MonitorReport, kG5, "PX3301"), 0u);
}

TEST_F(ExchangeCommandSets, AStopInACommandSetEndsTheRoundWithoutAnErrorLine) {
    // The stop comes while the named report waits for its reply; the set it cuts short is
    // stopped, not failed, and so are the set A before it, the monitor's report and the round.
    const auto set = [](const std::string& type, std::vector<CommandRecord> records) {
        // Every set in these cases names the G5 monitor.
        return Reply::Xml(lxtest::server::CommandSetReply(type, kG5, "PX3301", records));
    };
    // The reply's headers are held back for 10 seconds, so the stop arrives while the named report
    // waits.
    const Reply slow = Reply::SlowHeaders(lxtest::server::ClientReportReply(), std::chrono::seconds(10));
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, Reply>> script;  // report kind, reply
        const char* stoppedReport;
        const char* stopLine;
    } cases[] = {
        {"a set B",
         {{LocalServer::MonitorReport, set("CommandSetB", {Record("2", "A-1", lxtest::server::AssetInfoXml({"x"}))})},
          {LocalServer::CommandSetBReport, slow}},
         "CommandSetB", "[Information]\t<CommandSetBTask> Stopped after 1 of 1 commands: the agent exits."},
        {"a set A",
         {{LocalServer::MonitorReport, set("CommandSetA", {Record("4", "S-1")})}, {LocalServer::CommandSetAReport, slow}},
         "CommandSetA", "[Information]\t<CommandSetATask> Stopped after 1 of 1 commands: the agent exits."},
        {"a set A chained to a set B",
         {{LocalServer::MonitorReport, set("CommandSetA", {Record("4", "S-1")})},
          {LocalServer::CommandSetAReport, set("CommandSetB", {Record("3", "U-1")})},
          {LocalServer::CommandSetBReport, slow}},
         "CommandSetB", "[Information]\t<CommandSetBTask> Stopped after 1 of 1 commands: the agent exits."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server_.recorder().clear();
        // The scripts answer the monitor report, then each chained set's report in turn.
        for (const auto& [kind, reply] : c.script) server_.scriptReport(kind, kG5, "PX3301", reply);
        const std::string stoppedReport = c.stoppedReport;
        // The delayed action waits up to 20 seconds until the named report has been recorded, then
        // requests the exit and aborts the running session.
        auto stop = After(std::chrono::milliseconds(0), [this, stoppedReport] {
            ASSERT_TRUE(server_.recorder().waitFor(
                [&](const std::vector<lxtest::server::RecordedRequest>& requests) {
                    return std::any_of(requests.begin(), requests.end(),
                                       [&](const auto& r) { return r.reportType() == stoppedReport; });
                },
                std::chrono::seconds(20)));
            // The exit flag is set before the abort, so the cut-short session already sees the
            // request.
            lx::orvane::ExitRequested.store(true);
            lx::orvane::AbortRunningClientSession();
        });
        const std::size_t linesBefore = LogLines().size();
        lx::orvane::ClientReportTask round;
        // run returns true: a stop ends the round without failing it.
        EXPECT_TRUE(round.run());
        // The delayed action is released before the flag is cleared.
        stop.reset();
        // The flag is cleared so later cases and tests run normally.
        lx::orvane::ExitRequested.store(false);
        EXPECT_FALSE(round.failed());

        const std::vector<std::string> lines = LogLines();
        // Searched only among lines added by this case.
        const auto stopped = std::find(lines.begin() + static_cast<std::ptrdiff_t>(linesBefore), lines.end(), c.stopLine);
        ASSERT_NE(stopped, lines.end()) << LogText();
        // No line from the stop line on is an error line.
        for (auto line = stopped; line != lines.end(); ++line) EXPECT_EQ(line->find("[Error]"), std::string::npos) << *line;
    }
}

}  // namespace
}  // namespace lxtest
