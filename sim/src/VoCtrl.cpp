// libvoctl over the simulated world.
#include <algorithm>
#include <cstring>

#include "World.h"
#include "voctl.h"

using namespace lxsim;
using namespace lxsim::detail;

namespace {

constexpr int32_t kFail = VOCTL_E_FAIL;
constexpr int32_t kNotSupported = VOCTL_E_NOT_SUPPORTED;

bool Listed(const State& s, const std::string& serial, const std::string& product) {
    return std::any_of(s.found.begin(), s.found.end(),
                       [&](const auto& id) { return id.first == serial && id.second == product; });
}

// The monitor a call addresses, or null with *status set.
Monitor* Enter(const char* serial, const char* product, int32_t* status, bool allowOff) {
    State& s = S();
    *status = kFail;
    if (!serial || !product) return nullptr;
    Monitor* m = FindMonitor(serial, product);
    if (!m || !m->connected) return nullptr;
    if (s.strict && !Listed(s, serial, product)) return nullptr;
    if (!m->power && m->failWhenOff && !allowOff) return nullptr;
    *status = VOCTL_OK;
    return m;
}

bool Has(const Monitor* m, const char* capability) { return m->supported.count(capability) != 0; }
bool ModeInterface(const Monitor* m) { return Has(m, "Mode"); }

int FindCode(const Monitor* m, int code) {
    for (size_t i = 0; i < m->modes.size(); ++i)
        if (m->modes[i].code == code) return static_cast<int>(i);
    return -1;
}

int CopyName(const std::string& name, char* buffer, int size) {
    if (!buffer || size <= 0 || name.size() + 1 > static_cast<size_t>(size)) return kFail;
    std::memset(buffer, 0, static_cast<size_t>(size));
    std::memcpy(buffer, name.data(), name.size());
    return VOCTL_OK;
}

// Firmware record layout: "LXFW", piece index (int32), piece text (up to 31 bytes + NUL).
constexpr char kFirmwareMagic[4] = {'L', 'X', 'F', 'W'};
constexpr size_t kPieceSize = 32;

}  // namespace

// Entry of every call with an identity: lock, journal, injected failure, monitor checks.
#define VO_ENTER(args, onFail, allowOff)                                          \
    State& s_ = S();                                                              \
    Guard guard_(s_.mutex);                                                       \
    EnsureLoaded();                                                               \
    Record(__func__, serial, product, args);                                      \
    int32_t status_ = 0;                                                          \
    if (Injected(__func__, serial, &status_)) return onFail;                      \
    Monitor* m = Enter(serial, product, &status_, allowOff);                      \
    if (!m) return onFail;                                                        \
    (void)m
#define VO_STATUS(args) VO_ENTER(args, status_, false)
#define VO_COUNT(args) VO_ENTER(args, 0, false)
#define VO_NEED(capability) \
    if (!Has(m, capability)) return kNotSupported
#define VO_OUT(p) \
    if (!(p)) return kFail

// Functions whose monitor behaviour comes with the monitor-control work that first uses
// them: they check the identity like every call and answer "not supported" for now.
#define VO_LATER(signature, args) \
    int signature {               \
        VO_STATUS(args);          \
        return kNotSupported;     \
    }
#define VO_LATER_HANDLE(signature, args) \
    VoHandle signature {                 \
        VO_ENTER(args, 0, false);        \
        return 0;                        \
    }
#define VO_LATER_NOID(signature, args)                 \
    int signature {                                    \
        Guard guard_(S().mutex);                       \
        Record(__func__, nullptr, nullptr, args);      \
        int32_t status_ = 0;                           \
        if (Injected(__func__, nullptr, &status_)) return status_; \
        return kNotSupported;                          \
    }

