// Display tone-curve records: the three TRC tags read into and written from records of one
// shape (gamma, table at T points, parametric), with table resampling and black-level folding.
#include <cmath>
#include <cstring>
#include <vector>

#include "Internal.h"

namespace iccprof {
namespace {

// Red, green and blue tone-curve signatures, indexed by channel 0, 1 and 2 throughout this file.
constexpr uint32_t kTrc[3] = {codec::sig("rTRC"), codec::sig("gTRC"), codec::sig("bTRC")};

// Any channel other than 0 or 1 reads the blue gamma.
IccProfError getGamma(int handle, int channel, double* gamma) {
    switch (channel) {
        case 0: return IccProfGetRedTRCtagGamma(handle, gamma);
        case 1: return IccProfGetGreenTRCtagGamma(handle, gamma);
        default: return IccProfGetBlueTRCtagGamma(handle, gamma);
    }
}

// Zero is excluded by the first test. 64 passes, since 64 & 63 is 0.
bool isPowerOfTwo(size_t n) { return n && (n & (n - 1)) == 0; }

// A table of n entries at T points: interpolated when shorter, sampled otherwise. False when
// the table is not one that can be resampled (the record is then left alone).
template <size_t T>
bool resample(const std::vector<double>& e, double (&table)[T]) {
    const size_t n = e.size();
    // A table must have at least 64 entries and a power-of-two size. It must also start at its
    // minimum and end at a nonzero maximum. So 64 or 1024 entries qualify, but 100 do not.
    if (n < 64 || !isPowerOfTwo(n)) return false;
    double lo = e[0], hi = e[0];
    for (double v : e) {
        if (v < lo) lo = v;
        if (v > hi) hi = v;
    }
    if (hi == 0 || e[n - 1] != hi || e[0] != lo) return false;
    const size_t l = n - 1;
    const double last = static_cast<double>(T - 1);
    // Upsampling case. Each source step i covers table slots u to v - 1, rounded from its scaled
    // ends. With n = 64 and T = 256, l = 63, and step 0 spans slots 0 to 3 (v = trunc(4.05 + 0.5)
    // = 4), filled by linear interpolation from e[0] to e[1].
    if (n < T) {
        for (size_t i = 0; i < l; ++i) {
            auto u = static_cast<size_t>(std::trunc(static_cast<double>(i) / static_cast<double>(l) * last + 0.5));
            auto v = static_cast<size_t>(std::trunc(static_cast<double>(i + 1) / static_cast<double>(l) * last + 0.5));
            for (size_t j = u; j < v && j < T; ++j)
                table[j] = e[i] + static_cast<double>(j - u) * (e[i + 1] - e[i]) / static_cast<double>(v - u);
        }
        // The loop stops before slot T - 1, because the last v equals T - 1 and is exclusive, so
        // the final source value is placed here.
        table[T - 1] = e[l];
    } else {
        // Downsampling or equal-size case: slot k takes the nearest source entry. With n = 1024
        // and T = 256, slot 1 reads e[4] and slot 255 reads e[1023].
        for (size_t k = 0; k < T; ++k) {
            auto at = static_cast<size_t>(std::trunc(static_cast<double>(k) / last * static_cast<double>(l) + 0.5));
            table[k] = e[at < n ? at : l];
        }
    }
    return true;
}

template <class Rec, size_t T>
IccProfError getTRC(int handle, Rec* out[3]) {
    if (!out[0] || !out[1] || !out[2]) return IccProfErrorFailed;
    uint32_t types[3];
    int counts[3] = {};
    // The first pass checks every channel's type and count before any output is written, so an
    // unsupported type leaves all three records untouched.
    for (int c = 0; c < 3; ++c) {
        IccProfError e = IccProfGetTagTypeByTagSig(handle, kTrc[c], &types[c]);
        if (e != IccProfNoError) return e;
        if (types[c] == codec::type::kCurve) e = GetTRCtagEntryCount(handle, kTrc[c], &counts[c]);
        else if (types[c] == codec::type::kPara) e = GetTRCtagParamCount(handle, kTrc[c], &counts[c]);
        else return IccProfErrorFailed;
        if (e != IccProfNoError) return e;
    }
    for (int c = 0; c < 3; ++c) {
        Rec rec;
        // Zeroing clears the fields the chosen kind does not set, such as the table in a gamma
        // record.
        std::memset(&rec, 0, sizeof rec);
        IccProfError e = IccProfNoError;
        if (types[c] == codec::type::kPara) {
            // Kinds are 1 gamma, 2 table and 3 parametric; setTRC and evaluate use the same
            // numbering.
            rec.kind = 3;
            short functionType = 0;
            e = GetTRCtagParams(handle, kTrc[c], &functionType, rec.params);
            rec.functionType = functionType;
        } else if (counts[c] < 2) {
            rec.kind = 1;
            e = getGamma(handle, c, &rec.gamma);
        } else {
            rec.kind = 2;
            std::vector<double> entries(static_cast<size_t>(counts[c]));
            e = GetTRCtagEntries(handle, kTrc[c], entries.data());
            // A table that resample rejects fails the whole call.
            if (e == IccProfNoError && !resample<T>(entries, rec.table)) e = IccProfErrorFailed;
        }
        if (e != IccProfNoError) return e;
        // Records are copied out one channel at a time, so a failure on a later channel leaves the
        // earlier outputs already written.
        std::memcpy(out[c], &rec, sizeof rec);
    }
    return IccProfNoError;
}

// The parametric curve of a record with black level k folded in: the upper segment becomes
// (1 - k) times the curve plus k, the lower segments gain the offset k.
bool foldBlack(int functionType, const double in[7], double k, uint16_t& outType, double out[7]) {
    // The output starts as a copy, so parameters the type does not touch pass through. Types
    // outside 0 to 4 return false with out filled but outType unset.
    for (int i = 0; i < 7; ++i) out[i] = in[i];
    if (functionType < 0 || functionType > 4) return false;
    outType = static_cast<uint16_t>(functionType);
    if (k == 0) return true;
    const double g = in[0];
    // s scales the inner term so that s^g = 1 - k. With g = 2.2 and k = 0.1, s = 0.9^(1/2.2),
    // about 0.953.
    const double s = std::pow(1.0 - k, 1.0 / g);
    switch (functionType) {
        case 0:
            // (s X)^g + k = (1 - k) X^g + k, so that white stays at 1 as with the other types.
            outType = 2;
            out[1] = s;
            out[2] = 0;
            out[3] = k;
            break;
        case 1:
            outType = 2;
            out[1] = in[1] * s;
            out[2] = in[2] * s;
            out[3] = k;
            break;
        case 2:
            out[1] = in[1] * s;
            out[2] = in[2] * s;
            out[3] = in[3] + k;
            break;
        case 3:
            // Type 3 has no offset slots, so it becomes type 4 with e and f set to k. Its linear
            // segment c·x keeps its slope and only gains k.
            outType = 4;
            out[1] = in[1] * s;
            out[2] = in[2] * s;
            out[5] = k;
            out[6] = k;
            break;
        case 4:
            out[1] = in[1] * s;
            out[2] = in[2] * s;
            out[5] = in[5] + k;
            out[6] = in[6] + k;
            break;
    }
    return true;
}

template <class Rec, size_t T>
IccProfError setTRC(int handle, const Rec* recs[3], const double black[3]) {
    // Channels are written in the order red, green, blue, so an error on a later channel leaves
    // the earlier ones already replaced.
    for (int c = 0; c < 3; ++c) {
        const Rec& r = *recs[c];
        const double k = black[c];
        IccProfError e;
        // A gamma record is written as a single entry and ignores its black level.
        if (r.kind == 1) {
            e = SetTRCtagEntries(handle, kTrc[c], 1, &r.gamma);
        } else if (r.kind == 2) {
            std::vector<double> v(T);
            // Table values are lifted to the black level: with k = 0.05, 0 becomes 0.05 and 1
            // stays 1. SetTRCtagEntries rejects any result outside 0 to 1.
            for (size_t i = 0; i < T; ++i) v[i] = (1 - k) * r.table[i] + k;
            e = SetTRCtagEntries(handle, kTrc[c], static_cast<int>(T), v.data());
        } else if (r.kind == 3) {
            uint16_t type = 0;
            double params[7];
            // An unknown parametric type and an unknown kind both report UnsupportedValue.
            if (!foldBlack(r.functionType, r.params, k, type, params)) return IccProfErrorUnsupportedValue;
            e = SetTRCtagParam(handle, kTrc[c], type, params);
        } else {
            return IccProfErrorUnsupportedValue;
        }
        if (e != IccProfNoError) return e;
    }
    return IccProfNoError;
}

template <class Rec, size_t T>
double evaluate(const Rec& r, double x) {
    switch (r.kind) {
        // A gamma record applies x^gamma directly, without clamping x.
        case 1: return std::pow(x, r.gamma);
        case 2: {
            // Inputs outside [0, 1] take the nearest end of the table.
            if (!(x > 0)) x = 0;
            if (x > 1) x = 1;
            // Nearest-slot lookup without interpolation. With T = 256, x = 0.5 gives index
            // trunc(127.5 + 0.5) = 128.
            return r.table[static_cast<size_t>(std::trunc(x * static_cast<double>(T - 1) + 0.5))];
        }
        case 3: {
            // Parameters are in g, a, b, c, d, e, f order. Types 1 and 2 switch segments at x =
            // -b/a, and types 3 and 4 at x = d.
            const double g = r.params[0], a = r.params[1], b = r.params[2], c = r.params[3], d = r.params[4],
                         e = r.params[5], f = r.params[6];
            switch (r.functionType) {
                case 0: return std::pow(x, g);
                case 1: return x >= -b / a ? std::pow(a * x + b, g) : 0.0;
                case 2: return x >= -b / a ? std::pow(a * x + b, g) + c : c;
                case 3: return x >= d ? std::pow(a * x + b, g) : c * x;
                case 4: return x >= d ? std::pow(a * x + b, g) + e : c * x + f;
                default: return 0.0;
            }
        }
        default: return 0.0;
    }
}

}  // namespace

// T is 256 for the 8-bit record and 1024 for the 10-bit one, matching the table sizes used by the
// get and set calls below.
double EvaluateTRC(const IccProfExtTRC& r, double x) { return evaluate<IccProfExtTRC, 256>(r, x); }
double EvaluateTRC(const IccProfExtTRC10bit& r, double x) { return evaluate<IccProfExtTRC10bit, 1024>(r, x); }

}  // namespace iccprof

