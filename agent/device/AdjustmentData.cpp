// The store of the monitor-information document: the monitor's blocks, the backup files and the
// reading and writing of one monitor's document over both.
#include "device/AdjustmentData.h"

#include <algorithm>
#include <cstring>

#include <Poco/Crypto/Cipher.h>
#include <Poco/Exception.h>

#include "device/ColorVocabulary.h"
#include "device/MonitorControl.h"
#include "device/VoErrorException.h"
#include "lx/orvane/Logger.h"
#include "base/AgentSettings.h"
#include "base/DataFolder.h"
#include "base/FileCipher.h"
#include "base/TextFile.h"
#include "voctl.h"

namespace lx::orvane {

// A function-local static, built on the first call and alive until program exit; callers keep
// references into it obtained through operator[].
MonitorInfoMap& MonitorInfoCache() {
    static MonitorInfoMap cache;
    return cache;
}

namespace device {

namespace {

// The store reads at most this much to look at a block's header.
constexpr unsigned kHeaderProbeLength = 512;

// Little-endian readers for monitor block headers, where bytes 29 00 read as 41; the big-endian
// ones below serve backup files, where 00 29 reads as 41.
uint16_t ReadLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t ReadLE32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t ReadBE16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
uint32_t ReadBE32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

// Copies at most 32 bytes into a fixed digest and zero-fills a shorter input, so a block's digest
// bytes can be compared with SHA256::hash output.
SHA256::Digest ToDigest(const std::vector<uint8_t>& bytes) {
    SHA256::Digest digest{};
    std::copy_n(bytes.begin(), std::min(bytes.size(), digest.size()), digest.begin());
    return digest;
}

bool EmptyMark(uint16_t headerLength) { return headerLength == 0 || headerLength == 0xFFFF; }

// Header + data of one block or file; big-endian lengths for files, little-endian for blocks.
std::vector<uint8_t> BuildBlock(const std::vector<uint8_t>& digest, const std::vector<uint8_t>& data, bool bigEndian) {
    // Layout: byte 0 is 1, bytes 1-2 the header length 41, bytes 3-6 the data length, byte 7 zero,
    // bytes 8-39 the digest (cut or zero-padded to 32), byte 40 zero, then the data. For 100 data
    // bytes the length reads 64 00 00 00 little-endian or 00 00 00 64 big-endian.
    std::vector<uint8_t> out(kBlockHeaderLength + data.size(), 0);
    const uint32_t n = static_cast<uint32_t>(data.size());
    out[0] = 1;
    const uint16_t h = static_cast<uint16_t>(kBlockHeaderLength);
    if (bigEndian) {
        out[1] = static_cast<uint8_t>(h >> 8);
        out[2] = static_cast<uint8_t>(h);
        for (int i = 0; i < 4; ++i) out[3 + i] = static_cast<uint8_t>(n >> (24 - 8 * i));
    } else {
        out[1] = static_cast<uint8_t>(h);
        out[2] = static_cast<uint8_t>(h >> 8);
        for (int i = 0; i < 4; ++i) out[3 + i] = static_cast<uint8_t>(n >> (8 * i));
    }
    std::copy_n(digest.begin(), std::min<size_t>(digest.size(), 32), out.begin() + 8);
    if (!data.empty()) std::memcpy(out.data() + kBlockHeaderLength, data.data(), data.size());
    return out;
}

// Block size of the store; throws when the block index is not in the store or the store
// cannot hold a multi-block header.
unsigned CheckedBlockSize(const char* s, const char* p, int block) {
    unsigned blockSize = 0, blockCount = 0;
    VO_CHECK(VoCtrlFSGetCalDataSize(s, p, &blockSize, &blockCount));
    // The negative test comes before the cast, which would otherwise turn -1 into 4294967295.
    if (block < 0 || static_cast<unsigned>(block) >= blockCount) ThrowVoError(kVoOutOfRange, __LINE__);
    // Guarantees the 41-byte header fits, which the readers rely on when they index the probe
    // buffer up to byte 39.
    if (blockSize < kBlockHeaderLength) VO_FAIL("The calibration-data store is too small.");
    return blockSize;
}

// The word between a backup file's monitor identity and its block number.
constexpr char kBackupFileMark[] = "Adjustmentdata";

bool SafeIdentityPart(const std::string& text) {
    // Built with an explicit length of 3 so that NUL is one of the searched characters, since a
    // literal alone would end at it; a slash, backslash or NUL in the serial or product refuses
    // the path.
    return text.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

}  // namespace

// ---- Monitor blocks ----

int ReadCalDataBlockDigest(const std::string& serial, const std::string& product, int block,
                           std::vector<uint8_t>& digest) {
    // The pointers borrow serial and product, which outlive the lambda below.
    const char* s = serial.c_str();
    const char* p = product.c_str();
    return VoGuard([&] {
        digest.clear();
        const unsigned blockSize = CheckedBlockSize(s, p, block);
        // Only the header is needed: min(512, block size) bytes, which is at least 41 after
        // CheckedBlockSize.
        std::vector<uint8_t> head(std::min(kHeaderProbeLength, blockSize), 0);
        const int status = VoCtrlFSGetCalDataData(s, p, block, head.data(), static_cast<unsigned>(head.size()));
        VO_CHECK(status);
        // A digest is taken only from a header with marker 1 and a non-empty length. Otherwise the
        // digest stays empty, and readMultiBlockDocument then reads the block's text rather than a
        // backup file.
        if (head[0] == 1 && !EmptyMark(ReadLE16(&head[1]))) digest.assign(head.begin() + 8, head.begin() + 40);
        return status;
    });
}

int ReadCalDataBlockText(const std::string& serial, const std::string& product, int block, std::string& text) {
    const char* s = serial.c_str();
    const char* p = product.c_str();
    const int result = VoGuard([&] {
        text.clear();
        const unsigned blockSize = CheckedBlockSize(s, p, block);
        std::vector<uint8_t> head(std::min(kHeaderProbeLength, blockSize), 0);
        int status = VoCtrlFSGetCalDataData(s, p, block, head.data(), static_cast<unsigned>(head.size()));
        VO_CHECK(status);
        const uint16_t h = ReadLE16(&head[1]);
        // An empty mark returns success with empty text, which readMultiBlockDocument treats as an
        // absent document.
        if (EmptyMark(h)) return status;
        // Held in 64 bits so h + n cannot wrap: a length of 0xFFFFFFFF with h = 41 sums to
        // 4294967336 and fails the test instead of passing as 40.
        const uint64_t n = ReadLE32(&head[3]);
        if (h < kBlockHeaderLength || h + n > blockSize) VO_FAIL("The block's lengths do not fit the block.");
        std::vector<uint8_t> whole(static_cast<size_t>(h + n), 0);
        // A second read fetches exactly header plus data, and the data is inflated from offset h,
        // the header length the block itself states.
        status = VoCtrlFSGetCalDataData(s, p, block, whole.data(), static_cast<unsigned>(whole.size()));
        VO_CHECK(status);
        try {
            text = Inflate(whole.data() + h, static_cast<size_t>(n));
        } catch (const Poco::Exception& e) {
            VO_FAIL(e.displayText());
        }
        return status;
    });
    // Any failed status returns empty text, whatever point the lambda reached.
    if (!VoSucceeded(result)) text.clear();
    return result;
}

int WriteCalDataBlock(const std::string& serial, const std::string& product, int block,
                      const std::vector<uint8_t>& digest, const std::string& text) {
    const char* s = serial.c_str();
    const char* p = product.c_str();
    return VoGuard([&] {
        // Compression comes before the size check because only the compressed length decides the
        // fit: in a 4096-byte block, 4056 compressed bytes plus the 41-byte header make 4097 and
        // are refused.
        const std::vector<uint8_t> bytes = BuildBlock(digest, Deflate(text), false);
        const unsigned blockSize = CheckedBlockSize(s, p, block);
        if (bytes.size() > blockSize) VO_FAIL("The block text does not fit the block.");
        const int status = VoCtrlFSSetCalDataData(s, p, block, bytes.data(), static_cast<unsigned>(bytes.size()));
        VO_CHECK(status);
        return status;
    });
}

// ---- Backup files ----

std::string GetAdjustmentDataPath(const std::string& serial, const std::string& product, int block) {
    const std::string& folder = GetAgentSettings().AdjustmentDataPath.value;
    // The identity comes from the monitor: it must not lead out of the folder.
    if (folder.empty() || !SafeIdentityPart(serial) || !SafeIdentityPart(product)) return "";
    // For product AB, serial 12 and block 3 the name is AB12Adjustmentdata3 in the folder; no
    // separator stands between product and serial.
    return folder + "/" + product + serial + kBackupFileMark + std::to_string(block);
}

bool IsAdjustmentDataFileName(std::string_view name) {
    // rfind takes the last mark, and a mark at position 0 means no identity precedes it. The
    // suffix must be one or two digits: AB12Adjustmentdata10 passes, while AB12Adjustmentdata100
    // and Adjustmentdata3 do not.
    const size_t mark = name.rfind(kBackupFileMark);
    if (mark == std::string_view::npos || mark == 0) return false;
    const std::string_view block = name.substr(mark + std::strlen(kBackupFileMark));
    return !block.empty() && block.size() <= 2 &&
           std::all_of(block.begin(), block.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool ReadAdjustmentDataDigest(const std::string& serial, const std::string& product, int block,
                              std::vector<uint8_t>& digest) {
    const std::string path = GetAdjustmentDataPath(serial, product, block);
    if (path.empty()) return false;
    try {
        // The digest sits at bytes 8-39, so 40 bytes suffice. The result is always 32 bytes, and a
        // file shorter than 40 bytes leaves trailing zeros; the marker and lengths are not
        // examined here, only by the full read.
        const std::string head = ReadFileStart(path, 40);
        digest.assign(32, 0);
        for (size_t i = 8; i < head.size(); ++i) digest[i - 8] = static_cast<uint8_t>(head[i]);
        return true;
    } catch (const Poco::Exception&) {
        return false;
    }
}

bool ReadAdjustmentDataFile(const std::string& serial, const std::string& product, int block, std::string& text) {
    text.clear();
    const std::string path = GetAdjustmentDataPath(serial, product, block);
    if (path.empty()) return false;
    try {
        const std::string file = ReadTextFile(path);
        // A file shorter than the 41-byte header is refused before its lengths are read.
        if (file.size() < kBlockHeaderLength) return false;
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(file.data());
        // Lengths are big-endian here and held in 64 bits, so h + n is compared with the file size
        // without wrapping.
        const uint64_t h = ReadBE16(bytes + 1);
        const uint64_t n = ReadBE32(bytes + 3);
        if (h < kBlockHeaderLength || h + n > file.size()) return false;
        // The inflated data is the hex cipher text, which the shared FileCipher turns back into
        // the block text.
        const std::string hex = Inflate(bytes + h, static_cast<size_t>(n));
        text = FileCipher()->decryptString(hex, Poco::Crypto::Cipher::ENC_BINHEX_NO_LF);
    } catch (const std::exception&) {
        text.clear();
        return false;
    }
    // An empty decrypted text counts as a failed read.
    return !text.empty();
}

int WriteAdjustmentDataFile(const std::string& serial, const std::string& product, int block,
                            const std::vector<uint8_t>& digest, const std::string& text) {
    const std::string path = GetAdjustmentDataPath(serial, product, block);
    return VoGuard([&] {
        // The path is tested inside VoGuard so that a refused identity comes back as a failure
        // status instead of escaping as an exception.
        if (path.empty()) VO_FAIL("The monitor's identity cannot name a backup file.");
        const std::string cipher = FileCipher()->encryptString(text, Poco::Crypto::Cipher::ENC_BINHEX_NO_LF);
        if (cipher.empty()) return 0;
        // The header carries the digest of the plain block text while the data is the deflated hex
        // cipher, so the digest can be matched against the monitor's block before anything is
        // decrypted.
        const std::vector<uint8_t> bytes = BuildBlock(digest, Deflate(cipher), true);
        // The whole file is replaced with mode 0644 before access to it is widened.
        ReplaceTextFile(path, std::string(bytes.begin(), bytes.end()), 0644);
        GrantEveryoneAccess(path);
        return 0;
    });
}

// ---- The document of one monitor ----

std::optional<lx::MonitorInfo> MonitorControl::cacheMonitorInfo(const std::string& text) {
    const bool modelFlag = IsDataFlagModel(product.value);
    std::optional<lx::MonitorInfo> document = data::ReadMonitorStore(text, modelFlag);
    // operator[] creates the entry whether or not the text parses. On failure the entry becomes a
    // default MonitorInfo carrying only the model flag, so an earlier document never survives a
    // failed or empty read.
    lx::MonitorInfo& cached = MonitorInfoCache()[{serial.value, product.value}];
    if (document) {
        cached = *document;
    } else {
        cached = lx::MonitorInfo();
        cached.ModelFlag = modelFlag;
    }
    return document;
}

int MonitorControl::ReadSingleBlock(std::vector<uint8_t>& block) {
    const char* s = serial.value.c_str();
    const char* p = product.value.c_str();
    return VoGuard([&] {
        unsigned blockSize = 0, blockCount = 0;
        VO_CHECK(VoCtrlFSGetCalDataSize(s, p, &blockSize, &blockCount));
        // At least three bytes are needed: the two length bytes and one byte of stream. The whole
        // of block 0 is read.
        if (blockSize < 3 || blockCount == 0) VO_FAIL("The calibration-data store is unusable.");
        block.assign(blockSize, 0);
        const int status = VoCtrlFSGetCalDataData(s, p, 0, block.data(), blockSize);
        VO_CHECK(status);
        return status;
    });
}

int MonitorControl::WriteSingleBlock(const std::vector<uint8_t>& compressed) {
    const char* s = serial.value.c_str();
    const char* p = product.value.c_str();
    return VoGuard([&] {
        unsigned blockSize = 0, blockCount = 0;
        VO_CHECK(VoCtrlFSGetCalDataSize(s, p, &blockSize, &blockCount));
        if (blockSize < 3 || blockCount == 0) VO_FAIL("The calibration-data store is unusable.");
        // In a 4096-byte block, 4093 compressed bytes give a total of 4095 and fit, while 4094
        // give 4096 and are refused, because readSingleBlockDocument accepts only lengths below
        // the block size.
        const size_t total = compressed.size() + 2;
        // The length must read back as valid (below the block size) and not as the empty mark.
        if (total >= blockSize || total >= 0xFFFF) VO_FAIL("The adjustment data does not fit the block.");
        // The rest of the block stays zero, and the whole block is written.
        std::vector<uint8_t> block(blockSize, 0);
        block[0] = static_cast<uint8_t>(total);
        block[1] = static_cast<uint8_t>(total >> 8);
        std::copy(compressed.begin(), compressed.end(), block.begin() + 2);
        const int status = VoCtrlFSSetCalDataData(s, p, 0, block.data(), blockSize);
        VO_CHECK(status);
        return status;
    });
}

int MonitorControl::readSingleBlockDocument(std::string& text) {
    std::vector<uint8_t> block;
    const int status = ReadSingleBlock(block);
    if (!VoSucceeded(status)) return status;
    // ReadSingleBlock ensured at least three bytes, so bytes 0 and 1 exist. A length of 0x0105
    // (261) in a 4096-byte block inflates 259 bytes from offset 2; an empty mark or an
    // out-of-range length leaves text as the caller cleared it and still returns success.
    const bool empty = block[0] == 0xFF && block[1] == 0xFF;
    const size_t length = ReadLE16(block.data());
    if (!empty && length > 2 && length < block.size()) {
        try {
            text = Inflate(block.data() + 2, length - 2);
        } catch (const Poco::Exception&) {
            text.clear();
            // A stream that does not inflate is a failure, not an empty document.
            return kVoFailure;
        }
    }
    return status;
}

int MonitorControl::readMultiBlockDocument(std::string& text) {
    // One text per block, filled in block order; any block that cannot be read ends the whole read
    // with kVoFailure.
    std::vector<std::string> blocks(kModeDataBlocks);
    for (int i = 0; i < kModeDataBlocks; ++i) {
        std::vector<uint8_t> blockDigest;
        if (!VoSucceeded(ReadCalDataBlockDigest(serial.value, product.value, i, blockDigest))) return kVoFailure;
        std::vector<uint8_t> fileDigest;
        bool fromFile = false;
        // The backup file stands in for the monitor's block only when the block has a digest, the
        // file's header digest equals it, and the decrypted file text hashes to it. Otherwise the
        // block is read and inflated from the monitor.
        if (!blockDigest.empty() && ReadAdjustmentDataDigest(serial.value, product.value, i, fileDigest) &&
            fileDigest == blockDigest) {
            std::string fileText;
            // The file is writable by every local user: its text must itself give the digest.
            if (ReadAdjustmentDataFile(serial.value, product.value, i, fileText) &&
                SHA256().hash(fileText) == ToDigest(blockDigest)) {
                blocks[static_cast<size_t>(i)] = std::move(fileText);
                fromFile = true;
            }
        }
        if (!fromFile &&
            !VoSucceeded(ReadCalDataBlockText(serial.value, product.value, i, blocks[static_cast<size_t>(i)])))
            return kVoFailure;
    }
    // Any empty block makes the document count as absent: the text is empty, yet the status is 0.
    // MergeModeData throws on malformed blocks, and readAdjustmentData catches that.
    const bool anyEmpty = std::any_of(blocks.begin(), blocks.end(), [](const std::string& b) { return b.empty(); });
    text = anyEmpty ? std::string() : MergeModeData(blocks, kModeDataBlocks);
    return 0;
}

int MonitorControl::readAdjustmentData(std::string& text) {
    std::optional<lx::MonitorInfo> document;
    return readAdjustmentData(text, document);
}

int MonitorControl::readAdjustmentData(std::string& text, std::optional<lx::MonitorInfo>& document) {
    text.clear();
    // Both outputs are cleared first so every return leaves them matching the status.
    document.reset();
    try {
        int status = 0;
        if (!IsModeDataModel(product.value)) {
            status = readSingleBlockDocument(text);
        } else {
            status = readMultiBlockDocument(text);
            // A non-zero multi-block status returns no partial text.
            if (status != 0) text.clear();
        }
        // The cache is refreshed on any success, including empty text, which resets the entry to
        // its model-flag default.
        if (VoSucceeded(status)) document = cacheMonitorInfo(text);
        return status;
    } catch (const std::exception&) {
        text.clear();
        document.reset();
        return kVoFailure;
    }
}

int MonitorControl::writeMultiBlockDocument(const std::string& text) {
    struct Prepared {
        std::string text;
        std::vector<uint8_t> digest;
    };
    const char* s = serial.value.c_str();
    const char* p = product.value.c_str();
    // Every block is cut, hashed and measured before anything is written, so that a document
    // that cannot be stored leaves the monitor and the files as they were.
    std::vector<Prepared> prepared(kModeDataBlocks);
    unsigned blockSize = 0, blockCount = 0;
    if (!VoSucceeded(VoCtrlFSGetCalDataSize(s, p, &blockSize, &blockCount))) return kVoFailure;
    // The store must offer at least kModeDataBlocks blocks, each large enough for the header.
    if (blockCount < static_cast<unsigned>(kModeDataBlocks) || blockSize < kBlockHeaderLength) return kVoFailure;
    for (int i = 0; i < kModeDataBlocks; ++i) {
        Prepared& block = prepared[static_cast<size_t>(i)];
        try {
            // SplitModeData parses the whole document on every call. It throws when the document
            // lacks its parts or holds too few colour modes.
            block.text = SplitModeData(text, i);
        } catch (const Poco::Exception& e) {
            GetLogStream().debug() << "Error at: " << __LINE__ << std::endl;
            GetLogStream().debug() << e.displayText() << std::endl;
            return kVoFailure;
        }
        SHA256 sha;
        sha.hash(block.text);
        block.digest = sha.bytes();
        // This uses the same Deflate and the same limit as WriteCalDataBlock, so a block that
        // passes here also passes the size check there.
        if (Deflate(block.text).size() + kBlockHeaderLength > blockSize) return kVoFailure;
    }
    for (int i = 0; i < kModeDataBlocks; ++i) {
        const Prepared& block = prepared[static_cast<size_t>(i)];
        std::vector<uint8_t> current;
        // The monitor's current digest is read first. The backup file is always rewritten, but a
        // block whose digest already equals the new one is not written to the monitor again.
        if (!VoSucceeded(ReadCalDataBlockDigest(serial.value, product.value, i, current))) return kVoFailure;
        if (!VoSucceeded(WriteAdjustmentDataFile(serial.value, product.value, i, block.digest, block.text)))
            return kVoFailure;
        if (current != block.digest &&
            !VoSucceeded(WriteCalDataBlock(serial.value, product.value, i, block.digest, block.text)))
            return kVoFailure;
    }
    return 0;
}

int MonitorControl::writeAdjustmentData(const std::string& text) {
    const char* s = serial.value.c_str();
    const char* p = product.value.c_str();
    int old = 0;
    // The old key-lock state is read first so it can be restored afterwards.
    const bool keyLockRead = VoSucceeded(VoCtrlGetKeyLockState(s, p, &old));
    int result = kVoFailure;
    // Nothing is written unless the key-lock state could be read and then set to 2.
    if (keyLockRead && VoSucceeded(VoCtrlSetKeyLockState(s, p, 2))) {
        try {
            // Single-block models get the raw deflated stream, and WriteSingleBlock adds the
            // length prefix.
            result = IsModeDataModel(product.value) ? writeMultiBlockDocument(text) : WriteSingleBlock(Deflate(text));
            // The cache takes the text just written, but only after a successful write.
            if (VoSucceeded(result)) cacheMonitorInfo(text);
        } catch (const std::exception&) {
            result = kVoFailure;
        }
    }
    // Put the key lock back as it was; without a value read there is nothing to put back.
    if (keyLockRead) VoCtrlSetKeyLockState(s, p, old);
    return result;
}

}  // namespace device

}  // namespace lx::orvane
