// libvoctl: V5 self-calibration target, result and result-setting objects.
#include "VoCtrlInternal.h"

using namespace lxsim;
using namespace lxsim::detail;

namespace {

// The object behind a handle when it is of the kind, else null.
V5Object* Object(VoHandle h, V5Object::Kind kind) {
    auto it = S().v5Objects.find(h);
    // A handle of another kind is treated like an unknown one, so passing a result handle to a
    // target call gives null.
    return it != S().v5Objects.end() && it->second.kind == kind ? &it->second : nullptr;
}

VoHandle Issue(V5Object object) {
    State& s = S();
    // Handles come from an increasing counter, so a released handle's number is not issued again.
    // liveHandles counts handles issued minus handles released.
    const VoHandle h = s.nextV5Handle++;
    s.v5Objects.emplace(h, std::move(object));
    ++s.liveHandles;
    return h;
}

int Release(VoHandle h, V5Object::Kind kind) {
    // Releasing an unknown, wrong-kind or already released handle fails and leaves liveHandles
    // unchanged.
    if (!Object(h, kind)) return kFail;
    S().v5Objects.erase(h);
    --S().liveHandles;
    return VOCTL_OK;
}

}  // namespace

// Entry of the calls on a handle: lock, journal, injected failure, the object of the kind.
#define V5_ENTER(kind, args)                                         \
    Guard guard_(S().mutex);                                         \
    Record(__func__, nullptr, nullptr, args);                        \
    int32_t status_ = 0;                                             \
    if (Injected(__func__, nullptr, &status_)) return status_;       \
    V5Object* o = Object(h, V5Object::Kind::kind);                   \
    if (!o) return kFail
// Through V5_ENTER, each handle call holds the state mutex for its whole run, is journalled,
// returns early on an injected failure, and gets kFail when the handle is not of the expected
// kind. Target setters store the value without a check.
#define TARGET_SET(name, type, field)                        \
    int name(VoHandle h, type value) {                       \
        V5_ENTER(Target, Args(h, value));                    \
        o->target.field = value;                             \
        return VOCTL_OK;                                     \
    }
// Target getters copy the field out of the handle's object, not out of the slot.
#define TARGET_GET(name, type, field)                        \
    int name(VoHandle h, type* value) {                      \
        V5_ENTER(Target, Args(h));                           \
        VO_OUT(value);                                       \
        *value = o->target.field;                            \
        return VOCTL_OK;                                     \
    }
// x and y are added to the journal only when the pointer is present.
#define TARGET_SET_COLOUR(name, field)                                         \
    int name(VoHandle h, const colour* value) {                                \
        V5_ENTER(Target, value ? Args(h, value->x, value->y) : Args(h));        \
        VO_OUT(value);                                                         \
        o->target.field = *value;                                              \
        return VOCTL_OK;                                                       \
    }
#define SETTING_GET(name, type, field)                       \
    int name(VoHandle h, type* value) {                      \
        V5_ENTER(ResultSetting, Args(h));                    \
        VO_OUT(value);                                       \
        *value = o->setting.field;                           \
        return VOCTL_OK;                                     \
    }
// Exactly 9 doubles are copied, so the caller's array must hold at least 9.
#define SETTING_GET_MATRIX(name, field)                                   \
    int name(VoHandle h, double* value) {                                 \
        V5_ENTER(ResultSetting, Args(h));                                 \
        VO_OUT(value);                                                    \
        std::copy_n(o->setting.field.begin(), 9, value);                  \
        return VOCTL_OK;                                                  \
    }

// The colour is read from the handle's own result object.
#define RESULT_GET_COLOUR(name, field)                      \
    int name(VoHandle h, colour* value) {                   \
        V5_ENTER(Result, Args(h));                          \
        VO_OUT(value);                                      \
        *value = o->result.field;                           \
        return VOCTL_OK;                                    \
    }
// An optional record: absent answers "not supported"; a null pointer only probes.
#define RESULT_GET_LIMITED109(name, field)                  \
    int name(VoHandle h, colour* value) {                   \
        V5_ENTER(Result, Args(h));                          \
        if (!o->result.hasLimited109) return kNotSupported; \
        if (value) *value = o->result.field;                \
        return VOCTL_OK;                                    \
    }