using namespace iccprof;

extern "C" {

// The pointers are gathered into an array so that one template serves both record sizes; all three
// must be non-null.
IccProfError IccProfExtGetTRC(int handle, IccProfExtTRC* red, IccProfExtTRC* green, IccProfExtTRC* blue) {
    IccProfExtTRC* out[3] = {red, green, blue};
    return guard([&] { return getTRC<IccProfExtTRC, 256>(handle, out); });
}

IccProfError IccProfExtGetTRC10bit(int handle, IccProfExtTRC10bit* red, IccProfExtTRC10bit* green,
                                   IccProfExtTRC10bit* blue) {
    IccProfExtTRC10bit* out[3] = {red, green, blue};
    return guard([&] { return getTRC<IccProfExtTRC10bit, 1024>(handle, out); });
}

// The records arrive by value, and the pointer array refers to these local copies for the duration
// of the call.
IccProfError IccProfExtSetTRC(int handle, IccProfExtTRC red, IccProfExtTRC green, IccProfExtTRC blue,
                              double blackRed, double blackGreen, double blackBlue) {
    const IccProfExtTRC* recs[3] = {&red, &green, &blue};
    const double black[3] = {blackRed, blackGreen, blackBlue};
    return guard([&] { return setTRC<IccProfExtTRC, 256>(handle, recs, black); });
}

IccProfError IccProfExtSetTRC10bit(int handle, IccProfExtTRC10bit red, IccProfExtTRC10bit green,
                                   IccProfExtTRC10bit blue, double blackRed, double blackGreen, double blackBlue) {
    const IccProfExtTRC10bit* recs[3] = {&red, &green, &blue};
    const double black[3] = {blackRed, blackGreen, blackBlue};
    return guard([&] { return setTRC<IccProfExtTRC10bit, 1024>(handle, recs, black); });
}

}  // extern "C"
