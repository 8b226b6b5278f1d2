#pragma once
// Target luminance in cd/m2 to a brightness percentage, for monitors that cannot be set in cd/m2:
// a luminance curve (the server's, from the monitor's candela map, or the model's built-in one),
// chosen by the monitor's KZQ priority, read through the monitor's white luminance factor.
#include <string>

#include "device/MonitorControl.h"

namespace lx::orvane::device {

// The uniformity curve (KZQ priority 1) and the brightness curve (priority 2).
struct LuminanceCurvePair {
    LuminanceCurve uniformity;
    LuminanceCurve brightness;
};

// Six points at x = 0, 0.2, 0.4, 0.6, 0.8 and 1.0.
LuminanceCurve MakeLuminanceCurve(double l0, double l1, double l2, double l3, double l4, double l5);
// Whether the built-in table holds the product; never throws.
bool HasLuminanceCurves(const std::string& product);
// The product's built-in curves; std::out_of_range when the table has no row for it.
LuminanceCurvePair FindLuminanceCurves(const std::string& product);
// The caller's curve for the monitor's priority when not empty, else the table's; empty for a
// priority other than 1 and 2. Sorted by x.
LuminanceCurve SelectLuminanceCurve(const std::string& serial, const std::string& product,
                                    const LuminanceCurvePair& caller);
// Luminance Y of full white through the monitor's colour matrix and ASIC matrix; a failed
// library call throws VoErrorException with its status.
double GetWhiteLuminanceFactor(const std::string& serial, const std::string& product);
// The fraction x at which the curve reaches the luminance; the ends outside the curve, 0 for an
// empty curve, x[i] between two points of equal luminance.
double InterpolateLuminanceCurve(const LuminanceCurve& curve, double luminance);
// 0 with percent written; 0 with percent untouched for a KZQ priority other than 1 and 2 (no
// curve, so no brightness to set); the library's status, or kVoFailure (a product without table
// row or caller curve, a factor not above 0 or not finite), with percent untouched.
int CandelaToPercent(const std::string& serial, const std::string& product, double candela,
                     const LuminanceCurvePair& caller, double& percent);

}  // namespace lx::orvane::device
