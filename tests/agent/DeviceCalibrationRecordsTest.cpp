// Calibration records of a monitor: monitor parameters, sensor correlation, standard-mode
// results and basic data, over the simulator.
#include <cmath>

#include "DeviceFixture.h"
#include "colour.h"
#include "device/CalibrationRecords.h"
#include "device/ColorVocabulary.h"
#include "device/MonitorControl.h"
#include "device/VoErrorException.h"

namespace lxtest {
namespace {

using lx::orvane::kVoFailure;
using lx::orvane::kVoNotSupported;
using lx::orvane::kVoSuccessWarning;
using namespace lx::orvane::device;
using lxsim::Preset;

// Each test starts with four simulated monitors, registered through Add with one preset each: a G5
// (G1), a G5 Plus flat (F1), a V5 (V1) and a KV flat model (K1).
class DeviceCalibrationRecordsTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        Add(Preset::SelfCalibrationG5, "G1", "PX3301");
        Add(Preset::SelfCalibrationG5PlusFlat, "F1", "PX3304");
        Add(Preset::SelfCalibrationV5, "V1", "PX3306");
        Add(Preset::KVFlatSingle, "K1", "KV1101");
        // The journal is cleared after the Add calls, so Calls in a test sees only the device
        // calls made by the test body.
        lxsim::World::clearJournal();
    }
    // Writes a diagonal gain matrix into the middle entry of the current mode's matrix list and
    // resets the contrast step to 50. With an even count the lower middle is taken: four matrices
    // give (4 - 1) / 2 = 1, three give 1 as well.
    static void SetMiddleGain(const std::string& serial, const std::string& product, double r, double g, double b) {
        Edit(serial, product, [&](lxsim::Monitor& m) {
            auto& p = m.picture[static_cast<size_t>(m.currentMode)];
            p.matrices[(p.matrices.size() - 1) / 2] = {r, 0, 0, 0, g, 0, 0, 0, b};
            p.contrastStep = 50;
        });
    }
};

TEST_F(DeviceCalibrationRecordsTest, OnlyTheG5MovesTheGainExcessIntoTheContrast) {
    struct Case {
        const char* serial;
        const char* product;
        uint32_t contrast;
        std::vector<uint32_t> gains;
    } cases[] = {
        {"G1", "PX3301", 60, {1000000, 833333, 750000}},
        {"V1", "PX3306", 50, {1200000, 1000000, 900000}},
    };
    for (const Case& c : cases) {
        SetMiddleGain(c.serial, c.product, 1.2, 1.0, 0.9);
        lx::MonitorParameter parameter;
        ASSERT_EQ(MonitorControl::create(c.serial, c.product)->getMonitorParameter(parameter, 9, 0, 0), 0) << c.product;
        EXPECT_EQ(parameter.Contrast.value, c.contrast) << c.product;
        EXPECT_EQ((std::vector<uint32_t>{parameter.RedGain.value, parameter.GreenGain.value, parameter.BlueGain.value}),
                  c.gains)
            << c.product;
        // The gain matrix is reported only through the three gains, while the emulation matrix
        // stays the identity in millionths.
        EXPECT_EQ(parameter.EmulationMatrix.value, (std::vector<int32_t>{1000000, 0, 0, 0, 1000000, 0, 0, 0, 1000000}));
        EXPECT_EQ(parameter.Brightness.value, 50u);
        EXPECT_EQ(parameter.Limited109Setting.value, 0u);
        // These fields come back set even though this is the plain call and not the V5 one.
        EXPECT_TRUE(parameter.Limited109Setting.isSet && parameter.HLGSystemGamma.isSet && parameter.HueSet);
    }
}

