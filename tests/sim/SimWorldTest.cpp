// The simulated monitor-control library: list and identity, status conventions, failure
// injection and the journal, the adjustment-data store and the XML configuration.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <iterator>
#include <thread>
#include <fstream>
#include <string>
#include <vector>

#include "TempDir.h"
#include "karto2.h"
#include "lxsim/Control.h"
#include "voctl.h"

using lxsim::Preset;
using lxsim::World;

namespace {

// Every test starts from an empty world holding one SelfCalibrationG5 and one SelfCalibrationV5
// monitor. Neither is listed until a test calls find.
class SimWorld : public ::testing::Test {
protected:
    void SetUp() override {
        World::reset();
        World::addMonitor(Preset::SelfCalibrationG5, "G5000001", "PX3301");
        World::addMonitor(Preset::SelfCalibrationV5, "V5000001", "PX3306");
    }
    void TearDown() override { World::reset(); }

    // Returns the list built by the last find as "product/serial" strings, in list order. An index
    // whose lookup fails is skipped rather than ending the loop.
    static std::vector<std::string> Listed() {
        std::vector<std::string> out;
        for (int i = 0; i < VoCtrlGetNumMonitors(); ++i) {
            char serial[VOCTL_SERIAL_SIZE] = {}, product[VOCTL_PRODUCT_SIZE] = {};
            if (VoCtrlGetSerialProduct(i, serial, product) >= 0) out.push_back(std::string(product) + "/" + serial);
        }
        return out;
    }
};

TEST_F(SimWorld, FindListsTheConnectedSetAtEachFind) {
    EXPECT_EQ(VoCtrlGetNumMonitors(), 0);  // nothing before the first find
    // Find returns how many connected monitors it listed, in the order they were added.
    ASSERT_EQ(VoCtrlFind(0, 0), 2);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"PX3301/G5000001", "PX3306/V5000001"}));

    // Disconnecting changes the world but not the list. Calls address a monitor by identity, so
    // they fail at once while the count stays at 2 until the next find.
    World::disconnect("G5000001", "PX3301");
    EXPECT_EQ(VoCtrlGetNumMonitors(), 2);  // the list is the last find's
    int mode = -1;
    EXPECT_EQ(VoCtrlGetFineContrast("G5000001", "PX3301", &mode), VOCTL_E_FAIL);  // but the monitor is gone
    ASSERT_EQ(VoCtrlFind(0, 0), 1);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"PX3306/V5000001"}));

    // A monitor reconnected or added after a find cannot be reached by calls until a find lists
    // it. After that, the UnsupportSelf preset answers 10 modes.
    World::connect("G5000001", "PX3301");
    World::addMonitor(Preset::UnsupportSelf, "U0000001", "PX3302");
    EXPECT_EQ(VoCtrlGetModeCount("U0000001", "PX3302"), 0);  // not listed by the last find
    ASSERT_EQ(VoCtrlFind(0, 0), 3);
    EXPECT_EQ(VoCtrlGetModeCount("U0000001", "PX3302"), 10);

    char serial[VOCTL_SERIAL_SIZE], product[VOCTL_PRODUCT_SIZE];
    // An index must lie in [0, count): with 3 listed, -1, 3 and 1000 all fail. A null output
    // buffer also fails.
    for (int bad : {-1, 3, 1000}) EXPECT_EQ(VoCtrlGetSerialProduct(bad, serial, product), VOCTL_E_FAIL) << bad;
    EXPECT_EQ(VoCtrlGetSerialProduct(0, nullptr, product), VOCTL_E_FAIL);

    // Release empties the list. Calls for a formerly listed identity then answer 0, as for an
    // unknown monitor.
    VoCtrlRelease();
    VoCtrlRelease();  // idempotent
    EXPECT_EQ(VoCtrlGetNumMonitors(), 0);
    EXPECT_EQ(VoCtrlSupportedSelfCalibration("G5000001", "PX3301"), 0);
}

