// libvoctl: picture adjustments and colour facts.
#include "VoCtrlInternal.h"

using namespace lxsim;
using namespace lxsim::detail;

extern "C" {

// ---- Picture adjustments and colour facts -------------------------------------------------
VO_LATER(VoCtrlSetColorTemperature(ID, unsigned kelvin), Args(kelvin))
VO_LATER(VoCtrlSetColorTemperatureIndex(ID, int code), Args(code))
VO_LATER(VoCtrlGetColorTemperatureIndex(ID, int*), "")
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