extern "C" {

// ---- List and identity ------------------------------------------------------------------

int VoCtrlFind(int reserved1, int reserved2) {
    State& s = S();
    Guard g(s.mutex);
    ReloadIfChanged();
    Record(__func__, nullptr, nullptr, Args(reserved1, reserved2));
    int32_t status = 0;
    if (Injected(__func__, nullptr, &status)) return 0;
    s.found.clear();
    for (const auto& m : s.monitors)
        if (m.connected) s.found.emplace_back(m.serial, m.product);
    return static_cast<int>(s.found.size());
}

int VoCtrlRelease(void) {
    State& s = S();
    Guard g(s.mutex);
    Record(__func__, nullptr, nullptr, "");
    s.found.clear();
    return VOCTL_OK;
}

int VoCtrlGetNumMonitors(void) {
    State& s = S();
    Guard g(s.mutex);
    EnsureLoaded();
    Record(__func__, nullptr, nullptr, "");
    int32_t status = 0;
    if (Injected(__func__, nullptr, &status)) return 0;
    return static_cast<int>(s.found.size());
}

int VoCtrlGetSerialProduct(int index, char serial[VOCTL_SERIAL_SIZE], char product[VOCTL_PRODUCT_SIZE]) {
    State& s = S();
    Guard g(s.mutex);
    EnsureLoaded();
    Record(__func__, nullptr, nullptr, Args(index));
    int32_t status = 0;
    if (Injected(__func__, nullptr, &status)) return status;
    if (!serial || !product || index < 0 || static_cast<size_t>(index) >= s.found.size()) return kFail;
    const auto& [sn, pn] = s.found[static_cast<size_t>(index)];
    std::memset(serial, 0, VOCTL_SERIAL_SIZE);
    std::memset(product, 0, VOCTL_PRODUCT_SIZE);
    std::memcpy(serial, sn.data(), std::min<size_t>(sn.size(), VOCTL_SERIAL_SIZE - 1));
    std::memcpy(product, pn.data(), std::min<size_t>(pn.size(), VOCTL_PRODUCT_SIZE - 1));
    return VOCTL_OK;
}

int VoCtrlGetCompatibilityMode(const char* serial, const char* product, int* on) {
    VO_STATUS("");
    VO_NEED("CompatibilityMode");
    VO_OUT(on);
    *on = m->compatibilityMode;
    return VOCTL_OK;
}

int VoCtrlSetCompatibilityMode(const char* serial, const char* product, int on) {
    VO_STATUS(Args(on));
    VO_NEED("CompatibilityMode");
    m->compatibilityMode = on;
    return VOCTL_OK;
}

// ---- Capability queries -------------------------------------------------------------------

#define VO_SUPPORTED(name)                                              \
    int VoCtrlSupported##name(const char* serial, const char* product) { \
        VO_ENTER("", 0, true);                                          \
        return Has(m, #name) ? 1 : 0;                                   \
    }
VO_SUPPORTED(SelfCalibration)
VO_SUPPORTED(SelfCalibrationV5)
VO_SUPPORTED(Mode)
VO_SUPPORTED(SelfCorrection)
VO_SUPPORTED(KZQPriority)
VO_SUPPORTED(RangeExtension)
VO_SUPPORTED(RangeExtensionSetting)
VO_SUPPORTED(CalibrationExecutionTime)
VO_SUPPORTED(MaxCandela)
VO_SUPPORTED(Candela)
VO_SUPPORTED(Clipping)
VO_SUPPORTED(GamutIndex)
VO_SUPPORTED(HLGSystemGammaClipping)
VO_SUPPORTED(Limited109Setting)
VO_SUPPORTED(REC709GamutWarningForREC2020)
VO_SUPPORTED(MediaEmu)
VO_SUPPORTED(XYZFormat)
VO_SUPPORTED(SignalInfoFrame)
VO_SUPPORTED(SyncSignalEnable)
VO_SUPPORTED(BrightRegulator)
VO_SUPPORTED(CompatibilityMode)

int VoCtrlHasSensor(const char* serial, const char* product, int* flags) {
    VO_ENTER("", 0, true);
    if (flags) *flags = m->sensorFlags;
    return m->sensorFlags != 0 ? 1 : 0;
}

// ---- Colour modes ---------------------------------------------------------------------------

int VoCtrlGetMode(const char* serial, const char* product, int* mode) {
    VO_STATUS("");
    if (!ModeInterface(m)) return kNotSupported;
    VO_OUT(mode);
    *mode = m->currentMode;
    return VOCTL_OK;
}

int VoCtrlSetMode(const char* serial, const char* product, int mode) {
    VO_STATUS(Args(mode));
    if (!ModeInterface(m)) return kNotSupported;
    if (mode < 0 || static_cast<size_t>(mode) >= m->modes.size()) return kFail;
    m->currentMode = mode;
    return VOCTL_OK;
}

int VoCtrlGetModeCount(const char* serial, const char* product) {
    VO_COUNT("");
    return ModeInterface(m) ? static_cast<int>(m->modes.size()) : 0;
}

int VoCtrlGetFineContrast(const char* serial, const char* product, int* code) {
    VO_STATUS("");
    if (ModeInterface(m)) return kNotSupported;
    VO_OUT(code);
    if (m->modes.empty()) return kFail;
    *code = m->modes[static_cast<size_t>(m->currentMode)].code;
    return VOCTL_OK;
}

int VoCtrlSetFineContrast(const char* serial, const char* product, int code) {
    VO_STATUS(Args(code));
    if (ModeInterface(m)) return kNotSupported;
    const int index = FindCode(m, code);
    if (index < 0) return kFail;
    m->currentMode = index;
    return VOCTL_OK;
}

int VoCtrlEnumFineContrast(const char* serial, const char* product, int index, int* code) {
    VO_STATUS(Args(index));
    if (ModeInterface(m)) return kNotSupported;
    VO_OUT(code);
    if (index < 0) return kFail;
    if (static_cast<size_t>(index) >= m->modes.size()) return m->fineContrastEndStatus;
    *code = m->modes[static_cast<size_t>(index)].code;
    return VOCTL_OK;
}

int VoCtrlGetFineContrastCount(const char* serial, const char* product) {
    VO_COUNT("");
    return static_cast<int>(m->modes.size());
}

int VoCtrlGetCurrentCalibrationFC(const char* serial, const char* product, int* code) {
    VO_STATUS("");
    VO_NEED("SelfCorrection");
    VO_OUT(code);
    if (m->currentCalibrationFC < 0) return kFail;
    *code = m->currentCalibrationFC;
    return VOCTL_OK;
}

// ---- Names ----------------------------------------------------------------------------------

int VoCtrlGetModeNameSize(const char* serial, const char* product) {
    VO_COUNT("");
    return ModeInterface(m) ? std::max(0, m->nameSize) : 0;
}

int VoCtrlGetModeName(const char* serial, const char* product, int index, char* buffer, int size) {
    VO_STATUS(Args(index, size));
    if (!ModeInterface(m)) return kNotSupported;
    if (index < 0 || static_cast<size_t>(index) >= m->modes.size()) return kFail;
    return CopyName(m->modes[static_cast<size_t>(index)].name, buffer, size);
}

int VoCtrlSetModeName(const char* serial, const char* product, int index, const char* name) {
    VO_STATUS(Args(index, name));
    if (!ModeInterface(m)) return kNotSupported;
    if (!name || index < 0 || static_cast<size_t>(index) >= m->modes.size()) return kFail;
    if (std::strlen(name) + 1 > static_cast<size_t>(std::max(0, m->nameSize))) return kFail;
    m->modes[static_cast<size_t>(index)].name = name;
    return VOCTL_OK;
}

int VoCtrlGetFineContrastNameSize(const char* serial, const char* product) {
    VO_COUNT("");
    return ModeInterface(m) ? 0 : std::max(0, m->fineContrastNameSize);
}

int VoCtrlGetFineContrastName(const char* serial, const char* product, int code, char* buffer, int size) {
    VO_STATUS(Args(code, size));
    if (ModeInterface(m)) return kNotSupported;
    const int index = FindCode(m, code);
    if (index < 0) return kFail;
    return CopyName(m->modes[static_cast<size_t>(index)].name, buffer, size);
}

int VoCtrlSetFineContrastName(const char* serial, const char* product, int code, const char* name) {
    VO_STATUS(Args(code, name));
    if (ModeInterface(m)) return kNotSupported;
    const int index = FindCode(m, code);
    if (!name || index < 0) return kFail;
    if (std::strlen(name) + 1 > static_cast<size_t>(std::max(0, m->fineContrastNameSize))) return kFail;
    m->modes[static_cast<size_t>(index)].name = name;
    return VOCTL_OK;
}

// ---- Flavour, skip table, ports, commits ----------------------------------------------------

int VoCtrlGetFlavor(const char* serial, const char* product, int* flavor) {
    VO_STATUS("");
    VO_OUT(flavor);
    if (m->modes.empty()) return kFail;
    *flavor = m->modes[static_cast<size_t>(m->currentMode)].flavour;
    return VOCTL_OK;
}

int VoCtrlSetFlavor(const char* serial, const char* product, int flavor) {
    VO_STATUS(Args(flavor));
    if (m->modes.empty() || flavor < 0) return kFail;
    m->modes[static_cast<size_t>(m->currentMode)].flavour = flavor;
    return VOCTL_OK;
}

int VoCtrlGetSupportedInputPortCount(const char* serial, const char* product) {
    VO_COUNT("");
    return std::max(0, m->supportedPortCount);
}

int VoCtrlGetModeSkipAll(const char* serial, const char* product, int** rows, int rowCount, int colCount) {
    VO_STATUS(Args(rowCount, colCount));
    if (!rows || rowCount != m->supportedPortCount || colCount != static_cast<int>(m->modes.size()) || rowCount <= 0)
        return kFail;
    for (int r = 0; r < rowCount; ++r) {
        if (!rows[r]) return kFail;
        std::copy(m->skipTable[static_cast<size_t>(r)].begin(), m->skipTable[static_cast<size_t>(r)].end(), rows[r]);
    }
    return VOCTL_OK;
}

int VoCtrlSetModeSkipAll(const char* serial, const char* product, int* const* rows, int rowCount, int colCount) {
    VO_STATUS(Args(rowCount, colCount));
    if (!rows || rowCount != m->supportedPortCount || colCount != static_cast<int>(m->modes.size()) || rowCount <= 0)
        return kFail;
    for (int r = 0; r < rowCount; ++r)
        if (!rows[r]) return kFail;
    for (int r = 0; r < rowCount; ++r)
        m->skipTable[static_cast<size_t>(r)].assign(rows[r], rows[r] + colCount);
    return VOCTL_OK;
}

int VoCtrlGetInputPortCount(const char* serial, const char* product) {
    VO_COUNT("");
    return static_cast<int>(m->inputPorts.size());
}

int VoCtrlGetInputPorts(const char* serial, const char* product, int* ports, int count) {
    VO_STATUS(Args(count));
    if (!ports || count < 0 || static_cast<size_t>(count) < m->inputPorts.size()) return kFail;
    std::copy(m->inputPorts.begin(), m->inputPorts.end(), ports);
    return VOCTL_OK;
}

int VoCtrlSave(const char* serial, const char* product, int kind) {
    VO_STATUS(Args(kind));
    ++m->saves[kind];
    return VOCTL_OK;
}

int VoCtrlReset(const char* serial, const char* product, int kind) {
    VO_STATUS(Args(kind));
    ++m->resets[kind];
    return VOCTL_OK;
}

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
    if (state < 0) return kFail;
    m->keyLock = state;
    return VOCTL_OK;
}