// Calls find their monitor by serial and product together, whatever happened to the list since:
// a monitor removed before others, an identity changed by an edit, an identity added again,
// a configuration that replaces the set.
TEST_F(SimWorld, CallsFindTheirMonitorByIdentityAfterTheListChanges) {
    // True only when the identity is listed and its preset answers a positive fine-contrast count.
    auto answers = [](const std::string& serial, const std::string& product) {
        return VoCtrlGetFineContrastCount(serial.c_str(), product.c_str()) > 0;
    };
    // 32 monitors: one product under many serials, and one serial under two products.
    for (int i = 2; i < 32; ++i)
        World::addMonitor(i % 2 ? Preset::SelfCalibrationV5 : Preset::SelfCalibrationG5, "S" + std::to_string(i),
                          i < 31 ? "PX3301" : "PX3306");
    // S30 now exists twice: under PX3301 from the loop (i=30) and under PX3306 here. The count is
    // 2 fixture monitors plus 30 from the loop plus this one, which makes 33.
    World::addMonitor(Preset::SelfCalibrationG5, "S30", "PX3306");
    ASSERT_EQ(VoCtrlFind(0, 0), 33);
    for (int i = 2; i < 31; ++i) EXPECT_TRUE(answers("S" + std::to_string(i), "PX3301")) << i;
    EXPECT_TRUE(answers("S30", "PX3306"));
    EXPECT_TRUE(answers("S31", "PX3306"));
    // S31 exists only under PX3306 and S2 only under PX3301, so a serial alone never finds a
    // monitor.
    EXPECT_FALSE(answers("S31", "PX3301"));
    EXPECT_FALSE(answers("S2", "PX3306"));

    // The entry is removed from the middle of the list. Entries on either side of it, and S30
    // under both products, must still answer.
    World::removeMonitor("S10", "PX3301");
    World::removeMonitor("S10", "PX3301");  // gone already: nothing else goes
    EXPECT_FALSE(answers("S10", "PX3301"));
    for (int i : {2, 9, 11, 30}) EXPECT_TRUE(answers("S" + std::to_string(i), "PX3301")) << i;
    EXPECT_TRUE(answers("S30", "PX3306"));
    EXPECT_TRUE(answers("G5000001", "PX3301"));

    // The edit changes the identity itself. The next find lists 32 monitors (33 minus S10), and
    // only the new identity answers.
    ASSERT_TRUE(World::edit("S20", "PX3301", [](lxsim::Monitor& m) { m.serial = "S20-renamed"; }));
    ASSERT_EQ(VoCtrlFind(0, 0), 32);
    EXPECT_FALSE(answers("S20", "PX3301"));
    EXPECT_TRUE(answers("S20-renamed", "PX3301"));
    EXPECT_TRUE(answers("S21", "PX3301"));
    lxsim::Monitor seen;
    ASSERT_TRUE(World::monitor("S20-renamed", "PX3301", &seen));
    EXPECT_EQ(seen.serial, "S20-renamed");

    // Added again under an identity it holds: replaced, not listed twice.
    World::addMonitor(Preset::UnsupportSelf, "S21", "PX3301");
    // Adding S21/PX3301 again replaces its entry, so the count stays at 32 and the stored preset
    // is the new one.
    ASSERT_EQ(VoCtrlFind(0, 0), 32);
    ASSERT_TRUE(World::monitor("S21", "PX3301", &seen));
    EXPECT_EQ(seen.preset, Preset::UnsupportSelf);

    std::string error;
    // A loaded configuration replaces the whole set, fixture monitors included. S2 now exists only
    // under PX3306.
    ASSERT_TRUE(World::loadConfigText(
        "<LxSim><Monitor preset=\"SelfCalibrationG5\" serial=\"S2\" product=\"PX3306\"/></LxSim>", &error))
        << error;
    ASSERT_EQ(VoCtrlFind(0, 0), 1);
    EXPECT_TRUE(answers("S2", "PX3306"));
    EXPECT_FALSE(answers("S2", "PX3301"));
    EXPECT_FALSE(World::monitor("G5000001", "PX3301", nullptr));
}

