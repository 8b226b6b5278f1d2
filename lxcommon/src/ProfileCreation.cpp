// ICC profiles of calibration and standard colour modes: the HDR options come from the mode's
// setting, everything else from its profile data and profile policy.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Internal.h"
#include "colour.h"
#include "lanx.h"
#include "lx/ParameterSetting.h"
#include "lx/ProfilePolicy.h"
#include "lx/TargetSetting.h"
#include "lx/profile/Profile.h"

namespace lx::profile::detail {

namespace {

// 33 steps per channel give 35937 patches; the emulation stops when liblanx reports another count.
constexpr int kHLGGrid = 33;
constexpr int kHLGPatches = kHLGGrid * kHLGGrid * kHLGGrid;

struct HDROptions {
    double hlgSystemGamma = 0;  // 0: no HLG emulation
    bool nativeLut10Bit = false;
    bool limited109 = false;
    int pqPeak = 0;  // cd/m2, 0: no PQ
};

// Only these exact names match; any other name gives 0, meaning no PQ.
int PQNitsFromName(const std::string& name) {
    static constexpr struct {
        const char* name;
        int nits;
    } kTable[] = {{"PQ_300", 300}, {"PQ_500", 500}, {"PQ_1000", 1000}, {"PQ_4000", 4000}, {"PQ_10000", 10000}};
    for (const auto& e : kTable)
        if (name == e.name) return e.nits;
    return 0;
}

// The lumi tag's factor for a PQ peak: the luminance the peak stands for over the white's.
double LuminanceFactor(int pqPeak) {
    // Any other peak, 10000 included, takes the factor 1.0.
    switch (pqPeak) {
    case 300: return 33.078478544461305;
    case 500: return 19.845896448873894;
    case 1000: return 9.921321198668146;
    case 4000: return 2.4848815951910734;
    default: return 1.0;
    }
}

// BT.2100 HLG inverse OETF (scene light 0..1) at the signal values i / 1023.
std::vector<double> HLGTable() {
    // The constants are BT.2100's a, b and c. At i = 1023 the upper branch gives (exp((1 − c)/a) +
    // b)/12 ≈ 1.0, and at i = 511 the lower branch gives about 0.083.
    const double a = 0.17883277, b = 1 - 4 * a, c = 0.5 - a * std::log(4 * a);
    std::vector<double> t(1024);
    for (size_t i = 0; i < t.size(); ++i) {
        const double e = static_cast<double>(i) / 1023.0;
        t[i] = e <= 0.5 ? e * e / 3.0 : (std::exp((e - c) / a) + b) / 12.0;
    }
    return t;
}

// The device-emulation tags of an HLG display, appended to the open profile. One buffer serves
// the whole call: liblanx writes the patch list (R, G, B) into its last three fifths, and the
// patch colours (X, Y, Z, x, y) take its place from the front.
void AppendHLGEmulation(int handle, const MeasuredColours& colours, double gamma, bool blackFlag) {
    const int grid[3] = {kHLGGrid, kHLGGrid, kHLGGrid};
    int count = 0;
    if (LIBLANX_DevEmu_GetNumPatch(grid, 0, &count) != 0 || count != kHLGPatches) fail(IccProfErrorFailed);
    const size_t patches = static_cast<size_t>(count);
    // The buffer holds 5 values per patch. The list starts at 2 · patches, so it fills the last
    // three fifths, and ComputeHLGPatchColours writes from the front over it.
    const std::unique_ptr<double[]> buffer = std::make_unique_for_overwrite<double[]>(5 * patches);
    double* const list = buffer.get() + 2 * patches;
    if (LIBLANX_DevEmu_GetPatchList(grid, 0, list, count) != 0) fail(IccProfErrorFailed);
    ComputeHLGPatchColours(colours, gamma, list, count, blackFlag, buffer.get());
    LIBLANX_DevEmu_AppendLUTBaseTag(handle, grid, grid, 0, grid, buffer.get(), kHLGPatches);
    LIBLANX_DevEmu_AppendMatrixBaseTagUseToneData(handle, 0, grid, buffer.get(), kHLGPatches, nullptr, 0);
}

int CreateICCProfileCore(const std::string& dataText, const char* policyText, const char* path,
                         const HDROptions& hdr) {
    int handle = 0;
    // handle is captured by reference so that a profile opened before a failure is still closed
    // after the guard returns.
    const int result = guard([&] {
        ProfileData data;
        ProfilePolicy policy;
        data.FromXMLString(dataText);
        policy.FromXMLString(policyText ? policyText : "");

        ProfileBuildOptions options;
        const std::string& version = policy.ProfileVersion.value;
        if (version == "2.2") options.version = 0x02200000;
        else if (version == "4.2") options.version = 0x04200000;
        else fail(IccProfErrorUnsupportedValue);
        int kind;
        const std::string& tone = policy.ToneCurve.value;
        if (tone == "Gamma value") kind = kGammaValue;
        else if (tone == "LUT") kind = kTable;
        else if (tone == "Parametric") kind = kParametric;
        else fail(IccProfErrorUnsupportedValue);
        options.reflectBlackLevels = policy.ReflectBlackLevels.value;
        options.create3DLut = policy.Create3DLut.value;
        options.createLuminanceTag = policy.CreateLuminanceTag.value;

        MeasuredColours c;
        // The limited-109 values are used only when the data holds all of them; otherwise the
        // measured values are used.
        if (hdr.limited109 && data.Limited109XYZ.Complete) data.GetLimited109XYZ(c.red, c.green, c.blue, c.white, c.black);
        else data.GetMeasuredXYZ(c.red, c.green, c.blue, c.white, c.black);

        const bool black = options.reflectBlackLevels;
        const ToneCurveData r = BuildToneCurve(data.RedTargetCurve, c.white.Y, c.black.Y, black, kind, hdr.nativeLut10Bit);
        const ToneCurveData g = BuildToneCurve(data.GreenTargetCurve, c.white.Y, c.black.Y, black, kind, hdr.nativeLut10Bit);
        const ToneCurveData b = BuildToneCurve(data.BlueTargetCurve, c.white.Y, c.black.Y, black, kind, hdr.nativeLut10Bit);

        // This replaces c's primaries with their black-corrected values, so the HLG emulation
        // below sees the corrected primaries.
        handle = BuildMatrixTRCProfile(c.red, c.green, c.blue, c.white, c.black, r, g, b,
                                       data.Description.value.c_str(), options, LuminanceFactor(hdr.pqPeak));
        if (handle == 0) fail(IccProfErrorFailed);
        if (hdr.hlgSystemGamma > 0) {
            AppendHLGEmulation(handle, c, hdr.hlgSystemGamma, black);
            // With a 10-bit native LUT, the tone curve tags are set again after the emulation tags
            // are appended.
            if (hdr.nativeLut10Bit) check(SetRGBToneCurveTags(handle, r, g, b));
        }
        // The save's result becomes the export's result; a failed save still leads to the close
        // below.
        return static_cast<int>(IccProfSave(handle, path));
    });
    if (handle != 0) IccProfClose(handle);
    return result;
}

}  // namespace

// X, Y, Z, x, y of each patch as the monitor shows it under HLG with system gamma `gamma`.
// Each patch is read whole before its colours are written, so `out` may hold the patches in
// its last three fifths.
void ComputeHLGPatchColours(const MeasuredColours& colours, double gamma, const double* patches, int count,
                            bool blackFlag, double* out) {
    // Copies are converted to Yxy for their chromaticities; the measured colours themselves stay
    // unchanged.
    colour red = colours.red, green = colours.green, blue = colours.blue, white = colours.white;
    for (colour* c : {&red, &green, &blue, &white}) Colour_XYZ2Yxy_UsingOneStruct(c);
    double m[9];
    if (COLOUR_Get_hMatrix(m, 0, red.x, red.y, green.x, green.y, blue.x, blue.y, white.x, white.y) < 0)
        fail(IccProfErrorUnsupportedValue);
    std::vector<double> t = HLGTable();
    // With blackFlag, the table is lifted so that signal 0 gives black over white. For example,
    // black Y 0.5 and white Y 100 give t[0] = 0.005.
    const double beta = blackFlag ? colours.black.Y / colours.white.Y : 0.0;
    for (double& v : t) v = v * (1 - beta) + beta;
    const double gain = std::pow(12.0, gamma);

    for (size_t p = 0; p < static_cast<size_t>(count); ++p) {
        double e[3];
        for (size_t k = 0; k < 3; ++k) {
            // The patch value 0..255 is rounded to a table index: 255 gives 1023.5, read as 1023,
            // and 0 gives index 0. A value above about 255.1, a negative value or NaN fails.
            const double pos = patches[3 * p + k] / 255.0 * 1023.0 + 0.5;
            if (!(pos >= 0.0 && pos < 1024.0)) fail(IccProfErrorFailed);
            e[k] = 12.0 * t[static_cast<size_t>(pos)];
        }
        // The display OOTF scales each channel by ys^(gamma − 1) / 12^gamma. For example, full
        // white has e = 12 in every channel, so ys = 12 and each channel becomes 1.
        const double ys = 0.2627 * e[0] + 0.678 * e[1] + 0.0593 * e[2];
        for (double& v : e) v = ys != 0 ? v / ys * std::pow(ys, gamma) / gain : 0.0;
        double X = 0, Y = 0, Z = 0;
        if (COLOUR_ConvUsingMatrix(&X, &Y, &Z, m, e[0], e[1], e[2]) < 0) fail(IccProfErrorUnsupportedValue);
        double* r = out + 5 * p;
        // X, Y and Z are relative to the white and are scaled back by its Y.
        r[0] = X * colours.white.Y;
        r[1] = Y * colours.white.Y;
        r[2] = Z * colours.white.Y;
        const double sum = X + Y + Z;
        // Black patches (sum 0) take the white's chromaticity so that x, y stay defined.
        r[3] = sum != 0 ? X / sum : white.x;
        r[4] = sum != 0 ? Y / sum : white.y;
    }
}

}  // namespace lx::profile::detail

