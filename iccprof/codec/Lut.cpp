/*
 * Decodes, checks and encodes LutTag in its two file layouts. In lut8/lut16 the input tables, the
 * CLUT and the output tables follow the header in a fixed order. In lutAtoB/lutBtoA a table of
 * five offsets, counted from the start of the tag, locates each optional part. check walks the
 * same layout as decode but keeps nothing. encode returns false when the model cannot be expressed
 * in the tag's type. Every size from the file is checked with fits or clutTotals before anything
 * is allocated, so a bad count throws ParseError instead of allocating.
 */
#include "Lut.h"

#include "Fixed.h"

namespace iccprof::codec {

// Multiplies in 64 bits and stops as soon as the product passes 32 bits. Since a count is at most
// 255, the next product cannot overflow 64 bits. Example: counts {17,17,17} with 3 outputs give
// 4913 points and 14739 values. Empty counts give 1 point, so the values equal the outputs. A zero
// count gives 0 values.
std::optional<std::pair<uint32_t, uint32_t>> clutTotals(const std::vector<uint8_t>& counts, uint8_t outputs) {
    uint64_t n = 1;
    for (uint8_t c : counts) {
        n *= c;
        if (n > 0xFFFFFFFFu) return std::nullopt;
    }
    uint64_t values = n * outputs;
    if (values > 0xFFFFFFFFu) return std::nullopt;
    return std::make_pair(static_cast<uint32_t>(n), static_cast<uint32_t>(values));
}

bool Clut::shape(const std::vector<uint8_t>& counts, uint8_t outs, uint8_t prec, bool checkDims) {
    if (checkDims && counts.size() > 16) return false;
    auto totals = clutTotals(counts, outs);
    if (!totals) return false;
    // Values are sized before any other field is set, so a throw from assign leaves grid, outputs
    // and precision as they were.
    values.assign(totals->second, 0.0f);  // may throw std::bad_alloc
    grid = counts;
    outputs = outs;
    precision = prec;
    points_ = totals->first;
    return true;
}

LutTag::LutTag(const LutTag& other)
    : Tag(other),
      inputs(other.inputs),
      outputs(other.outputs),
      matrix(other.matrix),
      fixedMatrix(other.fixedMatrix),
      clut(other.clut),
      lutGridPoints(other.lutGridPoints) {
    // Each curve is cloned, so the copy shares no curve objects with the original. A null slot
    // stays null, and a set the original lacks stays absent.
    auto copySet = [](const std::optional<CurveSet>& from, std::optional<CurveSet>& to) {
        if (!from) return;
        to.emplace();
        for (const auto& c : *from) to->push_back(c ? std::shared_ptr<Tag>(c->clone()) : nullptr);
    };
    copySet(other.a, a);
    copySet(other.m, m);
    copySet(other.b, b);
}

// ---- reading ----

namespace {

// Bytes of `count` tables of `entries` entries, 8 or 16 bits each, which must lie inside the tag.
uint64_t tableBytes(const Reader& r, size_t count, size_t entries, bool sixteen) {
    // The product is taken in 64 bits. Example: a lut16 with 3 inputs of 4096 entries needs
    // 3*4096*2 = 24576 bytes.
    uint64_t bytes = uint64_t(count) * entries * (sixteen ? 2 : 1);
    if (!r.fits(r.pos(), bytes)) throw ParseError("LUT tables past the tag");
    return bytes;
}

// `count` tables of `entries` entries, 8 or 16 bits each, as curves.
LutTag::CurveSet readTables(Reader& r, size_t count, size_t entries, bool sixteen) {
    // Called for its throw only: a tag that is too short fails here, before any of the vectors
    // below are allocated.
    tableBytes(r, count, entries, sixteen);
    LutTag::CurveSet set(count);
    for (auto& slot : set) {
        std::vector<float> e(entries);
        // Scales each entry to [0, 1]. A 16-bit 65535 gives 1.0, and an 8-bit 128 gives about
        // 0.502.
        for (auto& v : e) v = sixteen ? static_cast<float>(r.u16()) / 65535.0f : static_cast<float>(r.u8()) / 255.0f;
        auto curve = std::make_shared<CurveTag>();
        curve->setEntries(std::move(e));
        slot = std::move(curve);
    }
    return set;
}

void readClutValues(Reader& r, Clut& clut, bool sixteen) {
    // The count comes from clut.values, which shape() has already sized from the grid.
    uint64_t bytes = uint64_t(clut.values.size()) * (sixteen ? 2 : 1);
    if (!r.fits(r.pos(), bytes)) throw ParseError("CLUT past the tag");
    for (auto& v : clut.values)
        v = sixteen ? static_cast<float>(r.u16()) / 65535.0f : static_cast<float>(r.u8()) / 255.0f;
}

// Bytes of the CLUT values a file's counts give, which must lie inside the tag.
uint64_t clutBytes(const Reader& r, const std::vector<uint8_t>& counts, uint8_t outputs, uint8_t precision) {
    auto totals = clutTotals(counts, outputs);
    if (!totals) throw ParseError("CLUT size passes 32 bits");
    // precision is the byte width of one value, 1 or 2.
    uint64_t bytes = uint64_t(totals->second) * precision;
    if (!r.fits(r.pos(), bytes)) throw ParseError("CLUT past the tag");
    return bytes;
}

// Shapes a CLUT from a file's counts; the value bytes must be inside the tag before anything
// is allocated.
Clut shapeFromFile(const Reader& r, const std::vector<uint8_t>& counts, uint8_t outputs, uint8_t precision) {
    // The returned size is not needed here, only the throw. Because of that check, shape() below
    // cannot return false: clutTotals has already passed for the same counts, and the dimension
    // check is off.
    clutBytes(r, counts, outputs, precision);
    Clut clut;
    clut.shape(counts, outputs, precision, false);
    return clut;
}

// Walks `count` curves (curv or para) one after another from `offset`, each padded to four
// bytes: `each(index, type, reader)` reads one and leaves the reader after its content.
template <class Each>
void walkCurves(const Reader& tag, uint32_t offset, size_t count, Each each) {
    // Each curve gets its own Reader that starts at the curve and ends at the tag's end. A curve's
    // reads therefore stay inside the tag.
    if (offset > tag.size()) throw ParseError("curve offset past the tag");
    uint64_t pos = offset;
    for (size_t i = 0; i < count; ++i) {
        if (pos > tag.size()) throw ParseError("curve past the tag");
        Reader cur(tag.data() + pos, tag.size() - static_cast<size_t>(pos));
        uint32_t t = cur.u32();
        if (t != type::kCurve && t != type::kPara) throw ParseError("LUT curve of another type");
        each(i, t, cur);
        // Moves past the type signature and content, rounded up to four. Example: a curve that
        // used 14 bytes moves pos on by 16. pos is 64-bit, so the addition cannot wrap.
        pos += (cur.pos() + 3) / 4 * 4;
    }
}

LutTag::CurveSet readCurves(const Reader& tag, uint32_t offset, size_t count) {
    LutTag::CurveSet set(count);
    walkCurves(tag, offset, count, [&](size_t i, uint32_t t, Reader& cur) {
        // makeTag picks the curve class from the type signature, then decode reads from just after
        // that signature.
        std::shared_ptr<Tag> curve = makeTag(t);
        curve->decode(cur);
        set[i] = std::move(curve);
    });
    return set;
}

// The grid-point counts of the `inputs` dimensions and the precision of a lutAtoB/lutBtoA CLUT
// at `offset`; the reader is left at its values.
std::pair<std::vector<uint8_t>, uint8_t> readClutHeader(Reader& r, uint32_t offset, uint8_t inputs) {
    // All 16 count bytes are always read, then only the first `inputs` are kept. The precision
    // byte is followed by three padding bytes.
    r.seek(offset);
    uint8_t counts[16];
    r.bytes(counts, 16);
    uint8_t precision = r.u8();
    r.skip(3);
    if (precision != 1 && precision != 2) throw ParseError("CLUT precision is not 1 or 2");
    if (inputs > 16) throw ParseError("CLUT of more than 16 dimensions");
    return {std::vector<uint8_t>(counts, counts + inputs), precision};
}

void checkCurves(const Reader& tag, uint32_t offset, size_t count) {
    walkCurves(tag, offset, count, [](size_t, uint32_t t, Reader& cur) {
        // The temporary objects only run their check on the bytes.
        if (t == type::kCurve) CurveTag().check(cur);
        else ParaTag().check(cur);
    });
}

}  // namespace

// lut8 and lut16 share one layout and differ only in table width. Everything else takes the offset
// layout.
void LutTag::decode(Reader& r) {
    if (type() == type::kLut8 || type() == type::kLut16) decodeLut(r, type() == type::kLut16);
    else decodeAB(r);
}

void LutTag::check(Reader& r) const {
    // Skips the four bytes before the channel counts, as decode does.
    r.skip(4);
    uint8_t ins = r.u8(), outs = r.u8();
    if (isLutType()) {
        const bool sixteen = type() == type::kLut16;
        uint8_t grid = r.u8();
        // Skips the padding byte and the nine 4-byte matrix coefficients. lut8 tables always have
        // 256 entries; lut16 gives both counts next.
        r.skip(1 + 9 * 4);
        size_t inEntries = 256, outEntries = 256;
        if (sixteen) {
            inEntries = r.u16();
            outEntries = r.u16();
        }
        r.skip(tableBytes(r, ins, inEntries, sixteen));
        // In lut8/lut16 every input dimension has the single grid count.
        r.skip(clutBytes(r, std::vector<uint8_t>(ins, grid), outs, sixteen ? 2 : 1));
        r.skip(tableBytes(r, outs, outEntries, sixteen));
        return;
    }
    r.skip(2);
    uint32_t offB = r.u32(), offMatrix = r.u32(), offM = r.u32(), offClut = r.u32(), offA = r.u32();
    // For lutAtoB the B and M curves cover the outputs and the A curves the inputs; lutBtoA is the
    // reverse. This matches sizeMB() and sizeA().
    const size_t mb = type() == type::kLutAtoB ? outs : ins, sa = type() == type::kLutAtoB ? ins : outs;
    if (offB) checkCurves(r, offB, mb);
    if (offM) checkCurves(r, offM, mb);
    if (offA) checkCurves(r, offA, sa);
    if (offMatrix) {
        r.seek(offMatrix);
        // Twelve s15Fixed16 values: nine coefficients and three offsets.
        r.skip(12 * 4);
    }
    if (offClut) {
        const auto [counts, precision] = readClutHeader(r, offClut, ins);
        clutBytes(r, counts, outs, precision);
    }
}

void LutTag::decodeLut(Reader& r, bool sixteen) {
    r.skip(4);
    inputs = r.u8();
    outputs = r.u8();
    lutGridPoints = r.u8();
    r.skip(1);
    // The matrix starts as the identity, and only the nine coefficients are replaced. The file has
    // no offsets for these types, so the offsets stay 0. fixedMatrix keeps the exact file values.
    std::array<float, 12> mat = identityMatrix();
    for (size_t i = 0; i < 9; ++i) {
        fixedMatrix[i] = r.s32();
        mat[i] = fToD(fixedMatrix[i]);
    }
    matrix = mat;
    size_t inEntries = 256, outEntries = 256;
    if (sixteen) {
        inEntries = r.u16();
        outEntries = r.u16();
    }
    // Input tables go into b and output tables into a, as the model lays them out for these types.
    b = readTables(r, inputs, inEntries, sixteen);
    Clut c = shapeFromFile(r, std::vector<uint8_t>(inputs, lutGridPoints), outputs, sixteen ? 2 : 1);
    readClutValues(r, c, sixteen);
    // The CLUT member is set only after all its values have been read.
    clut = std::move(c);
    a = readTables(r, outputs, outEntries, sixteen);
    m.reset();
}

void LutTag::decodeAB(Reader& r) {
    r.skip(4);
    inputs = r.u8();
    outputs = r.u8();
    r.skip(2);
    uint32_t offB = r.u32(), offMatrix = r.u32(), offM = r.u32(), offClut = r.u32(), offA = r.u32();
    // Every optional part is cleared first. A part whose offset is zero then stays absent, even
    // when the tag held it from an earlier decode.
    a.reset();
    m.reset();
    b.reset();
    matrix.reset();
    clut.reset();
    if (offB) b = readCurves(r, offB, sizeMB());
    if (offM) m = readCurves(r, offM, sizeMB());
    if (offA) a = readCurves(r, offA, sizeA());
    if (offMatrix) {
        r.seek(offMatrix);
        std::array<float, 12> mat{};
        for (auto& v : mat) v = fToD(r.s32());
        matrix = mat;
    }
    if (offClut) {
        const auto [counts, precision] = readClutHeader(r, offClut, inputs);
        Clut c = shapeFromFile(r, counts, outputs, precision);
        readClutValues(r, c, precision == 2);
        clut = std::move(c);
    }
}

// ---- writing ----

namespace {

// The curves of a lut8 or lut16 table set: sampled curves only, one common count, which the
// caller gives (lut8: 256) or which the first table sets (lut16).
bool tablesOf(const std::optional<LutTag::CurveSet>& set, size_t channels, size_t& entries, bool fixed,
              std::vector<const CurveTag*>& out) {
    // Fails on a missing set, a slot count other than `channels`, a null slot, a non-curv slot
    // (such as para) or a count that differs. For lut8 `fixed` holds entries at 256. For lut16 the
    // first table sets the count and the others must match it.
    if (!set || set->size() != channels) return false;
    for (const auto& slot : *set) {
        if (!slot || slot->type() != type::kCurve) return false;
        auto* c = static_cast<const CurveTag*>(slot.get());
        // When `channels` is 0 the loop never runs and entries keeps the caller's 256. encodeLut
        // then sets it to 0 for lut16.
        if (!fixed && out.empty()) entries = c->count();
        if (c->count() != entries) return false;
        out.push_back(c);
    }
    return true;
}

void writeTables(Writer& w, const std::vector<const CurveTag*>& tables, bool sixteen) {
    // Entries are clamped to [0, 1] before scaling, so out-of-range curve values hit the ends of
    // the table.
    for (const CurveTag* c : tables)
        for (float v : c->entries()) sixteen ? w.u16(unitTo16(v)) : w.u8(unitTo8(v));
}

bool writeCurves(Writer& w, const LutTag::CurveSet& set) {
    for (const auto& slot : set) {
        if (!slot || (slot->type() != type::kCurve && slot->type() != type::kPara)) return false;
        if (!slot->write(w)) return false;
        // Padding each curve to four bytes matches the rounding walkCurves uses when it reads.
        w.align4();
    }
    return true;
}

}  // namespace

bool LutTag::encode(Writer& w) const {
    if (type() == type::kLut8 || type() == type::kLut16) return encodeLut(w, type() == type::kLut16);
    return encodeAB(w);
}

bool LutTag::encodeLut(Writer& w, bool sixteen) const {
    // The file holds one grid count for all dimensions, so the model's grid must have one entry
    // per input, all equal.
    if (!clut || clut->grid.size() != inputs || clut->outputs != outputs) return false;
    for (uint8_t g : clut->grid)
        if (g != clut->grid.front()) return false;
    size_t inEntries = 256, outEntries = 256;
    std::vector<const CurveTag*> inTables, outTables;
    if (!tablesOf(b, inputs, inEntries, !sixteen, inTables)) return false;
    if (!tablesOf(a, outputs, outEntries, !sixteen, outTables)) return false;
    if (sixteen) {
        // The file holds one count per side: every table of a side must have it, and a table
        // has at least two entries.
        if ((inputs && (inEntries < 2 || inEntries > 0xFFFF)) || (outputs && (outEntries < 2 || outEntries > 0xFFFF)))
            return false;
        // With no channels on a side the table count is written as 0.
        if (!inputs) inEntries = 0;
        if (!outputs) outEntries = 0;
    }
    writeStart(w);
    w.u8(inputs);
    w.u8(outputs);
    // An empty grid (no inputs) has no count of its own, so lutGridPoints is written.
    w.u8(clut->grid.empty() ? lutGridPoints : clut->grid.front());
    w.u8(0);
    std::array<float, 12> mat = matrix ? *matrix : identityMatrix();
    // Only the nine coefficients are written. This layout has no place for the offsets. The values
    // come from `matrix`, not fixedMatrix.
    for (size_t i = 0; i < 9; ++i) w.s32(dToF(mat[i]));
    if (sixteen) {
        w.u16(static_cast<uint16_t>(inEntries));
        w.u16(static_cast<uint16_t>(outEntries));
    }
    writeTables(w, inTables, sixteen);
    // The value width follows the tag type here, not clut->precision.
    for (float v : clut->values) sixteen ? w.u16(unitTo16(v)) : w.u8(unitTo8(v));
    writeTables(w, outTables, sixteen);
    return true;
}

bool LutTag::encodeAB(Writer& w) const {
    // Offsets are counted from this start, not from the start of the writer's buffer. That keeps
    // them right when earlier tags are already in it.
    size_t start = w.pos();
    writeStart(w);
    w.u8(inputs);
    w.u8(outputs);
    w.u16(0);
    size_t offsets = w.pos();
    // Twenty zero bytes reserve the five offsets in the order B, matrix, M, CLUT, A. Each slot is
    // patched as its part is written, and a part that is absent keeps offset 0.
    w.zeros(20);
    auto here = [&] { return static_cast<uint32_t>(w.pos() - start); };
    if (b) {
        if (b->size() != sizeMB()) return false;
        w.patch32(offsets, here());
        if (!writeCurves(w, *b)) return false;
    }
    if (matrix) {
        w.patch32(offsets + 4, here());
        // Twelve 4-byte values, so the next part stays aligned to four.
        for (float v : *matrix) w.s32(dToF(v));
    }
    if (m) {
        if (m->size() != sizeMB()) return false;
        w.patch32(offsets + 8, here());
        if (!writeCurves(w, *m)) return false;
    }
    if (clut) {
        if (clut->grid.size() != inputs || inputs > 16 || clut->outputs != outputs) return false;
        w.patch32(offsets + 12, here());
        uint8_t counts[16] = {};
        for (size_t i = 0; i < clut->grid.size(); ++i) counts[i] = clut->grid[i];
        w.bytes(counts, 16);
        w.u8(clut->precision);
        w.zeros(3);
        // Any precision other than 1 writes 16-bit values. The padding after them is needed
        // because 8-bit values can leave an odd length.
        for (float v : clut->values) clut->precision == 1 ? w.u8(unitTo8(v)) : w.u16(unitTo16(v));
        w.align4();
    }
    if (a) {
        if (a->size() != sizeA()) return false;
        w.patch32(offsets + 16, here());
        if (!writeCurves(w, *a)) return false;
    }
    return true;
}

}  // namespace iccprof::codec
