// Picture adjustments of MonitorControl and the application of a colour mode's settings.
#include "device/Adjustments.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "colour.h"
#include "device/CalibrationTargets.h"
#include "device/ColorVocabulary.h"
#include "device/LuminanceCurves.h"
#include "device/V5Handles.h"
#include "device/VoErrorException.h"
#include "voctl.h"

namespace lx::orvane::device {

namespace {

// The identity colour matrix, which setGain writes into every matrix slot except the middle one.
constexpr double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
// A white-point index that is not sent when the monitor has a mode interface.
constexpr int kStandardWhite = 0x1000FFFE;
// A gamma index that is not sent when the monitor has a mode interface.
constexpr int kStandardGamma = 253;
// The only gamma index for which HLG clipping can be switched on, and then only with "HLG_On".
constexpr int kHLGGamma = 273;
// Each channel array handed to VoCtrlSetFrontLUT has this length, and a self-calibration LUT size
// above it is refused.
constexpr size_t kFrontLutSize = 1024;

// The three colour channels get the same LUT, then the monitor saves.
void WriteLUT(const char* s, const char* p, const double lut[256]) {
    for (int channel = 1; channel <= 3; ++channel) VO_CHECK(VoCtrlSetLUT(s, p, channel, lut, 0));
    // Reached only when all three channel writes passed their checks, so the save follows a
    // complete LUT.
    VO_CHECK(VoCtrlSave(s, p, 0));
}

// The index is written before the switch is turned on; an index equal to kVoFailure only switches
// HLG system gamma off and sends no index.
void SetHLGSystemGamma(const char* s, const char* p, int index) {
    if (index == kVoFailure) {
        VO_CHECK(VoCtrlSetHLGSystemGammaEnable(s, p, 0));
    } else {
        VO_CHECK(VoCtrlSetHLGSystemGamma(s, p, index));
        VO_CHECK(VoCtrlSetHLGSystemGammaEnable(s, p, 1));
    }
}

void ApplyWhitePoint(MonitorControl& control, const lx::ParameterSetting::WhitePointGroup& white) {
    const char* s = control.getSerial().c_str();
    const char* p = control.getProduct().c_str();
    // Only "Temperature" and "Fixed" act; any other type leaves the white point as the monitor has
    // it.
    if (white.Type == "Temperature") {
        VO_CHECK(VoCtrlSetColorTemperature(s, p, white.Temperature));
    } else if (white.Type == "Fixed") {
        const int index = ColorTemperatureNameToIndex(white.Fixed);
        // An index of 0 (a name with no index) is skipped, and so is the standard white on a
        // monitor with a mode interface.
        if (index == 0 || (index == kStandardWhite && control.hasModeInterface())) return;
        VO_CHECK(VoCtrlSetColorTemperatureIndex(s, p, index));
    }
}

void ApplyGamma(MonitorControl& control, const lx::ParameterSetting::GammaGroup& gamma) {
    const char* s = control.getSerial().c_str();
    const char* p = control.getProduct().c_str();
    if (gamma.Type == "Value") {
        // The setting holds the gamma times 100, so 220 is sent as 2.2.
        VO_CHECK(VoCtrlSetGamma(s, p, gamma.Value / 100.0));
        return;
    }
    if (gamma.Type != "Fixed") return;
    const int index = GammaNameToIndex(gamma.Fixed, gamma.PQHLGClipping);
    if (index == 0) return;
    // Without a mode interface, the index is sent only when the fine-contrast code was actually
    // read (not left at -1) and is not 34.
    if (!control.hasModeInterface()) {
        int code = -1;
        VO_CHECK(VoCtrlGetFineContrast(s, p, &code));
        if (code != -1 && code != 34) VO_CHECK(VoCtrlSetGammaIndex(s, p, index));
        return;
    }
    // With a mode interface, the standard gamma index is not re-sent, but clipping is still set
    // where supported: on only for the HLG index with "HLG_On", off otherwise.
    if (index != kStandardGamma) VO_CHECK(VoCtrlSetGammaIndex(s, p, index));
    if (VoCtrlSupportedHLGSystemGammaClipping(s, p) != 0)
        VO_CHECK(VoCtrlSetHLGSystemGammaClipping(s, p, index == kHLGGamma && gamma.PQHLGClipping == "HLG_On"));
}

void ApplyBrightness(MonitorControl& control, const lx::ParameterSetting::BrightnessGroup& brightness) {
    const char* s = control.getSerial().c_str();
    const char* p = control.getProduct().c_str();
    if (brightness.Type == "Candela") {
        // The allowed range starts from the monitor's candela high and low and is widened by any
        // HDR OSD range values. For example, high 400 and low 100 with HDR values {600, 50} give
        // 50..600, so a request of 700 is sent as 600.
        if (VoCtrlSupportedCandela(s, p) != 0) {
            double high = 0, low = 0, third = 0;
            VO_CHECK(VoCtrlGetCandelaParam(s, p, &high, &low, &third));
            const int n = VoCtrlGetCandelaOSDRangeHDRCount(s, p);
            if (n > 0) {
                std::vector<double> values(static_cast<size_t>(n), 0.0);
                VO_CHECK(VoCtrlGetCandelaOSDRangeHDR(s, p, values.data(), n));
                for (double v : values) {
                    if (v > high) high = v;
                    else if (v < low) low = v;
                }
            }
            // Nothing is sent unless the widened range is positive, with both ends above 0.
            if (high - low > 0 && low > 0 && high > 0)
                VO_CHECK(VoCtrlSetCandela(s, p, std::clamp(static_cast<double>(brightness.Value), low, high)));
        } else if (HasLuminanceCurves(control.getProduct())) {
            // Left NaN when the monitor's priority has no curve: then no brightness is sent.
            double percent = std::numeric_limits<double>::quiet_NaN();
            // The candela value is turned into a percentage through the uniformity and brightness
            // curves that setCandelaMap stored; the monitor then takes it as a fraction, so 40 is
            // sent as 0.4.
            VO_CHECK(CandelaToPercent(control.getSerial(), control.getProduct(), brightness.Value,
                                      {control.getUniformityCurve(), control.getBrightnessCurve()}, percent));
            if (!std::isnan(percent)) VO_CHECK(VoCtrlSetBrightnessForPercentage(s, p, percent / 100.0));
        }
    } else if (brightness.Type == "Percent") {
        int top = 0, other = 0;
        VO_CHECK(VoCtrlGetRangeBrightnessForStep(s, p, &top, &other));
        // The step count comes from the monitor's top step; a top of 0 or less gives -1, which
        // fails here before any step is sent.
        const int step = PercentToBrightnessStep(brightness.Value, top);
        if (step < 0) VO_FAIL("Error: brightness range.");
        VO_CHECK(VoCtrlSetBrightnessForStep(s, p, step));
    }
}

}  // namespace

// ---- MonitorControl ----

int MonitorControl::getGain(double* red, double* green, double* blue, double* emulation) {
    const char* s = serial.value.c_str();
    const char* p = product.value.c_str();
    // The count of colour matrices picks the middle slot, (count - 1) / 2: a count of 5 reads slot
    // 2, and a count of 0 or 1 reads slot 0.
    uint16_t count = 0;
    int status = VoCtrlGetColorMatrixCount(s, p, &count);
    if (!VoSucceeded(status)) return status;
    double m[9] = {};
    status = VoCtrlGetColorMatrix(s, p, (static_cast<int>(count) - 1) / 2, m);
    if (!VoSucceeded(status)) return status;
    // Each gain is the sum of a matrix row; the emulation matrix is that row divided by its gain.
    // For example, the row {0.45, 0.05, 0} gives gain 0.5 and emulation {0.9, 0.1, 0}, and setGain
    // multiplies them back.
    const double gains[3] = {m[0] + m[1] + m[2], m[3] + m[4] + m[5], m[6] + m[7] + m[8]};
    if (red) *red = gains[0];
    if (green) *green = gains[1];
    if (blue) *blue = gains[2];
    if (emulation)
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                const double v = m[r * 3 + c];
                emulation[r * 3 + c] = gains[r] != 0.0 ? v / gains[r] : v;  // a zero-gain row as read
            }
    return status;
}

