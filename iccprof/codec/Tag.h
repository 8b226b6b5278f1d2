#pragma once
// Tag objects: one class per tag type the library edits, and a raw class that keeps every
// other type byte for byte.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Bytes.h"
#include "Header.h"

namespace iccprof::codec {

namespace type {
constexpr uint32_t kCurve = sig("curv");
constexpr uint32_t kPara = sig("para");
constexpr uint32_t kXyz = sig("XYZ ");
constexpr uint32_t kS15Array = sig("sf32");
constexpr uint32_t kText = sig("text");
constexpr uint32_t kTextDesc = sig("desc");
constexpr uint32_t kMluc = sig("mluc");
constexpr uint32_t kLut8 = sig("mft1");
constexpr uint32_t kLut16 = sig("mft2");
constexpr uint32_t kLutAtoB = sig("mAB ");
constexpr uint32_t kLutBtoA = sig("mBA ");
constexpr uint32_t kVcgt = sig("vcgt");
}  // namespace type

class Tag {
public:
    explicit Tag(uint32_t typeSig) : type_(typeSig) {}
    virtual ~Tag() = default;
    Tag(const Tag&) = default;
    Tag& operator=(const Tag&) = delete;

    uint32_t type() const { return type_; }

    // Appends the whole tag, type signature first. A tag read from a file and not changed
    // since is written back exactly as it was read. False when the content cannot be encoded.
    bool write(Writer& w) const;

    // Marks the content as changed, so the next write encodes it anew. A raw tag has nothing
    // to encode and keeps its bytes.
    void touch() {
        load();
        if (reencodable()) source_.reset();
    }
    // The bytes this tag was read from: `size` bytes at `offset` of a buffer the profile's tags share.
    void keepSource(std::shared_ptr<const std::vector<uint8_t>> buffer, size_t offset, size_t size) {
        source_ = std::move(buffer);
        sourceOffset_ = offset;
        sourceSize_ = size;
    }
    bool hasSource() const { return source_ != nullptr; }

    // A tag read from a file holds only its bytes until its content is first used: `load`
    // decodes them then (once). `check` at reading has already refused every content that
    // `decode` would refuse, so loading fails only when memory runs out.
    void load() {
        if (!pending_) return;
        Reader r(source_->data() + sourceOffset_, sourceSize_);
        r.u32();
        decode(r);
        pending_ = false;
    }
    bool loaded() const { return !pending_; }
    void deferDecoding() { pending_ = source_ != nullptr; }

