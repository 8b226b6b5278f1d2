// Colorimetric (XYZ), tone (curv and para), chromatic adaptation and video-card gamma tags.
#include "../codec/Fixed.h"
#include "Internal.h"

namespace iccprof {
namespace {

// lumi is exempt from the XYZ range check in SetXYZtag.
constexpr uint32_t kLumi = codec::sig("lumi");
constexpr uint32_t kChad = codec::sig("chad");
constexpr uint32_t kVcgt = codec::sig("vcgt");

// Typed lookups by signature: curveOf expects a curv tag and paraOf expects a para tag.
codec::CurveTag& curveOf(int handle, uint32_t signature) {
    return tagOf<codec::CurveTag>(handle, signature, codec::type::kCurve);
}
codec::ParaTag& paraOf(int handle, uint32_t signature) {
    return tagOf<codec::ParaTag>(handle, signature, codec::type::kPara);
}

// Always installs a fresh curv tag, so any earlier tag under the signature, of whatever type, is
// replaced.
IccProfError setCurve(int handle, uint32_t signature, std::vector<float> entries) {
    return guard([&] {
        Profile& p = profileOf(handle);
        auto tag = std::make_shared<codec::CurveTag>();
        tag->setEntries(std::move(entries));
        replaceTag(p, signature, tag);
        return IccProfNoError;
    });
}

}  // namespace

// Only the first XYZ triple is read, and an empty tag gives IndexOutOfRange. Each null output
// pointer is skipped.
IccProfError GetXYZtag(int handle, uint32_t signature, double* X, double* Y, double* Z) {
    return guard([&] {
        auto& tag = tagOf<codec::XyzTag>(handle, signature, codec::type::kXyz);
        if (tag.values.empty()) return IccProfErrorIndexOutOfRange;
        const auto& v = tag.values[0];
        if (X) *X = codec::fToD(v[0]);
        if (Y) *Y = codec::fToD(v[1]);
        if (Z) *Z = codec::fToD(v[2]);
        return IccProfNoError;
    });
}

IccProfError SetXYZtag(int handle, uint32_t signature, double X, double Y, double Z) {
    // Except for lumi, X and Z must lie in -1 to 2 and Y in 0 to 1. The check runs before guard,
    // so a refused value adds nothing to the profile.
    if (signature != kLumi && (X < -1 || X > 2 || Y < 0 || Y > 1 || Z < -1 || Z > 2))
        return IccProfErrorUnsupportedValue;
    return guard([&] {
        Profile& p = profileOf(handle);
        auto tag = std::make_shared<codec::XyzTag>();
        // Each component is converted with dToF and stored as one triple.
        tag->values.push_back({codec::dToF(X), codec::dToF(Y), codec::dToF(Z)});
        replaceTag(p, signature, tag);
        return IccProfNoError;
    });
}

IccProfError GetTRCtagEntryCount(int handle, uint32_t signature, int* count) {
    // The pointer is checked before guard, so a null count never reaches the lookup.
    if (!count) return IccProfErrorFailed;
    return guard([&] {
        *count = static_cast<int>(curveOf(handle, signature).count());
        return IccProfNoError;
    });
}

// Unlike the entry count, a null count is allowed here; the call then only confirms that the tag
// is para.
IccProfError GetTRCtagParamCount(int handle, uint32_t signature, int* count) {
    return guard([&] {
        auto& tag = paraOf(handle, signature);
        if (count) *count = static_cast<int>(tag.params.size());
        return IccProfNoError;
    });
}

// A single-entry curve reports gamma() instead of its raw entry, and its only valid index is 0.
IccProfError GetTRCtagEntry(int handle, uint32_t signature, int index, double* value) {
    if (!value) return IccProfErrorFailed;
    return guard([&] {
        auto& tag = curveOf(handle, signature);
        const auto& e = tag.entries();
        if (index < 0 || static_cast<size_t>(index) >= e.size()) return IccProfErrorTagNotFound;
        *value = e.size() == 1 ? tag.gamma() : static_cast<double>(e[static_cast<size_t>(index)]);
        return IccProfNoError;
    });
}

// values must have room for the entry count from GetTRCtagEntryCount. An empty curve writes
// nothing.
IccProfError GetTRCtagEntries(int handle, uint32_t signature, double* values) {
    if (!values) return IccProfErrorFailed;
    return guard([&] {
        auto& tag = curveOf(handle, signature);
        const auto& e = tag.entries();
        if (e.size() == 1) {
            values[0] = tag.gamma();
        } else {
            for (size_t i = 0; i < e.size(); ++i) values[i] = e[i];
        }
        return IccProfNoError;
    });
}

// The index is bounded by the stored parameter count. functionType is written only after that
// bound passes.
IccProfError GetTRCtagParam(int handle, uint32_t signature, int index, short* functionType, double* value) {
    return guard([&] {
        auto& tag = paraOf(handle, signature);
        if (index < 0 || static_cast<size_t>(index) >= tag.params.size()) return IccProfErrorIndexOutOfRange;
        if (functionType) *functionType = static_cast<short>(tag.functionType);
        if (value) *value = codec::fToD(tag.params[static_cast<size_t>(index)]);
        return IccProfNoError;
    });
}

// values must hold as many entries as GetTRCtagParamCount reports for this tag.
IccProfError GetTRCtagParams(int handle, uint32_t signature, short* functionType, double* values) {
    return guard([&] {
        auto& tag = paraOf(handle, signature);
        if (functionType) *functionType = static_cast<short>(tag.functionType);
        if (values)
            for (size_t i = 0; i < tag.params.size(); ++i) values[i] = codec::fToD(tag.params[i]);
        return IccProfNoError;
    });
}

// The count selects the encoding: 0 stores an empty curve, 1 a gamma, and anything larger a table.
// Each table value must lie in 0 to 1, and NaN fails that test too.
IccProfError SetTRCtagEntries(int handle, uint32_t signature, int count, const double* values) {
    if (count < 0) return IccProfErrorUnsupportedValue;
    if (count > 0 && !values) return IccProfErrorFailed;
    if (count > 1)
        for (int i = 0; i < count; ++i)
            if (!(values[i] >= 0 && values[i] <= 1)) return IccProfErrorUnsupportedValue;
    // The gamma encoding comes from CurveTag::setGamma on a scratch tag, whose entries are then
    // copied into the stored tag.
    if (count == 1) {
        codec::CurveTag gamma;
        gamma.setGamma(values[0]);
        return setCurve(handle, signature, gamma.entries());
    }
    std::vector<float> entries;
    // The resize is guarded so that an allocation failure on a huge count returns Failed instead
    // of propagating an exception.
    try {
        entries.resize(static_cast<size_t>(count));
    } catch (...) {
        return IccProfErrorFailed;
    }
    // Values are narrowed to float for storage.
    for (int i = 0; i < count; ++i) entries[static_cast<size_t>(i)] = static_cast<float>(values[i]);
    return setCurve(handle, signature, std::move(entries));
}

IccProfError SetTRCtagParam(int handle, uint32_t signature, uint16_t functionType, const double* params) {
    // paramCount gives the number of parameters for the function type, or a negative value for an
    // unknown type. An unknown type is refused before params is examined.
    int n = codec::ParaTag::paramCount(functionType);
    if (n < 0) return IccProfErrorUnsupportedValue;
    if (!params) return IccProfErrorFailed;
    return guard([&] {
        Profile& p = profileOf(handle);
        auto tag = std::make_shared<codec::ParaTag>();
        tag->functionType = functionType;
        // Exactly n parameters are read, so the caller's array must hold that many.
        for (int i = 0; i < n; ++i) tag->params.push_back(codec::dToF(static_cast<float>(params[i])));
        replaceTag(p, signature, tag);
        return IccProfNoError;
    });
}

// The nine values are stored in the order given, and the getter reads them back in the same order.
IccProfError SetCHADtag(int handle, const double matrix[9]) {
    if (!matrix) return IccProfErrorFailed;
    return guard([&] {
        Profile& p = profileOf(handle);
        auto tag = std::make_shared<codec::S15ArrayTag>();
        for (int i = 0; i < 9; ++i) tag->values.push_back(codec::dToF(matrix[i]));
        replaceTag(p, kChad, tag);
        return IccProfNoError;
    });
}

}  // namespace iccprof

