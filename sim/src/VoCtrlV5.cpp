// libvoctl: V5 self-calibration target, result and result-setting objects.
#include "VoCtrlInternal.h"

using namespace lxsim;
using namespace lxsim::detail;

namespace {

// The object behind a handle when it is of the kind, else null.
V5Object* Object(VoHandle h, V5Object::Kind kind) {
    auto it = S().v5Objects.find(h);
    return it != S().v5Objects.end() && it->second.kind == kind ? &it->second : nullptr;
}

VoHandle Issue(V5Object object) {
    State& s = S();
    const VoHandle h = s.nextV5Handle++;
    s.v5Objects.emplace(h, std::move(object));
    ++s.liveHandles;
    return h;
}

int Release(VoHandle h, V5Object::Kind kind) {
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
#define TARGET_SET(name, type, field)                        \
    int name(VoHandle h, type value) {                       \
        V5_ENTER(Target, Args(h, value));                    \
        o->target.field = value;                             \
        return VOCTL_OK;                                     \
    }
#define TARGET_GET(name, type, field)                        \
    int name(VoHandle h, type* value) {                      \
        V5_ENTER(Target, Args(h));                           \
        VO_OUT(value);                                       \
        *value = o->target.field;                            \
        return VOCTL_OK;                                     \
    }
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
#define SETTING_GET_MATRIX(name, field)                                   \
    int name(VoHandle h, double* value) {                                 \
        V5_ENTER(ResultSetting, Args(h));                                 \
        VO_OUT(value);                                                    \
        std::copy_n(o->setting.field.begin(), 9, value);                  \
        return VOCTL_OK;                                                  \
    }

extern "C" {

// ---- V5 objects: handles on copies of the selected slot's objects -------------------------

VoHandle VoCtrlCreateSelfCalTargetV5(ID) {
    VO_ENTER("", 0, false);
    if (!m->slots.v5Objects) return 0;
    V5Object object;
    object.target.hasLimited109Optimization = Has(m, "Limited109Setting");
    return Issue(object);
}

VoHandle VoCtrlGetCurrentSelfCalTargetV5(ID) {
    VO_ENTER("", 0, false);
    const SelfCalSlot* slot = SelectedSlot(*m);
    if (!m->slots.v5Objects || !slot) return 0;
    V5Object object;
    object.target = slot->target;
    object.target.hasLimited109Optimization = Has(m, "Limited109Setting");
    return Issue(object);
}

VoHandle VoCtrlGetCurrentSelfCalResultSettingV5(ID) {
    VO_ENTER("", 0, false);
    const SelfCalSlot* slot = SelectedSlot(*m);
    if (!m->slots.v5Objects || !slot) return 0;
    V5Object object;
    object.kind = V5Object::Kind::ResultSetting;
    object.setting = slot->resultSetting;
    return Issue(object);
}

int VoCtrlReleaseSelfCalTargetV5(VoHandle h) {
    Guard guard_(S().mutex);
    Record(__func__, nullptr, nullptr, Args(h));
    return Release(h, V5Object::Kind::Target);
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
    if (count != 256 && count != 1024) return kFail;
    o->target.lut.assign(values, values + count);
    return VOCTL_OK;
}

int VoCtrlSelfCalTargetV5GetLUTValue(VoHandle h, double* values, int size) {
    V5_ENTER(Target, Args(h, size));
    VO_OUT(values);
    if (size <= 0 || static_cast<size_t>(size) < o->target.lut.size()) return kFail;
    std::copy(o->target.lut.begin(), o->target.lut.end(), values);
    return VOCTL_OK;
}

int VoCtrlSelfCalTargetV5GetLimited109Optimization(VoHandle h, int* value) {
    V5_ENTER(Target, Args(h));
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
    if (size <= 0 || size > 1024) return kFail;
    double* tables[3] = {r, g, b};
    for (size_t c = 0; c < 3; ++c) {
        const std::vector<double>& lut = o->setting.lut[c];
        for (size_t i = 0; i < static_cast<size_t>(size); ++i) tables[c][i] = i < lut.size() ? lut[i] : 0.0;
    }
    return VOCTL_OK;
}

// The V5 calls that come with the V5 work.
VO_LATER_HANDLE(VoCtrlGetCurrentSelfCalTargetV5Category0(ID), "")
VO_LATER(VoCtrlSetCurrentSelfCalTargetV5(ID, VoHandle h), Args(h))
VO_LATER_HANDLE(VoCtrlCreateSelfCalResultV5(ID), "")
VO_LATER_HANDLE(VoCtrlGetCurrentSelfCalResultV5(ID), "")
VO_LATER(VoCtrlSetCurrentSelfCalResultV5(ID, VoHandle h), Args(h))
VO_LATER(VoCtrlSetCurrentSelfCalResultSettingV5(ID, VoHandle h), Args(h))
VO_LATER_NOID(VoCtrlReleaseSelfCalResultV5(VoHandle h), Args(h))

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
VO_LATER_NOID(VoCtrlSelfCalResultSettingV5GetTargetGammaValue(VoHandle h, double*), Args(h))
VO_LATER_NOID(VoCtrlSelfCalResultSettingV5GetTargetGammaIndex(VoHandle h, int*), Args(h))

}  // extern "C"
