/*
 * Reads and writes the content of each tag type the library models. Each class has three parts:
 * decode fills its fields from a reader placed after the type word; check walks the same bytes and
 * throws at the same points without storing anything; encode writes the fields back. readTag
 * chooses the class with makeTag and checks the bytes at once. It then keeps the shared buffer and
 * leaves decoding to Tag::load. While that buffer is held, write copies it unchanged, and it
 * encodes only after touch has dropped the source.
 */
#include "Tag.h"

#include "Fixed.h"
#include "Lut.h"

namespace iccprof::codec {

// A tag read from a file and not touched since round-trips byte for byte without calling encode;
// this is the only way a RawTag is ever written successfully.
bool Tag::write(Writer& w) const {
    if (source_) {
        w.bytes(source_->data() + sourceOffset_, sourceSize_);
        return true;
    }
    return encode(w);
}

// ---- raw ----

void RawTag::decode(Reader&) {}
// A raw tag's bytes come only from its kept source, so there is nothing to decode or check.
void RawTag::check(Reader&) const {}

// Only reached for a raw tag that was never read, which the library does not make.
bool RawTag::encode(Writer&) const { return false; }

// ---- XYZ and s15 arrays ----

void XyzTag::decode(Reader& r) {
    // After the reserved word, the triple count is the remaining bytes divided by 12, with any 1
    // to 11 trailing bytes ignored; a 20-byte tag leaves 12 bytes, so one triple.
    r.skip(4);
    size_t n = r.remaining() / 12;
    values.resize(n);
    for (auto& v : values)
        for (auto& c : v) c = r.s32();
}

// Only the reserved word is consumed, because the floor division in decode accepts any remaining
// length.
void XyzTag::check(Reader& r) const { r.skip(4); }

bool XyzTag::encode(Writer& w) const {
    writeStart(w);
    for (const auto& v : values)
        for (auto c : v) w.s32(c);
    return true;
}

void S15ArrayTag::decode(Reader& r) {
    // Same scheme as XYZ with 4-byte values: 14 remaining bytes give 3 values and 2 ignored bytes.
    r.skip(4);
    values.resize(r.remaining() / 4);
    for (auto& v : values) v = r.s32();
}

void S15ArrayTag::check(Reader& r) const { r.skip(4); }

bool S15ArrayTag::encode(Writer& w) const {
    writeStart(w);
    for (auto v : values) w.s32(v);
    return true;
}

// ---- text ----

void TextTag::decode(Reader& r) {
    r.skip(4);
    std::string s(r.remaining(), '\0');
    r.bytes(s.data(), s.size());
    // Copying through c_str cuts the text at its first NUL, so the stored terminator and anything
    // after it are dropped.
    text.assign(s.c_str());
}

void TextTag::check(Reader& r) const { r.skip(4); }

bool TextTag::encode(Writer& w) const {
    writeStart(w);
    w.bytes(text.data(), text.size());
    w.u8(0);
    return true;
}

void TextDescriptionTag::decode(Reader& r) {
    r.skip(4);
    uint32_t count = r.u32();
    // The count includes the terminator and is bounded before the string is allocated, so a huge
    // declared count is refused rather than allocated.
    if (!r.fits(r.pos(), count)) throw ParseError("ASCII part past the tag");
    std::string s(count, '\0');
    r.bytes(s.data(), count);
    ascii.assign(s.c_str());
    // Some writers stop after the ASCII part; the Unicode and ScriptCode parts are then empty.
    unicode.clear();
    unicodeLanguage = 0;
    scriptCode = 0;
    scriptCount = 0;
    script.fill(0);
    // With fewer than 8 bytes left there is no language or unit count, so the parts keep the empty
    // values set just above.
    if (r.remaining() < 8) return;
    unicodeLanguage = r.u32();
    uint32_t units = r.u32();
    // The byte length is computed in 64 bits, so a unit count near 2^32 cannot wrap.
    if (!r.fits(r.pos(), uint64_t(units) * 2)) throw ParseError("Unicode part past the tag");
    unicode.resize(units);
    for (auto& u : unicode) u = r.u16();
    if (r.remaining() < 3) return;
    scriptCode = r.u16();
    scriptCount = r.u8();
    // At most 67 script bytes are read, fewer if the tag ends early; the rest stay zero from the
    // fill.
    size_t n = r.remaining() < script.size() ? r.remaining() : script.size();
    r.bytes(script.data(), n);
}

void TextDescriptionTag::check(Reader& r) const {
    r.skip(4);
    uint32_t count = r.u32();
    // Repeats the two throws of decode; the script part needs no test because decode clamps it.
    if (!r.fits(r.pos(), count)) throw ParseError("ASCII part past the tag");
    r.skip(count);
    if (r.remaining() < 8) return;
    r.skip(4);
    uint32_t units = r.u32();
    if (!r.fits(r.pos(), uint64_t(units) * 2)) throw ParseError("Unicode part past the tag");
}

bool TextDescriptionTag::encode(Writer& w) const {
    writeStart(w);
    // The written count includes the terminator, which decode's c_str cut then removes again.
    w.u32(static_cast<uint32_t>(ascii.size() + 1));
    w.bytes(ascii.data(), ascii.size());
    w.u8(0);
    w.u32(unicodeLanguage);
    // The field keeps its terminator, so a Unicode part of one unit or none is written as count 0
    // with no units.
    if (unicode.size() > 1) {
        w.u32(static_cast<uint32_t>(unicode.size()));
        for (auto u : unicode) w.u16(u);
    } else {
        w.u32(0);
    }
    w.u16(scriptCode);
    w.u8(scriptCount);
    // All 67 script bytes are written whatever scriptCount says.
    w.bytes(script.data(), script.size());
    return true;
}

// ---- mluc ----

LocalizedText* MlucTag::find(uint16_t language, uint16_t region) {
    // Returns the first record with both codes; the pointer is invalidated when records
    // reallocates.
    for (auto& rec : records)
        if (rec.language == language && rec.region == region) return &rec;
    return nullptr;
}

void MlucTag::decode(Reader& r) {
    r.skip(4);
    uint32_t count = r.u32();
    uint32_t recordSize = r.u32();
    if (recordSize != 12) throw ParseError("mluc record size is not 12");
    // The record table is bounded before reserve, so count cannot drive a large allocation.
    if (!r.fits(r.pos(), uint64_t(count) * 12)) throw ParseError("mluc records past the tag");
    records.clear();
    records.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        LocalizedText rec;
        rec.language = r.u16();
        rec.region = r.u16();
        uint32_t length = r.u32();
        uint32_t offset = r.u32();
        // Each text is taken from its offset within the tag without moving the reader; its
        // big-endian units number length / 2, so an odd last byte is ignored (length 5 gives 2
        // units).
        if (!r.fits(offset, length)) throw ParseError("mluc text past the tag");
        const uint8_t* p = r.data() + offset;
        rec.text.resize(length / 2);
        for (size_t k = 0; k < rec.text.size(); ++k)
            rec.text[k] = static_cast<char16_t>((p[2 * k] << 8) | p[2 * k + 1]);
        records.push_back(std::move(rec));
    }
}

