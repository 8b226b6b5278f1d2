// The summary reader on hand-made files.
#include "IccTest.h"
#include "TempDir.h"

using namespace icctest;

namespace {
// Language and region codes for the multi-localised records.
constexpr uint16_t en = 0x656E, US = 0x5553, ja = 0x6A61, JP = 0x4A50;

// Writes each case to a fresh file f0.icc, f1.icc, ... in a temporary folder, because the summary
// reader takes a path rather than bytes.
class Summary : public ::testing::Test {
protected:
    lxtest::TempDir dir{"iccsum"};
    int n = 0;
    IccProfError Create(const std::vector<uint8_t>& bytes, IccProfSummary** s) {
        std::string path = (dir / ("f" + std::to_string(n++) + ".icc")).string();
        WriteFile(path, bytes);
        return IccProfSummaryCreate(path.c_str(), s);
    }
};

// A version 2 textDescription tag with ASCII part "abc" and a Unicode part of count 2 whose two
// units ("xy") are not followed by a 0 unit.
std::vector<uint8_t> TextDescNoTerminator() {
    Bytes t;
    t.u32(Sig("desc")).u32(0).u32(4).str("abc").u8(0).u32(0).u32(2).u16('x').u16('y');
    return t.b;
}
}  // namespace

TEST_F(Summary, FilesThatFail) {
    auto empty = MakeProfileFile({});
    Bytes wrongMagic{empty};
    // Offset 36 holds the file signature the reader checks.
    wrongMagic.put32(36, Sig("xxxx"));
    auto three = MakeProfileFile({{Sig("wtpt"), XyzTagBytes(1, 2, 3)}, {Sig("rXYZ"), XyzTagBytes(1, 2, 3)},
                                  {Sig("gXYZ"), XyzTagBytes(1, 2, 3)}});
    Bytes shortTable{three};
    // The header says 5 tags, but resizing to 132 + 3 × 12 = 168 bytes keeps only three entries
    // and no tag data.
    shortTable.put32(128, 5);
    shortTable.b.resize(132 + 3 * 12);
    Bytes bigDesc{MakeProfileFile({{Sig("desc"), TextDescTag("abc")}})};
    bigDesc.put32(140, 0xFFFFFF00u);  // a 4 GB description: refused before allocating
    Bytes descPastEnd{MakeProfileFile({{Sig("desc"), TextDescTag("abc")}})};
    // The first entry's offset field is at 136 and its size at 140.
    descPastEnd.put32(136, 0xFFFFFFF0u);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"131 bytes", std::vector<uint8_t>(empty.begin(), empty.begin() + 131)},
        {"wrong file signature", wrongMagic.b},
        {"tag count 5, three entries", shortTable.b},
        {"desc of type text", MakeProfileFile({{Sig("desc"), Bytes{}.u32(Sig("text")).u32(0).str("abc").u8(0).b}})},
        {"mluc count 0, record size 16", MakeProfileFile({{Sig("desc"), MlucTag({}, 16)}})},
        {"Unicode part without a 0 unit", MakeProfileFile({{Sig("desc"), TextDescNoTerminator()}})},
        {"desc size beyond the file", bigDesc.b},
        {"desc offset beyond the file", descPastEnd.b},
        {"dscm not mluc", MakeProfileFile({{Sig("dscm"), TextDescTag("abc")}})},
    };
    for (const auto& c : cases) {
        // A sentinel pointer shows that a failed create leaves *s untouched.
        IccProfSummary* s = reinterpret_cast<IccProfSummary*>(0x1);
        EXPECT_EQ(Create(c.bytes, &s), IccProfErrorFailed) << c.what;
        EXPECT_EQ(s, reinterpret_cast<IccProfSummary*>(0x1)) << c.what;
    }
    IccProfSummary* s = nullptr;
    EXPECT_EQ(IccProfSummaryCreate((dir / "missing.icc").c_str(), &s), IccProfErrorFailed);
    EXPECT_EQ(IccProfSummaryCreate(nullptr, &s), IccProfErrorFailed);
    // Releasing a null summary is accepted.
    IccProfSummaryRelease(nullptr);
}

