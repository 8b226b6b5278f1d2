// Facts of a monitor for the reports, and the colour vocabulary.
#include "DeviceFixture.h"
#include "device/ColorVocabulary.h"
#include "device/MonitorControl.h"
#include "device/VoErrorException.h"

namespace lxtest {
namespace {

using lx::orvane::kVoFailure;
using lx::orvane::data::Monitor;
using lx::orvane::device::MonitorControl;
using namespace lx::orvane::device;
using lxsim::Preset;

// Derives from DeviceTest only to give these tests their own suite name.
class DeviceFactsTest : public DeviceTest {};

// The library stores the name with a 0x01 byte in place of the space, and both interfaces
// translate it each way. Only the exact "Adobe RGB" is translated on the way in; near matches are
// stored as given.
TEST_F(DeviceFactsTest, AdobeRgbNameIsTranslatedBothWaysOnBothInterfaces) {
    Add(Preset::SelfCalibrationV5, "S1", "PX3306");     // mode interface, mode 0 "Adobe\x01RGB"
    Add(Preset::SelfCalibrationG5, "S2", "PX3301");     // fine contrast, index 0 "Adobe\x01RGB"
    for (const char* serial : {"S1", "S2"}) {
        const std::string product = std::string(serial) == "S1" ? "PX3306" : "PX3301";
        Poco::SharedPtr<MonitorControl> control = MonitorControl::create(serial, product);
        // Starts with a value no read gives, so a successful read must overwrite it.
        std::string name = "before";
        EXPECT_EQ(control->getColorModeName(name, 0), 0);
        EXPECT_EQ(name, "Adobe RGB");
        EXPECT_EQ(control->getColorModeName(name, 1), 0);
        EXPECT_EQ(name, "sRGB");

        struct Case {
            std::string given, stored;
        } cases[] = {{"Adobe RGB", std::string("Adobe\x01RGB")}, {"Adobe RGB ", "Adobe RGB "}, {"Adobe RGB2", "Adobe RGB2"}};
        for (const Case& c : cases) {
            EXPECT_EQ(control->setColorModeName(c.given, 2), 0);
            // Read back from the monitor's stored mode list, to see the bytes the library
            // received.
            EXPECT_EQ(Get(serial, product).modes[2].name, c.stored);
        }
    }
}

// An out-of-range index or a zero name size gives kVoFailure, leaves the caller's name alone, and
// logs no "Error at" line.
TEST_F(DeviceFactsTest, ColorModeNameFailuresLeaveTheNameAndLogNothing) {
    Add(Preset::SelfCalibrationV5, "S1", "PX3306");
    Poco::SharedPtr<MonitorControl> control = MonitorControl::create("S1", "PX3306");
    std::string name = "kept";
    EXPECT_EQ(control->getColorModeName(name, 99), kVoFailure);
    EXPECT_EQ(name, "kept");
    Edit("S1", "PX3306", [](lxsim::Monitor& m) { m.nameSize = 0; });
    EXPECT_EQ(control->getColorModeName(name, 0), kVoFailure);
    EXPECT_EQ(control->setColorModeName("x", 0), kVoFailure);
    EXPECT_EQ(LogText().find("Error at"), std::string::npos);

    // A name the library fills to the last byte without a NUL is read within the buffer.
    Edit("S1", "PX3306", [](lxsim::Monitor& m) { m.nameSize = 5; m.modes[1].name = "sRGB"; });
    // The name size of 5 limits the buffer the read may use; the result must still be exactly
    // "sRGB".
    EXPECT_EQ(control->getColorModeName(name, 1), 0);
    EXPECT_EQ(name, "sRGB");
}

TEST_F(DeviceFactsTest, FirmwareTextIsSplitAtEveryDash) {
    // The firmware text is split at every dash into System, Controller and DP. Missing pieces are
    // unset and pieces past the third are dropped. An empty first piece still counts as set.
    struct Case {
        std::vector<std::string> pieces;
        std::vector<std::pair<std::string, bool>> expected;  // System, Controller, DP
    } cases[] = {
        {{"1.02", "2.10", "3.0"}, {{"1.02", true}, {"2.10", true}, {"3.0", true}}},
        {{"1.02", "2.10"}, {{"1.02", true}, {"2.10", true}, {"", false}}},
        {{"", "2.10", "3.0"}, {{"", true}, {"2.10", true}, {"3.0", true}}},
        {{"a", "b", "c", "d"}, {{"a", true}, {"b", true}, {"c", true}}},
        {{"only"}, {{"only", true}, {"", false}, {"", false}}},
    };
    Add(Preset::SelfCalibrationV5, "S1", "PX3306");
    Poco::SharedPtr<MonitorControl> control = MonitorControl::create("S1", "PX3306");
    for (const Case& c : cases) {
        Edit("S1", "PX3306", [&](lxsim::Monitor& m) { m.firmware.pieces = c.pieces; });
        Monitor monitor;
        // A stale DP shows that a missing third piece unsets an earlier value rather than leaving
        // it.
        monitor.DP = lx::OptionalString("stale", true);
        EXPECT_EQ(control->getFirmwareVersions(monitor), 0);
        const lx::OptionalString* got[] = {&monitor.System, &monitor.Controller, &monitor.DP};
        for (size_t i = 0; i < 3; ++i) {
            // The piece count and slot are printed so a failure names its case.
            EXPECT_EQ(got[i]->isSet, c.expected[i].second) << c.pieces.size() << " " << i;
            if (c.expected[i].second) {
                EXPECT_EQ(got[i]->value, c.expected[i].first);
            }
        }
    }
    Edit("S1", "PX3306", [](lxsim::Monitor& m) { m.firmware.pieces.clear(); });
    Monitor monitor;
    // With no pieces at all, the read fails with kVoFailure.
    EXPECT_EQ(control->getFirmwareVersions(monitor), kVoFailure);
}

// Ports are copied in the library's order. A status of 0x80000006u, which VO_CHECK passes, still
// fails the read here and empties the list; an empty port list also fails.
TEST_F(DeviceFactsTest, InputPortsAndTheWarningStatusThatEmptiesThem) {
    Add(Preset::SelfCalibrationV5, "S1", "PX3306");
    Edit("S1", "PX3306", [](lxsim::Monitor& m) { m.inputPorts = {3, 1, 7}; });
    Poco::SharedPtr<MonitorControl> control = MonitorControl::create("S1", "PX3306");
    Monitor monitor;
    EXPECT_EQ(control->getInputPorts(monitor), 0);
    EXPECT_EQ(monitor.InputPorts, (std::vector<uint32_t>{3, 1, 7}));

    lxsim::World::failNext("VoCtrlGetInputPorts", static_cast<int32_t>(0x80000006u));
    EXPECT_EQ(control->getInputPorts(monitor), kVoFailure);
    // Ports from the earlier read are cleared, not kept.
    EXPECT_TRUE(monitor.InputPorts.empty());

    Edit("S1", "PX3306", [](lxsim::Monitor& m) { m.inputPorts.clear(); });
    EXPECT_EQ(control->getInputPorts(monitor), kVoFailure);
}

// From the tested values: KZQ 1 and 2 become 0 and 1. Range extension 1, 3 and 5 become 0, 2 and
// 4. Super white 1, 2 and 3 become 0, 1 and 2. Values 0, and 3, 6 and 4 respectively, leave the
// field unset. Key lock is always set: 0, 1 and 2 pass through, 3 gives 0 and 10 gives 2.
TEST_F(DeviceFactsTest, SettingsMapTheLibraryValues) {
    struct Case {
        int kzq, range, superWhite, keyLock;
        std::pair<uint32_t, bool> kzqOut, rangeOut, superOut;
        uint32_t keyLockOut;
    } cases[] = {
        {1, 1, 1, 0, {0, true}, {0, true}, {0, true}, 0},
        {2, 5, 3, 1, {1, true}, {4, true}, {2, true}, 1},
        {3, 6, 4, 2, {0, false}, {0, false}, {0, false}, 2},
        {0, 0, 0, 10, {0, false}, {0, false}, {0, false}, 2},
        {1, 3, 2, 3, {0, true}, {2, true}, {1, true}, 0},
    };
    Add(Preset::SelfCalibrationG5Plus, "S1", "PX3301");  // supports all three
    Poco::SharedPtr<MonitorControl> control = MonitorControl::create("S1", "PX3301");
    for (const Case& c : cases) {
        // Captures the case by reference; the lambda runs inside Edit, while the case is alive.
        Edit("S1", "PX3301", [&](lxsim::Monitor& m) {
            m.kzqPriority = c.kzq;
            m.rangeExtension = c.range;
            m.rangeExtensionSetting = c.superWhite;
            m.keyLock = c.keyLock;
        });
        Monitor monitor;
        EXPECT_EQ(control->getMonitorSettings(monitor), 0);
        EXPECT_EQ(std::make_pair(monitor.KZQPriority.value, monitor.KZQPriority.isSet), c.kzqOut) << c.kzq;
        EXPECT_EQ(std::make_pair(monitor.RangeExtension.value, monitor.RangeExtension.isSet), c.rangeOut) << c.range;
        EXPECT_EQ(std::make_pair(monitor.SuperWhite.value, monitor.SuperWhite.isSet), c.superOut) << c.superWhite;
        EXPECT_TRUE(monitor.KeyLock.isSet);
        EXPECT_EQ(monitor.KeyLock.value, c.keyLockOut) << c.keyLock;
    }
}

TEST_F(DeviceFactsTest, SettingsLeaveRangeExtensionOutOnG5AndStopAtAFailedRead) {
    Add(Preset::SelfCalibrationG5, "S1", "PX3301");  // supports range extension
    Poco::SharedPtr<MonitorControl> control = MonitorControl::create("S1", "PX3301");
    Monitor monitor;
    // The G5 class leaves range extension unset and does not even ask for it, though the monitor
    // supports it.
    EXPECT_EQ(control->getMonitorSettings(monitor), 0);
    EXPECT_FALSE(monitor.RangeExtension.isSet);
    EXPECT_TRUE(Calls("VoCtrlGetRangeExtension").empty());

    Monitor failed;
    lxsim::World::failNext("VoCtrlGetRangeExtensionSetting", kVoFailure);
    // The reads run in order and stop at the first failure: KZQ is read before the range-extension
    // setting and key lock after. Unlike the colour-mode name failures, this one logs a Debug
    // "Error at: " line.
    EXPECT_EQ(control->getMonitorSettings(failed), kVoFailure);
    EXPECT_TRUE(failed.KZQPriority.isSet);  // filled before the failure
    EXPECT_FALSE(failed.KeyLock.isSet);
    EXPECT_NE(LogText().find("[Debug]\tError at: "), std::string::npos);
}

// ---- Vocabulary ----

TEST(DeviceVocabularyTest, PresetTablesMatchWholeNamesOnly) {
    // Each name maps to a colour temperature, gamma and gamut index, matched as a whole string. An
    // unknown name gives 0, so lowercase "srgb" or a trailing space gives 0 in all three. Some
    // names have only one of the three.
    struct Case {
        const char* name;
        int temperature, gamma, gamut;
    } cases[] = {
        {"Adobe RGB", 0x1000FFD0, 256, 2}, {"sRGB", 0x1000FFD1, 257, 3},    {"EBU", 0x1000FFD2, 258, 4},
        {"REC709", 0x1000FFD3, 259, 5},    {"SMPTE-C", 0x1000FFD5, 261, 7}, {"DCI", 0x1000FFD6, 262, 8},
        {"REC1886", 0x1000FFD4, 260, 6},   {"Native", 0x10000000, 0, 1},    {"User", 0x1000FFFD, 254, 0},
        {"Standard", 0x1000FFFE, 253, 0},  {"REC2020", 0x1000FFD7, 264, 9}, {"D50", 0x1000FFD8, 0, 0},
        {"D65", 0x1000FFD9, 0, 0},         {"D65_CRT", 0x1000FFDA, 0, 0},   {"Paper", 0, 263, 0},
        {"HLG", 0, 273, 0},                {"srgb", 0, 0, 0},               {"sRGB ", 0, 0, 0},
        {"", 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ColorTemperatureNameToIndex(c.name), c.temperature) << c.name;
        // An empty clipping lets the name alone decide the gamma.
        EXPECT_EQ(GammaNameToIndex(c.name, ""), c.gamma) << c.name;
        EXPECT_EQ(GamutNameToIndex(c.name), c.gamut) << c.name;
    }
    // For PQ the clipping picks the gamma, and an unknown or missing clipping gives 0. HLG_On
    // gives HLG's own 273, and for sRGB the clipping is ignored.
    struct Clip {
        const char* name;
        const char* clipping;
        int gamma;
    } clips[] = {{"PQ", "PQ_300", 268},  {"PQ", "PQ_500", 269}, {"PQ", "PQ_1000", 270}, {"PQ", "PQ_4000", 271},
                 {"PQ", "PQ_10000", 272}, {"PQ", "PQ_200", 0},  {"PQ", "", 0},           {"HLG", "HLG_On", 273},
                 {"sRGB", "PQ_300", 257}};
    for (const Clip& c : clips) EXPECT_EQ(GammaNameToIndex(c.name, c.clipping), c.gamma) << c.name << c.clipping;
}

TEST(DeviceVocabularyTest, GammaIndexGivesTheDecimalValues) {
    const double expected[] = {1.4, 1.5, 1.6, 1.7, 1.8, 1.9, 2.0, 2.1, 2.2, 2.3, 2.4, 2.5, 2.6, 2.7, 2.8, 2.9, 3.0};
    // Compared exactly, so each result must equal the double literal: index 9 gives 2.2.
    for (int i = 1; i <= 17; ++i) EXPECT_EQ(GammaIndexToValue(i), expected[i - 1]) << i;
    // Indexes outside 1 to 17 give 0.0.
    for (int i : {0, 18, -1}) EXPECT_EQ(GammaIndexToValue(i), 0.0);
}

TEST(DeviceVocabularyTest, SelfTargetFlagsPackAndUnpack) {
    // Flag 0 sets bit 0 and flag 10 sets bit 15, giving 0x8001. Flag 2 holds 2, not 1, and sets
    // nothing.
    EXPECT_EQ(PackSelfTargetEnable({1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1}), 0x8001);
    // Flag 9 sets bit 9 (0x0200); the 1s at positions 11 and 12 lie past the eleven flags and are
    // ignored.
    EXPECT_EQ(PackSelfTargetEnable({0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1}), 0x0200);
    std::vector<int> flags(11, 0);
    // Unpacking 0x8001 writes 1 at flags 0 and 10; the rest keep their starting 0.
    UnpackSelfTargetEnable(0x8001, flags);
    EXPECT_EQ(flags, (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
    flags.assign(11, 5);
    UnpackSelfTargetEnable(0x0000, flags);
    EXPECT_EQ(flags, std::vector<int>(11, 5));  // never cleared
}

// Both lists compare whole names: PX3304A and px3304 are in neither. KV models are mode-data
// models only, and KV1101 is in neither list.
TEST(DeviceVocabularyTest, ModelListsCompareWholeNames) {
    struct Case {
        const char* product;
        bool modeData, dataFlag;
    } cases[] = {
        {"PX3304", true, true},    {"PX3302", true, true},    {"PX3305", true, true},   {"PX3306", true, true},
        {"PX3307S", true, true},   {"PX3308X", true, true},   {"KV1105", true, false},  {"KV1104", true, false},
        {"KV1104-Z", true, false}, {"KV1106S", true, false},  {"KV1107R", true, false}, {"KV1101", false, false},
        {"PX3304A", false, false}, {"px3304", false, false},  {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsModeDataModel(c.product), c.modeData) << c.product;
        EXPECT_EQ(IsDataFlagModel(c.product), c.dataFlag) << c.product;
    }
}

TEST_F(DeviceFactsTest, CurrentColorModeIndexOnBothInterfaces) {
    Add(Preset::SelfCalibrationV5, "S1", "PX3306");
    Add(Preset::SelfCalibrationG5, "S2", "PX3301");
    Edit("S1", "PX3306", [](lxsim::Monitor& m) { m.currentMode = 4; });
    unsigned index = 99;
    // The free function finds the monitor by serial and product. On the mode interface, mode 4
    // gives index 4.
    EXPECT_EQ(GetCurrentColorModeIndex("S1", "PX3306", index), 0);
    EXPECT_EQ(index, 4u);
    // A positive library status still gives 0.
    lxsim::World::failNext("VoCtrlGetFineContrast", 3);
    // A positive status from the code read still returns 0; the second call shows the index then
    // comes out as 1, the position of code 4.
    EXPECT_EQ(GetCurrentColorModeIndex("S2", "PX3301", index), 0);
    EXPECT_EQ(GetCurrentColorModeIndex("S2", "PX3301", index), 0);
    EXPECT_EQ(index, 1u);
    // A code the list does not hold gives the length of the list (here the list ends at once).
    lxsim::World::failNext("VoCtrlEnumFineContrast", kVoFailure, 1);
    // With the list empty, the current code is not in it, so the index is the length, 0.
    EXPECT_EQ(GetCurrentColorModeIndex("S2", "PX3301", index), 0);
    EXPECT_EQ(index, 0u);
    lxsim::World::failNext("VoCtrlGetFineContrast", kVoFailure);
    // Preset to a value no read gives, so an unchanged 42 shows the failed read wrote nothing.
    index = 42;
    EXPECT_EQ(GetCurrentColorModeIndex("S2", "PX3301", index), kVoFailure);
    EXPECT_EQ(index, 42u);
}

}  // namespace
}  // namespace lxtest
