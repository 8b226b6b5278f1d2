// Signature and code texts, names, Bradford adaptation.
#include <cmath>

#include "IccTest.h"

using namespace icctest;

TEST(Utility, CodeAndSignatureTexts) {
    struct Code {
        uint16_t code;
        const char* text;
    } codes[] = {{0x656E, "en"}, {0x6500, "e"}, {0x0065, "00"}, {0x0000, ""}, {0x0A41, "00"}};
    // The buffer starts as 'x', so a missing terminator or an untouched byte shows; the function
    // returns the buffer it was given.
    for (const auto& c : codes) {
        char buf[3] = {'x', 'x', 'x'};
        EXPECT_EQ(IccProfUINT16ToStr(c.code, buf), buf);
        EXPECT_STREQ(buf, c.text) << c.code;
    }
    struct Sig4 {
        uint32_t sig;
        const char* text;
    } sigs[] = {{0x6D6E7472, "mntr"}, {0x52474220, "RGB "}, {0x00000001, "0000"},
                {0x01020000, "0102"}, {0x61620000, "ab"},   {0x7F414243, "7F41"}};
    // Printable bytes come out as characters and trailing zero bytes end the text. A first byte
    // that is not printable gives the upper two bytes in hex, as 0x7F414243 gives "7F41".
    for (const auto& s : sigs) {
        char buf[6];
        std::memset(buf, 'x', sizeof buf);
        EXPECT_EQ(IccProfSigToStr(s.sig, buf), buf);
        EXPECT_STREQ(buf, s.text) << std::hex << s.sig;
        EXPECT_EQ(buf[4], '\0');
        // buf[5] still holding 'x' shows that no more than five bytes are written.
        EXPECT_EQ(buf[5], 'x');  // exactly five bytes
    }
    EXPECT_EQ(IccProfSigToStr(1, nullptr), nullptr);

    struct Str {
        const char* text;
        uint32_t sig;
    } strs[] = {{"a", 0x61202020}, {"abcdef", 0x61626364}, {"", 0x3F3F3F3F}, {"RGB", 0x52474220}};
    // Short texts are padded with spaces, as "a" gives 0x61202020, and text past four characters
    // is ignored.
    for (const auto& s : strs) EXPECT_EQ(IccProfStrToSig(s.text), s.sig) << s.text;
    // Bytes count as signed: 0x80 is -128 and borrows from the character before it.
    EXPECT_EQ(IccProfStrToSig("a\x80"), 0x60802020u);
    EXPECT_EQ(IccProfStrToUINT16("en"), 0x656E);
    // A one-character text gives 0 instead of being padded; "a\xFF" is 0x6100 plus the signed byte
    // -1.
    EXPECT_EQ(IccProfStrToUINT16("e"), 0);
    EXPECT_EQ(IccProfStrToUINT16("a\xFF"), uint16_t(0x6100 - 1));
}

TEST(Utility, TagAndTypeNames) {
    struct Case {
        char* (*fn)(uint32_t, char*);
        uint32_t sig;
        const char* name;
    } cases[] = {
        {IccProfGetTagSigStr, Sig("desc"), "profileDescriptionTag"},
        {IccProfGetTagSigStr, Sig("A2B0"), "AToB0Tag"},
        {IccProfGetTagSigStr, Sig("cprt"), "copyrightTag"},
        {IccProfGetTagSigStr, Sig("rig0"), "perceptualRenderingIntentGamutTag"},
        {IccProfGetTagSigStr, Sig("vcgt"), "vcgt"},
        {IccProfGetTagSigStr, Sig("dscm"), "dscm"},
        {IccProfGetTagSigStr, Sig("zzzz"), "zzzz"},
        {IccProfGetTagTypeStr, Sig("desc"), "textDescriptionType"},
        {IccProfGetTagTypeStr, Sig("curv"), "curveType"},
        {IccProfGetTagTypeStr, Sig("mluc"), "multiLocalizedUnicodeType"},
        {IccProfGetTagTypeStr, Sig("psid"), "profileSequenceIdentifierType"},
        {IccProfGetTagTypeStr, Sig("vcgt"), "vcgt"},
    };
    // Named tag and type signatures map to their long names; vcgt, dscm and zzzz have none and
    // come back as their four characters.
    for (const auto& c : cases) {
        char buf[40];
        EXPECT_STREQ(c.fn(c.sig, buf), c.name);
        // No name here is longer than 33 characters, so 34 bytes hold any of them with the
        // terminator.
        EXPECT_LE(std::strlen(buf), 33u);
    }
    EXPECT_EQ(IccProfGetTagSigStr(Sig("desc"), nullptr), nullptr);
}

TEST(Utility, BradfordAdaptation) {
    double m[9];
    ASSERT_EQ(IccProfGetChromaticAdaptationTransformsByBradford(0.9642, 1.0, 0.8249, m), IccProfNoError);
    // With D50 as the source white the result is the identity; i % 4 == 0 picks the diagonal
    // elements 0, 4 and 8 of the row-major 3 × 3.
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], i % 4 == 0 ? 1.0 : 0.0, 1e-5) << i;
    EXPECT_EQ(IccProfGetChromaticAdaptationTransformsByBradford(1, 1, 1, nullptr), IccProfErrorFailed);

    // D65 to D50: the well-known Bradford matrix.
    ASSERT_EQ(IccProfGetChromaticAdaptationTransformsByBradford(95.047, 100.0, 108.883, m), IccProfNoError);
    const double d65[9] = {1.0478, 0.0229, -0.0501, 0.0295, 0.9905, -0.0171, -0.0092, 0.0151, 0.7519};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], d65[i], 2e-4) << i;

    double x = 1, y = 1, z = 1;
    // A measurement equal to the black gives zero, so the black is taken off before the
    // adaptation.
    EXPECT_EQ(IccProfMeasuredXYZToAdaptedXYZByBradford(20, 21, 22, 20, 21, 22, 95, 100, 108, &x, &y, &z),
              IccProfNoError);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 0.0);
    EXPECT_EQ(z, 0.0);
    // The white itself, with no black, maps to D50.
    EXPECT_EQ(IccProfMeasuredXYZToAdaptedXYZByBradford(95.047, 100, 108.883, 0, 0, 0, 95.047, 100, 108.883, &x, &y,
                                                       nullptr),
              IccProfNoError);
    EXPECT_NEAR(x, 0.9642, 1e-4);
    EXPECT_NEAR(y, 1.0, 1e-4);
}
