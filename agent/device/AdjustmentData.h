#pragma once
// The agent's monitor-information document (the adjustment data) in the monitor's
// calibration-data store and in encrypted backup files.
//
// Single-block form (every product that is not a mode-data model), block 0:
//   u16 LE total length L (with these two bytes; 0xFFFF = empty), zlib stream, zero padding;
//   valid when 2 < L < block size; always written as a whole block.
// Multi-block form (mode-data models), blocks 0..10:
//   u8 1, u16 LE header length (41; 0 or 0xFFFF = empty), u32 LE data length n, u8 0,
//   32-byte SHA-256 of the block text, u8 0, then n bytes of zlib stream; written with n + 41.
// Backup file <AdjustmentDataPath>/<product><serial>Adjustmentdata<i>: the same header with
//   big-endian lengths; the data is zlib of the lower-case hex of AES-256-ECB (PKCS#7) of the
//   block text under FileCipherKey.
// Block 0 is the document without the children of ColorModeSettings and CalibrationModeResult;
// block i (1..10) is <MonitorInfoModeData Version MinorVersion> holding the i-th colour mode of
// ColorModeSettings and the calibration result of the same Index, when there is one.
// The digest, the cut into blocks and the compression are AdjustmentDataText.h.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "device/AdjustmentDataText.h"
#include "lx/MonitorInfo.h"

namespace lx::orvane {

// The last document read from or written to each monitor, keyed by (serial, product). No lock:
// only the agent's worker thread touches it.
using MonitorInfoMap = std::map<std::pair<std::string, std::string>, lx::MonitorInfo>;
MonitorInfoMap& MonitorInfoCache();

namespace device {

// Length of the block and file header.
constexpr unsigned kBlockHeaderLength = 41;

// ---- Monitor blocks (multi-block form); statuses ----
// The block's 32-byte digest, or nothing when the block holds none.
int ReadCalDataBlockDigest(const std::string& serial, const std::string& product, int block,
                           std::vector<uint8_t>& digest);
// The inflated text of the block; empty for an empty block.
int ReadCalDataBlockText(const std::string& serial, const std::string& product, int block, std::string& text);
// Writes header and compressed text; 0x80000000 when they do not fit the block.
int WriteCalDataBlock(const std::string& serial, const std::string& product, int block,
                      const std::vector<uint8_t>& digest, const std::string& text);

// ---- Backup files ----
// The block's file, or "" when the identity or the folder cannot name a file safely.
std::string GetAdjustmentDataPath(const std::string& serial, const std::string& product, int block);
// True for a file name of that form: "<product><serial>Adjustmentdata<block>".
bool IsAdjustmentDataFileName(std::string_view name);
// True when the file could be read; the 32 bytes at offset 8, zeros where the file is short.
bool ReadAdjustmentDataDigest(const std::string& serial, const std::string& product, int block,
                              std::vector<uint8_t>& digest);
// True when a non-empty block text was read and decrypted.
bool ReadAdjustmentDataFile(const std::string& serial, const std::string& product, int block, std::string& text);
// Writes the file whole; 0x80000000 on any failure.
int WriteAdjustmentDataFile(const std::string& serial, const std::string& product, int block,
                            const std::vector<uint8_t>& digest, const std::string& text);

}  // namespace device

}  // namespace lx::orvane
