#pragma once
// Store blocks of a simulated monitor filled from a file of raw bytes (the configuration's
// StoreBlocks child of a Monitor).
#include <string>

#include "World.h"

namespace lxsim::detail {

// Copies the file's bytes into the store from block `first` on, block after block; the rest of
// the last block touched stays zero-filled. "" on success, else why nothing was copied (no such
// regular file, no such block, more bytes than the blocks from `first` on hold).
std::string FillStoreBlocks(Monitor& m, const std::string& path, int first);

}  // namespace lxsim::detail
