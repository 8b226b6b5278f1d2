// The summary reader: header, tag table and descriptions of a profile file, read with a
// parser of its own and without building a profile.
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "../codec/Utf.h"
#include "Internal.h"

// Reads an ICC profile file's 128-byte header, its tag table and its 'desc' and 'dscm' tags
// straight from disk into an IccProfSummary, which the extern "C" getters then expose. create
// opens the file, decodes the header, requires the 'acsp' magic, then reads each 12-byte tag entry
// and remembers the last 'desc' and 'dscm' entries. Those tags are then read and parsed by
// Cursor-based parsers that throw std::logic_error on truncated data. descKind records which
// 'desc' form was parsed and gates the V2 and V4 getters, while dscm records are delivered without
// such a gate. Summaries must be freed with IccProfSummaryRelease.
struct IccProfSummary {
    IccProfSummaryHeader header{};
    std::vector<IccProfSummaryTagInfo> tags;
    uint32_t descKind = 0;  // 'desc', 'mluc' or 0
    std::string v2Desc;
    // One localized string from an 'mluc' tag; text holds the UTF-16 code units read big-endian,
    // and language and region are passed through unchanged.
    struct Record {
        uint16_t language, region;
        std::u16string text;
    };
    // Filled only when descKind is 'mluc'.
    std::vector<Record> v4Desc;
    // Records of the 'dscm' tag, empty when the profile has none.
    std::vector<Record> dscm;
};

