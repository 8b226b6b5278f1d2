// The monitor-information document in the monitor's store and in the backup files.
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>

#include <Poco/Crypto/Cipher.h>
#include <Poco/Crypto/CipherFactory.h>
#include <Poco/Crypto/CipherKey.h>

#include "DeviceFixture.h"
#include "device/AdjustmentData.h"
#include "device/ColorVocabulary.h"
#include "device/MonitorControl.h"
#include "device/VoErrorException.h"

namespace lxtest {
namespace {

using lx::orvane::kVoFailure;
using lx::orvane::MonitorInfoCache;
using lx::orvane::device::MonitorControl;
using namespace lx::orvane::device;
using lxsim::Preset;

// A compact document with the given number of colour modes; modes 7.. carry a calibration result.
std::string Document(int modes, const std::string& asset = "A") {
    // Mode names carry an escaped ampersand, so a round trip must hand back the entity text
    // exactly as written. For example, Document(10) holds ten ColorMode entries (0 to 6 Standard,
    // 7 to 9 Calibration) and three results (7, 8 and 9).
    std::string text = "<MonitorInfo Version=\"2\" MinorVersion=\"0\"><UUID>u-1</UUID><MonitorConfiguration>"
                       "<ColorModeSettings Version=\"1\" MinorVersion=\"3\">";
    for (int i = 0; i < modes; ++i)
        text += "<ColorMode><Type>" + std::string(i >= 7 ? "Calibration" : "Standard") + "</Type><Index>" +
                std::to_string(i) + "</Index><Name>Mode &amp; " + std::to_string(i) + "</Name></ColorMode>";
    text += "</ColorModeSettings></MonitorConfiguration><CalibrationModeResult Version=\"2\" MinorVersion=\"0\">";
    for (int i = 7; i < modes; ++i)
        text += "<ColorMode><Type>Calibration</Type><Index>" + std::to_string(i) + "</Index><Name>Result " +
                std::to_string(i) + "</Name></ColorMode>";
    text += "</CalibrationModeResult><AssetInfo><Asset1>" + asset + "</Asset1></AssetInfo></MonitorInfo>";
    return text;
}

class DeviceAdjustmentDataTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        // The cache is keyed by serial and product. Clearing it keeps entries made by earlier
        // tests out of each test's checks.
        MonitorInfoCache().clear();
    }
    // A mode-data model with a store of twelve 8 KiB blocks.
    Poco::SharedPtr<MonitorControl> MultiBlock(const std::string& serial = "S1") {
        Add(Preset::SelfCalibrationV5, serial, "PX3306");
        return MonitorControl::create(serial, "PX3306");
    }
    // A single-block model with one 64 KiB block.
    Poco::SharedPtr<MonitorControl> SingleBlock() {
        Add(Preset::KVFlatSingle, "S1", "KV1101");
        return MonitorControl::create("S1", "KV1101");
    }
    std::filesystem::path BackupFile(int block, const std::string& serial = "S1") const {
        // For example, block 3 of S1 is "PX3306S1Adjustmentdata3": product first, then serial,
        // then the block number. The same order appears in the GetAdjustmentDataPath test further
        // down.
        return backupFolder_ / ("PX3306" + serial + "Adjustmentdata" + std::to_string(block));
    }
    static std::vector<uint8_t> Bytes(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        // A missing file reads as an empty vector.
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
        // Truncation replaces the whole file, so a shortened vector gives a shorter file.
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()),
                                                                       static_cast<std::streamsize>(bytes.size()));
    }
    // Lengths of the store reads of one block, in order.
    static std::vector<std::string> BlockReads(int block) {
        std::vector<std::string> reads;
        // Journal arguments have the form "block,length". rfind at position 0 tests for the
        // prefix, and because the prefix includes the comma, block 1 never matches the reads of
        // block 10.
        for (const std::string& args : Calls("VoCtrlFSGetCalDataData"))
            if (args.rfind(std::to_string(block) + ",", 0) == 0) reads.push_back(args.substr(args.find(',') + 1));
        return reads;
    }
    static const lx::MonitorInfo* Cached(const std::string& serial, const std::string& product) {
        auto it = MonitorInfoCache().find({serial, product});
        // The pointer refers into the cache and is only good until the cache changes.
        return it == MonitorInfoCache().end() ? nullptr : &it->second;
    }
};

// ---- Single-block form ----

