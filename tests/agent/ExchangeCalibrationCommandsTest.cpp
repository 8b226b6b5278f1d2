// The pre-process, post-process and cancel commands: their monitor steps under the
// self-calibration lock, the stored document's edits, the notifications and the result records,
// over simulated monitors and controls whose job steps the test decides.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

#include "CommandSetsFixture.h"
#include "exchange/CalibrationCommands.h"
#include "exchange/InfoCommands.h"
#include "lx/MonitorInfo.h"

namespace lxtest {
namespace {

using lx::orvane::CancelCommand;
using lx::orvane::PostProcessCommand;
using lx::orvane::PreProcessCommand;
using lx::orvane::ReplaceXmlElement;

// Built from an unsigned literal, so the int has the same bits as the code the controls return.
// std::to_string then prints it as a negative number in the expected VoError entries.
const int kNotSupported = static_cast<int>(0x80000007u);
const int kFail = lx::orvane::kVoFailure;

// Reads a whole file under the test data's exchange folder into one string. The pre- and
// post-process records carry this text as their extra data.
std::string Fixture(const std::string& name) {
    std::ifstream in(DataFile("exchange/" + name));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A control whose job steps answer what the test decides; lock, store and monitor records are the
// simulated monitor's.
class JobControl : public MonitorControl {
public:
    // The type name chooses which monitor class the code under test treats the control as. In the
    // schedule cases below, one monitor gives different schedules under "KVFlat", "UnsupportSelf"
    // and "SelfCorrectionG5Plus".
    JobControl(const std::string& serial, const std::string& product, std::string typeName)
        : MonitorControl(serial, product), typeName_(std::move(typeName)) {}
    std::string getTypeName() const override { return typeName_; }
    // Always fails with kNotSupported, so no path in these tests gets self-calibration results
    // from this control.
    int getSelfCalibrationResults(lx::orvane::data::SelfCalibrationResult&) override { return kNotSupported; }
    // Pre-process and cancel answer alike through Answer: they return rc and write detail. Each
    // case sets the two public fields before the call.
    int preProcess(const lx::orvane::data::RemoteCommand::Response&, int* detail) override { return Answer(detail); }
    int cancel(const lx::orvane::data::RemoteCommand::Response&, int* detail) override { return Answer(detail); }
    // Post-process returns only a code and no detail. The "job not adopted" case sets it to
    // kNotSupported to fail the job after the stored document was read.
    int postProcess(const lx::orvane::data::RemoteCommand::Response&) override { return postRc; }
    // Adds exactly one Calibration entry, whose Index tells whether the configuration had colour
    // modes. configuration-g5.xml has three colour modes, so the post-process test reads Index 5;
    // an empty mode list would give 0.
    int createCalibrationModeResult(const lx::MonitorConfiguration& configuration, const lx::CorrelationInfo&,
                                    lx::CalibrationModeResult& out, int* detail) override {
        lx::CalibrationModeResultObject mode;
        mode.Type.Set("Calibration");
        mode.Index.Set(configuration.ColorModeSettings.value.Items.empty() ? 0 : 5);
        out.Items.push_back(mode);
        out.ItemsSet = true;
        *detail = resultDetail;
        return 0;
    }

    // rc, detail and postRc are what the job steps answer; resultDetail is what the
    // calibration-mode result answers. All start at success.
    int rc = 0;
    int detail = 0;
    int postRc = 0;
    int resultDetail = 0;

private:
    // Writes the detail through the caller's pointer, which must not be null, and then returns rc.
    int Answer(int* out) const {
        *out = detail;
        return rc;
    }
    std::string typeName_;
};

// Adds a profile folder under the test root, and helpers to build one-record replies and reach
// their first record.
class CalibrationCommands : public ExchangeCommandSets {
protected:
    void SetUp() override {
        ExchangeCommandSets::SetUp();
        // The folder is created before the setting points at it, so profile-creation tests start
        // from an existing empty folder. The unwritable-folder test replaces the setting
        // afterwards.
        std::filesystem::create_directories(profiles_);
        lx::orvane::GetAgentSettings().ProfileDirectory.Set(profiles_.string());
    }
    // The names in the profile folder, sorted.
    std::vector<std::string> Profiles() const {
        // Directory order is unspecified, so the names are sorted before the tests compare them.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(profiles_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // A one-record reply for the monitor.
    static std::unique_ptr<ClientReportResponse> JobReply(const std::string& serial, const std::string& product,
                                                          const std::string& command, const std::string& extra = {},
                                                          const char* reflectTiming = nullptr) {
        // Each job record has the id "J-1". reflectTiming keeps the record's default unless the
        // caller passes one, as the state-start cases do with "0" and "1".
        CommandRecord record(command, "J-1", extra);
        if (reflectTiming) record.reflectTiming = reflectTiming;
        return SetReply("CommandSetB", serial, product, {record});
    }
    // Assumes the reply has at least one record; JobReply and SetReply with a non-empty list give
    // one.
    static lx::orvane::data::RemoteCommand::Response& First(ClientReportResponse& reply) {
        return *reply.RemoteCommand.Responses[0];
    }

    // The folder lives under root_, so it is separate for each test.
    std::filesystem::path profiles_ = root_ / "icc";
};

// A stored document whose configuration carries the two elements a cancel edits, between others
// written in forms the agent would not print.
const std::string kCancelHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MonitorInfo Version=\"2\" MinorVersion=\"2\">\n"
    "  <UUID>u-9</UUID>\n  <MonitorConfiguration Version=\"2\" MinorVersion=\"0\"><Name>A &amp; B</Name>\n";
// Stored as one compact line. The cancel reprints only this element, indented and with Timing Off,
// as kCancelled shows. The surrounding text keeps its escaped "&amp;", its single-quoted attribute
// and its spacing, so the edit works on the text and does not reserialize the document.
const std::string kStoredSchedule =
    "  <SelfCalibrationSchedule Version=\"1\" MinorVersion=\"0\"><Type Type=\"1\"><IntervalMonth>3</IntervalMonth>"
    "<Hour>22</Hour><Timing>PowerSave</Timing></Type></SelfCalibrationSchedule>";
// Shared by the stored and the cancelled text, so any change to it outside the two edited elements
// shows up in the comparison.
const std::string kCancelTail = "\n  <KeyLock>2</KeyLock></MonitorConfiguration>\n  <Other a='1'/>\n</MonitorInfo>\n";
// StandardModeCalibration is 1 here and 0 in kCancelled. This is the second element a cancel
// rewrites.
const std::string kCancelStored = kCancelHead + kStoredSchedule +
                                  "\n  <StandardModeCalibration>1</StandardModeCalibration>" + kCancelTail;
// What a successful cancel must leave in the store, byte for byte. The schedule keeps
// IntervalMonth 3 and Hour 22 and changes only Timing to Off.
const std::string kCancelled = kCancelHead +
                               "  <SelfCalibrationSchedule Version=\"1\" MinorVersion=\"0\">\n"
                               "    <Type Type=\"1\">\n        <IntervalMonth>3</IntervalMonth>\n"
                               "        <Hour>22</Hour>\n        <Timing>Off</Timing>\n    </Type>\n"
                               "</SelfCalibrationSchedule>"
                               "\n  <StandardModeCalibration>0</StandardModeCalibration>" + kCancelTail;

// ---- The element edit ----

TEST(ReplaceXmlElementTest, ReplacesFromTheStartToTheFirstEnd) {
    // The replacement every case expects wherever a match is found.
    const std::string r = "<StandardModeCalibration>0</StandardModeCalibration>";
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    } cases[] = {
        {"between others", "<a>\r\n <b>1</b><StandardModeCalibration>1</StandardModeCalibration>  <c/>\n</a>",
         "<a>\r\n <b>1</b>" + r + "  <c/>\n</a>"},
        {"absent", "<a><Standard>1</Standard></a>", "<a><Standard>1</Standard></a>"},
        {"self-closing", "<a><StandardModeCalibration v='1'/><b>1</b></a>", "<a>" + r + "<b>1</b></a>"},
        {"a longer name with the same start",
         "<StandardModeCalibrationX>5</StandardModeCalibrationX><StandardModeCalibration>1</StandardModeCalibration>!",
         r + "!"},
        {"the first of two", "<StandardModeCalibration>1</StandardModeCalibration><StandardModeCalibration>2</StandardModeCalibration>",
         r + "<StandardModeCalibration>2</StandardModeCalibration>"},
        {"unterminated", "<a><StandardModeCalibration>1", "<a><StandardModeCalibration>1"},
        {"empty text", "", ""},
    };
    // As the cases show, the span starts at the first text that begins with the open tag's name
    // and ends at the first close tag of that name. So a longer-named element before it ("...X")
    // is swallowed along with the real one. A self-closing element is replaced alone, only the
    // first of two is replaced, and absent, unterminated or empty text comes back unchanged.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReplaceXmlElement(c.text, "StandardModeCalibration", r), c.expected);
    }
}

// ---- Cancel ----

TEST_F(CalibrationCommands, CancelRewritesTheTwoElementsAndReportsTheDetail) {
    // Each case pairs what the control answers with the result, the entries, the stored text and
    // the notifications expected. stored false stores an empty document.
    struct Case {
        const char* name;
        bool stored;
        int rc, detail;
        bool failWrite;
        uint32_t result;
        Entries entries;
        std::string after;  // the stored text afterwards
        std::vector<std::string> notes;
    } cases[] = {
        {"cancelled", true, 0, 0, false, 0, {}, kCancelled,
         {"MonitorInfoXMLChangeNotification 10000001", "CancelExecuteNotification 10000001 " + kCancelled}},
        {"already adopted", true, 0, 70002, false, 0x40000004u, {{"LXNetError", "70002"}}, kCancelled,
         {"MonitorInfoXMLChangeNotification 10000001", "CancelExecuteNotification 10000001 " + kCancelled}},
        {"nothing to cancel", true, 0, 70004, false, 0x40000005u, {{"LXNetError", "70004"}}, kCancelled,
         {"MonitorInfoXMLChangeNotification 10000001", "CancelExecuteNotification 10000001 " + kCancelled}},
        {"write fails afterwards", true, 0, 70002, true, 0x40000001u,
         {{"LXNetError", "70002"}, {"VoError", std::to_string(kFail)}}, kCancelStored, {}},
        {"refused by the monitor", true, kNotSupported, 0, false, 0x40000001u,
         {{"VoError", std::to_string(kNotSupported)}}, kCancelStored, {}},
        {"nothing stored", false, 0, 0, false, 0, {}, "", {"CancelExecuteNotification 10000001 "}},
    };
    // Each case stores the document again, because the previous case may have rewritten it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored) Store(kG5, "PX3301", kCancelStored);
        else Store(kG5, "PX3301", "");
        // A baseline of store writes. A write must happen exactly when the expected text is
        // kCancelled, so failed cases and the empty store write nothing.
        const size_t writes = StoreWrites(kG5, "PX3301");
        JobControl control(kG5, "PX3301", "SelfCalibrationG5");
        control.rc = c.rc;
        control.detail = c.detail;
        // Makes the store write after the cancel fail once, for the G5 monitor only. The report
        // then keeps the detail entry, adds VoError, and the stored text stays unchanged with no
        // notifications.
        if (c.failWrite) lxsim::World::failNext("VoCtrlFSSetCalDataData", kFail, 1, kG5);
        NotificationLog notes;
        // Command "1" is the cancel, as each report's Command value confirms.
        auto reply = JobReply(kG5, "PX3301", "1");
        auto report = lx::orvane::CancelMonitor(control, *reply, First(*reply));
        // Clears any failure left unused, so it cannot leak into the next case.
        lxsim::World::clearFailures();
        EXPECT_EQ(report->Command.value, 1u);
        EXPECT_EQ(report->CommandResult.value, c.result);
        EXPECT_EQ(report->Information.value, c.entries);
        EXPECT_EQ(Stored(kG5, "PX3301"), c.after);
        EXPECT_EQ(StoreWrites(kG5, "PX3301") > writes, c.after == kCancelled);
        // With a stored document, the change notification comes before the cancel notification,
        // which carries the new text. With nothing stored, only the cancel notification is posted,
        // with empty text, yet the result is still 0.
        EXPECT_EQ(notes.seen, c.notes);
        // Every outcome, including the failed write, must leave the self-calibration lock
        // released.
        EXPECT_TRUE(SelfCalibrationLockFree(kG5, "PX3301"));
    }
}

// Flat and correction monitors run the cancel through the real command and its own control. Both
// answer kNotSupported, which becomes 0x40000001 with one VoError entry.
TEST_F(CalibrationCommands, CancelOnMonitorsWithoutAJobFailsAndWritesNothing) {
    const std::pair<const char*, const char*> monitors[] = {{kFlat, "KV1101"}, {kCorrection, "PX2701"}};
    for (const auto& [serial, product] : monitors) {
        SCOPED_TRACE(product);
        Store(serial, product, kCancelStored);
        const size_t writes = StoreWrites(serial, product);
        NotificationLog notes;
        auto reply = JobReply(serial, product, "1");
        CancelCommand command(reply.get(), &First(*reply));
        // execute succeeds even though the cancel failed; the failure is carried in the report,
        // not in execute's result.
        ASSERT_TRUE(command.execute());
        EXPECT_EQ(command.report()->CommandResult.value, 0x40000001u);
        EXPECT_EQ(command.report()->Information.value, (Entries{{"VoError", std::to_string(kNotSupported)}}));
        EXPECT_EQ(StoreWrites(serial, product), writes);
        EXPECT_TRUE(notes.seen.empty());
        EXPECT_TRUE(SelfCalibrationLockFree(serial, product));
    }
}

// The lock is held on behalf of another program, so cancel and pre-process must both fail without
// touching the stored document.
TEST_F(CalibrationCommands, ALockHeldByAnotherProgramStopsTheJobAndStaysItsOwn) {
    Store(kG5, "PX3301", kCancelStored);
    lxsim::World::holdSelfCalibrationLock(kG5, "PX3301", true);
    JobControl control(kG5, "PX3301", "SelfCalibrationG5");
    auto reply = JobReply(kG5, "PX3301", "1");
    auto cancel = lx::orvane::CancelMonitor(control, *reply, First(*reply));
    // Starts at 0, so the later kFail shows the pre-process wrote its result.
    int result = 0;
    auto pre = lx::orvane::PreProcessMonitor(control, *reply, First(*reply), result);
    EXPECT_EQ(cancel->CommandResult.value, 0x40000001u);
    EXPECT_EQ(pre->CommandResult.value, 0x40000001u);
    EXPECT_EQ(result, kFail);
    EXPECT_EQ(Stored(kG5, "PX3301"), kCancelStored);
    lxsim::Monitor m;
    ASSERT_TRUE(lxsim::World::monitor(kG5, "PX3301", &m));
    // The foreign hold is still marked afterwards, so the failed jobs neither released nor took
    // over a lock they did not get.
    EXPECT_TRUE(m.selfCal.heldByOtherProgram);
}

// ---- Pre-process ----

TEST_F(CalibrationCommands, PreProcessReportsTheRuleThenTheDetail) {
    // The refused case shows the entry order: VoError first, then the agent's own 70100 entry for
    // the monitor being off, then the control's detail.
    struct Case {
        const char* name;
        int rc, detail;
        bool off;
        uint32_t result;
        Entries entries;
    } cases[] = {
        {"prepared", 0, 0, false, 0, {}},
        {"standard result already 0", 0, 70001, false, 0, {{"LXNetError", "70001"}}},
        {"refused on a monitor that is off", kFail, 70002, true, 0x40000001u,
         {{"VoError", std::to_string(kFail)}, {"LXNetError", "70100"}, {"LXNetError", "70002"}}},
    };
    // Turns off the simulated monitor's own failure when powered off, so the only failure in the
    // off case is the code JobControl returns.
    lxsim::World::edit(kV5, "PX3306", [](lxsim::Monitor& m) { m.failWhenOff = false; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Power is set for each case, so the off case does not carry over to the next one.
        lxsim::World::setPower(kV5, "PX3306", !c.off);
        JobControl control(kV5, "PX3306", "SelfCalibrationSelfV5");
        control.rc = c.rc;
        control.detail = c.detail;
        // Command "5" is the pre-process, and it carries the V5 configuration fixture as its extra
        // data.
        auto reply = JobReply(kV5, "PX3306", "5", Fixture("configuration-v5.xml"));
        // Starts at 1, so a result of 0 in the successful cases shows the call wrote it.
        int result = 1;
        auto report = lx::orvane::PreProcessMonitor(control, *reply, First(*reply), result);
        EXPECT_EQ(result, c.rc);
        EXPECT_EQ(report->Command.value, 5u);
        EXPECT_EQ(report->CommandResult.value, c.result);
        EXPECT_EQ(report->Information.value, c.entries);
        EXPECT_TRUE(SelfCalibrationLockFree(kV5, "PX3306"));
    }
}

// Only the accepted-report hook runs here, without execute. A G5 record asking to reflect ("1")
// sets state 1, "0" leaves the simulated default of -1, and V5 stays at -1 even when asked.
TEST_F(CalibrationCommands, PreProcessStartsTheStateAfterAnAcceptedReportExceptOnV5) {
    struct Case {
        const char* name;
        const char* serial;
        const char* product;
        const char* reflectTiming;
        int state;
    } cases[] = {
        {"G5 not asked", kG5, "PX3301", "0", -1},
        {"G5 asked to reflect", kG5, "PX3301", "1", 1},
        {"V5 asked to reflect", kV5, "PX3306", "1", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto reply = JobReply(c.serial, c.product, "5", {}, c.reflectTiming);
        PreProcessCommand command(reply.get(), &First(*reply));
        EXPECT_TRUE(command.didReport());
        lxsim::Monitor m;
        ASSERT_TRUE(lxsim::World::monitor(c.serial, c.product, &m));
        EXPECT_EQ(m.selfCal.lastStateSet, c.state);
    }
}

// An observer that fails on every notification.
class FailingObserver {
public:
    // Registers on construction and unregisters on destruction, so the failing observer lives only
    // for its scope in the test.
    FailingObserver() { Poco::NotificationCenter::defaultCenter().addObserver(observer()); }
    ~FailingObserver() { Poco::NotificationCenter::defaultCenter().removeObserver(observer()); }
    void on(Poco::Notification* raw) {
        // Poco hands the observer a notification it must release. Wrapping it first releases it
        // even though the handler always throws.
        Poco::AutoPtr<Poco::Notification> n(raw);
        throw std::runtime_error("observer failed");
    }

private:
    // Builds a new Observer on each call. Poco matches observers by object and method, so the one
    // removed in the destructor matches the one added.
    Poco::Observer<FailingObserver, Poco::Notification> observer() {
        return Poco::Observer<FailingObserver, Poco::Notification>(*this, &FailingObserver::on);
    }
};

// Both commands are built before the failing observer exists, and only their will/did hooks run.
// Each hook still returns true, and each failed post becomes one error line, four in all.
TEST_F(CalibrationCommands, AnAnnouncementThatCannotBePostedIsLogged) {
    auto reply = JobReply(kG5, "PX3301", "5");
    PreProcessCommand pre(reply.get(), &First(*reply));
    PostProcessCommand post(reply.get(), &First(*reply));
    FailingObserver failing;
    EXPECT_TRUE(pre.willExecute());
    EXPECT_TRUE(pre.didExecute());
    EXPECT_TRUE(post.willExecute());
    EXPECT_TRUE(post.didExecute());
    for (const char* what : {"<PreProcess> PX3301(10000001) Failed to post notification of WillPreProcess.",
                             "<PreProcess> PX3301(10000001) Failed to post notification of PreProcess.",
                             "<PostProcess> PX3301(10000001) Failed to post notification of WillPostProcess.",
                             "<PostProcess> PX3301(10000001) Failed to post notification of PostProcess."})
        EXPECT_TRUE(Logged(std::string("[Error]\t") + what)) << what;
}

// ---- Post-process ----

// A stored document with the parts the post-process keeps or replaces.
std::string PostStored(unsigned scheduleType) {
    // The schedule type is the one parameter. IntervalHour 50 with PowerSave, the asset "kept" and
    // the reference serial "R-77" mark the parts the post-process should keep or replace.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MonitorInfo Version=\"2\" MinorVersion=\"2\">"
           "<UUID>u-7</UUID><MonitorConfiguration Version=\"2\" MinorVersion=\"0\"><Name>Old</Name>"
           "<SelfCalibrationSchedule Version=\"1\" MinorVersion=\"0\"><Type Type=\"" +
           std::to_string(scheduleType) +
           "\"><IntervalHour>50</IntervalHour><Timing>PowerSave</Timing></Type></SelfCalibrationSchedule>"
           "</MonitorConfiguration><AssetInfo Version=\"1\" MinorVersion=\"0\"><Asset1>kept</Asset1></AssetInfo>"
           "<CorrelationInfo Version=\"1\" MinorVersion=\"0\"><ReferenceSensorSerial>R-77</ReferenceSensorSerial>"
           "</CorrelationInfo></MonitorInfo>";
}

// EXPECT rather than ASSERT: a parse failure is reported with the text, and a default document is
// returned, so the checks that follow fail on default values.
lx::MonitorInfo Parsed(const std::string& text) {
    lx::MonitorInfo info;
    EXPECT_TRUE(info.FromXMLString(text)) << text;
    return info;
}

// Called directly rather than through the command, so only the change notification is expected.
// The single recorded wait of 1000 ms is the second before the new document is written.
TEST_F(CalibrationCommands, PostProcessWritesTheNewDocumentAfterASecond) {
    Store(kG5, "PX3301", PostStored(1));
    JobControl control(kG5, "PX3301", "SelfCalibrationG5");
    control.resultDetail = 70005;
    NotificationLog notes;
    auto reply = JobReply(kG5, "PX3301", "6", Fixture("configuration-g5.xml"));
    int result = 1;
    std::string xml;
    auto report = lx::orvane::PostProcessMonitor(control, *reply, First(*reply), result, xml);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(report->CommandResult.value, 0u);
    EXPECT_EQ(report->Information.value, (Entries{{"LXNetError", "70005"}}));
    EXPECT_EQ(waits_, (std::vector<long long>{1000}));

    const std::string stored = Stored(kG5, "PX3301");
    // The text handed back through xml is exactly what was stored.
    EXPECT_EQ(stored, xml);
    // rfind at position 0 checks that the stored text starts with the XML declaration.
    EXPECT_EQ(stored.rfind(kDeclaration, 0), 0u);
    const lx::MonitorInfo info = Parsed(stored);
    // UUID and asset info come from the stored document; name, schedule and colour modes come from
    // the record's configuration.
    EXPECT_EQ(info.UUID.value, "u-7");
    EXPECT_EQ(info.AssetInfo.value.Asset1.value, "kept");
    // The record's configuration, its schedule included, on a self-calibration monitor.
    EXPECT_EQ(info.MonitorConfiguration.value.Name.value, "Proof");
    EXPECT_EQ(info.MonitorConfiguration.value.SelfCalibrationSchedule.value.Timing.value, "PowerSave");
    EXPECT_EQ(info.MonitorConfiguration.value.SelfCalibrationSchedule.value.IntervalMonth.value, 3u);
    EXPECT_EQ(info.MonitorConfiguration.value.ColorModeSettings.value.Items.size(), 3u);
    // The single entry is JobControl's, with Index 5 because the record's configuration has three
    // colour modes.
    ASSERT_EQ(info.CalibrationModeResult.value.Items.size(), 1u);
    EXPECT_EQ(info.CalibrationModeResult.value.Items[0].Index.value, 5u);
    EXPECT_TRUE(info.StandardModeResult.isSet);
    // PX3301 keeps the stored correlation.
    EXPECT_EQ(info.CorrelationInfo.value.ReferenceSensorSerial.value, "R-77");
    EXPECT_EQ(notes.seen, (std::vector<std::string>{"MonitorInfoXMLChangeNotification 10000001"}));
    EXPECT_TRUE(SelfCalibrationLockFree(kG5, "PX3301"));
    EXPECT_TRUE(Logged("[Information]\t<PostProcess> PX3301(10000001) Command succeed."));
}

TEST_F(CalibrationCommands, PostProcessReadsTheCorrelationOnOtherSelfCalibrationModels) {
    // The G5Plus monitor is added to the simulated world and then enumerated, so the agent knows
    // it before the store and control use it.
    lxsim::World::addMonitor(lxsim::Preset::SelfCalibrationG5Plus, "60000006", "PX3310");
    lx::orvane::EnumerateMonitors(true);
    Store("60000006", "PX3310", PostStored(1));
    JobControl control("60000006", "PX3310", "SelfCalibrationG5Plus");
    lx::CorrelationInfo fromMonitor;
    // Reads the monitor's own correlation first, so the stored document can be compared with it
    // and shown to differ from the stored R-77.
    ASSERT_EQ(control.getCorrelationInfo(fromMonitor), 0);
    auto reply = JobReply("60000006", "PX3310", "6", Fixture("configuration-g5.xml"));
    int result = 1;
    std::string xml;
    lx::orvane::PostProcessMonitor(control, *reply, First(*reply), result, xml);
    ASSERT_EQ(result, 0);
    const lx::MonitorInfo info = Parsed(Stored("60000006", "PX3310"));
    EXPECT_EQ(info.CorrelationInfo.value.ReferenceSensorID.value, fromMonitor.ReferenceSensorID.value);
    EXPECT_EQ(info.CorrelationInfo.value.ReferenceSensorSerial.value, fromMonitor.ReferenceSensorSerial.value);
    EXPECT_NE(info.CorrelationInfo.value.ReferenceSensorSerial.value, "R-77");
}

// Same monitor each time; only the control's type name changes the schedule. Flat with stored type
// 0 gets 31/200/Off, while stored type 3 keeps 3 and interval 50 with Off. UnsupportSelf behaves
// like flat type 0. Self-correction takes the record's type 1 with PowerSave. Name always comes
// from the record.
TEST_F(CalibrationCommands, PostProcessScheduleOfMonitorsThatDoNotCalibrateThemselves) {
    struct Case {
        const char* name;
        const char* typeName;
        unsigned storedType;
        unsigned type;
        unsigned intervalHour;
        const char* timing;
    } cases[] = {
        {"flat, stored type 0", "KVFlat", 0, 31, 200, "Off"},
        {"flat, stored type 3", "KVFlat", 3, 3, 50, "Off"},
        {"unsupported self", "UnsupportSelf", 0, 31, 200, "Off"},
        {"self-correction keeps the record's", "SelfCorrectionG5Plus", 0, 1, 0, "PowerSave"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Store(kCorrection, "PX2701", PostStored(c.storedType));
        JobControl control(kCorrection, "PX2701", c.typeName);
        auto reply = JobReply(kCorrection, "PX2701", "6", Fixture("configuration-g5.xml"));
        int result = 1;
        std::string xml;
        lx::orvane::PostProcessMonitor(control, *reply, First(*reply), result, xml);
        ASSERT_EQ(result, 0);
        const lx::MonitorConfiguration configuration = Parsed(Stored(kCorrection, "PX2701")).MonitorConfiguration.value;
        const lx::SelfCalibrationSchedule& schedule = configuration.SelfCalibrationSchedule.value;
        EXPECT_EQ(schedule.Type.value, c.type);
        EXPECT_EQ(schedule.IntervalHour.value, c.intervalHour);
        EXPECT_EQ(schedule.Timing.value, c.timing);
        EXPECT_EQ(configuration.Name.value, "Proof");
    }
}

// Through the command, the flat model also posts the will and did notifications around the change
// notification, and the did notification carries result 0.
TEST_F(CalibrationCommands, PostProcessOnAFlatModelThroughItsCommand) {
    Store(kFlat, "KV1101", PostStored(0));
    auto reply = JobReply(kFlat, "KV1101", "6", Fixture("configuration-flat.xml"));
    NotificationLog notes;
    PostProcessCommand command(reply.get(), &First(*reply));
    EXPECT_TRUE(command.willExecute());
    ASSERT_TRUE(command.execute());
    EXPECT_TRUE(command.didExecute());
    EXPECT_EQ(command.result(), 0);
    EXPECT_EQ(command.report()->CommandResult.value, 0u);
    const lx::MonitorInfo info = Parsed(Stored(kFlat, "KV1101"));
    const lx::SelfCalibrationSchedule& schedule = info.MonitorConfiguration.value.SelfCalibrationSchedule.value;
    EXPECT_EQ(schedule.Type.value, 31u);
    EXPECT_EQ(schedule.IntervalHour.value, 200u);
    EXPECT_EQ(schedule.Timing.value, "Off");
    // The flat model lists its available standard modes.
    EXPECT_EQ(info.CalibrationModeResult.value.Items.size(), 2u);
    lxsim::Monitor m;
    ASSERT_TRUE(lxsim::World::monitor(kFlat, "KV1101", &m));
    EXPECT_EQ(m.modes[2].name, "Paper");
    EXPECT_EQ(notes.seen, (std::vector<std::string>{"WillPostProcessExecuteNotification 40000004",
                                                    "MonitorInfoXMLChangeNotification 40000004",
                                                    "PostProcessExecuteNotification 40000004 0"}));
    // The post-process notification's document is the same text the store now holds.
    EXPECT_EQ(notes.postProcessXml, Stored(kFlat, "KV1101"));
    // A profile per available standard mode with a policy, and the current mode's copy.
    const std::vector<std::string> profiles = Profiles();
    ASSERT_EQ(profiles.size(), 3u);
    // Every profile name starts with the product, the serial in brackets and "_LX_"; three are
    // expected here.
    for (const std::string& name : profiles) EXPECT_EQ(name.rfind("KV1101(40000004)_LX_", 0), 0u) << name;
}

TEST_F(CalibrationCommands, PostProcessWithoutProfileCreationWritesTheDocumentOnly) {
    // With profile creation off, the document is still written (Name "Office" from the flat
    // fixture) and the profile folder stays empty.
    lx::orvane::GetAgentSettings().EnableProfileCreation.Set(false);
    Store(kFlat, "KV1101", PostStored(0));
    auto reply = JobReply(kFlat, "KV1101", "6", Fixture("configuration-flat.xml"));
    PostProcessCommand command(reply.get(), &First(*reply));
    ASSERT_TRUE(command.execute());
    EXPECT_EQ(command.result(), 0);
    EXPECT_EQ(Parsed(Stored(kFlat, "KV1101")).MonitorConfiguration.value.Name.value, "Office");
    EXPECT_TRUE(Profiles().empty());
}

TEST_F(CalibrationCommands, PostProcessWhoseProfilesCannotBeMadeFailsAfterTheWrite) {
    // The profile folder would have to be made below a file.
    std::ofstream(root_ / "plain-file") << "x";
    lx::orvane::GetAgentSettings().ProfileDirectory.Set((root_ / "plain-file" / "icc").string());
    Store(kFlat, "KV1101", PostStored(0));
    NotificationLog notes;
    auto reply = JobReply(kFlat, "KV1101", "6", Fixture("configuration-flat.xml"));
    PostProcessCommand command(reply.get(), &First(*reply));
    ASSERT_TRUE(command.execute());
    // The document was written first (change notification, Name "Office"), and only then does the
    // profile step fail. The result is kVoFailure, with no did notification and a "Command
    // failed." error line.
    EXPECT_EQ(command.result(), lx::orvane::kVoFailure);
    EXPECT_EQ(command.report()->CommandResult.value, 0x40000001u);
    EXPECT_EQ(Parsed(Stored(kFlat, "KV1101")).MonitorConfiguration.value.Name.value, "Office");
    EXPECT_EQ(notes.seen, (std::vector<std::string>{"MonitorInfoXMLChangeNotification 40000004"}));
    EXPECT_TRUE(Logged("[Error]\t<PostProcess> KV1101(40000004) Command failed."));
}

// Whatever fails, nothing is written and no notification is posted, but a document is still handed
// on. A failed read hands an empty one; a job that was not adopted hands the stored one ("Old"); a
// failed write hands the new one ("Proof").
TEST_F(CalibrationCommands, PostProcessFailuresWriteNothingAndHandTheDocumentOn) {
    const std::string stored = PostStored(1);
    struct Case {
        const char* name;
        const char* failure;  // a library call that fails once
        int postRc;
        const char* handedName;  // the configuration's Name in the document handed on; "" none
    } cases[] = {
        {"read fails", "VoCtrlFSGetCalDataData", 0, ""},
        {"job not adopted", nullptr, kNotSupported, "Old"},
        {"write fails", "VoCtrlFSSetCalDataData", 0, "Proof"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Store(kG5, "PX3301", stored);
        const size_t writes = StoreWrites(kG5, "PX3301");
        JobControl control(kG5, "PX3301", "SelfCalibrationG5");
        control.postRc = c.postRc;
        NotificationLog notes;
        // Fails the named library call once, for the G5 monitor only. The "job not adopted" case
        // has no library failure and fails through postRc.
        if (c.failure) lxsim::World::failNext(c.failure, kFail, 1, kG5);
        auto reply = JobReply(kG5, "PX3301", "6", Fixture("configuration-g5.xml"));
        // Starts at 0, so EXPECT_NE shows the failure code was written. The VoError entry must
        // print that same code.
        int result = 0;
        std::string xml;
        auto report = lx::orvane::PostProcessMonitor(control, *reply, First(*reply), result, xml);
        lxsim::World::clearFailures();
        EXPECT_NE(result, 0);
        EXPECT_EQ(report->CommandResult.value, 0x40000001u);
        EXPECT_EQ(report->Information.value, (Entries{{"VoError", std::to_string(result)}}));
        EXPECT_EQ(Stored(kG5, "PX3301"), stored);
        EXPECT_EQ(StoreWrites(kG5, "PX3301"), writes);
        EXPECT_TRUE(notes.seen.empty());
        const lx::MonitorInfo handed = Parsed(xml);
        EXPECT_EQ(handed.MonitorConfiguration.value.Name.value, c.handedName);
        // A handed document with a name also keeps the stored UUID; the empty one from a failed
        // read has neither.
        EXPECT_EQ(handed.UUID.value, *c.handedName ? "u-7" : "");
        EXPECT_TRUE(SelfCalibrationLockFree(kG5, "PX3301"));
    }
}

// ---- A job through the monitor classes ----

// The (Type, Index) of each entry of a calibration-mode result.
std::vector<std::pair<std::string, unsigned>> Modes(const lx::CalibrationModeResult& result) {
    // Pairs are kept in result order, so the comparison also checks the order of the entries.
    std::vector<std::pair<std::string, unsigned>> modes;
    for (const auto& mode : result.Items) modes.emplace_back(mode.Type.value, mode.Index.value);
    return modes;
}

// A monitor of a self-calibration class and the record that prepares its job.
struct JobClass {
    const char* name;
    const char* serial;
    const char* product;
    const char* configuration;  // the fixture the pre- and post-process records carry
    const char* configurationName;
    std::vector<std::pair<std::string, unsigned>> calibrated;  // the calibration-mode result
    // The V5 class keeps mode data instead of one document, so its store is not seeded with an
    // empty text.
    bool takesAnyDocument;  // false: a mode-data store, which takes only a document of its ten modes
};
// V5's result lists its ten modes with the calibrated one at index 5. The G5 classes list their
// calibration first, followed by two standard modes.
const JobClass kJobClasses[] = {
    {"G5", kG5, "PX3301", "configuration-g5.xml", "Proof", {{"Calibration", 7}, {"Standard", 0}, {"Standard", 1}}, true},
    {"G5Plus", "60000006", "PX3310", "configuration-g5.xml", "Proof",
     {{"Calibration", 7}, {"Standard", 0}, {"Standard", 1}}, true},
    {"V5", kV5, "PX3306", "configuration-v5.xml", "Grading",
     {{"Standard", 0}, {"Standard", 1}, {"Standard", 2}, {"Standard", 3}, {"Standard", 4}, {"Calibration", 5},
      {"Standard", 6}, {"Standard", 7}, {"Standard", 8}, {"Standard", 9}},
     false},
};
// Adds the monitors of the classes the fixture's world does not hold.
void AddJobClassMonitors() {
    // Only G5Plus is missing from the fixture's world. Enumerating again makes the agent pick it
    // up.
    lxsim::World::addMonitor(lxsim::Preset::SelfCalibrationG5Plus, "60000006", "PX3310");
    lx::orvane::EnumerateMonitors(true);
}

// Runs the whole job for each class: pre-process, the monitor's own run, a status command ("4")
// through set A, post-process, then a cancel. The final cancel reports 0x40000004 with detail
// 70002, as in the cancel test's "already adopted" case.
TEST_F(CalibrationCommands, AJobPreparedRunByTheMonitorAndPostProcessedCannotBeCancelled) {
    AddJobClassMonitors();
    for (const JobClass& c : kJobClasses) {
        SCOPED_TRACE(c.name);
        // Empties the store for document-store classes, so the post-process must build its
        // document from the record.
        if (c.takesAnyDocument) Store(c.serial, c.product, "");
        auto preReply = JobReply(c.serial, c.product, "5", Fixture(c.configuration));
        PreProcessCommand pre(preReply.get(), &First(*preReply));
        ASSERT_TRUE(pre.execute());
        EXPECT_EQ(pre.result(), 0);
        EXPECT_EQ(pre.report()->CommandResult.value, 0u);
        EXPECT_TRUE(SelfCalibrationLockFree(c.serial, c.product));

        // The simulated run must report a positive value before the status and post-process steps.
        EXPECT_GT(lxsim::World::runSelfCalibration(c.serial, c.product), 0);

        auto statusReply = SetReply("CommandSetA", c.serial, c.product, {Record("4", "S-1")});
        lx::orvane::SelfCalibrationStatusCommand status(statusReply.get(), &First(*statusReply));
        ASSERT_TRUE(status.execute());
        EXPECT_EQ(status.report()->CommandResult.value, 0u);
        EXPECT_TRUE(SelfCalibrationLockFree(c.serial, c.product));

        auto postReply = JobReply(c.serial, c.product, "6", Fixture(c.configuration));
        PostProcessCommand post(postReply.get(), &First(*postReply));
        ASSERT_TRUE(post.execute());
        EXPECT_EQ(post.result(), 0);
        EXPECT_EQ(post.report()->CommandResult.value, 0u);
        const lx::MonitorInfo info = Parsed(Stored(c.serial, c.product));
        EXPECT_EQ(info.MonitorConfiguration.value.Name.value, c.configurationName);
        EXPECT_EQ(Modes(info.CalibrationModeResult.value), c.calibrated);
        EXPECT_TRUE(SelfCalibrationLockFree(c.serial, c.product));

        auto cancelReply = JobReply(c.serial, c.product, "1");
        CancelCommand cancel(cancelReply.get(), &First(*cancelReply));
        ASSERT_TRUE(cancel.execute());
        EXPECT_EQ(cancel.report()->CommandResult.value, 0x40000004u);
        EXPECT_EQ(cancel.report()->Information.value, (Entries{{"LXNetError", "70002"}}));
        EXPECT_TRUE(SelfCalibrationLockFree(c.serial, c.product));
    }
}

// A cancel right after the pre-process succeeds with no entries and leaves exactly kCancelled in
// the store.
TEST_F(CalibrationCommands, ACancelOfAPreparedJobTurnsItsScheduleOff) {
    AddJobClassMonitors();
    for (const JobClass& c : kJobClasses) {
        if (!c.takesAnyDocument) continue;  // the stored document below has no colour modes
        SCOPED_TRACE(c.name);
        Store(c.serial, c.product, kCancelStored);
        auto preReply = JobReply(c.serial, c.product, "5", Fixture(c.configuration));
        PreProcessCommand pre(preReply.get(), &First(*preReply));
        ASSERT_TRUE(pre.execute());
        ASSERT_EQ(pre.result(), 0);

        auto cancelReply = JobReply(c.serial, c.product, "1");
        CancelCommand cancel(cancelReply.get(), &First(*cancelReply));
        ASSERT_TRUE(cancel.execute());
        EXPECT_EQ(cancel.report()->CommandResult.value, 0u);
        EXPECT_TRUE(cancel.report()->Information.value.empty());
        EXPECT_EQ(Stored(c.serial, c.product), kCancelled);
        // Parsing the expected text itself shows the edited document is readable, with
        // StandardModeCalibration 0 and Timing Off.
        const lx::MonitorConfiguration configuration = Parsed(kCancelled).MonitorConfiguration.value;
        EXPECT_EQ(configuration.StandardModeCalibration.value, 0u);
        EXPECT_EQ(configuration.SelfCalibrationSchedule.value.Timing.value, "Off");
        EXPECT_TRUE(SelfCalibrationLockFree(c.serial, c.product));
    }
}

// ---- Through command set B ----

TEST_F(CalibrationCommands, AFailedSetBReportCancelsItsMonitorsJobOnceThenEndsTheJobs) {
    // The flat model: its post-process writes the document, its cancel fails and writes nothing.
    // The reply puts the pre-process first; the cancel is made from it.
    const std::vector<std::pair<const char*, Reply>> triggers = {
        {"connection closed", Reply::CloseWithoutReply()},
        {"html reply", Reply::Xml("<html><body>busy</body></html>")},
    };
    // A closed connection and an HTML reply both fail the set B report, so RunB returns false and
    // the cancel follows.
    for (const auto& [name, answer] : triggers) {
        SCOPED_TRACE(name);
        Store(kFlat, "KV1101", PostStored(0));
        server_.scriptReport(LocalServer::CommandSetBReport, kFlat, "KV1101", answer);
        NotificationLog notes;
        auto reply = SetReply("CommandSetB", kFlat, "KV1101",
                              {Record("6", "P-6", Fixture("configuration-flat.xml")),
                               Record("5", "P-5", Fixture("configuration-flat.xml"))});
        // The log grows across cases, so the cancel's error line is counted before the run and
        // compared as a difference.
        const size_t cancelsBefore = static_cast<size_t>(CountLogged("[Error]\t<Cancel> KV1101(40000004) Command failed."));
        EXPECT_FALSE(RunB(*reply));
        std::vector<unsigned> commands;
        for (const auto& record : reply->RemoteCommand.Responses) commands.push_back(record->Command.value);
        // After the failed report, the record that carried the pre-process holds the cancel's
        // number 1, and the post-process record keeps 6.
        EXPECT_EQ(commands, (std::vector<unsigned>{1, 6}));
        EXPECT_EQ(static_cast<size_t>(CountLogged("[Error]\t<Cancel> KV1101(40000004) Command failed.")),
                  cancelsBefore + 1);
        // The jobs' ends come after the cancels.
        EXPECT_EQ(notes.seen, (std::vector<std::string>{
                                  "WillPreProcessExecuteNotification 40000004",
                                  "WillPostProcessExecuteNotification 40000004",
                                  "MonitorInfoXMLChangeNotification 40000004",
                                  "PreProcessExecuteNotification 40000004 " + std::to_string(kNotSupported),
                                  "PostProcessExecuteNotification 40000004 0"}));
        // The post-process's document is what remains stored, because the failed cancel writes
        // nothing.
        EXPECT_EQ(notes.postProcessXml, Stored(kFlat, "KV1101"));
    }
}

TEST_F(CalibrationCommands, AStopEndsTheSetWithinOneCommandAndCancelsEachMonitorsJobOnce) {
    // The stop comes at the first monitor wait (a pre-process's), or while the report is on its
    // way; a stopped set sends no further command, runs one cancel for each monitor of the
    // records whose commands ran, made from its first record, and writes the stop's line, never
    // the empty reply's.
    const std::string g5 = Fixture("configuration-g5.xml");
    // V5 records carry their own configuration, needed when a record is moved to the V5 monitor.
    const std::string v5 = Fixture("configuration-v5.xml");
    struct Case {
        const char* name;
        std::vector<CommandRecord> records;
        int onV5;  // the record (in the reply's order) that names the V5 monitor; -1 none
        bool stopAtFirstWait;
        std::vector<unsigned> commandsAfter;  // each record's command number after the set
        size_t g5Locks, v5Locks;              // each pre-process and each cancel takes the lock once
        size_t reports;
        std::string line;
    };
    // In the first case the stop comes while the first pre-process waits, so its record becomes
    // the cancel: two G5 locks, no report. When the report is under way, two pre-processes plus
    // one cancel take three G5 locks. With a V5 record, the first G5 record and the V5 record
    // become cancels, giving three G5 locks and two V5 locks.
    const std::vector<Case> cases = {
        {"during the first of three pre-processes",
         {Record("5", "P-1", g5), Record("5", "P-2", g5), Record("5", "P-3", g5)}, -1, true, {1, 5, 5}, 2, 0, 0,
         "[Information]\t<CommandSetBTask> Stopped after 1 of 3 commands: the agent exits."},
        {"during the last command",
         {Record("2", "A-1", lxtest::server::AssetInfoXml({"x"})), Record("5", "P-1", g5)}, -1, true, {1, 5}, 2, 0, 0,
         "[Information]\t<CommandSetBTask> Stopped after 2 of 2 commands: the agent exits."},
        {"while the report is on its way", {Record("5", "P-1", g5), Record("5", "P-2", g5)}, -1, false, {1, 5}, 3, 0, 1,
         "[Information]\t<CommandSetBTask> Stopped after 2 of 2 commands: the agent exits."},
        {"records naming two monitors, while the report is on its way",
         {Record("5", "P-1", g5), Record("5", "P-2", v5), Record("5", "P-3", g5)}, 1, false, {1, 1, 5}, 3, 2, 1,
         "[Information]\t<CommandSetBTask> Stopped after 3 of 3 commands: the agent exits."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the server's requests and the library journal, so the lock counts and report
        // counts belong to this case only.
        server_.recorder().clear();
        lxsim::World::clearJournal();
        const int errorsBefore = CountLogged("[Error]\t<CommandSetBTask> ");
        // Replaces the monitor wait with a hook. Only in the first-wait cases does it set the exit
        // flag, at the first wait a pre-process makes.
        lx::orvane::device::SetMonitorWait([&](std::chrono::milliseconds) {
            if (c.stopAtFirstWait) lx::orvane::ExitRequested.store(true);
        });
        std::unique_ptr<Later> stop;
        if (!c.stopAtFirstWait) {
            // The report's headers are held for 10 s, so it is still in flight when the delayed
            // stop arrives 300 ms in.
            server_.scriptReport(LocalServer::CommandSetBReport, kG5, "PX3301",
                                 Reply::SlowHeaders(lxtest::server::CommandSetReply("ClientReport", kG5, "PX3301", {}),
                                                    std::chrono::seconds(10)));
            stop = After(std::chrono::milliseconds(300), [this] {
                // Waits until the server has really received the report, then sets the exit flag
                // and aborts the running session.
                ASSERT_TRUE(server_.recorder().waitForRequests(1, std::chrono::seconds(10)));
                lx::orvane::ExitRequested.store(true);
                lx::orvane::AbortRunningClientSession();
            });
        }
        auto reply = SetReply("CommandSetB", kG5, "PX3301", c.records);
        // Moves one record to the V5 monitor, so one set names two monitors and each gets its own
        // cancel.
        if (c.onV5 >= 0) {
            reply->RemoteCommand.Responses[static_cast<size_t>(c.onV5)]->MonitorSerial.value = kV5;
            reply->RemoteCommand.Responses[static_cast<size_t>(c.onV5)]->MonitorProduct.value = "PX3306";
        }
        const auto started = std::chrono::steady_clock::now();
        EXPECT_FALSE(RunB(*reply));
        stop.reset();
        // The flag is cleared only after the delayed stop is dropped, so the next case starts
        // without an exit request.
        lx::orvane::ExitRequested.store(false);
        // Well under the 10 s of held headers, which shows the abort ended the report instead of
        // waiting for it.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(8));

        std::vector<unsigned> commands;
        for (const auto& record : reply->RemoteCommand.Responses) commands.push_back(record->Command.value);
        EXPECT_EQ(commands, c.commandsAfter);
        EXPECT_EQ(Calls("VoCtrlLockSelfCalibration", kG5), c.g5Locks);
        EXPECT_EQ(Calls("VoCtrlLockSelfCalibration", kV5), c.v5Locks);
        EXPECT_TRUE(SelfCalibrationLockFree(kG5, "PX3301"));
        EXPECT_TRUE(SelfCalibrationLockFree(kV5, "PX3306"));
        EXPECT_EQ(Reports("CommandSetB").size(), c.reports);
        EXPECT_TRUE(Logged(c.line)) << LogText();
        // A stop writes its own information line and adds no error line for the task.
        EXPECT_EQ(CountLogged("[Error]\t<CommandSetBTask> "), errorsBefore);
    }
}

TEST_F(CalibrationCommands, ASelfCalibrationErrorCancelsTheJobAndReportsOnlyTheStatus) {
    // Its V5 status answers 0x40000003 with error 12, the case in which the status report must
    // also cancel the job.
    class ErrorControl : public JobControl {
    public:
        ErrorControl() : JobControl(kV5, "PX3306", "SelfCalibrationSelfV5") {}
        int getSelfCalibrationStatusV5(int* status, int* error, int* detail) override {
            *status = static_cast<int>(0x40000003u);
            *error = 12;
            *detail = 0;
            return 0;
        }
    } control;
    // Clears the journal so the lock count covers only this status report.
    lxsim::World::clearJournal();
    auto reply = SetReply("CommandSetA", kV5, "PX3306", {Record("4", "S-1")});
    auto report = lx::orvane::ReportSelfCalibrationStatus(control, true, *reply, First(*reply));
    EXPECT_EQ(report->Command.value, 4u);
    // The report carries the status command and the status itself as its result, not the cancel's
    // outcome.
    EXPECT_EQ(report->CommandResult.value, 0x40000003u);
    // The monitor's own control cancels under the lock.
    EXPECT_EQ(Calls("VoCtrlLockSelfCalibration", kV5), 1u);
    EXPECT_TRUE(SelfCalibrationLockFree(kV5, "PX3306"));
    EXPECT_TRUE(Logged("[Information]\t<Cancel> PX3306(20000002) Command succeed."));
    lxsim::Monitor m;
    ASSERT_TRUE(lxsim::World::monitor(kV5, "PX3306", &m));
    ASSERT_GT(m.selfTargetCount, 0);
    // After the cancel, each of the monitor's self targets carries id 62000, for as many targets
    // as the simulated monitor counts.
    for (int j = 0; j < m.selfTargetCount; ++j) EXPECT_EQ(m.slots.slots.at(static_cast<size_t>(j)).target.id, 62000) << j;
}

}  // namespace
}  // namespace lxtest
