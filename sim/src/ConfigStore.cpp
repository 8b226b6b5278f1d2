/*
 * Fills a simulated monitor's adjustment store from a raw file. It checks the starting block,
 * reads no more bytes than the blocks from there on can hold, and spreads them over consecutive
 * blocks.
 */
#include "ConfigStore.h"

#include <algorithm>

#include "lx/platform/RegularFile.h"

namespace lxsim::detail {

std::string FillStoreBlocks(Monitor& m, const std::string& path, int first) {
    const AdjustmentStore& store = m.store;
    if (first < 0 || static_cast<size_t>(first) >= store.blocks.size() || store.blockSize == 0)
        return "no store block " + std::to_string(first);
    // Example: 12 blocks of 8192 bytes starting at block 10 leave room for 2 × 8192 = 16384 bytes.
    const size_t room = (store.blocks.size() - static_cast<size_t>(first)) * store.blockSize;
    std::string bytes;
    using lx::platform::FileReadResult;
    switch (lx::platform::ReadRegularFile(path, room, true, bytes)) {
    case FileReadResult::Read: break;
    case FileReadResult::TooLarge: return path + " holds more than the " + std::to_string(room) + " bytes of the blocks";
    default: return "cannot read the regular file " + path;
    }
    for (size_t offset = 0, block = static_cast<size_t>(first); offset < bytes.size(); offset += store.blockSize, ++block) {
        std::vector<uint8_t>& target = m.store.blocks[block];
        // Zeroing each block before copying leaves the unused tail of the last block at 0. An
        // empty file touches no block.
        std::fill(target.begin(), target.end(), 0);
        const size_t n = std::min<size_t>(store.blockSize, bytes.size() - offset);
        std::copy_n(reinterpret_cast<const uint8_t*>(bytes.data()) + offset, n, target.begin());
    }
    return "";
}

}  // namespace lxsim::detail
