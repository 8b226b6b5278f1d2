// The codec on its own: fixed point, bounded reading, tag encodings, directory and sharing.
#include <openssl/evp.h>

#include <cmath>

#include "Fixed.h"
#include "IccBytes.h"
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
    for (const auto& c : cases) EXPECT_EQ(dToF(c.in), c.out) << c.in;
}

TEST(FixedPoint, S15Fixed16ToNumberKeepsSinglePrecision) {
    EXPECT_EQ(static_cast<double>(fToD(0xF6D6)), 0.964202880859375);
    EXPECT_EQ(static_cast<double>(fToD(0xD32D)), 0.8249053955078125);
    // 1/3 is not exact in float: the result is the float nearest to n / 65536.
    EXPECT_EQ(fToD(0x5555), static_cast<float>(0x5555 / 65536.0));
    EXPECT_EQ(unitTo16(0.5f), 32768);
    EXPECT_EQ(unitTo16(-1.0f), 0);
    EXPECT_EQ(unitTo16(2.0f), 65535);
}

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
std::vector<uint8_t> encode(const Tag& t) {
    Writer w;
    EXPECT_TRUE(t.write(w));
    return w.buffer();
}
}  // namespace

TEST(TagEncoding, SizesAndLayouts) {
    TextDescriptionTag desc;
    desc.ascii = "abc";
    EXPECT_EQ(encode(desc).size(), 94u);  // ASCII, empty Unicode part, 67 ScriptCode bytes

    CurveTag gamma;
    gamma.setGamma(2.2);
    auto g = encode(gamma);
    ASSERT_EQ(g.size(), 14u);  // no padding inside the tag
    EXPECT_EQ(icctest::Be16(g, 12), 0x0233);  // 2.19921875 as u8Fixed8

    MlucTag m;
    m.records = {{0x656E, 0x5553, u"ab"}, {0x6465, 0x4445, u"c"}};
    auto mb = encode(m);
    EXPECT_EQ(mb.size(), 16u + 24u + 6u);
    EXPECT_EQ(icctest::Be32(mb, 12), 12u);
    EXPECT_EQ(icctest::Be32(mb, 24), 40u);   // first text right after the records
    EXPECT_EQ(icctest::Be32(mb, 36), 44u);   // second text follows, no sharing

    auto v = VcgtTag::linear();
    auto vb = encode(*v);
    ASSERT_EQ(vb.size(), 1554u);
    EXPECT_EQ(icctest::Be16(vb, 18 + 2), 0x0101);
    EXPECT_EQ(icctest::Be16(vb, vb.size() - 2), 0xFFFF);
}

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
    prof.attach(Sig("rTRC"), std::make_shared<ParaTag>(p));
    Profile::Image image;
    EXPECT_FALSE(prof.serialise(image));
}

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
        p.header.init(0);
        EXPECT_FALSE(p.read(f.b.data(), f.b.size())) << c.what;
        EXPECT_EQ(p.header.magic, 0u) << c.what;  // emptied
        EXPECT_TRUE(p.entries.empty()) << c.what;
    }
    Profile shortFile;
    EXPECT_FALSE(shortFile.read(good.data(), 131));
}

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
    shared.add(std::vector<uint8_t>(file.begin(), file.begin() + 128)).u32(3);
    uint32_t base = 132 + 36;
    shared.u32(Sig("rTRC")).u32(base).u32(14).u32(Sig("gTRC")).u32(base).u32(14);
    shared.u32(Sig("zzzz")).u32(base + 16).u32(9);
    shared.add(curve).zeros(2).add(unknown);

    Profile p;
    ASSERT_TRUE(p.read(shared.b.data(), shared.b.size()));
    ASSERT_EQ(p.entries.size(), 3u);
    EXPECT_EQ(p.entries[0].tag, p.entries[1].tag);
    EXPECT_EQ(p.entries[2].tag->type(), Sig("zzzz"));

    Profile::Image image;
    ASSERT_TRUE(p.serialise(image));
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
    ASSERT_EQ(EVP_Digest(zeroed.data(), zeroed.size(), md, &len, EVP_md5(), nullptr), 1);
    EXPECT_TRUE(std::equal(md, md + 16, with.bytes.begin() + 84));
}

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