// Gamma types 1, 9 and 17 produce power curves of 1.4, 2.2 and 3.0, and 240 produces the L* table.
// Types 0, 18 and 241 leave every LUT empty, and the call still returns 0. Entries are fixed point
// in millionths. For type 9, entry 128 is (128 / 255)^2.2, about 0.22, and the last entry is
// always 1000000.
TEST_F(DeviceCalibrationRecordsTest, MonitorParameterLutByGammaType) {
    double lstar[256] = {};
    // The L* table is built with the same luminance arguments, 200.0 and 0.5, that the parameter
    // call gets, so type 240 must match it entry for entry.
    ASSERT_EQ(Colour_getLSTARLutValue(lstar, 200.0, 0.5), 0);
    struct Case {
        unsigned type;
        size_t size;
        double gamma;  // 0: the L* table or none
    } cases[] = {{1, 256, 1.4}, {9, 256, 2.2}, {17, 256, 3.0}, {240, 256, 0}, {0, 0, 0}, {18, 0, 0}, {241, 0, 0}};
    Poco::SharedPtr<MonitorControl> control = MonitorControl::create("F1", "PX3304");
    for (const Case& c : cases) {
        lx::MonitorParameter parameter;
        ASSERT_EQ(control->getMonitorParameter(parameter, c.type, 200.0, 0.5), 0) << c.type;
        ASSERT_EQ(parameter.RedLUT.value.size(), c.size) << c.type;
        // Red and blue must be equal and green is spot-checked at entry 128, so all three channels
        // carry one curve.
        EXPECT_EQ(parameter.RedLUT.value, parameter.BlueLUT.value);
        if (c.size == 0) continue;
        const double expected = c.gamma > 0 ? std::pow(128 / 255.0, c.gamma) : lstar[128];
        EXPECT_EQ(parameter.GreenLUT.value[128], lx::ToFixedUnsigned(expected, 1000000.0)) << c.type;
        EXPECT_EQ(parameter.RedLUT.value[255], 1000000u) << c.type;
    }
    // A failing colour-matrix read ends the call, and its status is returned unchanged.
    lxsim::World::failNext("VoCtrlGetColorMatrix", kVoNotSupported);
    lx::MonitorParameter parameter;
    EXPECT_EQ(control->getMonitorParameter(parameter, 9, 0, 0), kVoNotSupported);
}

// The V5 call takes three tables of 1024 doubles. A front LUT precision of 24 sets isHDRLUT and
// scales entries by 1e9, so 0.5 gives 500000000; precision 16 scales by 1e6 instead. HLG index 3
// gives 130 and index 0 gives 100, while index 6 gives 0. Limited109 true is reported as 2 and
// false as 0.
TEST_F(DeviceCalibrationRecordsTest, MonitorParameterV5) {
    struct Case {
        int precision, hlgIndex, clipping;
        bool limited109;
        uint32_t hdr, hlg, hlgClipping, limited;
    } cases[] = {{24, 3, 1, true, 1, 130, 1, 2}, {16, 6, 2, false, 0, 0, 0, 0}, {16, 0, 0, false, 0, 100, 0, 0}};
    const std::vector<double> red(1024, 0.25), green(1024, 0.5), blue(1024, 1.0);
    Poco::SharedPtr<MonitorControl> control = MonitorControl::create("V1", "PX3306");
    for (const Case& c : cases) {
        // The precision is set anew for each case, and SetMiddleGain rewrites the gain matrix, so
        // no case depends on an earlier one.
        Edit("V1", "PX3306", [&](lxsim::Monitor& m) { m.ranges.frontLutPrecision = c.precision; });
        SetMiddleGain("V1", "PX3306", 1.2, 1.0, 0.9);
        lx::MonitorParameter p;
        ASSERT_EQ(control->getMonitorParameterV5(p, red.data(), green.data(), blue.data(), 1024, c.hlgIndex,
                                                 c.clipping, c.limited109),
                  0);
        EXPECT_EQ(p.isHDRLUT.value, c.hdr);
        EXPECT_EQ(p.HLGSystemGamma.value, c.hlg);
        EXPECT_EQ(p.HLGClipping.value, c.hlgClipping);
        EXPECT_EQ(p.Limited109Setting.value, c.limited);
        EXPECT_EQ(p.RedLUT.value.size(), 1024u);
        EXPECT_EQ(p.GreenLUT.value[0], c.hdr ? 500000000u : 500000u);
        EXPECT_EQ(p.RedGain.value, 1200000u);  // never rescaled
    }
}

// SensorKindCode maps the monitor's sensor flags to a kind code. Flags with none of the mapped
// bits, such as 0 or 0x01, give 0. Both 0x40 and 0x60 give 305, so the 0x40 bit decides whenever
// it is set.
TEST_F(DeviceCalibrationRecordsTest, SensorKindFromTheFlags) {
    struct Case {
        int flags, kind;
    } cases[] = {{0x12, 301}, {0x30, 303}, {0x40, 305}, {0x60, 305}, {0x20, 304}, {0x01, 0}, {0, 0}};
    for (const Case& c : cases) {
        Edit("F1", "PX3304", [&](lxsim::Monitor& m) { m.sensorFlags = c.flags; });
        EXPECT_EQ(SensorKindCode("F1", "PX3304"), c.kind) << c.flags;
    }
}

