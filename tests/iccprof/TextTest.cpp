// Text tags: ASCII desc and cprt, multi-localised desc, cprt and dscm, UTF-8 delivery.
#include "IccTest.h"

using namespace icctest;

namespace {
constexpr uint16_t en = 0x656E, US = 0x5553, de = 0x6465, DE = 0x4445;

// Queries the length, which includes the terminator, then fills a string of that length and cuts
// the terminator; any failure gives "<err>".
std::string Utf8ByIndex(int h, unsigned index) {
    unsigned len = 0;
    if (IccProfV4GetDESCtagByIndexUTF8(h, index, nullptr, nullptr, nullptr, &len) != IccProfNoError) return "<err>";
    std::string s(len, '\0');
    if (IccProfV4GetDESCtagByIndexUTF8(h, index, nullptr, nullptr, s.data(), &len) != IccProfNoError) return "<err>";
    s.resize(len - 1);
    return s;
}
}  // namespace

class Text : public IccTest {};

TEST_F(Text, MlucRecordsKeepTheirOrderAndAreReplacedInPlace) {
    int h = NewProfile();
    ASSERT_EQ(IccProfV4SetDESCtag(h, en, US, "first"), IccProfNoError);
    ASSERT_EQ(IccProfV4SetDESCtagUTF8(h, de, DE, "zweite"), IccProfNoError);
    // Setting en/US again replaces the first record in place, so there are still two records and
    // index 0 now reads "third".
    ASSERT_EQ(IccProfV4SetDESCtag(h, en, US, "third"), IccProfNoError);
    int n = 0;
    EXPECT_EQ(IccProfV4GetNumDESCtag(h, &n), IccProfNoError);
    EXPECT_EQ(n, 2);
    uint16_t lang = 0, region = 0;
    char buf[64];
    EXPECT_EQ(IccProfV4GetDESCtagByIndex(h, 0, &lang, &region, buf), IccProfNoError);
    EXPECT_STREQ(buf, "third");
    EXPECT_EQ(lang, en);
    EXPECT_EQ(region, US);
    EXPECT_EQ(IccProfV4GetDESCtagByIndex(h, 1, &lang, &region, buf), IccProfNoError);
    EXPECT_STREQ(buf, "zweite");
    EXPECT_EQ(region, DE);
    // Past the last record, lookup by index reports the tag as not found.
    EXPECT_EQ(IccProfV4GetDESCtagByIndex(h, 2, &lang, &region, buf), IccProfErrorTagNotFound);
    EXPECT_EQ(IccProfV4GetDESCtagByLang(h, de, DE, buf), IccProfNoError);
    EXPECT_STREQ(buf, "zweite");
    EXPECT_EQ(IccProfV4GetDESCtagByLang(h, de, US, buf), IccProfErrorTagNotFound);  // exact match only

    // The saved tag holds the records in that order, and reads back the same.
    auto bytes = BytesOf(h);
    int copy = 0;
    // The serialized profile is reloaded as a second handle to check the saved record order.
    ASSERT_EQ(IccProfCreateWithBytes(bytes.data(), static_cast<int>(bytes.size()), &copy), IccProfNoError);
    EXPECT_EQ(Utf8ByIndex(copy, 0), "third");
    EXPECT_EQ(Utf8ByIndex(copy, 1), "zweite");

    EXPECT_EQ(IccProfV4DeleteDESCtag(h, en, US), IccProfNoError);
    EXPECT_EQ(IccProfV4DeleteDESCtag(h, en, US), IccProfNoError);  // absent record
    EXPECT_EQ(IccProfV4DeleteDESCtag(h, de, DE), IccProfNoError);
    EXPECT_EQ(IccProfV4GetNumDESCtag(h, &n), IccProfNoError);
    EXPECT_EQ(n, 0);  // the tag stays, empty
    // There is no cprt tag on this profile at all.
    EXPECT_EQ(IccProfV4DeleteCPRTtag(h, en, US), IccProfErrorTagNotFound);
}