TEST_F(SimWorld, StatusConventionsPerCallKind) {
    VoCtrlFind(0, 0);
    int value = -1;
    // Unknown identity: status calls fail, counts and truths answer 0.
    EXPECT_EQ(VoCtrlGetKeyLockState("nobody", "PX3301", &value), VOCTL_E_FAIL);
    // A null serial and product give the same failure as an unknown identity.
    EXPECT_EQ(VoCtrlGetKeyLockState(nullptr, nullptr, &value), VOCTL_E_FAIL);
    EXPECT_EQ(VoCtrlGetFineContrastCount("nobody", "PX3301"), 0);
    EXPECT_EQ(VoCtrlSupportedMode("nobody", "PX3301"), 0);
    EXPECT_EQ(VoCtrlGetCurrentSelfCalTargetV5("nobody", "PX3301"), 0);
    // An operation of the other interface or an absent capability: not supported.
    EXPECT_EQ(VoCtrlGetMode("G5000001", "PX3301", &value), VOCTL_E_NOT_SUPPORTED);
    EXPECT_EQ(VoCtrlGetFineContrast("V5000001", "PX3306", &value), VOCTL_E_NOT_SUPPORTED);
    EXPECT_EQ(VoCtrlGetCurrentCalibrationFC("G5000001", "PX3301", &value), VOCTL_E_NOT_SUPPORTED);
    // Capabilities of the presets as the factory reads them.
    EXPECT_NE(VoCtrlSupportedSelfCalibration("G5000001", "PX3301"), 0);
    // The G5 preset reports self-calibration but not the mode interface, with one self index and
    // no self targets.
    EXPECT_EQ(VoCtrlSupportedMode("G5000001", "PX3301"), 0);
    EXPECT_EQ(VoCtrlGetSelfIndexCount("G5000001", "PX3301"), 1);
    EXPECT_EQ(VoCtrlGetSelfTargetCount("G5000001", "PX3301"), 0);
    EXPECT_NE(VoCtrlSupportedSelfCalibrationV5("V5000001", "PX3306"), 0);
    EXPECT_EQ(VoCtrlGetSelfCalLUTSize("V5000001", "PX3306"), 1024);
    int flags = 0;
    // The sensor query returns nonzero and writes the preset's flag value.
    EXPECT_NE(VoCtrlHasSensor("G5000001", "PX3301", &flags), 0);
    EXPECT_EQ(flags, 0x02);

    // A monitor switched off answers its power and capabilities, and fails the rest.
    World::setPower("G5000001", "PX3301", false);
    int power = -1;
    EXPECT_EQ(VoCtrlGetPower("G5000001", "PX3301", &power), VOCTL_OK);
    EXPECT_EQ(power, 0);
    // Capability queries answer from the preset even while the monitor is off, whereas usage time
    // needs it on.
    EXPECT_NE(VoCtrlSupportedSelfCalibration("G5000001", "PX3301"), 0);
    EXPECT_EQ(VoCtrlGetUsageTime("G5000001", "PX3301", &value), VOCTL_E_FAIL);
}

TEST_F(SimWorld, FineContrastListNamesAndSkipTable) {
    VoCtrlFind(0, 0);
    const char* s = "G5000001";
    const char* p = "PX3301";
    std::vector<int> codes;
    int code = -1;
    // Enumeration stops at the first negative status, so codes collects the stored list in order.
    for (int i = 0; VoCtrlEnumFineContrast(s, p, i, &code) >= 0; ++i) codes.push_back(code);
    EXPECT_EQ(codes, (std::vector<int>{32, 4, 19, 18, 20, 21, 34, 28, 29, 30}));
    EXPECT_EQ(VoCtrlGetFineContrastCount(s, p), 10);
    // A code not in the list (-1) is refused. A listed code (29) is stored and read back.
    EXPECT_EQ(VoCtrlSetFineContrast(s, p, -1), VOCTL_E_FAIL);
    ASSERT_EQ(VoCtrlSetFineContrast(s, p, 29), VOCTL_OK);
    ASSERT_EQ(VoCtrlGetFineContrast(s, p, &code), VOCTL_OK);
    EXPECT_EQ(code, 29);

    // The reported name size includes the terminator. A name of size-1 characters fits, and one
    // more character is refused.
    const int size = VoCtrlGetFineContrastNameSize(s, p);
    ASSERT_GT(size, 0);
    // The buffer is pre-filled with 'x', so STREQ passing shows the call wrote its own terminator.
    std::vector<char> name(static_cast<size_t>(size), 'x');
    ASSERT_EQ(VoCtrlGetFineContrastName(s, p, 32, name.data(), size), VOCTL_OK);
    EXPECT_STREQ(name.data(), "Adobe\x01RGB");
    EXPECT_EQ(VoCtrlGetFineContrastName(s, p, 32, name.data(), 4), VOCTL_E_FAIL);  // buffer too small
    const std::string longest(static_cast<size_t>(size - 1), 'n');
    EXPECT_EQ(VoCtrlSetFineContrastName(s, p, 4, longest.c_str()), VOCTL_OK);
    EXPECT_EQ(VoCtrlSetFineContrastName(s, p, 4, (longest + "n").c_str()), VOCTL_E_FAIL);

    // Mode-interface monitors answer the fine-contrast count with their mode count.
    EXPECT_EQ(VoCtrlGetFineContrastCount("V5000001", "PX3306"), VoCtrlGetModeCount("V5000001", "PX3306"));

    // The skip table must be exactly input-port rows by fine-contrast columns, passed as an array
    // of row pointers.
    const int rows = VoCtrlGetSupportedInputPortCount(s, p), cols = VoCtrlGetFineContrastCount(s, p);
    std::vector<std::vector<int>> table(static_cast<size_t>(rows), std::vector<int>(static_cast<size_t>(cols), 0));
    std::vector<int*> ptrs;
    for (auto& r : table) ptrs.push_back(r.data());
    table[1][3] = 1;
    // One cell is marked and stored, then cleared locally, so reading it back as 1 proves the
    // value came from the monitor.
    ASSERT_EQ(VoCtrlSetModeSkipAll(s, p, ptrs.data(), rows, cols), VOCTL_OK);
    // A table one column short is refused.
    EXPECT_EQ(VoCtrlSetModeSkipAll(s, p, ptrs.data(), rows, cols - 1), VOCTL_E_FAIL);  // wrong shape
    table[1][3] = 0;
    ASSERT_EQ(VoCtrlGetModeSkipAll(s, p, ptrs.data(), rows, cols), VOCTL_OK);
    EXPECT_EQ(table[1][3], 1);
}