// ---- Sensor correlation ----

TEST_F(DeviceCalibrationRecordsTest, CorrelationPaths) {
    // Each case edits the monitor, may inject one failure, and then states the expected status,
    // whether the ID and date fields come back set, and the journal of PyxSensorSetupByPriority
    // arguments.
    struct Case {
        const char* name;
        std::function<void(lxsim::Monitor&)> edit;
        const char* failing;  // an injected failure, or null
        int32_t failStatus;
        int status;
        // Whether ReferenceSensorID and CorrelationDate end up set.
        bool fields;
        std::vector<std::string> byPriority;
    } cases[] = {
        {"read", [](lxsim::Monitor&) {}, nullptr, 0, 0, true, {}},
        {"reference 0", [](lxsim::Monitor& m) { m.sensor.referenceId = 0; }, nullptr, 0, 0, false, {}},
        {"set-up warns", [](lxsim::Monitor& m) { m.sensor.setupStatus = kVoSuccessWarning; }, nullptr, 0, 0, true, {}},
        {"set-up fails, brightness first", [](lxsim::Monitor& m) { m.sensor.setupStatus = kVoFailure; m.kzqPriority = 2; },
         nullptr, 0, 0, true, {"1,1,1"}},
        {"set-up fails, without priority",
         [](lxsim::Monitor& m) { m.sensor.setupStatus = kVoFailure; m.supported.erase("KZQPriority"); }, nullptr, 0, 0,
         true, {"1,1,0"}},
        {"by priority fails too",
         [](lxsim::Monitor& m) { m.sensor.setupStatus = kVoFailure; m.sensor.setupByPriorityStatus = kVoNotSupported; },
         nullptr, 0, kVoNotSupported, false, {"1,1,0"}},
        {"correlation read fails", [](lxsim::Monitor& m) { m.sensor.correlationStatus = kVoNotSupported; }, nullptr, 0,
         kVoNotSupported, false, {}},
        {"no sensor", [](lxsim::Monitor& m) { m.sensorFlags = 0; }, nullptr, 0, kVoFailure, false, {}},
        {"open fails", [](lxsim::Monitor&) {}, "MDOpenWithHIDHandle", kVoFailure, kVoFailure, false, {}},
    };
    for (const Case& c : cases) {
        // The world is reset for every case, which drops earlier edits and failures, so F1 has to
        // be added again.
        lxsim::World::reset();
        Add(Preset::SelfCalibrationG5PlusFlat, "F1", "PX3304");
        Edit("F1", "PX3304", [&](lxsim::Monitor& m) {
            m.sensor.referenceId = 11;
            m.sensor.referenceSerial = std::string(40, 'R');  // the sensor gives at most 32
            m.sensor.correlationDate = {2025, 3, 4, 5, 6};
            c.edit(m);
        });
        // Only the next call to the named function fails, here the open of the HID handle.
        if (c.failing) lxsim::World::failNext(c.failing, c.failStatus);
        lx::CorrelationInfo info;
        // The ID is set to a stale value first, so the isSet checks prove that paths without
        // fields clear it rather than leaving it alone.
        info.ReferenceSensorID = std::string("stale");
        EXPECT_EQ(MonitorControl::create("F1", "PX3304")->getCorrelationInfo(info), c.status) << c.name;
        // ModelFlag is set on every path, including every failing one.
        EXPECT_TRUE(info.ModelFlag) << c.name;
        EXPECT_EQ(info.ReferenceSensorID.isSet, c.fields) << c.name;
        EXPECT_EQ(info.CorrelationDate.isSet, c.fields) << c.name;
        if (c.fields) {
            // The numeric reference ID is written out as a decimal string.
            EXPECT_EQ(info.ReferenceSensorID.value, "11") << c.name;
            // The 40-character serial given to the sensor is cut to its first 32 characters.
            EXPECT_EQ(info.ReferenceSensorSerial.value, std::string(32, 'R')) << c.name;
            // The five stored date fields are printed in year-month-day hour:minute form, with the
            // seconds always 00.
            EXPECT_EQ(info.CorrelationDate.value, "2025-03-04 05:06:00") << c.name;
        }
        // A failing set-up is retried through PyxSensorSetupByPriority. Its last argument is 1
        // when the KZQ priority is 2, and 0 when the priority is anything else or is not
        // supported. When the retry fails as well, its status is returned. A set-up warning counts
        // as success and needs no retry.
        EXPECT_EQ(Calls("PyxSensorSetupByPriority"), c.byPriority) << c.name;
        EXPECT_EQ(Calls("MDClose").size(), 1u) << c.name;  // on every path
    }
}

