// libvoctl over the simulated world: the monitor list, identities and capability queries.
#include "VoCtrlInternal.h"

using namespace lxsim;
using namespace lxsim::detail;

extern "C" {

// ---- List and identity ------------------------------------------------------------------

int VoCtrlFind(int reserved1, int reserved2) {
    State& s = S();
    Guard g(s.mutex);
    // Only Find reloads the world through ReloadIfChanged; the other calls here only make sure it
    // is loaded.
    ReloadIfChanged();
    Record(__func__, nullptr, nullptr, Args(reserved1, reserved2));
    int32_t status = 0;
    // On an injected failure the call reports 0 monitors and keeps the previous list, because the
    // clear comes after this check.
    if (Injected(__func__, nullptr, &status)) return 0;
    // The list is rebuilt from the connected monitors in world order. This list drives
    // GetNumMonitors, the indices of GetSerialProduct and the strict-mode check in Enter.
    s.found.clear();
    for (const auto& m : s.monitors)
        if (m.connected) s.found.add(m.serial, m.product);
    return static_cast<int>(s.found.size());
}

int VoCtrlRelease(void) {
    State& s = S();
    Guard g(s.mutex);
    Record(__func__, nullptr, nullptr, "");
    // Release has no injection check and always empties the list.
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
    // This is the count from the last Find, not a live count: it is 0 before any Find, after
    // Release, or when a failure is injected.
    return static_cast<int>(s.found.size());
}

int VoCtrlGetSerialProduct(int index, char serial[VOCTL_SERIAL_SIZE], char product[VOCTL_PRODUCT_SIZE]) {
    State& s = S();
    Guard g(s.mutex);
    EnsureLoaded();
    Record(__func__, nullptr, nullptr, Args(index));
    int32_t status = 0;
    if (Injected(__func__, nullptr, &status)) return status;
    // Valid indices run from 0 to the last Find's count minus one.
    if (!serial || !product || index < 0 || static_cast<size_t>(index) >= s.found.size()) return kFail;
    const auto& [sn, pn] = s.found[static_cast<size_t>(index)];
    std::memset(serial, 0, VOCTL_SERIAL_SIZE);
    std::memset(product, 0, VOCTL_PRODUCT_SIZE);
    // Both buffers are zero-filled and truncated to one byte short of their size, so each stays
    // terminated.
    std::memcpy(serial, sn.data(), std::min<size_t>(sn.size(), VOCTL_SERIAL_SIZE - 1));
    std::memcpy(product, pn.data(), std::min<size_t>(pn.size(), VOCTL_PRODUCT_SIZE - 1));
    return VOCTL_OK;
}

int VoCtrlGetCompatibilityMode(const char* serial, const char* product, int* on) {
    VO_STATUS("");
    // An unsupported capability is reported before the out pointer is checked.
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
// The capability queries allow a powered-off monitor, so they answer even where failWhenOff
// rejects other calls. Any failure in the entry returns 0, the same as unsupported.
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
    // Flags are optional, and the return value alone tells whether the monitor has a sensor.
    if (flags) *flags = m->sensorFlags;
    return m->sensorFlags != 0 ? 1 : 0;
}

}  // extern "C"
