// The LUT tag families: the tag as a whole, the lut8/lut16 matrix and channel tables, the CLUT
// of every form, the A, M and B curves and the matrix with offsets. Each operation is written
// once over the tag signature; the exported names are generated per tag at the end.
#include <cmath>

#include "../codec/Fixed.h"
#include "../codec/Lut.h"
#include "Internal.h"

namespace iccprof {
namespace {

using codec::LutTag;
namespace type = codec::type;

// The two colour-space signatures that pick a special CLUT value encoding in decodeValue and
// encodeValue. Every other space passes its values through unchanged.
constexpr uint32_t kLab = codec::sig("Lab ");
constexpr uint32_t kXyzSpace = codec::sig("XYZ ");

// The A2B tags. Here the gamut tag 'gamt' is neither AToB nor BToA, which matters to
// reportingSpace and to the lutAtoB/lutBtoA branch of SetBasic.
bool isAToB(uint32_t signature) {
    return signature == codec::sig("A2B0") || signature == codec::sig("A2B1") || signature == codec::sig("A2B2");
}
bool isBToA(uint32_t signature) {
    return signature == codec::sig("B2A0") || signature == codec::sig("B2A1") || signature == codec::sig("B2A2");
}
// The four tag types that share the LutTag representation and may be cast to it.
bool isLutFamily(uint32_t t) {
    return t == type::kLut8 || t == type::kLut16 || t == type::kLutAtoB || t == type::kLutBtoA;
}

codec::Tag& anyTag(int handle, uint32_t signature) {
    // An unknown handle fails with IccProfErrorInvalidHandle inside profileOf, and an absent tag
    // fails with IccProfErrorTagNotFound. Both are thrown and become the export's result.
    codec::Tag* t = profileOf(handle).find(signature);
    if (!t) fail(IccProfErrorTagNotFound);
    return *t;
}
// A tag of one of the four LUT types; another type gives `mismatch`.
LutTag& lutOf(int handle, uint32_t signature, IccProfError mismatch) {
    codec::Tag& t = anyTag(handle, signature);
    // The caller chooses the error for a non-LUT type, because the exports report different codes
    // for the same mismatch.
    if (!isLutFamily(t.type())) fail(mismatch);
    return static_cast<LutTag&>(t);
}
// A lut8 or lut16 tag; another type gives `mismatch`.
LutTag& lutTypeOf(int handle, uint32_t signature, IccProfError mismatch) {
    codec::Tag& t = anyTag(handle, signature);
    // Only the lut8 and lut16 types pass; lutAtoB and lutBtoA tags get the caller's mismatch code
    // like any other type.
    if (t.type() != type::kLut8 && t.type() != type::kLut16) fail(mismatch);
    return static_cast<LutTag&>(t);
}

// ---- CLUT value encodings ----

enum class Form { Lut8, Lut16, AB };
// Callers pass only LUT-family tags, so any type other than lut8 and lut16 is treated as the
// lutAtoB/lutBtoA form.
Form formOf(const LutTag& t) {
    if (t.type() == type::kLut8) return Form::Lut8;
    if (t.type() == type::kLut16) return Form::Lut16;
    return Form::AB;
}

// `role` 0 is L* (or X), 1 and 2 are a* and b* (Y and Z).
double decodeValue(Form form, uint32_t space, size_t role, float stored) {
    // Stored CLUT values are held as floats and widened here. Lab and non-lut8 XYZ values are
    // rescaled to their natural units; other spaces are returned as stored.
    double v = stored;
    if (space == kLab) {
        // lut16 Lab uses a 65280 scale rather than 65535. For example, a stored 65280/65535 ≈
        // 0.99611 becomes L* = 0.99611 * (65535/65280) * 100 = 100.
        double scale = form == Form::Lut16 ? 65535.0 / 65280.0 : 1.0;
        // For a* and b*, a stored 128/255 in the AB form gives 128 - 128 = 0.
        return role == 0 ? v * scale * 100.0 : v * scale * 255.0 - 128.0;
    }
    // For example, a stored 32768/65535 in lut16 or the AB form decodes to X = 1.0. lut8 XYZ
    // values stay as stored.
    if (space == kXyzSpace && form != Form::Lut8) return v * 65535.0 / 32768.0;
    return v;
}

float encodeValue(Form form, uint32_t space, size_t role, double value, bool labConverts) {
    // The input is first rounded to float precision, so the encoding starts from the same
    // precision the tag stores.
    double x = static_cast<float>(value);
    if (space == kLab && labConverts) {
        // This is the inverse of decodeValue. For example, L* 50 gives 0.5, and a* 0 gives 128/255
        // ≈ 0.502.
        double v = role == 0 ? x / 100.0 : (x + 128.0) / 255.0;
        // For lut16, L* 100 is stored as 65280/65535 rather than 1.0, which decodeValue scales
        // back to 100.
        if (form == Form::Lut16) v = v * 65280.0 / 65535.0;
        return static_cast<float>(v);
    }
    // In lut16 and the AB form, X = 1.0 is stored as 32768/65535. Without labConverts, a Lab value
    // falls through here unchanged.
    if (space == kXyzSpace && form != Form::Lut8) return static_cast<float>(x * 32768.0 / 65535.0);
    return static_cast<float>(x);
}

// AToB tags report the header's PCS. BToA tags and the gamut tag report the header's colour space.
// GetClut decodes with this space, while SetClut takes the space from its caller.
uint32_t reportingSpace(const Profile& p, uint32_t signature) {
    return isAToB(signature) ? p.header.pcs : p.header.colorSpace;
}

// ---- channel tables (lut8 and lut16: input tables are the B curves, output tables the A curves) ----

std::optional<LutTag::CurveSet>& tablesOf(LutTag& t, bool input) { return input ? t.b : t.a; }
// Input tables are counted by the tag's input channels and output tables by its output channels.
size_t channelsOf(const LutTag& t, bool input) { return input ? t.inputs : t.outputs; }

// The sampled table in a channel's slot: bad channel 6, no set, empty slot or no table 3.
const codec::CurveTag& tableAt(LutTag& t, bool input, int channel) {
    // The channel is checked against the channel count before the set is looked at, so a bad
    // channel reports 6 even when the tag has no tables at all.
    if (channel < 0 || static_cast<size_t>(channel) >= channelsOf(t, input)) fail(IccProfErrorIndexOutOfRange);
    auto& set = tablesOf(t, input);
    if (!set || static_cast<size_t>(channel) >= set->size()) fail(IccProfErrorTagNotFound);
    const auto& slot = (*set)[static_cast<size_t>(channel)];
    // A slot holding a curve of another type, such as a parametric curve, reports
    // IccProfErrorTagNotFound just like an empty slot.
    if (!slot || slot->type() != type::kCurve) fail(IccProfErrorTagNotFound);
    return static_cast<const codec::CurveTag&>(*slot);
}

}  // namespace

namespace lut {

// The tag type is written before the family check, so a caller learns the type even for a non-LUT
// tag, which then returns IccProfErrorFailed. gridPoints, when given, must hold one int per input
// channel.
IccProfError GetInfo(int handle, uint32_t signature, int* inputChannels, int* gridPoints, int* clutPoints,
                     int* outputChannels, uint32_t* tagType) {
    if (!tagType) return IccProfErrorFailed;
    return guard([&] {
        codec::Tag& t = anyTag(handle, signature);
        *tagType = t.type();
        if (!isLutFamily(t.type())) return IccProfErrorFailed;
        auto& tag = static_cast<LutTag&>(t);
        if (inputChannels) *inputChannels = tag.inputs;
        if (outputChannels) *outputChannels = tag.outputs;
        // A lutAtoB or lutBtoA tag without a CLUT reports no grid points.
        if (gridPoints)
            for (size_t i = 0; i < tag.inputs; ++i)
                gridPoints[i] = tag.clut && i < tag.clut->grid.size() ? tag.clut->grid[i] : 0;
        // The CLUT's point count as codec::Clut::points gives it, or 0 when the tag has no CLUT.
        if (clutPoints) *clutPoints = tag.clut ? static_cast<int>(tag.clut->points()) : 0;
        return IccProfNoError;
    });
}

// Declared ahead because the lut8/lut16 branch of SetBasic fills its new tag through these two
// operations.
IccProfError SetMatrix(int handle, uint32_t signature, const double* matrix);
IccProfError SetTable(int handle, uint32_t signature, bool input, int channel, int count, const double* values);

// Builds a fresh LUT tag under the signature. Channel counts are narrowed to uint8_t before any
// check. lut8/lut16 tags are fully populated with identity data, while lutAtoB/lutBtoA tags get at
// most an all-zero CLUT.
IccProfError SetBasic(int handle, uint32_t signature, int inputChannels, const int* gridPoints, int outputChannels,
                      uint32_t tagType, int precision) {
    return guard([&] {
        Profile& p = profileOf(handle);
        // The old tag is removed first. Every failing return below therefore leaves the profile
        // without a tag under this signature.
        p.remove(signature);
        auto in = static_cast<uint8_t>(inputChannels);
        auto out = static_cast<uint8_t>(outputChannels);
        // A valid shape has 1 to 16 inputs, at least one output and no zero grid count, and
        // codec::clutTotals must yield a value for the counts and outputs.
        auto shapeOk = [&](const std::vector<uint8_t>& counts) {
            if (in == 0 || in > 16 || out == 0) return false;
            for (uint8_t c : counts)
                if (c == 0) return false;
            return codec::clutTotals(counts, out).has_value();
        };
        if (tagType == type::kLut8 || tagType == type::kLut16) {
            bool eight = tagType == type::kLut8;
            if (!gridPoints) return IccProfErrorFailed;
            // lut8 and lut16 have one grid count for every input, so only gridPoints[0] is read.
            // For example, 3 inputs with gridPoints[0] = 17 gives counts {17, 17, 17}.
            auto g = static_cast<uint8_t>(gridPoints[0]);
            std::vector<uint8_t> counts(in, g);
            if (!shapeOk(counts) || g == 0) return IccProfErrorUnsupportedValue;
            auto tag = std::make_shared<LutTag>(tagType);
            tag->inputs = in;
            tag->outputs = out;
            tag->lutGridPoints = g;
            // Both matrix forms start as identity. 0x10000 is 1.0 in the 16.16 fixed form that
            // codec::fToD reads back in GetMatrix.
            tag->matrix = LutTag::identityMatrix();
            tag->fixedMatrix = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x10000};
            tag->a.emplace(out);
            codec::Clut clut;
            // Each CLUT value takes 1 byte in lut8 and 2 in lut16.
            if (!clut.shape(counts, out, eight ? 1 : 2, true)) return IccProfErrorUnsupportedValue;
            tag->clut = std::move(clut);  // every value 0, as the XYZ-encoded zeros make it
            tag->b.emplace(in);
            // The tag must be in the profile before SetMatrix and SetTable run, because they look
            // it up again by handle and signature.
            if (!p.replace(signature, tag)) return IccProfErrorFailed;
            std::vector<double> ramp;
            if (eight) {
                ramp.resize(256);
                // lut8 tables need exactly 256 entries, so the identity ramp is i/255 rounded to
                // float. Entry 0 is 0.0, entry 255 is 1.0 and entry 128 is about 0.502.
                for (int i = 0; i < 256; ++i) ramp[static_cast<size_t>(i)] = static_cast<float>(i / 255.0);
            } else {
                // For lut16, the shortest identity table has the two end points 0 and 1.
                ramp = {0.0, 1.0};
            }
            const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
            // Any failure here returns IccProfErrorFailed but leaves the partly filled tag in the
            // profile.
            if (SetMatrix(handle, signature, identity) != IccProfNoError) return IccProfErrorFailed;
            for (int c = 0; c < in; ++c)
                if (SetTable(handle, signature, true, c, static_cast<int>(ramp.size()), ramp.data()) != IccProfNoError)
                    return IccProfErrorFailed;
            for (int c = 0; c < out; ++c)
                if (SetTable(handle, signature, false, c, static_cast<int>(ramp.size()), ramp.data()) != IccProfNoError)
                    return IccProfErrorFailed;
            return IccProfNoError;
        }
        // The tag removed above stays removed for an unknown tag type.
        if (tagType != type::kLutAtoB && tagType != type::kLutBtoA) return IccProfErrorFailed;
        // precision is the byte count per CLUT value, the same 1 or 2 that lut8 and lut16 imply.
        if (precision != 1 && precision != 2) return IccProfErrorUnsupportedValue;
        uint32_t made;
        // The stored type follows the signature, not tagType. Asking for lutAtoB under B2A0 still
        // makes a lutBtoA tag.
        if (isAToB(signature)) made = type::kLutAtoB;
        else if (isBToA(signature)) made = type::kLutBtoA;
        else return IccProfNoError;  // the gamut tag gets no tag in this form
        auto tag = std::make_shared<LutTag>(made);
        tag->inputs = in;
        tag->outputs = out;
        // Without gridPoints the tag has no CLUT at all, which GetInfo reports as zero grid points
        // and zero CLUT points.
        if (gridPoints) {
            if (in == 0 || in > 16 || out == 0) return IccProfErrorUnsupportedValue;
            std::vector<uint8_t> counts(in);
            // Unlike lut8 and lut16, each input here has its own grid count.
            for (size_t i = 0; i < in; ++i) counts[i] = static_cast<uint8_t>(gridPoints[i]);
            if (!shapeOk(counts)) return IccProfErrorUnsupportedValue;
            codec::Clut clut;
            if (!clut.shape(counts, out, static_cast<uint8_t>(precision), true)) return IccProfErrorUnsupportedValue;
            tag->clut = std::move(clut);
        }
        if (!p.replace(signature, tag)) return IccProfErrorFailed;
        return IccProfNoError;
    });
}

IccProfError GetMatrix(int handle, uint32_t signature, double* matrix) {
    return guard([&] {
        // Only lut8 and lut16 tags have this matrix. Any other type reports
        // IccProfErrorTagNotFound.
        auto& t = lutTypeOf(handle, signature, IccProfErrorTagNotFound);
        if (!matrix) return IccProfErrorFailed;
        // The nine values come from fixedMatrix, not from the float matrix. Only SetMatrix keeps
        // both in step.
        for (size_t i = 0; i < 9; ++i) matrix[i] = codec::fToD(t.fixedMatrix[i]);
        return IccProfNoError;
    });
}

IccProfError SetMatrix(int handle, uint32_t signature, const double* matrix) {
    return guard([&] {
        auto& t = lutTypeOf(handle, signature, IccProfErrorFailed);
        if (!matrix) return IccProfErrorFailed;
        // A tag without a float matrix first gets the identity matrix, and then only its first
        // nine values are overwritten.
        if (!t.matrix) t.matrix = LutTag::identityMatrix();
        for (size_t i = 0; i < 9; ++i) {
            // Each value is written in both forms, fixed via codec::dToF and float, so GetMatrix
            // and GetMatrixAB both see it.
            t.fixedMatrix[i] = codec::dToF(matrix[i]);
            (*t.matrix)[i] = static_cast<float>(matrix[i]);
        }
        // Each setter in this file calls touch() after changing a tag.
        t.touch();
        return IccProfNoError;
    });
}

IccProfError GetTableCount(int handle, uint32_t signature, bool input, int channel, int* count) {
    return guard([&] {
        auto& t = lutTypeOf(handle, signature, IccProfErrorTagNotFound);
        if (!count) return IccProfErrorFailed;
        *count = static_cast<int>(tableAt(t, input, channel).count());
        return IccProfNoError;
    });
}

IccProfError GetTableEntry(int handle, uint32_t signature, bool input, int channel, int entryIndex, double* value) {
    return guard([&] {
        // A wrong tag type reports IccProfErrorTagNotFound for input tables but IccProfErrorFailed
        // for output tables.
        auto& t = lutTypeOf(handle, signature, input ? IccProfErrorTagNotFound : IccProfErrorFailed);
        if (!value) return IccProfErrorFailed;
        const auto& e = tableAt(t, input, channel).entries();
        if (entryIndex < 0 || static_cast<size_t>(entryIndex) >= e.size()) return IccProfErrorIndexOutOfRange;
        *value = e[static_cast<size_t>(entryIndex)];
        return IccProfNoError;
    });
}

IccProfError GetTableEntries(int handle, uint32_t signature, bool input, int channel, double* values) {
    return guard([&] {
        auto& t = lutTypeOf(handle, signature, IccProfErrorFailed);
        if (!values) return IccProfErrorFailed;
        const auto& e = tableAt(t, input, channel).entries();
        // values must hold as many doubles as the table has entries; GetTableCount gives that
        // number.
        for (size_t i = 0; i < e.size(); ++i) values[i] = e[i];
        return IccProfNoError;
    });
}

IccProfError SetTable(int handle, uint32_t signature, bool input, int channel, int count, const double* values) {
    return guard([&] {
        auto& t = lutTypeOf(handle, signature, IccProfErrorFailed);
        if (!values) return IccProfErrorFailed;
        // lut8 tables take exactly 256 entries. lut16 tables take any count of zero or more, and
        // the values are not range-checked.
        if (t.type() == type::kLut8 ? count != 256 : count < 0) return IccProfErrorUnsupportedValue;
        size_t channels = channelsOf(t, input);
        if (channel < 0 || static_cast<size_t>(channel) >= channels) return IccProfErrorIndexOutOfRange;
        std::vector<float> e(static_cast<size_t>(count));
        for (size_t i = 0; i < e.size(); ++i) e[i] = static_cast<float>(values[i]);
        auto curve = std::make_shared<codec::CurveTag>();
        curve->setEntries(std::move(e));
        auto& set = tablesOf(t, input);
        // A missing set, or one of the wrong size, is rebuilt with one empty slot per channel
        // before the slot is filled.
        if (!set || set->size() != channels) set.emplace(channels);
        (*set)[static_cast<size_t>(channel)] = std::move(curve);
        t.touch();
        return IccProfNoError;
    });
}

IccProfError GetClut(int handle, uint32_t signature, int gridIndex, bool whole, uint32_t* colorSpace,
                     double* values) {
    return guard([&] {
        Profile& p = profileOf(handle);
        codec::Tag* found = p.find(signature);
        // The checks run in this order: absent tag (3), null colorSpace (Failed), non-LUT type
        // (3), null values (Failed), no CLUT (3).
        if (!found) return IccProfErrorTagNotFound;
        if (!colorSpace) return IccProfErrorFailed;
        uint32_t space = reportingSpace(p, signature);
        *colorSpace = space;
        if (!isLutFamily(found->type())) return IccProfErrorTagNotFound;
        auto& t = static_cast<LutTag&>(*found);
        if (!values) return IccProfErrorFailed;
        if (!t.clut) return IccProfErrorTagNotFound;
        const codec::Clut& c = *t.clut;
        Form form = formOf(t);
        if (whole) {
            // The whole grid is decoded in stored order, and values must hold every stored value.
            // Each value's role is its flat index modulo 3.
            for (size_t i = 0; i < c.values.size(); ++i) values[i] = decodeValue(form, space, i % 3, c.values[i]);
            return IccProfNoError;
        }
        if (gridIndex < 0 || static_cast<uint32_t>(gridIndex) >= c.points()) return IccProfErrorIndexOutOfRange;
        // A grid point's values lie together. For example, with 3 outputs, grid point 2 reads
        // stored values 6, 7 and 8.
        size_t base = size_t(gridIndex) * c.outputs;
        for (size_t k = 0; k < c.outputs; ++k) values[k] = decodeValue(form, space, k % 3, c.values[base + k]);
        return IccProfNoError;
    });
}

IccProfError SetClut(int handle, uint32_t signature, uint32_t colorSpace, int gridIndex, bool whole,
                     const double* values) {
    return guard([&] {
        // Any of the four LUT types is accepted. A tag without a CLUT reports
        // IccProfErrorTagNotFound.
        auto& t = lutOf(handle, signature, IccProfErrorFailed);
        if (!values) return IccProfErrorFailed;
        if (!t.clut) return IccProfErrorTagNotFound;
        codec::Clut& c = *t.clut;
        Form form = formOf(t);
        if (whole) {
            // The whole-grid path always converts Lab, using the colour space passed in rather
            // than the header's. values must supply every value.
            for (size_t i = 0; i < c.values.size(); ++i) c.values[i] = encodeValue(form, colorSpace, i % 3, values[i], true);
            t.touch();
            return IccProfNoError;
        }
        // The grid index must be below the CLUT's point count. The encode step then writes outputs
        // values starting at gridIndex * outputs.
        if (gridIndex < 0 || static_cast<uint32_t>(gridIndex) >= c.points()) return IccProfErrorIndexOutOfRange;
        // lut8 and lut16 convert Lab only for a grid point of three values.
        bool labConverts = form == Form::AB || c.outputs == 3;
        size_t base = size_t(gridIndex) * c.outputs;
        for (size_t k = 0; k < c.outputs; ++k)
            c.values[base + k] = encodeValue(form, colorSpace, k % 3, values[k], labConverts);
        t.touch();
        return IccProfNoError;
    });
}

// ---- A, M and B curves ----

enum class Set { A, M, B };

// Maps the A, M or B selector to the tag's matching optional curve set.
std::optional<LutTag::CurveSet>& setOf(LutTag& t, Set s) { return s == Set::A ? t.a : s == Set::M ? t.m : t.b; }
// A curves are counted by LutTag::sizeA, and M and B curves by LutTag::sizeMB.
size_t sizeOf(const LutTag& t, Set s) { return s == Set::A ? t.sizeA() : t.sizeMB(); }

// The curve lookup: not a LUT type 4, bad index 6, no set or empty slot 4.
codec::Tag& curveAt(int handle, uint32_t signature, Set s, int index) {
    auto& t = lutOf(handle, signature, IccProfErrorTagTypeMismatch);
    // The index is checked against the tag's curve count before the set is examined, so a bad
    // index reports 6 even when no set exists.
    if (index < 0 || static_cast<size_t>(index) >= sizeOf(t, s)) fail(IccProfErrorIndexOutOfRange);
    auto& set = setOf(t, s);
    if (!set || static_cast<size_t>(index) >= set->size() || !(*set)[static_cast<size_t>(index)])
        fail(IccProfErrorTagTypeMismatch);
    return *(*set)[static_cast<size_t>(index)];
}

IccProfError GetCurveInfo(int handle, uint32_t signature, Set s, int index, int* count, uint32_t* curveType) {
    // A null curveType fails before the handle is looked up. A null count returns only the type.
    if (!curveType) return IccProfErrorFailed;
    return guard([&] {
        codec::Tag& c = curveAt(handle, signature, s, index);
        *curveType = c.type();
        if (!count) return IccProfNoError;
        // A sampled curve counts its entries, and a parametric curve counts its stored parameters.
        if (c.type() == type::kCurve) *count = static_cast<int>(static_cast<codec::CurveTag&>(c).count());
        else if (c.type() == type::kPara) *count = static_cast<int>(static_cast<codec::ParaTag&>(c).params.size());
        else return IccProfErrorTagNotFound;
        return IccProfNoError;
    });
}

IccProfError GetCurveGamma(int handle, uint32_t signature, Set s, int index, double* gamma) {
    if (!gamma) return IccProfErrorFailed;
    return guard([&] {
        codec::Tag& c = curveAt(handle, signature, s, index);
        if (c.type() == type::kCurve) {
            auto& curve = static_cast<codec::CurveTag&>(c);
            // A sampled curve gives a gamma only when it holds exactly one entry, read through
            // CurveTag::gamma.
            if (curve.count() != 1) return IccProfErrorTagNotFound;
            *gamma = curve.gamma();
            return IccProfNoError;
        }
        if (c.type() == type::kPara) {
            auto& para = static_cast<codec::ParaTag&>(c);
            // A parametric curve gives a gamma only for function type 0 with a single parameter.
            // That parameter is the gamma, converted from its fixed form.
            if (para.functionType != 0 || para.params.size() != 1) return IccProfErrorTagNotFound;
            *gamma = codec::fToD(para.params[0]);
            return IccProfNoError;
        }
        return IccProfErrorTagNotFound;
    });
}

IccProfError GetCurveEntry(int handle, uint32_t signature, Set s, int index, int entryIndex, double* value) {
    if (!value) return IccProfErrorFailed;
    return guard([&] {
        codec::Tag& c = curveAt(handle, signature, s, index);
        if (c.type() != type::kCurve) return IccProfErrorTagNotFound;
        auto& curve = static_cast<codec::CurveTag&>(c);
        const auto& e = curve.entries();
        if (entryIndex < 0 || static_cast<size_t>(entryIndex) >= e.size()) return IccProfErrorIndexOutOfRange;
        *value = e.size() == 1 ? curve.gamma() : static_cast<double>(e[static_cast<size_t>(entryIndex)]);
        return IccProfNoError;
    });
}

IccProfError GetCurveEntries(int handle, uint32_t signature, Set s, int index, double* values) {
    if (!values) return IccProfErrorFailed;
    return guard([&] {
        codec::Tag& c = curveAt(handle, signature, s, index);
        if (c.type() != type::kCurve) return IccProfErrorTagNotFound;
        auto& curve = static_cast<codec::CurveTag&>(c);
        const auto& e = curve.entries();
        // values must hold as many doubles as GetCurveInfo counts. A one-entry curve yields its
        // gamma.
        if (e.size() == 1) values[0] = curve.gamma();
        else
            for (size_t i = 0; i < e.size(); ++i) values[i] = e[i];
        return IccProfNoError;
    });
}

IccProfError GetCurveParam(int handle, uint32_t signature, Set s, int index, int paramIndex, uint16_t* functionType,
                           double* value) {
    return guard([&] {
        codec::Tag& c = curveAt(handle, signature, s, index);
        if (c.type() != type::kPara) return IccProfErrorTagNotFound;
        auto& para = static_cast<codec::ParaTag&>(c);
        if (paramIndex < 0 || static_cast<size_t>(paramIndex) >= para.params.size())
            return IccProfErrorIndexOutOfRange;
        // Each output is written only when non-null. A bad parameter index fails before either is
        // written.
        if (value) *value = codec::fToD(para.params[static_cast<size_t>(paramIndex)]);
        if (functionType) *functionType = para.functionType;
        return IccProfNoError;
    });
}

IccProfError GetCurveParams(int handle, uint32_t signature, Set s, int index, uint16_t* functionType,
                            double* params) {
    return guard([&] {
        codec::Tag& c = curveAt(handle, signature, s, index);
        if (c.type() != type::kPara) return IccProfErrorTagNotFound;
        auto& para = static_cast<codec::ParaTag&>(c);
        // params must hold as many doubles as the curve has parameters; GetCurveInfo gives the
        // count.
        if (params)
            for (size_t i = 0; i < para.params.size(); ++i) params[i] = codec::fToD(para.params[i]);
        if (functionType) *functionType = para.functionType;
        return IccProfNoError;
    });
}

// Puts a curve into a slot, making the set first where the tag has none. lut8 and lut16 tags
// have no M curves, which their writers could not keep: 4.
IccProfError storeCurve(int handle, uint32_t signature, Set s, int index, std::shared_ptr<codec::Tag> curve) {
    auto& t = lutOf(handle, signature, IccProfErrorTagTypeMismatch);
    // The index is checked before the M-curve rule, so a bad index on a lut8/lut16 tag reports 6
    // rather than 4.
    if (index < 0 || static_cast<size_t>(index) >= sizeOf(t, s)) return IccProfErrorIndexOutOfRange;
    if (s == Set::M && t.isLutType()) return IccProfErrorTagTypeMismatch;
    auto& set = setOf(t, s);
    // A missing set, or one of the wrong size, is rebuilt with empty slots, so curves already
    // stored in it are dropped.
    if (!set || set->size() != sizeOf(t, s)) set.emplace(sizeOf(t, s));
    (*set)[static_cast<size_t>(index)] = std::move(curve);
    t.touch();
    return IccProfNoError;
}

IccProfError SetCurveEntries(int handle, uint32_t signature, Set s, int index, int count, const double* values) {
    // The checks run before guard, so bad values are reported even for an unknown handle.
    if (count < 0) return IccProfErrorUnsupportedValue;
    if (count > 0 && !values) return IccProfErrorFailed;
    // Sampled tables must lie in [0, 1]. The negated test also rejects NaN. A single value is a
    // gamma and is not range-checked.
    if (count > 1)
        for (int i = 0; i < count; ++i)
            if (!(values[i] >= 0 && values[i] <= 1)) return IccProfErrorUnsupportedValue;
    return guard([&] {
        auto curve = std::make_shared<codec::CurveTag>();
        // Count 0 stores a curve with no entries, which the Identity exports use. Count 1 stores a
        // gamma, and larger counts store sampled entries rounded to float.
        if (count == 1) {
            curve->setGamma(values[0]);
        } else {
            std::vector<float> e(static_cast<size_t>(count));
            for (size_t i = 0; i < e.size(); ++i) e[i] = static_cast<float>(values[i]);
            curve->setEntries(std::move(e));
        }
        return storeCurve(handle, signature, s, index, std::move(curve));
    });
}

IccProfError SetCurveParam(int handle, uint32_t signature, Set s, int index, uint16_t functionType,
                           const double* params) {
    // The function type fixes how many parameters are read from params. For a type the codec does
    // not know, ParaTag::paramCount is negative and IccProfErrorUnsupportedValue is returned.
    int n = codec::ParaTag::paramCount(functionType);
    if (n < 0) return IccProfErrorUnsupportedValue;
    if (!params) return IccProfErrorFailed;
    return guard([&] {
        auto para = std::make_shared<codec::ParaTag>();
        para->functionType = functionType;
        // Each parameter is stored in the fixed form through codec::dToF, which is the form
        // GetCurveParam reads back.
        for (int i = 0; i < n; ++i) para->params.push_back(codec::dToF(params[i]));
        return storeCurve(handle, signature, s, index, std::move(para));
    });
}

IccProfError GetMatrixAB(int handle, uint32_t signature, double* matrix) {
    if (!matrix) return IccProfErrorFailed;
    return guard([&] {
        auto& t = lutOf(handle, signature, IccProfErrorTagTypeMismatch);
        // The twelve values are read straight from the float matrix. A tag without one reports
        // IccProfErrorTagTypeMismatch.
        if (!t.matrix) return IccProfErrorTagTypeMismatch;
        for (size_t i = 0; i < 12; ++i) matrix[i] = (*t.matrix)[i];
        return IccProfNoError;
    });
}

IccProfError SetMatrixAB(int handle, uint32_t signature, const double* matrix) {
    if (!matrix) return IccProfErrorFailed;
    return guard([&] {
        auto& t = lutOf(handle, signature, IccProfErrorTagTypeMismatch);
        // A missing matrix starts as identity. All twelve float values are then overwritten, while
        // fixedMatrix, which GetMatrix reads, is left as it was.
        if (!t.matrix) t.matrix = LutTag::identityMatrix();
        for (size_t i = 0; i < 12; ++i) (*t.matrix)[i] = static_cast<float>(matrix[i]);
        t.touch();
        return IccProfNoError;
    });
}

}  // namespace lut
}  // namespace iccprof

