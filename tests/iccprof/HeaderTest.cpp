// Header fields.
#include <ctime>

#include "IccTest.h"

using namespace icctest;

// The IccTest fixture, reused unchanged under the name Header for these tests.
class Header : public IccTest {};

// Only the listed versions are accepted, and a refused set leaves the stored version as it was,
// 4.2 from the fifth case on. The getter returns the stored single-precision value widened to
// double, so 2.1 reads back as 2.099999904632568359375. Passing that value back in is refused,
// since it matches no accepted version. The stored 4.2 appears in the file as 0x04200000.
TEST_F(Header, VersionTable) {
    int h = NewProfile();
    struct Case {
        double set;
        IccProfError result;
        double get;
    } cases[] = {
        {2.0, IccProfNoError, 2.0},
        {2.1, IccProfNoError, 2.099999904632568359375},
        {2.2, IccProfNoError, 2.2000000476837158203125},
        {4.0, IccProfNoError, 4.0},
        {4.2, IccProfNoError, 4.19999980926513671875},
        {4.19999980926513671875, IccProfErrorUnsupportedValue, 4.19999980926513671875},  // a get passed back
        {3.0, IccProfErrorUnsupportedValue, 4.19999980926513671875},
        {2.4, IccProfErrorUnsupportedValue, 4.19999980926513671875},
        {4.1, IccProfErrorUnsupportedValue, 4.19999980926513671875},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IccProfSetVersion(h, c.set), c.result) << c.set;
        double v = 0;
        EXPECT_EQ(IccProfGetVersion(h, &v), IccProfNoError);
        EXPECT_EQ(v, c.get) << c.set;
    }
    auto bytes = BytesOf(h);
    EXPECT_EQ(Be32(bytes, 8), 0x04200000u);
    EXPECT_EQ(IccProfSetVersion(99, 2.0), IccProfErrorInvalidHandle);
}

TEST_F(Header, InitialHeaderAndIlluminant) {
    int h = NewProfile();
    std::time_t before = std::time(nullptr);
    auto b = BytesOf(h);
    // 132 bytes: the 128-byte header and a tag count of zero.
    ASSERT_EQ(b.size(), 132u);
    EXPECT_EQ(Be32(b, 0), 132u);
    EXPECT_EQ(Be32(b, 4), Sig("SICC"));
    EXPECT_EQ(Be32(b, 8), 0x04000000u);
    EXPECT_EQ(Be32(b, 20), Sig("Lab "));
    EXPECT_EQ(Be32(b, 36), Sig("acsp"));
    EXPECT_EQ(Be32(b, 68), 0xF6D6u);
    EXPECT_EQ(Be32(b, 72), 0x10000u);
    EXPECT_EQ(Be32(b, 76), 0xD32Du);
    EXPECT_EQ(Be32(b, 80), Sig("SICC"));
    std::tm t{};
    // The year is checked against the UTC year taken just before the bytes were read.
    gmtime_r(&before, &t);
    EXPECT_EQ(Be16(b, 24), t.tm_year + 1900);
    double x = 0, y = 0, z = 0;
    EXPECT_EQ(IccProfGetIlluminantXYZ(h, &x, &y, &z), IccProfNoError);
    EXPECT_EQ(x, 0.964202880859375);
    EXPECT_EQ(y, 1.0);
    EXPECT_EQ(z, 0.8249053955078125);
    // Null output pointers are accepted; nothing is written through them.
    EXPECT_EQ(IccProfGetIlluminantXYZ(h, nullptr, nullptr, nullptr), IccProfNoError);
}