TEST_F(SimWorld, ReportFactsFirmwarePortsAndSelfCalibrationLock) {
    VoCtrlFind(0, 0);
    const char* s = "G5000001";
    const char* p = "PX3301";
    // The preset holds three firmware records, which the string call joins into one text with
    // dashes.
    const int n = VoCtrlGetOSDDisplayFirmwareVersionsCount(s, p);
    ASSERT_EQ(n, 3);
    std::vector<VoFirmwareRecord> recs(static_cast<size_t>(n));
    ASSERT_EQ(VoCtrlGetOSDDisplayFirmwareVersions(s, p, recs.data(), n), VOCTL_OK);
    const int size = VoCtrlGetOSDDisplayFirmwareVersionsStringSize(n);
    std::vector<char> text(static_cast<size_t>(size));
    ASSERT_EQ(VoCtrlGetOSDDisplayFirmwareVersionsString(recs.data(), n, text.data(), size), VOCTL_OK);
    EXPECT_STREQ(text.data(), "1.02-2.10-3.0");
    // A zeroed record cannot be formatted and makes the string call fail.
    VoFirmwareRecord junk{};
    EXPECT_EQ(VoCtrlGetOSDDisplayFirmwareVersionsString(&junk, 1, text.data(), size), VOCTL_E_FAIL);

    // The edit replaces the port list. A buffer with room for 1 of its 2 ports is refused rather
    // than filled in part.
    World::edit(s, p, [](lxsim::Monitor& m) { m.inputPorts = {3, 7}; });
    int ports[2] = {};
    ASSERT_EQ(VoCtrlGetInputPortCount(s, p), 2);
    EXPECT_EQ(VoCtrlGetInputPorts(s, p, ports, 1), VOCTL_E_FAIL);
    ASSERT_EQ(VoCtrlGetInputPorts(s, p, ports, 2), VOCTL_OK);
    EXPECT_EQ(ports[1], 7);

    EXPECT_EQ(VoCtrlLockSelfCalibration(s, p, 2, 2), VOCTL_OK);
    EXPECT_EQ(VoCtrlLockSelfCalibration(s, p, 3, 2), VOCTL_E_FAIL);  // another owner
    EXPECT_EQ(VoCtrlUnlockSelfCalibration(s, p, 2), VOCTL_OK);
    EXPECT_EQ(VoCtrlUnlockSelfCalibration(s, p, 2), VOCTL_E_FAIL);  // not held any more
    // Holding the lock from the world side makes even the earlier owner's lock call fail. Setting
    // and reading the state still work.
    World::holdSelfCalibrationLock(s, p, true);
    EXPECT_EQ(VoCtrlLockSelfCalibration(s, p, 2, 2), VOCTL_E_FAIL);
    EXPECT_EQ(VoCtrlSetSelfCalibrationState(s, p, 1), VOCTL_OK);
    int running = 0;
    ASSERT_EQ(VoCtrlGetSelfCalibrationState(s, p, &running), VOCTL_OK);
    EXPECT_EQ(running, 1);
    const VoDateTime bad{2024, 13, 1, 0, 0};
    // A clock time with an invalid field is refused.
    EXPECT_EQ(VoCtrlSetSelfCalibrationClockTime(s, p, &bad), VOCTL_E_FAIL);
}

