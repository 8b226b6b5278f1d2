// What the library writes is read back by independent readers: Little CMS and Argyll's
// iccdump. Also a round trip over the profiles the system ships.
#include <lcms2.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>

#include "IccTest.h"
#include "TempDir.h"

using namespace icctest;
namespace fs = std::filesystem;

namespace {

// Language and region codes handed to the multi-localised text setters, which take them as two
// 16-bit values.
constexpr uint16_t en = 0x656E, US = 0x5553;

// Owns a profile that Little CMS parsed from a byte buffer and closes it at scope exit; h stays
// null when Little CMS refuses the bytes, so each test checks p.h before using it.
struct LcmsProfile {
    cmsHPROFILE h = nullptr;
    explicit LcmsProfile(const std::vector<uint8_t>& b)
        : h(cmsOpenProfileFromMem(b.data(), static_cast<cmsUInt32Number>(b.size()))) {}
    ~LcmsProfile() {
        if (h) cmsCloseProfile(h);
    }
};

// Runs a command and gives its output.
std::string RunCommand(const std::string& cmd, int* status = nullptr) {
    // Reads the child's whole output until fread returns 0; if popen fails, the result is empty
    // and *status is left unchanged.
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // pclose gives the raw wait status, not the plain exit code.
    int rc = pclose(p);
    if (status) *status = rc;
    return out;
}

// iccdump is looked for only at this fixed path; without it, the iccdump checks are skipped or
// left out.
bool HaveIccdump() { return fs::exists("/usr/bin/iccdump"); }

// Problems iccdump reports; it exits 0 even when a tag cannot be read.
std::string IccdumpProblems(const std::string& path) {
    std::string out = RunCommand("/usr/bin/iccdump -v3 '" + path + "' 2>&1");
    std::string problems;
    size_t pos = 0;
    // Lines are cut between successive newlines, starting after the first one, so text before the
    // first newline is not examined.
    while ((pos = out.find('\n', pos)) != std::string::npos) {
        size_t end = out.find('\n', pos + 1);
        std::string line = out.substr(pos + 1, end == std::string::npos ? std::string::npos : end - pos - 1);
        if (line.find("Error") != std::string::npos || line.find("Unable to read") != std::string::npos)
            problems += line + "\n";
        // When the last line has no trailing newline, end is npos and the loop stops after
        // checking that line.
        pos = end == std::string::npos ? out.size() : end;
        if (end == std::string::npos) break;
    }
    return problems;
}

// A display profile made through the library, as the colour-profile library makes one.
int MakeDisplayProfile(bool v4) {
    // The EXPECT checks record failures without returning early, so the caller always gets the
    // handle.
    int h = 0;
    EXPECT_EQ(IccProfCreate(&h), IccProfNoError);
    EXPECT_EQ(IccProfSetVersion(h, v4 ? 4.2 : 2.2), IccProfNoError);
    IccProfSetProfClass(h, Sig("mntr"));
    IccProfSetColorSpace(h, Sig("RGB "));
    IccProfSetPCS(h, Sig("XYZ "));
    IccProfSetCMMType(h, Sig("lcms"));
    IccProfSetPlatform(h, Sig("APPL"));
    IccProfSetRenderingIntent(h, 0);
    if (v4) {
        EXPECT_EQ(IccProfV4SetDESCtagUTF8(h, en, US, "Display \xC3\xA9"), IccProfNoError);
        EXPECT_EQ(IccProfV4SetCPRTtag(h, en, US, "No copyright"), IccProfNoError);
    } else {
        EXPECT_EQ(IccProfV2SetDESCtag(h, "Display"), IccProfNoError);
        EXPECT_EQ(IccProfV2SetCPRTtag(h, "No copyright"), IccProfNoError);
    }
    EXPECT_EQ(IccProfSetWTPTtagD50(h), IccProfNoError);
    // sRGB primaries adapted to D50; they add up to the D50 white.
    EXPECT_EQ(IccProfSetRedXYZtag(h, 0.4360, 0.2225, 0.0139), IccProfNoError);
    // Red, green and blue sum per column to 0.9642, 1.0000 and 0.8249, which the XYZ transform
    // below checks for device white.
    EXPECT_EQ(IccProfSetGreenXYZtag(h, 0.3851, 0.7169, 0.0971), IccProfNoError);
    EXPECT_EQ(IccProfSetBlueXYZtag(h, 0.1431, 0.0606, 0.7139), IccProfNoError);
    // The middle value, 120, is the luminance Y that the reader test expects back.
    EXPECT_EQ(IccProfSetLUMItag(h, 0, 120, 0), IccProfNoError);
    EXPECT_EQ(IccProfSetRedTRCtagGamma(h, 2.2), IccProfNoError);
    std::vector<double> table(1024);
    // A 1024-entry table of x^2.2; at x = 0.5 the reader expects pow(0.5, 2.2).
    for (size_t i = 0; i < table.size(); ++i) table[i] = std::pow(i / 1023.0, 2.2);
    EXPECT_EQ(IccProfSetGreenTRCtagEntries(h, 1024, table.data()), IccProfNoError);
    // Parametric curves are a version 4 type; a version 2 profile gets a short table.
    const double srgb[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    // The same sRGB curve sampled at 4096 points, used as the blue curve of the version 2 profile.
    std::vector<double> srgbTable(4096);
    for (size_t i = 0; i < srgbTable.size(); ++i) {
        double x = i / 4095.0;
        srgbTable[i] = x >= 0.04045 ? std::pow((x + 0.055) / 1.055, 2.4) : x / 12.92;
    }
    if (v4) {
        EXPECT_EQ(IccProfSetBlueTRCtagParam(h, 3, srgb), IccProfNoError);
    } else {
        EXPECT_EQ(IccProfSetBlueTRCtagEntries(h, 4096, srgbTable.data()), IccProfNoError);
    }
    const double chad[9] = {1.0479, 0.0229, -0.0502, 0.0296, 0.9904, -0.0171, -0.0092, 0.0151, 0.7519};
    EXPECT_EQ(IccProfSetCHADtag(h, chad), IccProfNoError);
    // The reader test expects each of the three channels of this vcgt to map every input to
    // itself.
    EXPECT_EQ(IccProfSetVCGTTagLiner(h), IccProfNoError);
    return h;
}

class Readers : public IccTest {};

}  // namespace

TEST_F(Readers, LittleCmsReadsOurDisplayProfiles) {
    // Both versions go through the same checks; SCOPED_TRACE labels any failure with the version.
    for (bool v4 : {false, true}) {
        SCOPED_TRACE(v4 ? "v4" : "v2");
        int h = MakeDisplayProfile(v4);
        auto bytes = BytesOf(h);
        ASSERT_FALSE(bytes.empty());
        LcmsProfile p(bytes);
        ASSERT_NE(p.h, nullptr);
        int n = 0;
        IccProfGetNumTag(h, &n);
        EXPECT_EQ(cmsGetTagCount(p.h), n);  // a tag with a bad offset or size would be dropped
        for (int i = 0; i < n; ++i) {
            cmsTagSignature sig = cmsGetTagSignature(p.h, static_cast<cmsUInt32Number>(i));
            // For the version 2 profile the lumi tag is left out of this read-every-tag loop.
            if (sig == static_cast<cmsTagSignature>(Sig("lumi")) && v4 == false) continue;
            EXPECT_NE(cmsReadTag(p.h, sig), nullptr) << std::hex << sig;
        }
        // The header stores the version as a major byte followed by minor and bugfix nibbles, so
        // 4.2 reads as 0x04200000.
        EXPECT_EQ(cmsGetEncodedICCversion(p.h), v4 ? 0x04200000u : 0x02200000u);
        auto* red = static_cast<cmsCIEXYZ*>(cmsReadTag(p.h, cmsSigRedColorantTag));
        ASSERT_NE(red, nullptr);
        EXPECT_NEAR(red->X, 0.4360, 1e-4);
        auto* lumi = static_cast<cmsCIEXYZ*>(cmsReadTag(p.h, cmsSigLuminanceTag));
        ASSERT_NE(lumi, nullptr);
        EXPECT_NEAR(lumi->Y, 120, 1e-3);

        // Expected value of each curve at input 0.5: a gamma curve keeps its exponent in 8.8 fixed
        // point, so 2.2 becomes 563/256 = 2.19921875; green is the 2.2 table; blue is the sRGB
        // curve, (0.555/1.055)^2.4.
        struct Trc {
            cmsTagSignature sig;
            double at05;
        } trcs[] = {{cmsSigRedTRCTag, std::pow(0.5, 2.19921875)},
                    {cmsSigGreenTRCTag, std::pow(0.5, 2.2)},
                    {cmsSigBlueTRCTag, std::pow((0.5 + 0.055) / 1.055, 2.4)}};
        for (const auto& t : trcs) {
            auto* c = static_cast<cmsToneCurve*>(cmsReadTag(p.h, t.sig));
            ASSERT_NE(c, nullptr);
            EXPECT_NEAR(cmsEvalToneCurveFloat(c, 0), 0, 1e-4);
            // The 2e-4 tolerance allows for interpolation between table entries.
            EXPECT_NEAR(cmsEvalToneCurveFloat(c, 0.5f), t.at05, 2e-4);
            EXPECT_NEAR(cmsEvalToneCurveFloat(c, 1), 1, 1e-4);
        }
        auto* desc = static_cast<cmsMLU*>(cmsReadTag(p.h, cmsSigProfileDescriptionTag));
        ASSERT_NE(desc, nullptr);
        wchar_t wide[64] = {};
        // The buffer size is given in bytes; wide is zero-filled, so the text stays terminated.
        cmsMLUgetWide(desc, "en", "US", wide, sizeof wide);
        EXPECT_EQ(std::wstring(wide), v4 ? std::wstring(L"Display \u00E9") : std::wstring(L"Display"));

        // Little CMS hands back the vcgt as an array of three tone curves.
        auto** vcgt = static_cast<cmsToneCurve**>(cmsReadTag(p.h, cmsSigVcgtTag));
        ASSERT_NE(vcgt, nullptr);
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 256; i += 51) EXPECT_EQ(cmsEvalToneCurve16(vcgt[c], cmsUInt16Number(i * 257)), i * 257);

        // A transform to sRGB works, and device white lands on the D50 white.
        cmsHPROFILE xyz = cmsCreateXYZProfile();
        cmsHTRANSFORM toXyz = cmsCreateTransform(p.h, TYPE_RGB_DBL, xyz, TYPE_XYZ_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
        ASSERT_NE(toXyz, nullptr);
        double rgb[3] = {1, 1, 1}, out[3] = {};
        cmsDoTransform(toXyz, rgb, out, 1);
        // With RGB = 1, 1, 1 the result is the sum of the three colorant columns: 0.4360 + 0.3851
        // + 0.1431 = 0.9642 for X.
        EXPECT_NEAR(out[0], 0.9642, 2e-3);
        EXPECT_NEAR(out[1], 1.0, 2e-3);
        EXPECT_NEAR(out[2], 0.8249, 2e-3);
        cmsDeleteTransform(toXyz);
        cmsCloseProfile(xyz);
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        // Only creation of the perceptual transform is checked; it is deleted at once.
        cmsHTRANSFORM toSrgb = cmsCreateTransform(p.h, TYPE_RGB_8, srgb, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
        EXPECT_NE(toSrgb, nullptr);
        if (toSrgb) cmsDeleteTransform(toSrgb);
        cmsCloseProfile(srgb);
    }
}

TEST_F(Readers, IccdumpReadsOurVersion2Profile) {
    if (!HaveIccdump()) GTEST_SKIP() << "iccdump not installed";
    lxtest::TempDir dir("iccdump");
    int h = MakeDisplayProfile(false);
    std::string path = (dir / "v2.icc").string();
    ASSERT_EQ(IccProfSave(h, path.c_str()), IccProfNoError);
    // The version 2 profile must yield no error or unreadable-tag lines.
    EXPECT_EQ(IccdumpProblems(path), "");
    std::string out = RunCommand("/usr/bin/iccdump -v3 '" + path + "' 2>&1");
    int n = 0;
    IccProfGetNumTag(h, &n);
    // Its tag table equals ours, entry by entry.
    for (int i = 0; i < n; ++i) {
        uint32_t sig = 0, off = 0, size = 0;
        IccProfGetTagInfo(h, i, &sig, nullptr, &off, &size);
        char s[5];
        IccProfSigToStr(sig, s);
        std::string block = "tag " + std::to_string(i) + ":\n  sig      '" + s + "'";
        size_t at = out.find(block);
        ASSERT_NE(at, std::string::npos) << block;
        EXPECT_NE(out.find("offset   " + std::to_string(off) + "\n  size     " + std::to_string(size), at),
                  std::string::npos)
            << s;
    }
    EXPECT_NE(out.find("size     1554"), std::string::npos);
    // iccdump shows the red gamma 2.2 as its 8.8 fixed-point value.
    EXPECT_NE(out.find("Curve is gamma of 2.19921875"), std::string::npos);
}

TEST_F(Readers, Version4FixturesFromLittleCmsSurviveAnEdit) {
    // Each fixture builds a profile with Little CMS; the library must load it, take one edit and
    // write bytes that Little CMS still reads.
    struct Fixture {
        const char* what;
        cmsHPROFILE (*make)();
    } fixtures[] = {
        {"sRGB", [] { return cmsCreate_sRGBProfile(); }},
        {"Lab v4 (mAB)", [] { return cmsCreateLab4Profile(nullptr); }},
        {"8-bit device link (mft1)",
         [] {
             // The device link is built from an sRGB-to-Lab transform; the transform and both
             // profiles are freed once the link exists.
             cmsHPROFILE a = cmsCreate_sRGBProfile(), b = cmsCreateLab2Profile(nullptr);
             cmsHTRANSFORM t = cmsCreateTransform(a, TYPE_RGB_8, b, TYPE_Lab_8, INTENT_PERCEPTUAL, 0);
             cmsHPROFILE link = cmsTransform2DeviceLink(t, 2.1, cmsFLAGS_8BITS_DEVICELINK);
             cmsDeleteTransform(t);
             cmsCloseProfile(a);
             cmsCloseProfile(b);
             return link;
         }},
    };
    for (const auto& f : fixtures) {
        SCOPED_TRACE(f.what);
        cmsHPROFILE src = f.make();
        ASSERT_NE(src, nullptr);
        cmsUInt32Number len = 0;
        // The first call with a null buffer only reports the length; the second fills a buffer of
        // that length.
        ASSERT_TRUE(cmsSaveProfileToMem(src, nullptr, &len));
        std::vector<uint8_t> original(len);
        ASSERT_TRUE(cmsSaveProfileToMem(src, original.data(), &len));
        cmsCloseProfile(src);

        int h = 0;
        ASSERT_EQ(IccProfCreateWithBytes(original.data(), static_cast<int>(original.size()), &h), IccProfNoError);
        int n = 0;
        IccProfGetNumTag(h, &n);
        // The tag count is the big-endian word at offset 128, right after the 128-byte header.
        EXPECT_EQ(static_cast<uint32_t>(n), Be32(original, 128));
        ASSERT_EQ(IccProfV4SetCPRTtag(h, en, US, "edited"), IccProfNoError);
        auto bytes = BytesOf(h);
        LcmsProfile p(bytes);
        ASSERT_NE(p.h, nullptr);
        // An unchanged count means each fixture already carries a cprt tag that the edit replaces
        // rather than adds.
        EXPECT_EQ(cmsGetTagCount(p.h), n);
        for (int i = 0; i < n; ++i) {
            auto sig = cmsGetTagSignature(p.h, static_cast<cmsUInt32Number>(i));
            EXPECT_NE(cmsReadTag(p.h, sig), nullptr) << std::hex << sig;
        }
        auto* cprt = static_cast<cmsMLU*>(cmsReadTag(p.h, cmsSigCopyrightTag));
        ASSERT_NE(cprt, nullptr);
        char text[32] = {};
        cmsMLUgetASCII(cprt, "en", "US", text, sizeof text);
        EXPECT_STREQ(text, "edited");
        // Every tag but the edited one keeps its bytes.
        for (int i = 0; i < n; ++i) {
            uint32_t sig = 0, off = 0, size = 0;
            IccProfGetTagInfo(h, i, &sig, nullptr, &off, &size);
            if (sig == Sig("cprt")) continue;
            // Original table entries start at 132 and take 12 bytes each (signature, offset,
            // size); entry 2 is at 132 + 24 = 156.
            for (uint32_t k = 0; k < Be32(original, 128); ++k) {
                size_t e = 132 + 12 * k;
                if (Be32(original, e) != sig) continue;
                ASSERT_EQ(Be32(original, e + 8), size);
                EXPECT_TRUE(std::equal(original.begin() + Be32(original, e + 4),
                                       original.begin() + Be32(original, e + 4) + size, bytes.begin() + off));
            }
        }
        // A stored ID is computed anew; a zero ID stays zero.
        bool hadId = std::any_of(original.begin() + 84, original.begin() + 100, [](uint8_t b) { return b; });
        // The profile ID is header bytes 84 to 99; a single nonzero byte counts as a stored ID.
        bool hasId = std::any_of(bytes.begin() + 84, bytes.begin() + 100, [](uint8_t b) { return b; });
        EXPECT_EQ(hadId, hasId);
        if (hadId) {
            // The edit changed the cprt bytes, so a stored ID must be computed anew and differ
            // from the old one.
            EXPECT_FALSE(std::equal(original.begin() + 84, original.begin() + 100, bytes.begin() + 84));
        }
    }
}

TEST_F(Readers, CorpusRoundTrip) {
    std::vector<fs::path> files;
    for (const char* folder : {"/usr/share/color/icc", "/usr/share/color/argyll/ref"}) {
        // With an error_code, a missing folder yields no entries instead of throwing.
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(folder, ec)) {
            std::string ext = e.path().extension().string();
            // Extensions are lowercased so that .ICC and .ICM files are picked up too.
            for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (ext == ".icc" || ext == ".icm") files.push_back(e.path());
        }
    }
    if (files.empty()) GTEST_SKIP() << "no system profiles installed";
    lxtest::TempDir dir("icccorpus");
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        auto original = ReadFile(file.string());
        int h = 0;
        ASSERT_EQ(IccProfOpen(file.c_str(), &h), IccProfNoError);
        int n = 0;
        IccProfGetNumTag(h, &n);
        // ASSERT stops this file's checks when the library's tag count differs from the header's.
        ASSERT_EQ(static_cast<uint32_t>(n), Be32(original, 128));
        std::string copyPath = (dir / file.filename().string()).string();
        ASSERT_EQ(IccProfSave(h, copyPath.c_str()), IccProfNoError);
        auto copy = ReadFile(copyPath);
        int again = 0;
        ASSERT_EQ(IccProfOpen(copyPath.c_str(), &again), IccProfNoError);
        std::map<uint32_t, uint32_t> offsetOf;  // original offset -> copy offset
        for (int i = 0; i < n; ++i) {
            size_t e = 132 + 12 * static_cast<size_t>(i);
            uint32_t sig = 0, off = 0, size = 0;
            // The reopened copy is compared with the original index by index, so the table order
            // must stay the same.
            ASSERT_EQ(IccProfGetTagInfo(again, i, &sig, nullptr, &off, &size), IccProfNoError);
            EXPECT_EQ(sig, Be32(original, e));
            uint32_t origOff = Be32(original, e + 4), origSize = Be32(original, e + 8);
            EXPECT_EQ(size, origSize);
            // The bound is checked before the bytes are compared, so a bad offset stops the test
            // rather than reading past the copy.
            ASSERT_LE(uint64_t(off) + size, copy.size());
            EXPECT_TRUE(std::equal(original.begin() + origOff, original.begin() + origOff + size, copy.begin() + off));
            // Tags stored once stay stored once.
            auto [it, fresh] = offsetOf.emplace(origOff, off);
            // When two entries share an original offset, emplace keeps the first mapping; if
            // entries 3 and 5 both point at 400, both must point at one offset in the copy.
            if (!fresh) {
                EXPECT_EQ(it->second, off);
            }
        }
        // The header stays, but for the size (padding) and a stored ID, which is computed anew.
        EXPECT_TRUE(std::equal(original.begin() + 4, original.begin() + 84, copy.begin() + 4));
        EXPECT_TRUE(std::equal(original.begin() + 100, original.begin() + 128, copy.begin() + 100));
        auto zeroId = [](const std::vector<uint8_t>& b) {
            return std::all_of(b.begin() + 84, b.begin() + 100, [](uint8_t v) { return v == 0; });
        };
        EXPECT_EQ(zeroId(copy), zeroId(original));

        LcmsProfile a(original), b(copy);
        ASSERT_NE(b.h, nullptr);
        // Little CMS may refuse a system profile; the copy must still parse, and only tags
        // readable in the original must be readable in the copy.
        if (a.h) {
            EXPECT_EQ(cmsGetTagCount(b.h), cmsGetTagCount(a.h));
            for (int i = 0; i < cmsGetTagCount(a.h); ++i) {
                auto sig = cmsGetTagSignature(a.h, static_cast<cmsUInt32Number>(i));
                if (cmsReadTag(a.h, sig)) {
                    EXPECT_NE(cmsReadTag(b.h, sig), nullptr) << std::hex << sig;
                }
            }
        }
        // Header offset 8 holds the version; iccdump checks run only below version 4. Comparing
        // problem text tolerates faults already in the original but not new ones.
        if (HaveIccdump() && Be32(original, 8) < 0x04000000u) {
            EXPECT_EQ(IccdumpProblems(copyPath), IccdumpProblems(file.string()));
        }
        IccProfClose(h);
        IccProfClose(again);
    }
}
