// The codec on its own: fixed point, bounded reading, tag encodings, directory and sharing.
#include <openssl/evp.h>

#include <cmath>
#include <filesystem>

#include "Fixed.h"
#include "IccBytes.h"
#include "Lut.h"
#include "Profile.h"
#include "Tag.h"

using namespace iccprof::codec;
using icctest::Sig;

TEST(FixedPoint, DoubleToS15Fixed16) {
    struct Case {
        double in;
        int32_t out;
    } cases[] = {
        {0.5 / 65536, 1},                       // half rounds away from zero
        {-0.5 / 65536, -1},
        {-1.5 / 65536, -2},
        {1.0, 0x10000},
        {40000.0, 0x7FFF0000},                  // clamped to 32767
        {-40000.0, static_cast<int32_t>(0x80000000)},
        {0.9642, 0xF6D6},
        {0.8249, 0xD32D},
        {static_cast<double>(0.9642f), 0xF6D6},
    };
    // Streaming c.in names the failing input, since the loop runs every case through one EXPECT.
    for (const auto& c : cases) EXPECT_EQ(dToF(c.in), c.out) << c.in;
}

// fToD yields a float. Any 16-bit fraction over 65536 fits a float's 24-bit significand, so 0xF6D6
// and 0xD32D convert exactly and can be compared with ==.
TEST(FixedPoint, S15Fixed16ToNumberKeepsSinglePrecision) {
    EXPECT_EQ(static_cast<double>(fToD(0xF6D6)), 0.964202880859375);
    EXPECT_EQ(static_cast<double>(fToD(0xD32D)), 0.8249053955078125);
    // 1/3 is not exact in float: the result is the float nearest to n / 65536.
    EXPECT_EQ(fToD(0x5555), static_cast<float>(0x5555 / 65536.0));
    // unitTo16 clamps out-of-range input: anything below 0 gives 0 and anything above 1 gives
    // 65535.
    EXPECT_EQ(unitTo16(0.5f), 32768);
    EXPECT_EQ(unitTo16(-1.0f), 0);
    EXPECT_EQ(unitTo16(2.0f), 65535);
}

// The Reader is bounded to its 6 bytes. The failed second u32 at position 4 leaves the position
// where it was, which is why the following u16 still reads bytes 4 and 5. fits takes an absolute
// offset and length and must not overflow: 0xFFFFFFFF + 0xFFFFFFFF and 4 + UINT64_MAX are both
// refused. A zero-length span ending exactly at the end (6, 0) is accepted, while seeking to 7
// throws.
TEST(Reader, RefusesEveryReadPastItsSpan) {
    uint8_t data[6] = {1, 2, 3, 4, 5, 6};
    Reader r(data, sizeof data);
    EXPECT_EQ(r.u32(), 0x01020304u);
    EXPECT_THROW(r.u32(), ParseError);
    EXPECT_EQ(r.u16(), 0x0506);
    EXPECT_FALSE(r.fits(0xFFFFFFFFu, 0xFFFFFFFFu));
    EXPECT_FALSE(r.fits(4, UINT64_MAX));
    EXPECT_TRUE(r.fits(6, 0));
    EXPECT_THROW(r.seek(7), ParseError);
}

namespace {
// This uses EXPECT rather than ASSERT, so a failed write is reported but the buffer is still
// returned to the caller.
std::vector<uint8_t> encode(const Tag& t) {
    Writer w;
    EXPECT_TRUE(t.write(w));
    return w.buffer();
}
}  // namespace

