// libvoctl: picture adjustments and colour facts.
#include <cmath>

#include "VoCtrlInternal.h"

using namespace lxsim;
using namespace lxsim::detail;

extern "C" {

// ---- Picture adjustments and colour facts -------------------------------------------------
// Setters and getters act on the current colour mode's picture state.

#define PICTURE_SET(name, type, field, capability)       \
    int name(ID, type value) {                          \
        VO_STATUS(Args(value));                         \
        if (*(capability)) VO_NEED(capability);         \
        Current(m).field = value;                       \
        return VOCTL_OK;                                \
    }
// An empty capability string skips the check, since *("") is the terminator. Otherwise the
// capability is required, and a getter checks it before its out pointer. Values are stored as
// given, without range checks.
#define PICTURE_GET(name, type, field, capability)       \
    int name(ID, type* value) {                         \
        VO_STATUS("");                                  \
        if (*(capability)) VO_NEED(capability);         \
        VO_OUT(value);                                  \
        *value = Current(m).field;                      \
        return VOCTL_OK;                                \
    }

// The picture state is chosen by the current mode index, so it must hold an entry for every mode.
static PictureState& Current(Monitor* m) { return m->picture[static_cast<size_t>(m->currentMode)]; }

PICTURE_SET(VoCtrlSetColorTemperature, unsigned, temperature, "")
PICTURE_SET(VoCtrlSetColorTemperatureIndex, int, temperatureCode, "")
PICTURE_GET(VoCtrlGetColorTemperatureIndex, int, temperatureCode, "")
PICTURE_SET(VoCtrlSetGamma, double, gamma, "")
PICTURE_SET(VoCtrlSetGammaIndex, int, gammaCode, "")
PICTURE_SET(VoCtrlSetHLGSystemGamma, int, hlgIndex, "")
PICTURE_SET(VoCtrlSetHLGSystemGammaEnable, int, hlgEnable, "")
PICTURE_SET(VoCtrlSetHLGSystemGammaClipping, int, hlgClipping, "HLGSystemGammaClipping")
PICTURE_SET(VoCtrlSetGamutIndex, int, gamutCode, "GamutIndex")
PICTURE_GET(VoCtrlGetGamutIndex, int, gamutCode, "GamutIndex")
PICTURE_SET(VoCtrlSetClipping, int, clipping, "Clipping")
PICTURE_GET(VoCtrlGetClipping, int, clipping, "Clipping")
PICTURE_SET(VoCtrlSetLimited109Setting, int, limited109, "Limited109Setting")
PICTURE_GET(VoCtrlGetBrightnessForStep, int, brightnessStep, "")
PICTURE_GET(VoCtrlGetContrastForStep, int, contrastStep, "")
PICTURE_SET(VoCtrlSetContrastForStep, int, contrastStep, "")
PICTURE_SET(VoCtrlSetCandela, double, candela, "Candela")
PICTURE_GET(VoCtrlGetCandela, double, candela, "Candela")

int VoCtrlSetBrightnessForStep(ID, int step) {
    VO_STATUS(Args(step));
    // Valid steps run from 0 to brightnessTop inclusive.
    if (step < 0 || step > m->ranges.brightnessTop) return kFail;
    Current(m).brightnessStep = step;
    return VOCTL_OK;
}

int VoCtrlSetBrightnessForPercentage(ID, double fraction) {
    VO_STATUS(Args(fraction));
    // The negated test also rejects NaN, which fails both comparisons.
    if (!(fraction >= 0.0 && fraction <= 1.0)) return kFail;
    Current(m).brightnessFraction = fraction;
    return VOCTL_OK;
}

int VoCtrlGetRangeBrightnessForStep(ID, int* top, int* other) {
    VO_STATUS("");
    VO_OUT(top && other);
    *top = m->ranges.brightnessTop;
    *other = m->ranges.brightnessOther;
    return VOCTL_OK;
}

int VoCtrlGetCandelaParam(ID, double* high, double* low, double* third) {
    VO_STATUS("");
    VO_NEED("Candela");
    VO_OUT(high && low && third);
    *high = m->ranges.candelaHigh;
    *low = m->ranges.candelaLow;
    *third = m->ranges.candelaThird;
    return VOCTL_OK;
}

int VoCtrlGetCandelaOSDRangeHDR(ID, double* values, int count) {
    VO_STATUS(Args(count));
    VO_OUT(values);
    // The count must equal the stored range size exactly.
    if (count <= 0 || static_cast<size_t>(count) != m->candelaOsdRangeHdr.size()) return kFail;
    std::copy(m->candelaOsdRangeHdr.begin(), m->candelaOsdRangeHdr.end(), values);
    return VOCTL_OK;
}

int VoCtrlGetMaxCandela(ID, double* cdm2) {
    VO_STATUS("");
    VO_NEED("MaxCandela");
    VO_OUT(cdm2);
    *cdm2 = m->ranges.maxCandela;
    return VOCTL_OK;
}

int VoCtrlGetColorMatrixCount(ID, uint16_t* count) {
    VO_STATUS("");
    VO_OUT(count);
    *count = static_cast<uint16_t>(Current(m).matrices.size());
    return VOCTL_OK;
}

int VoCtrlGetColorMatrix(ID, int index, double* matrix) {
    VO_STATUS(Args(index));
    VO_OUT(matrix);
    const auto& matrices = Current(m).matrices;
    if (index < 0 || static_cast<size_t>(index) >= matrices.size()) return kFail;
    std::copy_n(matrices[static_cast<size_t>(index)].begin(), 9, matrix);
    return VOCTL_OK;
}

int VoCtrlSetColorMatrix(ID, int index, const double* matrix) {
    // When a matrix is given, all nine entries go to the journal before the null check.
    VO_STATUS(matrix ? Args(index, matrix[0], matrix[1], matrix[2], matrix[3], matrix[4], matrix[5], matrix[6],
                            matrix[7], matrix[8])
                     : Args(index));
    VO_OUT(matrix);
    auto& matrices = Current(m).matrices;
    if (index < 0 || static_cast<size_t>(index) >= matrices.size()) return kFail;
    matrices[static_cast<size_t>(index)].assign(matrix, matrix + 9);
    return VOCTL_OK;
}

int VoCtrlGetAsicMatrix32(ID, double* matrix) {
    VO_STATUS("");
    VO_OUT(matrix);
    std::copy_n(m->ranges.asicMatrix.begin(), 9, matrix);
    return VOCTL_OK;
}

// The gain of a channel (1..3) in the range's units: the row sum of the middle matrix.
int VoCtrlGetGain(ID, int channel, int* gain) {
    VO_STATUS(Args(channel));
    VO_OUT(gain);
    const auto& matrices = Current(m).matrices;
    if (channel < 1 || channel > 3 || matrices.empty()) return kFail;
    // The middle matrix is at (size - 1) / 2: with 3 matrices that is index 1, and with 4 it is
    // also 1.
    const auto& middle = matrices[(matrices.size() - 1) / 2];
    const size_t row = static_cast<size_t>(channel - 1) * 3;
    const double sum = middle[row] + middle[row + 1] + middle[row + 2];
    *gain = static_cast<int>(std::lround(sum * m->ranges.gainHigh));
    return VOCTL_OK;
}

int VoCtrlGetRangeGain(ID, int* low, int* high) {
    VO_STATUS("");
    VO_OUT(low && high);
    *low = m->ranges.gainLow;
    *high = m->ranges.gainHigh;
    return VOCTL_OK;
}

int VoCtrlSetLUT(ID, int channel, const double* lut, int flag) {
    // The LUT has 256 entries per channel, and only the first and last go to the journal.
    VO_STATUS(lut ? Args(channel, flag, lut[0], lut[255]) : Args(channel, flag));
    VO_OUT(lut);
    if (channel < 1 || channel > 3) return kFail;
    Current(m).lut[static_cast<size_t>(channel - 1)].assign(lut, lut + 256);
    return VOCTL_OK;
}

int VoCtrlGetFrontLUTPrecision(ID, int* bits) {
    VO_STATUS("");
    VO_OUT(bits);
    *bits = m->ranges.frontLutPrecision;
    return VOCTL_OK;
}

int VoCtrlSetFrontLUT(ID, int precision, const double* r, const double* g, const double* b, int count) {
    VO_STATUS(Args(precision, count));
    VO_OUT(r && g && b);
    if (count <= 0 || count > 1024) return kFail;
    PictureState& p = Current(m);
    p.frontLutPrecision = precision;
    const double* tables[3] = {r, g, b};
    for (size_t c = 0; c < 3; ++c) {
        // Each channel is reset to 1024 zeros before the first count entries are copied in, so a
        // 256-entry table leaves the last 768 as 0.
        p.frontLut[c].assign(1024, 0.0);
        std::copy_n(tables[c], count, p.frontLut[c].begin());
    }
    return VOCTL_OK;
}

int VoCtrlGetFrontLUT(ID, int depth, double* r, double* g, double* b, int size) {
    VO_STATUS(Args(depth, size));
    VO_OUT(r && g && b);
    if (size <= 0 || size > 1024) return kFail;
    const PictureState& p = Current(m);
    double* tables[3] = {r, g, b};
    // The first size entries of each channel are copied out, whatever count was last set.
    for (size_t c = 0; c < 3; ++c) std::copy_n(p.frontLut[c].begin(), size, tables[c]);
    return VOCTL_OK;
}

// The six-colour records of the current mode: six values each, kept as given.
#define SIX_COLOURS(name, field)                                       \
    int name(ID, const int32_t* values) {                              \
        VO_STATUS(values ? Joined(values, 6) : std::string("(null)")); \
        VO_OUT(values);                                                \
        std::copy_n(values, 6, Current(m).field.begin());              \
        return VOCTL_OK;                                               \
    }
// The six values are copied into the current mode's record, and a null pointer is journalled as
// "(null)" before it fails.
SIX_COLOURS(VoCtrlSet6ColorsAllHue2, sixColourHue)
SIX_COLOURS(VoCtrlSet6ColorsAllSaturation2, sixColourSaturation)
SIX_COLOURS(VoCtrlSet6ColorsAllLightness, sixColourLightness)

int VoCtrlGetMediaEmuEnable(ID, int* a, int* b) {
    VO_STATUS("");
    // The enable pair is stored on the current mode and needs MediaEmu for both reading and
    // writing.
    VO_NEED("MediaEmu");
    VO_OUT(a && b);
    *a = Current(m).mediaEmuEnableA;
    *b = Current(m).mediaEmuEnableB;
    return VOCTL_OK;
}

int VoCtrlSetMediaEmuEnable(ID, int a, int b) {
    VO_STATUS(Args(a, b));
    VO_NEED("MediaEmu");
    Current(m).mediaEmuEnableA = a;
    Current(m).mediaEmuEnableB = b;
    return VOCTL_OK;
}

int VoCtrlGetMediaEmuSelection(ID, int* first, int* second) {
    VO_STATUS("");
    // The selection pair follows the same rule as the enable pair: it is stored per mode and needs
    // MediaEmu.
    VO_NEED("MediaEmu");
    VO_OUT(first && second);
    *first = Current(m).mediaEmuFirst;
    *second = Current(m).mediaEmuSecond;
    return VOCTL_OK;
}

int VoCtrlSetMediaEmuSelection(ID, int first, int second) {
    VO_STATUS(Args(first, second));
    VO_NEED("MediaEmu");
    Current(m).mediaEmuFirst = first;
    Current(m).mediaEmuSecond = second;
    return VOCTL_OK;
}

// Only setting the XYZ format needs its capability.
PICTURE_SET(VoCtrlSetXYZFormat, int, xyzFormat, "XYZFormat")

// ---- Native colours ---------------------------------------------------------------------------

int VoCtrlGetSystemChromaticity(ID, VoSystemChromaticity* chroma) {
    VO_STATUS("");
    VO_OUT(chroma);
    *chroma = m->native.system;
    return VOCTL_OK;
}

int VoCtrlGetSystemChromaticityAll(ID, VoSystemChromaticity* records, int count) {
    VO_STATUS(Args(count));
    VO_OUT(records);
    // The count must equal the monitor's configured count, and records past the stored list are
    // filled with the system chromaticity. A count of 4 with 2 stored records returns those 2
    // followed by 2 copies of the system record.
    if (count <= 0 || count != m->systemChromaticityAllCount) return kFail;
    for (int i = 0; i < count; ++i) {
        const size_t k = static_cast<size_t>(i);
        records[k] = k < m->native.all.size() ? m->native.all[k] : m->native.system;
    }
    return VOCTL_OK;
}

int VoCtrlGetD65CRTColor(ID, double* x, double* y) {
    VO_STATUS("");
    VO_OUT(x && y);
    *x = m->native.d65CrtX;
    *y = m->native.d65CrtY;
    return VOCTL_OK;
}

}  // extern "C"
