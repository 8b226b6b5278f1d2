// The matrix/TRC display profile of one colour mode, built in memory through the ICC profile
// library, and the tone curves its TRC tags carry.
#include <algorithm>
#include <cmath>

#include "Internal.h"
#include "colour.h"
#include "lx/Copyright.h"
#include "lx/Matrix.h"

namespace lx::profile::detail {

namespace {

constexpr uint16_t kEn = 0x656E, kUS = 0x5553, kJa = 0x6A61, kJP = 0x4A50;

// Puts each colour's X, Y and Z down one column, so the matrix times a 3-vector of channel weights
// gives the weighted sum of the three colours.
Matrix Columns(const colour& a, const colour& b, const colour& c) {
    Matrix m(3, 3);
    const colour* cols[3] = {&a, &b, &c};
    for (int j = 0; j < 3; ++j) {
        m(0, j) = cols[j]->X;
        m(1, j) = cols[j]->Y;
        m(2, j) = cols[j]->Z;
    }
    return m;
}

// A singular matrix, such as one built from two equal or collinear colorants, stops the build
// through fail instead of returning a result.
Matrix Inverse(const Matrix& m) {
    bool ok = false;
    Matrix inv = m.inverse(ok);
    if (!ok) fail(IccProfErrorFailed);
    return inv;
}

// The colorants scaled so that, with a black of g times the white mixed into each channel's
// zero, full drive of all three still gives the white.
void CorrectColorants(colour& red, colour& green, colour& blue, const colour& white, double g) {
    const Matrix m = Columns(red, green, blue);
    Matrix v(3, 1);
    // Target for the scaled columns: each column later gains g times the other two (see q), so the
    // three sum to (1 + 2g) times the final sum; e.g. g = 0.01 gives 1.02 times the white.
    v(0, 0) = (1 + 2 * g) * white.X;
    v(1, 0) = (1 + 2 * g) * white.Y;
    v(2, 0) = (1 + 2 * g) * white.Z;
    // s holds one scale per column, chosen so that s0 red + s1 green + s2 blue equals v; Inverse
    // fails when the colorants are linearly dependent.
    const Matrix s = Inverse(m).multiply(v);
    Matrix p = m;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) p(i, j) *= s(j, 0);
    // q has 1 on the diagonal and g elsewhere; p = c q means column j of p is c_j plus g times the
    // other two columns of c, so undoing q leaves c, whose columns sum to the white itself. With g
    // = 0, q is the identity and c equals p.
    Matrix q(3, 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) q(i, j) = i == j ? 1.0 : g;
    const Matrix c = p.multiply(Inverse(q));

    // Each component is tested against kEpsilon: a white with all three near zero, or a result
    // with all nine entries near zero, is rejected.
    const bool whiteZero = std::fabs(white.X) < kEpsilon && std::fabs(white.Y) < kEpsilon && std::fabs(white.Z) < kEpsilon;
    bool colorantsZero = true;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) colorantsZero = colorantsZero && std::fabs(c(i, j)) < kEpsilon;
    if (whiteZero || colorantsZero) fail(IccProfErrorUnsupportedValue);

    colour* out[3] = {&red, &green, &blue};
    for (int j = 0; j < 3; ++j) {
        out[j]->X = c(0, j);
        out[j]->Y = c(1, j);
        out[j]->Z = c(2, j);
    }
}