namespace lx::profile {

using namespace detail;

int CreateICCProfileForCAL(const char* path, const char* profileData, const char* profilePolicy,
                           const char* targetSetting, int nativeLut10Bit) {
    return guard([&] {
        TargetSetting target;
        target.FromXMLString(targetSetting ? targetSetting : "");
        HDROptions hdr;
        const std::string& curve = target.Gamma.Red.Type;
        // Only the red channel's curve type selects HLG or PQ. The stored system gamma is in
        // hundredths, so 120 gives 1.2.
        if (curve == "HLG") hdr.hlgSystemGamma = target.Gamma.HLGSystemGamma / 100.0;
        else if (curve == "PQ") hdr.pqPeak = PQNitsFromName(target.Gamma.PQHLGClipping);
        hdr.nativeLut10Bit = nativeLut10Bit != 0;
        // Only the exact text "true" turns the limited-109 values on.
        hdr.limited109 = target.OptimizeForLimited109.value == "true";

        std::string data = profileData ? profileData : "";
        const auto& gamut = target.Gamut;
        const uint32_t values[6] = {gamut.Red.x, gamut.Red.y, gamut.Green.x, gamut.Green.y, gamut.Blue.x, gamut.Blue.y};
        bool allSet = true;
        for (uint32_t v : values) allSet = allSet && v != 0;
        // The primaries are replaced only when all six target chromaticities are non-zero and
        // clipping is 1.
        if (allSet && gamut.Clipping == 1) {
            ProfileData parsed;
            parsed.FromXMLString(data);
            MeasuredColours c;
            parsed.GetMeasuredXYZ(c.red, c.green, c.blue, c.white, c.black);
            colour* primaries[3] = {&c.red, &c.green, &c.blue};
            for (int i = 0; i < 3; ++i) {
                colour p{};
                p.Y = 100;
                // Targets are in ten-thousandths, so 6400 gives x = 0.64; each primary is rebuilt
                // at Y = 100.
                p.x = values[2 * i] / 10000.0;
                p.y = values[2 * i + 1] / 10000.0;
                Colour_Yxy2XYZ_UsingOneStruct(&p);
                *primaries[i] = p;
            }
            parsed.SetMeasuredXYZ(c.red, c.green, c.blue, c.white, c.black);
            const std::string printed = parsed.ToXMLString(false);
            // When printing gives an empty text, the original profile data is kept.
            if (!printed.empty()) data = printed;
        }
        return CreateICCProfileCore(data, profilePolicy, path, hdr);
    });
}

int CreateICCProfileForSTD(const char* path, const char* profileData, const char* profilePolicy,
                           const char* parameterSetting, int nativeLut10Bit) {
    return guard([&] {
        ParameterSetting setting;
        setting.FromXMLString(parameterSetting ? parameterSetting : "");
        HDROptions hdr;
        // Only a "Fixed" gamma type can select HLG or PQ; every other setting leaves the HDR
        // options off.
        if (setting.Gamma.Type == "Fixed" && setting.Gamma.Fixed == "HLG")
            hdr.hlgSystemGamma = setting.Gamma.HLGSystemGamma / 100.0;
        else if (setting.Gamma.Type == "Fixed" && setting.Gamma.Fixed == "PQ")
            hdr.pqPeak = PQNitsFromName(setting.Gamma.PQHLGClipping);
        hdr.nativeLut10Bit = nativeLut10Bit != 0;
        return CreateICCProfileCore(profileData ? profileData : "", profilePolicy, path, hdr);
    });
}

}  // namespace lx::profile