void MlucTag::check(Reader& r) const {
    r.skip(4);
    uint32_t count = r.u32();
    uint32_t recordSize = r.u32();
    if (recordSize != 12) throw ParseError("mluc record size is not 12");
    if (!r.fits(r.pos(), uint64_t(count) * 12)) throw ParseError("mluc records past the tag");
    for (uint32_t i = 0; i < count; ++i) {
        r.skip(4);
        uint32_t length = r.u32();
        uint32_t offset = r.u32();
        if (!r.fits(offset, length)) throw ParseError("mluc text past the tag");
    }
}

bool MlucTag::encode(Writer& w) const {
    writeStart(w);
    w.u32(static_cast<uint32_t>(records.size()));
    w.u32(12);
    // The first text follows 16 header bytes and 12 bytes per record, so 2 records put it at 40;
    // the texts are then laid out one after another in record order.
    uint64_t offset = 16 + uint64_t(records.size()) * 12;
    for (const auto& rec : records) {
        uint64_t length = uint64_t(rec.text.size()) * 2;
        // False when a text would end beyond what a 32-bit offset can express.
        if (offset + length > 0xFFFFFFFFu) return false;
        w.u16(rec.language);
        w.u16(rec.region);
        w.u32(static_cast<uint32_t>(length));
        w.u32(static_cast<uint32_t>(offset));
        offset += length;
    }
    for (const auto& rec : records)
        for (char16_t c : rec.text) w.u16(static_cast<uint16_t>(c));
    return true;
}

// ---- curves ----

void CurveTag::decode(Reader& r) {
    r.skip(4);
    uint32_t count = r.u32();
    if (!r.fits(r.pos(), uint64_t(count) * 2)) throw ParseError("curve entries past the tag");
    // The raw big-endian entries are kept and pending_ is set, so conversion to floats waits until
    // entries() is first called; clearing entries_ drops values from before.
    raw_.resize(size_t(count) * 2);
    r.bytes(raw_.data(), raw_.size());
    entries_.clear();
    pending_ = true;
}

// Leaves the reader where decode does (the LUT reader places the next curve from there).
void CurveTag::check(Reader& r) const {
    r.skip(4);
    uint32_t count = r.u32();
    if (!r.fits(r.pos(), uint64_t(count) * 2)) throw ParseError("curve entries past the tag");
    r.skip(uint64_t(count) * 2);
}

bool CurveTag::encode(Writer& w) const {
    // entries() converts pending raw bytes first, so encode sees the file's values.
    const auto& e = entries();
    if (e.size() > 0xFFFFFFFFu) return false;
    writeStart(w);
    w.u32(static_cast<uint32_t>(e.size()));
    for (float v : e) w.u16(unitTo16(v));
    return true;
}