int MonitorControl::setGain(double red, double green, double blue, const double* emulation) {
    const char* s = serial.value.c_str();
    const char* p = product.value.c_str();
    // Written as !(x > 0) so that NaN is refused too; a refused gain only warns and returns 0, and
    // nothing is written.
    if (!(red > 0) || !(green > 0) || !(blue > 0)) {
        WarnInvalidGain(product.value, serial.value, red, green, blue);
        return 0;
    }
    const double gains[3] = {red, green, blue};
    double gain[9];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) gain[r * 3 + c] = gains[r] * emulation[r * 3 + c];
    uint16_t count = 0;
    int status = VoCtrlGetColorMatrixCount(s, p, &count);
    if (!VoSucceeded(status)) return status;
    const int middle = (static_cast<int>(count) - 1) / 2;
    for (int index = 0; index < count; ++index) {
        // The same middle slot as getGain receives the gain matrix and every other slot the
        // identity; the first failed write stops the loop and its status is returned.
        status = VoCtrlSetColorMatrix(s, p, index, index == middle ? gain : kIdentity);
        if (!VoSucceeded(status)) break;
    }
    return status;
}

int MonitorControl::setGammaLUT(double gamma) {
    // Gammas outside the open range (1.5, 3.0), and NaN, return 0 without writing.
    if (!(gamma > 1.5 && gamma < 3.0)) return 0;
    return VoGuard([&] {
        double lut[256];
        // For example, entry 128 with gamma 2.2 is (128/255)^2.2, about 0.2195.
        for (int i = 0; i < 256; ++i) lut[i] = std::pow(i / 255.0, gamma);
        WriteLUT(serial.value.c_str(), product.value.c_str(), lut);
        return 0;
    });
}