int VoCtrlSetTimeoutKeyLock(const char* serial, const char* product, int seconds) {
    VO_STATUS(Args(seconds));
    if (seconds < 0) return kFail;
    m->keyLockTimeout = seconds;
    return VOCTL_OK;
}

int VoCtrlGetSignalInfoFrame(const char* serial, const char* product, void* frame, int size) {
    VO_STATUS(Args(size));
    VO_NEED("SignalInfoFrame");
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
    // The monitor's own record stands for its sensor's HID handle.
    *hid = m->sensorFlags ? static_cast<void*>(&m->selfCal) : nullptr;
    return VOCTL_OK;
}

int VoCtrlGetOSDDisplayFirmwareVersionsCount(const char* serial, const char* product) {
    VO_COUNT("");
    return static_cast<int>(m->firmware.pieces.size());
}

int VoCtrlGetOSDDisplayFirmwareVersions(const char* serial, const char* product, VoFirmwareRecord* records,
                                        int count) {
    VO_STATUS(Args(count));
    if (!records || count <= 0 || static_cast<size_t>(count) < m->firmware.pieces.size()) return kFail;
    for (size_t i = 0; i < m->firmware.pieces.size(); ++i) {
        VoFirmwareRecord& r = records[i];
        std::memset(r.bytes, 0, sizeof r.bytes);
        std::memcpy(r.bytes, kFirmwareMagic, 4);
        const int32_t index = static_cast<int32_t>(i);
        std::memcpy(r.bytes + 4, &index, 4);
        const std::string& piece = m->firmware.pieces[i];
        std::memcpy(r.bytes + 8, piece.data(), std::min(piece.size(), kPieceSize - 1));
    }
    return VOCTL_OK;
}

