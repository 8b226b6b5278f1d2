// The display-profile builder, the tone-curve records, the demonstration profiles and the
// shared matrix.
#include <lx/Matrix.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "IccTest.h"

using namespace icctest;

namespace {

// Language and region codes as the V4 multilingual lookups take them: two ASCII letters in one
// 16-bit value, high byte first.
constexpr uint16_t en = 0x656E, US = 0x5553, ja = 0x6A61, JP = 0x4A50;

// Returns the tag signatures as four-character strings in the profile's tag-table order, so that
// tests can compare the exact order a builder writes. s holds the four characters and a
// terminator.
std::vector<std::string> TagOrder(int h) {
    int n = 0;
    IccProfGetNumTag(h, &n);
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) {
        uint32_t sig = 0;
        IccProfGetTagInfo(h, i, &sig, nullptr, nullptr, nullptr);
        char s[5];
        out.push_back(IccProfSigToStr(sig, s));
    }
    return out;
}

colour Colour(double X, double Y, double Z) {
    // Value-initialisation zeroes the chromaticity and reserved fields, so only X, Y and Z carry
    // values.
    colour c{};
    c.X = X;
    c.Y = Y;
    c.Z = Z;
    return c;
}

// sRGB primaries and D65 white at 120 cd/m2, with a black of 0.2 cd/m2.
template <class Data>
std::unique_ptr<Data> Display() {
    // The primaries' rows sum to the white. For X, 0.4124 + 0.3576 + 0.1805 = 0.9505; for Y,
    // 0.2126 + 0.7152 + 0.0722 = 1; for Z, 0.0193 + 0.1192 + 0.9505 = 1.089; each is scaled by 120
    // cd/m2. The black over the white is 0.2 / 120, which the black-level tests expect.
    auto d = std::make_unique<Data>();
    // Zeroes the whole record, including the parts of each curve record that its kind does not
    // use.
    std::memset(d.get(), 0, sizeof(Data));
    d->luminance = 120;
    d->white = Colour(0.9505 * 120, 120, 1.089 * 120);
    d->black = Colour(0.19, 0.2, 0.22);
    d->red = Colour(0.4124 * 120, 0.2126 * 120, 0.0193 * 120);
    d->green = Colour(0.3576 * 120, 0.7152 * 120, 0.1192 * 120);
    d->blue = Colour(0.1805 * 120, 0.0722 * 120, 0.9505 * 120);
    d->redTRC.kind = 1;
    d->redTRC.gamma = 2.2;
    // T is the table's entry count taken from the array size, so the same template fills whichever
    // table size the record type has.
    constexpr size_t T = sizeof(d->greenTRC.table) / sizeof(double);
    d->greenTRC.kind = 2;
    for (size_t i = 0; i < T; ++i) d->greenTRC.table[i] = std::pow(i / double(T - 1), 2.4);
    d->blueTRC.kind = 3;
    d->blueTRC.functionType = 3;
    // The sRGB curve in the ICC parametric type 3 order g, a, b, c, d.
    const double srgb[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    std::memcpy(d->blueTRC.params, srgb, sizeof srgb);
    return d;
}

class Builder : public IccTest {};

}  // namespace