TEST_F(DeviceAdjustmentDataTest, SingleBlockRoundTripUnderKeyLockTwo) {
    Poco::SharedPtr<MonitorControl> control = SingleBlock();
    // The write must run under key lock 2 and afterwards put back the lock it found, here 1.
    lxsim::World::setKeyLock("S1", "KV1101", 1);
    const std::string document = Document(3);
    EXPECT_EQ(control->writeAdjustmentData(document), 0);
    const lxsim::Monitor m = Get("S1", "KV1101");
    ASSERT_EQ(m.store.writes.size(), 1u);
    // The single-block form writes the whole 65536-byte block, not just the used part.
    EXPECT_EQ(m.store.writes[0].length, 65536u);
    EXPECT_EQ(m.store.writes[0].keyLock, 2);
    EXPECT_EQ(m.keyLock, 1);
    // The first two bytes hold a little-endian length. The byte at that offset, just past the
    // stored data, is checked to be zero.
    const unsigned total = m.store.blocks[0][0] | (m.store.blocks[0][1] << 8);
    EXPECT_EQ(m.store.blocks[0][2], 0x78);  // a zlib stream follows the length
    EXPECT_EQ(m.store.blocks[0][total], 0);

    // Cleared so that the entry checked below was made by the read, not left by the write.
    MonitorInfoCache().clear();
    std::string read;
    EXPECT_EQ(control->readAdjustmentData(read), 0);
    EXPECT_EQ(read, document);
    const lx::MonitorInfo* cached = Cached("S1", "KV1101");
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->UUID.value, "u-1");
    EXPECT_FALSE(cached->ModelFlag);
    // The single-block form writes no backup files.
    EXPECT_TRUE(std::filesystem::is_empty(backupFolder_));
}

TEST_F(DeviceAdjustmentDataTest, SingleBlockLengthsThatReadAsEmpty) {
    Poco::SharedPtr<MonitorControl> control = SingleBlock();
    struct Case {
        uint8_t low, high;
        unsigned blockSize;
    } cases[] = {{0xFF, 0xFF, 65536}, {2, 0, 65536}, {0, 0, 65536}, {0x00, 0x04, 1024}, {0x01, 0x04, 1024}};
    for (const Case& c : cases) {
        Edit("S1", "KV1101", [&](lxsim::Monitor& m) {
            m.store.blockSize = c.blockSize;
            // Filling with 0x55 makes sure nothing after the length bytes can pass for a real
            // stream.
            m.store.blocks.assign(1, std::vector<uint8_t>(c.blockSize, 0x55));
            m.store.blocks[0][0] = c.low;
            m.store.blocks[0][1] = c.high;
        });
        MonitorInfoCache().clear();
        // Starting from "stale" proves the read clears its output instead of leaving it untouched.
        std::string read = "stale";
        EXPECT_EQ(control->readAdjustmentData(read), 0) << int(c.low) << "," << int(c.high);
        EXPECT_EQ(read, "");
        const lx::MonitorInfo* cached = Cached("S1", "KV1101");
        ASSERT_NE(cached, nullptr);
        // An empty store still creates a cache entry, a default-constructed MonitorInfo.
        EXPECT_EQ(*cached, lx::MonitorInfo());
    }
}

TEST_F(DeviceAdjustmentDataTest, SingleBlockThatDoesNotInflateFailsAndLeavesTheCache) {
    Poco::SharedPtr<MonitorControl> control = SingleBlock();
    ASSERT_EQ(control->writeAdjustmentData(Document(2)), 0);
    // Byte 10 lies inside the compressed stream, so inflating must fail.
    Edit("S1", "KV1101", [](lxsim::Monitor& m) { m.store.blocks[0][10] ^= 0xFF; });
    std::string read;
    EXPECT_EQ(control->readAdjustmentData(read), kVoFailure);
    EXPECT_EQ(read, "");
    ASSERT_NE(Cached("S1", "KV1101"), nullptr);
    // A failed read leaves the entry that the earlier write put in the cache.
    EXPECT_EQ(Cached("S1", "KV1101")->UUID.value, "u-1");  // from the write
}

