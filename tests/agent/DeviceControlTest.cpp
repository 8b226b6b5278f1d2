// Monitor errors, the factory, colour-mode switching and its scope guard, the base slots, and
// the pauses of monitor control at a stop.
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include <Poco/LocalDateTime.h>

#include "DeviceFixture.h"
#include "base/ExitRequest.h"
#include "device/MonitorControl.h"
#include "device/MonitorWait.h"
#include "device/VoErrorException.h"

namespace lxtest {
namespace {

using lx::orvane::kVoFailure;
using lx::orvane::kVoNotSupported;
using lx::orvane::VoErrorException;
using lx::orvane::device::ColorModeRestorer;
using lx::orvane::device::MonitorControl;
using lxsim::Preset;

// Derives from DeviceTest only to give these tests their own suite name; the helpers used below
// (Add, Edit, Get, Calls, LogText) come from that fixture or DeviceFixture.h.
class DeviceControlTest : public DeviceTest {};

// ---- Errors ----

int CheckedCall(int status) {
    // VO_CHECK throws a VoErrorException for a failing status and otherwise falls through, so
    // reaching the return of 7 proves the check passed.
    VO_CHECK(status);
    return 7;
}

// A passing status returns 7 with no log line. A failing one throws with that status as its code
// and a signed decimal message, and writes a Debug "Error at: " line.
TEST_F(DeviceControlTest, CheckPassesSuccessesAndThrowsFailuresWithTheirStatus) {
    // 0x80000006u cast to int is negative, yet the check lets it through, so VO_CHECK does not
    // treat every negative value as a failure.
    for (int ok : {0, 5, static_cast<int>(0x80000006u)}) EXPECT_EQ(CheckedCall(ok), 7) << ok;
    EXPECT_EQ(LogText().find("Error at: "), std::string::npos);

    // Each failing status must come back unchanged as the exception's code; the message prints it
    // in signed decimal, so kVoFailure shows as -2147483648 and kVoNotSupported as -2147483641.
    struct Case {
        int status;
        const char* message;
    } cases[] = {{kVoFailure, "Error: -2147483648."}, {kVoNotSupported, "Error: -2147483641."}, {-1, "Error: -1."}};
    for (const Case& c : cases) {
        try {
            CheckedCall(c.status);
            // Reached only if CheckedCall returned instead of throwing.
            ADD_FAILURE() << c.status;
        } catch (const VoErrorException& e) {
            EXPECT_EQ(e.code(), c.status);
            EXPECT_EQ(e.message(), c.message);
            EXPECT_STREQ(e.name(), "Monitor Exception");
        }
    }
    // Only the failing calls above can have written this line, because the log held no "Error at:
    // " after the passing ones.
    EXPECT_NE(LogText().find("[Debug]\tError at: "), std::string::npos);
}

// VoGuard turns any exception into a status. VoGuardMonitorFailures turns only monitor failures
// into one: a failed check or VO_FAIL. It lets POCO, standard and other exceptions escape.
TEST_F(DeviceControlTest, GuardGivesTheStatusOfTheOperationOrOfItsFailure) {
    // monitorFailures starts at this value and keeps it only when VoGuardMonitorFailures throws,
    // so a match proves the exception escaped.
    constexpr int kPassedOn = 1234567;  // VoGuardMonitorFailures let the exception through
    struct Case {
        const char* name;
        std::function<int()> operation;
        int expected;         // VoGuard
        int monitorFailures;  // VoGuardMonitorFailures
    } cases[] = {
        {"success", [] { return 3; }, 3, 3},
        {"failed check", [] { return CheckedCall(kVoNotSupported); }, kVoNotSupported, kVoNotSupported},
        {"own failure", []() -> int { VO_FAIL("no block"); }, kVoFailure, kVoFailure},
        {"other POCO failure", []() -> int { throw Poco::IOException("disk"); }, kVoFailure, kPassedOn},
        {"standard failure", []() -> int { throw std::runtime_error("x"); }, kVoFailure, kPassedOn},
        {"anything else", []() -> int { throw 42; }, kVoFailure, kPassedOn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // VoGuard never throws here. A failed check gives its own status, and every other
        // exception, VO_FAIL included, gives kVoFailure.
        EXPECT_EQ(lx::orvane::VoGuard(c.operation), c.expected);
        int monitorFailures = kPassedOn;
        // The empty catch swallows whatever VoGuardMonitorFailures lets out, leaving
        // monitorFailures at kPassedOn for the comparison below.
        try {
            monitorFailures = lx::orvane::VoGuardMonitorFailures(c.operation);
        } catch (...) {
        }
        EXPECT_EQ(monitorFailures, c.monitorFailures);
    }
    // An operation that gives nothing has the status 0.
    EXPECT_EQ(lx::orvane::VoGuard([] {}), 0);
    // A void operation's failed check still surfaces its status, here -1, rather than 0.
    EXPECT_EQ(lx::orvane::VoGuardMonitorFailures([] { CheckedCall(-1); }), -1);
}

// A FailureLine adds an Error log line naming the monitor, but only when the failure is a monitor
// failure; a standard exception still gives kVoFailure without the line.
TEST_F(DeviceControlTest, GuardLineNamesTheMonitorOnlyForMonitorFailures) {
    // Control characters are dropped from serial and product, so "S\n1" and "PX\r3301" print as
    // PX3301(S1), and %?i becomes the status, giving "PX3301(S1) Failed to execute step
    // -2147483641.".
    const lx::orvane::FailureLine line("S\n1", "PX\r3301", " Failed to execute step %?i.");
    EXPECT_EQ(lx::orvane::VoGuard(line, [] { return 0; }), 0);
    EXPECT_EQ(lx::orvane::VoGuard(line, []() -> int { throw std::runtime_error("x"); }), kVoFailure);
    // Checked before the monitor failure below, so only the runtime_error case could have written
    // the text.
    EXPECT_EQ(LogText().find("Failed to execute step"), std::string::npos);
    EXPECT_EQ(lx::orvane::VoGuard(line, [] { CheckedCall(kVoNotSupported); }), kVoNotSupported);
    // The name is one line, as every line names a monitor.
    EXPECT_NE(LogText().find("[Error]\tPX3301(S1) Failed to execute step -2147483641."), std::string::npos);
    // A default line writes nothing.
    const std::string before = LogText();
    // The status still comes through as -1 even though nothing is logged.
    EXPECT_EQ(lx::orvane::VoGuard(lx::orvane::FailureLine{}, [] { CheckedCall(-1); }), -1);
    EXPECT_EQ(LogText().find("[Error]", before.size()), std::string::npos);
}

// clone returns a new Poco::Exception owned by the unique_ptr, and its dynamic type stays
// VoErrorException, so name, code, className and rethrow all behave as the original's.
TEST_F(DeviceControlTest, ExceptionCloneKeepsNameCodeAndType) {
    VoErrorException original("Error: -2147483641.", kVoNotSupported);
    std::unique_ptr<Poco::Exception> copy(original.clone());
    EXPECT_STREQ(copy->name(), "Monitor Exception");
    EXPECT_EQ(copy->code(), kVoNotSupported);
    EXPECT_NE(dynamic_cast<VoErrorException*>(copy.get()), nullptr);
    EXPECT_STREQ(copy->className(), typeid(VoErrorException).name());
    // rethrow throws the clone's own type, so a catch for VoErrorException still matches.
    EXPECT_THROW(copy->rethrow(), VoErrorException);
}

// ---- Factory ----

TEST_F(DeviceControlTest, FactoryPicksTheClassFromTheCapabilities) {
    // Each case adds one monitor from a preset, may edit it, then asks create for a class. An
    // empty type means create must give a null pointer. Products match exactly: "PX3302 ",
    // "px3302", "kv1104-z" and "KV1100" give no object while "PX3302" and "KV1104-Z" do.
    struct Case {
        Preset preset;
        const char* product;
        std::function<void(lxsim::Monitor&)> edit;
        const char* type;  // "" = no object
    } cases[] = {
        {Preset::SelfCalibrationV5, "PX3306", nullptr, "SelfCalibrationSelfV5"},
        {Preset::SelfCalibrationG5PlusFlat, "PX3304", nullptr, "SelfCalibrationG5PlusFlat"},
        {Preset::SelfCalibrationG5, "PX3301", nullptr, "SelfCalibrationG5"},
        {Preset::SelfCalibrationG5Plus, "PX3301", nullptr, "SelfCalibrationG5Plus"},
        {Preset::SelfCalibrationG5Plus, "PX3301", [](lxsim::Monitor& m) { m.selfIndexCount = 0; },
         "SelfCalibrationG5Plus"},
        {Preset::SelfCorrectionG5Plus, "PX3301", nullptr, "SelfCorrectionG5Plus"},
        {Preset::SelfCorrectionFlat, "PX3301", nullptr, "SelfCorrectionG5PlusFlat"},
        // Both kinds: self-calibration wins.
        {Preset::SelfCalibrationG5, "PX3301", [](lxsim::Monitor& m) { m.supported.insert("SelfCorrection"); },
         "SelfCalibrationG5"},
        // A self-calibration product name does not matter when the capabilities decide.
        {Preset::SelfCalibrationG5, "PX3302", nullptr, "SelfCalibrationG5"},
        {Preset::UnsupportSelf, "PX3302", nullptr, "UnsupportSelf"},
        {Preset::UnsupportSelf, "PX3302 ", nullptr, ""},
        {Preset::UnsupportSelf, "px3302", nullptr, ""},
        {Preset::KVFlatSingle, "KV1101", nullptr, "KVFlat"},
        {Preset::KVFlatMulti, "KV1107R", nullptr, "KVFlat"},
        {Preset::KVFlatMulti, "KV1104-Z", nullptr, "KVFlat"},
        {Preset::KVFlatMulti, "kv1104-z", nullptr, ""},
        {Preset::KVFlatMulti, "KV1104-Z ", nullptr, ""},
        {Preset::KVFlatMulti, "KV1100", nullptr, ""},
    };
    for (const Case& c : cases) {
        // The world is reset per case so the previous case's monitor "S1" cannot be found by
        // create.
        lxsim::World::reset();
        Add(c.preset, "S1", c.product);
        // The edit runs before create, so the class is chosen from the edited capabilities. With
        // selfIndexCount set to 0, the G5 Plus preset still gives SelfCalibrationG5Plus.
        if (c.edit) Edit("S1", c.product, c.edit);
        // create returns a Poco::SharedPtr that is null when no class fits the monitor and
        // product.
        Poco::SharedPtr<MonitorControl> control = MonitorControl::create("S1", c.product);
        SCOPED_TRACE(std::string(lxsim::PresetName(c.preset)) + " " + c.product);
        if (*c.type == 0) {
            EXPECT_TRUE(control.isNull());
            // A null control has no accessors to check, so the case ends here.
            continue;
        }
        // ASSERT rather than EXPECT stops the test before the null pointer would be dereferenced
        // below.
        ASSERT_FALSE(control.isNull());
        EXPECT_EQ(control->getTypeName(), c.type);
        EXPECT_EQ(control->getSerial(), "S1");
        EXPECT_EQ(control->getProduct(), c.product);
        // isSelfCalibrationType must agree with the type name starting with "SelfCalibration":
        // true for SelfCalibrationSelfV5, false for SelfCorrectionG5PlusFlat and KVFlat.
        EXPECT_EQ(control->isSelfCalibrationType(), std::string(c.type).find("SelfCalibration") == 0);
    }
}

// The questions the commands ask in place of type names and product strings.
TEST_F(DeviceControlTest, CapabilityQuestionsFollowTheClass) {
    // In this table only the V5 preset answers isV5 and only SelfCalibrationG5 answers
    // isSelfCalibrationG5. The G5 Plus and G5 Plus Flat self-calibration classes answer false to
    // both. No row is both self-calibration and self-correction.
    struct Case {
        Preset preset;
        const char* product;
        bool selfCalibration, selfCorrection, v5, g5;
    } cases[] = {
        {Preset::SelfCalibrationV5, "PX3306", true, false, true, false},
        {Preset::SelfCalibrationG5PlusFlat, "PX3304", true, false, false, false},
        {Preset::SelfCalibrationG5, "PX3301", true, false, false, true},
        {Preset::SelfCalibrationG5Plus, "PX3301", true, false, false, false},
        {Preset::SelfCorrectionG5Plus, "PX3301", false, true, false, false},
        {Preset::SelfCorrectionFlat, "PX3301", false, true, false, false},
        {Preset::UnsupportSelf, "PX3302", false, false, false, false},
        {Preset::KVFlatSingle, "KV1101", false, false, false, false},
    };
    for (const Case& c : cases) {
        // Reset per case, as in the factory test, so create meets only this case's monitor.
        lxsim::World::reset();
        Add(c.preset, "S1", c.product);
        Poco::SharedPtr<MonitorControl> control = MonitorControl::create("S1", c.product);
        SCOPED_TRACE(lxsim::PresetName(c.preset));
        ASSERT_FALSE(control.isNull());
        EXPECT_EQ(control->isSelfCalibrationType(), c.selfCalibration);
        EXPECT_EQ(control->isSelfCorrection(), c.selfCorrection);
        EXPECT_EQ(control->isV5(), c.v5);
        EXPECT_EQ(control->isSelfCalibrationG5(), c.g5);
    }
}

// The G5 products and the product without self-calibration by name alone, whatever class the
// monitor has.
TEST_F(DeviceControlTest, ProductQuestionsAreExactNames) {
    // Both questions compare the whole string: only PX3301 and PX3303 are G5 and only PX3302 is
    // without self-calibration. Lowercase, a trailing space or an extra digit answer false to
    // both.
    const struct {
        const char* product;
        bool g5, unsupportSelf;
    } cases[] = {
        {"PX3301", true, false},   {"PX3303", true, false},   {"PX3302", false, true},   {"PX3306", false, false},
        {"px3301", false, false},  {"PX3301 ", false, false}, {"PX33011", false, false}, {"", false, false},
        {"px3302", false, false},  {"PX3302 ", false, false},
    };
    for (const auto& c : cases) {
        // The product is quoted in the failure message so trailing spaces can be seen.
        EXPECT_EQ(lx::orvane::device::IsG5Product(c.product), c.g5) << '"' << c.product << '"';
        EXPECT_EQ(lx::orvane::device::IsUnsupportSelfProduct(c.product), c.unsupportSelf) << '"' << c.product << '"';
    }
}

// The UnsupportSelf class keeps the base slots, so every operation here answers kVoNotSupported
// and hasSelfCalibrationTarget answers false.
TEST_F(DeviceControlTest, BaseOperationsAnswerNotSupported) {
    Add(Preset::UnsupportSelf, "S1", "PX3302");
    Poco::SharedPtr<MonitorControl> control = MonitorControl::create("S1", "PX3302");
    // a, b and c only supply valid out-pointers; their values are not checked.
    int a = 0, b = 0, c = 0;
    lx::orvane::data::RemoteCommand::Response command;
    lx::CalibrationModeResult result;
    EXPECT_EQ(control->getSelfCalibrationStatusV5(&a, &b, &c), kVoNotSupported);
    EXPECT_EQ(control->getSelfCalibrationStatus(&a, &b, &c), kVoNotSupported);
    EXPECT_EQ(control->preProcess(command, &a), kVoNotSupported);
    EXPECT_EQ(control->postProcess(command), kVoNotSupported);
    EXPECT_EQ(control->cancel(command, &a), kVoNotSupported);
    EXPECT_EQ(control->createCalibrationModeResult({}, lx::CorrelationInfo(), result, &a), kVoNotSupported);
    EXPECT_FALSE(control->hasSelfCalibrationTarget(61000, false));
}

// ---- Colour modes ----

TEST_F(DeviceControlTest, ModeInterfaceReadsAndSwitchesAndMakesNoCallForTheCurrentMode) {
    // The V5 preset uses the mode interface, whose switch call is VoCtrlSetMode.
    Add(Preset::SelfCalibrationV5, "S1", "PX3306");
    Poco::SharedPtr<MonitorControl> control = MonitorControl::create("S1", "PX3306");
    EXPECT_EQ(control->setColorMode(4), 0);
    int index = -1;
    EXPECT_EQ(control->getColorMode(index), 0);
    EXPECT_EQ(index, 4);
    // The journal is cleared so Calls sees only the repeated switch. Switching to the mode already
    // current makes no VoCtrlSetMode call.
    lxsim::World::clearJournal();
    EXPECT_EQ(control->setColorMode(4), 0);
    EXPECT_TRUE(Calls("VoCtrlSetMode").empty());

    // A failed read leaves the index as it was.
    lxsim::World::failNext("VoCtrlGetMode", kVoFailure);
    // The index is set to a value no read would give, so an unchanged 77 shows the failed read
    // wrote nothing.
    index = 77;
    EXPECT_EQ(control->getColorMode(index), kVoFailure);
    EXPECT_EQ(index, 77);
}

TEST_F(DeviceControlTest, FineContrastIndexesArePositionsInTheList) {
    Add(Preset::SelfCalibrationG5, "S1", "PX3301");  // codes 32, 4, 19, 18, 20, 21, 34, 28, 29, 30
    Poco::SharedPtr<MonitorControl> control = MonitorControl::create("S1", "PX3301");
    // Indexes are positions in the list from the preset: code 19 is third, so index 2.
    EXPECT_EQ(control->fineContrastToIndex(19), 2);
    // A code not in the list gives the list's length, 10, one past the last valid index.
    EXPECT_EQ(control->fineContrastToIndex(99), 10);
    // Index 9 is the last position, holding 30; 10 and -1 fall outside and give -1.
    EXPECT_EQ(control->indexToFineContrast(9), 30);
    EXPECT_EQ(control->indexToFineContrast(10), -1);
    EXPECT_EQ(control->indexToFineContrast(-1), -1);

    int index = -1;
    EXPECT_EQ(control->getColorMode(index), 0);
    // The monitor's current code 4 sits at position 1.
    EXPECT_EQ(index, 1);  // code 4
    EXPECT_EQ(control->setColorMode(6), 0);
    // Index 6 is sent as the code at that position, 34.
    EXPECT_EQ(Calls("VoCtrlSetFineContrast"), std::vector<std::string>{"34"});
    lxsim::World::clearJournal();
    EXPECT_EQ(control->setColorMode(6), 0);
    // The mode is already 34, so the repeat sends nothing.
    EXPECT_TRUE(Calls("VoCtrlSetFineContrast").empty());

    // An index past the list sends the code -1.
    control->setColorMode(10);
    EXPECT_EQ(Calls("VoCtrlSetFineContrast"), std::vector<std::string>{"-1"});
}

// The fine contrast list is enumerated until a call gives a negative status, even 0x80000006u,
// which VO_CHECK passes. It stops at 256 entries when no end status comes.
TEST_F(DeviceControlTest, FineContrastListEndsAtAnyNegativeStatusAndAfter256Entries) {
    Add(Preset::SelfCalibrationG5, "S1", "PX3301");
    Poco::SharedPtr<MonitorControl> control = MonitorControl::create("S1", "PX3301");
    // The control is not rebuilt between edits, so the changed lengths show the list is read anew
    // on each call.
    Edit("S1", "PX3301", [](lxsim::Monitor& m) { m.fineContrastEndStatus = static_cast<int32_t>(0x80000006u); });
    EXPECT_EQ(control->fineContrastList().size(), 10u);
    Edit("S1", "PX3301", [](lxsim::Monitor& m) { m.fineContrastEndStatus = 0; });
    EXPECT_EQ(control->fineContrastList().size(), 256u);
    // With 256 entries, an unknown code maps to 256, the length, as with the shorter list.
    EXPECT_EQ(control->fineContrastToIndex(12345), 256);
}

// A self-correction monitor accepts a calibration code only when it equals the monitor's current
// calibration code; other indexes switch freely. With no current calibration code, every switch
// fails before any call.
TEST_F(DeviceControlTest, SelfCorrectionMonitorTakesOnlyItsCurrentCalibrationCode) {
    Add(Preset::SelfCorrectionG5Plus, "S1", "PX3301");  // 28, 29, 30 at indexes 7, 8, 9
    Edit("S1", "PX3301", [](lxsim::Monitor& m) { m.currentCalibrationFC = 29; });
    Poco::SharedPtr<MonitorControl> control = MonitorControl::create("S1", "PX3301");
    // Index 7 holds 28, a calibration code other than the current 29, so it is refused and the
    // mode stays at 1.
    EXPECT_EQ(control->setColorMode(7), kVoNotSupported);
    EXPECT_EQ(Get("S1", "PX3301").currentMode, 1);
    EXPECT_EQ(control->setColorMode(8), 0);
    EXPECT_EQ(Get("S1", "PX3301").currentMode, 8);
    // Index 0 is outside the calibration positions 7 to 9, so no calibration check applies.
    EXPECT_EQ(control->setColorMode(0), 0);  // not a calibration code

    // Without a current calibration code nothing is switched.
    Edit("S1", "PX3301", [](lxsim::Monitor& m) { m.currentCalibrationFC = -1; });
    lxsim::World::clearJournal();
    // Index 3 is not a calibration code, yet the switch still fails with kVoFailure and sends
    // nothing.
    EXPECT_EQ(control->setColorMode(3), kVoFailure);
    EXPECT_TRUE(Calls("VoCtrlSetFineContrast").empty());
}

TEST_F(DeviceControlTest, FineContrastSwitchReturnsAFailedOrPositiveReadStatus) {
    Add(Preset::SelfCalibrationG5, "S1", "PX3301");
    Poco::SharedPtr<MonitorControl> control = MonitorControl::create("S1", "PX3301");
    // The current code is read before switching. Both a failing status and a positive one (3) end
    // the switch with that status and no set call.
    for (int status : {kVoFailure, 3}) {
        lxsim::World::clearJournal();
        lxsim::World::failNext("VoCtrlGetFineContrast", status);
        EXPECT_EQ(control->setColorMode(5), status);
        EXPECT_TRUE(Calls("VoCtrlSetFineContrast").empty());
    }
}

// ---- ColorModeRestorer ----

TEST_F(DeviceControlTest, RestorerLeavesASkippedModeForTheNearestUsableOne) {
    // The restorer saves the current mode when built and puts it back when destroyed, unless
    // leaveSkippedMode moved off it. A 1 in skip marks an index not to stay on. Saved 1 in
    // {0,1,1,0} moves to 3, not 0. Saved 2 in {0,1,1} moves to 0. With no other usable index, or a
    // saved index not skipped or past the list, the saved mode is restored.
    struct Case {
        std::vector<int> skip;
        int saved;
        int expected;  // mode afterwards, with the guard gone
        bool restoreAfterLeave;
    } cases[] = {
        {{0, 1, 1, 0}, 1, 3, false},
        {{0, 1, 1}, 2, 0, false},
        {{1}, 0, 0, true},
        {{0, 0, 0}, 1, 1, true},     // not skipped: put back
        {{0, 0}, 5, 5, true},        // saved index beyond the list
    };
    for (const Case& c : cases) {
        lxsim::World::reset();
        Add(Preset::SelfCalibrationV5, "S1", "PX3306");
        Poco::SharedPtr<MonitorControl> control = MonitorControl::create("S1", "PX3306");
        ASSERT_EQ(control->setColorMode(c.saved), 0);
        {
            ColorModeRestorer restorer(*control);
            // Switching to 9 stands for work that changes the mode, so the mode after the scope
            // shows whether the destructor restored.
            control->setColorMode(9);  // the work inside the guard
            restorer.leaveSkippedMode(c.skip);
            EXPECT_EQ(restorer.willRestore(), c.restoreAfterLeave);
        }
        // Checked outside the block, after the destructor has run.
        EXPECT_EQ(Get("S1", "PX3306").currentMode, c.expected) << c.saved;
    }
}

// Indexes 7 and 8 hold 28 and 29, which the self-correction monitor refuses while 30 is current.
// The search passes over them to index 9 (code 30) instead of failing.
TEST_F(DeviceControlTest, RestorerPassesOverModesTheMonitorRefuses) {
    Add(Preset::SelfCorrectionG5Plus, "S1", "PX3301");  // 28, 29, 30 at indexes 7, 8, 9
    Edit("S1", "PX3301", [](lxsim::Monitor& m) { m.currentCalibrationFC = 30; });
    Poco::SharedPtr<MonitorControl> control = MonitorControl::create("S1", "PX3301");
    ASSERT_EQ(control->setColorMode(6), 0);
    ColorModeRestorer restorer(*control);
    // Saved index 6 is skipped; 7 and 8 are refused, so the monitor ends on 9 and nothing is
    // restored.
    restorer.leaveSkippedMode({0, 0, 0, 0, 0, 0, 1, 0, 0, 0});
    EXPECT_FALSE(restorer.willRestore());
    EXPECT_EQ(Get("S1", "PX3301").currentMode, 9);
}

// A failure other than a refusal escapes leaveSkippedMode as VoErrorException. The destructor's
// own failing restore is not allowed to throw.
TEST_F(DeviceControlTest, RestorerThrowsOtherFailuresAndNeverFromItsDestructor) {
    Add(Preset::SelfCalibrationV5, "S1", "PX3306");
    Poco::SharedPtr<MonitorControl> control = MonitorControl::create("S1", "PX3306");
    {
        ColorModeRestorer restorer(*control);
        // failAlways makes every VoCtrlSetMode fail until clearFailures, including the
        // destructor's restore.
        lxsim::World::failAlways("VoCtrlSetMode", kVoFailure);
        try {
            restorer.leaveSkippedMode({1, 0});
            ADD_FAILURE();
        } catch (const VoErrorException& e) {
            EXPECT_EQ(e.code(), kVoFailure);
        }
        control->setColorMode(3);  // fails as well; the destructor's try must not throw
    }
    lxsim::World::clearFailures();
    // No switch ever took effect, so the mode is still the preset's 0.
    EXPECT_EQ(Get("S1", "PX3306").currentMode, 0);
}

// If the constructor cannot read the current mode, the restorer has nothing saved.
// leaveSkippedMode and the destructor then make no switch.
TEST_F(DeviceControlTest, RestorerWithoutACurrentModeRestoresNothing) {
    Add(Preset::SelfCalibrationV5, "S1", "PX3306");
    Poco::SharedPtr<MonitorControl> control = MonitorControl::create("S1", "PX3306");
    ASSERT_EQ(control->setColorMode(2), 0);
    // Only the next VoCtrlGetMode fails, which is the read the restorer's constructor makes.
    lxsim::World::failNext("VoCtrlGetMode", kVoFailure);
    {
        ColorModeRestorer restorer(*control);
        EXPECT_FALSE(restorer.willRestore());
        lxsim::World::clearJournal();
        // Every index before 3 is marked skipped, yet no switch is tried, because there is no
        // saved mode to leave.
        restorer.leaveSkippedMode({1, 1, 1, 0});
        EXPECT_TRUE(Calls("VoCtrlSetMode").empty());
    }
    EXPECT_TRUE(Calls("VoCtrlSetMode").empty());
    // Mode 2, set before the guard, is untouched.
    EXPECT_EQ(Get("S1", "PX3306").currentMode, 2);
}

// ---- Base self-calibration slots ----

TEST_F(DeviceControlTest, ClockGetsTheLocalTimeOnSelfCalibrationMonitorsOnly) {
    // A monitor without self-calibration gets kVoFailure and no clock call reaches the library.
    Add(Preset::UnsupportSelf, "S1", "PX3302");
    EXPECT_EQ(MonitorControl::create("S1", "PX3302")->setSelfCalibrationClock(), kVoFailure);
    EXPECT_TRUE(Calls("VoCtrlSetSelfCalibrationClockTime").empty());

    Add(Preset::SelfCalibrationG5, "S2", "PX3301");
    // before and after bracket the call, so the stored clock must match one of them to the minute
    // even if the minute changes during the call; seconds are not compared.
    const Poco::LocalDateTime before;
    EXPECT_EQ(MonitorControl::create("S2", "PX3301")->setSelfCalibrationClock(), 0);
    const Poco::LocalDateTime after;
    const VoDateTime clock = Get("S2", "PX3301").selfCal.clock;
    bool matches = false;
    for (const Poco::LocalDateTime& t : {before, after})
        matches = matches || (clock.year == t.year() && clock.month == t.month() && clock.day == t.day() &&
                              clock.hour == t.hour() && clock.minute == t.minute());
    EXPECT_TRUE(matches);
}

TEST_F(DeviceControlTest, SelfCalibrationStateAndLock) {
    Add(Preset::SelfCalibrationG5, "S1", "PX3301");
    Poco::SharedPtr<MonitorControl> control = MonitorControl::create("S1", "PX3301");
    // The monitor reports self-calibration as running, so the read must give true.
    lxsim::World::setRunning("S1", "PX3301", 1);
    bool running = false;
    EXPECT_EQ(control->getSelfCalibrationState(running), 0);
    EXPECT_TRUE(running);
    lxsim::World::failNext("VoCtrlGetSelfCalibrationState", kVoFailure);
    running = true;
    lxsim::World::setRunning("S1", "PX3301", 0);
    // The failed read returns its status and leaves running at true, although the monitor now
    // reports 0.
    EXPECT_EQ(control->getSelfCalibrationState(running), kVoFailure);
    EXPECT_TRUE(running);

    EXPECT_EQ(control->lockSelfCalibration(), 0);
    // The lock records owner 2; the journal below shows lock is called with "2,2" and unlock with
    // "2".
    EXPECT_EQ(Get("S1", "PX3301").selfCal.lockOwner, 2);
    EXPECT_EQ(control->unlockSelfCalibration(), 0);
    EXPECT_EQ(Calls("VoCtrlLockSelfCalibration"), std::vector<std::string>{"2,2"});
    EXPECT_EQ(Calls("VoCtrlUnlockSelfCalibration"), std::vector<std::string>{"2"});
}

// ---- Pauses ----

TEST_F(DeviceControlTest, APauseThatOnlyLetsTimePassEndsAtTheExitAModeSwitchPauseRunsOut) {
    using namespace std::chrono;
    using lx::orvane::ExitRequested;
    using lx::orvane::device::MonitorWait;
    // Measures one pause with steady_clock, so changes to the wall clock cannot skew the result.
    const auto timed = [](const std::function<void()>& pause) {
        const auto start = steady_clock::now();
        pause();
        return steady_clock::now() - start;
    };
    // Raised from another thread while the pause sleeps: it ends then, not after a minute.
    std::thread raiser([] {
        // The short sleep lets the pause start before the flag is raised.
        std::this_thread::sleep_for(milliseconds(100));
        ExitRequested.store(true);
    });
    // 30 seconds is a loose bound against the one-minute pause; ending well before a minute shows
    // the raised flag cut it short.
    EXPECT_LT(timed([] { MonitorWait(minutes(1)); }), seconds(30));
    // Joined before the next pause, so the flag is certainly set for it.
    raiser.join();
    // Raised already: at once; the pause after a mode switch still runs out, as does one of that kind.
    EXPECT_LT(timed([] { MonitorWait(minutes(1)); }), seconds(30));
    // With the flag still set, the pause after a mode switch lasts its full kModeSwitchWait.
    EXPECT_GE(timed([] { lx::orvane::device::WaitAfterModeSwitch(); }), lx::orvane::device::kModeSwitchWait);
    // PauseKind::RunsOut ignores the raised flag, like the mode-switch pause.
    EXPECT_GE(timed([] { MonitorWait(milliseconds(300), lx::orvane::device::PauseKind::RunsOut); }), milliseconds(300));
    // Cleared so the plain pause below, and later tests, are not cut short.
    ExitRequested.store(false);
    EXPECT_GE(timed([] { MonitorWait(milliseconds(300)); }), milliseconds(300));

    // The recorder a test installs gets every pause, of either kind, and nothing sleeps.
    std::vector<long long> recorded;
    // SetMonitorWait returns the previous pause function so it can be put back afterwards.
    auto previous = lx::orvane::device::SetMonitorWait([&](milliseconds d) { recorded.push_back(d.count()); });
    ExitRequested.store(true);
    // With the recorder installed, even a pause that a raised flag would end is recorded rather
    // than skipped.
    MonitorWait(milliseconds(1000));
    lx::orvane::device::WaitAfterModeSwitch();
    ExitRequested.store(false);
    // Putting the previous function back makes later pauses sleep for real again.
    lx::orvane::device::SetMonitorWait(previous);
    // The mode-switch pause reaches the recorder as 500 milliseconds.
    EXPECT_EQ(recorded, (std::vector<long long>{1000, 500}));
}

}  // namespace
}  // namespace lxtest
