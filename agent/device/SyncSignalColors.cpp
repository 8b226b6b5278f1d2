// The colour data of a sync-signal mode, read from the monitor's current state: white, gamut and
// front LUT.
#include "device/SyncSignalColors.h"

#include <map>
#include <utility>

#include "colour.h"
#include "device/CalibrationTargets.h"
#include "device/VoErrorException.h"
#include "voctl.h"

namespace lx::orvane::device {

namespace {

// Built once, on the first call, by the lambda. The unsigned literals are cast to int so they
// compare equal to the int index the library reports. A code missing from the table makes
// GetMonitorWhite throw.
const std::map<int, std::pair<double, double>>& WhitePointByIndexTable() {
    static const std::map<int, std::pair<double, double>> table = [] {
        std::map<int, std::pair<double, double>> t;
        for (unsigned code : {0x1000FFD0u, 0x1000FFD1u, 0x1000FFD2u, 0x1000FFD3u, 0x1000FFD4u, 0x1000FFD5u,
                              0x1000FFD7u, 0x1000FFD9u})
            t[static_cast<int>(code)] = {0.3127, 0.329};
        t[static_cast<int>(0x1000FFD6u)] = {0.314, 0.351};
        t[static_cast<int>(0x1000FFD8u)] = {0.3457, 0.3585};
        return t;
    }();
    return table;
}

struct GamutPrimaries {
    double rx, ry, gx, gy, bx, by;
};

// Rows exist only for gamut codes 2 to 9, each holding x, y of red, green and blue.
// GetMonitorGamut handles code 1 without the table and throws for any other code.
const std::map<int, GamutPrimaries>& GamutByIndexTable() {
    static const std::map<int, GamutPrimaries> table = {
        {2, {0.64, 0.33, 0.21, 0.71, 0.15, 0.06}},    {3, {0.64, 0.33, 0.3, 0.6, 0.15, 0.06}},
        {4, {0.64, 0.33, 0.29, 0.6, 0.15, 0.06}},     {5, {0.64, 0.33, 0.3, 0.6, 0.15, 0.06}},
        {6, {0.64, 0.33, 0.3, 0.6, 0.15, 0.06}},      {7, {0.63, 0.34, 0.31, 0.595, 0.155, 0.07}},
        {8, {0.68, 0.32, 0.265, 0.69, 0.15, 0.06}},   {9, {0.708, 0.292, 0.17, 0.797, 0.131, 0.046}},
    };
    return table;
}

colour Chromaticity(double x, double y) {
    colour c{};
    c.x = x;
    c.y = y;
    return c;
}

void SetRGB(colour& c, double r, double g, double b) {
    c.R = r;
    c.G = g;
    c.B = b;
}

// A primary at the table's x, y with the luminance Y.
colour PrimaryAt(double x, double y, double Y) {
    colour c = Chromaticity(x, y);
    // X = x·Y/y and Z = (1−x−y)·Y/y; for example x 0.64, y 0.33, Y 0.33 gives factor 1, X 0.64, Z
    // 0.03. A y of 0 uses factor 1 so nothing is divided by zero.
    const double factor = y == 0.0 ? 1.0 : Y / y;
    c.Y = Y;
    c.X = x * factor;
    c.Z = (1.0 - x - y) * factor;
    return c;
}

}  // namespace

// The native chromaticities are read once and passed to both steps. The white is computed first
// because GetMonitorGamut needs it, and black is zeroed in the result.
VoSystemChromaticity GetMonitorTargetColours(const std::string& serial, const std::string& product) {
    VoSystemChromaticity native{};
    VO_CHECK(VoCtrlGetSystemChromaticity(serial.c_str(), product.c_str(), &native));
    const colour white = GetMonitorWhite(serial, product, native);
    VoSystemChromaticity out = GetMonitorGamut(serial, product, native, white);
    out.white = white;
    out.black = colour{};
    return out;
}

colour GetMonitorWhite(const std::string& serial, const std::string& product, const VoSystemChromaticity& native) {
    const char* s = serial.c_str();
    const char* p = product.c_str();
    double luminance = 0.0;
    VO_CHECK(VoCtrlGetCandela(s, p, &luminance));
    int code = 0;
    VO_CHECK(VoCtrlGetColorTemperatureIndex(s, p, &code));
    colour white{};
    // A code in 4000..15000 is the colour temperature itself, which Colour_tmp2xy turns into x, y.
    // In every branch the luminance read above becomes Y.
    if (code >= 4000 && code <= 15000) {
        white.temperature = code;
        Colour_tmp2xy(&white);
    } else if (code == static_cast<int>(0x10000000u)) {
        white.x = native.white.x;
        white.y = native.white.y;
    } else if (code == static_cast<int>(0x1000FFFDu)) {
        // WhiteFromGains either returns 0 or throws, so this check only passes its result on.
        VO_CHECK(WhiteFromGains(serial, product, native, white));
    } else if (code == static_cast<int>(0x1000FFDAu)) {
        VO_CHECK(VoCtrlGetD65CRTColor(s, p, &white.x, &white.y));
    } else {
        // Any other code must be a table row. An unknown one throws with code 0 rather than a
        // library status.
        const auto& table = WhitePointByIndexTable();
        const auto found = table.find(code);
        if (found == table.end()) throw VoErrorException("Invalid color temperature index.", 0);
        white.x = found->second.first;
        white.y = found->second.second;
    }
    white.Y = luminance;
    Colour_Yxy2XYZ_UsingOneStruct(&white);
    SetRGB(white, 1.0, 1.0, 1.0);
    return white;
}

int WhiteFromGains(const std::string& serial, const std::string& product, const VoSystemChromaticity& native,
                   colour& white) {
    const char* s = serial.c_str();
    const char* p = product.c_str();
    int a = 0, b = 0;
    VO_CHECK(VoCtrlGetRangeGain(s, p, &a, &b));
    int gains[3] = {0, 0, 0};
    for (int channel = 0; channel < 3; ++channel) VO_CHECK(VoCtrlGetGain(s, p, channel, &gains[channel]));
    // Equal limits would make the range zero, so every ratio below would divide by zero.
    if (a == b) VO_CHECK(kVoFailure);
    const double range = static_cast<double>(a) - static_cast<double>(b);
    // Each gain becomes a fraction of a − b; with a 255, b 0 and a gain of 255, the channel is
    // 1.0.
    const double rgb[3] = {gains[0] / range, gains[1] / range, gains[2] / range};
    ColourMatrix matrix = nullptr;
    // Calls Colour_ReleaseMatrix on every way out, including the throw when the matrix could not
    // be made.
    struct Release {
        ColourMatrix* m;
        ~Release() { Colour_ReleaseMatrix(m); }
    } release{&matrix};
    // The matrix built from the native primaries and white turns the gain ratios into XYZ. Only x,
    // y are kept; the caller sets the white's Y afterwards.
    Colour_GetMatrix(&matrix, 0, &native.red, &native.green, &native.blue, &native.white);
    if (!matrix) VO_CHECK(kVoFailure);
    double xyz[3] = {0.0, 0.0, 0.0};
    Colour_ConvUsingMatrix(matrix, rgb, xyz);
    colour c{};
    c.X = xyz[0];
    c.Y = xyz[1];
    c.Z = xyz[2];
    Colour_XYZ2Yxy_UsingOneStruct(&c);
    white.x = c.x;
    white.y = c.y;
    return 0;
}

VoSystemChromaticity GetMonitorGamut(const std::string& serial, const std::string& product,
                                     const VoSystemChromaticity& native, const colour& white) {
    const char* s = serial.c_str();
    const char* p = product.c_str();
    int code = 0;
    VO_CHECK(VoCtrlGetGamutIndex(s, p, &code));
    VoSystemChromaticity out = native;
    bool derive = true;
    if (code != 1) {
        const auto& table = GamutByIndexTable();
        const auto found = table.find(code);
        if (found == table.end()) throw VoErrorException("Invalid gamut index.", 0);
        const GamutPrimaries& g = found->second;
        int clipping = 0;
        // With clipping on, the table's chromaticities take the native primaries' luminances and
        // are final. Without it, only x, y are set, and the block below derives X, Y, Z.
        VO_CHECK(VoCtrlGetClipping(s, p, &clipping));
        if (clipping) {
            // The table's chromaticities at the luminances of the native primaries.
            const VoSystemChromaticity derived = DerivePrimaryXYZ(native);
            out.red = PrimaryAt(g.rx, g.ry, derived.red.Y);
            out.green = PrimaryAt(g.gx, g.gy, derived.green.Y);
            out.blue = PrimaryAt(g.bx, g.by, derived.blue.Y);
            derive = false;
        } else {
            out.red = Chromaticity(g.rx, g.ry);
            out.green = Chromaticity(g.gx, g.gy);
            out.blue = Chromaticity(g.bx, g.by);
        }
    }
    if (derive) {
        // The record passed to DerivePrimaryXYZ carries the given white in place of the native
        // one.
        out.white = white;
        const VoSystemChromaticity derived = DerivePrimaryXYZ(out);
        out.red = derived.red;
        out.green = derived.green;
        out.blue = derived.blue;
    }
    // The white is set again because the clipping branch skips the block above. The primaries then
    // get unit R, G, B.
    out.white = white;
    SetRGB(out.red, 1.0, 0.0, 0.0);
    SetRGB(out.green, 0.0, 1.0, 0.0);
    SetRGB(out.blue, 0.0, 0.0, 1.0);
    return out;
}

std::vector<double> GetMonitorFrontLut(const std::string& serial, const std::string& product) {
    const char* s = serial.c_str();
    const char* p = product.c_str();
    int depth = 0;
    VO_CHECK(VoCtrlGetNativeLUTBitDepth(s, p, &depth));
    // The size is reported for the native depth read above. A size outside 2..1024 throws before
    // any vector is allocated.
    const int size = VoCtrlGetFrontLUTSize(s, p, depth);
    if (size < 2 || size > 1024) throw VoErrorException("Invalid lut size.", 0);
    std::vector<double> red(static_cast<size_t>(size), 0.0), green(red), blue(red);
    VO_CHECK(VoCtrlGetFrontLUT(s, p, depth, red.data(), green.data(), blue.data(), size));
    return red;
}

}  // namespace lx::orvane::device
