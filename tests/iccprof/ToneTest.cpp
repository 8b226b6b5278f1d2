// XYZ, tone-curve, chromatic-adaptation and video-card gamma tags.
#include "IccTest.h"

using namespace icctest;

class Tone : public IccTest {};

// Each case sets one XYZ tag and expects the listed result. The cases show Y held to 0 through 1
// inclusive, while an X of -1 and a Z of 2 pass and an X of 2.5 fails. The luminance tag accepts a
// Y of 120.
TEST_F(Tone, XyzSetRangeRulesAndTheTagRemovedFirst) {
    int h = NewProfile();
    struct Case {
        IccProfError (*set)(int, double, double, double);
        double x, y, z;
        IccProfError result;
    } cases[] = {
        {IccProfSetWTPTtag, 1, 1, 1, IccProfNoError},            // bounds inclusive
        {IccProfSetWTPTtag, -1, 0, 2, IccProfNoError},
        {IccProfSetWTPTtag, 0.9, 1.0000001, 0.8, IccProfErrorUnsupportedValue},
        {IccProfSetRedXYZtag, 2.5, 0.5, 0.5, IccProfErrorUnsupportedValue},
        {IccProfSetBKPTtag, 0, -0.1, 0, IccProfErrorUnsupportedValue},
        {IccProfSetLUMItag, 0, 120, 0, IccProfNoError},          // luminance is exempt
    };
    for (const auto& c : cases) {
        ASSERT_EQ(IccProfSetGreenXYZtag(h, 0.3, 0.6, 0.1), IccProfNoError);
        EXPECT_EQ(c.set(h, c.x, c.y, c.z), c.result) << c.x << " " << c.y;
    }
    uint32_t type = 0;
    // The only red case was rejected, so a failed set leaves no rXYZ tag behind.
    EXPECT_EQ(IccProfGetTagTypeByTagSig(h, Sig("rXYZ"), &type), IccProfErrorTagNotFound);
    ASSERT_EQ(IccProfSetRedXYZtag(h, 0.4, 0.2, 0.01), IccProfNoError);
    ASSERT_EQ(IccProfSetWTPTtag(h, 0.9, 0.95, 0.8), IccProfNoError);
    // A rejected value after a good one does not keep the old white point; the next line finds no
    // wtpt at all.
    EXPECT_EQ(IccProfSetWTPTtag(h, 3, 0, 0), IccProfErrorUnsupportedValue);
    EXPECT_EQ(IccProfGetTagTypeByTagSig(h, Sig("wtpt"), &type), IccProfErrorTagNotFound);  // gone
    // Handle 99 is not a profile, yet the result is the range error, so the values are checked
    // before the handle.
    EXPECT_EQ(IccProfSetWTPTtag(99, 3, 0, 0), IccProfErrorUnsupportedValue);  // range before handle

    // Setting rXYZ a second time replaces the first value, so the getter reads 0.5, 0.25 and 0.02.
    ASSERT_EQ(IccProfSetRedXYZtag(h, 0.5, 0.25, 0.02), IccProfNoError);  // twice: one value, the second
    double x = 0, y = 0, z = 0;
    EXPECT_EQ(IccProfGetRedXYZtag(h, &x, &y, &z), IccProfNoError);
    // 0.5 and 0.25 are whole multiples of 1/65536 and come back exactly; 0.02 is not, hence the
    // one-step tolerance on z.
    EXPECT_EQ(x, 0.5);
    EXPECT_EQ(y, 0.25);
    EXPECT_NEAR(z, 0.02, 1.0 / 65536);
    // X and Z may be null when only Y is wanted; Y is the 120 set in the case table.
    EXPECT_EQ(IccProfGetLUMItag(h, nullptr, &y, nullptr), IccProfNoError);
    EXPECT_EQ(y, 120.0);
    EXPECT_EQ(IccProfSetWTPTtagD50(h), IccProfNoError);
    EXPECT_EQ(IccProfGetWTPTtag(h, &x, &y, &z), IccProfNoError);
    // The D50 X of 0.9642 is held as 63190 / 65536, which is exactly this value.
    EXPECT_EQ(x, 0.964202880859375);
    EXPECT_EQ(IccProfGetBlueXYZtag(h, &x, &y, &z), IccProfErrorTagNotFound);
    ASSERT_EQ(IccProfV2SetDESCtag(h, "d"), IccProfNoError);

    // An XYZ tag without values, and one of another type.
    auto file = MakeProfileFile({{Sig("bXYZ"), Bytes{}.u32(Sig("XYZ ")).u32(0).b},
                                 {Sig("wtpt"), TextDescTag("not xyz")}});
    int f = 0;
    ASSERT_EQ(IccProfCreateWithBytes(file.data(), static_cast<int>(file.size()), &f), IccProfNoError);
    // A tag of the right type too short for one value reports an index error, while a wrong type
    // reports a mismatch.
    EXPECT_EQ(IccProfGetBlueXYZtag(f, &x, &y, &z), IccProfErrorIndexOutOfRange);
    EXPECT_EQ(IccProfGetWTPTtag(f, &x, &y, &z), IccProfErrorTagTypeMismatch);
}