TEST_F(Text, Utf8Delivery) {
    int h = NewProfile();
    ASSERT_EQ(IccProfV4SetDESCtagUTF8(h, en, US, "\xC3\xA9" "A"), IccProfNoError);  // U+00E9 U+0041
    unsigned len = 0;
    EXPECT_EQ(IccProfV4GetDESCtagByLangUTF8(h, en, US, nullptr, &len), IccProfNoError);
    // é takes two bytes and A one, plus the terminator: 4.
    EXPECT_EQ(len, 4u);
    char buf[8];
    std::memset(buf, 'x', sizeof buf);
    len = 3;
    EXPECT_EQ(IccProfV4GetDESCtagByLangUTF8(h, en, US, buf, &len), IccProfErrorBufferTooSmall);
    // A too-small buffer is left untouched.
    EXPECT_EQ(buf[0], 'x');
    len = 4;
    EXPECT_EQ(IccProfV4GetDESCtagByLangUTF8(h, en, US, buf, &len), IccProfNoError);
    EXPECT_STREQ(buf, "\xC3\xA9" "A");
    EXPECT_EQ(len, 4u);
    EXPECT_EQ(IccProfV4GetDESCtagByLangUTF8(h, en, US, buf, nullptr), IccProfNoError);
    // Handle 99 is not one the test obtained, so the call fails.
    EXPECT_EQ(IccProfV4GetDESCtagByLangUTF8(99, en, US, nullptr, nullptr), IccProfErrorFailed);
    EXPECT_EQ(IccProfV4GetDESCtagByLang(99, en, US, nullptr), IccProfErrorFailed);  // before the handle

    // By index: a null buffer gives 8 after language and region are delivered.
    uint16_t lang = 0, region = 0;
    EXPECT_EQ(IccProfV4GetDESCtagByIndex(h, 0, &lang, &region, nullptr), IccProfErrorBufferTooSmall);
    EXPECT_EQ(lang, en);
    lang = 0;
    EXPECT_EQ(IccProfV4GetDESCtagByIndexUTF8(h, 0, &lang, &region, nullptr, nullptr), IccProfErrorBufferTooSmall);
    EXPECT_EQ(lang, en);

    // Invalid UTF-8 becomes U+FFFD; a character outside the BMP survives as a pair.
    ASSERT_EQ(IccProfSetDSCMtagUTF8(h, en, US, "a\xFF" "b\xF0\x9F\x98\x80"), IccProfNoError);
    len = sizeof buf;
    char out[16];
    len = sizeof out;
    EXPECT_EQ(IccProfGetDSCMtagByIndexUTF8(h, 0, nullptr, nullptr, out, &len), IccProfNoError);
    // The 16-byte buffer holds a, the three-byte U+FFFD, b, the four-byte character and the
    // terminator, 10 bytes in all.
    EXPECT_STREQ(out, "a\xEF\xBF\xBD" "b\xF0\x9F\x98\x80");
}