// The desc size is 8 (type and reserved) + 4 (count) + 4 ("abc" and NUL) + 4 (Unicode language) +
// 4 (Unicode count) + 2 (ScriptCode code) + 1 (ScriptCode count) + 67 = 94.
TEST(TagEncoding, SizesAndLayouts) {
    TextDescriptionTag desc;
    desc.ascii = "abc";
    EXPECT_EQ(encode(desc).size(), 94u);  // ASCII, empty Unicode part, 67 ScriptCode bytes

    // 2.2 * 256 = 563.2, which truncates or rounds to 563 = 0x0233 = 563/256. The 14 bytes are 8
    // for type and reserved, 4 for the count of 1, and 2 for the value.
    CurveTag gamma;
    gamma.setGamma(2.2);
    auto g = encode(gamma);
    ASSERT_EQ(g.size(), 14u);  // no padding inside the tag
    EXPECT_EQ(icctest::Be16(g, 12), 0x0233);  // 2.19921875 as u8Fixed8

    // The mluc layout is a 16-byte header, then two 12-byte records, then the UTF-16 text: 2 chars
    // for "ab" and 1 char for "c", 6 bytes in all. Each record is language(2), region(2),
    // length(4), offset(4). That puts the first record's offset field at 16 + 8 = 24 and the
    // second's at 36. The texts start at 16 + 24 = 40, and "ab" takes 4 bytes, so "c" starts at
    // 44.
    MlucTag m;
    m.records = {{0x656E, 0x5553, u"ab"}, {0x6465, 0x4445, u"c"}};
    auto mb = encode(m);
    EXPECT_EQ(mb.size(), 16u + 24u + 6u);
    EXPECT_EQ(icctest::Be32(mb, 12), 12u);
    EXPECT_EQ(icctest::Be32(mb, 24), 40u);   // first text right after the records
    EXPECT_EQ(icctest::Be32(mb, 36), 44u);   // second text follows, no sharing

    // 1554 - 18 = 1536 = 3 * 256 * 2, so after 18 leading bytes the table holds three ramps of 256
    // two-byte entries. Entry 1 is 0x0101 = 257, and entry 255 is 255 * 257 = 0xFFFF.
    auto v = VcgtTag::linear();
    auto vb = encode(*v);
    ASSERT_EQ(vb.size(), 1554u);
    EXPECT_EQ(icctest::Be16(vb, 18 + 2), 0x0101);
    EXPECT_EQ(icctest::Be16(vb, vb.size() - 2), 0xFFFF);
}

// Each unencodable tag makes write return false instead of emitting bytes. A profile holding such
// a tag fails serialise as a whole.
TEST(TagEncoding, UnencodableContentFailsTheWrite) {
    ParaTag p;
    p.functionType = 9;
    Writer w;
    EXPECT_FALSE(p.write(w));
    VcgtTag v;
    v.channels = 3;
    v.entryCount = 256;
    v.entrySize = 2;  // table left empty: never read outside it
    EXPECT_FALSE(v.write(w));
    Profile prof;
    prof.header.init(0);
    // make_shared<ParaTag>(p) copies p, function type 9 included, into the profile.
    prof.attach(Sig("rTRC"), std::make_shared<ParaTag>(p));
    Profile::Image image;
    EXPECT_FALSE(prof.serialise(image));
}

// The case offsets come from MakeProfileFile's layout. Byte 36 is the magic, 128 the tag count,
// and the first directory entry starts at 132, so its offset is at 136 and its size at 140. For
// "tag count past the end", 0x40000000 * 12 = 0x300000000, which is 0 in 32 bits; the check has to
// widen before multiplying.
TEST(ProfileRead, BrokenFilesFail) {
    using icctest::Bytes;
    auto good = icctest::MakeProfileFile({{Sig("wtpt"), icctest::XyzTagBytes(1, 2, 3)}});
    Profile ok;
    ASSERT_TRUE(ok.read(good.data(), good.size()));

    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
    } cases[] = {
        {"magic", 36, 0},
        {"tag offset below the header", 136, 100},
        {"tag size 0", 140, 0},
        {"tag past the end", 140, 1000},
        {"offset plus size wraps in 32 bits", 136, 0xFFFFFFF0u},
        {"tag count past the end", 128, 0x40000000u},
    };
    for (const auto& c : cases) {
        Bytes f{good};
        f.put32(c.at, c.value);
        Profile p;
        // The header is initialised before the failed read, so the magic check shows that a failed
        // read resets the header rather than leaving earlier state.
        p.header.init(0);
        EXPECT_FALSE(p.read(f.b.data(), f.b.size())) << c.what;
        EXPECT_EQ(p.header.magic, 0u) << c.what;  // emptied
        EXPECT_TRUE(p.entries.empty()) << c.what;
    }
    Profile shortFile;
    // 131 bytes stops one byte short of the 4-byte tag count at 128.
    EXPECT_FALSE(shortFile.read(good.data(), 131));
}