namespace {

constexpr uint32_t kDescSig = 0x64657363;  // 'desc', tag and type
constexpr uint32_t kDscmSig = 0x6473636D;
constexpr uint32_t kMlucSig = 0x6D6C7563;
// Profile file signature expected at header offset 36.
constexpr uint32_t kAcsp = 0x61637370;

uint32_t be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// Cursor over one tag's bytes.
class Cursor {
public:
    // Callers pass 8 as pos to skip the 4-byte type signature and 4 reserved bytes.
    Cursor(const std::vector<uint8_t>& tag, size_t pos) : tag_(tag), pos_(pos) {}
    uint8_t u8() { return take(1)[0]; }
    uint16_t u16() { return be16(take(2)); }
    uint32_t u32() { return be32(take(4)); }
    // Returns a pointer into the tag and advances; throws when fewer than n bytes remain. n is
    // 64-bit so a 32-bit count read from the file is compared without truncation.
    const uint8_t* take(uint64_t n) {
        if (n > tag_.size() - pos_) throw std::logic_error("Do not have enough bytes");
        const uint8_t* p = tag_.data() + pos_;
        pos_ += static_cast<size_t>(n);
        return p;
    }

private:
    const std::vector<uint8_t>& tag_;
    size_t pos_;
};

// Parses a textDescription tag: ASCII count and bytes, Unicode language and count, UTF-16 text,
// then ScriptCode code, count and bytes. Only the ASCII text is kept.
std::string parseTextDescription(const std::vector<uint8_t>& tag) {
    if (tag.size() < 8) throw std::logic_error("Invalid data");
    Cursor c(tag, 8);
    uint32_t asciiCount = c.u32();
    const uint8_t* ascii = c.take(asciiCount);
    std::string text(reinterpret_cast<const char*>(ascii), asciiCount);
    // Cuts the text at its first NUL, so a count of 6 for "Hello\0" yields "Hello".
    text.resize(std::strlen(text.c_str()));
    c.u32();  // Unicode language
    // A nonzero Unicode count means UTF-16 text follows; it is skipped one unit at a time up to
    // and including the first zero unit rather than by the count.
    if (c.u32() != 0)
        while (c.u16() != 0) {
        }
    c.u16();  // ScriptCode code
    uint8_t scriptCount = c.u8();
    // ScriptCode bytes are only skipped, but the call still throws if they are not all present.
    c.take(scriptCount);
    return text;
}

// Parses a multiLocalizedUnicode tag: a record count, a record size, then 12-byte records of
// language, region, byte length and byte offset measured from the tag start.
std::vector<IccProfSummary::Record> parseMluc(const std::vector<uint8_t>& tag) {
    if (tag.size() < 8) throw std::logic_error("Invalid data");
    Cursor c(tag, 8);
    uint32_t count = c.u32();
    uint32_t recordSize = c.u32();
    if (count == 0 && recordSize != 12) throw std::logic_error("Invalid record");
    std::vector<IccProfSummary::Record> records;
    for (uint32_t i = 0; i < count; ++i) {
        IccProfSummary::Record rec{};
        rec.language = c.u16();
        rec.region = c.u16();
        uint64_t length = c.u32();
        uint64_t offset = c.u32();
        // The sum is 64-bit so it cannot wrap. A record whose text lies outside the tag is kept
        // with empty text. Length is in bytes, so 10 bytes give 5 units and an odd final byte is
        // dropped.
        if (offset + length <= tag.size()) {
            const uint8_t* p = tag.data() + offset;
            rec.text.resize(static_cast<size_t>(length / 2));
            for (size_t k = 0; k < rec.text.size(); ++k) rec.text[k] = static_cast<char16_t>(be16(p + 2 * k));
        }
        records.push_back(std::move(rec));
    }
    return records;
}

// Closes the file on every path out of create's lambda, including thrown exceptions.
struct File {
    std::FILE* f = nullptr;
    ~File() {
        if (f) std::fclose(f);
    }
};

// Reads `size` bytes at `offset`, checked against the file's length before allocating.
bool readTagBytes(std::FILE* f, uint64_t fileLength, uint32_t offset, uint32_t size, std::vector<uint8_t>& out) {
    // Summed in 64 bits, so offset 0xFFFFFFF0 plus size 0x20 cannot wrap below the file length and
    // pass.
    if (uint64_t(offset) + size > fileLength) return false;
    if (std::fseek(f, static_cast<long>(offset), SEEK_SET) != 0) return false;
    out.resize(size);
    return std::fread(out.data(), 1, size, f) == size;
}

// Decodes the 128-byte header, all big-endian, at the fixed ICC field offsets.
IccProfSummaryHeader decodeHeader(const uint8_t* h) {
    IccProfSummaryHeader r{};
    r.size = be32(h);
    r.cmm = be32(h + 4);
    r.version = be32(h + 8);
    r.deviceClass = be32(h + 12);
    r.colorSpace = be32(h + 16);
    r.pcs = be32(h + 20);
    r.year = be16(h + 24);
    r.month = be16(h + 26);
    r.day = be16(h + 28);
    r.hours = be16(h + 30);
    r.minutes = be16(h + 32);
    r.seconds = be16(h + 34);
    r.magic = be32(h + 36);
    r.platform = be32(h + 40);
    r.flags = be32(h + 44);
    r.manufacturer = be32(h + 48);
    r.model = be32(h + 52);
    r.attributes[0] = be32(h + 56);
    r.attributes[1] = be32(h + 60);
    r.renderingIntent = be32(h + 64);
    double* ill[] = {&r.illuminantX, &r.illuminantY, &r.illuminantZ};
    for (int i = 0; i < 3; ++i) {
        // Each illuminant component is s15Fixed16: a signed 16-bit integer part plus a 16-bit
        // fraction, so bytes 00 01 80 00 give 1 + 32768/65536 = 1.5.
        const uint8_t* p = h + 68 + 4 * i;
        *ill[i] = static_cast<int16_t>(be16(p)) + be16(p + 2) / 65536.0;
    }
    r.creator = be32(h + 80);
    std::memcpy(r.profileID, h + 84, 16);
    std::memcpy(r.reserved, h + 100, 28);
    return r;
}

IccProfError create(const char* path, IccProfSummary** summary) {
    if (!path || !summary) return IccProfErrorFailed;
    // Exceptions from the parsers leave the lambda and reach iccprof::guard.
    return iccprof::guard([&] {
        File file;
        file.f = std::fopen(path, "rb");
        if (!file.f) return IccProfErrorFailed;
        if (std::fseek(file.f, 0, SEEK_END) != 0) return IccProfErrorFailed;
        // The file length bounds every later tag read in readTagBytes.
        long end = std::ftell(file.f);
        if (end < 0 || std::fseek(file.f, 0, SEEK_SET) != 0) return IccProfErrorFailed;
        uint64_t fileLength = static_cast<uint64_t>(end);

        auto s = std::make_unique<IccProfSummary>();
        // 128 header bytes plus the 4-byte tag count that begins the tag table.
        uint8_t head[132];
        if (std::fread(head, 1, sizeof head, file.f) != sizeof head) return IccProfErrorFailed;
        s->header = decodeHeader(head);
        if (s->header.magic != kAcsp) return IccProfErrorFailed;
        uint32_t count = be32(head + 128);
        bool haveDesc = false, haveDscm = false;
        IccProfSummaryTagInfo desc{}, dscm{};
        // Entries are read in sequence right after the count; a later duplicate 'desc' or 'dscm'
        // entry replaces the earlier one, though every entry stays in tags.
        for (uint32_t i = 0; i < count; ++i) {
            uint8_t e[12];
            if (std::fread(e, 1, sizeof e, file.f) != sizeof e) return IccProfErrorFailed;
            IccProfSummaryTagInfo info{be32(e), be32(e + 4), be32(e + 8)};
            s->tags.push_back(info);
            if (info.signature == kDescSig) {
                desc = info;
                haveDesc = true;
            } else if (info.signature == kDscmSig) {
                dscm = info;
                haveDscm = true;
            }
        }
        // Tags under 8 bytes are skipped because the type signature is read from the first 4
        // bytes; a 'desc' of any other type fails the whole create.
        if (haveDesc && desc.size >= 8) {
            std::vector<uint8_t> tag;
            if (!readTagBytes(file.f, fileLength, desc.offset, desc.size, tag)) return IccProfErrorFailed;
            uint32_t type = be32(tag.data());
            if (type == kDescSig) {
                s->v2Desc = parseTextDescription(tag);
            } else if (type == kMlucSig) {
                s->v4Desc = parseMluc(tag);
            } else {
                return IccProfErrorFailed;
            }
            s->descKind = type;
        }
        // A 'dscm' entry with offset 0 is ignored, as is one under 8 bytes.
        if (haveDscm && dscm.size >= 8 && dscm.offset != 0) {
            std::vector<uint8_t> tag;
            if (!readTagBytes(file.f, fileLength, dscm.offset, dscm.size, tag)) return IccProfErrorFailed;
            if (be32(tag.data()) != kMlucSig) return IccProfErrorFailed;
            s->dscm = parseMluc(tag);
        }
        *summary = s.release();
        // The summary reaches the caller only here; on any earlier return the unique_ptr frees it.
        return IccProfNoError;
    });
}

// Shared by the V4 desc and dscm getters: range-checks index, fills the optional language and
// region outputs, converts the UTF-16 to UTF-8 and truncates at the first NUL. With a null length
// only language and region are returned.
IccProfError deliverRecord(const std::vector<IccProfSummary::Record>& list, unsigned index, uint16_t* language,
                           uint16_t* region, char* buffer, unsigned* length) {
    if (index >= list.size()) return IccProfErrorIndexOutOfRange;
    const auto& rec = list[index];
    if (language) *language = rec.language;
    if (region) *region = rec.region;
    std::string text = iccprof::codec::utf16ToUtf8(rec.text);
    text.resize(std::strlen(text.c_str()));
    if (!length) return IccProfNoError;
    return iccprof::deliverText(text, buffer, length);
}

}  // namespace