TEST_F(SimWorld, AdjustmentStoreEnforcesBlockSizes) {
    VoCtrlFind(0, 0);
    const char* s = "V5000001";
    const char* p = "PX3306";
    unsigned blockSize = 0, blockCount = 0;
    // The store reports its block size and count. At least two blocks are needed for the block-1
    // cases below.
    ASSERT_EQ(VoCtrlFSGetCalDataSize(s, p, &blockSize, &blockCount), VOCTL_OK);
    ASSERT_GT(blockCount, 1u);
    // The buffer is one byte longer than a block and filled with 0xAB, so full, partial and
    // overlong writes all draw on it.
    std::vector<unsigned char> data(blockSize + 1, 0xAB);
    // Key lock 2 is set before the writes, so each recorded write carries the key lock in force at
    // that time.
    World::setKeyLock(s, p, 2);
    // A full block and a 3-byte prefix succeed. One byte over the block size, a negative index and
    // an index equal to blockCount each fail.
    struct Case { int block; unsigned length; int32_t status; } cases[] = {
        {0, blockSize, VOCTL_OK},
        {1, 3, VOCTL_OK},
        {0, blockSize + 1, VOCTL_E_FAIL},
        {-1, 1, VOCTL_E_FAIL},
        {static_cast<int>(blockCount), 1, VOCTL_E_FAIL},
    };
    for (const auto& c : cases) EXPECT_EQ(VoCtrlFSSetCalDataData(s, p, c.block, data.data(), c.length), c.status) << c.block;
    std::vector<unsigned char> back(blockSize, 0);
    ASSERT_EQ(VoCtrlFSGetCalDataData(s, p, 1, back.data(), blockSize), VOCTL_OK);
    EXPECT_EQ(back[2], 0xAB);
    EXPECT_EQ(back[3], 0x00);  // only the first three bytes were written
    // Reads keep the same size limit as writes.
    EXPECT_EQ(VoCtrlFSGetCalDataData(s, p, 1, back.data(), blockSize + 1), VOCTL_E_FAIL);
    lxsim::Monitor m;
    ASSERT_TRUE(World::monitor(s, p, &m));
    // Only the two successful writes are recorded, and failed writes leave no entry.
    ASSERT_EQ(m.store.writes.size(), 2u);
    EXPECT_EQ(m.store.writes[0].keyLock, 2);

    // With no blocks the store counts as unsupported, not as empty.
    World::edit(s, p, [](lxsim::Monitor& mm) { mm.store.blocks.clear(); });
    EXPECT_EQ(VoCtrlFSGetCalDataSize(s, p, &blockSize, &blockCount), VOCTL_E_NOT_SUPPORTED);
}

TEST_F(SimWorld, InjectedFailuresAndTheJournal) {
    // The next two finds return the injected 0 without listing anything, and the third reaches the
    // real find.
    World::failNext("VoCtrlFind", 0, 2);
    EXPECT_EQ(VoCtrlFind(0, 0), 0);
    EXPECT_EQ(VoCtrlFind(0, 0), 0);
    EXPECT_EQ(VoCtrlFind(0, 0), 2);

    int value = 0;
    // Limited to one serial, the injected status hits only that monitor's next call and is used up
    // by it.
    World::failNext("VoCtrlGetKeyLockState", static_cast<int32_t>(0x80000123), 1, "V5000001");
    EXPECT_EQ(VoCtrlGetKeyLockState("G5000001", "PX3301", &value), VOCTL_OK);  // other monitor untouched
    EXPECT_EQ(VoCtrlGetKeyLockState("V5000001", "PX3306", &value), static_cast<int32_t>(0x80000123));
    EXPECT_EQ(VoCtrlGetKeyLockState("V5000001", "PX3306", &value), VOCTL_OK);

    // A lasting failure stays until clearFailures. A count call under failure answers 0 rather
    // than the status.
    World::failAlways("VoCtrlGetModeCount", VOCTL_E_FAIL);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(VoCtrlGetModeCount("V5000001", "PX3306"), 0);
    World::clearFailures();
    EXPECT_EQ(VoCtrlGetModeCount("V5000001", "PX3306"), 10);
    World::failNext("VoCtrlSave", VOCTL_S_INFO);  // a success with information is passed through
    EXPECT_EQ(VoCtrlSave("V5000001", "PX3306", 1), VOCTL_S_INFO);

    // The journal is cleared so only the next two calls appear. Each entry holds the function,
    // identity, argument text and a time that never decreases.
    World::clearJournal();
    VoCtrlSetMode("V5000001", "PX3306", 3);
    VoCtrlSave("V5000001", "PX3306", 1);
    auto calls = World::journal();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].function, "VoCtrlSetMode");
    EXPECT_EQ(calls[0].serial, "V5000001");
    EXPECT_EQ(calls[0].product, "PX3306");
    EXPECT_EQ(calls[0].args, "3");
    EXPECT_EQ(calls[1].function, "VoCtrlSave");
    EXPECT_LE(calls[0].when, calls[1].when);
    lxsim::Monitor m;
    ASSERT_TRUE(World::monitor("V5000001", "PX3306", &m));
    EXPECT_EQ(m.currentMode, 3);
    // Two saves with argument 1 were made, but only the real one counts.
    EXPECT_EQ(m.saves[1], 1);  // the injected call did not commit
}