int MonitorControl::setLStarLUT(double whiteY, double blackY) {
    return VoGuard([&] {
        double lut[256] = {};
        VO_CHECK(Colour_getLSTARLutValue(lut, whiteY, blackY));
        WriteLUT(serial.value.c_str(), product.value.c_str(), lut);
        return 0;
    });
}

int MonitorControl::setBrightnessContrastSteps(const BrightnessContrastSteps& record) {
    const char* s = serial.value.c_str();
    const char* p = product.value.c_str();
    return VoGuard([&] {
        VO_CHECK(VoCtrlSetBrightnessForStep(s, p, record.brightness));
        // A contrast step of 0 is not sent, only warned about, and the brightness already written
        // stays.
        if (record.contrast == 0) WarnInvalidContrast(product.value, serial.value, 0);
        else VO_CHECK(VoCtrlSetContrastForStep(s, p, record.contrast));
        // The diagonal of the stored gain matrix gives the three gains; a non-positive gain makes
        // setGain warn and return 0, so it does not fail here.
        VO_CHECK(setGain(record.gain[0], record.gain[4], record.gain[8], record.emulation));
        return 0;
    });
}

int MonitorControl::applySelfCalResultSettingV5() {
    const char* s = serial.value.c_str();
    const char* p = product.value.c_str();
    return VoGuard([&] {
        // Every value is read from the stored result before anything is written, so a failed read
        // leaves the monitor untouched.
        SelfCalResultSettingV5 handle(VoCtrlGetCurrentSelfCalResultSettingV5(s, p));
        const VoHandle h = handle.get();
        int brightness = 0, contrast = 0, hlg = -1, clipping = 0, limited109 = -1;
        double gain[9] = {}, emulation[9] = {};
        VO_CHECK(VoCtrlSelfCalResultSettingV5GetBrightness(h, &brightness));
        VO_CHECK(VoCtrlSelfCalResultSettingV5GetContrast(h, &contrast));
        VO_CHECK(VoCtrlSelfCalResultSettingV5GetGainMatrix(h, gain));
        VO_CHECK(VoCtrlSelfCalResultSettingV5GetEmulationMatrix(h, emulation));
        VO_CHECK(VoCtrlSelfCalResultSettingV5GetHLGSystemGamma(h, &hlg));
        VO_CHECK(VoCtrlSelfCalResultSettingV5GetHLGClipping(h, &clipping));
        // A first call with no output pointer probes support; unsupported leaves limited109 at -1,
        // which is still sent where the monitor supports the setting.
        if (VoCtrlSelfCalResultSettingV5GetLimited109Setting(h, nullptr) != kVoNotSupported)
            VO_CHECK(VoCtrlSelfCalResultSettingV5GetLimited109Setting(h, &limited109));

        // A size the arrays cannot hold is refused before anything reaches the monitor.
        const int size = VoCtrlGetSelfCalLUTSize(s, p);
        if (size < 1 || size > static_cast<int>(kFrontLutSize)) VO_FAIL("Error: self calibration LUT size.");
        std::vector<double> red(kFrontLutSize, 0.0), green(kFrontLutSize, 0.0), blue(kFrontLutSize, 0.0);
        // Only the first size entries are filled; the rest stay 0, since the front LUT is always
        // sent at the full array length.
        VO_CHECK(VoCtrlSelfCalResultSettingV5GetLUT(h, red.data(), green.data(), blue.data(), size));

        VO_CHECK(VoCtrlSetBrightnessForStep(s, p, brightness));
        if (contrast == 0) WarnInvalidContrastV5(product.value, serial.value, 0);
        else VO_CHECK(VoCtrlSetContrastForStep(s, p, contrast));
        VO_CHECK(setGain(gain[0], gain[4], gain[8], emulation));
        SetHLGSystemGamma(s, p, hlg);
        if (VoCtrlSupportedHLGSystemGammaClipping(s, p) != 0) VO_CHECK(VoCtrlSetHLGSystemGammaClipping(s, p, clipping));
        VO_CHECK(VoCtrlSetFrontLUT(s, p, 10, red.data(), green.data(), blue.data(), static_cast<int>(kFrontLutSize)));
        if (VoCtrlSupportedLimited109Setting(s, p) != 0) VO_CHECK(VoCtrlSetLimited109Setting(s, p, limited109));
        // Reached only after every write passed its check.
        handle.release();
        return 0;
    });
}