int VoCtrlGetOSDDisplayFirmwareVersionsStringSize(int count) {
    Guard g(S().mutex);
    Record(__func__, nullptr, nullptr, Args(count));
    int32_t status = 0;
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
        if (std::memcmp(r.bytes, kFirmwareMagic, 4) != 0) return kFail;
        const char* piece = reinterpret_cast<const char*>(r.bytes + 8);
        if (i) text += '-';
        text.append(piece, strnlen(piece, kPieceSize - 1));
    }
    if (text.size() + 1 > static_cast<size_t>(size)) return kFail;
    std::memset(buffer, 0, static_cast<size_t>(size));
    std::memcpy(buffer, text.data(), text.size());
    return VOCTL_OK;
}

// ---- Self-calibration, common ---------------------------------------------------------------

static bool SelfCapable(const Monitor* m) { return Has(m, "SelfCalibration") || Has(m, "SelfCorrection"); }

int VoCtrlLockSelfCalibration(const char* serial, const char* product, int owner, int kind) {
    VO_STATUS(Args(owner, kind));
    if (!SelfCapable(m)) return kNotSupported;
    if (owner <= 0 || m->selfCal.heldByOtherProgram) return kFail;
    if (m->selfCal.lockOwner != 0 && m->selfCal.lockOwner != owner) return kFail;
    m->selfCal.lockOwner = owner;
    return VOCTL_OK;
}