// Every body is stored under the signature "desc". The decoder is chosen from the type field
// inside the bytes, so mluc, curv and para bodies are checked too. Two bodies are too short for
// their own counts: the curve claims 1000 entries but holds one u16, and the mluc text at offset
// 1000 lies outside its tag.
TEST(ProfileRead, MalformedModelledTagsFail) {
    using icctest::Bytes;
    struct Case {
        const char* what;
        std::vector<uint8_t> tag;
    } cases[] = {
        {"mluc record size 16", icctest::MlucTag({{0x656E, 0x5553, u"x"}}, 16)},
        {"mluc text outside the tag", Bytes{}.u32(Sig("mluc")).u32(0).u32(1).u32(12).u32(0x656E5553).u32(4).u32(1000).b},
        {"curve count past the tag", Bytes{}.u32(Sig("curv")).u32(0).u32(1000).u16(0).b},
        {"para of function type 7", Bytes{}.u32(Sig("para")).u32(0).u16(7).u16(0).u32(0).b},
        {"desc ASCII count past the tag", Bytes{}.u32(Sig("desc")).u32(0).u32(0xFFFFFFFFu).b},
    };
    for (const auto& c : cases) {
        auto file = icctest::MakeProfileFile({{Sig("desc"), c.tag}});
        Profile p;
        EXPECT_FALSE(p.read(file.data(), file.size())) << c.what;
    }
}

TEST(ProfileWrite, SharedTagsStaySharedAndUnknownTagsPassThrough) {
    using icctest::Bytes;
    auto curve = Bytes{}.u32(Sig("curv")).u32(0).u32(1).u16(0x0233).b;  // 14 bytes
    auto unknown = Bytes{}.u32(Sig("zzzz")).u32(0xDEADBEEF).u8(7).b;   // 9 bytes
    auto file = icctest::MakeProfileFile({{Sig("rTRC"), curve}, {Sig("zzzz"), unknown}});
    Bytes f{file};
    // point gTRC at rTRC's bytes: a directory of three entries, two of them shared
    Bytes shared;
    // The 128-byte header is copied from the built file, then the new directory is written by
    // hand. It holds 3 entries of 12 bytes, so the first tag sits at 132 + 36.
    shared.add(std::vector<uint8_t>(file.begin(), file.begin() + 128)).u32(3);
    uint32_t base = 132 + 36;
    shared.u32(Sig("rTRC")).u32(base).u32(14).u32(Sig("gTRC")).u32(base).u32(14);
    shared.u32(Sig("zzzz")).u32(base + 16).u32(9);
    shared.add(curve).zeros(2).add(unknown);

    Profile p;
    ASSERT_TRUE(p.read(shared.b.data(), shared.b.size()));
    ASSERT_EQ(p.entries.size(), 3u);
    // Entries with the same offset are decoded once and hold the same tag object.
    EXPECT_EQ(p.entries[0].tag, p.entries[1].tag);
    EXPECT_EQ(p.entries[2].tag->type(), Sig("zzzz"));

    Profile::Image image;
    ASSERT_TRUE(p.serialise(image));
    // Shared entries are placed once in the image, so both get the same offset and size pair.
    EXPECT_EQ(image.placed[0], image.placed[1]);
    EXPECT_EQ(image.bytes.size() % 4, 0u);
    EXPECT_EQ(icctest::Be32(image.bytes, 0), image.bytes.size());
    auto [off, size] = image.placed[2];
    ASSERT_EQ(size, 9u);
    EXPECT_TRUE(std::equal(unknown.begin(), unknown.end(), image.bytes.begin() + off));
    // Offsets and sizes change only when the image is taken over.
    EXPECT_EQ(p.entries[2].offset, base + 16);
    p.commit(image);
    EXPECT_EQ(p.entries[2].offset, off);
    EXPECT_EQ(p.header.size, image.bytes.size());
}