TEST_F(Tone, CurvesGammaTablesAndIdentity) {
    int h = NewProfile();
    ASSERT_EQ(IccProfSetRedTRCtagGamma(h, 2.2), IccProfNoError);
    double g = 0;
    // Before any save the gamma comes back within 1e-6 of 2.2, so it is not yet rounded to the
    // file's fixed-point form; entry 0 of a one-value curve is the gamma itself.
    EXPECT_EQ(IccProfGetRedTRCtagGamma(h, &g), IccProfNoError);
    EXPECT_NEAR(g, 2.2, 1e-6);
    EXPECT_EQ(IccProfGetRedTRCtagEntry(h, 0, &g), IccProfNoError);
    EXPECT_NEAR(g, 2.2, 1e-6);
    // After a file round trip the gamma is the stored u8Fixed8 value.
    auto b = BytesOf(h);
    int copy = 0;
    ASSERT_EQ(IccProfCreateWithBytes(b.data(), static_cast<int>(b.size()), &copy), IccProfNoError);
    // Stored as u8Fixed8, 2.2 × 256 = 563.2 becomes 563, and 563 / 256 = 2.19921875 is read back
    // after the reload.
    EXPECT_EQ(IccProfGetRedTRCtagGamma(copy, &g), IccProfNoError);
    EXPECT_NEAR(g, 2.19921875, 1e-6);  // the entry 563 / 65535 is held in single precision

    double one = 2.2;
    ASSERT_EQ(IccProfSetGreenTRCtagEntries(h, 1, &one), IccProfNoError);  // count 1 is a gamma
    EXPECT_EQ(IccProfGetGreenTRCtagGamma(h, &g), IccProfNoError);
    std::vector<double> table(256);
    for (int i = 0; i < 256; ++i) table[i] = i / 255.0;
    ASSERT_EQ(IccProfSetGreenTRCtagEntries(h, 256, table.data()), IccProfNoError);
    // The 256-entry table replaces the gamma curve, so the gamma getter now reports no gamma.
    EXPECT_EQ(IccProfGetGreenTRCtagGamma(h, &g), IccProfErrorTagNotFound);
    int count = 0;
    uint32_t type = 0;
    EXPECT_EQ(IccProfGetGreenTRCtagInfo(h, &count, &type), IccProfNoError);
    EXPECT_EQ(count, 256);
    EXPECT_EQ(type, Sig("curv"));
    std::vector<double> back(256);
    EXPECT_EQ(IccProfGetGreenTRCtagEntries(h, back.data()), IccProfNoError);
    // Entries equal the value rounded to float, so the table is kept in single precision.
    EXPECT_EQ(back[128], static_cast<float>(128 / 255.0));
    // Indexes past the last entry or below zero report TagNotFound rather than an index error.
    EXPECT_EQ(IccProfGetGreenTRCtagEntry(h, 256, &g), IccProfErrorTagNotFound);
    EXPECT_EQ(IccProfGetGreenTRCtagEntry(h, -1, &g), IccProfErrorTagNotFound);

    // The identity curve is a curv with zero entries: entry 0 does not exist, yet reading all
    // entries still succeeds.
    ASSERT_EQ(IccProfSetBlueTRCtagIdentity(h), IccProfNoError);
    EXPECT_EQ(IccProfGetBlueTRCtagInfo(h, &count, &type), IccProfNoError);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(IccProfGetBlueTRCtagEntry(h, 0, &g), IccProfErrorTagNotFound);
    EXPECT_EQ(IccProfGetBlueTRCtagEntries(h, back.data()), IccProfNoError);

    // Argument checks come before the handle.
    double bad[2] = {0.5, 1.5};
    // 1.5 is refused, so a count of 2 fails on value; a count of 1 reads only 0.5, which passes,
    // and only then is handle 99 found invalid.
    EXPECT_EQ(IccProfSetRedTRCtagEntries(99, 2, bad), IccProfErrorUnsupportedValue);
    EXPECT_EQ(IccProfSetRedTRCtagEntries(99, -1, bad), IccProfErrorUnsupportedValue);
    // A null entry array gives the generic failure, also before the handle is checked.
    EXPECT_EQ(IccProfSetRedTRCtagEntries(99, 2, nullptr), IccProfErrorFailed);
    EXPECT_EQ(IccProfSetRedTRCtagEntries(99, 1, bad), IccProfErrorInvalidHandle);
    EXPECT_EQ(IccProfGetRedTRCtagEntry(99, 0, nullptr), IccProfErrorFailed);
    EXPECT_EQ(IccProfGetRedTRCtagInfo(h, nullptr, &type), IccProfErrorFailed);  // a curv needs the count
}