TEST_F(DeviceAdjustmentDataTest, SingleBlockTooLargeOrUnusableStoreWritesNothing) {
    Poco::SharedPtr<MonitorControl> control = SingleBlock();
    // A 64-byte block cannot hold Document(10). The 2-byte block below holds only its length
    // field.
    Edit("S1", "KV1101", [](lxsim::Monitor& m) { m.store.blockSize = 64; m.store.blocks.assign(1, std::vector<uint8_t>(64)); });
    EXPECT_EQ(control->writeAdjustmentData(Document(10)), kVoFailure);
    Edit("S1", "KV1101", [](lxsim::Monitor& m) { m.store.blockSize = 2; m.store.blocks.assign(1, std::vector<uint8_t>(2)); });
    EXPECT_EQ(control->writeAdjustmentData("<MonitorInfo/>"), kVoFailure);
    std::string read;
    EXPECT_EQ(control->readAdjustmentData(read), kVoFailure);
    EXPECT_TRUE(Get("S1", "KV1101").store.writes.empty());
    // The key lock ends as it started, and no write reached the store.
    EXPECT_EQ(Get("S1", "KV1101").keyLock, 0);
}

// ---- Multi-block form ----

TEST_F(DeviceAdjustmentDataTest, MultiBlockRoundTripWritesFilesAlwaysAndBlocksOnlyWhenChanged) {
    Poco::SharedPtr<MonitorControl> control = MultiBlock();
    const std::string document = Document(10);
    ASSERT_EQ(control->writeAdjustmentData(document), 0);
    // Ten modes give eleven blocks: block 0 for the rest of the document and one block for each
    // mode.
    EXPECT_EQ(Calls("VoCtrlFSSetCalDataData").size(), 11u);
    for (int i = 0; i < 11; ++i) {
        const std::vector<uint8_t> file = Bytes(BackupFile(i));
        ASSERT_GE(file.size(), 41u) << i;
        EXPECT_EQ(file[0], 1);
        // The file keeps its 41-byte header length big-endian in bytes 1 and 2. Bytes 3 to 6 hold
        // the big-endian length of the data that follows the header.
        EXPECT_EQ((file[1] << 8) | file[2], 41);  // big-endian in the file
        const uint32_t n = (uint32_t(file[3]) << 24) | (file[4] << 16) | (file[5] << 8) | file[6];
        EXPECT_EQ(n + 41, file.size());
        const std::string hex = Inflate(file.data() + 41, n);
        EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos);
        // The inflated text is lowercase hex, and a multiple of 32 characters means whole 16-byte
        // cipher blocks.
        EXPECT_EQ(hex.size() % 32, 0u);  // whole AES blocks
        const std::vector<uint8_t> block = Get("S1", "PX3306").store.blocks[static_cast<size_t>(i)];
        EXPECT_EQ(block[1] | (block[2] << 8), 41);  // little-endian in the block
        // Bytes 8 to 39, a 32-byte field, are identical in the file and in the block. This is the
        // digest the later tests rely on.
        EXPECT_TRUE(std::equal(file.begin() + 8, file.begin() + 40, block.begin() + 8)) << i;
        // The backup files are left writable by others.
        EXPECT_EQ(std::filesystem::status(BackupFile(i)).permissions() & std::filesystem::perms::others_write,
                  std::filesystem::perms::others_write);
    }

    lxsim::World::clearJournal();
    std::filesystem::remove(BackupFile(4));
    ASSERT_EQ(control->writeAdjustmentData(document), 0);
    // An unchanged document rewrites no block, yet the removed file 4 is written again.
    EXPECT_TRUE(Calls("VoCtrlFSSetCalDataData").empty());
    EXPECT_TRUE(std::filesystem::exists(BackupFile(4)));

    // Reading takes the texts from the files: only the 512-byte headers come from the monitor.
    MonitorInfoCache().clear();
    lxsim::World::clearJournal();
    std::string read;
    EXPECT_EQ(control->readAdjustmentData(read), 0);
    EXPECT_EQ(read, document);
    // Each block is read just once, for its 512-byte header, because every text comes from its
    // file.
    for (int i = 0; i < 11; ++i) EXPECT_EQ(BlockReads(i), std::vector<std::string>{"512"}) << i;
    const lx::MonitorInfo* cached = Cached("S1", "PX3306");
    ASSERT_NE(cached, nullptr);
    // ModelFlag is set for this multi-block model and clear for the single-block one.
    EXPECT_TRUE(cached->ModelFlag);
    EXPECT_EQ(cached->MonitorConfiguration.value.ColorModeSettings.value.Items.size(), 10u);

    // Without the files the same document comes from the monitor.
    for (int i = 0; i < 11; ++i) std::filesystem::remove(BackupFile(i));
    EXPECT_EQ(control->readAdjustmentData(read), 0);
    EXPECT_EQ(read, document);
}