TEST_F(SimWorld, ConcurrentFindsAndReadsStayConsistent) {
    std::vector<std::thread> threads;
    std::atomic<int> bad{0};
    // Odd threads release and find while even threads read the count and the first entry. A reader
    // may only see 0 (just released) or 2, never a list half built.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i) {
                if (t % 2) {
                    VoCtrlRelease();
                    // Another finder may release in between, but find rebuilds the full list, so
                    // any count other than 2 counts as bad.
                    if (VoCtrlFind(0, 0) != 2) ++bad;
                } else {
                    char serial[VOCTL_SERIAL_SIZE], product[VOCTL_PRODUCT_SIZE];
                    const int n = VoCtrlGetNumMonitors();
                    if (n != 0 && n != 2) ++bad;
                    VoCtrlGetSerialProduct(0, serial, product);
                }
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(bad.load(), 0);
}

// ---- XML configuration ------------------------------------------------------------------

const char* kConfig = R"(<LxSim>
  <Monitor preset="SelfCorrectionFlat" serial="SC000001" product="PX3305" keyLock="10" usageHours="4321">
    <Supported name="KZQPriority" value="0"/>
    <Supported name="BrightRegulator"/>
    <InputPorts>4 5 6</InputPorts>
    <Firmware>9.9-8.8-7.7</Firmware>
    <Signal range="2" first="5" transfer="3"/>
  </Monitor>
  <Monitor preset="SelfCalibrationG5" serial="G5000009" product="PX3301" connected="0" blockSize="100" blockCount="2">
    <Modes><Mode code="4" name="s\x01RGB"/><Mode code="28" name="CAL" flavour="2"/></Modes>
  </Monitor>
  <Screen monitorSerial="SC000001" monitorProduct="PX3305" width="2560" height="1440"/>
</LxSim>
)";

TEST_F(SimWorld, XmlConfigurationDescribesEveryField) {
    lxtest::TempDir dir("lxsim");
    const auto path = dir / "world.xml";
    // The configuration is written to a file because loadConfig reads from a path.
    std::ofstream(path) << kConfig;
    std::string error;
    ASSERT_TRUE(World::loadConfig(path.string(), &error)) << error;
    // G5000009 has connected="0", so find lists only SC000001.
    ASSERT_EQ(VoCtrlFind(0, 0), 1);
    const char* s = "SC000001";
    const char* p = "PX3305";
    int value = 0;
    // Supported with value="0" turns a capability off, and without a value it turns it on.
    EXPECT_EQ(VoCtrlSupportedKZQPriority(s, p), 0);
    EXPECT_NE(VoCtrlSupportedBrightRegulator(s, p), 0);
    EXPECT_NE(VoCtrlSupportedSelfCorrection(s, p), 0);
    ASSERT_EQ(VoCtrlGetKeyLockState(s, p, &value), VOCTL_OK);
    EXPECT_EQ(value, 10);
    ASSERT_EQ(VoCtrlGetUsageTime(s, p, &value), VOCTL_OK);
    EXPECT_EQ(value, 4321);
    EXPECT_EQ(VoCtrlGetInputPortCount(s, p), 3);
    unsigned char frame[VOCTL_SIGNAL_INFO_SIZE];
    ASSERT_EQ(VoCtrlGetSignalInfoFrame(s, p, frame, sizeof frame), VOCTL_OK);
    int32_t transfer = 0;
    std::memcpy(&transfer, frame + 20, 4);
    EXPECT_EQ(transfer, 3);

    // Connecting it and finding again lists the second monitor. Its two configured modes become
    // its fine-contrast list, and blockSize and blockCount size its store.
    World::connect("G5000009", "PX3301");
    ASSERT_EQ(VoCtrlFind(0, 0), 2);
    EXPECT_EQ(VoCtrlGetFineContrastCount("G5000009", "PX3301"), 2);
    char name[33];
    ASSERT_EQ(VoCtrlGetFineContrastName("G5000009", "PX3301", 4, name, sizeof name), VOCTL_OK);
    EXPECT_STREQ(name, "s\x01RGB");
    unsigned blockSize = 0, blockCount = 0;
    ASSERT_EQ(VoCtrlFSGetCalDataSize("G5000009", "PX3301", &blockSize, &blockCount), VOCTL_OK);
    EXPECT_EQ(blockSize, 100u);
    EXPECT_EQ(blockCount, 2u);
}