TEST_F(Tone, ParametricCurves) {
    int h = NewProfile();
    // The values are the sRGB curve in the form of function type 3, which uses only the first
    // five: gamma, a, b, c and d.
    const double params[7] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045, 0, 0};
    // Function type 5 is refused before handle 99 is looked at.
    EXPECT_EQ(IccProfSetRedTRCtagParam(99, 5, params), IccProfErrorUnsupportedValue);
    ASSERT_EQ(IccProfSetRedTRCtagParam(h, 3, params), IccProfNoError);
    int count = 0;
    uint32_t type = 0;
    EXPECT_EQ(IccProfGetRedTRCtagInfo(h, &count, &type), IccProfNoError);
    EXPECT_EQ(type, Sig("para"));
    EXPECT_EQ(count, 5);
    EXPECT_EQ(IccProfGetRedTRCtagInfo(h, nullptr, &type), IccProfNoError);  // count optional for para
    short ft = 0;
    double v = 0;
    // Parameter 4 is d = 0.04045, stored in fixed point and so checked to within 1/65536.
    EXPECT_EQ(IccProfGetRedTRCtagParam(h, 4, &ft, &v), IccProfNoError);
    EXPECT_EQ(ft, 3);
    EXPECT_NEAR(v, 0.04045, 1.0 / 65536);
    // Index 5 lies past the five parameters of type 3.
    EXPECT_EQ(IccProfGetRedTRCtagParam(h, 5, &ft, &v), IccProfErrorIndexOutOfRange);
    double all[7] = {};
    EXPECT_EQ(IccProfGetRedTRCtagParams(h, &ft, all), IccProfNoError);
    EXPECT_NEAR(all[0], 2.4, 1.0 / 65536);
    // A para curve has no entries and no single gamma, and a gamma curve has no parameters; each
    // getter refuses the other kind.
    EXPECT_EQ(IccProfGetRedTRCtagEntry(h, 0, &v), IccProfErrorTagTypeMismatch);
    EXPECT_EQ(IccProfGetRedTRCtagGamma(h, &v), IccProfErrorTagNotFound);
    ASSERT_EQ(IccProfSetGreenTRCtagGamma(h, 1.8), IccProfNoError);
    EXPECT_EQ(IccProfGetGreenTRCtagParams(h, &ft, all), IccProfErrorTagTypeMismatch);
    auto b = BytesOf(h);
    uint32_t off = 0, size = 0;
    // Tag 0 is the red curve. Its encoded size is 12 bytes of type, reserved word, function type
    // and reserved half-word, plus five 4-byte fixed values; the function type sits at byte 8.
    IccProfGetTagInfo(h, 0, nullptr, nullptr, &off, &size);
    EXPECT_EQ(size, 12u + 5 * 4);
    EXPECT_EQ(Be16(b, off + 8), 3);
}