TEST_F(DeviceAdjustmentDataTest, OnlyChangedModeBlocksAreRewritten) {
    Poco::SharedPtr<MonitorControl> control = MultiBlock();
    ASSERT_EQ(control->writeAdjustmentData(Document(10, "A")), 0);
    lxsim::World::clearJournal();
    // Only the asset text changes, and it lives in block 0, so that is the one block rewritten.
    ASSERT_EQ(control->writeAdjustmentData(Document(10, "B")), 0);  // asset info lives in block 0
    EXPECT_EQ(Calls("VoCtrlFSSetCalDataData").size(), 1u);
    // The journal argument starts with the block number, so "0," means block 0.
    EXPECT_EQ(Calls("VoCtrlFSSetCalDataData")[0].rfind("0,", 0), 0u);
}

TEST_F(DeviceAdjustmentDataTest, BackupFilesThatDoNotProveTheirTextAreIgnored) {
    Poco::SharedPtr<MonitorControl> control = MultiBlock();
    const std::string document = Document(10);
    ASSERT_EQ(control->writeAdjustmentData(document), 0);

    // Block 3's file keeps the block's digest but carries another text under the same key.
    {
        // A second monitor, S9, produces a file under the same cipher key. Its text has the asset
        // "forged" and mode 2 (block 3) renamed. The asset comes after every mode, so the name
        // sits at the same offset as in Document(10).
        Poco::SharedPtr<MonitorControl> other = MultiBlock("S9");
        ASSERT_EQ(other->writeAdjustmentData(Document(10, "forged").replace(Document(10).find("Mode &amp; 2"), 12,
                                                                              "Mode &amp; X")),
                  0);
        std::vector<uint8_t> forged = Bytes(BackupFile(3, "S9"));
        const std::vector<uint8_t> genuine = Bytes(BackupFile(3));
        // Only bytes 8 to 39, the digest, are copied from the genuine file, so the text no longer
        // matches its digest.
        std::copy(genuine.begin() + 8, genuine.begin() + 40, forged.begin() + 8);
        WriteBytes(BackupFile(3), forged);
    }
    // Block 5's file is cut short; block 6's holds a data length past its end.
    std::vector<uint8_t> cut = Bytes(BackupFile(5));
    cut.resize(cut.size() - 10);
    WriteBytes(BackupFile(5), cut);
    std::vector<uint8_t> longer = Bytes(BackupFile(6));
    // Byte 3 is the top byte of the big-endian data length, so 0x7F sets a length far past the end
    // of the file.
    longer[3] = 0x7F;
    WriteBytes(BackupFile(6), longer);
    // Block 7's file is a stub shorter than its header.
    std::vector<uint8_t> stub = Bytes(BackupFile(7));
    // Thirty bytes is less than the 41-byte header.
    stub.resize(30);
    WriteBytes(BackupFile(7), stub);

    lxsim::World::clearJournal();
    std::string read;
    EXPECT_EQ(control->readAdjustmentData(read), 0);
    // Despite the four damaged files, the read still returns the genuine document.
    EXPECT_EQ(read, document);
    // From the monitor: the digest header, then the text's header and the whole block.
    for (int i : {3, 5, 6, 7}) EXPECT_EQ(BlockReads(i).size(), 3u) << i;
    // Block 4's file is intact, so only its header is read from the monitor.
    EXPECT_EQ(BlockReads(4), std::vector<std::string>{"512"});
}

TEST_F(DeviceAdjustmentDataTest, FilesUnderAnotherKeyFallBackToTheMonitor) {
    Poco::SharedPtr<MonitorControl> control = MultiBlock();
    const std::string document = Document(10);
    ASSERT_EQ(control->writeAdjustmentData(document), 0);
    // A different key after the write makes every file unreadable, so each block is read from the
    // monitor.
    lx::orvane::GetAgentSettings().FileCipherKey.value = std::string(32, 'k');
    std::string read;
    lxsim::World::clearJournal();
    EXPECT_EQ(control->readAdjustmentData(read), 0);
    EXPECT_EQ(read, document);
    EXPECT_EQ(BlockReads(0).size(), 3u);
    // The key must never appear in the log.
    EXPECT_EQ(LogText().find(std::string(32, 'k')), std::string::npos);
}