TEST_F(Summary, EmptyTableAndHeader) {
    Bytes file{MakeProfileFile({})};
    // Offsets 56 and 60 are the two words of the device attributes.
    file.put32(56, 0x01020304);
    file.put32(60, 0x05060708);
    file.put32(68, 0xFFFF8000u);  // -0.5
    // An empty table leaves the 128-byte header plus the 4-byte count.
    ASSERT_EQ(file.b.size(), 132u);
    IccProfSummary* s = nullptr;
    ASSERT_EQ(Create(file.b, &s), IccProfNoError);
    IccProfSummaryHeader h = IccProfSummaryGetHeader(s);
    EXPECT_EQ(h.size, 132u);
    EXPECT_EQ(h.version, 0x02100000u);
    EXPECT_EQ(h.deviceClass, Sig("mntr"));
    EXPECT_EQ(h.magic, Sig("acsp"));
    EXPECT_EQ(h.attributes[0], 0x01020304u);
    EXPECT_EQ(h.attributes[1], 0x05060708u);
    EXPECT_EQ(h.illuminantX, -0.5);
    EXPECT_EQ(h.illuminantY, 1.0);
    // Y and Z are the values MakeProfileFile writes; Z is the s15Fixed16 value 0xD32D / 65536 ≈
    // 0.8249.
    EXPECT_EQ(h.illuminantZ, 0xD32D / 65536.0);
    // count starts at 9 so the check sees it overwritten with 0.
    unsigned count = 9;
    EXPECT_EQ(IccProfSummaryGetTagInfo(s, nullptr, &count), IccProfNoError);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(IccProfSummaryGetV2Desc(s), nullptr);
    EXPECT_EQ(IccProfSummaryGetV4DescNum(s), 0u);
    EXPECT_EQ(IccProfSummaryGetDscmNum(s), 0u);
    IccProfSummaryRelease(s);
}

TEST_F(Summary, V2DescriptionAndTagTable) {
    auto file = MakeProfileFile({{Sig("wtpt"), XyzTagBytes(1, 2, 3)},
                                 {Sig("desc"), TextDescTag("old")},
                                 {Sig("desc"), TextDescTag("abc")}});  // the last desc wins
    IccProfSummary* s = nullptr;
    ASSERT_EQ(Create(file, &s), IccProfNoError);
    EXPECT_STREQ(IccProfSummaryGetV2Desc(s), "abc");
    EXPECT_EQ(IccProfSummaryGetV4DescNum(s), 0u);
    char buf[8];
    unsigned len = sizeof buf;
    // With no mluc description, lookup by index fails.
    EXPECT_EQ(IccProfSummaryGetV4DescByIndex(s, 0, nullptr, nullptr, buf, &len), IccProfErrorFailed);
    unsigned count = 0;
    EXPECT_EQ(IccProfSummaryGetTagInfo(s, nullptr, &count), IccProfNoError);
    ASSERT_EQ(count, 3u);
    std::vector<IccProfSummaryTagInfo> tags(3);
    count = 2;
    // A count of 2 cannot hold 3 entries, so the call reports the buffer too small.
    EXPECT_EQ(IccProfSummaryGetTagInfo(s, tags.data(), &count), IccProfErrorBufferTooSmall);
    count = 3;
    EXPECT_EQ(IccProfSummaryGetTagInfo(s, tags.data(), &count), IccProfNoError);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(tags[1].signature, Sig("desc"));
    // Three entries take 36 bytes, so the first tag data follows the table at 168; an XYZ tag is 8
    // header bytes plus 12 value bytes, 20 in all.
    EXPECT_EQ(tags[0].offset, 132u + 36);
    EXPECT_EQ(tags[0].size, 20u);
    // A null count pointer fails.
    EXPECT_EQ(IccProfSummaryGetTagInfo(s, nullptr, nullptr), IccProfErrorFailed);
    IccProfSummaryRelease(s);
}