using namespace iccprof;

extern "C" {

// Each expansion defines the get and set pair for one XYZ signature; the getter simply forwards to
// GetXYZtag.
#define ICCPROF_XYZ_IMPL(Name, Sig)                                                              \
    IccProfError IccProfGet##Name##tag(int handle, double* X, double* Y, double* Z) {           \
        return GetXYZtag(handle, codec::sig(Sig), X, Y, Z);                                      \
    }                                                                                            \
    IccProfError IccProfSet##Name##tag(int handle, double X, double Y, double Z) {              \
        /* The old tag goes first, even when the new value is then refused. */                   \
        if (Profile* p = findProfile(handle)) p->remove(codec::sig(Sig));                        \
        return SetXYZtag(handle, codec::sig(Sig), X, Y, Z);                                      \
    }
ICCPROF_XYZ_IMPL(RedXYZ, "rXYZ")
ICCPROF_XYZ_IMPL(GreenXYZ, "gXYZ")
ICCPROF_XYZ_IMPL(BlueXYZ, "bXYZ")
ICCPROF_XYZ_IMPL(WTPT, "wtpt")
ICCPROF_XYZ_IMPL(BKPT, "bkpt")
ICCPROF_XYZ_IMPL(LUMI, "lumi")
#undef ICCPROF_XYZ_IMPL