TEST(Matrix, ProductAndInverse) {
    const double d[9] = {2, 0, 0, 0, 4, 0, 0, 0, 5};
    lx::Matrix inv = lx::Matrix(d).inverse();
    // A diagonal matrix inverts to the reciprocals of its diagonal: 2, 4 and 5 give 0.5, 0.25 and
    // 0.2, with zeros off the diagonal.
    EXPECT_EQ(inv(0, 0), 0.5);
    EXPECT_EQ(inv(1, 1), 0.25);
    EXPECT_EQ(inv(2, 2), 0.2);
    EXPECT_EQ(inv(0, 1), 0.0);

    // Singular (a zero column) and non-square: a copy of the matrix, and `ok` tells.
    const double zeroColumn[9] = {1, 0, 3, 4, 0, 6, 7, 0, 9};
    // ok starts true, so its false afterwards shows that inverse set it.
    bool ok = true;
    lx::Matrix same = lx::Matrix(zeroColumn).inverse(ok);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(lx::Matrix(zeroColumn).invertible());
    // The failed inverse returns the matrix unchanged; index i maps to row i / 3 and column i % 3.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(same(i / 3, i % 3), zeroColumn[i]);
    lx::Matrix wide(2, 3);
    EXPECT_FALSE(wide.invertible());

    // The first column's pivot is row 1.
    lx::Matrix swap(2, 2);
    // This is [[0,1],[1,0]], its own inverse. Column 0 has a zero at row 0, so the inversion must
    // take row 1 as the pivot instead of dividing by zero.
    swap(0, 1) = 1;
    swap(1, 0) = 1;
    lx::Matrix s = swap.inverse(ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(s(0, 1), 1.0);
    EXPECT_EQ(s(0, 0), 0.0);

    lx::Matrix a(2, 3), b(3, 2);
    for (int i = 0; i < 6; ++i) {
        // a is [[1,2,3],[4,5,6]] and b is [[7,8],[9,10],[11,12]]. So p(0,0) = 7 + 18 + 33 = 58 and
        // p(1,1) = 32 + 50 + 72 = 154.
        a(i / 3, i % 3) = i + 1;
        b(i / 2, i % 2) = i + 7;
    }
    lx::Matrix p = a.multiply(b);
    ASSERT_EQ(p.rows(), 2);
    ASSERT_EQ(p.cols(), 2);
    EXPECT_EQ(p(0, 0), 1 * 7 + 2 * 9 + 3 * 11);
    EXPECT_EQ(p(1, 1), 4 * 8 + 5 * 10 + 6 * 12);
    // Two 2x3 matrices cannot be multiplied; the result keeps a's shape and values, so (1,2) is
    // still 6.
    lx::Matrix mismatch = a.multiply(a);
    EXPECT_EQ(mismatch.rows(), 2);
    EXPECT_EQ(mismatch(1, 2), 6.0);
    // at() checks its bounds: row 2 of a two-row matrix throws.
    EXPECT_THROW(a.at(2, 0), std::out_of_range);
    lx::Matrix c(1, 1);
    // assign takes on a's shape, turning the 1x1 matrix into one with 3 columns.
    EXPECT_TRUE(c.assign(a));
    EXPECT_EQ(c.cols(), 3);
}

TEST_F(Builder, DemonstrationProfiles) {
    // A null handle pointer fails.
    EXPECT_EQ(IccProfV2CreateDorvProfile(nullptr), IccProfErrorFailed);
    int v2 = 0, v4 = 0;
    ASSERT_EQ(IccProfV2CreateDorvProfile(&v2), IccProfNoError);
    ASSERT_EQ(IccProfV4CreateDorvProfile(&v4), IccProfNoError);
    // Each call gives a handle of its own.
    EXPECT_NE(v2, v4);
    const std::vector<std::string> order = {"desc", "rXYZ", "gXYZ", "bXYZ", "rTRC", "gTRC",
                                            "bTRC", "wtpt", "chad", "cprt", "lumi"};
    EXPECT_EQ(TagOrder(v2), order);
    EXPECT_EQ(TagOrder(v4), order);
    double version = 0;
    IccProfGetVersion(v4, &version);
    // The version is read back as the float nearest 4.2 widened to double, so an exact comparison
    // holds.
    EXPECT_EQ(version, 4.19999980926513671875);
    char text[128] = {};
    ASSERT_EQ(IccProfV2GetDESCtag(v2, text), IccProfNoError);
    EXPECT_STREQ(text, "V2 Dorv ICC Profile");
    ASSERT_EQ(IccProfV2GetCPRTtag(v2, text), IccProfNoError);
    EXPECT_STREQ(text, "Copyright (c) Lumivex");
    int count = 0;
    ASSERT_EQ(IccProfV4GetNumCPRTtag(v4, &count), IccProfNoError);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(IccProfV4GetDESCtagByLang(v4, en, US, text), IccProfNoError);
    EXPECT_STREQ(text, "V4 Dorv ICC Profile");
    uint32_t cmm = 0, manufacturer = 0;
    IccProfGetCMMType(v2, &cmm);
    IccProfGetManufacturer(v2, &manufacturer);
    EXPECT_EQ(cmm, Sig("MSFT"));
    EXPECT_EQ(manufacturer, Sig("Dorv"));
    EXPECT_FALSE(BytesOf(v4).empty());
}

TEST_F(Builder, ToneRecordsRead) {
    // Each case: the three curves as set, and what the 256- and 1024-point records hold.
    auto table = [](int n, double gamma) {
        // Makes n entries pow(i / (n - 1), gamma), running from exactly 0 to exactly 1.
        std::vector<double> t(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) t[static_cast<size_t>(i)] = std::pow(i / double(n - 1), gamma);
        return t;
    };
    int h = NewProfile();
    auto t128 = table(128, 2.0);
    ASSERT_EQ(IccProfSetRedTRCtagEntries(h, 128, t128.data()), IccProfNoError);
    auto t1024 = table(1024, 1.8);
    ASSERT_EQ(IccProfSetGreenTRCtagEntries(h, 1024, t1024.data()), IccProfNoError);
    const double p3[5] = {2.4, 0.9, 0.1, 0.08, 0.04};
    ASSERT_EQ(IccProfSetBlueTRCtagParam(h, 3, p3), IccProfNoError);
    IccProfExtTRC r{}, g{}, b{};
    ASSERT_EQ(IccProfExtGetTRC(h, &r, &g, &b), IccProfNoError);
    // 128 entries: interpolated; 256 points lie halfway between entries.
    double e0 = 0, e1 = 0;
    // Red has 128 entries spread over 256 points. The test shows point 2k holding entry k, odd
    // points holding the mean of their neighbours, and point 255 holding 1.0.
    IccProfGetRedTRCtagEntry(h, 0, &e0);
    IccProfGetRedTRCtagEntry(h, 1, &e1);
    EXPECT_EQ(r.kind, 2);
    EXPECT_EQ(r.table[0], e0);
    EXPECT_DOUBLE_EQ(r.table[1], (e0 + e1) / 2);
    EXPECT_EQ(r.table[2], e1);
    EXPECT_EQ(r.table[255], 1.0);
    // 1024 entries into 256: sampled, table[k] = entry trunc(k * 1023 / 255 + 0.5).
    double e4 = 0;
    // With 1024 entries, point 1 gives trunc(1 * 1023 / 255 + 0.5) = trunc(4.51) = 4, hence entry
    // 4.
    IccProfGetGreenTRCtagEntry(h, 4, &e4);
    EXPECT_EQ(g.kind, 2);
    EXPECT_EQ(g.table[1], e4);
    EXPECT_EQ(g.table[255], 1.0);
    EXPECT_EQ(b.kind, 3);
    EXPECT_EQ(b.functionType, 3);
    // Parameter d is read back only to within 1e-4 of what was set. params[5] is unused by type 3
    // and stays 0.
    EXPECT_NEAR(b.params[4], 0.04, 1e-4);
    EXPECT_EQ(b.params[5], 0.0);
    // The three 10-bit records are allocated together on the heap.
    auto g10 = std::make_unique<IccProfExtTRC10bit[]>(3);
    ASSERT_EQ(IccProfExtGetTRC10bit(h, &g10[0], &g10[1], &g10[2]), IccProfNoError);
    // Stepping by 93 visits 0, 93, …, 1023, twelve indices that include the last entry, since 93 *
    // 11 = 1023.
    for (int i = 0; i < 1024; i += 93) {
        double e = 0;
        IccProfGetGreenTRCtagEntry(h, i, &e);
        EXPECT_EQ(g10[1].table[i], e);  // copied entry for entry
    }
    EXPECT_DOUBLE_EQ(g10[0].table[1023], 1.0);

    // Tables the records cannot take give 1 and leave every record alone (the channels are
    // checked first only for their types; a table is checked when its turn comes).
    struct Bad {
        // Each case rewrites only the red curve and reads all three. The sentinel 77 in rr.kind
        // shows that a failed read leaves the record alone. An empty entry list is refused with
        // TagNotFound rather than Failed.
        const char* what;
        std::vector<double> entries;
        IccProfError expected;
    } bad[] = {
        {"100 entries", table(100, 2.2), IccProfErrorFailed},
        {"32 entries", table(32, 2.2), IccProfErrorFailed},
        {"decreasing", [&] { auto t = table(256, 2.2); std::reverse(t.begin(), t.end()); return t; }(),
         IccProfErrorFailed},
        {"all zero", std::vector<double>(256, 0.0), IccProfErrorFailed},
        {"identity", {}, IccProfErrorTagNotFound},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(IccProfSetRedTRCtagEntries(h, static_cast<int>(c.entries.size()), c.entries.data()), IccProfNoError);
        IccProfExtTRC rr{}, gg{}, bb{};
        rr.kind = 77;
        EXPECT_EQ(IccProfExtGetTRC(h, &rr, &gg, &bb), c.expected);
        EXPECT_EQ(rr.kind, 77);
    }
    // Gamma curves, and a missing or foreign curve.
    ASSERT_EQ(IccProfSetRedTRCtagGamma(h, 2.2), IccProfNoError);
    // Gamma curves replace the last bad red table from the loop above, so the read succeeds again.
    ASSERT_EQ(IccProfSetGreenTRCtagGamma(h, 1.8), IccProfNoError);
    ASSERT_EQ(IccProfExtGetTRC(h, &r, &g, &b), IccProfNoError);
    EXPECT_EQ(r.kind, 1);
    EXPECT_NEAR(r.gamma, 2.2, 1e-3);
    EXPECT_EQ(g.kind, 1);
    ASSERT_EQ(IccProfSetBlueXYZtag(h, 0.1, 0.1, 0.1), IccProfNoError);
    // Deleting bTRC leaves blue without a curve, and the read fails with TagNotFound.
    ASSERT_EQ(IccProfDeleteTag(h, Sig("bTRC")), IccProfNoError);
    EXPECT_EQ(IccProfExtGetTRC(h, &r, &g, &b), IccProfErrorTagNotFound);
    // Handle 999 was never issued, so the read fails with InvalidHandle.
    EXPECT_EQ(IccProfExtGetTRC(999, &r, &g, &b), IccProfErrorInvalidHandle);
}

TEST_F(Builder, ToneRecordsWriteWithBlackFolded) {
    // The three numbers after the curve records act as per-channel black levels: red 0.1, green
    // 0.02, blue 0. Each curve is folded to (1 - k) f(x) + k.
    int h = NewProfile();
    IccProfExtTRC table{}, p3{}, p4{}, p0{};
    table.kind = 2;
    for (int i = 0; i < 256; ++i) table.table[i] = i / 255.0;
    const double three[5] = {2.4, 0.9, 0.1, 0.08, 0.04}, four[7] = {2.2, 0.95, 0.05, 0.07, 0.05, 0.01, 0.02};
    p3.kind = p4.kind = p0.kind = 3;
    p3.functionType = 3;
    std::memcpy(p3.params, three, sizeof three);
    p4.functionType = 4;
    std::memcpy(p4.params, four, sizeof four);
    p0.functionType = 0;
    p0.params[0] = 2.2;

    ASSERT_EQ(IccProfExtSetTRC(h, table, p3, p4, 0.1, 0.02, 0), IccProfNoError);
    double v = 0;
    // The red table's first entry is 0, and (1 - 0.1) * 0 + 0.1 = 0.1. The last entry stays (1 -
    // 0.1) * 1 + 0.1 = 1.
    IccProfGetRedTRCtagEntry(h, 0, &v);
    EXPECT_NEAR(v, 0.1, 1e-4);
    IccProfGetRedTRCtagEntry(h, 255, &v);
    EXPECT_EQ(v, 1.0);
    short ft = 0;
    double params[7] = {};
    ASSERT_EQ(IccProfGetGreenTRCtagParams(h, &ft, params), IccProfNoError);
    // Folding type 3 with k = 0.02 turns it into type 4. The factor (1 - k)^(1/g), here
    // 0.98^(1/2.4) ≈ 0.9916, is taken inside the power, so a becomes about 0.8925. Both offsets e
    // and f become k.
    double s = std::pow(0.98, 1 / 2.4);
    EXPECT_EQ(ft, 4);
    EXPECT_NEAR(params[1], 0.9 * s, 1e-4);
    EXPECT_NEAR(params[2], 0.1 * s, 1e-4);
    EXPECT_NEAR(params[5], 0.02, 1e-4);
    EXPECT_NEAR(params[6], 0.02, 1e-4);
    ASSERT_EQ(IccProfGetBlueTRCtagParams(h, &ft, params), IccProfNoError);
    EXPECT_EQ(ft, 4);
    for (int i = 0; i < 7; ++i) EXPECT_NEAR(params[i], four[i], 1e-4);
    // Black 0 keeps type 3 as it is.
    ASSERT_EQ(IccProfExtSetTRC(h, table, p3, p4, 0, 0, 0), IccProfNoError);
    // With a black of 0 nothing is folded, and green keeps its function type 3.
    ASSERT_EQ(IccProfGetGreenTRCtagParams(h, &ft, params), IccProfNoError);
    EXPECT_EQ(ft, 3);
    // A gamma record folded keeps white at 1: (1 - k) x^g + k.
    ASSERT_EQ(IccProfExtSetTRC(h, p0, p0, p0, 0.1, 0, 0), IccProfNoError);
    // Function type 0 with g = 2.2 becomes type 2 with a = 0.9^(1/2.2), b = 0 and c = 0.1. At x =
    // 1 this gives 0.9 + 0.1 = 1.
    ASSERT_EQ(IccProfGetRedTRCtagParams(h, &ft, params), IccProfNoError);
    EXPECT_EQ(ft, 2);
    double atOne = std::pow(params[1] * 1 + params[2], params[0]) + params[3];
    EXPECT_NEAR(atOne, 1.0, 1e-4);
    EXPECT_NEAR(params[3], 0.1, 1e-4);

    // Failures stop at the channel, after the curves before it were written.
    IccProfExtTRC bad = table;
    // Green's kind 4 is refused. rTRC had just been deleted, yet it exists afterwards, so red was
    // written before green failed.
    bad.kind = 4;
    ASSERT_EQ(IccProfDeleteTag(h, Sig("rTRC")), IccProfNoError);
    EXPECT_EQ(IccProfExtSetTRC(h, table, bad, table, 0, 0, 0), IccProfErrorUnsupportedValue);
    uint32_t type = 0;
    EXPECT_EQ(IccProfGetTagTypeByTagSig(h, Sig("rTRC"), &type), IccProfNoError);
    IccProfExtTRC badType = p3;
    // Function type 5 is refused at the red channel.
    badType.functionType = 5;
    EXPECT_EQ(IccProfExtSetTRC(h, badType, table, table, 0, 0, 0), IccProfErrorUnsupportedValue);
    IccProfExtTRC over = table;
    // A table entry above 1 is refused.
    over.table[10] = 1.5;
    EXPECT_EQ(IccProfExtSetTRC(h, over, table, table, 0, 0, 0), IccProfErrorUnsupportedValue);
    EXPECT_EQ(IccProfExtSetTRC(999, table, table, table, 0, 0, 0), IccProfErrorInvalidHandle);
}

TEST_F(Builder, DescriptionAndHeader) {
    int h = NewProfile();
    // An unknown version is reported as UnsupportedValue even with a bad handle, so the version is
    // checked before the handle and nothing is written.
    EXPECT_EQ(IccProfExtSetDesc(h, 0x03000000, "x", "y"), IccProfErrorUnsupportedValue);
    EXPECT_EQ(IccProfExtSetDesc(999, 0x03000000, "x", "y"), IccProfErrorUnsupportedValue);
    EXPECT_EQ(TagOrder(h).size(), 0u);
    // With a known version, the bad handle is what gets reported.
    EXPECT_EQ(IccProfExtSetDesc(999, ICCPROF_EXT_VERSION_2_2, "x", "y"), IccProfErrorInvalidHandle);
    EXPECT_EQ(IccProfExtSetDesc(h, ICCPROF_EXT_VERSION_2_2, nullptr, "y"), IccProfErrorFailed);
    double version = 0;
    IccProfGetVersion(h, &version);
    EXPECT_NEAR(version, 2.2, 1e-6);  // written before the text failed

    char text[128] = {};
    ASSERT_EQ(IccProfExtSetDesc(h, ICCPROF_EXT_VERSION_2_2, "Display", nullptr), IccProfNoError);
    ASSERT_EQ(IccProfV2GetCPRTtag(h, text), IccProfNoError);
    std::time_t now = std::time(nullptr);
    std::tm t{};
    gmtime_r(&now, &t);
    EXPECT_EQ(std::string(text), "Copyright (c) " + std::to_string(t.tm_year + 1900) + " Lumivex");
    ASSERT_EQ(IccProfExtSetDesc(h, ICCPROF_EXT_VERSION_2_2, "Display", ""), IccProfNoError);
    ASSERT_EQ(IccProfV2GetCPRTtag(h, text), IccProfNoError);
    EXPECT_STREQ(text, "");

    int v4 = NewProfile();
    ASSERT_EQ(IccProfExtSetDescUTF8(v4, ICCPROF_EXT_VERSION_4_2, "Anzeige \xC3\xA9", "(c)"), IccProfNoError);
    int count = 0;
    IccProfV4GetNumDESCtag(v4, &count);
    EXPECT_EQ(count, 2);
    IccProfV4GetNumCPRTtag(v4, &count);
    EXPECT_EQ(count, 1);
    // len carries the buffer's size in and is set again before the next call.
    unsigned len = sizeof text;
    ASSERT_EQ(IccProfV4GetDESCtagByLangUTF8(v4, ja, JP, text, &len), IccProfNoError);
    EXPECT_STREQ(text, "Anzeige \xC3\xA9");
    uint16_t lang = 0, region = 0;
    len = sizeof text;
    ASSERT_EQ(IccProfV4GetDESCtagByIndexUTF8(v4, 0, &lang, &region, text, &len), IccProfNoError);
    EXPECT_EQ(lang, en);
    EXPECT_EQ(region, US);

    EXPECT_EQ(IccProfExtSetHeader(999), IccProfErrorInvalidHandle);
    ASSERT_EQ(IccProfSetAttributes(h, 1, 2, 3, 4), IccProfNoError);
    // ExtSetHeader fills the header fields checked below as four-character signatures, or 0 for
    // model and rendering intent.
    ASSERT_EQ(IccProfExtSetHeader(h), IccProfNoError);
    uint32_t value = 0;
    struct Field {
        IccProfError (*get)(int, uint32_t*);
        uint32_t expected;
    } fields[] = {{IccProfGetCMMType, Sig("MSFT")},    {IccProfGetPlatform, Sig("MSFT")},
                  {IccProfGetProfClass, Sig("mntr")},  {IccProfGetColorSpace, Sig("RGB ")},
                  {IccProfGetPCS, Sig("XYZ ")},        {IccProfGetManufacturer, Sig("Dorv")},
                  {IccProfGetCreator, Sig("Dorv")},    {IccProfGetModel, 0},
                  {IccProfGetRenderingIntent, 0}};
    for (const auto& f : fields) {
        ASSERT_EQ(f.get(h, &value), IccProfNoError);
        EXPECT_EQ(value, f.expected);
    }
    auto bytes = BytesOf(h);
    ASSERT_GE(bytes.size(), 128u);
    // The big-endian word at header offset 60 reads 0 after ExtSetHeader, although SetAttributes
    // was called with non-zero values before it.
    EXPECT_EQ(Be32(bytes, 60), 0u);  // the ICC half of the device attributes
}

TEST_F(Builder, WhiteAndPrimaries) {
    // wtpt only: the white as stored; luminance 0.
    int h = NewProfile();
    // x comes out as X / (X + Y + Z) = 0.95 / 3.04 ≈ 0.3125. The 2e-5 tolerances allow for the
    // stored values' fixed-point step of 1/65536.
    ASSERT_EQ(IccProfSetWTPTtag(h, 0.95, 1.0, 1.09), IccProfNoError);
    colour white{};
    white.reserved13[0] = 7;
    double L = -1;
    ASSERT_EQ(IccProfExtGetWhite(h, &white, &L), IccProfNoError);
    EXPECT_NEAR(white.X, 0.95, 2e-5);
    EXPECT_NEAR(white.Z, 1.09, 2e-5);
    EXPECT_NEAR(white.x, 0.95 / (0.95 + 1 + 1.09), 1e-5);
    EXPECT_EQ(L, 0);
    EXPECT_EQ(white.reserved13[0], 7);  // left as it was

    // Colorants without chad and wtpt: the identity adaptation; the white is missing.
    int c = NewProfile();
    // Colorants with no wtpt or chad are returned as stored. GetRGB zeroes the reserved fields
    // that GetWhite leaves alone.
    IccProfSetRedXYZtag(c, 0.4, 0.2, 0.02);
    IccProfSetGreenXYZtag(c, 0.35, 0.7, 0.1);
    IccProfSetBlueXYZtag(c, 0.15, 0.06, 0.7);
    colour r{}, g{}, b{};
    r.reserved0[0] = 5;
    ASSERT_EQ(IccProfExtGetRGB(c, 0, 0, 0, &r, &g, &b), IccProfNoError);
    EXPECT_NEAR(r.X, 0.4, 2e-5);
    EXPECT_EQ(r.reserved0[0], 0.0);
    EXPECT_EQ(IccProfExtGetWhite(c, &white, &L), IccProfErrorTagNotFound);
    colour r1{}, g1{}, b1{};
    // Each channel's black adds that share of the other two colorants. For example, r1.X = 0.4 +
    // 0.01 * 0.35 + 0.01 * 0.15 ≈ 0.405.
    ASSERT_EQ(IccProfExtGetRGB(c, 0.01, 0.01, 0.01, &r1, &g1, &b1), IccProfNoError);
    EXPECT_NEAR(r1.X, r.X + 0.01 * g.X + 0.01 * b.X, 1e-12);
    EXPECT_NEAR(g1.Y, 0.01 * r.Y + g.Y + 0.01 * b.Y, 1e-12);

    // SetWhite with luminance 0 writes chad and wtpt only.
    int w = NewProfile();
    // Luminance 0 writes no lumi tag, so only chad and wtpt appear, in that order.
    ASSERT_EQ(IccProfExtSetWhite(w, Colour(95.05, 100, 108.9), 0), IccProfNoError);
    EXPECT_EQ(TagOrder(w), (std::vector<std::string>{"chad", "wtpt"}));
    ASSERT_EQ(IccProfExtGetWhite(w, &white, &L), IccProfNoError);
    EXPECT_EQ(L, 0);
    EXPECT_NEAR(white.X / white.Y, 0.9505, 2e-3);  // adapted back from D50 through chad

    // Primaries that cannot be inverted, or a white without Y, are refused before any tag is written.
    int s = NewProfile();
    // Equal red and green make the primaries singular. The second call fails on a white with Y 0.
    // The empty tag list shows that neither call wrote anything.
    colour red = Colour(1, 1, 1);
    EXPECT_EQ(IccProfExtSetRGB(s, red, red, Colour(0, 0, 1), Colour(1, 1, 1), Colour(0, 0, 0),
                               IccProfExtBlackLevelReflectionOff),
              IccProfErrorUnsupportedValue);
    EXPECT_EQ(IccProfExtSetRGB(s, Colour(0.4, 0.2, 0), Colour(0.3, 0.7, 0.1), Colour(0.2, 0.1, 0.9),
                               Colour(1, 0, 1), Colour(0, 0, 0), IccProfExtBlackLevelReflectionOn),
              IccProfErrorUnsupportedValue);
    EXPECT_EQ(TagOrder(s).size(), 0u);

    // A negative black with reflection on behaves as reflection off.
    auto d = Display<IccProfExtDisplayData>();
    // A negative black with reflection on must give the same bytes size and the same green
    // colorant as a black with reflection off.
    int on = NewProfile(), off = NewProfile();
    colour negative = Colour(0, -0.5, 0);
    ASSERT_EQ(IccProfExtSetRGB(on, d->red, d->green, d->blue, d->white, negative, IccProfExtBlackLevelReflectionOn),
              IccProfNoError);
    ASSERT_EQ(IccProfExtSetRGB(off, d->red, d->green, d->blue, d->white, d->black, IccProfExtBlackLevelReflectionOff),
              IccProfNoError);
    EXPECT_EQ(BytesOf(on).size(), BytesOf(off).size());
    double X1, Y1, Z1, X2, Y2, Z2;
    IccProfGetGreenXYZtag(on, &X1, &Y1, &Z1);
    IccProfGetGreenXYZtag(off, &X2, &Y2, &Z2);
    EXPECT_EQ(X1, X2);
    EXPECT_EQ(Y1, Y2);
}

TEST_F(Builder, CalcBlackLevel) {
    auto d = Display<IccProfExtDisplayData>();
    // Null outputs are accepted.
    IccProfExtCalcBlackLevel(d->red, d->green, d->blue, d->white, d->black, nullptr, nullptr, nullptr, nullptr);
    double k[4] = {-1, -1, -1, -1};
    IccProfExtCalcBlackLevel(d->red, d->green, d->blue, d->white, Colour(0, 0, 0), &k[0], &k[1], &k[2], &k[3]);
    for (double v : k) EXPECT_EQ(v, 0.0);
    IccProfExtCalcBlackLevel(d->red, d->green, d->blue, d->white, d->black, &k[0], &k[1], &k[2], &k[3]);
    // The overall level is the black's Y over the white's Y: 0.2 / 120 ≈ 0.00167.
    EXPECT_DOUBLE_EQ(k[3], 0.2 / 120);
    for (int i = 0; i < 3; ++i) {
        EXPECT_GT(k[i], 0.0);
        EXPECT_LT(k[i], 0.01);
    }
    // Primaries that cannot be inverted: the channels stay at 0, never infinities.
    colour same = Colour(1, 1, 1);
    // Identical primaries cannot be inverted; the channel levels come out 0.
    IccProfExtCalcBlackLevel(same, same, same, d->white, d->black, &k[0], &k[1], &k[2], &k[3]);
    EXPECT_EQ(k[0], 0.0);
    EXPECT_EQ(k[2], 0.0);
}

TEST_F(Builder, CreateDisplayProfileBothVersions) {
    auto d = Display<IccProfExtDisplayData>();
    for (int version : {ICCPROF_EXT_VERSION_2_2, ICCPROF_EXT_VERSION_4_2}) {
        SCOPED_TRACE(version);
        int h = IccProfExtCreateDisplayProfile(version, "Display", nullptr, *d, IccProfExtBlackLevelReflectionOn,
                                               IccProfExtBlackLevelReflectionOn);
        ASSERT_NE(h, 0);
        // Both versions write the same twelve tags in the same order. Only the desc type differs:
        // desc for V2, mluc for V4.
        EXPECT_EQ(TagOrder(h), (std::vector<std::string>{"desc", "cprt", "chad", "wtpt", "lumi", "rXYZ", "gXYZ",
                                                         "bXYZ", "rTRC", "gTRC", "bTRC", "vcgt"}));
        uint32_t type = 0;
        IccProfGetTagTypeByTagSig(h, Sig("desc"), &type);
        EXPECT_EQ(type, version == ICCPROF_EXT_VERSION_2_2 ? Sig("desc") : Sig("mluc"));
        IccProfGetTagTypeByTagSig(h, Sig("bTRC"), &type);
        EXPECT_EQ(type, Sig("para"));
        // Curves reflection: the table starts at black / white.
        double v = 0;
        IccProfGetGreenTRCtagEntry(h, 0, &v);
        // With reflection on, green's first entry is black over white, about 0.00167.
        EXPECT_NEAR(v, 0.2 / 120, 1e-4);
        double X, Y, Z;
        ASSERT_EQ(IccProfGetWTPTtag(h, &X, &Y, &Z), IccProfNoError);
        EXPECT_NEAR(X, 0.9642, 1e-4);
        // The colorants add up to the D50 white.
        double sum[3] = {};
        for (auto get : {IccProfGetRedXYZtag, IccProfGetGreenXYZtag, IccProfGetBlueXYZtag}) {
            get(h, &X, &Y, &Z);
            sum[0] += X;
            sum[1] += Y;
            sum[2] += Z;
        }
        // The primaries already sum to the white, so after adaptation the colorants sum to the D50
        // white (0.9642, 1, 0.8249).
        EXPECT_NEAR(sum[0], 0.9642, 2e-3);
        EXPECT_NEAR(sum[1], 1.0, 2e-3);
        EXPECT_NEAR(sum[2], 0.8249, 2e-3);
    }

    // Reflections off: read back as written.
    int h = IccProfExtCreateDisplayProfileUTF8(ICCPROF_EXT_VERSION_2_2, "Display", "(c)", *d,
                                               IccProfExtBlackLevelReflectionOff, IccProfExtBlackLevelReflectionOff);
    ASSERT_NE(h, 0);
    auto back = std::make_unique<IccProfExtDisplayData>();
    // The sentinel 9 in black.X becomes 0, since with reflections off the black reads back as 0.
    back->black.X = 9;
    ASSERT_EQ(IccProfExtGetDisplayData(h, back.get()), IccProfNoError);
    EXPECT_NEAR(back->luminance, 120, 1e-3);
    EXPECT_NEAR(back->white.Y, 120, 0.01);
    EXPECT_NEAR(back->white.X / back->white.Y, 0.9505, 1e-3);
    // The primaries come back in their written scale, within 0.2 percent.
    EXPECT_NEAR(back->red.X / d->red.X, 1.0, 2e-3);
    EXPECT_NEAR(back->blue.Z / d->blue.Z, 1.0, 2e-3);
    EXPECT_EQ(back->black.X, 0.0);
    EXPECT_EQ(back->redTRC.kind, 1);
    EXPECT_EQ(back->greenTRC.kind, 2);
    EXPECT_NEAR(back->greenTRC.table[128], d->greenTRC.table[128], 1e-4);
    EXPECT_EQ(back->blueTRC.kind, 3);
    auto back10 = std::make_unique<IccProfExtDisplayData10bit>();
    ASSERT_EQ(IccProfExtGetDisplayData10bit(h, back10.get()), IccProfNoError);
    EXPECT_NEAR(back10->greenTRC.table[1023], 1.0, 1e-6);
    // A failing read leaves the record untouched.
    ASSERT_EQ(IccProfDeleteTag(h, Sig("wtpt")), IccProfNoError);
    back->luminance = 42;
    // The sentinel 42 in luminance survives the failed read.
    EXPECT_EQ(IccProfExtGetDisplayData(h, back.get()), IccProfErrorTagNotFound);
    EXPECT_EQ(back->luminance, 42);

    // A bad version: 0, and the handle number it took stays used.
    int before = NewProfile();
    EXPECT_EQ(IccProfExtCreateDisplayProfile(0x03000000, "x", nullptr, *d, IccProfExtBlackLevelReflectionOff,
                                             IccProfExtBlackLevelReflectionOff),
              0);
    // The failed create used up handle before + 1, so the next handle is before + 2.
    EXPECT_EQ(NewProfile(), before + 2);

    // The 10-bit writer.
    auto d10 = Display<IccProfExtDisplayData10bit>();
    int p = NewProfile();
    ASSERT_EQ(IccProfExtSetDisplayData10bit(p, *d10, IccProfExtBlackLevelReflectionOn, IccProfExtBlackLevelReflectionOn),
              IccProfNoError);
    int count = 0;
    uint32_t type = 0;
    // The 10-bit writer stores green as a 1024-entry curve.
    ASSERT_EQ(IccProfGetGreenTRCtagInfo(p, &count, &type), IccProfNoError);
    EXPECT_EQ(count, 1024);
}
