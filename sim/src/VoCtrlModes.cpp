// libvoctl: colour modes, their names, flavours, the skip table, input ports and commits.
#include "VoCtrlInternal.h"

using namespace lxsim;
using namespace lxsim::detail;

extern "C" {

// ---- Colour modes ---------------------------------------------------------------------------

int VoCtrlGetMode(const char* serial, const char* product, int* mode) {
    VO_STATUS("");
    // Monitors with the Mode capability use these index-based calls, while the others use the
    // fine-contrast calls by code. Both paths share the modes vector and currentMode.
    if (!ModeInterface(m)) return kNotSupported;
    VO_OUT(mode);
    *mode = m->currentMode;
    return VOCTL_OK;
}

int VoCtrlSetMode(const char* serial, const char* product, int mode) {
    VO_STATUS(Args(mode));
    if (!ModeInterface(m)) return kNotSupported;
    // A mode is an index into the modes vector, so the valid range is 0 to the mode count minus
    // one.
    if (mode < 0 || static_cast<size_t>(mode) >= m->modes.size()) return kFail;
    m->currentMode = mode;
    return VOCTL_OK;
}

int VoCtrlGetModeCount(const char* serial, const char* product) {
    VO_COUNT("");
    // A monitor without the Mode interface reports 0 modes here.
    return ModeInterface(m) ? static_cast<int>(m->modes.size()) : 0;
}

int VoCtrlGetFineContrast(const char* serial, const char* product, int* code) {
    VO_STATUS("");
    if (ModeInterface(m)) return kNotSupported;
    VO_OUT(code);
    // An empty mode list fails; otherwise the current mode's code is reported.
    if (m->modes.empty()) return kFail;
    *code = m->modes[static_cast<size_t>(m->currentMode)].code;
    return VOCTL_OK;
}

int VoCtrlSetFineContrast(const char* serial, const char* product, int code) {
    VO_STATUS(Args(code));
    if (ModeInterface(m)) return kNotSupported;
    // The code is looked up and currentMode becomes the index of the first mode with that code. An
    // unknown code fails and leaves the mode unchanged.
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
    // Past the end, the monitor's configured end status is returned, which is how a caller learns
    // the enumeration has finished.
    if (static_cast<size_t>(index) >= m->modes.size()) return m->fineContrastEndStatus;
    *code = m->modes[static_cast<size_t>(index)].code;
    return VOCTL_OK;
}

int VoCtrlGetFineContrastCount(const char* serial, const char* product) {
    VO_COUNT("");
    // There is no interface check here, so this count is the same on both kinds of monitor.
    return static_cast<int>(m->modes.size());
}

int VoCtrlGetCurrentCalibrationFC(const char* serial, const char* product, int* code) {
    VO_STATUS("");
    VO_NEED("SelfCorrection");
    VO_OUT(code);
    // A negative value means no calibration mode is set and fails.
    if (m->currentCalibrationFC < 0) return kFail;
    *code = m->currentCalibrationFC;
    return VOCTL_OK;
}

// ---- Names ----------------------------------------------------------------------------------

int VoCtrlGetModeNameSize(const char* serial, const char* product) {
    VO_COUNT("");
    // A negative configured size is reported as 0, and Mode-interface monitors only.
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
    // The name plus its terminator must fit the configured size, so a size of 8 accepts up to 7
    // characters.
    if (std::strlen(name) + 1 > static_cast<size_t>(std::max(0, m->nameSize))) return kFail;
    m->modes[static_cast<size_t>(index)].name = name;
    return VOCTL_OK;
}

int VoCtrlGetFineContrastNameSize(const char* serial, const char* product) {
    VO_COUNT("");
    // This mirrors VoCtrlGetModeNameSize: it gives 0 for Mode-interface monitors and the
    // fine-contrast size otherwise.
    return ModeInterface(m) ? 0 : std::max(0, m->fineContrastNameSize);
}

int VoCtrlGetFineContrastName(const char* serial, const char* product, int code, char* buffer, int size) {
    VO_STATUS(Args(code, size));
    if (ModeInterface(m)) return kNotSupported;
    const int index = FindCode(m, code);
    if (index < 0) return kFail;
    // The name is found by code, so the same stored names serve both naming interfaces.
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
    // The flavour is stored per mode, on the current one. Negative values are rejected.
    if (m->modes.empty() || flavor < 0) return kFail;
    m->modes[static_cast<size_t>(m->currentMode)].flavour = flavor;
    return VOCTL_OK;
}

int VoCtrlGetSupportedInputPortCount(const char* serial, const char* product) {
    VO_COUNT("");
    // A negative configured port count is reported as 0.
    return std::max(0, m->supportedPortCount);
}

int VoCtrlGetModeSkipAll(const char* serial, const char* product, int** rows, int rowCount, int colCount) {
    VO_STATUS(Args(rowCount, colCount));
    // The caller's shape must match exactly: rows equal to the port count and columns equal to the
    // mode count. With 3 ports and 5 modes, rows[0] to rows[2] each receive 5 ints.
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
    // Every row pointer is checked before any row is written, so a null row leaves the table
    // unchanged.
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
    // The buffer must hold at least the port count. Only that many entries are written and the
    // rest of the buffer is left as is.
    if (!ports || count < 0 || static_cast<size_t>(count) < m->inputPorts.size()) return kFail;
    std::copy(m->inputPorts.begin(), m->inputPorts.end(), ports);
    return VOCTL_OK;
}

int VoCtrlSave(const char* serial, const char* product, int kind) {
    VO_STATUS(Args(kind));
    // Saves are counted per kind, and any kind value is accepted.
    ++m->saves[kind];
    return VOCTL_OK;
}

// Kind 3 resets the gains: the current mode's colour matrices become the identity.
int VoCtrlReset(const char* serial, const char* product, int kind) {
    VO_STATUS(Args(kind));
    ++m->resets[kind];
    // With no picture state, kind 3 is only counted, like every other kind.
    if (kind == 3 && !m->picture.empty())
        for (auto& matrix : m->picture[static_cast<size_t>(m->currentMode)].matrices)
            matrix = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    return VOCTL_OK;
}

}  // extern "C"