// The MD5 is written only when the header already holds a nonzero ID. It is taken over the image
// with the flags (44..47), rendering intent (64..67) and ID (84..99) zeroed. Flags and intent are
// set nonzero here so that leaving them in the digest would give a different sum.
TEST(ProfileWrite, ProfileIdIsRecomputedOnlyWhenPresent) {
    Profile p;
    p.header.init(0);
    auto xyz = std::make_shared<XyzTag>();
    xyz->values.push_back({1, 2, 3});
    p.attach(Sig("wtpt"), xyz);
    Profile::Image none;
    ASSERT_TRUE(p.serialise(none));
    EXPECT_TRUE(std::all_of(none.bytes.begin() + 84, none.bytes.begin() + 100, [](uint8_t b) { return b == 0; }));

    p.header.id[0] = 1;  // a stale ID
    p.header.flags = 3;
    p.header.intent = 1;
    Profile::Image with;
    ASSERT_TRUE(p.serialise(with));
    std::vector<uint8_t> zeroed = with.bytes;
    std::fill(zeroed.begin() + 44, zeroed.begin() + 48, 0);
    std::fill(zeroed.begin() + 64, zeroed.begin() + 68, 0);
    std::fill(zeroed.begin() + 84, zeroed.begin() + 100, 0);
    unsigned char md[16];
    unsigned len = 0;
    // EVP_Digest returns 1 on success and writes 16 bytes for MD5.
    ASSERT_EQ(EVP_Digest(zeroed.data(), zeroed.size(), md, &len, EVP_md5(), nullptr), 1);
    EXPECT_TRUE(std::equal(md, md + 16, with.bytes.begin() + 84));
}

// attach refuses a signature already present. replace drops the old entry and appends the new one
// at the end, which is why rXYZ ends up after gXYZ. remove of an absent signature changes nothing.
TEST(ProfileDirectory, AttachRemoveAndReplace) {
    Profile p;
    auto a = std::make_shared<XyzTag>();
    EXPECT_TRUE(p.attach(Sig("rXYZ"), a));
    EXPECT_FALSE(p.attach(Sig("rXYZ"), a));  // one entry per signature
    EXPECT_TRUE(p.attach(Sig("gXYZ"), std::make_shared<XyzTag>()));
    EXPECT_TRUE(p.replace(Sig("rXYZ"), std::make_shared<XyzTag>()));
    ASSERT_EQ(p.entries.size(), 2u);
    EXPECT_EQ(p.entries[0].signature, Sig("gXYZ"));
    EXPECT_EQ(p.entries[1].signature, Sig("rXYZ"));
    p.remove(Sig("none"));
    EXPECT_EQ(p.entries.size(), 2u);
}