TEST_F(Header, SignatureFieldsRoundTripAndReachTheFile) {
    int h = NewProfile();
    struct Field {
        IccProfError (*set)(int, uint32_t);
        IccProfError (*get)(int, uint32_t*);
        size_t at;
    } fields[] = {
        {IccProfSetCMMType, IccProfGetCMMType, 4},         {IccProfSetProfClass, IccProfGetProfClass, 12},
        {IccProfSetColorSpace, IccProfGetColorSpace, 16},  {IccProfSetPCS, IccProfGetPCS, 20},
        {IccProfSetPlatform, IccProfGetPlatform, 40},      {IccProfSetManufacturer, IccProfGetManufacturer, 48},
        {IccProfSetModel, IccProfGetModel, 52},            {IccProfSetRenderingIntent, IccProfGetRenderingIntent, 64},
        {IccProfSetCreator, IccProfGetCreator, 80},
    };
    uint32_t value = 0x11223344;
    for (const auto& f : fields) {
        EXPECT_EQ(f.set(h, ++value), IccProfNoError);
        uint32_t got = 0;
        EXPECT_EQ(f.get(h, &got), IccProfNoError);
        EXPECT_EQ(got, value);
        // A null output is refused with IccProfErrorFailed before the handle is looked up, even
        // for the invalid handle 99.
        EXPECT_EQ(f.get(99, nullptr), IccProfErrorFailed);  // null before the handle
        EXPECT_EQ(f.get(99, &got), IccProfErrorInvalidHandle);
        EXPECT_EQ(f.set(99, 1), IccProfErrorInvalidHandle);
    }
    auto b = BytesOf(h);
    value = 0x11223344;
    for (const auto& f : fields) EXPECT_EQ(Be32(b, f.at), ++value) << f.at;
}

TEST_F(Header, FlagsAttributesDateAndId) {
    auto file = MakeProfileFile({});
    Bytes f{file};
    f.put32(56, 0xAABBCCDD);  // device-maker half of the attributes
    f.put32(60, 0x000000F0);  // bits 4 to 7
    int h = 0;
    ASSERT_EQ(IccProfCreateWithBytes(f.b.data(), static_cast<int>(f.b.size()), &h), IccProfNoError);
    EXPECT_EQ(IccProfSetAttributes(h, 1, 0, 0, 1), IccProfNoError);
    // b1 and b2 start at 5 to show that the getter overwrites every output.
    int b0 = 0, b1 = 5, b2 = 5, b3 = 0;
    EXPECT_EQ(IccProfGetAttributes(h, &b0, &b1, &b2, &b3), IccProfNoError);
    EXPECT_EQ((std::vector<int>{b0, b1, b2, b3}), (std::vector<int>{1, 0, 0, 1}));
    EXPECT_EQ(IccProfSetFlags(h, 5, 0), IccProfNoError);
    int e = 0, n = 0;
    EXPECT_EQ(IccProfGetFlags(h, &e, &n), IccProfNoError);
    EXPECT_EQ(e, 1);
    EXPECT_EQ(n, 0);
    auto b = BytesOf(h);
    EXPECT_EQ(Be32(b, 44), 1u);
    EXPECT_EQ(Be32(b, 56), 0xAABBCCDDu);
    // The attributes (1, 0, 0, 1) give 0b1001 = 9, and the 0xF0 preset into this word from the
    // file is gone. The device-maker word at 56 is kept.
    EXPECT_EQ(Be32(b, 60), 9u);
    // Any nonzero argument sets its bit: (5, 0) gives 1 and (0, -1) gives 2.
    EXPECT_EQ(IccProfSetFlags(h, 0, -1), IccProfNoError);
    EXPECT_EQ(Be32(BytesOf(h), 44), 2u);

    // 29 February on a leap year round-trips field for field.
    IccProfDateTime dt{2024, 2, 29, 23, 59, 58};
    EXPECT_EQ(IccProfSetDateTime(h, &dt), IccProfNoError);
    IccProfDateTime back{};
    EXPECT_EQ(IccProfGetDateTime(h, &back), IccProfNoError);
    EXPECT_EQ(std::memcmp(&dt, &back, sizeof dt), 0);
    EXPECT_EQ(IccProfSetDateTime(h, nullptr), IccProfErrorFailed);
    EXPECT_EQ(IccProfSetCurrentDateTime(h), IccProfNoError);
    EXPECT_EQ(IccProfGetDateTime(h, &back), IccProfNoError);
    EXPECT_GE(back.year, 2024);

    uint8_t id[16];
    // The 0xFF prefill shows the getter writes all 16 bytes.
    std::memset(id, 0xFF, sizeof id);
    EXPECT_EQ(IccProfGetProfileID(h, id), IccProfNoError);
    EXPECT_TRUE(std::all_of(id, id + 16, [](uint8_t v) { return v == 0; }));  // a zero ID stays zero
}
