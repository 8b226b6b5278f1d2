// libvoctl: self-calibration lock and state, slot counts and slot records.
#include "SlotRecords.h"
#include "VoCtrlInternal.h"

using namespace lxsim;
using namespace lxsim::detail;

extern "C" {

// ---- Self-calibration, common ---------------------------------------------------------------

static bool SelfCapable(const Monitor* m) { return Has(m, "SelfCalibration") || Has(m, "SelfCorrection"); }

// Locking only records an owner id in lockOwner. The same owner may lock again, while a different
// owner, or a lock flagged as held by another program, gets kFail. No other call in this file
// reads lockOwner, so holding the lock does not gate them.
int VoCtrlLockSelfCalibration(const char* serial, const char* product, int owner, int kind) {
    VO_STATUS(Args(owner, kind));
    if (!SelfCapable(m)) return kNotSupported;
    // Owner 0 is the "unlocked" value of lockOwner, so zero and negative owners are refused rather
    // than stored.
    if (owner <= 0 || m->selfCal.heldByOtherProgram) return kFail;
    if (m->selfCal.lockOwner != 0 && m->selfCal.lockOwner != owner) return kFail;
    m->selfCal.lockOwner = owner;
    return VOCTL_OK;
}

int VoCtrlUnlockSelfCalibration(const char* serial, const char* product, int owner) {
    VO_STATUS(Args(owner));
    if (!SelfCapable(m)) return kNotSupported;
    // Unlock succeeds only for the current owner. A second unlock after a successful one finds
    // lockOwner at 0 and returns kFail.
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
    // Only state 1 sets running. Every other value is kept only in lastStateSet, so nothing in
    // this file ever sets running back to 0.
    if (state == 1) m->selfCal.running = 1;
    return VOCTL_OK;
}

int VoCtrlSetSelfCalibrationClockTime(const char* serial, const char* product, const VoDateTime* now) {
    VO_STATUS(now ? Args(now->year, int(now->month), int(now->day), int(now->hour), int(now->minute)) : "(null)");
    if (!SelfCapable(m)) return kNotSupported;
    VO_OUT(now);
    // Only the fields' ranges are checked: month 1..12, day 1..31, hour up to 23, minute up to 59.
    // The year is taken as given, and a day such as 31 with month 2 passes. Month 13, for example,
    // fails and leaves the previous clock in place.
    if (now->month < 1 || now->month > 12 || now->day < 1 || now->day > 31 || now->hour > 23 || now->minute > 59)
        return kFail;
    m->selfCal.clock = *now;
    return VOCTL_OK;
}

int VoCtrlSetCalibrationAlertTime(const char* serial, const char* product, int hours) {
    VO_STATUS(Args(hours));
    if (!SelfCapable(m)) return kNotSupported;
    // Any hour count, including zero or a negative one, is stored without a check.
    m->selfCal.alertTime = hours;
    return VOCTL_OK;
}

// ---- Counts the later monitor-control work reads --------------------------------------------

int VoCtrlGetSelfIndexCount(const char* serial, const char* product) {
    VO_COUNT("");
    // A negative count held on the monitor reads as 0, so callers can use the result directly as a
    // loop bound.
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
    // The size follows the bit depth: 8 gives 2^8 = 256 entries and 10 gives 1024. Any other depth
    // answers 0, the same as an empty count.
    return depth == 8 ? 256 : depth == 10 ? 1024 : 0;
}

int VoCtrlGetNativeLUTBitDepth(const char* serial, const char* product, int* depth) {
    VO_STATUS("");
    VO_OUT(depth);
    // Only 8 and 10 count as a native depth. Any other stored value reports kNotSupported and
    // leaves *depth as it was.
    if (m->nativeLutDepth != 8 && m->nativeLutDepth != 10) return kNotSupported;
    *depth = m->nativeLutDepth;
    return VOCTL_OK;
}

int VoCtrlGetCandelaOSDRangeHDRCount(const char* serial, const char* product) {
    VO_COUNT("");
    // This count is the length of the stored range list rather than a separate counter, so it
    // needs no clamping.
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
    // Code -1 clears the selection whatever selfIndexCount is. It also resets sub to 0, so a later
    // Get reads (-1, 0).
    if (code == -1) {
        m->slots.code = -1;
        m->slots.sub = 0;
        return VOCTL_OK;
    }
    // Only codes 28, 29 and 30 are selectable, and sub must be below selfIndexCount. With
    // selfIndexCount 2, (29, 1) is accepted and (29, 2) fails. With a count of 0, only -1 can be
    // set. A refused call keeps the old selection.
    if (code < 28 || code > 30 || sub < 0 || sub >= m->selfIndexCount) return kFail;
    m->slots.code = code;
    m->slots.sub = sub;
    return VOCTL_OK;
}

int VoCtrlGetSelfIndex(ID, int* code, int* sub) {
    VO_STATUS("");
    VO_OUT(code);
    *code = m->slots.code;
    // The sub pointer is optional; passing null returns only the code.
    if (sub) *sub = m->slots.sub;
    return VOCTL_OK;
}

int VoCtrlSetSelfTargetIndex(ID, int index) {
    VO_STATUS(Args(index));
    // -1 clears the target index. Any other index must lie in 0..selfTargetCount-1, so on a
    // monitor without target slots only -1 is accepted.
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
    // When the current selection names no slot, SelectedSlot gives null and the call fails without
    // writing *time.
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
    // This variant ignores the selection. A per-code entry in executionTimeByCode wins, then the
    // slot for the code with sub 0, and otherwise -1. For example, code 29 with no entry and no
    // slot writes -1 and still returns VOCTL_OK.
    const auto it = m->slots.executionTimeByCode.find(code);
    const SelfCalSlot* slot = CodeSlot(*m, code, 0);
    *hours = it != m->slots.executionTimeByCode.end() ? it->second : slot ? slot->executionTime : -1;
    return VOCTL_OK;
}

int VoCtrlSetCalibrationExecutionTime(ID, int hours) {
    VO_STATUS(Args(hours));
    VO_NEED("CalibrationExecutionTime");
    SelfCalSlot* slot = SelectedSlot(*m);
    if (!slot) return kFail;
    // The hour count goes into the selected slot without a range check.
    slot->executionTime = hours;
    return VOCTL_OK;
}

int VoCtrlSetSelfCalibrationResultTime(ID, const VoDateTime* time) {
    VO_STATUS(time ? Args(time->year, int(time->month), int(time->day), int(time->hour), int(time->minute)) : "(null)");
    VO_OUT(time);
    SelfCalSlot* slot = SelectedSlot(*m);
    if (!slot) return kFail;
    // Unlike the clock setter, the result time is copied without checking month, day, hour or
    // minute.
    slot->resultTime = *time;
    return VOCTL_OK;
}

// The enable list always has 16 entries: 0..2 the codes 28..30 (or entry i the colour mode i
// on target-slot monitors), 15 the standard slot.
int VoCtrlGetEnableSelfCalibrationMode(ID, int* list, int count) {
    VO_STATUS(Args(count));
    if (!SelfCapable(m)) return kNotSupported;
    VO_OUT(list);
    // The buffer must have exactly VOCTL_ENABLE_LIST_SIZE entries. A shorter or longer count fails
    // rather than copying part of the list.
    if (count != VOCTL_ENABLE_LIST_SIZE) return kFail;
    std::copy_n(m->slots.enableModes.begin(), VOCTL_ENABLE_LIST_SIZE, list);
    return VOCTL_OK;
}

int VoCtrlSetEnableSelfCalibrationMode(ID, const int* list, int count) {
    // The entries are joined into the journal only when the list is present and of the right
    // length. Otherwise only the count is logged, so a bad call is journalled without reading its
    // buffer.
    VO_STATUS(list && count == VOCTL_ENABLE_LIST_SIZE ? Args(count, Joined(list, count)) : Args(count));
    if (!SelfCapable(m)) return kNotSupported;
    VO_OUT(list);
    if (count != VOCTL_ENABLE_LIST_SIZE) return kFail;
    // The whole list is replaced, and the entry values are not checked.
    std::copy_n(list, VOCTL_ENABLE_LIST_SIZE, m->slots.enableModes.begin());
    return VOCTL_OK;
}

// ---- Byte views of the selected slot ---------------------------------------------------------

#define SLOT_RECORD_GET(name, put, field)                    \
    int name(ID, void* record) {                             \
        VO_STATUS("");                                       \
        if (!SelfCapable(m)) return kNotSupported;           \
        VO_OUT(record);                                      \
        const SelfCalSlot* slot = SelectedSlot(*m);          \
        if (!slot) return kFail;                             \
        put(slot->field, static_cast<uint8_t*>(record));     \
        return VOCTL_OK;                                     \
    }
// Mirrors the getter macro above it, which formats the selected slot's field into the caller's
// bytes with put. Here take parses the bytes into the field, then the written statement runs after
// the copy. The target setter passes NoteTargetWritten there; the others pass the no-op (void)0.
#define SLOT_RECORD_SET(name, take, field, written)              \
    int name(ID, const void* record) {                           \
        VO_STATUS("");                                           \
        if (!SelfCapable(m)) return kNotSupported;               \
        VO_OUT(record);                                          \
        SelfCalSlot* slot = SelectedSlot(*m);                    \
        if (!slot) return kFail;                                 \
        take(static_cast<const uint8_t*>(record), slot->field);  \
        written;                                                 \
        return VOCTL_OK;                                         \
    }

// Of these three record pairs, only the target setter reports the write; results and result
// settings are stored without a note.
SLOT_RECORD_GET(VoCtrlGetSelfCalibrationTargetV3, PutTargetV3, target)
SLOT_RECORD_SET(VoCtrlSetSelfCalibrationTargetV3, TakeTargetV3, target, NoteTargetWritten(*m, slot->target))
SLOT_RECORD_GET(VoCtrlGetSelfCalibrationResultV4, PutResultV4, result)
SLOT_RECORD_SET(VoCtrlSetSelfCalibrationResultV4, TakeResultV4, result, (void)0)
SLOT_RECORD_GET(VoCtrlGetSelfCalibrationResultSetting, PutResultSetting, resultSetting)
SLOT_RECORD_SET(VoCtrlSetSelfCalibrationResultSetting, TakeResultSetting, resultSetting, (void)0)

// The self-correction records, on self-correcting monitors only.
int VoCtrlGetSelfCorrectionTarget(ID, void* record) {
    VO_STATUS("");
    // These calls check the SelfCorrection capability through VO_NEED instead of SelfCapable,
    // which would also accept SelfCalibration.
    VO_NEED("SelfCorrection");
    VO_OUT(record);
    const SelfCalSlot* slot = SelectedSlot(*m);
    if (!slot) return kFail;
    // Unlike the macro getters, which format one field, this formatter reads the whole slot.
    PutSelfCorrectionTarget(*slot, static_cast<uint8_t*>(record));
    return VOCTL_OK;
}

int VoCtrlSetSelfCorrectionTarget(ID, const void* record) {
    VO_STATUS("");
    VO_NEED("SelfCorrection");
    VO_OUT(record);
    SelfCalSlot* slot = SelectedSlot(*m);
    if (!slot) return kFail;
    TakeSelfCorrectionTarget(static_cast<const uint8_t*>(record), *slot);
    // The write is reported on slot->target, as the V3 target setter does, so both ways of writing
    // a target give the same note.
    NoteTargetWritten(*m, slot->target);
    return VOCTL_OK;
}

int VoCtrlGetSelfCorrectionResult(ID, void* record) {
    VO_STATUS("");
    VO_NEED("SelfCorrection");
    VO_OUT(record);
    const SelfCalSlot* slot = SelectedSlot(*m);
    if (!slot) return kFail;
    // The self-correction result is formatted from slot->result, the same field the V4 result
    // record shows, so the two views read the same data.
    PutSelfCorrectionResult(slot->result, static_cast<uint8_t*>(record));
    return VOCTL_OK;
}

// ---- Schedules and pairing -------------------------------------------------------------------
// The V1 schedule on every self-calibrating or self-correcting monitor, the V2 schedule only on
// monitors with target slots; both kept as the bytes last written.

static int CopyOut(const Monitor* m, bool targetSlots, const uint8_t* from, size_t size, void* to) {
    // targetSlots adds the rule that the monitor has at least one target slot. The V2 schedule
    // calls pass true, the V1 calls false.
    if (!SelfCapable(m) || (targetSlots && m->selfTargetCount <= 0)) return kNotSupported;
    VO_OUT(to);
    // The number of bytes copied is the size of the stored schedule array, since the call takes no
    // length argument.
    std::memcpy(to, from, size);
    return VOCTL_OK;
}

static int CopyIn(const Monitor* m, bool targetSlots, const void* from, size_t size, uint8_t* to) {
    // Makes the same capability checks as CopyOut, but copies in the other direction, from the
    // caller's bytes into the stored array.
    if (!SelfCapable(m) || (targetSlots && m->selfTargetCount <= 0)) return kNotSupported;
    VO_OUT(from);
    std::memcpy(to, from, size);
    return VOCTL_OK;
}

int VoCtrlGetSelfCalibrationSchedule(ID, void* record) {
    VO_STATUS("");
    // The V1 schedule needs only a self-calibrating or self-correcting monitor.
    return CopyOut(m, false, m->slots.schedule.data(), m->slots.schedule.size(), record);
}

int VoCtrlSetSelfCalibrationSchedule(ID, const void* record) {
    VO_STATUS("");
    // The stored bytes are replaced whole and are not interpreted.
    return CopyIn(m, false, record, m->slots.schedule.size(), m->slots.schedule.data());
}

int VoCtrlGetSelfCalibrationScheduleV2(ID, void* record) {
    VO_STATUS("");
    // Passing true means a monitor without target slots answers kNotSupported.
    return CopyOut(m, true, m->slots.scheduleV2.data(), m->slots.scheduleV2.size(), record);
}

int VoCtrlSetSelfCalibrationScheduleV2(ID, const void* record) {
    VO_STATUS("");
    return CopyIn(m, true, record, m->slots.scheduleV2.size(), m->slots.scheduleV2.data());
}

// One entry per target slot: a colour-mode index or -1 (unpaired).
int VoCtrlSetSelfTargetPairing(ID, const int* pairing, int count) {
    VO_STATUS(Args(count));
    if (!SelfCapable(m) || m->selfTargetCount <= 0) return kNotSupported;
    VO_OUT(pairing);
    // There must be exactly one entry per target slot, each in -1..modes-1. With 3 colour modes,
    // {0, -1, 2} is accepted and any entry of 3 fails. One bad entry rejects the whole list and
    // keeps the previous pairing.
    if (count != m->selfTargetCount) return kFail;
    const int modes = static_cast<int>(m->modes.size());
    if (std::any_of(pairing, pairing + count, [&](int j) { return j < -1 || j >= modes; })) return kFail;
    // The stored pairing is replaced rather than merged.
    m->slots.pairing.assign(pairing, pairing + count);
    return VOCTL_OK;
}

// The V5 enable mask: bits 0..9 the colour modes, bit 15 the standard mode.
int VoCtrlGetSelfTargetEnable(ID, uint16_t* mask) {
    VO_STATUS("");
    // The mask exists only on monitors that have target slots.
    if (!SelfCapable(m) || m->selfTargetCount <= 0) return kNotSupported;
    VO_OUT(mask);
    *mask = m->slots.targetEnableMask;
    return VOCTL_OK;
}

int VoCtrlSetSelfTargetEnable(ID, uint16_t mask) {
    VO_STATUS(Args(mask));
    if (!SelfCapable(m) || m->selfTargetCount <= 0) return kNotSupported;
    // The mask is stored as given, including bits outside 0..9 and 15.
    m->slots.targetEnableMask = mask;
    return VOCTL_OK;
}

}  // extern "C"