void MonitorControl::setCandelaMap(const lx::CandelaMap& map) {
    auto take = [](const lx::CandelaMap::Curve& list, LuminanceCurve& curve) {
        // A curve with fewer than six values leaves the stored curve as it was; stored values are
        // millionths, so 2200000 becomes 2.2.
        if (list.Values.size() < 6) return;
        const auto& v = list.Values;
        curve = MakeLuminanceCurve(v[0] / 1000000.0, v[1] / 1000000.0, v[2] / 1000000.0, v[3] / 1000000.0,
                                   v[4] / 1000000.0, v[5] / 1000000.0);
    };
    take(map.Uniformity, uniformityCurve);
    take(map.Brightness, brightnessCurve);
}

// ---- Free functions ----

int PercentToBrightnessStep(unsigned percent, int top) {
    if (top <= 0) return -1;
    auto percentOf = [top](long long step) { return step * 100 / top; };
    // The smallest step whose percentage reaches the value, then one below when it overshoots.
    long long step = (static_cast<long long>(percent) * top + 99) / 100;
    if (step > top) return top;
    if (percentOf(step) != percent && step > 0) --step;
    return static_cast<int>(step);
}

int ApplyColorModeSettings(MonitorControl& control, const lx::ParameterSetting& setting, bool withHLGSystemGamma) {
    const char* s = control.getSerial().c_str();
    const char* p = control.getProduct().c_str();
    return VoGuard([&] {
        ApplyWhitePoint(control, setting.WhitePoint);
        ApplyGamma(control, setting.Gamma);
        if (withHLGSystemGamma) SetHLGSystemGamma(s, p, HLGSystemGammaToIndex(setting.Gamma.HLGSystemGamma));
        if (setting.Gamut.Type == "Fixed") {
            const int index = GamutNameToIndex(setting.Gamut.Fixed);
            if (index != 0 && VoCtrlSupportedGamutIndex(s, p) != 0) VO_CHECK(VoCtrlSetGamutIndex(s, p, index));
        }
        // The status of this call is not checked, so a failure here does not stop the remaining
        // settings.
        if (VoCtrlSupportedClipping(s, p) != 0) VoCtrlSetClipping(s, p, setting.Gamut.Clipping != 0);  // not tested
        // A "SyncSignal" gamma skips Limited109 entirely; an unset Limited109 is sent as 0.
        if (setting.Gamma.Type != "SyncSignal" && VoCtrlSupportedLimited109Setting(s, p) != 0)
            VO_CHECK(VoCtrlSetLimited109Setting(
                s, p, setting.Limited109Setting.isSet ? static_cast<int>(setting.Limited109Setting.value) : 0));
        // Brightness comes last, after white point and gamma have been set.
        ApplyBrightness(control, setting.Brightness);
        return 0;
    });
}

int ResetMediaEmulationSelection(const std::string& serial, const std::string& product) {
    const char* s = serial.c_str();
    const char* p = product.c_str();
    // A monitor without the REC709 gamut warning returns 0 without being touched.
    if (VoCtrlSupportedREC709GamutWarningForREC2020(s, p) == 0) return 0;
    return VoGuard([&] {
        int first = 0, second = 0;
        VO_CHECK(VoCtrlGetMediaEmuSelection(s, p, &first, &second));
        // Only the second selection value is checked; both are then cleared with -1.
        if (second == 128 || second == 129) {
            VO_CHECK(VoCtrlSetMediaEmuSelection(s, p, -1, -1));
            if (VoCtrlSupportedGamutIndex(s, p) != 0) VO_CHECK(VoCtrlSetGamutIndex(s, p, 9));
        }
        return 0;
    });
}

}  // namespace lx::orvane::device