TEST_F(Text, V2TagsAndTypeMismatches) {
    int h = NewProfile();
    char buf[64];
    EXPECT_EQ(IccProfV2GetDESCtag(h, buf), IccProfErrorTagNotFound);
    EXPECT_EQ(IccProfV2GetDESCtag(99, nullptr), IccProfErrorFailed);
    EXPECT_EQ(IccProfV2SetDESCtag(99, nullptr), IccProfErrorFailed);
    ASSERT_EQ(IccProfV4SetDESCtag(h, en, US, "v4"), IccProfNoError);
    // A multi-localised desc is not readable through the version 2 getter.
    EXPECT_EQ(IccProfV2GetDESCtag(h, buf), IccProfErrorTagTypeMismatch);
    // The version 2 setter turns desc back into a plain text tag.
    ASSERT_EQ(IccProfV2SetDESCtag(h, "plain"), IccProfNoError);
    EXPECT_EQ(IccProfV2GetDESCtag(h, buf), IccProfNoError);
    EXPECT_STREQ(buf, "plain");
    int n = 0;
    EXPECT_EQ(IccProfV4GetNumDESCtag(h, &n), IccProfErrorTagNotFound);  // mluc getters answer 3
    EXPECT_EQ(IccProfV4GetDESCtagByIndex(h, 0, nullptr, nullptr, buf), IccProfErrorTagNotFound);
    EXPECT_EQ(IccProfV4DeleteDESCtag(h, en, US), IccProfErrorTagNotFound);

    ASSERT_EQ(IccProfV2SetCPRTtag(h, "(c) us"), IccProfNoError);
    EXPECT_EQ(IccProfV2GetCPRTtag(h, buf), IccProfNoError);
    EXPECT_STREQ(buf, "(c) us");
    ASSERT_EQ(IccProfV4SetCPRTtag(h, en, US, "mluc now"), IccProfNoError);
    // Setting cprt through the version 4 setter replaces the version 2 cprt, so the version 2
    // getter now reports a type mismatch.
    EXPECT_EQ(IccProfV2GetCPRTtag(h, buf), IccProfErrorTagTypeMismatch);
    EXPECT_EQ(IccProfV4GetNumCPRTtag(h, &n), IccProfNoError);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(IccProfV4GetCPRTtagByLang(h, en, US, buf), IccProfNoError);
    EXPECT_STREQ(buf, "mluc now");
    // A null output pointer or null text makes the call fail.
    EXPECT_EQ(IccProfGetNumDSCMtag(h, nullptr), IccProfErrorFailed);
    EXPECT_EQ(IccProfSetDSCMtag(h, en, US, nullptr), IccProfErrorFailed);
}

TEST_F(Text, V2DescRenameKeepsTheUnicodePartOfARealTag) {
    Bytes desc;
    // A real textDescription tag: ASCII count 4 with "old\0", a Unicode language code, Unicode
    // count 3 with "Un\0", then an empty ScriptCode part with its 67-byte field.
    desc.u32(Sig("desc")).u32(0).u32(4).str("old").u8(0).u32(0x656E5553).u32(3).u16('U').u16('n').u16(0);
    desc.u16(0).u8(0).zeros(67);
    auto file = MakeProfileFile({{Sig("desc"), desc.b}, {Sig("wtpt"), XyzTagBytes(1, 2, 3)}});
    int h = 0;
    ASSERT_EQ(IccProfCreateWithBytes(file.data(), static_cast<int>(file.size()), &h), IccProfNoError);
    // Unchanged, the tag is written back byte for byte.
    auto same = BytesOf(h);
    uint32_t off = 0, size = 0;
    IccProfGetTagInfo(h, 0, nullptr, nullptr, &off, &size);
    EXPECT_TRUE(std::equal(desc.b.begin(), desc.b.end(), same.begin() + off));
    ASSERT_EQ(IccProfV2SetDESCtag(h, "new name"), IccProfNoError);
    auto b = BytesOf(h);
    uint32_t sig = 0;
    IccProfGetTagInfo(h, 0, &sig, nullptr, &off, &size);
    EXPECT_EQ(sig, Sig("desc"));  // same place
    // The ASCII count is "new name" (8 bytes) plus the terminator, 9.
    EXPECT_EQ(Be32(b, off + 8), 9u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[off + 12])), "new name");
    // After 12 + 9 bytes the Unicode part starts at off + 21: language code, then count at off +
    // 25, then the first unit at off + 29.
    EXPECT_EQ(Be32(b, off + 21), 0x656E5553u);
    EXPECT_EQ(Be32(b, off + 25), 3u);
    EXPECT_EQ(Be16(b, off + 29), 'U');
}

TEST(TextCopyright, EightyCharacters) {
    char buf[100];
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(IccProfGetIccCopyright(buf), buf);
    EXPECT_EQ(std::strlen(buf), 80u);
    // The 80 characters and a terminator fill buf[0] to buf[80]; buf[81] keeps its filler, so
    // nothing is written past the terminator.
    EXPECT_EQ(buf[81], 'x');
}