using namespace iccprof;
using iccprof::lut::Set;

extern "C" {

// Generates the ten curve exports for one tag signature and one curve set. Identity passes a count
// of 0, and Gamma passes a count of 1 with the address of its argument.
#define ICCPROF_LUT_CURVE_IMPL(N, S, Sig)                                                                        \
    IccProfError IccProfGet##N##Tag##S##CurveInfoInLutAtoBType(int h, int i, int* count, uint32_t* curveType) {  \
        return lut::GetCurveInfo(h, codec::sig(Sig), Set::S, i, count, curveType);                               \
    }                                                                                                            \
    IccProfError IccProfGet##N##Tag##S##CurveGammaInLutAtoBType(int h, int i, double* gamma) {                   \
        return lut::GetCurveGamma(h, codec::sig(Sig), Set::S, i, gamma);                                         \
    }                                                                                                            \
    IccProfError IccProfGet##N##Tag##S##CurveEntryInLutAtoBType(int h, int i, int entryIndex, double* value) {   \
        return lut::GetCurveEntry(h, codec::sig(Sig), Set::S, i, entryIndex, value);                             \
    }                                                                                                            \
    IccProfError IccProfGet##N##Tag##S##CurveEntriesInLutAtoBType(int h, int i, double* values) {                \
        return lut::GetCurveEntries(h, codec::sig(Sig), Set::S, i, values);                                      \
    }                                                                                                            \
    IccProfError IccProfGet##N##Tag##S##CurveParamInLutAtoBType(int h, int i, int p, uint16_t* ft, double* v) {  \
        return lut::GetCurveParam(h, codec::sig(Sig), Set::S, i, p, ft, v);                                      \
    }                                                                                                            \
    IccProfError IccProfGet##N##Tag##S##CurveParamsInLutAtoBType(int h, int i, uint16_t* ft, double* params) {   \
        return lut::GetCurveParams(h, codec::sig(Sig), Set::S, i, ft, params);                                   \
    }                                                                                                            \
    IccProfError IccProfSet##N##Tag##S##CurveIdentityInLutAtoBType(int h, int i) {                               \
        return lut::SetCurveEntries(h, codec::sig(Sig), Set::S, i, 0, nullptr);                                  \
    }                                                                                                            \
    IccProfError IccProfSet##N##Tag##S##CurveGammaInLutAtoBType(int h, int i, double gamma) {                    \
        return lut::SetCurveEntries(h, codec::sig(Sig), Set::S, i, 1, &gamma);                                   \
    }                                                                                                            \
    IccProfError IccProfSet##N##Tag##S##CurveEntriesInLutAtoBType(int h, int i, int count, const double* v) {    \
        return lut::SetCurveEntries(h, codec::sig(Sig), Set::S, i, count, v);                                    \
    }                                                                                                            \
    IccProfError IccProfSet##N##Tag##S##CurveParamInLutAtoBType(int h, int i, uint16_t ft, const double* p) {    \
        return lut::SetCurveParam(h, codec::sig(Sig), Set::S, i, ft, p);                                         \
    }