TEST_F(DeviceAdjustmentDataTest, BlockWithBadLengthsFailsTheReadAndLeavesTheCache) {
    Poco::SharedPtr<MonitorControl> control = MultiBlock();
    ASSERT_EQ(control->writeAdjustmentData(Document(10)), 0);
    // Removing the files forces every read to the monitor block, where the damage is applied.
    for (int i = 0; i < 11; ++i) std::filesystem::remove(BackupFile(i));
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    } cases[] = {
        {"data length past the block", [](std::vector<uint8_t>& b) { b[6] = 0x01; }},
        {"header shorter than 41", [](std::vector<uint8_t>& b) { b[1] = 8; }},
        {"header length past the block", [](std::vector<uint8_t>& b) { b[1] = 0xF0; b[2] = 0x3F; }},
        {"stream damaged", [](std::vector<uint8_t>& b) { b[45] ^= 0xFF; }},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> saved = Get("S1", "PX3306").store.blocks[2];
        Edit("S1", "PX3306", [&](lxsim::Monitor& m) { c.damage(m.store.blocks[2]); });
        MonitorInfoCache().clear();
        lxsim::World::clearJournal();
        std::string read = "stale";
        EXPECT_EQ(control->readAdjustmentData(read), kVoFailure) << c.what;
        EXPECT_EQ(read, "");
        // A failed multi-block read adds no cache entry.
        EXPECT_EQ(Cached("S1", "PX3306"), nullptr);
        // Every read requested for block 2 stays within the block's 8192 bytes, whatever lengths
        // the damaged header claims.
        for (const std::string& length : BlockReads(2)) EXPECT_LE(std::stoul(length), 8192u) << c.what;
        // The block is restored so that each case damages only the original block.
        Edit("S1", "PX3306", [&](lxsim::Monitor& m) { m.store.blocks[2] = saved; });
    }
}

TEST_F(DeviceAdjustmentDataTest, EmptyModeBlockGivesAnEmptyDocument) {
    Poco::SharedPtr<MonitorControl> control = MultiBlock();
    ASSERT_EQ(control->writeAdjustmentData(Document(10)), 0);
    for (uint16_t mark : {uint16_t(0), uint16_t(0xFFFF)}) {
        Edit("S1", "PX3306", [&](lxsim::Monitor& m) {
            // Block 9 holds mode 8. Its header length is set to 0 or 0xFFFF, written little-endian
            // into bytes 1 and 2.
            m.store.blocks[9][1] = static_cast<uint8_t>(mark);
            m.store.blocks[9][2] = static_cast<uint8_t>(mark >> 8);
        });
        MonitorInfoCache().clear();
        std::string read = "stale";
        EXPECT_EQ(control->readAdjustmentData(read), 0);
        EXPECT_EQ(read, "");
        ASSERT_NE(Cached("S1", "PX3306"), nullptr);
        // One empty mode block makes the whole document empty. The cache still gets an entry, with
        // no UUID but with ModelFlag set.
        EXPECT_EQ(Cached("S1", "PX3306")->UUID.isSet, false);
        EXPECT_TRUE(Cached("S1", "PX3306")->ModelFlag);
    }
}

TEST_F(DeviceAdjustmentDataTest, DocumentThatCannotBeStoredIsRefusedBeforeAnyWrite) {
    Poco::SharedPtr<MonitorControl> control = MultiBlock();
    lxsim::World::setKeyLock("S1", "PX3306", 1);
    std::string huge = Document(10);
    std::string noise;
    // A fixed seed makes the 20000 letters the same on every run. Random letters compress poorly,
    // so mode 8's block cannot fit in 8 KiB.
    std::mt19937 random(7);
    for (int i = 0; i < 20000; ++i) noise += static_cast<char>('a' + random() % 26);
    huge.replace(huge.find("Mode &amp; 8"), 12, noise);
    struct Case {
        const char* what;
        std::string document;
    } cases[] = {
        {"nine colour modes", Document(9)},
        {"no ColorModeSettings", "<MonitorInfo><CalibrationModeResult/></MonitorInfo>"},
        {"no CalibrationModeResult", "<MonitorInfo><MonitorConfiguration><ColorModeSettings/></MonitorConfiguration></MonitorInfo>"},
        {"not XML", "<MonitorInfo"},
        {"a mode block larger than the block", huge},
    };
    for (const Case& c : cases) {
        lxsim::World::clearJournal();
        EXPECT_EQ(control->writeAdjustmentData(c.document), kVoFailure) << c.what;
        EXPECT_TRUE(Calls("VoCtrlFSSetCalDataData").empty()) << c.what;
        EXPECT_TRUE(std::filesystem::is_empty(backupFolder_)) << c.what;
        EXPECT_EQ(Get("S1", "PX3306").keyLock, 1);
        // Even a refused document sets the key lock to 2 and then restores it to 1, yet no block
        // or file is written.
        EXPECT_EQ(Calls("VoCtrlSetKeyLockState"), (std::vector<std::string>{"2", "1"}));
    }
    EXPECT_EQ(Cached("S1", "PX3306"), nullptr);
}

