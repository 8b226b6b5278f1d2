// libvoctl: the adjustment-data store.
#include "VoCtrlInternal.h"

using namespace lxsim;
using namespace lxsim::detail;

extern "C" {

// ---- Adjustment-data store ------------------------------------------------------------------

int VoCtrlFSGetCalDataSize(const char* serial, const char* product, unsigned* blockSize, unsigned* blockCount) {
    VO_STATUS("");
    // An empty store reports kNotSupported before the output pointers are checked.
    if (m->store.blocks.empty()) return kNotSupported;
    VO_OUT(blockSize && blockCount);
    *blockSize = m->store.blockSize;
    *blockCount = static_cast<unsigned>(m->store.blocks.size());
    return VOCTL_OK;
}

int VoCtrlFSGetCalDataData(const char* serial, const char* product, int block, void* buffer, unsigned length) {
    VO_STATUS(Args(block, length));
    if (m->store.blocks.empty()) return kNotSupported;
    // block must index an existing block, and length may not exceed blockSize. A shorter length
    // copies only the first length bytes.
    if (!buffer || block < 0 || static_cast<size_t>(block) >= m->store.blocks.size() || length > m->store.blockSize)
        return kFail;
    std::memcpy(buffer, m->store.blocks[static_cast<size_t>(block)].data(), length);
    return VOCTL_OK;
}

int VoCtrlFSSetCalDataData(const char* serial, const char* product, int block, const void* buffer, unsigned length) {
    VO_STATUS(Args(block, length));
    if (m->store.blocks.empty()) return kNotSupported;
    if (!buffer || block < 0 || static_cast<size_t>(block) >= m->store.blocks.size() || length > m->store.blockSize)
        return kFail;
    std::memcpy(m->store.blocks[static_cast<size_t>(block)].data(), buffer, length);
    // Each successful write is journalled with its block, its length and the key-lock state at the
    // time of the write.
    m->store.writes.push_back({block, length, m->keyLock});
    return VOCTL_OK;
}

}  // extern "C"