IccProfError IccProfSetWTPTtagD50(int handle) { return IccProfSetWTPTtag(handle, 0.9642f, 1.0f, 0.8249f); }

// Each expansion defines the full TRC accessor set for one channel. Info writes the type before
// the count and fails for any type other than curv and para. The gamma getter reports TagNotFound
// unless the tag is a curv with exactly one entry, and checks gamma for null only after that.
// Identity stores a zero-entry curve.
#define ICCPROF_TRC_IMPL(Ch, Sig)                                                                          \
    IccProfError IccProfGet##Ch##TRCtagInfo(int handle, int* count, uint32_t* type) {                     \
        IccProfError e = IccProfGetTagTypeByTagSig(handle, codec::sig(Sig), type);                         \
        if (e != IccProfNoError) return e;                                                                 \
        if (*type == codec::type::kCurve) return GetTRCtagEntryCount(handle, codec::sig(Sig), count);     \
        if (*type == codec::type::kPara) return GetTRCtagParamCount(handle, codec::sig(Sig), count);      \
        return IccProfErrorFailed;                                                                         \
    }                                                                                                      \
    IccProfError IccProfGet##Ch##TRCtagGamma(int handle, double* gamma) {                                  \
        return guard([&] {                                                                                 \
            codec::Tag* t = profileOf(handle).find(codec::sig(Sig));                                       \
            if (!t || t->type() != codec::type::kCurve) return IccProfErrorTagNotFound;                    \
            auto& c = static_cast<codec::CurveTag&>(*t);                                                   \
            if (c.count() != 1) return IccProfErrorTagNotFound;                                             \
            if (!gamma) return IccProfErrorFailed;                                                         \
            *gamma = c.gamma();                                                                            \
            return IccProfNoError;                                                                         \
        });                                                                                                \
    }                                                                                                      \
    IccProfError IccProfGet##Ch##TRCtagEntry(int handle, int index, double* value) {                      \
        return GetTRCtagEntry(handle, codec::sig(Sig), index, value);                                      \
    }                                                                                                      \
    IccProfError IccProfGet##Ch##TRCtagEntries(int handle, double* values) {                               \
        return GetTRCtagEntries(handle, codec::sig(Sig), values);                                          \
    }                                                                                                      \
    IccProfError IccProfGet##Ch##TRCtagParam(int handle, int index, short* functionType, double* value) { \
        return GetTRCtagParam(handle, codec::sig(Sig), index, functionType, value);                        \
    }                                                                                                      \
    IccProfError IccProfGet##Ch##TRCtagParams(int handle, short* functionType, double* values) {          \
        return GetTRCtagParams(handle, codec::sig(Sig), functionType, values);                             \
    }                                                                                                      \
    IccProfError IccProfSet##Ch##TRCtagIdentity(int handle) { return SetTRCtagEntries(handle, codec::sig(Sig), 0, nullptr); } \
    IccProfError IccProfSet##Ch##TRCtagGamma(int handle, double gamma) {                                   \
        return SetTRCtagEntries(handle, codec::sig(Sig), 1, &gamma);                                       \
    }                                                                                                      \
    IccProfError IccProfSet##Ch##TRCtagEntries(int handle, int count, const double* values) {              \
        return SetTRCtagEntries(handle, codec::sig(Sig), count, values);                                   \
    }                                                                                                      \
    IccProfError IccProfSet##Ch##TRCtagParam(int handle, uint16_t functionType, const double* params) {    \
        return SetTRCtagParam(handle, codec::sig(Sig), functionType, params);                              \
    }
ICCPROF_TRC_IMPL(Red, "rTRC")
ICCPROF_TRC_IMPL(Green, "gTRC")
ICCPROF_TRC_IMPL(Blue, "bTRC")
#undef ICCPROF_TRC_IMPL

IccProfError IccProfGetCHADtag(int handle, double matrix[9]) {
    // The pointer is checked before guard, so a null matrix never reaches the lookup.
    if (!matrix) return IccProfErrorFailed;
    return guard([&] {
        auto& tag = tagOf<codec::S15ArrayTag>(handle, kChad, codec::type::kS15Array);
        for (size_t i = 0; i < 9; ++i) {
            // When the stored array is shorter than nine, the values before that point are already
            // written when IndexOutOfRange is returned.
            if (i >= tag.values.size()) return IccProfErrorIndexOutOfRange;
            matrix[i] = codec::fToD(tag.values[i]);
        }
        return IccProfNoError;
    });
}

IccProfError IccProfSetCHADtag(int handle, const double matrix[9]) { return SetCHADtag(handle, matrix); }

// Replaces vcgt with whatever VcgtTag::linear builds, regardless of what was stored before.
IccProfError IccProfSetVCGTTagLiner(int handle) {
    return guard([&] {
        Profile& p = profileOf(handle);
        replaceTag(p, kVcgt, codec::VcgtTag::linear());
        return IccProfNoError;
    });
}

}  // extern "C"