// Both G5 models refuse correlation before touching the device: no HID handle is requested, and
// the output fields keep their earlier values.
TEST_F(DeviceCalibrationRecordsTest, CorrelationOfTheG5FamilyIsNotSupported) {
    Add(Preset::SelfCalibrationG5Plus, "G3", "PX3303");
    for (const auto& [serial, product] : {std::pair{"G1", "PX3301"}, std::pair{"G3", "PX3303"}}) {
        lx::CorrelationInfo info;
        info.ReferenceSensorSerial = std::string("kept");
        EXPECT_EQ(MonitorControl::create(serial, product)->getCorrelationInfo(info), kVoNotSupported);
        EXPECT_EQ(info.ReferenceSensorSerial.value, "kept");
        EXPECT_TRUE(Calls("VoCtrlGetHIDHandle").empty());
    }
}

// ---- Standard-mode result ----

TEST_F(DeviceCalibrationRecordsTest, StandardModeResultByChromaticitySource) {
    // With KZQPriority support, the single system chromaticity is read whatever the all-count is.
    // Without it, an all-count of 0 falls back to the single read, and a count of 1 or more uses
    // the All call. Only the first two records are used: the second becomes
    // MeasurementDataSecondary, and any third is ignored.
    struct Case {
        const char* name;
        bool kzq;
        int allCount;
        bool secondary;
        const char* read;  // the chromaticity call used
    } cases[] = {
        {"KZQ: the single record", true, 3, false, "VoCtrlGetSystemChromaticity"},
        {"All-count 0", false, 0, false, "VoCtrlGetSystemChromaticity"},
        {"All-count 1", false, 1, false, "VoCtrlGetSystemChromaticityAll"},
        {"All-count 3: the third ignored", false, 3, true, "VoCtrlGetSystemChromaticityAll"},
    };
    for (const Case& c : cases) {
        Edit("F1", "PX3304", [&](lxsim::Monitor& m) {
            if (c.kzq) m.supported.insert("KZQPriority");
            else m.supported.erase("KZQPriority");
            m.systemChromaticityAllCount = c.allCount;
            // Every record starts as a copy of the system one. The second then gets a different
            // red x, so the secondary's red XYZ must differ from the primary's.
            m.native.all.assign(static_cast<size_t>(c.allCount), m.native.system);
            if (c.allCount >= 2) m.native.all[1].red.x = 0.7;
            // MaxWhite is kept in hundredths of a candela: 250.004 * 100 = 25000.4, which is
            // reported as 25000.
            m.ranges.maxCandela = 250.004;
        });
        lxsim::World::clearJournal();
        lx::StandardModeResult out;
        // MaxWhite is set beforehand so the check shows that the call overwrites it.
        out.MaxWhite = 1;
        ASSERT_EQ(MonitorControl::create("F1", "PX3304")->getStandardModeResult({}, lx::CorrelationInfo(), out), 0) << c.name;
        EXPECT_EQ(Calls(c.read).size(), 1u) << c.name;
        ASSERT_TRUE(out.MeasurementData.isSet) << c.name;
        const auto& items = out.MeasurementData.value.Items;
        // The five items are white first and black second, with blue last.
        ASSERT_EQ(items.size(), 5u) << c.name;
        EXPECT_EQ(items[0].RGB, (std::vector<uint32_t>{255, 255, 255}));
        // All XYZ values are normalised to white and written in millionths, so white Y is 1000000.
        EXPECT_EQ(items[0].XYZ[1], 1000000);  // white Y is 1
        EXPECT_EQ(items[1].RGB, (std::vector<uint32_t>{0, 0, 0}));
        EXPECT_EQ(items[4].RGB, (std::vector<uint32_t>{0, 0, 255}));
        // The three primaries' Y values add up to white's Y.
        EXPECT_EQ(items[2].XYZ[1] + items[3].XYZ[1] + items[4].XYZ[1], 1000000) << c.name;
        EXPECT_EQ(out.MeasurementDataSecondary.isSet, c.secondary) << c.name;
        if (c.secondary) {
            EXPECT_NE(out.MeasurementDataSecondary.value.Items[2].XYZ, items[2].XYZ);
        }
        EXPECT_EQ(out.MaxWhite.value, 25000u);
        ASSERT_TRUE(out.BasicData.isSet);
        // CorrelationTargetWhite copies the white item's XYZ whenever that item has three
        // components.
        EXPECT_EQ(out.BasicData.value.CorrelationTargetWhite.value, items[0].XYZ.size() == 3
                                                                       ? std::vector<uint32_t>(items[0].XYZ.begin(),
                                                                                               items[0].XYZ.end())
                                                                       : std::vector<uint32_t>{});
    }
}