TEST_F(DeviceAdjustmentDataTest, KeyLockIsRestoredOnlyFromAValueThatWasRead) {
    Poco::SharedPtr<MonitorControl> control = MultiBlock();
    lxsim::World::setKeyLock("S1", "PX3306", 10);
    // The current lock cannot be read, so nothing is set or restored and the lock stays at 10.
    lxsim::World::failNext("VoCtrlGetKeyLockState", kVoFailure);
    EXPECT_EQ(control->writeAdjustmentData(Document(10)), kVoFailure);
    EXPECT_TRUE(Calls("VoCtrlSetKeyLockState").empty());
    EXPECT_EQ(Get("S1", "PX3306").keyLock, 10);

    // The journal is not cleared here, so the empty check below also covers the first attempt.
    // When setting lock 2 fails, no block is written.
    lxsim::World::failNext("VoCtrlSetKeyLockState", kVoFailure);
    EXPECT_EQ(control->writeAdjustmentData(Document(10)), kVoFailure);
    EXPECT_TRUE(Calls("VoCtrlFSSetCalDataData").empty());
    EXPECT_EQ(Get("S1", "PX3306").keyLock, 10);

    // A store failure midway still puts the key lock back.
    lxsim::World::clearJournal();
    lxsim::World::failNext("VoCtrlFSSetCalDataData", kVoFailure);
    EXPECT_EQ(control->writeAdjustmentData(Document(10)), kVoFailure);
    // After a failed block write, the lock read earlier (10) is still put back.
    EXPECT_EQ(Calls("VoCtrlSetKeyLockState"), (std::vector<std::string>{"2", "10"}));
}

TEST_F(DeviceAdjustmentDataTest, IdentityThatNamesAPathUsesNoFile) {
    Add(Preset::SelfCalibrationV5, "../x", "PX3306");
    Poco::SharedPtr<MonitorControl> control = MonitorControl::create("../x", "PX3306");
    // A serial or product that looks like a path, such as "../x" or one with a backslash, gets no
    // file path at all.
    EXPECT_EQ(GetAdjustmentDataPath("../x", "PX3306", 0), "");
    EXPECT_EQ(GetAdjustmentDataPath("1", "PX\\3306", 0), "");
    EXPECT_EQ(GetAdjustmentDataPath("12345678", "PX3304", 3),
              (backupFolder_ / "PX330412345678Adjustmentdata3").string());
    EXPECT_EQ(control->writeAdjustmentData(Document(10)), kVoFailure);
    EXPECT_TRUE(Calls("VoCtrlFSSetCalDataData").empty());
    EXPECT_TRUE(std::filesystem::is_empty(backupFolder_));
    // Neither the backup folder nor the agent's adjustment-data folder receives a file.
    EXPECT_TRUE(std::filesystem::is_empty(root_ / "Adjustmentdata"));
}

TEST_F(DeviceAdjustmentDataTest, UnwritableBackupFolderStopsTheWriteAtBlockZero) {
    Poco::SharedPtr<MonitorControl> control = MultiBlock();
    lx::orvane::GetAgentSettings().AdjustmentDataPath = (root_ / "missing").string();
    // The folder does not exist, so block 0's file cannot be written, and no block is written to
    // the store.
    EXPECT_EQ(control->writeAdjustmentData(Document(10)), kVoFailure);
    EXPECT_TRUE(Calls("VoCtrlFSSetCalDataData").empty());
}