namespace {

// The handle of a copy of the selected slot's object; 0 when the monitor gives none.
VoHandle IssueCurrent(Monitor* m, V5Object::Kind kind) {
    const SelfCalSlot* slot = SelectedSlot(*m);
    // No handle is issued when the monitor has V5 objects switched off or no slot is selected.
    if (!m->slots.v5Objects || !slot) return 0;
    V5Object object;
    object.kind = kind;
    object.target = slot->target;
    // The limited-109 flag is taken from the monitor's Limited109Setting capability, replacing the
    // value copied from the slot.
    object.target.hasLimited109Optimization = Has(m, "Limited109Setting");
    object.result = slot->result;
    // The object is filled from the slot's target, result and setting whatever the kind, though
    // only the part matching the kind is reachable through its calls.
    object.setting = slot->resultSetting;
    return Issue(object);
}

// Writes a handle's object back into the selected slot.
int WriteBack(Monitor* m, VoHandle h, V5Object::Kind kind) {
    const V5Object* o = Object(h, kind);
    // The slot written is whichever one is selected now, which can differ from the slot the handle
    // was taken from.
    SelfCalSlot* slot = SelectedSlot(*m);
    if (!o || !slot) return kFail;
    // Only the part matching the kind is written back. Target writes are reported with
    // NoteTargetWritten, as the record setters do.
    switch (kind) {
    case V5Object::Kind::Target:
        slot->target = o->target;
        NoteTargetWritten(*m, slot->target);
        break;
    case V5Object::Kind::Result: slot->result = o->result; break;
    case V5Object::Kind::ResultSetting: slot->resultSetting = o->setting; break;
    }
    return VOCTL_OK;
}

}  // namespace