extern "C" {

IccProfError IccProfSummaryCreate(const char* path, IccProfSummary** summary) { return create(path, summary); }
// Same as IccProfSummaryCreate; both hand the path to fopen unchanged.
IccProfError IccProfSummaryCreateUTF8(const char* path, IccProfSummary** summary) { return create(path, summary); }

// Deleting a null summary does nothing.
void IccProfSummaryRelease(IccProfSummary* summary) { delete summary; }

// Returns a copy of the header; summary must come from a successful create.
IccProfSummaryHeader IccProfSummaryGetHeader(IccProfSummary* summary) { return summary->header; }

// With null entries, *count receives the number of tags; otherwise *count must be at least that
// number or IccProfErrorBufferTooSmall is returned, and *count is not updated on success.
IccProfError IccProfSummaryGetTagInfo(IccProfSummary* summary, IccProfSummaryTagInfo* entries, unsigned* count) {
    if (!count) return IccProfErrorFailed;
    if (!entries) {
        *count = static_cast<unsigned>(summary->tags.size());
        return IccProfNoError;
    }
    if (*count < summary->tags.size()) return IccProfErrorBufferTooSmall;
    if (!summary->tags.empty())
        std::memcpy(entries, summary->tags.data(), summary->tags.size() * sizeof(IccProfSummaryTagInfo));
    return IccProfNoError;
}

const char* IccProfSummaryGetV2Desc(IccProfSummary* summary) {
    // Null unless 'desc' was a textDescription; the pointer stays valid until the summary is
    // released.
    return summary->descKind == kDescSig ? summary->v2Desc.c_str() : nullptr;
}

unsigned IccProfSummaryGetV4DescNum(IccProfSummary* summary) {
    return summary->descKind == kMlucSig ? static_cast<unsigned>(summary->v4Desc.size()) : 0;
}

IccProfError IccProfSummaryGetV4DescByIndex(IccProfSummary* summary, unsigned index, uint16_t* language,
                                            uint16_t* region, char* buffer, unsigned* length) {
    // Returns IccProfErrorFailed, not out of range, when 'desc' was absent or of the v2 type.
    if (summary->descKind != kMlucSig) return IccProfErrorFailed;
    return deliverRecord(summary->v4Desc, index, language, region, buffer, length);
}

IccProfError IccProfSummaryGetV4DescByIndexUTF8(IccProfSummary* summary, unsigned index, uint16_t* language,
                                                uint16_t* region, char* buffer, unsigned* length) {
    return IccProfSummaryGetV4DescByIndex(summary, index, language, region, buffer, length);
}

// Not gated by descKind; zero when the tag was absent.
unsigned IccProfSummaryGetDscmNum(IccProfSummary* summary) { return static_cast<unsigned>(summary->dscm.size()); }

IccProfError IccProfSummaryGetDscmByIndex(IccProfSummary* summary, unsigned index, uint16_t* language,
                                          uint16_t* region, char* buffer, unsigned* length) {
    return deliverRecord(summary->dscm, index, language, region, buffer, length);
}

IccProfError IccProfSummaryGetDscmByIndexUTF8(IccProfSummary* summary, unsigned index, uint16_t* language,
                                              uint16_t* region, char* buffer, unsigned* length) {
    // Identical to IccProfSummaryGetDscmByIndex.
    return deliverRecord(summary->dscm, index, language, region, buffer, length);
}

}  // extern "C"