TEST(DeviceModeDataTest, SplitPicksTheModeAndItsResultAndMergeJoinsThem) {
    const std::string document = Document(10);
    // Part 0 is the document with both lists emptied, their Version and MinorVersion attributes
    // kept.
    EXPECT_EQ(SplitModeData(document, 0),
              "<MonitorInfo Version=\"2\" MinorVersion=\"0\"><UUID>u-1</UUID><MonitorConfiguration>"
              "<ColorModeSettings Version=\"1\" MinorVersion=\"3\"/></MonitorConfiguration>"
              "<CalibrationModeResult Version=\"2\" MinorVersion=\"0\"/><AssetInfo><Asset1>A</Asset1></AssetInfo>"
              "</MonitorInfo>");
    // Part i holds mode i−1 under MonitorInfoModeData, which carries the attributes of
    // ColorModeSettings.
    EXPECT_EQ(SplitModeData(document, 1),
              "<MonitorInfoModeData Version=\"1\" MinorVersion=\"3\"><ColorMode><Type>Standard</Type><Index>0</Index>"
              "<Name>Mode &amp; 0</Name></ColorMode></MonitorInfoModeData>");
    // Part 8 is mode 7 followed by its calibration result.
    const std::string eighth = SplitModeData(document, 8);  // mode index 7 with its result
    EXPECT_NE(eighth.find("<Name>Mode &amp; 7</Name></ColorMode><ColorMode><Type>Calibration</Type><Index>7</Index>"
                          "<Name>Result 7</Name>"),
              std::string::npos);
    std::vector<std::string> blocks;
    for (int i = 0; i < 11; ++i) blocks.push_back(SplitModeData(document, i));
    // Merging all eleven parts gives back the original text exactly.
    EXPECT_EQ(MergeModeData(blocks, 11), document);

    blocks[4] = "<MonitorInfoModeData/>";
    // A part with no mode makes the merge throw.
    EXPECT_ANY_THROW(MergeModeData(blocks, 11));
}

TEST(DeviceModeDataTest, DigestIsSha256) {
    lx::orvane::SHA256 sha;
    // Before any hash, the digest equals a value-initialized Digest.
    EXPECT_EQ(sha.digest(), lx::orvane::SHA256::Digest{});
    const auto& digest = sha.hash("abc");
    EXPECT_EQ(digest[0], 0xba);
    // Only the first and last bytes of the digest of "abc" are checked.
    EXPECT_EQ(digest[31], 0xad);
}

TEST_F(DeviceAdjustmentDataTest, ReadGivesTheDocumentItCached) {
    // Single-block and multi-block models; a document, another root, text that is not XML and an
    // empty store. The document handed back is the cached one, or nothing where there is no XML.
    struct Case {
        const char* name;
        bool multiBlock;
        std::string text;
        bool document;
    } cases[] = {
        {"single block, monitor information", false, Document(3, "Room 9"), true},
        {"multi block, monitor information", true, Document(10, "Room 9"), true},
        {"another root", false, "<Other><UUID>x</UUID></Other>", true},
        {"not XML", false, "<MonitorInfo>", false},
        {"empty store", false, "", false},
    };
    // Each case gets its own serial, R1 to R5, so cache entries from one case cannot affect the
    // next.
    int monitors = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string serial = "R" + std::to_string(++monitors);
        const std::string product = c.multiBlock ? "PX3306" : "KV1101";
        Add(c.multiBlock ? Preset::SelfCalibrationV5 : Preset::KVFlatSingle, serial, product);
        Poco::SharedPtr<MonitorControl> control = MonitorControl::create(serial, product);
        ASSERT_FALSE(control.isNull());
        ASSERT_EQ(control->writeAdjustmentData(c.text), 0);
        MonitorInfoCache().clear();
        std::string read;
        // The optional starts with a value, so the cases without XML prove the read resets it.
        std::optional<lx::MonitorInfo> document = lx::MonitorInfo();
        EXPECT_EQ(control->readAdjustmentData(read, document), 0);
        EXPECT_EQ(read, c.text);
        const lx::MonitorInfo* cached = Cached(serial, product);
        ASSERT_NE(cached, nullptr);
        ASSERT_EQ(document.has_value(), c.document);
        if (document) {
            EXPECT_EQ(*document, *cached);
            // ModelFlag follows IsDataFlagModel for the product: set for PX3306 and clear for
            // KV1101.
            EXPECT_EQ(document->ModelFlag, IsDataFlagModel(product));
            // Only the two cases built with "Room 9" carry an asset. The other root gives an empty
            // one.
            EXPECT_EQ(document->AssetInfo.value.Asset1.value, c.text.find("Room 9") != std::string::npos ? "Room 9" : "");
        }
    }
}

}  // namespace
}  // namespace lxtest