// On the KV model, the measurement data and MaxWhite are copied from the stored result, no
// chromaticity is read, and BasicData is left out. The stored secondary is set but not copied, so
// the output's stays unset.
TEST_F(DeviceCalibrationRecordsTest, StandardModeResultOfAPlainModelCopiesTheStoredOne) {
    lx::StandardModeResult stored;
    lx::MeasurementData data;
    data.Items.push_back({{1, 2, 3}, {}, {4, 5, 6}, {}, {}});
    data.ItemsSet = true;
    stored.MeasurementData = data;
    stored.MaxWhite = 123;
    stored.MeasurementDataSecondary = lx::MeasurementDataSecondary();
    lx::StandardModeResult out;
    ASSERT_EQ(MonitorControl::create("K1", "KV1101")->getStandardModeResult(stored, lx::CorrelationInfo(), out), 0);
    EXPECT_EQ(out.MeasurementData, stored.MeasurementData);
    EXPECT_EQ(out.MaxWhite.value, 123u);
    EXPECT_FALSE(out.BasicData.isSet);
    EXPECT_FALSE(out.MeasurementDataSecondary.isSet);
    EXPECT_TRUE(Calls("VoCtrlGetSystemChromaticity").empty());
}

// Each listed device call is part of the standard-mode result. When one fails, its status is
// returned and BasicData stays unset. The failures are cleared after each case so an injected
// failure that was never used cannot reach the next case.
TEST_F(DeviceCalibrationRecordsTest, StandardModeResultFailures) {
    struct Case {
        const char* function;
        int32_t status;
    } cases[] = {{"VoCtrlGetSystemChromaticity", kVoNotSupported},
                 {"VoCtrlGetMaxCandela", kVoFailure},
                 {"VoCtrlSetSelfTargetIndex", kVoNotSupported},
                 {"VoCtrlGetSelfCalibrationResultTime", kVoFailure}};
    for (const Case& c : cases) {
        lxsim::World::failNext(c.function, c.status);
        lx::StandardModeResult out;
        EXPECT_EQ(MonitorControl::create("F1", "PX3304")->getStandardModeResult({}, lx::CorrelationInfo(), out), c.status) << c.function;
        EXPECT_FALSE(out.BasicData.isSet) << c.function;
        lxsim::World::clearFailures();
    }
}

// ---- Basic data and the selection ----