TEST_F(SimWorld, BrokenConfigurationKeepsTheWorldWithAClearError) {
    lxtest::TempDir dir("lxsim");
    // Each broken file must give an error containing its fault word: malformed XML, the wrong
    // root, an unknown preset, a refused serial, a wrongly cased attribute, a non-integer value
    // and an unknown element.
    struct Case { const char* xml; const char* why; } cases[] = {
        {"<LxSim><Monitor preset=", "not well-formed"},
        {"<Other/>", "root element"},
        {"<LxSim><Monitor preset=\"Nope\" serial=\"1\" product=\"P\"/></LxSim>", "preset"},
        {"<LxSim><Monitor preset=\"UnsupportSelf\" serial=\"123456789\" product=\"P\"/></LxSim>", "serial"},
        {"<LxSim><Monitor preset=\"UnsupportSelf\" serial=\"1\" product=\"P\" keylock=\"1\"/></LxSim>", "unknown attribute keylock"},
        {"<LxSim><Monitor preset=\"UnsupportSelf\" serial=\"1\" product=\"P\" keyLock=\"x\"/></LxSim>", "not an integer"},
        {"<LxSim><Monitr/></LxSim>", "unknown element Monitr"},
    };
    for (const auto& c : cases) {
        const auto path = dir / "bad.xml";
        std::ofstream(path) << c.xml;
        std::string error;
        EXPECT_FALSE(World::loadConfig(path.string(), &error)) << c.xml;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
        // After each failed load, the fixture's two monitors are still found.
        EXPECT_EQ(VoCtrlFind(0, 0), 2) << c.xml;  // the earlier world is kept
    }
    std::string error;
    // A path that cannot be opened fails with its own message.
    EXPECT_FALSE(World::loadConfig((dir / "missing.xml").string(), &error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);
}

TEST_F(SimWorld, ChangedConfigurationIsReloadedByFind) {
    lxtest::TempDir dir("lxsim");
    const auto path = dir / "world.xml";
    std::ofstream(path) << "<LxSim><Monitor preset=\"UnsupportSelf\" serial=\"A\" product=\"PX3302\"/></LxSim>";
    ASSERT_TRUE(World::loadConfig(path.string()));
    EXPECT_EQ(VoCtrlFind(0, 0), 1);
    {
        // The inner scope closes the stream so the new text is in the file before find reads it.
        std::ofstream out(path);
        out << "<LxSim><Monitor preset=\"UnsupportSelf\" serial=\"A\" product=\"PX3302\"/>"
               "<Monitor preset=\"KVFlatMulti\" serial=\"B\" product=\"KV1104\"/></LxSim>";
    }
    // Find notices the changed file and reloads it, so the second monitor appears without another
    // loadConfig call.
    EXPECT_EQ(VoCtrlFind(0, 0), 2);
}

// A changed file read by the screen search keeps listed the monitors it still holds; the one
// that left is no longer listed, and a new one waits for the next search.
TEST_F(SimWorld, ReloadKeepsTheListedMonitorsThatStay) {
    lxtest::TempDir dir("lxsim");
    const auto path = dir / "world.xml";
    std::ofstream(path) << "<LxSim><Monitor preset=\"UnsupportSelf\" serial=\"A\" product=\"PX3302\"/>"
                           "<Monitor preset=\"KVFlatMulti\" serial=\"B\" product=\"KV1104\"/></LxSim>";
    ASSERT_TRUE(World::loadConfig(path.string()));
    ASSERT_EQ(VoCtrlFind(0, 0), 2);
    {
        std::ofstream out(path);
        out << "<LxSim><Monitor preset=\"UnsupportSelf\" serial=\"A\" product=\"PX3302\"/>"
               "<Monitor preset=\"KVFlatSingle\" serial=\"C\" product=\"KV1101\"/>"
               "<Screen monitorSerial=\"A\" monitorProduct=\"PX3302\" width=\"800\" height=\"600\"/></LxSim>";
    }
    // The screen search rereads the changed file. A stays listed, B leaves the list, and C waits
    // until the next VoCtrlFind lists both A and C.
    EXPECT_NE(MiFindScreens(), 0);
    ASSERT_EQ(VoCtrlGetNumMonitors(), 1);
    char serial[VOCTL_SERIAL_SIZE], product[VOCTL_PRODUCT_SIZE];
    ASSERT_EQ(VoCtrlGetSerialProduct(0, serial, product), VOCTL_OK);
    EXPECT_STREQ(serial, "A");
    EXPECT_EQ(VoCtrlFind(0, 0), 2);
}

TEST(SimEnvironment, ConfigurationAndTraceFromTheEnvironment) {
    lxtest::TempDir dir("lxsim");
    const auto config = dir / "world.xml";
    const auto trace = dir / "trace.txt";
    // Both variables point into the temporary folder, so neither the configuration nor the trace
    // touches shared paths.
    std::ofstream(config) << "<LxSim><Monitor preset=\"KVFlatSingle\" serial=\"K1\" product=\"KV1101\"/></LxSim>";
    // The trace file is opened on the first call of the process, so it is only checked when
    // this test runs first in its process (as ctest runs it).
    lxtest::ScopedEnv env("LX_SIM_CONFIG", config.string());
    lxtest::ScopedEnv traceEnv("LX_SIM_TRACE", trace.string());
    World::reset();
    std::string error;
    ASSERT_TRUE(World::loadConfig(config.string(), &error)) << error;
    EXPECT_EQ(VoCtrlFind(0, 0), 1);
    char serial[VOCTL_SERIAL_SIZE], product[VOCTL_PRODUCT_SIZE];
    ASSERT_EQ(VoCtrlGetSerialProduct(0, serial, product), VOCTL_OK);
    EXPECT_STREQ(product, "KV1101");
    std::ifstream in(trace);
    // When another test opened the trace first, no file exists here and the check is skipped.
    if (in) {
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A trace line holds the function name padded with spaces, followed by its index argument.
        EXPECT_NE(all.find("VoCtrlGetSerialProduct   0"), std::string::npos) << all;
    }
    World::reset();
}

}  // namespace

