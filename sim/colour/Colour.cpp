// libcolour: plain colorimetry, computed (never tabled) so that every caller gets the
// published values of the standards it names.
#include "colour.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// CIE L* break constants, about (6/29)^3 and (29/3)^3. LabF uses them going forward and LStarTone
// uses them going back.
constexpr double kEpsilon = 0.008856;
constexpr double kKappa = 903.3;

// The object behind each ColourMatrix handle: nine doubles, row-major.
struct Matrix3 {
    double m[9];
};

// Inverts by cofactors. The three first-row cofactors give the determinant and also the inverse's
// first column. A non-finite determinant, or one below 1e-12 in magnitude, fails and leaves out
// untouched.
bool Invert3(const double a[9], double out[9]) {
    const double c00 = a[4] * a[8] - a[5] * a[7];
    const double c01 = a[5] * a[6] - a[3] * a[8];
    const double c02 = a[3] * a[7] - a[4] * a[6];
    const double det = a[0] * c00 + a[1] * c01 + a[2] * c02;
    if (!std::isfinite(det) || std::fabs(det) < 1e-12) return false;
    const double inv = 1.0 / det;
    out[0] = c00 * inv;
    out[1] = (a[2] * a[7] - a[1] * a[8]) * inv;
    out[2] = (a[1] * a[5] - a[2] * a[4]) * inv;
    out[3] = c01 * inv;
    out[4] = (a[0] * a[8] - a[2] * a[6]) * inv;
    out[5] = (a[2] * a[3] - a[0] * a[5]) * inv;
    out[6] = c02 * inv;
    out[7] = (a[1] * a[6] - a[0] * a[7]) * inv;
    out[8] = (a[0] * a[4] - a[1] * a[3]) * inv;
    return true;
}

// RGB-to-XYZ matrix whose white (1, 1, 1) maps to the white point with Y = 1.
bool PrimaryMatrix(double out[9], double rx, double ry, double gx, double gy, double bx, double by, double wx,
                   double wy) {
    // Each y must be positive because it is a divisor. The negated test also rejects NaN.
    const double xs[3] = {rx, gx, bx};
    const double ys[3] = {ry, gy, by};
    for (int i = 0; i < 3; ++i)
        if (!(ys[i] > 0.0) || !std::isfinite(xs[i]) || !std::isfinite(ys[i])) return false;
    if (!(wy > 0.0) || !std::isfinite(wx)) return false;
    double p[9];
    // Column i is primary i's XYZ scaled to Y = 1. For sRGB red (0.64, 0.33) that is (1.939, 1,
    // 0.091).
    for (int i = 0; i < 3; ++i) {
        p[0 + i] = xs[i] / ys[i];
        p[3 + i] = 1.0;
        p[6 + i] = (1.0 - xs[i] - ys[i]) / ys[i];
    }
    double pinv[9];
    if (!Invert3(p, pinv)) return false;
    // w is the white's XYZ with Y = 1. Solving p·s = w and scaling each column c by s[c] makes RGB
    // (1, 1, 1) land exactly on w.
    const double w[3] = {wx / wy, 1.0, (1.0 - wx - wy) / wy};
    double s[3];
    for (int r = 0; r < 3; ++r) s[r] = pinv[3 * r] * w[0] + pinv[3 * r + 1] * w[1] + pinv[3 * r + 2] * w[2];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out[3 * r + c] = p[3 * r + c] * s[c];
    return true;
}

// Stored x, y are used unless both are 0; only then are they derived from X, Y, Z. A sum that is
// not positive leaves (0, 0), and PrimaryMatrix later rejects that y.
void Chromaticity(const colour* c, double* x, double* y) {
    *x = c->x;
    *y = c->y;
    if (*x == 0.0 && *y == 0.0) {
        const double sum = c->X + c->Y + c->Z;
        if (sum > 0.0) {
            *x = c->X / sum;
            *y = c->Y / sum;
        }
    }
}

// Cube root above kEpsilon, and the straight segment below it.
double LabF(double t) { return t > kEpsilon ? std::cbrt(t) : (kKappa * t + 16.0) / 116.0; }