// Generates every LUT export for one tag signature. The LutType and LutAtoBType names for CLUT
// access share one operation, and the whole-grid forms pass a grid index of 0 that is not used.
#define ICCPROF_LUT_IMPL(N, Sig)                                                                                  \
    IccProfError IccProfGet##N##TagInfo(int h, int* in, int* grid, int* points, int* out, uint32_t* tagType) {   \
        return lut::GetInfo(h, codec::sig(Sig), in, grid, points, out, tagType);                                 \
    }                                                                                                            \
    IccProfError IccProfSet##N##TagBasic(int h, int in, const int* grid, int out, uint32_t tagType, int prec) {  \
        return lut::SetBasic(h, codec::sig(Sig), in, grid, out, tagType, prec);                                  \
    }                                                                                                            \
    IccProfError IccProfGet##N##TagMatrixInLutType(int h, double* m) { return lut::GetMatrix(h, codec::sig(Sig), m); } \
    IccProfError IccProfSet##N##TagMatrixInLutType(int h, const double* m) {                                     \
        return lut::SetMatrix(h, codec::sig(Sig), m);                                                            \
    }                                                                                                            \
    IccProfError IccProfGet##N##TagNumInputChannelEntriesInLutType(int h, int c, int* count) {                   \
        return lut::GetTableCount(h, codec::sig(Sig), true, c, count);                                           \
    }                                                                                                            \
    IccProfError IccProfGet##N##TagInputChannelEntryInLutType(int h, int c, int e, double* v) {                  \
        return lut::GetTableEntry(h, codec::sig(Sig), true, c, e, v);                                            \
    }                                                                                                            \
    IccProfError IccProfGet##N##TagInputChannelEntriesInLutType(int h, int c, double* v) {                       \
        return lut::GetTableEntries(h, codec::sig(Sig), true, c, v);                                             \
    }                                                                                                            \
    IccProfError IccProfSet##N##TagInputChannelInLutType(int h, int c, int count, const double* v) {             \
        return lut::SetTable(h, codec::sig(Sig), true, c, count, v);                                             \
    }                                                                                                            \
    IccProfError IccProfGet##N##TagNumOutputChannelEntriesInLutType(int h, int c, int* count) {                  \
        return lut::GetTableCount(h, codec::sig(Sig), false, c, count);                                          \
    }                                                                                                            \
    IccProfError IccProfGet##N##TagOutputChannelEntryInLutType(int h, int c, int e, double* v) {                 \
        return lut::GetTableEntry(h, codec::sig(Sig), false, c, e, v);                                           \
    }                                                                                                            \
    IccProfError IccProfGet##N##TagOutputChannelEntriesInLutType(int h, int c, double* v) {                      \
        return lut::GetTableEntries(h, codec::sig(Sig), false, c, v);                                            \
    }                                                                                                            \
    IccProfError IccProfSet##N##TagOutputChannelInLutType(int h, int c, int count, const double* v) {            \
        return lut::SetTable(h, codec::sig(Sig), false, c, count, v);                                            \
    }                                                                                                            \
    IccProfError IccProfGet##N##TagCLUTEntryInLutType(int h, int g, uint32_t* cs, double* v) {                   \
        return lut::GetClut(h, codec::sig(Sig), g, false, cs, v);                                                \
    }                                                                                                            \
    IccProfError IccProfGet##N##TagCLUTEntryInLutAtoBType(int h, int g, uint32_t* cs, double* v) {               \
        return lut::GetClut(h, codec::sig(Sig), g, false, cs, v);                                                \
    }                                                                                                            \
    IccProfError IccProfGet##N##TagCLUTEntriesInLutType(int h, uint32_t* cs, double* v) {                        \
        return lut::GetClut(h, codec::sig(Sig), 0, true, cs, v);                                                 \
    }                                                                                                            \
    IccProfError IccProfGet##N##TagCLUTEntriesInLutAtoBType(int h, uint32_t* cs, double* v) {                    \
        return lut::GetClut(h, codec::sig(Sig), 0, true, cs, v);                                                 \
    }                                                                                                            \
    IccProfError IccProfSet##N##TagCLUTEntryInLutType(int h, uint32_t cs, int g, const double* v) {              \
        return lut::SetClut(h, codec::sig(Sig), cs, g, false, v);                                                \
    }                                                                                                            \
    IccProfError IccProfSet##N##TagCLUTEntryInLutAtoBType(int h, uint32_t cs, int g, const double* v) {          \
        return lut::SetClut(h, codec::sig(Sig), cs, g, false, v);                                                \
    }                                                                                                            \
    IccProfError IccProfSet##N##TagCLUTEntriesInLutType(int h, uint32_t cs, const double* v) {                   \
        return lut::SetClut(h, codec::sig(Sig), cs, 0, true, v);                                                 \
    }                                                                                                            \
    IccProfError IccProfSet##N##TagCLUTEntriesInLutAtoBType(int h, uint32_t cs, const double* v) {               \
        return lut::SetClut(h, codec::sig(Sig), cs, 0, true, v);                                                 \
    }                                                                                                            \
    ICCPROF_LUT_CURVE_IMPL(N, A, Sig)                                                                            \
    ICCPROF_LUT_CURVE_IMPL(N, M, Sig)                                                                            \
    ICCPROF_LUT_CURVE_IMPL(N, B, Sig)                                                                            \
    IccProfError IccProfGet##N##TagMatrixInLutAtoBType(int h, double* m) {                                       \
        return lut::GetMatrixAB(h, codec::sig(Sig), m);                                                          \
    }                                                                                                            \
    IccProfError IccProfSet##N##TagMatrixInLutAtoBType(int h, const double* m) {                                 \
        return lut::SetMatrixAB(h, codec::sig(Sig), m);                                                          \
    }

// The gamut tag gets the same exports, but its SetBasic builds nothing in the lutAtoB/lutBtoA
// form, since it is neither an AToB nor a BToA signature.
ICCPROF_LUT_IMPL(AToB0, "A2B0")
ICCPROF_LUT_IMPL(AToB1, "A2B1")
ICCPROF_LUT_IMPL(AToB2, "A2B2")
ICCPROF_LUT_IMPL(BToA0, "B2A0")
ICCPROF_LUT_IMPL(BToA1, "B2A1")
ICCPROF_LUT_IMPL(BToA2, "B2A2")
ICCPROF_LUT_IMPL(Gamut, "gamt")
#undef ICCPROF_LUT_IMPL
#undef ICCPROF_LUT_CURVE_IMPL

}  // extern "C"