void Build(int h, colour& red, colour& green, colour& blue, const colour& white, const colour& black,
           const ToneCurveData& redCurve, const ToneCurveData& greenCurve, const ToneCurveData& blueCurve,
           const char* description, const ProfileBuildOptions& options, double luminanceFactor) {
    const uint32_t msft = IccProfStrToSig("MSFT"), dorv = IccProfStrToSig("Dorv");
    check(IccProfSetCMMType(h, msft));
    check(IccProfSetPlatform(h, msft));
    check(IccProfSetProfClass(h, IccProfStrToSig("mntr")));
    check(IccProfSetColorSpace(h, IccProfStrToSig("RGB ")));
    check(IccProfSetPCS(h, IccProfStrToSig("XYZ ")));
    check(IccProfSetCurrentDateTime(h));
    check(IccProfSetFlags(h, 0, 0));
    check(IccProfSetManufacturer(h, dorv));
    check(IccProfSetModel(h, 0));
    check(IccProfSetAttributes(h, 0, 0, 0, 0));
    check(IccProfSetRenderingIntent(h, 0));
    check(IccProfSetCreator(h, dorv));

    const std::string copyright = YearCopyright();
    if (options.version == 0x02200000) {
        check(IccProfSetVersion(h, 2.2));
        check(IccProfV2SetDESCtag(h, description));
        check(IccProfV2SetCPRTtag(h, copyright.c_str()));
    } else {
        check(IccProfSetVersion(h, 4.2));
        check(IccProfV4SetDESCtagUTF8(h, kEn, kUS, description));
        check(IccProfV4SetDESCtagUTF8(h, kJa, kJP, description));
        check(IccProfV4SetCPRTtag(h, kEn, kUS, copyright.c_str()));
    }

    double chad[9];
    // The adaptation matrix is derived by Bradford from the measured white and stored as the chad
    // tag, while the white point tag is written with the fixed D50 values.
    check(IccProfGetChromaticAdaptationTransformsByBradford(white.X, white.Y, white.Z, chad));
    check(IccProfSetCHADtag(h, chad));
    check(IccProfSetWTPTtag(h, 0.9642, 1.0, 0.8249));

    if (options.createLuminanceTag) {
        double l = white.Y;
        // A luminance factor near zero is ignored rather than zeroing the tag; e.g. white Y 120
        // with factor 1.5 gives 180, and the value is capped at 32767.
        if (std::fabs(luminanceFactor) >= kEpsilon) l *= luminanceFactor;
        check(IccProfSetLUMItag(h, 0, std::min(l, 32767.0), 0));
    }

    double g = 0;
    // The black share g is black Y over white Y, never negative, and stays 0 unless the option is
    // on and white Y is non-zero; e.g. 0.3 over 150 gives 0.002.
    if (options.reflectBlackLevels && std::fabs(white.Y) >= kEpsilon) g = std::max(0.0, black.Y / white.Y);
    CorrectColorants(red, green, blue, white, g);

    using Setter = IccProfError (*)(int, double, double, double);
    const Setter setters[3] = {IccProfSetRedXYZtag, IccProfSetGreenXYZtag, IccProfSetBlueXYZtag};
    const colour* colorants[3] = {&red, &green, &blue};
    for (int i = 0; i < 3; ++i) {
        double x = 0, y = 0, z = 0;
        // Each corrected colorant is adapted by Bradford from the measured white, with a zero
        // black, before its XYZ tag is set.
        check(IccProfMeasuredXYZToAdaptedXYZByBradford(colorants[i]->X, colorants[i]->Y, colorants[i]->Z, 0, 0, 0,
                                                       white.X, white.Y, white.Z, &x, &y, &z));
        check(setters[i](h, x, y, z));
    }
    // The curves, then a linear video-card gamma tag, are written last.
    check(SetRGBToneCurveTags(h, redCurve, greenCurve, blueCurve));
    check(IccProfSetVCGTTagLiner(h));
}

// f applied to one normalised curve value.
double Lift(double v, double f) { return (1 - f) * v + f; }

}  // namespace

// Returns the open handle, or 0 when creation fails, yields a non-positive handle, or the build
// fails; red, green and blue come back corrected.
int BuildMatrixTRCProfile(colour& red, colour& green, colour& blue, const colour& white, const colour& black,
                          const ToneCurveData& redCurve, const ToneCurveData& greenCurve,
                          const ToneCurveData& blueCurve, const char* description, const ProfileBuildOptions& options,
                          double luminanceFactor) {
    int h = 0;
    if (IccProfCreate(&h) != IccProfNoError || h <= 0) return 0;
    // A non-zero result from guard means Build did not finish, so the half-built handle is closed
    // and 0 is returned instead of the handle.
    const int result = guard([&] {
        Build(h, red, green, blue, white, black, redCurve, greenCurve, blueCurve, description, options,
              luminanceFactor);
        return 0;
    });
    if (result != 0) {
        IccProfClose(h);
        return 0;
    }
    return h;
}

// Writes the three TRC tags in red, green, blue order, each in the form its curve kind names, and
// returns the first error, which leaves the later channels unwritten.
IccProfError SetRGBToneCurveTags(int handle, const ToneCurveData& red, const ToneCurveData& green,
                                 const ToneCurveData& blue) {
    struct Channel {
        const ToneCurveData& curve;
        IccProfError (*gamma)(int, double);
        IccProfError (*entries)(int, int, const double*);
        IccProfError (*param)(int, uint16_t, const double*);
    };
    const Channel channels[3] = {
        {red, IccProfSetRedTRCtagGamma, IccProfSetRedTRCtagEntries, IccProfSetRedTRCtagParam},
        {green, IccProfSetGreenTRCtagGamma, IccProfSetGreenTRCtagEntries, IccProfSetGreenTRCtagParam},
        {blue, IccProfSetBlueTRCtagGamma, IccProfSetBlueTRCtagEntries, IccProfSetBlueTRCtagParam},
    };
    for (const Channel& c : channels) {
        IccProfError e = IccProfNoError;
        switch (c.curve.kind) {
        case kGammaValue: e = c.gamma(handle, c.curve.gamma); break;
        case kTable: {
            // A table must hold at least 256 entries, or 1024 when tenBit is set; only that many
            // are written, so a longer table is cut short.
            const size_t count = c.curve.tenBit ? 1024 : 256;
            if (c.curve.table.size() < count) return IccProfErrorUnsupportedValue;
            e = c.entries(handle, static_cast<int>(count), c.curve.table.data());
            break;
        }
        case kParametric: e = c.param(handle, c.curve.functionType, c.curve.params); break;
        // An unknown curve kind stops at this channel with an unsupported-value error.
        default: e = IccProfErrorUnsupportedValue; break;
        }
        if (e != IccProfNoError) return e;
    }
    return IccProfNoError;
}