extern "C" {

// ---- V5 objects: handles on copies of the selected slot's objects -------------------------

VoHandle VoCtrlCreateSelfCalTargetV5(ID) {
    VO_ENTER("", 0, false);
    // Creating an object needs only V5 objects to be switched on, not a selected slot. The object
    // starts from defaults rather than slot data.
    if (!m->slots.v5Objects) return 0;
    V5Object object;
    object.target.hasLimited109Optimization = Has(m, "Limited109Setting");
    return Issue(object);
}

VoHandle VoCtrlGetCurrentSelfCalTargetV5(ID) {
    VO_ENTER("", 0, false);
    return IssueCurrent(m, V5Object::Kind::Target);
}

// The slot's target of category 0: the one target the simulated slots keep.
VoHandle VoCtrlGetCurrentSelfCalTargetV5Category0(ID) {
    VO_ENTER("", 0, false);
    // This does exactly what VoCtrlGetCurrentSelfCalTargetV5 does.
    return IssueCurrent(m, V5Object::Kind::Target);
}

VoHandle VoCtrlCreateSelfCalResultV5(ID) {
    VO_ENTER("", 0, false);
    if (!m->slots.v5Objects) return 0;
    V5Object object;
    object.kind = V5Object::Kind::Result;
    return Issue(object);
}

VoHandle VoCtrlGetCurrentSelfCalResultV5(ID) {
    VO_ENTER("", 0, false);
    return IssueCurrent(m, V5Object::Kind::Result);
}

VoHandle VoCtrlGetCurrentSelfCalResultSettingV5(ID) {
    VO_ENTER("", 0, false);
    return IssueCurrent(m, V5Object::Kind::ResultSetting);
}

int VoCtrlSetCurrentSelfCalTargetV5(ID, VoHandle h) {
    VO_STATUS(Args(h));
    // If the handle is of the wrong kind or no slot is selected, the call fails and the slot is
    // unchanged.
    return WriteBack(m, h, V5Object::Kind::Target);
}

int VoCtrlSetCurrentSelfCalResultV5(ID, VoHandle h) {
    VO_STATUS(Args(h));
    return WriteBack(m, h, V5Object::Kind::Result);
}

int VoCtrlSetCurrentSelfCalResultSettingV5(ID, VoHandle h) {
    VO_STATUS(Args(h));
    return WriteBack(m, h, V5Object::Kind::ResultSetting);
}

int VoCtrlReleaseSelfCalTargetV5(VoHandle h) {
    Guard guard_(S().mutex);
    // Release calls skip the injected-failure check and take no monitor, so they work on handles
    // alone.
    Record(__func__, nullptr, nullptr, Args(h));
    return Release(h, V5Object::Kind::Target);
}

int VoCtrlReleaseSelfCalResultV5(VoHandle h) {
    Guard guard_(S().mutex);
    Record(__func__, nullptr, nullptr, Args(h));
    return Release(h, V5Object::Kind::Result);
}

int VoCtrlReleaseSelfCalResultSettingV5(VoHandle h) {
    Guard guard_(S().mutex);
    Record(__func__, nullptr, nullptr, Args(h));
    return Release(h, V5Object::Kind::ResultSetting);
}

TARGET_GET(VoCtrlSelfCalTargetV5GetIDInt16, uint16_t, id)
TARGET_SET(VoCtrlSelfCalTargetV5SetIDInt16, uint16_t, id)
TARGET_GET(VoCtrlSelfCalTargetV5GetLuminance, double, luminance)
TARGET_SET(VoCtrlSelfCalTargetV5SetLuminance, double, luminance)
TARGET_SET(VoCtrlSelfCalTargetV5SetBlackLuminance, double, blackLuminance)
TARGET_GET(VoCtrlSelfCalTargetV5GetWhite, colour, white)
TARGET_SET_COLOUR(VoCtrlSelfCalTargetV5SetWhite, white)
TARGET_GET(VoCtrlSelfCalTargetV5GetColorTemperature, int, temperature)
TARGET_SET(VoCtrlSelfCalTargetV5SetColorTemperature, int, temperature)
TARGET_SET(VoCtrlSelfCalTargetV5SetColorGamut, int, gamut)
TARGET_SET_COLOUR(VoCtrlSelfCalTargetV5SetRed, red)
TARGET_SET_COLOUR(VoCtrlSelfCalTargetV5SetGreen, green)
TARGET_SET_COLOUR(VoCtrlSelfCalTargetV5SetBlue, blue)
TARGET_SET(VoCtrlSelfCalTargetV5SetGamutClipping, int, gamutClipping)
TARGET_SET(VoCtrlSelfCalTargetV5SetGammaValue, double, gammaValue)
TARGET_SET(VoCtrlSelfCalTargetV5SetGammaIndex, int, gammaIndex)
TARGET_SET(VoCtrlSelfCalTargetV5SetHLGSystemGamma, int, hlgSystemGamma)
TARGET_SET(VoCtrlSelfCalTargetV5SetHLGClipping, int, hlgClipping)
TARGET_SET(VoCtrlSelfCalTargetV5SetCalPriority, int, calPriority)

int VoCtrlSelfCalTargetV5SetLUTValue(VoHandle h, const double* values, int count) {
    V5_ENTER(Target, Args(h, count));
    VO_OUT(values);
    // Only 256 or 1024 values are accepted, matching the front LUT sizes for 8- and 10-bit depth.
    if (count != 256 && count != 1024) return kFail;
    o->target.lut.assign(values, values + count);
    return VOCTL_OK;
}

int VoCtrlSelfCalTargetV5GetLUTValue(VoHandle h, double* values, int size) {
    V5_ENTER(Target, Args(h, size));
    VO_OUT(values);
    // The buffer must hold the whole stored LUT, and a positive size is required even when the LUT
    // is empty.
    if (size <= 0 || static_cast<size_t>(size) < o->target.lut.size()) return kFail;
    std::copy(o->target.lut.begin(), o->target.lut.end(), values);
    return VOCTL_OK;
}

int VoCtrlSelfCalTargetV5GetLimited109Optimization(VoHandle h, int* value) {
    V5_ENTER(Target, Args(h));
    // The flag is set when the object is issued, from the Limited109Setting capability. Without
    // it, both get and set answer kNotSupported.
    if (!o->target.hasLimited109Optimization) return kNotSupported;
    if (value) *value = o->target.limited109Optimization;  // a null pointer only probes
    return VOCTL_OK;
}

int VoCtrlSelfCalTargetV5SetLimited109Optimization(VoHandle h, int value) {
    V5_ENTER(Target, Args(h, value));
    if (!o->target.hasLimited109Optimization) return kNotSupported;
    o->target.limited109Optimization = value;
    return VOCTL_OK;
}

SETTING_GET(VoCtrlSelfCalResultSettingV5GetBrightness, int, brightness)
SETTING_GET(VoCtrlSelfCalResultSettingV5GetContrast, int, contrast)
SETTING_GET_MATRIX(VoCtrlSelfCalResultSettingV5GetGainMatrix, gain)
SETTING_GET_MATRIX(VoCtrlSelfCalResultSettingV5GetEmulationMatrix, emulation)
SETTING_GET(VoCtrlSelfCalResultSettingV5GetHLGSystemGamma, int, hlgSystemGamma)
SETTING_GET(VoCtrlSelfCalResultSettingV5GetHLGClipping, int, hlgClipping)

int VoCtrlSelfCalResultSettingV5GetLimited109Setting(VoHandle h, int* value) {
    V5_ENTER(ResultSetting, Args(h));
    if (!o->setting.hasLimited109) return kNotSupported;
    if (value) *value = o->setting.limited109;  // a null pointer only probes
    return VOCTL_OK;
}

// size values per channel; a table never written reads as zeros.
int VoCtrlSelfCalResultSettingV5GetLUT(VoHandle h, double* r, double* g, double* b, int size) {
    V5_ENTER(ResultSetting, Args(h, size));
    VO_OUT(r && g && b);
    // size must be 1..1024. Each channel is filled to size, with zeros past the stored entries, so
    // a 256-entry table read with size 1024 gives 768 trailing zeros.
    if (size <= 0 || size > 1024) return kFail;
    double* tables[3] = {r, g, b};
    for (size_t c = 0; c < 3; ++c) {
        const std::vector<double>& lut = o->setting.lut[c];
        for (size_t i = 0; i < static_cast<size_t>(size); ++i) tables[c][i] = i < lut.size() ? lut[i] : 0.0;
    }
    return VOCTL_OK;
}

SETTING_GET(VoCtrlSelfCalResultSettingV5GetTargetGammaValue, double, targetGammaValue)
SETTING_GET(VoCtrlSelfCalResultSettingV5GetTargetGammaIndex, int, targetGammaIndex)

// ---- V5 result objects ------------------------------------------------------------------------

int VoCtrlSelfCalResultV5GetError(VoHandle h, int* value) {
    V5_ENTER(Result, Args(h));
    VO_OUT(value);
    *value = o->result.error;
    return VOCTL_OK;
}

int VoCtrlSelfCalResultV5SetError(VoHandle h, int value) {
    V5_ENTER(Result, Args(h, value));
    o->result.error = value;
    return VOCTL_OK;
}

RESULT_GET_COLOUR(VoCtrlSelfCalResultV5GetWhite, white)
RESULT_GET_COLOUR(VoCtrlSelfCalResultV5GetBlack, black)
RESULT_GET_COLOUR(VoCtrlSelfCalResultV5GetRed, red)
RESULT_GET_COLOUR(VoCtrlSelfCalResultV5GetGreen, green)
RESULT_GET_COLOUR(VoCtrlSelfCalResultV5GetBlue, blue)
RESULT_GET_LIMITED109(VoCtrlSelfCalResultV5GetLimited109White, limited109White)
RESULT_GET_LIMITED109(VoCtrlSelfCalResultV5GetLimited109Red, limited109Red)
RESULT_GET_LIMITED109(VoCtrlSelfCalResultV5GetLimited109Green, limited109Green)
RESULT_GET_LIMITED109(VoCtrlSelfCalResultV5GetLimited109Blue, limited109Blue)

int VoCtrlSelfCalResultV5GetHasMeasuredBlack(VoHandle h, int* value) {
    V5_ENTER(Result, Args(h));
    // A result without the flag answers kNotSupported. Otherwise the value is written only when a
    // pointer is given.
    if (!o->result.hasMeasuredBlackFlag) return kNotSupported;
    if (value) *value = o->result.measuredBlack;  // a null pointer only probes
    return VOCTL_OK;
}

}  // extern "C"