TEST_F(SimWorld, NativeColoursFromTheConfigurationAndTheirCountRule) {
    std::string error;
    // N0000001 overrides part of the single System record and lists three All records. N0000002
    // only asks for two records.
    ASSERT_TRUE(World::loadConfigText(R"(<LxSim>
      <Monitor preset="SelfCalibrationG5" serial="N0000001" product="PX3301">
        <NativeColours d65CrtX="0.3128" d65CrtY="0.3291">
          <System red="0.64 0.33" white="0.3127 0.329 400"/>
          <All white="0.31 0.32"/>
          <All/>
          <All blue="0.16 0.06"/>
        </NativeColours>
      </Monitor>
      <Monitor preset="SelfCalibrationG5" serial="N0000002" product="PX3301" systemChromaticityAllCount="2"/>
    </LxSim>)", &error)) << error;
    ASSERT_EQ(VoCtrlFind(0, 0), 2);
    VoSystemChromaticity one{};
    ASSERT_EQ(VoCtrlGetSystemChromaticity("N0000001", "PX3301", &one), VOCTL_OK);
    EXPECT_DOUBLE_EQ(one.red.x, 0.64);
    EXPECT_DOUBLE_EQ(one.green.y, 0.7);  // the preset's, untouched
    EXPECT_DOUBLE_EQ(one.white.Y, 400);
    // White given as x, y and Y becomes X = x·Y/y, here 0.3127·400/0.329 ≈ 380.18.
    EXPECT_NEAR(one.white.X, 0.3127 * 400 / 0.329, 1e-9);
    // Three All elements, the empty one included, give three records.
    EXPECT_EQ(VoCtrlGetSystemChromaticityAllCount("N0000001", "PX3301"), 3);
    VoSystemChromaticity all[3] = {};
    // A buffer for 2 records is refused when 3 exist.
    EXPECT_EQ(VoCtrlGetSystemChromaticityAll("N0000001", "PX3301", all, 2), VOCTL_E_FAIL);
    ASSERT_EQ(VoCtrlGetSystemChromaticityAll("N0000001", "PX3301", all, 3), VOCTL_OK);
    EXPECT_DOUBLE_EQ(all[0].white.x, 0.31);
    EXPECT_DOUBLE_EQ(all[0].red.x, 0.64);  // a record starts from the single one
    EXPECT_DOUBLE_EQ(all[2].blue.y, 0.06);
    double x = 0, y = 0;
    ASSERT_EQ(VoCtrlGetD65CRTColor("N0000001", "PX3301", &x, &y), VOCTL_OK);
    EXPECT_DOUBLE_EQ(x, 0.3128);
    EXPECT_DOUBLE_EQ(y, 0.3291);

    // Records beyond the configured list repeat the single record.
    VoSystemChromaticity two[2] = {};
    ASSERT_EQ(VoCtrlGetSystemChromaticityAll("N0000002", "PX3301", two, 2), VOCTL_OK);
    EXPECT_DOUBLE_EQ(two[1].white.x, 0.3127);
    EXPECT_DOUBLE_EQ(two[1].blue.x, 0.15);
    // A null output pointer fails.
    EXPECT_EQ(VoCtrlGetD65CRTColor("N0000002", "PX3301", nullptr, &y), VOCTL_E_FAIL);

    // A red value with one number instead of an x and y pair breaks the load, and the error names
    // the attribute.
    EXPECT_FALSE(World::loadConfigText(R"(<LxSim><Monitor preset="SelfCalibrationG5" serial="N3" product="PX3301">
      <NativeColours><System red="0.64"/></NativeColours></Monitor></LxSim>)", &error));
    EXPECT_NE(error.find("red"), std::string::npos) << error;
}
