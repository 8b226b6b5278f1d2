// The shared self-calibration core's functions of their inputs: the completion of a G5 result,
// the result dates, the results entries, the clipped primaries, the enable list's bounds and the
// status reading's failures; and the rules every class follows: the results of never-run slots
// and a calibration mode that was never set up.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <stdexcept>

#include <Poco/Exception.h>
#include <gtest/gtest.h>

#include "DeviceFixture.h"
#include "DeviceSelfCalibrationFixture.h"
#include "device/MonitorControl.h"
#include "device/SelfCalibrationCore.h"
#include "device/VoErrorException.h"

namespace lxtest {
namespace {

using namespace lx::orvane::device;

colour Chromaticity(double x, double y) {
    colour c{};
    c.x = x;
    c.y = y;
    return c;
}

// A G5 result: primaries and white as chromaticities, the white's luminance at offset 8.
ResultRecord G5Result(double luminance, colour red, colour green, colour blue, colour white) {
    ResultRecord r;
    std::memcpy(r.bytes.data() + 8, &luminance, sizeof luminance);
    r.set(ResultRecord::kRed, red);
    r.set(ResultRecord::kGreen, green);
    r.set(ResultRecord::kBlue, blue);
    r.set(ResultRecord::kWhite, white);
    return r;
}

TEST(DeviceSelfCalibrationCoreTest, CompleteResultXYZMakesThePrimariesAddUpToTheWhite) {
    ResultRecord r = G5Result(100, Chromaticity(0.64, 0.33), Chromaticity(0.30, 0.60), Chromaticity(0.15, 0.06),
                              Chromaticity(0.3127, 0.3290));
    CompleteResultXYZ(r);
    EXPECT_NEAR(r.get(ResultRecord::kRed).Y, 21.2639, 5e-5);
    EXPECT_NEAR(r.get(ResultRecord::kGreen).Y, 71.5169, 5e-5);
    EXPECT_NEAR(r.get(ResultRecord::kBlue).Y, 7.2192, 5e-5);
    const colour red = r.get(ResultRecord::kRed);
    EXPECT_NEAR(red.X, 41.2391, 5e-5);
    EXPECT_NEAR(red.Z, 1.9331, 5e-5);
    const colour white = r.get(ResultRecord::kWhite);
    EXPECT_DOUBLE_EQ(white.Y, 100);
    EXPECT_NEAR(white.X, 95.0456, 5e-4);
    EXPECT_NEAR(red.X + r.get(ResultRecord::kGreen).X + r.get(ResultRecord::kBlue).X, white.X, 1e-9);
}

TEST(DeviceSelfCalibrationCoreTest, CompleteResultXYZLeavesPrimariesItCannotSolve) {
    struct Case {
        const char* name;
        colour red, green, blue;
    } cases[] = {
        {"a never-calibrated slot of zeros", {}, {}, {}},
        {"a primary with y 0", Chromaticity(0.64, 0.33), Chromaticity(0.30, 0.0), Chromaticity(0.15, 0.06)},
        {"three equal primaries (singular)", Chromaticity(0.3, 0.3), Chromaticity(0.3, 0.3), Chromaticity(0.3, 0.3)},
    };
    for (const Case& c : cases) {
        colour red = c.red;
        red.Y = 7;  // what the monitor gave stays
        ResultRecord r = G5Result(100, red, c.green, c.blue, Chromaticity(0.3127, 0.3290));
        CompleteResultXYZ(r);
        EXPECT_EQ(r.get(ResultRecord::kRed).Y, 7) << c.name;
        for (ResultRecord::Colour which : {ResultRecord::kRed, ResultRecord::kGreen, ResultRecord::kBlue}) {
            const colour p = r.get(which);
            EXPECT_TRUE(std::isfinite(p.X) && std::isfinite(p.Y) && std::isfinite(p.Z)) << c.name;
        }
        EXPECT_NEAR(r.get(ResultRecord::kWhite).X, 95.0456, 5e-4) << c.name;  // the white is completed
    }
    ResultRecord zeros;
    CompleteResultXYZ(zeros);
    EXPECT_EQ(zeros.get(ResultRecord::kWhite).X, 0);
    EXPECT_EQ(zeros.get(ResultRecord::kRed).Y, 0);
}

TEST(DeviceSelfCalibrationCoreTest, ResultDates) {
    struct Case {
        const char* name;
        VoDateTime time;
        const char* date;  // null: the reading fails with 0x80000000
    } cases[] = {
        {"a time", {2024, 5, 6, 7, 8}, "2024-05-06 07:08:00"},
        {"never written", {0xFFFF, 255, 255, 255, 255}, ""},
        {"year 0xFFFF", {0xFFFF, 5, 6, 7, 8}, ""},
        {"minute 255", {2024, 5, 6, 7, 255}, ""},
        {"hour 255", {2024, 5, 6, 255, 8}, ""},
        {"month 0", {2024, 0, 6, 7, 8}, nullptr},
        {"31 April", {2024, 4, 31, 7, 8}, nullptr},
        {"hour 24", {2024, 5, 6, 24, 8}, nullptr},
        {"year 10000", {10000, 5, 6, 7, 8}, nullptr},
    };
    for (const Case& c : cases) {
        if (c.date) {
            EXPECT_EQ(ResultDate(c.time), c.date) << c.name;
            continue;
        }
        try {
            ResultDate(c.time);
            ADD_FAILURE() << c.name;
        } catch (const Poco::DataFormatException&) {
            // Not a VoErrorException: the results boundary answers 0x80000000 without a line.
        }
    }
}

TEST(DeviceSelfCalibrationCoreTest, ResultsEntriesCarryMeasurementsOnlyForCodeZero) {
    SlotReading reading;
    reading.index = 7;
    reading.available = true;
    reading.targetId = kTargetAdopted;
    reading.usageTime = -1;
    reading.time = {2024, 5, 6, 7, 8};
    colour white{};
    white.X = 1;
    white.Y = 2;
    white.Z = 3;
    reading.result.set(ResultRecord::kWhite, white);

    const auto entry = MakeResultsEntry(reading);
    EXPECT_FALSE(entry.StandardMode);
    EXPECT_EQ(entry.Index, 7u);
    EXPECT_EQ(entry.TargetID, kTargetAdopted);
    EXPECT_EQ(entry.Availability, 1u);
    EXPECT_EQ(entry.UsageTime, 0u);  // -1: the slot never ran
    ASSERT_EQ(entry.MeasurementData.Items.size(), 4u);
    EXPECT_EQ(entry.MeasurementData.Items[0].RGB, (std::vector<uint32_t>{255, 255, 255}));
    EXPECT_EQ(entry.MeasurementData.Items[0].XYZ, (std::vector<int32_t>{1000000, 2000000, 3000000}));
    EXPECT_EQ(entry.MeasurementData.Items[1].RGB, (std::vector<uint32_t>{255, 0, 0}));
    EXPECT_EQ(entry.MeasurementData.Items[3].RGB, (std::vector<uint32_t>{0, 0, 255}));

    reading.result.setCode(5);
    EXPECT_TRUE(MakeResultsEntry(reading).MeasurementData.Items.empty());
    EXPECT_EQ(MakeResultsEntry(reading).ResultCode, 5u);

    reading.standard = true;
    reading.result.setCode(0);
    const auto standard = MakeResultsEntry(reading);
    EXPECT_TRUE(standard.StandardMode);
    EXPECT_EQ(standard.Index, 0u);
    EXPECT_EQ(standard.TargetID, 0u);
    EXPECT_TRUE(standard.MeasurementData.Items.empty());
}

// A monitor whose slots never ran answers -1 for every execution time and keeps no result time:
// every class reports UsageTime 0 and an empty Date for such a slot.
class DeviceNeverRunSlotsTest : public DeviceTest {};

TEST_F(DeviceNeverRunSlotsTest, FreshMonitorsReportUsageTimeZeroAndNoDate) {
    struct Case {
        lxsim::Preset preset;
        const char* serial;
        const char* product;
        const char* type;
    } cases[] = {
        {lxsim::Preset::SelfCalibrationG5, "G1", "PX3301", "SelfCalibrationG5"},
        {lxsim::Preset::SelfCalibrationG5Plus, "P1", "PX3303", "SelfCalibrationG5Plus"},
        {lxsim::Preset::SelfCalibrationG5PlusFlat, "F1", "PX3304", "SelfCalibrationG5PlusFlat"},
        {lxsim::Preset::SelfCalibrationV5, "V1", "PX3306", "SelfCalibrationSelfV5"},
        {lxsim::Preset::SelfCorrectionG5Plus, "C1", "PX2701", "SelfCorrectionG5Plus"},
        {lxsim::Preset::SelfCorrectionFlat, "C2", "PX3305", "SelfCorrectionG5PlusFlat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product);
        Add(c.preset, c.serial, c.product);
        Poco::SharedPtr<MonitorControl> control = MonitorControl::create(c.serial, c.product);
        ASSERT_FALSE(control.isNull());
        EXPECT_EQ(control->getTypeName(), c.type);
        lx::orvane::data::SelfCalibrationResult results;
        ASSERT_EQ(control->getSelfCalibrationResults(results), 0);
        ASSERT_FALSE(results.Items.empty());
        for (const auto& entry : results.Items) {
            EXPECT_EQ(entry.UsageTime, 0u) << entry.Index;
            EXPECT_EQ(entry.Date, "") << entry.Index;
        }
    }
}

// Mode 7 is set up and calibrated; mode 8 is sent as available without a target setting, over a
// slot that holds an earlier, cancelled job and is switched on.
class DeviceNeverSetUpModeTest : public SelfCalibrationTest {};

TEST_F(DeviceNeverSetUpModeTest, IsNeitherPreparedNorAdoptedNorReportedOnAnyClass) {
    constexpr unsigned kSetUp = 7, kNeverSetUp = 8;
    struct Case {
        lxsim::Preset preset;
        const char* serial;
        const char* product;
        int slot, sub;   // mode 8's slot (G5Plus: the job sub-slot); the calibration in use is sub-slot 0
        bool marked;     // G5Plus marks every sub-slot of a named code 61000
        std::set<std::string> writes;  // the only writes pre-process makes on mode 8's slot
    } cases[] = {
        {lxsim::Preset::SelfCalibrationG5, "G1", "PX3301", 29, 0, false, {}},
        {lxsim::Preset::SelfCalibrationG5Plus, "P1", "PX3303", 29, 1, true, {"VoCtrlSetSelfCalibrationTargetV3"}},
        {lxsim::Preset::SelfCalibrationG5PlusFlat, "F1", "PX3304", 8, 0, false, {"VoCtrlSetSelfCalibrationTargetV3"}},
        {lxsim::Preset::SelfCalibrationV5, "V1", "PX3306", 8, 0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product);
        Use(c.preset, c.serial, c.product);
        const bool fineContrast = c.slot >= 28;
        const bool v5 = c.preset == lxsim::Preset::SelfCalibrationV5;
        // Whether mode 8 is switched on for self-calibration, as the class keeps it.
        auto enabled = [&](const lxsim::Monitor& m) {
            if (fineContrast) return m.slots.enableModes[1] != 0;
            if (v5) return (m.slots.targetEnableMask & (1u << kNeverSetUp)) != 0;
            return SlotOf(m, c.slot).target.enable != 0;
        };
        EditMon([&](lxsim::Monitor& m) {
            lxsim::SelfCalSlot& s = SlotOf(m, c.slot, c.sub);
            s.target.id = kTargetCancelled;
            s.target.luminance = 85;
            s.target.temperature = 5500;
            s.target.enable = 1;
            s.result.error = 3;
            s.resultTime = {2024, 9, 10, 11, 12};
            m.slots.enableModes[1] = 1;
            m.slots.targetEnableMask = 1u << kNeverSetUp;
        });
        const lxsim::SelfCalSlot before = SlotOf(Mon(), c.slot, c.sub);
        ASSERT_TRUE(enabled(Mon()));
        lx::ColorModeSettingsObject neverSetUp = ModeEntry("Calibration", kNeverSetUp);
        neverSetUp.TargetSetting = lx::Optional<lx::TargetSetting>();
        const lx::MonitorConfiguration config = Configuration({ModeEntry("Calibration", kSetUp), neverSetUp});

        // Pre-process: the slot's target, result and time as they were, and the slot switched off.
        ASSERT_EQ(PreProcess(config), 0);
        lxsim::Monitor m = Mon();
        const lxsim::SelfCalSlot& after = SlotOf(m, c.slot, c.sub);
        EXPECT_DOUBLE_EQ(after.target.luminance, 85);
        EXPECT_EQ(after.target.temperature, 5500);
        EXPECT_EQ(after.target.id, c.marked ? kTargetPrepared : kTargetCancelled);
        EXPECT_EQ(after.result.error, 3);
        EXPECT_TRUE(SameTime(after.resultTime, before.resultTime));
        EXPECT_FALSE(enabled(m));
        // The journal: no target made, no result or time written on that slot.
        const std::string selection = fineContrast ? std::to_string(c.slot) + "," + std::to_string(c.sub)
                                                   : std::to_string(c.slot);
        bool selected = false;
        for (const lxsim::Call& call : lxsim::World::journal()) {
            if (call.function == "VoCtrlSetSelfIndex" || call.function == "VoCtrlSetSelfTargetIndex") {
                selected = call.args == selection;
                continue;
            }
            const bool write = call.function.find("Set") != std::string::npos ||
                               call.function.find("Create") != std::string::npos;
            if (selected && write) {
                EXPECT_TRUE(c.writes.count(call.function)) << call.function;
            }
        }

        // The monitor's job runs on mode 7 alone; post-process adopts mode 7 only.
        ASSERT_EQ(lxsim::World::runSelfCalibration(c.serial, c.product), 1);
        ASSERT_EQ(PostProcess(config), 0);
        m = Mon();
        EXPECT_NE(SlotOf(m, c.slot, c.sub).target.id, kTargetAdopted);
        EXPECT_NE(SlotOf(m, c.slot, 0).target.id, kTargetAdopted);
        EXPECT_EQ(SlotOf(m, c.slot, c.sub).result.error, 3);
        EXPECT_FALSE(enabled(m));

        lx::orvane::data::SelfCalibrationResult results;
        ASSERT_EQ(control_->getSelfCalibrationResults(results), 0);
        for (const auto& entry : results.Items) {
            EXPECT_EQ(entry.Date.find("65535"), std::string::npos) << entry.Index;
            if (!entry.StandardMode && entry.Index == kNeverSetUp) {
                EXPECT_EQ(entry.Availability, 0u);
            }
        }
        // Left out with 70005, also once its slot holds an adopted calibration of its own.
        auto reported = [&](int* detail) {
            lx::CalibrationModeResult out;
            EXPECT_EQ(control_->createCalibrationModeResult(config, lx::CorrelationInfo(), out, detail), 0);
            std::vector<std::string> calibrated;
            for (const auto& o : out.Items) {
                EXPECT_EQ(o.CalibratedTime.value.find("65535"), std::string::npos);
                if (o.Type.value == "Calibration") calibrated.push_back(std::to_string(o.Index.value));
            }
            return calibrated;
        };
        for (bool adoptedBefore : {false, true}) {
            SCOPED_TRACE(adoptedBefore ? "an adopted calibration in its slot" : "as post-process left it");
            if (adoptedBefore) EditMon([&](lxsim::Monitor& m) { SlotOf(m, c.slot, 0).target.id = kTargetAdopted; });
            int detail = 0;
            EXPECT_EQ(reported(&detail), std::vector<std::string>{"7"});
            EXPECT_EQ(detail, kDetailModeLeftOut);
        }

        // An adopted calibration without a result time is reported with an empty CalibratedTime.
        EditMon([&](lxsim::Monitor& m) {
            SlotOf(m, fineContrast ? 28 : kSetUp, 0).resultTime = {0xFFFF, 255, 255, 255, 255};
        });
        lx::CalibrationModeResult out;
        int detail = 0;
        ASSERT_EQ(control_->createCalibrationModeResult(config, lx::CorrelationInfo(), out, &detail), 0);
        ASSERT_FALSE(out.Items.empty());
        EXPECT_EQ(out.Items[0].Index.value, kSetUp);
        EXPECT_TRUE(out.Items[0].CalibratedTime.isSet);
        EXPECT_EQ(out.Items[0].CalibratedTime.value, "");
    }
}

// The status reading's boundary: a monitor failure is its status either way; any other exception
// becomes 0x80000000 under All (the G5 family's reading) and passes to the caller under
// MonitorOnly (V5's). Every failure the simulator gives is a monitor failure, so the reading
// given here throws the other kind itself.
class DeviceStatusFailuresTest : public DeviceTest {};

TEST_F(DeviceStatusFailuresTest, MonitorOnlyPassesOtherFailuresToTheCaller) {
    constexpr int kPassedOn = 1234567;
    Add(lxsim::Preset::SelfCalibrationV5, "V1", "PX3306");
    Poco::SharedPtr<MonitorControl> control = MonitorControl::create("V1", "PX3306");
    ASSERT_FALSE(control.isNull());
    struct Case {
        const char* name;
        std::function<std::vector<int>()> read;
        int all, monitorOnly;  // the status with StatusFailures::All and ::MonitorOnly
    } cases[] = {
        {"a reading", [] { return std::vector<int>{0, 5}; }, 0, 0},
        {"a monitor failure", []() -> std::vector<int> { VO_CHECK(lx::orvane::kVoNotSupported); return {}; },
         lx::orvane::kVoNotSupported, lx::orvane::kVoNotSupported},
        {"another failure", []() -> std::vector<int> { throw std::runtime_error("no memory"); },
         lx::orvane::kVoFailure, kPassedOn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int status = -1, error = -1, detail = -1;
        EXPECT_EQ(ReadSelfCalibrationStatus(*control, &status, &error, &detail, c.read, StatusFailures::All), c.all);
        int monitorOnly = kPassedOn;
        try {
            monitorOnly =
                ReadSelfCalibrationStatus(*control, &status, &error, &detail, c.read, StatusFailures::MonitorOnly);
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(monitorOnly, c.monitorOnly);
    }
}

TEST(DeviceSelfCalibrationCoreTest, ClippedPrimaryKeepsTheMeasuredLuminance) {
    const colour red = ClippedPrimary(0.64, 0.33, 20);
    EXPECT_NEAR(red.X, 38.7879, 5e-5);
    EXPECT_DOUBLE_EQ(red.Y, 20);
    EXPECT_NEAR(red.Z, 1.8182, 5e-5);
    const colour flat = ClippedPrimary(0.5, 0, 20);  // l = 1
    EXPECT_DOUBLE_EQ(flat.X, 0.5);
    EXPECT_DOUBLE_EQ(flat.Y, 0);
}

TEST(DeviceSelfCalibrationCoreTest, EnableListAndSkipListIgnoreIndexesOutsideThem) {
    EnableList list;
    list.set(3, true);
    list.set(16, true);
    list.set(-1, true);
    list.set(0x100000000LL, true);
    EnableList expected;
    expected.entries[3] = 1;
    EXPECT_EQ(list.entries, expected.entries);
    EXPECT_FALSE(list.on(16));

    std::vector<int> skip{0, 0, 0};
    MarkSkip(skip, 2, 0);
    MarkSkip(skip, 3, 0);
    MarkSkip(skip, -1, 0);
    EXPECT_EQ(skip, (std::vector<int>{0, 0, 1}));
}

}  // namespace
}  // namespace lxtest