// One step of a curve linear in L*: index 0 gives 0, index n gives 1.
double LStarTone(double whiteY, double blackY, int i, int n) {
    if (i <= 0) return 0.0;
    if (i >= n) return 1.0;
    // White and black are greys with D50 X/Z ratios. Both are measured against w, so white's L* is
    // exactly 100.
    colour w{}, k{};
    w.X = 0.9642 * whiteY; w.Y = whiteY; w.Z = 0.8249 * whiteY;
    k.X = 0.9642 * blackY; k.Y = blackY; k.Z = 0.8249 * blackY;
    Colour_XYZ2xy(&w);
    Colour_XYZ2xy(&k);
    double labW[3], labK[3];
    Colour_XYZ2Lab(&w, &w, labW);
    Colour_XYZ2Lab(&k, &w, labK);
    // Interpolates L* linearly. With whiteY 100, blackY 0, n = 2 and i = 1: L = 50, f = 66/116 =
    // 0.569, Y = 18.42, tone 0.184.
    const double L = ((n - i) * labK[0] + i * labW[0]) / n;
    double Y;
    // Inverts L*: the cube branch applies above about 8 (kEpsilon·kKappa), the linear branch
    // below.
    if (L > kEpsilon * kKappa) {
        const double f = (L + 16.0) / 116.0;
        Y = whiteY * f * f * f;
    } else {
        Y = L * whiteY / kKappa;
    }
    // Rescales so black maps to 0 and white to 1. The end indices already returned exactly.
    return (Y - blackY) / (whiteY - blackY);
}

// Inverse of the BT.709-style camera curve V = a L^0.45 - (a - 1) above b, 4.5 L below.
double InverseCameraCurve(double v, double a, double b) {
    // 4.5·b is where the linear segment meets the power curve: 0.081 for b = 0.018.
    if (v < 4.5 * b) return v / 4.5;
    return std::pow((v + (a - 1.0)) / a, 1.0 / 0.45);
}

// SMPTE ST 2084: signal to luminance as a fraction of 10000 cd/m2.
double PqEotf(double v) {
    const double m1 = 2610.0 / 16384.0;
    const double m2 = 2523.0 / 4096.0 * 128.0;
    const double c1 = 3424.0 / 4096.0;
    const double c2 = 2413.0 / 4096.0 * 32.0;
    const double c3 = 2392.0 / 4096.0 * 32.0;
    // Negative signals clamp to 0, as does anything whose p falls below c1. v = 1 gives num = c2 -
    // c3 = 0.1641, so the result is 1, that is 10000 cd/m2.
    const double p = std::pow(std::max(v, 0.0), 1.0 / m2);
    const double num = std::max(p - c1, 0.0);
    return std::pow(num / (c2 - c3 * p), 1.0 / m1);
}

double HlgInverseOetf(double v) {
    const double a = 0.17883277;
    const double b = 1.0 - 4.0 * a;
    const double c = 0.5 - a * std::log(4.0 * a);
    // The square branch reaches 1/12 at v = 0.5. The exponential branch continues from there and
    // reaches about 1.0 at v = 1.
    if (v <= 0.5) return v * v / 3.0;
    return (std::exp((v - c) / a) + b) / 12.0;
}

}  // namespace