TEST_F(Summary, MlucDescriptionsAndDelivery) {
    Bytes sized16{MlucTag({{en, US, u"Hi"}}, 16)};  // with records the size is not checked
    Bytes outside{MlucTag({{en, US, u"Out"}, {ja, JP, u"\u00E9"}})};
    outside.put32(24, 4000);  // first record's text lies outside the tag
    auto file = MakeProfileFile({{Sig("desc"), outside.b}, {Sig("dscm"), sized16.b}}, 0x04200000);
    IccProfSummary* s = nullptr;
    ASSERT_EQ(Create(file, &s), IccProfNoError);
    EXPECT_EQ(IccProfSummaryGetV2Desc(s), nullptr);
    ASSERT_EQ(IccProfSummaryGetV4DescNum(s), 2u);
    uint16_t lang = 0, region = 0;
    unsigned len = 0;
    // A null buffer returns only the length, which includes the terminating 0.
    EXPECT_EQ(IccProfSummaryGetV4DescByIndex(s, 0, &lang, &region, nullptr, &len), IccProfNoError);
    EXPECT_EQ(len, 1u);  // empty text
    EXPECT_EQ(lang, en);
    EXPECT_EQ(IccProfSummaryGetV4DescByIndexUTF8(s, 1, &lang, &region, nullptr, &len), IccProfNoError);
    // é takes two UTF-8 bytes, plus the terminator, giving 3.
    EXPECT_EQ(len, 3u);
    EXPECT_EQ(region, JP);
    char buf[8];
    std::memset(buf, 'x', sizeof buf);
    len = 2;
    // When the buffer is too small nothing is written, so buf keeps its 'x' filler.
    EXPECT_EQ(IccProfSummaryGetV4DescByIndexUTF8(s, 1, nullptr, nullptr, buf, &len), IccProfErrorBufferTooSmall);
    EXPECT_EQ(buf[0], 'x');
    len = 3;
    EXPECT_EQ(IccProfSummaryGetV4DescByIndexUTF8(s, 1, nullptr, nullptr, buf, &len), IccProfNoError);
    EXPECT_STREQ(buf, "\xC3\xA9");
    // A null length pointer is accepted when a buffer is given.
    EXPECT_EQ(IccProfSummaryGetV4DescByIndex(s, 1, &lang, nullptr, buf, nullptr), IccProfNoError);
    EXPECT_EQ(IccProfSummaryGetV4DescByIndex(s, 2, nullptr, nullptr, buf, &len), IccProfErrorIndexOutOfRange);

    ASSERT_EQ(IccProfSummaryGetDscmNum(s), 1u);
    len = sizeof buf;
    // The dscm tag with 16-byte records is still read.
    EXPECT_EQ(IccProfSummaryGetDscmByIndexUTF8(s, 0, &lang, &region, buf, &len), IccProfNoError);
    EXPECT_STREQ(buf, "Hi");
    EXPECT_EQ(IccProfSummaryGetDscmByIndex(s, 1, nullptr, nullptr, buf, &len), IccProfErrorIndexOutOfRange);
    IccProfSummaryRelease(s);
}

TEST_F(Summary, AgreesWithTheLibraryOnAProfileItWrote) {
    IccProfAllClose();
    int h = 0;
    ASSERT_EQ(IccProfCreate(&h), IccProfNoError);
    ASSERT_EQ(IccProfSetWTPTtagD50(h), IccProfNoError);
    ASSERT_EQ(IccProfV4SetDESCtagUTF8(h, en, US, "Display"), IccProfNoError);
    ASSERT_EQ(IccProfSetDSCMtag(h, ja, JP, "d"), IccProfNoError);
    std::string path = (dir / "ours.icc").string();
    ASSERT_EQ(IccProfSave(h, path.c_str()), IccProfNoError);
    IccProfSummary* s = nullptr;
    // The summary is built from the file the library just saved, through the UTF-8 path variant.
    ASSERT_EQ(IccProfSummaryCreateUTF8(path.c_str(), &s), IccProfNoError);
    unsigned count = 0;
    // The first call asks only for the count, used to size the vector.
    IccProfSummaryGetTagInfo(s, nullptr, &count);
    std::vector<IccProfSummaryTagInfo> tags(count);
    ASSERT_EQ(IccProfSummaryGetTagInfo(s, tags.data(), &count), IccProfNoError);
    int n = 0;
    IccProfGetNumTag(h, &n);
    ASSERT_EQ(static_cast<int>(count), n);
    // The summary's tag table must match the library's entry by entry: signature, offset and size.
    for (int i = 0; i < n; ++i) {
        uint32_t sig = 0, off = 0, size = 0;
        IccProfGetTagInfo(h, i, &sig, nullptr, &off, &size);
        EXPECT_EQ(tags[i].signature, sig);
        EXPECT_EQ(tags[i].offset, off);
        EXPECT_EQ(tags[i].size, size);
    }
    EXPECT_EQ(IccProfSummaryGetV4DescNum(s), 1u);
    IccProfSummaryRelease(s);
    IccProfAllClose();
}