TEST_F(DeviceCalibrationRecordsTest, BasicDataOfATargetWithCorrelation) {
    // Slot 3 carries the usage hours and the result time. The monitor's KZQ priority of 2 is
    // reported as 1. Reference sensor 11 maps to correlation ID 5 and matrix ID 9.
    Edit("F1", "PX3304", [](lxsim::Monitor& m) {
        m.slots.slots[3].executionTime = 7;
        m.slots.slots[3].resultTime = {2025, 2, 1, 9, 5};
        m.kzqPriority = 2;
        m.sensor.correlationIds[11] = {5, 9};
    });
    lx::CorrelationInfo correlation;
    correlation.ReferenceSensorID = std::string("11");
    correlation.ReferenceSensorSerial = std::string("R-1");
    correlation.CorrelationDate = std::string("2025-01-15 10:30:00");
    colour target{}, calibrated{};
    target.X = 0.95;
    target.Y = 1.0;
    // A negative component is written as 0 in CorrelationTargetWhite, while 0.95 becomes 950000.
    target.Z = -0.1;
    calibrated.Y = 0.5;
    lx::BasicData d;
    Poco::SharedPtr<MonitorControl> control = MonitorControl::create("F1", "PX3304");
    // Asking for slot 3 also selects slot 3 on the monitor.
    ASSERT_EQ(control->getBasicDataForSelfTarget(3, target, calibrated, correlation, d), 0);
    EXPECT_EQ(Get("F1", "PX3304").slots.targetIndex, 3);
    EXPECT_EQ(d.UsageHours.value, 7u);
    EXPECT_EQ(d.executedDate.value, "2025-02-01 09:05:00");
    EXPECT_EQ(d.KZQPriority.value, 1u);
    // The sensor ID is F1's kind code from its flags, and the sensor serial is the monitor's own
    // serial.
    EXPECT_EQ(d.ColorSensorID.value, 305u);
    EXPECT_EQ(d.ColorSensorName.value, "Built-In");
    EXPECT_EQ(d.ColorSensorSerial.value, "F1");
    EXPECT_EQ(d.ReferenceColorSensorID.value, 11u);
    EXPECT_TRUE(d.ReferenceColorSensorName.isSet);
    EXPECT_EQ(d.ReferenceColorSensorName.value, "i1Display 3 / Pro / Pro Plus / ColorChecker Display Pro / Plus");
    EXPECT_EQ(d.ColorSensorCorrelationID.value, 5u);
    EXPECT_EQ(d.ColorSensorCorrelationMatrixID.value, 9u);
    EXPECT_EQ(d.UseColorSensorCorrelationMatrix.value, "true");
    EXPECT_EQ(d.CorrelationTargetWhite.value, (std::vector<uint32_t>{950000, 1000000, 0}));
    EXPECT_EQ(d.JustCalibratedWhite.value, (std::vector<uint32_t>{0, 500000, 0}));
    EXPECT_EQ(d.Software.value, "1.1.12.0");
    EXPECT_EQ(d.Executor.value, "LX");
    EXPECT_EQ(d.BackLightLightingTime.value, 60u);
    // The correlation lookup receives the sensor kind, the sensor serial, the reference ID, the
    // reference serial, the product and the serial, with the strings in quotes.
    EXPECT_EQ(Calls("MDGetCorrelationID"), (std::vector<std::string>{"305,\"F1\",11,\"R-1\",\"PX3304\",\"F1\""}));

    // An unknown reference gives both identifiers 0; no correlation leaves the names out.
    correlation.ReferenceSensorID = std::string("12");
    // Reference 12 has no entry in the correlation IDs, so both IDs come back 0 and the matrix
    // flag is "false".
    ASSERT_EQ(control->getBasicDataForSelfTarget(3, target, calibrated, correlation, d), 0);
    EXPECT_EQ(d.ColorSensorCorrelationID.value, 0u);
    EXPECT_EQ(d.UseColorSensorCorrelationMatrix.value, "false");
    // An empty CorrelationInfo leaves the reference name and the correlation date unset, but the
    // reference serial is still set, to an empty string, and the reference ID is 0.
    ASSERT_EQ(control->getBasicDataForSelfTarget(3, target, calibrated, lx::CorrelationInfo(), d), 0);
    EXPECT_FALSE(d.ReferenceColorSensorName.isSet);
    EXPECT_FALSE(d.ColorSensorCorrelationDate.isSet);
    EXPECT_TRUE(d.ReferenceColorSensorSerial.isSet);
    EXPECT_EQ(d.ReferenceColorSensorSerial.value, "");
    EXPECT_EQ(d.ReferenceColorSensorID.value, 0u);

    // A slot the monitor lacks.
    EXPECT_EQ(control->getBasicDataForSelfTarget(12, target, calibrated, correlation, d), kVoFailure);
}

// G5 slots are keyed by code. Index 29 reads the execution time stored under code 29. The standard
// mode selects code -1 and reads its hours, and index 31, which has no slot, fails.
TEST_F(DeviceCalibrationRecordsTest, BasicDataOfAG5SlotAndItsStandardMode) {
    Edit("G1", "PX3301", [](lxsim::Monitor& m) {
        m.slots.executionTimeByCode[29] = 12;
        m.slots.executionTimeByCode[-1] = 3;
    });
    Poco::SharedPtr<MonitorControl> control = MonitorControl::create("G1", "PX3301");
    lx::BasicData d;
    ASSERT_EQ(control->getBasicDataForSelfIndex(29, {}, {}, lx::CorrelationInfo(), d), 0);
    EXPECT_EQ(d.UsageHours.value, 12u);
    EXPECT_EQ(d.executedDate.value, "65535-255-255 255:255:00");  // never written, printed as read
    EXPECT_EQ(d.ColorSensorID.value, 301u);
    EXPECT_EQ(d.KZQPriority.value, 0u);
    // The standard-mode call moves the G5 selection to code -1.
    ASSERT_EQ(control->getBasicDataForStandardMode({}, lx::CorrelationInfo(), d), 0);
    EXPECT_EQ(Get("G1", "PX3301").slots.code, -1);
    EXPECT_EQ(d.UsageHours.value, 3u);
    EXPECT_EQ(control->getBasicDataForSelfIndex(31, {}, {}, lx::CorrelationInfo(), d), kVoFailure);
}