TEST_F(Tone, ChromaticAdaptation) {
    int h = NewProfile();
    const double m[9] = {1.0479, 0.0229, -0.0502, 0.0296, 0.9904, -0.0171, -0.0092, 0.0151, 0.7519};
    ASSERT_EQ(IccProfSetCHADtag(h, m), IccProfNoError);
    double back[9] = {};
    EXPECT_EQ(IccProfGetCHADtag(h, back), IccProfNoError);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(back[i], m[i], 1.0 / 65536) << i;
    // Null arrays give the generic failure, with handle 99 not reached in the getter.
    EXPECT_EQ(IccProfGetCHADtag(99, nullptr), IccProfErrorFailed);
    EXPECT_EQ(IccProfSetCHADtag(h, nullptr), IccProfErrorFailed);

    // This is an sf32 chad with six values instead of nine; i << 16 is the integer i in 16.16
    // fixed point, so the values are 1 through 6.
    Bytes six;
    six.u32(Sig("sf32")).u32(0);
    for (int i = 1; i <= 6; ++i) six.u32(uint32_t(i) << 16);
    auto file = MakeProfileFile({{Sig("chad"), six.b}});
    int f = 0;
    ASSERT_EQ(IccProfCreateWithBytes(file.data(), static_cast<int>(file.size()), &f), IccProfNoError);
    double out[9] = {0, 0, 0, 0, 0, 0, -7, -7, -7};
    // The short tag reports an index error but still fills the six values it has, and out[6]
    // onward keep -7.
    EXPECT_EQ(IccProfGetCHADtag(f, out), IccProfErrorIndexOutOfRange);
    EXPECT_EQ(out[5], 6.0);
    EXPECT_EQ(out[6], -7.0);
}

TEST_F(Tone, LinearVcgtAndRawVcgtPassThrough) {
    int h = NewProfile();
    ASSERT_EQ(IccProfSetVCGTTagLiner(h), IccProfNoError);
    auto b = BytesOf(h);
    uint32_t off = 0, size = 0, type = 0;
    IccProfGetTagInfo(h, 0, nullptr, &type, &off, &size);
    EXPECT_EQ(type, Sig("vcgt"));
    // 1554 is 8 bytes of type and reserved word, plus 4 for the form, plus 2 each for channel
    // count, entry count and entry size, plus 3 × 256 × 2 table bytes.
    ASSERT_EQ(size, 1554u);
    // Form 0 is the table form; the formula sample below writes 1 here.
    EXPECT_EQ(Be32(b, off + 8), 0u);      // table
    EXPECT_EQ(Be16(b, off + 12), 3);
    EXPECT_EQ(Be16(b, off + 14), 256);
    EXPECT_EQ(Be16(b, off + 16), 2);
    for (int c = 0; c < 3; ++c) {
        // Each channel's table is 512 bytes from byte 18. Entry 1 is 0x0101 = 257 and entry 255 is
        // 0xFFFF, so entry i is i × 257.
        EXPECT_EQ(Be16(b, off + 18 + c * 512 + 2), 0x0101);
        EXPECT_EQ(Be16(b, off + 18 + c * 512 + 510), 0xFFFF);
    }
    // vcgt variants read from a file are kept byte for byte.
    Bytes wide;
    // The three samples are vcgt layouts: 1024 two-byte entries per channel, 256 one-byte entries,
    // and nine 4-byte formula values.
    wide.u32(Sig("vcgt")).u32(0).u32(0).u16(3).u16(1024).u16(2);
    for (int i = 0; i < 3 * 1024; ++i) wide.u16(uint16_t(i * 21));
    Bytes narrow;
    narrow.u32(Sig("vcgt")).u32(0).u32(0).u16(3).u16(256).u16(1);
    for (int i = 0; i < 3 * 256; ++i) narrow.u8(uint8_t(i));
    Bytes formula;
    formula.u32(Sig("vcgt")).u32(0).u32(1);
    for (int i = 0; i < 9; ++i) formula.u32(0x00010000u + i);
    for (const auto* v : {&wide, &narrow, &formula}) {
        // Each file also carries a tag of unknown signature and type with two data bytes, 6 bytes
        // in all.
        auto file = MakeProfileFile({{Sig("vcgt"), v->b}, {Sig("zxcv"), Bytes{}.u32(Sig("abcd")).u8(1).u8(2).b}});
        int f = 0;
        ASSERT_EQ(IccProfCreateWithBytes(file.data(), static_cast<int>(file.size()), &f), IccProfNoError);
        // After this edit the saved bytes come from writing the profile anew, yet the vcgt must
        // still match its source byte for byte.
        ASSERT_EQ(IccProfV2SetDESCtag(f, "edited"), IccProfNoError);
        auto saved = BytesOf(f);
        IccProfGetTagInfo(f, 0, nullptr, &type, &off, &size);
        EXPECT_EQ(type, Sig("vcgt"));
        ASSERT_EQ(size, v->b.size());
        EXPECT_TRUE(std::equal(v->b.begin(), v->b.end(), saved.begin() + off));
        IccProfGetTagInfo(f, 1, nullptr, &type, &off, &size);
        EXPECT_EQ(type, Sig("abcd"));
        EXPECT_EQ(size, 6u);
    }
}