int VoCtrlUnlockSelfCalibration(const char* serial, const char* product, int owner) {
    VO_STATUS(Args(owner));
    if (!SelfCapable(m)) return kNotSupported;
    if (m->selfCal.lockOwner == 0 || m->selfCal.lockOwner != owner) return kFail;
    m->selfCal.lockOwner = 0;
    return VOCTL_OK;
}

int VoCtrlGetSelfCalibrationState(const char* serial, const char* product, int* running) {
    VO_STATUS("");
    if (!SelfCapable(m)) return kNotSupported;
    VO_OUT(running);
    *running = m->selfCal.running;
    return VOCTL_OK;
}

int VoCtrlSetSelfCalibrationState(const char* serial, const char* product, int state) {
    VO_STATUS(Args(state));
    if (!SelfCapable(m)) return kNotSupported;
    m->selfCal.lastStateSet = state;
    if (state == 1) m->selfCal.running = 1;
    return VOCTL_OK;
}

int VoCtrlSetSelfCalibrationClockTime(const char* serial, const char* product, const VoDateTime* now) {
    VO_STATUS(now ? Args(now->year, int(now->month), int(now->day), int(now->hour), int(now->minute)) : "(null)");
    if (!SelfCapable(m)) return kNotSupported;
    VO_OUT(now);
    if (now->month < 1 || now->month > 12 || now->day < 1 || now->day > 31 || now->hour > 23 || now->minute > 59)
        return kFail;
    m->selfCal.clock = *now;
    return VOCTL_OK;
}

int VoCtrlSetCalibrationAlertTime(const char* serial, const char* product, int hours) {
    VO_STATUS(Args(hours));
    if (!SelfCapable(m)) return kNotSupported;
    m->selfCal.alertTime = hours;
    return VOCTL_OK;
}

// ---- Counts the later monitor-control work reads --------------------------------------------

int VoCtrlGetSelfIndexCount(const char* serial, const char* product) {
    VO_COUNT("");
    return std::max(0, m->selfIndexCount);
}

int VoCtrlGetSelfTargetCount(const char* serial, const char* product) {
    VO_COUNT("");
    return std::max(0, m->selfTargetCount);
}

int VoCtrlGetSelfCalLUTSize(const char* serial, const char* product) {
    VO_COUNT("");
    return std::max(0, m->selfCalLutSize);
}

int VoCtrlGetFrontLUTSize(const char* serial, const char* product, int depth) {
    VO_COUNT(Args(depth));
    return depth == 8 ? 256 : depth == 10 ? 1024 : 0;
}

int VoCtrlGetNativeLUTBitDepth(const char* serial, const char* product, int* depth) {
    VO_STATUS("");
    VO_OUT(depth);
    if (m->nativeLutDepth != 8 && m->nativeLutDepth != 10) return kNotSupported;
    *depth = m->nativeLutDepth;
    return VOCTL_OK;
}

int VoCtrlGetCandelaOSDRangeHDRCount(const char* serial, const char* product) {
    VO_COUNT("");
    return static_cast<int>(m->candelaOsdRangeHdr.size());
}

int VoCtrlGetSystemChromaticityAllCount(const char* serial, const char* product) {
    VO_COUNT("");
    return std::max(0, m->systemChromaticityAllCount);
}

// ---- Adjustment-data store ------------------------------------------------------------------

int VoCtrlFSGetCalDataSize(const char* serial, const char* product, unsigned* blockSize, unsigned* blockCount) {
    VO_STATUS("");
    if (m->store.blocks.empty()) return kNotSupported;
    VO_OUT(blockSize && blockCount);
    *blockSize = m->store.blockSize;
    *blockCount = static_cast<unsigned>(m->store.blocks.size());
    return VOCTL_OK;
}

int VoCtrlFSGetCalDataData(const char* serial, const char* product, int block, void* buffer, unsigned length) {
    VO_STATUS(Args(block, length));
    if (m->store.blocks.empty()) return kNotSupported;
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
    m->store.writes.push_back({block, length, m->keyLock});
    return VOCTL_OK;
}

#define ID const char *serial, const char *product