// The current target ID is read from slot 0 after moving the selection there. On the V5 the index
// changes from 4 to 0; on the G5 the code changes from 30 to 28.
TEST_F(DeviceCalibrationRecordsTest, CurrentTargetIdMovesTheSelection) {
    Edit("V1", "PX3306", [](lxsim::Monitor& m) {
        m.slots.targetIndex = 4;
        m.slots.slots[0].target.id = 60000;
    });
    Edit("G1", "PX3301", [](lxsim::Monitor& m) {
        m.slots.code = 30;
        m.slots.slots[0].target.id = 61000;
    });
    uint16_t id = 0;
    ASSERT_EQ(MonitorControl::create("V1", "PX3306")->getCurrentSelfCalTargetId(id), 0);
    EXPECT_EQ(id, 60000);
    EXPECT_EQ(Get("V1", "PX3306").slots.targetIndex, 0);
    ASSERT_EQ(MonitorControl::create("G1", "PX3301")->getCurrentSelfCalTargetId(id), 0);
    EXPECT_EQ(id, 61000);
    EXPECT_EQ(Get("G1", "PX3301").slots.code, 28);
    // Every handle opened by the two calls has been released.
    EXPECT_EQ(lxsim::World::liveHandles(), 0);

    // Without a V5 target the selection still moves and id stays.
    Edit("V1", "PX3306", [](lxsim::Monitor& m) {
        m.slots.targetIndex = 2;
        // Without V5 target objects the selection still moves, but id is left as it was.
        m.slots.v5Objects = false;
    });
    id = 42;
    EXPECT_EQ(MonitorControl::create("V1", "PX3306")->getCurrentSelfCalTargetId(id), 0);
    EXPECT_EQ(id, 42);
    EXPECT_EQ(Get("V1", "PX3306").slots.targetIndex, 0);

    // A failing selection returns its status unchanged.
    lxsim::World::failNext("VoCtrlSetSelfTargetIndex", kVoNotSupported);
    Edit("V1", "PX3306", [](lxsim::Monitor& m) { m.slots.targetIndex = 2; });
    EXPECT_EQ(MonitorControl::create("V1", "PX3306")->getCurrentSelfCalTargetId(id), kVoNotSupported);
}

// A temperature of 0 or 0x10000000 keeps the given chromaticity, while 6500 takes the point that
// Colour_tmp2xy gives. Y is set to the luminance, and X and Z follow from x and y. For x 0.3, y
// 0.4 and Y 200: X = 0.3 * 200 / 0.4 = 150 and Z = 0.3 * 200 / 0.4 = 150.
TEST_F(DeviceCalibrationRecordsTest, WhiteXYZFromTemperatureOrChromaticity) {
    colour chroma{};
    chroma.x = 0.3;
    chroma.y = 0.4;
    colour daylight{};
    daylight.temperature = 6500;
    Colour_tmp2xy(&daylight);
    struct Case {
        unsigned temperature;
        double x, y;
    } cases[] = {{0, 0.3, 0.4}, {0x10000000, 0.3, 0.4}, {6500, daylight.x, daylight.y}};
    for (const Case& c : cases) {
        colour out{};
        // R is set to 9 beforehand, so the check shows that the output is zeroed before it is
        // filled.
        out.R = 9;
        ComputeWhiteXYZ(out, chroma, 200.0, c.temperature);
        EXPECT_EQ(out.R, 0.0) << c.temperature;
        EXPECT_EQ(out.Y, 200.0) << c.temperature;
        EXPECT_DOUBLE_EQ(out.x, c.x) << c.temperature;
        EXPECT_DOUBLE_EQ(out.X, c.x * 200.0 / c.y) << c.temperature;
        EXPECT_DOUBLE_EQ(out.Z, (1 - c.x - c.y) * 200.0 / c.y) << c.temperature;
    }
}

}  // namespace
}  // namespace lxtest