extern "C" {

int Colour_XYZ2xy(colour* c) {
    if (!c) return COLOUR_ERROR;
    const double sum = c->X + c->Y + c->Z;
    // The negated test also catches NaN. X, Y, Z are left untouched.
    if (!(sum > 0.0)) {
        c->x = c->y = 0.0;
        return COLOUR_ERROR;
    }
    c->x = c->X / sum;
    c->y = c->Y / sum;
    return COLOUR_OK;
}

// Identical to Colour_XYZ2xy, because Y shares the same field in both forms.
int Colour_XYZ2Yxy_UsingOneStruct(colour* c) { return Colour_XYZ2xy(c); }

int Colour_Yxy2XYZ_UsingOneStruct(colour* c) {
    if (!c) return COLOUR_ERROR;
    if (!(c->y > 0.0)) {
        c->X = c->Z = 0.0;
        return COLOUR_ERROR;
    }
    c->X = c->x * c->Y / c->y;
    c->Z = (1.0 - c->x - c->y) * c->Y / c->y;
    return COLOUR_OK;
}

int Colour_XYZ2Lab(const colour* c, const colour* white, double lab[3]) {
    if (!c || !white || !lab) return COLOUR_ERROR;
    // Only the white is validated, since it supplies the divisors. c is used as it is.
    if (!(white->X > 0.0) || !(white->Y > 0.0) || !(white->Z > 0.0)) return COLOUR_ERROR;
    const double fx = LabF(c->X / white->X);
    const double fy = LabF(c->Y / white->Y);
    const double fz = LabF(c->Z / white->Z);
    lab[0] = 116.0 * fy - 16.0;
    lab[1] = 500.0 * (fx - fy);
    lab[2] = 200.0 * (fy - fz);
    return COLOUR_OK;
}

int Colour_tmp2xy(colour* c) {
    if (!c) return COLOUR_ERROR;
    // Reads the int32 temperature from the union. For 6504 K the daylight branch gives x = 0.3127,
    // y = 0.3291.
    const double t = std::clamp(static_cast<double>(c->temperature), 1667.0, 25000.0);
    const double t2 = t * t, t3 = t2 * t;
    double x, y;
    if (t >= 4000.0) {
        if (t <= 7000.0) x = -4.6070e9 / t3 + 2.9678e6 / t2 + 0.09911e3 / t + 0.244063;
        else x = -2.0064e9 / t3 + 1.9018e6 / t2 + 0.24748e3 / t + 0.237040;
        y = -3.000 * x * x + 2.870 * x - 0.275;
    } else {
        x = -0.2661239e9 / t3 - 0.2343589e6 / t2 + 0.8776956e3 / t + 0.179910;
        const double x2 = x * x, x3 = x2 * x;
        // The cubic for y switches at 2222 K; x uses one formula across the whole range below 4000
        // K.
        if (t <= 2222.0) y = -1.1063814 * x3 - 1.34811020 * x2 + 2.18555832 * x - 0.20219683;
        else y = -0.9549476 * x3 - 1.37418593 * x2 + 2.09137015 * x - 0.16748867;
    }
    c->x = x;
    c->y = y;
    return COLOUR_OK;
}

int COLOUR_Get_hMatrix(double m[9], int direction, double rx, double ry, double gx, double gy, double bx,
                       double by, double wx, double wy) {
    // Only directions 0 and 1 are accepted.
    if (!m || (direction != 0 && direction != 1)) return COLOUR_ERROR;
    double fwd[9];
    if (!PrimaryMatrix(fwd, rx, ry, gx, gy, bx, by, wx, wy)) return COLOUR_ERROR;
    if (direction == 0) {
        std::memcpy(m, fwd, sizeof fwd);
        return COLOUR_OK;
    }
    // Inverting can still fail if the forward matrix is nearly singular.
    return Invert3(fwd, m) ? COLOUR_OK : COLOUR_ERROR;
}

int COLOUR_ConvUsingMatrix(double* X, double* Y, double* Z, const double m[9], double R, double G, double B) {
    // A plain row-major product; inputs are not clamped.
    if (!X || !Y || !Z || !m) return COLOUR_ERROR;
    *X = m[0] * R + m[1] * G + m[2] * B;
    *Y = m[3] * R + m[4] * G + m[5] * B;
    *Z = m[6] * R + m[7] * G + m[8] * B;
    return COLOUR_OK;
}

int Colour_GetMatrix(ColourMatrix* m, int kind, const colour* red, const colour* green, const colour* blue,
                     const colour* white) {
    if (!m) return COLOUR_ERROR;
    *m = nullptr;
    if (!red || !green || !blue || !white) return COLOUR_ERROR;
    // Pairs are packed in the argument order of COLOUR_Get_hMatrix: red, green, blue, white.
    double p[8];
    Chromaticity(red, &p[0], &p[1]);
    Chromaticity(green, &p[2], &p[3]);
    Chromaticity(blue, &p[4], &p[5]);
    Chromaticity(white, &p[6], &p[7]);
    auto* out = new (std::nothrow) Matrix3{};
    if (!out) return COLOUR_ERROR;
    // kind is passed as the direction, so any value other than 0 or 1 fails here and the
    // allocation is freed.
    if (COLOUR_Get_hMatrix(out->m, kind, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]) != COLOUR_OK) {
        delete out;
        return COLOUR_ERROR;
    }
    *m = out;
    return COLOUR_OK;
}

int Colour_GetMatrixValue(double* value, ColourMatrix m, int row, int column) {
    // Row and column must each be 0..2; element 3·row + column.
    if (!value || !m || row < 0 || row > 2 || column < 0 || column > 2) return COLOUR_ERROR;
    *value = static_cast<const Matrix3*>(m)->m[3 * row + column];
    return COLOUR_OK;
}

int Colour_ConvUsingMatrix(ColourMatrix m, const double in[3], double out[3]) {
    if (!m || !in || !out) return COLOUR_ERROR;
    const double* a = static_cast<const Matrix3*>(m)->m;
    // Inputs are copied to locals first, so in and out may be the same array.
    const double r = in[0], g = in[1], b = in[2];
    return COLOUR_ConvUsingMatrix(&out[0], &out[1], &out[2], a, r, g, b);
}