// ---- Picture adjustments and colour facts (later) -------------------------------------------
VO_LATER(VoCtrlSetColorTemperature(ID, unsigned kelvin), Args(kelvin))
VO_LATER(VoCtrlSetColorTemperatureIndex(ID, int code), Args(code))
VO_LATER(VoCtrlGetColorTemperatureIndex(ID, int*), "")
VO_LATER(VoCtrlGetD65CRTColor(ID, double*, double*), "")
VO_LATER(VoCtrlSetGamma(ID, double gamma), Args(gamma))
VO_LATER(VoCtrlSetGammaIndex(ID, int code), Args(code))
VO_LATER(VoCtrlSetHLGSystemGamma(ID, int index), Args(index))
VO_LATER(VoCtrlSetHLGSystemGammaEnable(ID, int on), Args(on))
VO_LATER(VoCtrlSetHLGSystemGammaClipping(ID, int on), Args(on))
VO_LATER(VoCtrlSetGamutIndex(ID, int code), Args(code))
VO_LATER(VoCtrlGetGamutIndex(ID, int*), "")
VO_LATER(VoCtrlSetClipping(ID, int on), Args(on))
VO_LATER(VoCtrlGetClipping(ID, int*), "")
VO_LATER(VoCtrlSetLimited109Setting(ID, int value), Args(value))
VO_LATER(VoCtrlGetBrightnessForStep(ID, int*), "")
VO_LATER(VoCtrlSetBrightnessForStep(ID, int step), Args(step))
VO_LATER(VoCtrlGetContrastForStep(ID, int*), "")
VO_LATER(VoCtrlSetContrastForStep(ID, int step), Args(step))
VO_LATER(VoCtrlGetRangeBrightnessForStep(ID, int*, int*), "")
VO_LATER(VoCtrlSetBrightnessForPercentage(ID, double fraction), Args(fraction))
VO_LATER(VoCtrlGetCandelaParam(ID, double*, double*, double*), "")
VO_LATER(VoCtrlGetCandelaOSDRangeHDR(ID, double*, int count), Args(count))
VO_LATER(VoCtrlSetCandela(ID, double cdm2), Args(cdm2))
VO_LATER(VoCtrlGetCandela(ID, double*), "")
VO_LATER(VoCtrlGetMaxCandela(ID, double*), "")
VO_LATER(VoCtrlGetColorMatrixCount(ID, uint16_t*), "")
VO_LATER(VoCtrlGetColorMatrix(ID, int index, double*), Args(index))
VO_LATER(VoCtrlSetColorMatrix(ID, int index, const double*), Args(index))
VO_LATER(VoCtrlGetAsicMatrix32(ID, double*), "")
VO_LATER(VoCtrlGetGain(ID, int channel, int*), Args(channel))
VO_LATER(VoCtrlGetRangeGain(ID, int*, int*), "")
VO_LATER(VoCtrlSetLUT(ID, int channel, const double*, int flag), Args(channel, flag))
VO_LATER(VoCtrlGetFrontLUTPrecision(ID, int*), "")
VO_LATER(VoCtrlSetFrontLUT(ID, int precision, const double*, const double*, const double*, int count),
         Args(precision, count))
VO_LATER(VoCtrlGetFrontLUT(ID, int depth, double*, double*, double*, int size), Args(depth, size))
VO_LATER(VoCtrlSet6ColorsAllHue2(ID, const int32_t*), "")
VO_LATER(VoCtrlSet6ColorsAllSaturation2(ID, const int32_t*), "")
VO_LATER(VoCtrlSet6ColorsAllLightness(ID, const int32_t*), "")
VO_LATER(VoCtrlGetMediaEmuEnable(ID, int*, int*), "")
VO_LATER(VoCtrlSetMediaEmuEnable(ID, int a, int b), Args(a, b))
VO_LATER(VoCtrlGetMediaEmuSelection(ID, int*, int*), "")
VO_LATER(VoCtrlSetMediaEmuSelection(ID, int first, int second), Args(first, second))
VO_LATER(VoCtrlSetXYZFormat(ID, int format), Args(format))
VO_LATER(VoCtrlGetSystemChromaticity(ID, VoSystemChromaticity*), "")
VO_LATER(VoCtrlGetSystemChromaticityAll(ID, VoSystemChromaticity*, int count), Args(count))

