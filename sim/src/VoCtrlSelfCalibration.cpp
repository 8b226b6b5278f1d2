// libvoctl: self-calibration lock and state, slot counts and slot records.
#include "VoCtrlInternal.h"

using namespace lxsim;
using namespace lxsim::detail;

extern "C" {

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

// ---- Self-calibration slots ---------------------------------------------------------------
// The selection names the slot that the slot calls below (and the V5 objects) answer for.

int VoCtrlSetSelfIndex(ID, int code, int sub) {
    VO_STATUS(Args(code, sub));
    if (code == -1) {
        m->slots.code = -1;
        m->slots.sub = 0;
        return VOCTL_OK;
    }
    if (code < 28 || code > 30 || sub < 0 || sub >= m->selfIndexCount) return kFail;
    m->slots.code = code;
    m->slots.sub = sub;
    return VOCTL_OK;
}

int VoCtrlGetSelfIndex(ID, int* code, int* sub) {
    VO_STATUS("");
    VO_OUT(code);
    *code = m->slots.code;
    if (sub) *sub = m->slots.sub;
    return VOCTL_OK;
}

int VoCtrlSetSelfTargetIndex(ID, int index) {
    VO_STATUS(Args(index));
    if (index != -1 && (index < 0 || index >= m->selfTargetCount)) return kFail;
    m->slots.targetIndex = index;
    return VOCTL_OK;
}

int VoCtrlGetSelfTargetIndex(ID, int* index) {
    VO_STATUS("");
    VO_OUT(index);
    *index = m->slots.targetIndex;
    return VOCTL_OK;
}

int VoCtrlGetSelfCalibrationResultTime(ID, VoDateTime* time) {
    VO_STATUS("");
    VO_OUT(time);
    const SelfCalSlot* slot = SelectedSlot(*m);
    if (!slot) return kFail;
    *time = slot->resultTime;
    return VOCTL_OK;
}

int VoCtrlGetCalibrationExecutionTime(ID, int* hours) {
    VO_STATUS("");
    VO_NEED("CalibrationExecutionTime");
    VO_OUT(hours);
    const SelfCalSlot* slot = SelectedSlot(*m);
    if (!slot) return kFail;
    *hours = slot->executionTime;
    return VOCTL_OK;
}

int VoCtrlGetCalibrationExecutionTimeForG5(ID, int code, int* hours) {
    VO_STATUS(Args(code));
    VO_NEED("CalibrationExecutionTime");
    VO_OUT(hours);
    const auto it = m->slots.executionTimeByCode.find(code);
    *hours = it == m->slots.executionTimeByCode.end() ? -1 : it->second;
    return VOCTL_OK;
}
VO_LATER(VoCtrlSetCalibrationExecutionTime(ID, int hours), Args(hours))
VO_LATER(VoCtrlSetSelfCalibrationResultTime(ID, const VoDateTime*), "")
VO_LATER(VoCtrlGetEnableSelfCalibrationMode(ID, int*, int count), Args(count))
VO_LATER(VoCtrlSetEnableSelfCalibrationMode(ID, const int*, int count), Args(count))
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
VO_LATER(VoCtrlSetSelfTargetPairing(ID, const int*, int count), Args(count))
VO_LATER(VoCtrlGetSelfTargetEnable(ID, uint16_t*), "")
VO_LATER(VoCtrlSetSelfTargetEnable(ID, uint16_t mask), Args(mask))
VO_LATER(VoCtrlGetSelfCalibrationScheduleV2(ID, void*), "")
VO_LATER(VoCtrlSetSelfCalibrationScheduleV2(ID, const void*), "")

}  // extern "C"
