// The shared self-calibration core's functions of their inputs: the completion of a G5 result,
// the result dates, the results entries, the clipped primaries, the enable list's bounds and the
// status reading's failures; and the results of never-run slots on every class.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>

#include <Poco/Exception.h>
#include <gtest/gtest.h>

#include "DeviceFixture.h"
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