// ---- Self-calibration slots (later) ---------------------------------------------------------
VO_LATER(VoCtrlGetCalibrationExecutionTime(ID, int*), "")
VO_LATER(VoCtrlSetCalibrationExecutionTime(ID, int hours), Args(hours))
VO_LATER(VoCtrlGetCalibrationExecutionTimeForG5(ID, int code, int*), Args(code))
VO_LATER(VoCtrlGetSelfCalibrationResultTime(ID, VoDateTime*), "")
VO_LATER(VoCtrlSetSelfCalibrationResultTime(ID, const VoDateTime*), "")
VO_LATER(VoCtrlGetEnableSelfCalibrationMode(ID, int*, int count), Args(count))
VO_LATER(VoCtrlSetEnableSelfCalibrationMode(ID, const int*, int count), Args(count))
VO_LATER(VoCtrlSetSelfIndex(ID, int code, int sub), Args(code, sub))
VO_LATER(VoCtrlGetSelfIndex(ID, int*, int*), "")
VO_LATER(VoCtrlGetSelfCalibrationTargetV3(ID, void*), "")
VO_LATER(VoCtrlSetSelfCalibrationTargetV3(ID, const void*), "")
VO_LATER(VoCtrlGetSelfCalibrationResultV4(ID, void*), "")
VO_LATER(VoCtrlSetSelfCalibrationResultV4(ID, const void*), "")
VO_LATER(VoCtrlGetSelfCalibrationResultSetting(ID, void*), "")
VO_LATER(VoCtrlSetSelfCalibrationResultSetting(ID, const void*), "")
VO_LATER(VoCtrlGetSelfCalibrationSchedule(ID, void*), "")
VO_LATER(VoCtrlSetSelfCalibrationSchedule(ID, const void*), "")
VO_LATER(VoCtrlGetSelfCorrectionTarget(ID, void*), "")
VO_LATER(VoCtrlSetSelfCorrectionTarget(ID, const void*), "")
VO_LATER(VoCtrlGetSelfCorrectionResult(ID, void*), "")
VO_LATER(VoCtrlSetSelfTargetIndex(ID, int index), Args(index))
VO_LATER(VoCtrlGetSelfTargetIndex(ID, int*), "")
VO_LATER(VoCtrlSetSelfTargetPairing(ID, const int*, int count), Args(count))
VO_LATER(VoCtrlGetSelfTargetEnable(ID, uint16_t*), "")
VO_LATER(VoCtrlSetSelfTargetEnable(ID, uint16_t mask), Args(mask))
VO_LATER(VoCtrlGetSelfCalibrationScheduleV2(ID, void*), "")
VO_LATER(VoCtrlSetSelfCalibrationScheduleV2(ID, const void*), "")

// ---- V5 objects (later) ---------------------------------------------------------------------
VO_LATER_HANDLE(VoCtrlCreateSelfCalTargetV5(ID), "")
VO_LATER_HANDLE(VoCtrlGetCurrentSelfCalTargetV5(ID), "")
VO_LATER_HANDLE(VoCtrlGetCurrentSelfCalTargetV5Category0(ID), "")
VO_LATER(VoCtrlSetCurrentSelfCalTargetV5(ID, VoHandle h), Args(h))
VO_LATER_HANDLE(VoCtrlCreateSelfCalResultV5(ID), "")
VO_LATER_HANDLE(VoCtrlGetCurrentSelfCalResultV5(ID), "")
VO_LATER(VoCtrlSetCurrentSelfCalResultV5(ID, VoHandle h), Args(h))
VO_LATER_HANDLE(VoCtrlGetCurrentSelfCalResultSettingV5(ID), "")
VO_LATER(VoCtrlSetCurrentSelfCalResultSettingV5(ID, VoHandle h), Args(h))
VO_LATER_NOID(VoCtrlReleaseSelfCalTargetV5(VoHandle h), Args(h))
VO_LATER_NOID(VoCtrlReleaseSelfCalResultV5(VoHandle h), Args(h))
VO_LATER_NOID(VoCtrlReleaseSelfCalResultSettingV5(VoHandle h), Args(h))