int ParaTag::paramCount(unsigned functionType) {
    // Indexed by function type: type 0 takes 1 parameter and type 4 takes 7; type 5 and above give
    // -1.
    static const int counts[] = {1, 3, 4, 5, 7};
    return functionType < 5 ? counts[functionType] : -1;
}

void ParaTag::decode(Reader& r) {
    r.skip(4);
    functionType = r.u16();
    // The second reserved field is kept so that encode writes it back unchanged.
    reserved2 = r.u16();
    int n = paramCount(functionType);
    if (n < 0) throw ParseError("unknown parametric function type");
    params.resize(static_cast<size_t>(n));
    for (auto& p : params) p = r.s32();
}

// Leaves the reader where decode does.
void ParaTag::check(Reader& r) const {
    r.skip(4);
    uint16_t function = r.u16();
    r.skip(2);
    int n = paramCount(function);
    if (n < 0) throw ParseError("unknown parametric function type");
    r.skip(uint64_t(n) * 4);
}

bool ParaTag::encode(Writer& w) const {
    int n = paramCount(functionType);
    // Refuses a parameter list whose size does not match the type, for example type 3 with
    // anything other than 5 parameters.
    if (n < 0 || params.size() != static_cast<size_t>(n)) return false;
    writeStart(w);
    w.u16(functionType);
    w.u16(reserved2);
    for (auto p : params) w.s32(p);
    return true;
}

// ---- vcgt ----

std::shared_ptr<VcgtTag> VcgtTag::linear() {
    auto t = std::make_shared<VcgtTag>();
    t->gammaType = 0;
    t->formula = {1, 0, 1, 1, 0, 1, 1, 0, 1};
    t->channels = 3;
    t->entryCount = 256;
    t->entrySize = 2;
    t->table.resize(size_t(3) * 256);
    // Entry i is i / 255 × 65535 truncated, giving 0 at entry 0 and 65535 at entry 255, the same
    // ramp for each of the 3 channels.
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            t->table[size_t(c) * 256 + i] =
                static_cast<uint64_t>(static_cast<double>(i) / (t->entryCount - 1) * 65535.0);
    return t;
}

// makeTag never builds a VcgtTag, so readTag never reaches these.
void VcgtTag::decode(Reader&) { throw ParseError("vcgt is read as a raw tag"); }
void VcgtTag::check(Reader&) const { throw ParseError("vcgt is read as a raw tag"); }

bool VcgtTag::encode(Writer& w) const {
    w.u32(type());
    w.u32(0);
    w.u32(gammaType);
    if (gammaType == 1) {
        for (float f : formula) w.s32(dToF(f));
        return true;
    }
    // Only type 0 (table) and type 1 (formula) are written; any other gamma type is refused.
    if (gammaType != 0) return false;
    size_t n = size_t(channels) * entryCount;
    // A table longer than channels × entryCount has its extra values ignored.
    if (table.size() < n) return false;
    if (entrySize != 2 && entrySize != 4 && entrySize != 8) return false;
    w.u16(channels);
    w.u16(entryCount);
    w.u16(entrySize);
    for (size_t i = 0; i < n; ++i) {
        // Each value is narrowed by a cast to the entry width, so bits above that width are
        // dropped.
        if (entrySize == 2) w.u16(static_cast<uint16_t>(table[i]));
        else if (entrySize == 4) w.u32(static_cast<uint32_t>(table[i]));
        else w.u64(table[i]);
    }
    return true;
}

// ---- factory ----

std::shared_ptr<Tag> makeTag(uint32_t typeSig) {
    // The four LUT types share LutTag, which receives the signature; every type without a case
    // here becomes a RawTag.
    switch (typeSig) {
        case type::kXyz: return std::make_shared<XyzTag>();
        case type::kS15Array: return std::make_shared<S15ArrayTag>();
        case type::kText: return std::make_shared<TextTag>();
        case type::kTextDesc: return std::make_shared<TextDescriptionTag>();
        case type::kMluc: return std::make_shared<MlucTag>();
        case type::kCurve: return std::make_shared<CurveTag>();
        case type::kPara: return std::make_shared<ParaTag>();
        case type::kLut8:
        case type::kLut16:
        case type::kLutAtoB:
        case type::kLutBtoA: return std::make_shared<LutTag>(typeSig);
        // kVcgt: a vcgt read from a file is kept raw, byte for byte.
        default: return std::make_shared<RawTag>(typeSig);
    }
}

std::shared_ptr<Tag> readTag(const std::shared_ptr<const std::vector<uint8_t>>& buffer, size_t offset, size_t size) {
    Reader r(buffer->data() + offset, size);
    uint32_t typeSig = r.u32();
    auto tag = makeTag(typeSig);
    // The check comes before keepSource, so a malformed tag throws and no tag object is returned.
    tag->check(r);
    tag->keepSource(buffer, offset, size);
    // This must follow keepSource: deferDecoding sets pending_ only when a source is held.
    tag->deferDecoding();
    return tag;
}

}  // namespace iccprof::codec
