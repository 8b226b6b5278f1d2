// The display-profile builder: a display's white, luminance, black, primaries and tone curves
// read from and written into a matrix/TRC profile, and a whole display profile in one call.
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>

#include <lx/Matrix.h>

#include "Internal.h"

namespace iccprof {
namespace {

using lx::Matrix;

constexpr uint16_t kEn = 0x656E, kUS = 0x5553, kJa = 0x6A61, kJP = 0x4A50;

Matrix identity3() {
    const double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    return Matrix(id);
}

Matrix column(double x, double y, double z) {
    Matrix v(3, 1);
    v(0, 0) = x;
    v(1, 0) = y;
    v(2, 0) = z;
    return v;
}

// Bradford adaptation from the white point w to D50, in double precision.
Matrix bradfordToD50(const Matrix& w) {
    const double cone[9] = {0.8951, 0.2664, -0.1614, -0.7502, 1.7135, 0.0367, 0.0389, -0.0685, 1.0296};
    Matrix b(cone);
    Matrix s = b.multiply(w);
    Matrix d = b.multiply(column(0.9642, 1.0, 0.8249));
    Matrix diag(3, 3);
    // Each diagonal entry scales one cone response of w onto the matching response of the fixed
    // target white in d, so B⁻¹·diag·B maps w onto that target; if w already equals the target,
    // every ratio is 1 and the result is the identity.
    for (int i = 0; i < 3; ++i) diag(i, i) = d(i, 0) / s(i, 0);
    return b.inverse().multiply(diag).multiply(b);
}

// The adaptation matrix of a profile: its chad, else the Bradford adaptation of its white
// point, else the identity.
Matrix adaptationOf(int handle, bool& chadRead) {
    double m[9];
    // chadRead tells the caller whether the matrix came from the stored tag; callers undo the
    // matrix only in that case, or always invert it as returned.
    chadRead = IccProfGetCHADtag(handle, m) == IccProfNoError;
    if (chadRead) return Matrix(m);
    double X, Y, Z;
    // With neither tag, the profile is treated as already adapted, so undoing the adaptation
    // changes nothing.
    if (IccProfGetWTPTtag(handle, &X, &Y, &Z) != IccProfNoError) return identity3();
    return bradfordToD50(column(X, Y, Z));
}

// Only the Y of the luminance tag is used. A missing tag gives 1.0, so callers can always multiply
// by the result, and read lets them report the tag's absence separately.
double luminanceOf(int handle, bool& read) {
    double X, Y, Z;
    read = IccProfGetLUMItag(handle, &X, &Y, &Z) == IccProfNoError;
    return read ? Y : 1.0;
}

// Fills both the XYZ triple and its xy chromaticity. A zero sum gives x = y = 0 instead of
// dividing by zero; e.g. (0.5, 1, 0.5) gives x = 0.25, y = 0.5.
void putXYZ(colour& c, double X, double Y, double Z) {
    c.X = X;
    c.Y = Y;
    c.Z = Z;
    double sum = X + Y + Z;
    c.x = sum != 0 ? X / sum : 0.0;
    c.y = sum != 0 ? Y / sum : 0.0;
}

// Rejects a matrix with any NaN or infinite entry, which can come from dividing by a near-singular
// inverse.
bool finite(const Matrix& m) {
    for (int i = 0; i < m.rows(); ++i)
        for (int j = 0; j < m.cols(); ++j)
            if (!std::isfinite(m(i, j))) return false;
    return true;
}

// black Y / white Y when asked for, a negative ratio counting as 0.
double blackRatio(const colour& black, const colour& white, bool reflect) {
    // reflect false means black is ignored and the ratio is 0. Callers reach this only after
    // whiteUsable has passed, so white.Y is positive; e.g. black.Y 0.2 over white.Y 100 gives
    // 0.002.
    if (!reflect) return 0.0;
    double p = black.Y / white.Y;
    return p > 0 ? p : 0.0;
}

// A positive, finite white Y is the precondition for every ratio and scaling that divides by it.
bool whiteUsable(const colour& white) { return white.Y > 0 && std::isfinite(white.Y); }

std::string defaultCopyright() { return lx::YearCopyright(); }

IccProfError setDesc(int handle, int version, const char* description, const char* copyright, bool utf8) {
    if (version != ICCPROF_EXT_VERSION_2_2 && version != ICCPROF_EXT_VERSION_4_2) return IccProfErrorUnsupportedValue;
    std::string cprt = copyright ? std::string(copyright) : defaultCopyright();
    IccProfError e;
    if (version == ICCPROF_EXT_VERSION_2_2) {
        if ((e = IccProfSetVersion(handle, 2.2)) != IccProfNoError) return e;
        if ((e = IccProfV2SetDESCtag(handle, description)) != IccProfNoError) return e;
        return IccProfV2SetCPRTtag(handle, cprt.c_str());
    }
    auto setDescRecord = utf8 ? IccProfV4SetDESCtagUTF8 : IccProfV4SetDESCtag;
    if ((e = IccProfSetVersion(handle, 4.2)) != IccProfNoError) return e;
    if ((e = setDescRecord(handle, kEn, kUS, description)) != IccProfNoError) return e;
    if ((e = setDescRecord(handle, kJa, kJP, description)) != IccProfNoError) return e;
    return IccProfV4SetCPRTtag(handle, kEn, kUS, cprt.c_str());
}

// Fills a display-data struct of either TRC width from a profile. The result is built in a zeroed
// scratch copy and copied to out only when every read succeeds, so out is left untouched on any
// error, and fields not read here stay zero.
template <class Data>
IccProfError getDisplayData(int handle, Data* out) {
    if (!out) return IccProfErrorFailed;
    auto data = std::make_unique<Data>();
    std::memset(data.get(), 0, sizeof(Data));
    IccProfError e;
    // The TRC field's size picks the reader: a size equal to IccProfExtTRC means the 8-bit form,
    // anything else the 10-bit one.
    if constexpr (sizeof(data->redTRC) == sizeof(IccProfExtTRC))
        e = IccProfExtGetTRC(handle, &data->redTRC, &data->greenTRC, &data->blueTRC);
    else
        e = IccProfExtGetTRC10bit(handle, &data->redTRC, &data->greenTRC, &data->blueTRC);
    if (e != IccProfNoError) return e;
    // Each curve evaluated at input 0 gives that channel's black level, which GetRGB uses to add
    // the other channels' black into each primary.
    double kR = EvaluateTRC(data->redTRC, 0), kG = EvaluateTRC(data->greenTRC, 0), kB = EvaluateTRC(data->blueTRC, 0);
    if ((e = IccProfExtGetRGB(handle, kR, kG, kB, &data->red, &data->green, &data->blue)) != IccProfNoError) return e;
    if ((e = IccProfExtGetWhite(handle, &data->white, &data->luminance)) != IccProfNoError) return e;
    std::memcpy(out, data.get(), sizeof(Data));
    return IccProfNoError;
}

// The white is written first because it sets the adaptation and luminance tags. The primaries are
// then written against that white, and one black ratio is shared by all three curves.
template <class Data>
IccProfError setDisplayData(int handle, const Data& data, IccProfExtBlackLevelReflection primaries,
                            IccProfExtBlackLevelReflection curves) {
    IccProfError e;
    if ((e = IccProfExtSetWhite(handle, data.white, data.luminance)) != IccProfNoError) return e;
    if ((e = IccProfExtSetRGB(handle, data.red, data.green, data.blue, data.white, data.black, primaries)) !=
        IccProfNoError)
        return e;
    double k = blackRatio(data.black, data.white, curves != IccProfExtBlackLevelReflectionOff);
    if constexpr (sizeof(data.redTRC) == sizeof(IccProfExtTRC))
        return IccProfExtSetTRC(handle, data.redTRC, data.greenTRC, data.blueTRC, k, k, k);
    else
        return IccProfExtSetTRC10bit(handle, data.redTRC, data.greenTRC, data.blueTRC, k, k, k);
}

// Returns a new handle, or 0 on any failure. A handle whose setup failed part-way is closed rather
// than returned, so the caller never receives a half-built profile.
int createDisplayProfile(int version, const char* description, const char* copyright, bool utf8,
                         const IccProfExtDisplayData& data, IccProfExtBlackLevelReflection primaries,
                         IccProfExtBlackLevelReflection curves) {
    int handle = 0;
    if (IccProfCreate(&handle) != IccProfNoError) return 0;
    // setDesc goes first because it sets the profile version; the chain stops at the first failing
    // step.
    bool ok = setDesc(handle, version, description, copyright, utf8) == IccProfNoError &&
              IccProfExtSetHeader(handle) == IccProfNoError &&
              setDisplayData(handle, data, primaries, curves) == IccProfNoError &&
              IccProfSetVCGTTagLiner(handle) == IccProfNoError;
    if (ok) return handle;
    IccProfClose(handle);
    return 0;
}

}  // namespace
}  // namespace iccprof

