/*
 * Converts a target luminance in cd/m2 into a brightness percentage. SelectLuminanceCurve asks the
 * monitor for its KZQ priority and takes the caller's curve for that priority, falling back to the
 * built-in table. GetWhiteLuminanceFactor computes the Y of full white from the system
 * chromaticity matrix multiplied by the ASIC matrix. CandelaToPercent divides the candela value by
 * that factor and inverts the curve with InterpolateLuminanceCurve. The table is a function-local
 * static, so the first lookup builds it.
 */
#include "device/LuminanceCurves.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "colour.h"
#include "device/VoErrorException.h"
#include "lx/Matrix.h"
#include "voctl.h"

namespace lx::orvane::device {

namespace {

// Built once on first use, read only afterwards.
const std::map<std::string, LuminanceCurvePair>& LuminanceCurveTable() {
    // Each row holds the uniformity curve first and the brightness curve second, matching the
    // member order of LuminanceCurvePair.
    static const std::map<std::string, LuminanceCurvePair> table = {
        {"KV1101",
         {MakeLuminanceCurve(26.99, 87.52, 147.8, 207.9, 266.8, 326.2),
          MakeLuminanceCurve(31.1, 101, 170.9, 240.3, 309.2, 377.2)}},
        {"KV1103",
         {MakeLuminanceCurve(32.16, 88.21, 143.1, 197.9, 251.6, 304.2),
          MakeLuminanceCurve(39.79, 109.2, 177.6, 246.0, 312.5, 377.4)}},
        {"KV1102",
         {MakeLuminanceCurve(31.75, 88.9, 143.5, 196.3, 246.9, 296.1),
          MakeLuminanceCurve(37.03, 103.6, 167.3, 229.0, 288.0, 345.2)}},
    };
    return table;
}

}  // namespace

LuminanceCurve MakeLuminanceCurve(double l0, double l1, double l2, double l3, double l4, double l5) {
    return {{0.0, l0}, {0.2, l1}, {0.4, l2}, {0.6, l3}, {0.8, l4}, {1.0, l5}};
}

bool HasLuminanceCurves(const std::string& product) {
    try {
        // The catch also covers any failure while the static table is built on this first use, so
        // the answer is then false.
        return LuminanceCurveTable().count(product) != 0;
    } catch (...) {
        return false;
    }
}

// An unknown product throws std::out_of_range here; CandelaToPercent's catch-all turns that into
// kVoFailure.
LuminanceCurvePair FindLuminanceCurves(const std::string& product) { return LuminanceCurveTable().at(product); }

LuminanceCurve SelectLuminanceCurve(const std::string& serial, const std::string& product,
                                    const LuminanceCurvePair& caller) {
    int priority = 1;
    VoCtrlGetKZQPriority(serial.c_str(), product.c_str(), &priority);  // the preset stands on failure
    LuminanceCurve curve;
    // The table is consulted only when the caller's curve is empty, so a product without a row
    // throws only in that case.
    if (priority == 1)
        curve = !caller.uniformity.empty() ? caller.uniformity : FindLuminanceCurves(product).uniformity;
    else if (priority == 2)
        curve = !caller.brightness.empty() ? caller.brightness : FindLuminanceCurves(product).brightness;
    // InterpolateLuminanceCurve walks neighbouring points in this order and expects the luminance
    // to rise with x.
    std::sort(curve.begin(), curve.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return curve;
}

double GetWhiteLuminanceFactor(const std::string& serial, const std::string& product) {
    const char* s = serial.c_str();
    const char* p = product.c_str();
    double asic[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    VO_CHECK(VoCtrlGetAsicMatrix32(s, p, asic));
    VoSystemChromaticity chroma{};
    VO_CHECK(VoCtrlGetSystemChromaticity(s, p, &chroma));

    ColourMatrix handle = nullptr;
    Colour_GetMatrix(&handle, 0, &chroma.red, &chroma.green, &chroma.blue, &chroma.white);
    double values[9] = {};  // zeros when the matrix was not made
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) Colour_GetMatrixValue(&values[r * 3 + c], handle, r, c);
    Colour_ReleaseMatrix(&handle);

    // Row 1 of the product is the Y row, and its sum is Y for the input (1, 1, 1), which is full
    // white.
    const lx::Matrix product3 = lx::Matrix(values).multiply(lx::Matrix(asic));
    return product3(1, 0) + product3(1, 1) + product3(1, 2);
}

// Inverts the curve from luminance to x. With KV1101's uniformity curve, 117.66 lies between (0.2,
// 87.52) and (0.4, 147.8), giving 0.2 + 30.14 / 60.28 × 0.2 = 0.3.
double InterpolateLuminanceCurve(const LuminanceCurve& curve, double v) {
    if (curve.empty()) return 0.0;
    // A luminance at or below the first point clamps to the first x; one above every point falls
    // through to the last x.
    if (v <= curve.front().second) return curve.front().first;
    for (size_t i = 0; i + 1 < curve.size(); ++i) {
        const auto [x0, y0] = curve[i];
        const auto [x1, y1] = curve[i + 1];
        if (y0 <= v && v <= y1) {
            // Equal neighbouring luminances would divide by zero, so the left x is returned
            // instead.
            if (y1 == y0) return x0;
            return x0 + (v - y0) / (y1 - y0) * (x1 - x0);
        }
    }
    return curve.back().first;
}

int CandelaToPercent(const std::string& serial, const std::string& product, double candela,
                     const LuminanceCurvePair& caller, double& percent) {
    try {
        const LuminanceCurve curve = SelectLuminanceCurve(serial, product, caller);
        // A priority without a curve gives no percentage: sending 0 % would drive the monitor to
        // its minimum brightness.
        if (curve.empty()) return 0;
        const double factor = GetWhiteLuminanceFactor(serial, product);
        // The negated comparison also rejects NaN, which fails every comparison.
        if (!(factor > 0.0) || !std::isfinite(factor)) return kVoFailure;
        // Continuing the KV1101 example, a fraction of 0.3 becomes 30 %.
        percent = 100.0 * InterpolateLuminanceCurve(curve, candela / factor);
        return 0;
    } catch (const VoErrorException& e) {
        return e.code();
    } catch (...) {
        return kVoFailure;
    }
}

}  // namespace lx::orvane::device