VO_LATER_NOID(VoCtrlSelfCalTargetV5GetIDInt16(VoHandle h, uint16_t*), Args(h))
VO_LATER_NOID(VoCtrlSelfCalTargetV5SetIDInt16(VoHandle h, uint16_t id), Args(h, id))
VO_LATER_NOID(VoCtrlSelfCalTargetV5GetLuminance(VoHandle h, double*), Args(h))
VO_LATER_NOID(VoCtrlSelfCalTargetV5SetLuminance(VoHandle h, double v), Args(h, v))
VO_LATER_NOID(VoCtrlSelfCalTargetV5SetBlackLuminance(VoHandle h, double v), Args(h, v))
VO_LATER_NOID(VoCtrlSelfCalTargetV5GetWhite(VoHandle h, colour*), Args(h))
VO_LATER_NOID(VoCtrlSelfCalTargetV5SetWhite(VoHandle h, const colour*), Args(h))
VO_LATER_NOID(VoCtrlSelfCalTargetV5GetColorTemperature(VoHandle h, int*), Args(h))
VO_LATER_NOID(VoCtrlSelfCalTargetV5SetColorTemperature(VoHandle h, int v), Args(h, v))
VO_LATER_NOID(VoCtrlSelfCalTargetV5SetColorGamut(VoHandle h, int v), Args(h, v))
VO_LATER_NOID(VoCtrlSelfCalTargetV5SetRed(VoHandle h, const colour*), Args(h))
VO_LATER_NOID(VoCtrlSelfCalTargetV5SetGreen(VoHandle h, const colour*), Args(h))
VO_LATER_NOID(VoCtrlSelfCalTargetV5SetBlue(VoHandle h, const colour*), Args(h))
VO_LATER_NOID(VoCtrlSelfCalTargetV5SetGamutClipping(VoHandle h, int v), Args(h, v))
VO_LATER_NOID(VoCtrlSelfCalTargetV5SetGammaValue(VoHandle h, double v), Args(h, v))
VO_LATER_NOID(VoCtrlSelfCalTargetV5SetGammaIndex(VoHandle h, int v), Args(h, v))
VO_LATER_NOID(VoCtrlSelfCalTargetV5SetLUTValue(VoHandle h, const double*, int count), Args(h, count))
VO_LATER_NOID(VoCtrlSelfCalTargetV5GetLUTValue(VoHandle h, double*, int size), Args(h, size))
VO_LATER_NOID(VoCtrlSelfCalTargetV5SetHLGSystemGamma(VoHandle h, int v), Args(h, v))
VO_LATER_NOID(VoCtrlSelfCalTargetV5SetHLGClipping(VoHandle h, int v), Args(h, v))
VO_LATER_NOID(VoCtrlSelfCalTargetV5SetCalPriority(VoHandle h, int v), Args(h, v))
VO_LATER_NOID(VoCtrlSelfCalTargetV5GetLimited109Optimization(VoHandle h, int*), Args(h))
VO_LATER_NOID(VoCtrlSelfCalTargetV5SetLimited109Optimization(VoHandle h, int v), Args(h, v))
VO_LATER_NOID(VoCtrlSelfCalResultV5GetError(VoHandle h, int*), Args(h))
VO_LATER_NOID(VoCtrlSelfCalResultV5SetError(VoHandle h, int v), Args(h, v))
VO_LATER_NOID(VoCtrlSelfCalResultV5GetWhite(VoHandle h, colour*), Args(h))
VO_LATER_NOID(VoCtrlSelfCalResultV5GetBlack(VoHandle h, colour*), Args(h))
VO_LATER_NOID(VoCtrlSelfCalResultV5GetRed(VoHandle h, colour*), Args(h))
VO_LATER_NOID(VoCtrlSelfCalResultV5GetGreen(VoHandle h, colour*), Args(h))
VO_LATER_NOID(VoCtrlSelfCalResultV5GetBlue(VoHandle h, colour*), Args(h))
VO_LATER_NOID(VoCtrlSelfCalResultV5GetLimited109White(VoHandle h, colour*), Args(h))
VO_LATER_NOID(VoCtrlSelfCalResultV5GetLimited109Red(VoHandle h, colour*), Args(h))
VO_LATER_NOID(VoCtrlSelfCalResultV5GetLimited109Green(VoHandle h, colour*), Args(h))
VO_LATER_NOID(VoCtrlSelfCalResultV5GetLimited109Blue(VoHandle h, colour*), Args(h))
VO_LATER_NOID(VoCtrlSelfCalResultV5GetHasMeasuredBlack(VoHandle h, int*), Args(h))
VO_LATER_NOID(VoCtrlSelfCalResultSettingV5GetBrightness(VoHandle h, int*), Args(h))
VO_LATER_NOID(VoCtrlSelfCalResultSettingV5GetContrast(VoHandle h, int*), Args(h))
VO_LATER_NOID(VoCtrlSelfCalResultSettingV5GetGainMatrix(VoHandle h, double*), Args(h))
VO_LATER_NOID(VoCtrlSelfCalResultSettingV5GetEmulationMatrix(VoHandle h, double*), Args(h))
VO_LATER_NOID(VoCtrlSelfCalResultSettingV5GetHLGSystemGamma(VoHandle h, int*), Args(h))
VO_LATER_NOID(VoCtrlSelfCalResultSettingV5GetHLGClipping(VoHandle h, int*), Args(h))
VO_LATER_NOID(VoCtrlSelfCalResultSettingV5GetLimited109Setting(VoHandle h, int*), Args(h))
VO_LATER_NOID(VoCtrlSelfCalResultSettingV5GetLUT(VoHandle h, double*, double*, double*, int size), Args(h, size))
VO_LATER_NOID(VoCtrlSelfCalResultSettingV5GetTargetGammaValue(VoHandle h, double*), Args(h))
VO_LATER_NOID(VoCtrlSelfCalResultSettingV5GetTargetGammaIndex(VoHandle h, int*), Args(h))

}  // extern "C"