// Normalised drive at step index of count on a curve even in L*: index 0 gives 0 and index count
// gives 1 without reading the white or black; between them, equal whiteY and blackY fail.
double LStarToneValue(double whiteY, double blackY, int index, int count) {
    if (index == 0) return 0.0;
    if (index == count) return 1.0;
    if (whiteY == blackY) fail(IccProfErrorUnsupportedValue);
    auto d50Shaped = [](double y) {
        colour c{};
        c.X = 0.9642 * y;
        c.Y = y;
        c.Z = 0.8249 * y;
        Colour_XYZ2xy(&c);
        return c;
    };
    // White and black both get D50-shaped X and Z, so only their Y differs, and the white serves
    // as the reference for both Lab conversions.
    const colour w = d50Shaped(whiteY), k = d50Shaped(blackY);
    // A white with any non-positive component, e.g. whiteY 0, fails before the Lab conversion.
    if (!(w.X > 0) || !(w.Y > 0) || !(w.Z > 0)) fail(IccProfErrorUnsupportedValue);
    double labW[3] = {0, 0, 0}, labK[3] = {0, 0, 0};
    if (Colour_XYZ2Lab(&w, &w, labW) < 0 || Colour_XYZ2Lab(&k, &w, labK) < 0) fail(IccProfErrorUnsupportedValue);
    // L* is interpolated linearly from black's L* to white's; e.g. black L* 5, white L* 100, index
    // 128 of 255 gives (127 × 5 + 128 × 100) / 255 ≈ 52.7.
    const double l = ((count - index) * labK[0] + index * labW[0]) / count;
    // Inverts the L* formula: above 8 (0.008856 × 903.3) Y = whiteY ((L + 16) / 116)^3, below it
    // the linear segment L × whiteY / 903.3; with whiteY 100, L 52.7 gives Y ≈ 20.8.
    const double y = l > 0.008856 * 903.3 ? whiteY * std::pow((l + 16) / 116, 3) : l * whiteY / 903.3;
    // Rescales so the black maps to 0 and the white to 1; continuing the example with blackY ≈
    // 0.55, (20.8 − 0.55) / (100 − 0.55) ≈ 0.20.
    return (y - blackY) / (whiteY - blackY);
}

ToneCurveData BuildToneCurve(TargetCurve curve, double whiteY, double blackY, bool blackFlag, int kind, bool tenBit) {
    // f is the black's share of the white, e.g. 0.5 over 100 gives 0.005, and 0 when blackFlag is
    // clear; the parametric and table kinds lift by it, the plain gamma kind does not.
    const double f = blackFlag ? blackY / whiteY : 0.0;
    // Value holds the gamma times one million, so 2200000 gives 2.2.
    const double gamma = curve.Value / 1000000.0;
    ToneCurveData out;
    switch (kind) {
    case kGammaValue:
        // The gamma and parametric kinds accept only a Formula target.
        if (curve.Type != "Formula") fail(IccProfErrorUnsupportedValue);
        out.kind = kGammaValue;
        out.gamma = gamma;
        return out;
    case kParametric:
        if (curve.Type != "Formula") fail(IccProfErrorUnsupportedValue);
        out.kind = kParametric;
        out.functionType = 2;
        // (a x)^g + c with a = (1 - f)^(1/g) and c = f is (1 - f) x^g + f, the curve of the LUT
        // kind: full drive reaches white.
        out.params[0] = gamma;
        out.params[1] = std::pow(1 - f, 1 / gamma);
        out.params[2] = 0;
        out.params[3] = f;
        return out;
    case kTable: {
        std::vector<double> lut;
        if (curve.Type == "Lut") {
            lut = curve.GetLutValues();
            // A Lut target must have 256 entries, or 1024 only when tenBit is set; Formula and
            // LStar targets are computed here, and any other type fails.
            if (!(lut.size() == 256 || (tenBit && lut.size() == 1024))) fail(IccProfErrorUnsupportedValue);
        } else if (curve.Type != "Formula" && curve.Type != "LStar") {
            fail(IccProfErrorUnsupportedValue);
        }
        // A 256-entry Lut stays at 256 even with tenBit; otherwise tenBit gives 1024 entries (last
        // 1023) and no tenBit gives 256.
        const bool wide = tenBit && !(curve.Type == "Lut" && lut.size() == 256);
        const int last = wide ? 1023 : 255;
        out.kind = kTable;
        out.tenBit = wide;
        out.table.resize(static_cast<size_t>(last) + 1);
        for (int i = 0; i <= last; ++i) {
            double v;
            if (curve.Type == "Formula") v = std::pow(static_cast<double>(i) / last, gamma);
            else if (curve.Type == "Lut") v = lut[static_cast<size_t>(i)];
            else v = LStarToneValue(whiteY, blackY, i, last);
            // Every entry is lifted so that 0 maps to f and 1 stays 1; e.g. f 0.005 and v 0.5 give
            // 0.5025.
            out.table[static_cast<size_t>(i)] = Lift(v, f);
        }
        return out;
    }
    // Any other kind fails with an unsupported-value error.
    default: fail(IccProfErrorUnsupportedValue);
    }
}

}  // namespace lx::profile::detail