namespace {

// The reading as it was when every tag was decoded at opening: the same directory rules, each
// tag's content decoded there and then. The reference for the deferred decoding.
bool ReadDecodingEverything(const std::vector<uint8_t>& bytes, Profile& out) {
    // ParseError and any other std::exception thrown while decoding turn into a false return,
    // matching read's boolean result.
    try {
        // A shared copy of the bytes is kept so each tag can hold its source span after the
        // caller's vector is gone.
        auto source = std::make_shared<const std::vector<uint8_t>>(bytes);
        Reader r(bytes.data(), bytes.size());
        Header h;
        h.read(r);
        if (h.magic != kMagic) return false;
        uint32_t count = r.u32();
        // Widening count before multiplying by 12 keeps a huge count from wrapping into a small
        // length.
        if (!r.fits(r.pos(), uint64_t(count) * 12)) return false;
        std::vector<Entry> list(count);
        for (auto& e : list) {
            e.signature = r.u32();
            e.offset = r.u32();
            e.size = r.u32();
        }
        for (size_t i = 0; i < list.size(); ++i) {
            Entry& e = list[i];
            // The entry already holds a tag assigned by an earlier entry with the same offset, so
            // it is neither checked nor decoded again.
            if (e.tag) continue;
            if (e.offset < kHeaderSize || e.size == 0 || !r.fits(e.offset, e.size)) return false;
            // The tag's Reader spans only its directory size, so a cut size makes decoding throw
            // instead of reading on into later bytes.
            Reader t(bytes.data() + e.offset, e.size);
            e.tag = makeTag(t.u32());
            e.tag->decode(t);
            e.tag->keepSource(source, e.offset, e.size);
            // Sharing is detected by offset alone; a later entry with the same offset but another
            // size still receives this tag.
            for (size_t j = i + 1; j < list.size(); ++j)
                if (list[j].offset == e.offset) list[j].tag = e.tag;
        }
        out.header = h;
        out.entries = std::move(list);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Every tag encoded anew from its content (raw tags keep their bytes).
std::optional<std::vector<uint8_t>> Reencoded(Profile& p) {
    for (auto& e : p.entries) e.tag->touch();
    Profile::Image image;
    // A failed serialise gives std::nullopt, so two profiles that both fail to encode compare
    // equal.
    if (!p.serialise(image)) return std::nullopt;
    return image.bytes;
}

std::shared_ptr<Tag> Curve(std::vector<float> entries) {
    auto c = std::make_shared<CurveTag>();
    c->setEntries(std::move(entries));
    return c;
}
std::shared_ptr<Tag> Para(uint16_t function) {
    auto p = std::make_shared<ParaTag>();
    p->functionType = function;
    // Each parameter is 0x10000, which is 1.0 in s15Fixed16, and the parameter count follows the
    // function type.
    p->params.assign(static_cast<size_t>(ParaTag::paramCount(function)), 0x10000);
    return p;
}

// Profiles with every modelled type, LUT tags of the four forms among them.
std::vector<uint8_t> ModelledTagsProfile() {
    Profile p;
    p.header.init(0);
    auto desc = std::make_shared<TextDescriptionTag>();
    desc->ascii = "Display";
    desc->unicode = {'D', 'i', 0};
    p.attach(Sig("desc"), desc);
    auto mluc = std::make_shared<MlucTag>();
    mluc->records = {{0x656E, 0x5553, u"Copyright"}, {0x6465, 0x4445, u"Urheber"}};
    p.attach(Sig("cprt"), mluc);
    auto xyz = std::make_shared<XyzTag>();
    xyz->values = {{1, 2, 3}};
    p.attach(Sig("wtpt"), xyz);
    auto text = std::make_shared<TextTag>();
    text->text = "text";
    p.attach(Sig("targ"), text);
    auto chad = std::make_shared<S15ArrayTag>();
    chad->values.assign(9, 0x10000);
    p.attach(Sig("chad"), chad);
    p.attach(Sig("rTRC"), Curve({0.0f, 0.25f, 1.0f}));
    p.attach(Sig("gTRC"), Para(3));
    for (uint32_t type : {type::kLut8, type::kLut16, type::kLutAtoB, type::kLutBtoA}) {
        auto lut = std::make_shared<LutTag>(type);
        lut->inputs = 2;
        lut->outputs = 3;
        const bool lutType = lut->isLutType();
        // Curves in the lut8 form are given 256 entries; the other three forms get 4-entry curves.
        const size_t entries = type == type::kLut8 ? 256 : 4;
        // When para is set, the first curve of a set is parametric (type 4) and the rest are
        // sampled, so the AtoB and BtoA forms carry both curve kinds.
        auto set = [&](size_t n, bool para) {
            LutTag::CurveSet s;
            for (size_t i = 0; i < n; ++i)
                s.push_back(para && i == 0 ? Para(4) : Curve(std::vector<float>(entries, 0.5f)));
            return s;
        };
        lut->b = set(lut->sizeMB(), !lutType);
        lut->a = set(lut->sizeA(), !lutType);
        if (!lutType) lut->m = set(lut->sizeMB(), true);
        lut->matrix = LutTag::identityMatrix();
        Clut clut;
        EXPECT_TRUE(clut.shape({3, 3}, 3, 2, true));
        lut->clut = clut;
        const uint32_t sigs[] = {Sig("A2B0"), Sig("A2B1"), Sig("A2B2"), Sig("B2A0")};
        // Seven tags are attached before this loop, so entries.size() - 7 runs 0, 1, 2, 3 over the
        // four LUT forms.
        p.attach(sigs[p.entries.size() - 7], lut);
    }
    Profile::Image image;
    EXPECT_TRUE(p.serialise(image));
    return image.bytes;
}

}  // namespace

// Reading checks every tag and decodes it only when it is found: over cut and overwritten tags
// of real profiles it accepts exactly the files that decoding every tag at once accepts, and a
// tag decoded late holds the content decoded at once.
TEST(ProfileRead, DeferredDecodingAcceptsWhatDecodingAtOnceAccepts) {
    std::vector<std::vector<uint8_t>> seeds = {ModelledTagsProfile()};
    std::error_code ec;
    // The error_code overload keeps a missing directory from throwing; the test then runs on the
    // modelled profile alone.
    for (const auto& f : std::filesystem::directory_iterator("/usr/share/color/icc", ec)) {
        auto ext = f.path().extension().string();
        if ((ext == ".icc" || ext == ".ICM") && f.file_size() < 16384) seeds.push_back(icctest::ReadFile(f.path()));
    }
    size_t variants = 0, accepted = 0;
    // Both readers must agree on accepting the bytes. When they accept, every deferred tag must
    // load without throwing, and both profiles must re-encode to the same bytes.
    auto compare = [&](const std::vector<uint8_t>& bytes, const std::string& what) {
        ++variants;
        Profile deferred, atOnce;
        const bool ok = deferred.read(bytes.data(), bytes.size());
        ASSERT_EQ(ok, ReadDecodingEverything(bytes, atOnce)) << what;
        if (!ok) return;
        ++accepted;
        for (auto& e : deferred.entries) ASSERT_NO_THROW(e.tag->load()) << what;
        ASSERT_EQ(Reencoded(deferred), Reencoded(atOnce)) << what;
    };
    for (size_t s = 0; s < seeds.size(); ++s) {
        const auto& seed = seeds[s];
        // Each seed must hold at least the 128-byte header and the 4-byte tag count read at 128.
        ASSERT_GE(seed.size(), 132u);
        const uint32_t count = icctest::Be32(seed, 128);
        for (uint32_t i = 0; i < count; ++i) {
            const size_t at = 132 + 12 * size_t(i);
            const uint32_t offset = icctest::Be32(seed, at + 4), size = icctest::Be32(seed, at + 8);
            const std::string tag = "seed " + std::to_string(s) + " tag " + std::to_string(i);
            // The directory size cut short, near its start, near its end and in between.
            for (uint32_t cut = 1; cut < size; cut += cut < 24 || size - cut < 24 ? 1 : std::max(1u, size / 29)) {
                icctest::Bytes b{seed};
                b.put32(at + 8, cut);
                compare(b.b, tag + " cut to " + std::to_string(cut));
            }
            // The counts, offsets and sizes inside the tag overwritten.
            for (uint32_t pos = 8; pos < size && pos < 80; ++pos)
                for (uint8_t v : {uint8_t(0x00), uint8_t(0x11), uint8_t(0xFF)}) {
                    icctest::Bytes b{seed};
                    // The directory offset is taken unchecked from the seed, so a byte outside the
                    // file stops this tag's overwrites.
                    if (offset + pos >= b.b.size()) break;
                    b.b[offset + pos] = v;
                    compare(b.b, tag + " byte " + std::to_string(pos) + " set to " + std::to_string(v));
                }
        }
    }
    // Both outcomes were seen many times.
    EXPECT_GT(accepted, variants / 10);
    EXPECT_LT(accepted, variants - variants / 10);
}
