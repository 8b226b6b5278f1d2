// libvoctl: monitor settings and state: KZQ, range extension, key lock, signal, usage, power, firmware.
#include "VoCtrlInternal.h"

using namespace lxsim;
using namespace lxsim::detail;

namespace {

// Firmware record layout: "LXFW", piece index (int32), piece text (up to 31 bytes + NUL).
constexpr char kFirmwareMagic[4] = {'L', 'X', 'F', 'W'};
// Each piece's text fits in 31 bytes plus a terminating zero. The same 32 is the per-record string
// size that VoCtrlGetOSDDisplayFirmwareVersionsStringSize multiplies by.
constexpr size_t kPieceSize = 32;

}  // namespace

extern "C" {

// ---- Settings and state ---------------------------------------------------------------------

int VoCtrlGetKZQPriority(const char* serial, const char* product, int* priority) {
    VO_STATUS("");
    VO_NEED("KZQPriority");
    VO_OUT(priority);
    *priority = m->kzqPriority;
    return VOCTL_OK;
}

int VoCtrlGetRangeExtension(const char* serial, const char* product, int* value) {
    VO_STATUS("");
    VO_NEED("RangeExtension");
    VO_OUT(value);
    *value = m->rangeExtension;
    return VOCTL_OK;
}

int VoCtrlGetRangeExtensionSetting(const char* serial, const char* product, int* value) {
    VO_STATUS("");
    VO_NEED("RangeExtensionSetting");
    VO_OUT(value);
    *value = m->rangeExtensionSetting;
    return VOCTL_OK;
}

int VoCtrlGetKeyLockState(const char* serial, const char* product, int* state) {
    VO_STATUS("");
    VO_OUT(state);
    *state = m->keyLock;
    return VOCTL_OK;
}

int VoCtrlSetKeyLockState(const char* serial, const char* product, int state) {
    VO_STATUS(Args(state));
    // Negative states are refused; any other value is stored. The store's write journal records
    // this value with each write.
    if (state < 0) return kFail;
    m->keyLock = state;
    return VOCTL_OK;
}

int VoCtrlSetTimeoutKeyLock(const char* serial, const char* product, int seconds) {
    VO_STATUS(Args(seconds));
    // Zero seconds is accepted; only negative values fail.
    if (seconds < 0) return kFail;
    m->keyLockTimeout = seconds;
    return VOCTL_OK;
}

int VoCtrlGetSignalInfoFrame(const char* serial, const char* product, void* frame, int size) {
    VO_STATUS(Args(size));
    VO_NEED("SignalInfoFrame");
    // The buffer must be at least VOCTL_SIGNAL_INFO_SIZE bytes. All size bytes are zeroed first.
    // Then three 32-bit values are written in host byte order at offsets 4, 8 and 20, and every
    // other byte stays zero.
    if (!frame || size < VOCTL_SIGNAL_INFO_SIZE) return kFail;
    unsigned char* out = static_cast<unsigned char*>(frame);
    std::memset(out, 0, static_cast<size_t>(size));
    const int32_t range = m->signal.range, first = m->signal.firstColourCode, transfer = m->signal.transfer;
    std::memcpy(out + 4, &range, 4);
    std::memcpy(out + 8, &first, 4);
    std::memcpy(out + 20, &transfer, 4);
    return VOCTL_OK;
}

int VoCtrlGetUsageTime(const char* serial, const char* product, int* hours) {
    VO_STATUS("");
    VO_OUT(hours);
    *hours = m->usageHours;
    return VOCTL_OK;
}

int VoCtrlGetPower(const char* serial, const char* product, int* on) {
    VO_ENTER("", status_, true);
    VO_OUT(on);
    *on = m->power ? 1 : 0;
    return VOCTL_OK;
}

int VoCtrlSetBrightRegulator(const char* serial, const char* product, int on) {
    VO_STATUS(Args(on));
    VO_NEED("BrightRegulator");
    m->brightRegulator = on;
    return VOCTL_OK;
}

int VoCtrlGetHIDHandle(const char* serial, const char* product, void** hid) {
    VO_STATUS("");
    VO_OUT(hid);
    // An address inside the monitor's sensor record stands for the HID handle.
    *hid = m->sensorFlags ? static_cast<void*>(&m->sensor.hid) : nullptr;
    return VOCTL_OK;
}

int VoCtrlGetOSDDisplayFirmwareVersionsCount(const char* serial, const char* product) {
    VO_COUNT("");
    return static_cast<int>(m->firmware.pieces.size());
}

int VoCtrlGetOSDDisplayFirmwareVersions(const char* serial, const char* product, VoFirmwareRecord* records,
                                        int count) {
    VO_STATUS(Args(count));
    // The caller's array must hold at least as many records as there are pieces. Records beyond
    // the piece count are left untouched.
    if (!records || count <= 0 || static_cast<size_t>(count) < m->firmware.pieces.size()) return kFail;
    for (size_t i = 0; i < m->firmware.pieces.size(); ++i) {
        VoFirmwareRecord& r = records[i];
        std::memset(r.bytes, 0, sizeof r.bytes);
        std::memcpy(r.bytes, kFirmwareMagic, 4);
        const int32_t index = static_cast<int32_t>(i);
        std::memcpy(r.bytes + 4, &index, 4);
        const std::string& piece = m->firmware.pieces[i];
        // Each record gets the magic in bytes 0..3, its index in bytes 4..7 and then at most 31
        // bytes of text. The earlier memset keeps the text zero-terminated, so a 40-character
        // piece keeps only its first 31.
        std::memcpy(r.bytes + 8, piece.data(), std::min(piece.size(), kPieceSize - 1));
    }
    return VOCTL_OK;
}

int VoCtrlGetOSDDisplayFirmwareVersionsStringSize(int count) {
    Guard g(S().mutex);
    Record(__func__, nullptr, nullptr, Args(count));
    int32_t status = 0;
    // The journal gets no monitor. An injected failure, or a count outside 1..1024, returns 0
    // instead of a status. Otherwise the size is count * 32; for example, 3 records need 96 bytes.
    if (Injected(__func__, nullptr, &status) || count <= 0 || count > 1024) return 0;
    return count * static_cast<int>(kPieceSize);
}

int VoCtrlGetOSDDisplayFirmwareVersionsString(const VoFirmwareRecord* records, int count, char* buffer, int size) {
    Guard g(S().mutex);
    Record(__func__, nullptr, nullptr, Args(count, size));
    int32_t status = 0;
    if (Injected(__func__, nullptr, &status)) return status;
    if (!records || !buffer || count <= 0 || size <= 0) return kFail;
    std::string text;
    for (int i = 0; i < count; ++i) {
        const VoFirmwareRecord& r = records[i];
        // Every record must start with the magic, so records not filled by the Get call fail the
        // whole conversion.
        if (std::memcmp(r.bytes, kFirmwareMagic, 4) != 0) return kFail;
        const char* piece = reinterpret_cast<const char*>(r.bytes + 8);
        if (i) text += '-';
        // Pieces are joined with '-', and strnlen caps each at 31 bytes even without a terminator.
        // Records holding "1.0" and "2.3" give "1.0-2.3".
        text.append(piece, strnlen(piece, kPieceSize - 1));
    }
    // The text needs one extra byte for its terminator, so "1.0-2.3" needs size 8. A buffer that
    // is too small is left untouched.
    if (text.size() + 1 > static_cast<size_t>(size)) return kFail;
    std::memset(buffer, 0, static_cast<size_t>(size));
    std::memcpy(buffer, text.data(), text.size());
    return VOCTL_OK;
}

}  // extern "C"