using namespace iccprof;

extern "C" {

IccProfError IccProfExtSetDesc(int handle, int version, const char* description, const char* copyright) {
    return guard([&] { return setDesc(handle, version, description, copyright, false); });
}

IccProfError IccProfExtSetDescUTF8(int handle, int version, const char* description, const char* copyright) {
    return guard([&] { return setDesc(handle, version, description, copyright, true); });
}

IccProfError IccProfExtSetHeader(int handle) {
    return guard([&] {
        profileOf(handle);
        // The signatures fill the header's CMM, platform, class, colour space, PCS, manufacturer
        // and creator fields.
        const uint32_t msft = codec::sig("MSFT"), dorv = IccProfStrToSig("Dorv");
        IccProfSetCMMType(handle, msft);
        IccProfSetPlatform(handle, msft);
        IccProfSetProfClass(handle, codec::sig("mntr"));
        IccProfSetColorSpace(handle, codec::sig("RGB "));
        IccProfSetPCS(handle, codec::sig("XYZ "));
        // The setters above have their results ignored; only a failure to set the date stops the
        // call, before any of the fields below are changed.
        IccProfError e = IccProfSetCurrentDateTime(handle);
        if (e != IccProfNoError) return e;
        codec::Header& h = profileOf(handle).header;
        h.flags = 0;
        h.manufacturer = dorv;
        h.model = 0;
        // The mask clears the low 32 bits of the attributes.
        h.attributes &= 0xFFFFFFFF00000000ull;  // the bits ICC defines; the vendor's half stays
        h.intent = 0;
        h.creator = dorv;
        return IccProfNoError;
    });
}

IccProfError IccProfExtGetWhite(int handle, colour* white, double* luminance) {
    // Both outputs are checked before any tag is read, so a null pointer never reaches the
    // profile.
    if (!white || !luminance) return IccProfErrorFailed;
    return guard([&] {
        bool chadRead = false, lumiRead = false;
        Matrix a = adaptationOf(handle, chadRead);
        double L = luminanceOf(handle, lumiRead);
        double X, Y, Z;
        IccProfError e = IccProfGetWTPTtag(handle, &X, &Y, &Z);
        if (e != IccProfNoError) return e;
        Matrix w = column(X, Y, Z);
        // The stored white is mapped back through the inverse adaptation only when it came from
        // the tag; a computed Bradford matrix is not undone here.
        if (chadRead) {
            bool ok = false;
            Matrix inv = a.inverse(ok);
            if (!ok) return IccProfErrorUnsupportedValue;
            w = inv.multiply(w);
        }
        // The white is scaled to absolute units by the luminance; e.g. a stored Y of 1.0 with a
        // luminance of 120 gives white.Y = 120. Without the tag the scale is 1, yet *luminance
        // reports 0.
        putXYZ(*white, L * w(0, 0), L * w(1, 0), L * w(2, 0));
        *luminance = lumiRead ? L : 0.0;
        return IccProfNoError;
    });
}

IccProfError IccProfExtSetWhite(int handle, colour white, double luminance) {
    if (!whiteUsable(white)) return IccProfErrorUnsupportedValue;
    return guard([&] {
        double chad[9];
        // The measured white becomes a Bradford matrix stored as chad, and the white tag itself
        // becomes the standard D50 value. GetWhite recovers the measured white by inverting that
        // matrix.
        IccProfError e = IccProfGetChromaticAdaptationTransformsByBradford(white.X, white.Y, white.Z, chad);
        if (e != IccProfNoError) return e;
        if ((e = IccProfSetCHADtag(handle, chad)) != IccProfNoError) return e;
        if ((e = IccProfSetWTPTtagD50(handle)) != IccProfNoError) return e;
        // The luminance is stored as the Y of the tag with X and Z zero; a non-positive value
        // leaves any existing tag as it is.
        if (luminance > 0) return IccProfSetLUMItag(handle, 0, luminance, 0);
        return IccProfNoError;
    });
}

IccProfError IccProfExtGetRGB(int handle, double blackRed, double blackGreen, double blackBlue, colour* red,
                              colour* green, colour* blue) {
    // All three outputs must be present. Each one is zeroed and refilled, so fields beyond XYZ and
    // xy end up zero.
    if (!red || !green || !blue) return IccProfErrorFailed;
    return guard([&] {
        double xyz[3][3];
        IccProfError e;
        if ((e = IccProfGetRedXYZtag(handle, &xyz[0][0], &xyz[0][1], &xyz[0][2])) != IccProfNoError) return e;
        if ((e = IccProfGetGreenXYZtag(handle, &xyz[1][0], &xyz[1][1], &xyz[1][2])) != IccProfNoError) return e;
        if ((e = IccProfGetBlueXYZtag(handle, &xyz[2][0], &xyz[2][1], &xyz[2][2])) != IccProfNoError) return e;
        bool chadRead = false, lumiRead = false;
        bool ok = false;
        // The adaptation is always inverted here, whether it came from chad, from the white point
        // or is the identity; a singular matrix is rejected.
        Matrix inv = adaptationOf(handle, chadRead).inverse(ok);
        if (!ok) return IccProfErrorUnsupportedValue;
        double L = luminanceOf(handle, lumiRead);
        Matrix c[3] = {inv.multiply(column(xyz[0][0], xyz[0][1], xyz[0][2])),
                       inv.multiply(column(xyz[1][0], xyz[1][1], xyz[1][2])),
                       inv.multiply(column(xyz[2][0], xyz[2][1], xyz[2][2]))};
        const double k[3] = {blackRed, blackGreen, blackBlue};
        colour* out[3] = {red, green, blue};
        for (int p = 0; p < 3; ++p) {
            double v[3];
            for (int i = 0; i < 3; ++i) {
                double sum = 0;
                // Primary p gets its own colorant plus the others weighted by their black levels,
                // the inverse of the black reflection that SetRGB removes. With all black levels
                // 0, each primary is just L times its own colorant.
                for (int q = 0; q < 3; ++q) sum += (q == p ? 1.0 : k[q]) * c[q](i, 0);
                v[i] = L * sum;
            }
            std::memset(out[p], 0, sizeof(colour));
            putXYZ(*out[p], v[0], v[1], v[2]);
        }
        return IccProfNoError;
    });
}

// Stores colorants that sum to the white and whose black reflection is removed. q·E = n, so each
// measured, white-scaled primary equals its stored colorant plus p times the other two.
IccProfError IccProfExtSetRGB(int handle, colour red, colour green, colour blue, colour white, colour black,
                              IccProfExtBlackLevelReflection reflection) {
    if (!whiteUsable(white)) return IccProfErrorUnsupportedValue;
    return guard([&] {
        const double p = blackRatio(black, white, reflection != IccProfExtBlackLevelReflectionOff);
        Matrix m(3, 3);
        const colour* prim[3] = {&red, &green, &blue};
        for (int j = 0; j < 3; ++j) {
            m(0, j) = prim[j]->X;
            m(1, j) = prim[j]->Y;
            m(2, j) = prim[j]->Z;
        }
        bool ok = false;
        Matrix mInv = m.inverse(ok);
        if (!ok) return IccProfErrorUnsupportedValue;
        // f = 1 + 2p is each column sum of E. Scaling the white by f makes the stored colorants in
        // q sum to exactly the white; e.g. p = 0.01 gives f = 1.02.
        const double f = 1 + 2 * p;
        Matrix s = mInv.multiply(column(f * white.X, f * white.Y, f * white.Z));
        Matrix n = m;
        // Column j of the primaries is scaled by s_j, so the scaled columns add up to f times the
        // white.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) n(i, j) *= s(j, 0);
        Matrix e(3, 3);
        // E has 1 on the diagonal and p elsewhere. p = 0 makes it the identity, so q = n and only
        // the white scaling applies.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) e(i, j) = i == j ? 1.0 : p;
        Matrix eInv = e.inverse(ok);
        if (!ok) return IccProfErrorUnsupportedValue;
        Matrix q = n.multiply(eInv);
        if (!finite(q)) return IccProfErrorUnsupportedValue;
        using Setter = IccProfError (*)(int, double, double, double);
        const Setter setters[3] = {IccProfSetRedXYZtag, IccProfSetGreenXYZtag, IccProfSetBlueXYZtag};
        for (int j = 0; j < 3; ++j) {
            double X = 0, Y = 0, Z = 0;
            // Each colorant is adapted by Bradford from the given white with a zero black;
            // negative results are clamped to 0 before the tag is written.
            IccProfError r = IccProfMeasuredXYZToAdaptedXYZByBradford(q(0, j), q(1, j), q(2, j), 0, 0, 0, white.X,
                                                                       white.Y, white.Z, &X, &Y, &Z);
            if (r != IccProfNoError) return r;
            r = setters[j](handle, X < 0 ? 0 : X, Y < 0 ? 0 : Y, Z < 0 ? 0 : Z);
            if (r != IccProfNoError) return r;
        }
        return IccProfNoError;
    });
}

// The 8-bit and 10-bit readers share one template; the struct type alone picks the TRC form.
IccProfError IccProfExtGetDisplayData(int handle, IccProfExtDisplayData* data) {
    return guard([&] { return getDisplayData(handle, data); });
}

IccProfError IccProfExtGetDisplayData10bit(int handle, IccProfExtDisplayData10bit* data) {
    return guard([&] { return getDisplayData(handle, data); });
}

// Writes white, primaries and curves in that order; a failure leaves the tags already written in
// the profile.
IccProfError IccProfExtSetDisplayData(int handle, IccProfExtDisplayData data,
                                      IccProfExtBlackLevelReflection primariesReflection,
                                      IccProfExtBlackLevelReflection curvesReflection) {
    return guard([&] { return setDisplayData(handle, data, primariesReflection, curvesReflection); });
}

IccProfError IccProfExtSetDisplayData10bit(int handle, IccProfExtDisplayData10bit data,
                                           IccProfExtBlackLevelReflection primariesReflection,
                                           IccProfExtBlackLevelReflection curvesReflection) {
    return guard([&] { return setDisplayData(handle, data, primariesReflection, curvesReflection); });
}

int IccProfExtCreateDisplayProfile(int version, const char* description, const char* copyright,
                                   IccProfExtDisplayData data, IccProfExtBlackLevelReflection primariesReflection,
                                   IccProfExtBlackLevelReflection curvesReflection) {
    // Any exception thrown while building becomes the 0 failure handle.
    try {
        return createDisplayProfile(version, description, copyright, false, data, primariesReflection,
                                    curvesReflection);
    } catch (...) {
        return 0;
    }
}

int IccProfExtCreateDisplayProfileUTF8(int version, const char* description, const char* copyright,
                                       IccProfExtDisplayData data, IccProfExtBlackLevelReflection primariesReflection,
                                       IccProfExtBlackLevelReflection curvesReflection) {
    try {
        return createDisplayProfile(version, description, copyright, true, data, primariesReflection,
                                    curvesReflection);
    } catch (...) {
        return 0;
    }
}

// Estimates per-channel black levels and a black luminance ratio from the measured primaries,
// white and black. Each output is written only if its pointer is non-null, and negative values are
// clamped to 0.
void IccProfExtCalcBlackLevel(colour red, colour green, colour blue, colour white, colour black, double* blackRed,
                              double* blackGreen, double* blackBlue, double* blackLuminance) {
    double levels[4] = {0, 0, 0, 0};
    if (whiteUsable(white)) {
        const double wy = white.Y;
        // The luminance ratio is black Y over white Y; e.g. 0.5 over 250 gives 0.002.
        levels[3] = black.Y / wy;
        Matrix m(3, 3);
        const colour* prim[3] = {&red, &green, &blue};
        for (int j = 0; j < 3; ++j) {
            m(0, j) = prim[j]->X;
            m(1, j) = prim[j]->Y;
            m(2, j) = prim[j]->Z;
        }
        bool ok = false;
        Matrix inv = m.inverse(ok);
        double largest = 0;
        for (int i = 0; ok && i < 3; ++i) {
            // Row i of the inverse summed gives the amount of primary i needed to make XYZ (1, 1,
            // 1). The largest such sum becomes the scale for normalising every row.
            double sum = inv(i, 0) + inv(i, 1) + inv(i, 2);
            if (sum > largest) largest = sum;
        }
        // Primaries without an inverse, or no positive row sum: the channels stay at 0.
        if (ok && largest > 0) {
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) inv(i, j) *= 1.0 / largest;
            // The black, taken relative to white Y, is split into primary amounts by the
            // normalised inverse; the largest row sum maps an equal-XYZ black of that relative
            // level to 1.
            Matrix c = inv.multiply(column(black.X / wy, black.Y / wy, black.Z / wy));
            for (int i = 0; i < 3; ++i) levels[i] = c(i, 0);
        }
    }
    // With an unusable white, every output is 0, because the levels start at zero.
    double* out[4] = {blackRed, blackGreen, blackBlue, blackLuminance};
    for (int i = 0; i < 4; ++i)
        if (out[i]) *out[i] = levels[i] > 0 ? levels[i] : 0.0;
}

}  // extern "C"