    virtual std::unique_ptr<Tag> clone() const = 0;
    // False for a class that can only write back the bytes it was read from.
    virtual bool reencodable() const { return true; }
    // Reads the content from a reader over the tag's bytes, positioned after the type word.
    virtual void decode(Reader& r) = 0;
    // Throws ParseError exactly where `decode` over the same bytes would, converting and
    // allocating nothing.
    virtual void check(Reader& r) const = 0;

protected:
    virtual bool encode(Writer& w) const = 0;
    // Type signature and reserved word.
    void writeStart(Writer& w) const {
        w.u32(type_);
        w.u32(0);
    }

private:
    uint32_t type_;
    std::shared_ptr<const std::vector<uint8_t>> source_;
    size_t sourceOffset_ = 0;
    size_t sourceSize_ = 0;
    bool pending_ = false;
};

// Any type the library does not model, written back exactly as it was read.
class RawTag : public Tag {
public:
    explicit RawTag(uint32_t typeSig) : Tag(typeSig) {}
    std::unique_ptr<Tag> clone() const override { return std::make_unique<RawTag>(*this); }
    bool reencodable() const override { return false; }
    void decode(Reader& r) override;
    void check(Reader& r) const override;

protected:
    bool encode(Writer& w) const override;
};

class XyzTag : public Tag {
public:
    XyzTag() : Tag(type::kXyz) {}
    std::vector<std::array<int32_t, 3>> values;
    std::unique_ptr<Tag> clone() const override { return std::make_unique<XyzTag>(*this); }
    void decode(Reader& r) override;
    void check(Reader& r) const override;

protected:
    bool encode(Writer& w) const override;
};

class S15ArrayTag : public Tag {
public:
    S15ArrayTag() : Tag(type::kS15Array) {}
    std::vector<int32_t> values;
    std::unique_ptr<Tag> clone() const override { return std::make_unique<S15ArrayTag>(*this); }
    void decode(Reader& r) override;
    void check(Reader& r) const override;

protected:
    bool encode(Writer& w) const override;
};

// textType: one ASCII string.
class TextTag : public Tag {
public:
    TextTag() : Tag(type::kText) {}
    std::string text;
    std::unique_ptr<Tag> clone() const override { return std::make_unique<TextTag>(*this); }
    void decode(Reader& r) override;
    void check(Reader& r) const override;

protected:
    bool encode(Writer& w) const override;
};

// textDescriptionType: ASCII text, a Unicode part and a ScriptCode part.
class TextDescriptionTag : public Tag {
public:
    TextDescriptionTag() : Tag(type::kTextDesc) {}
    std::string ascii;
    uint32_t unicodeLanguage = 0;
    std::vector<uint16_t> unicode;  // code units as stored, terminator included
    uint16_t scriptCode = 0;
    uint8_t scriptCount = 0;
    std::array<uint8_t, 67> script{};
    std::unique_ptr<Tag> clone() const override { return std::make_unique<TextDescriptionTag>(*this); }
    void decode(Reader& r) override;
    void check(Reader& r) const override;

protected:
    bool encode(Writer& w) const override;
};

struct LocalizedText {
    uint16_t language = 0;
    uint16_t region = 0;
    std::u16string text;  // no terminator
};

// multiLocalizedUnicodeType: records in list order.
class MlucTag : public Tag {
public:
    MlucTag() : Tag(type::kMluc) {}
    std::vector<LocalizedText> records;
    LocalizedText* find(uint16_t language, uint16_t region);
    std::unique_ptr<Tag> clone() const override { return std::make_unique<MlucTag>(*this); }
    void decode(Reader& r) override;
    void check(Reader& r) const override;

protected:
    bool encode(Writer& w) const override;
};

// curveType: no entry is the identity, one entry a gamma (held as gamma x 256 / 65535),
// more entries a table of values in [0, 1].
class CurveTag : public Tag {
public:
    CurveTag() : Tag(type::kCurve) {}
    // The entries as values in [0, 1] (a file's entry n is n / 65535). Entries read from a file
    // are converted on first use, so opening a profile costs no conversion.
    const std::vector<float>& entries() const {
        if (pending_) {
            entries_.resize(raw_.size() / 2);
            for (size_t i = 0; i < entries_.size(); ++i)
                entries_[i] = static_cast<float>(static_cast<uint16_t>((raw_[2 * i] << 8) | raw_[2 * i + 1])) / 65535.0f;
            raw_.clear();
            raw_.shrink_to_fit();
            pending_ = false;
        }
        return entries_;
    }
    size_t count() const { return pending_ ? raw_.size() / 2 : entries_.size(); }
    void setEntries(std::vector<float> e) {
        entries_ = std::move(e);
        raw_.clear();
        pending_ = false;
    }
    void setGamma(double gamma) { setEntries({static_cast<float>(gamma * 256.0 / 65535.0)}); }
    double gamma() const { return static_cast<double>(entries().at(0)) * 65535.0 / 256.0; }
    std::unique_ptr<Tag> clone() const override { return std::make_unique<CurveTag>(*this); }
    void decode(Reader& r) override;
    void check(Reader& r) const override;

protected:
    bool encode(Writer& w) const override;

private:
    mutable std::vector<float> entries_;
    mutable std::vector<uint8_t> raw_;  // big-endian entries as read
    mutable bool pending_ = false;
};

// parametricCurveType: function type 0 to 4 with 1, 3, 4, 5 or 7 s15Fixed16 parameters.
class ParaTag : public Tag {
public:
    ParaTag() : Tag(type::kPara) {}
    uint16_t functionType = 0;
    uint16_t reserved2 = 0;
    std::vector<int32_t> params;
    // Parameter count of a function type, or -1 for an unknown type.
    static int paramCount(unsigned functionType);
    std::unique_ptr<Tag> clone() const override { return std::make_unique<ParaTag>(*this); }
    void decode(Reader& r) override;
    void check(Reader& r) const override;

protected:
    bool encode(Writer& w) const override;
};

// Video-card gamma, written by the library; a vcgt read from a file stays a RawTag.
class VcgtTag : public Tag {
public:
    VcgtTag() : Tag(type::kVcgt) {}
    uint32_t gammaType = 0;  // 0 table, 1 formula
    std::array<float, 9> formula{};
    uint16_t channels = 0;
    uint16_t entryCount = 0;
    uint16_t entrySize = 0;
    std::vector<uint64_t> table;  // channels x entryCount, channel after channel
    static std::shared_ptr<VcgtTag> linear();
    std::unique_ptr<Tag> clone() const override { return std::make_unique<VcgtTag>(*this); }
    void decode(Reader& r) override;
    void check(Reader& r) const override;

protected:
    bool encode(Writer& w) const override;
};

// Builds the tag object for the bytes of one tag (type signature first), its content checked
// and left to be decoded on first use (`Tag::load`); throws ParseError.
std::shared_ptr<Tag> readTag(const std::shared_ptr<const std::vector<uint8_t>>& buffer, size_t offset, size_t size);
std::shared_ptr<Tag> makeTag(uint32_t typeSig);

}  // namespace iccprof::codec