void Colour_ReleaseMatrix(ColourMatrix* m) {
    if (!m) return;
    // Deleting a null pointer does nothing, which is why a null *m is accepted.
    delete static_cast<Matrix3*>(*m);
    *m = nullptr;
}

int Colour_getStandardWhitePointValue(int code, double* x, double* y) {
    if (!x || !y) return COLOUR_ERROR;
    switch (code) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 9:
        *x = 0.3127; *y = 0.3290; return COLOUR_OK;
    case 7:
        *x = 0.314; *y = 0.351; return COLOUR_OK;
    case 8:
        *x = 0.3457; *y = 0.3585; return COLOUR_OK;
    default:
        return COLOUR_ERROR;
    }
}

int Colour_getStandardRGBWgamutValue(int code, colour* red, colour* green, colour* blue, colour* white) {
    if (!red || !green || !blue || !white) return COLOUR_ERROR;
    struct Gamut { double rx, ry, gx, gy, bx, by; int white; };
    static const Gamut kGamuts[] = {
        {0.64, 0.33, 0.21, 0.71, 0.15, 0.06, 0},     // 0 Adobe RGB
        {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 0},     // 1 sRGB
        {0.64, 0.33, 0.29, 0.60, 0.15, 0.06, 0},     // 2 EBU
        {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 0},     // 3 REC709
        {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 0},     // 4 REC1886
        {0.708, 0.292, 0.170, 0.797, 0.131, 0.046, 0},  // 5 REC2020
        {0.630, 0.340, 0.310, 0.595, 0.155, 0.070, 0},  // 6 SMPTE-C
        {0.680, 0.320, 0.265, 0.690, 0.150, 0.060, 7},  // 7 DCI-P3
    };
    // Bounds the code by the table's eight entries.
    if (code < 0 || code >= static_cast<int>(sizeof kGamuts / sizeof kGamuts[0])) return COLOUR_ERROR;
    const Gamut& g = kGamuts[code];
    *red = colour{}; *green = colour{}; *blue = colour{}; *white = colour{};
    red->x = g.rx; red->y = g.ry;
    green->x = g.gx; green->y = g.gy;
    blue->x = g.bx; blue->y = g.by;
    // The gamut's white code selects D65 for every entry except DCI-P3, which uses code 7. The
    // lookup's result is the function's result.
    return Colour_getStandardWhitePointValue(g.white, &white->x, &white->y);
}

int Colour_getStandardLut(double* t, int size, int code) {
    // size must be at least 2, because size - 1 is a divisor.
    if (!t || size < 2) return COLOUR_ERROR;
    // Captureless lambdas convert to this plain function pointer.
    double (*curve)(double) = nullptr;
    switch (code) {
    case 0: curve = [](double v) { return std::pow(v, 563.0 / 256.0); }; break;
    case 1: curve = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }; break;
    case 2: case 3: case 6: curve = [](double v) { return InverseCameraCurve(v, 1.099, 0.018); }; break;
    case 5: curve = [](double v) { return InverseCameraCurve(v, 1.09929682680944, 0.018053968510807); }; break;
    case 4: curve = [](double v) { return std::pow(v, 2.4); }; break;
    case 7: curve = [](double v) { return std::pow(v, 2.6); }; break;
    case 10: curve = PqEotf; break;  // luminance / 10000 cd/m2
    case 11: curve = HlgInverseOetf; break;
    default: return COLOUR_ERROR;
    }
    for (int i = 0; i < size; ++i) {
        // Inputs run from 0 to 1 inclusive: size 3 samples 0, 0.5 and 1. Each output is clamped to
        // 0..1.
        const double v = static_cast<double>(i) / (size - 1);
        t[i] = std::clamp(curve(v), 0.0, 1.0);
    }
    return COLOUR_OK;
}

int Colour_getLSTARLut(double* t, int size, double whiteY, double blackY) {
    if (!t || size < 2) return COLOUR_ERROR;
    // Requires whiteY > blackY >= 0. The negated tests also reject NaN.
    if (!(whiteY > 0.0) || !(blackY >= 0.0) || !(whiteY > blackY)) return COLOUR_ERROR;
    // n = size - 1, so the first entry is 0 and the last is 1.
    for (int i = 0; i < size; ++i) t[i] = LStarTone(whiteY, blackY, i, size - 1);
    return COLOUR_OK;
}

int Colour_getLSTARLutValue(double lut[256], double whiteY, double blackY) {
    return Colour_getLSTARLut(lut, 256, whiteY, blackY);
}

}  // extern "C"
