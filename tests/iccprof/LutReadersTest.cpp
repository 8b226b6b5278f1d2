// LUT tags and built display profiles against Little CMS and Argyll's iccdump: fixtures made by
// Little CMS survive being re-encoded by us, our own LUT tags evaluate at their grid points to
// the values we stored, and the display profiles we build are read and transformed.
#include <lcms2.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "IccTest.h"
#include "TempDir.h"

using namespace icctest;

namespace {

// Owns one Little CMS profile and closes it on destruction; the byte constructor leaves h null
// when Little CMS cannot parse the bytes, which the tests check.
struct Lcms {
    cmsHPROFILE h = nullptr;
    explicit Lcms(cmsHPROFILE p) : h(p) {}
    explicit Lcms(const std::vector<uint8_t>& b)
        : h(cmsOpenProfileFromMem(b.data(), static_cast<cmsUInt32Number>(b.size()))) {}
    ~Lcms() {
        if (h) cmsCloseProfile(h);
    }
    // The first save with a null buffer only reports the size in n; the second fills a buffer of
    // that size.
    std::vector<uint8_t> Bytes() const {
        cmsUInt32Number n = 0;
        cmsSaveProfileToMem(h, nullptr, &n);
        std::vector<uint8_t> b(n);
        cmsSaveProfileToMem(h, b.data(), &n);
        return b;
    }
};

// The tag's B curves (input tables of lut8/lut16) written again by us, which re-encodes the tag.
struct Family {
    uint32_t sig;
    // All three families share the AToB0 function signatures, so one pointer type per operation
    // serves every family.
    decltype(&IccProfGetAToB0TagInfo) info;
    decltype(&IccProfGetAToB0TagBCurveInfoInLutAtoBType) curveInfo;
    decltype(&IccProfGetAToB0TagBCurveEntriesInLutAtoBType) entries;
    decltype(&IccProfGetAToB0TagBCurveParamsInLutAtoBType) params;
    decltype(&IccProfSetAToB0TagBCurveEntriesInLutAtoBType) setEntries;
    decltype(&IccProfSetAToB0TagBCurveParamInLutAtoBType) setParam;
};
// Pastes the family name N into each function name; S is the tag signature.
#define FAMILY(N, S)                                                                                       \
    Family {                                                                                               \
        Sig(S), IccProfGet##N##TagInfo, IccProfGet##N##TagBCurveInfoInLutAtoBType,                        \
            IccProfGet##N##TagBCurveEntriesInLutAtoBType, IccProfGet##N##TagBCurveParamsInLutAtoBType,     \
            IccProfSet##N##TagBCurveEntriesInLutAtoBType, IccProfSet##N##TagBCurveParamInLutAtoBType       \
    }
// Families a fixture lacks are skipped, so this list only needs to cover those that may be
// present.
const Family kFamilies[] = {FAMILY(AToB0, "A2B0"), FAMILY(BToA0, "B2A0"), FAMILY(AToB1, "A2B1")};

// Reads each B curve of the family and writes it back through the setters, which forces the tag to
// be re-encoded when serialised; the loop ends at the first index curveInfo refuses, whatever the
// reason.
void Rewrite(int h, const Family& f) {
    int count = 0;
    uint32_t type = 0;
    for (int i = 0; f.curveInfo(h, i, &count, &type) == IccProfNoError; ++i) {
        // Parametric curves go through the function type and up to seven parameters; every other
        // curve goes through its entries.
        if (type == Sig("para")) {
            uint16_t ft = 0;
            double p[7];
            ASSERT_EQ(f.params(h, i, &ft, p), IccProfNoError);
            ASSERT_EQ(f.setParam(h, i, ft, p), IccProfNoError);
        } else {
            // One element more than count keeps data() valid when count is 0, as for an identity
            // curve.
            std::vector<double> e(static_cast<size_t>(count) + 1);
            ASSERT_EQ(f.entries(h, i, e.data()), IccProfNoError);
            ASSERT_EQ(f.setEntries(h, i, count, e.data()), IccProfNoError);
        }
    }
}

// Captures the command's standard output; returns an empty string when popen fails, and ignores
// the exit status.
std::string RunCommand(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

class LutReaders : public IccTest {};

// Zero-initialises the colour and sets only X, Y and Z.
colour Colour(double X, double Y, double Z) {
    colour c{};
    c.X = X;
    c.Y = Y;
    c.Z = Z;
    return c;
}

}  // namespace

TEST_F(LutReaders, LittleCmsFixturesSurviveOurEncoding) {
    struct Fixture {
        const char* what;
        cmsHPROFILE (*make)();
        uint32_t expectedType;
    } fixtures[] = {
        {"8-bit device link (mft1)",
         [] {
             cmsHPROFILE a = cmsCreate_sRGBProfile(), b = cmsCreateLab2Profile(nullptr);
             cmsHTRANSFORM t = cmsCreateTransform(a, TYPE_RGB_8, b, TYPE_Lab_8, INTENT_PERCEPTUAL, 0);
             // Each make function returns a profile its caller owns and frees the intermediates;
             // the 8-bit flag makes Little CMS write lut8 tags.
             cmsHPROFILE link = cmsTransform2DeviceLink(t, 2.1, cmsFLAGS_8BITS_DEVICELINK);
             cmsDeleteTransform(t);
             cmsCloseProfile(a);
             cmsCloseProfile(b);
             return link;
         },
         Sig("mft1")},
        {"16-bit device link (mft2)",
         [] {
             cmsHPROFILE a = cmsCreate_sRGBProfile(), b = cmsCreateLab2Profile(nullptr);
             cmsHTRANSFORM t = cmsCreateTransform(a, TYPE_RGB_16, b, TYPE_Lab_16, INTENT_PERCEPTUAL, 0);
             cmsHPROFILE link = cmsTransform2DeviceLink(t, 2.1, 0);
             cmsDeleteTransform(t);
             cmsCloseProfile(a);
             cmsCloseProfile(b);
             return link;
         },
         Sig("mft2")},
        {"Lab v4 (mAB, mBA)", [] { return cmsCreateLab4Profile(nullptr); }, Sig("mAB ")},
        {"v4 device link (mAB)",
         [] {
             cmsHPROFILE a = cmsCreate_sRGBProfile(), b = cmsCreateLab4Profile(nullptr);
             cmsHTRANSFORM t = cmsCreateTransform(a, TYPE_RGB_16, b, TYPE_Lab_16, INTENT_PERCEPTUAL, 0);
             cmsHPROFILE link = cmsTransform2DeviceLink(t, 4.3, 0);
             cmsDeleteTransform(t);
             cmsCloseProfile(a);
             cmsCloseProfile(b);
             return link;
         },
         Sig("mAB ")},
    };
    for (const auto& fx : fixtures) {
        SCOPED_TRACE(fx.what);
        Lcms original(fx.make());
        ASSERT_NE(original.h, nullptr);
        auto bytes = original.Bytes();
        int h = 0;
        // The Little CMS bytes are loaded into this library, whose handle then receives the
        // rewrite.
        ASSERT_EQ(IccProfCreateWithBytes(bytes.data(), static_cast<int>(bytes.size()), &h), IccProfNoError);
        int rewritten = 0;
        for (const auto& f : kFamilies) {
            uint32_t type = 0;
            int in = 0, out = 0, points = 0, grid[16] = {};
            if (f.info(h, &in, grid, &points, &out, &type) != IccProfNoError) continue;
            if (f.sig == Sig("A2B0")) {
                EXPECT_EQ(type, fx.expectedType);
            }
            Rewrite(h, f);
            ++rewritten;
        }
        // At least one LUT tag must have been rewritten, or the comparison below would prove
        // nothing.
        ASSERT_GT(rewritten, 0);
        auto ours = BytesOf(h);
        ASSERT_FALSE(ours.empty());
        // (Little CMS's lut8 and lut16 tags come back byte for byte; the pipelines must agree.)
        Lcms copy(ours);
        ASSERT_NE(copy.h, nullptr);
        for (const auto& f : kFamilies) {
            auto* a = static_cast<cmsPipeline*>(cmsReadTag(original.h, static_cast<cmsTagSignature>(f.sig)));
            if (!a) continue;
            auto* b = static_cast<cmsPipeline*>(cmsReadTag(copy.h, static_cast<cmsTagSignature>(f.sig)));
            ASSERT_NE(b, nullptr) << std::hex << f.sig;
            ASSERT_EQ(cmsPipelineInputChannels(a), cmsPipelineInputChannels(b));
            ASSERT_EQ(cmsPipelineOutputChannels(a), cmsPipelineOutputChannels(b));
            // Samples each channel on a 64-step ramp in [0, 1]: input i is ((k*7 + i*13) mod
            // 64)/63, so k = 1, i = 2 gives 33/63, about 0.524; channels differ so the sample is
            // not just the grey axis.
            for (int k = 0; k < 64; ++k) {
                float in[16] = {}, outA[16] = {}, outB[16] = {};
                for (cmsUInt32Number i = 0; i < cmsPipelineInputChannels(a); ++i)
                    in[i] = static_cast<float>(((k * 7 + i * 13) % 64) / 63.0);
                cmsPipelineEvalFloat(in, outA, a);
                cmsPipelineEvalFloat(in, outB, b);
                for (cmsUInt32Number o = 0; o < cmsPipelineOutputChannels(a); ++o)
                    EXPECT_NEAR(outA[o], outB[o], 2e-3) << k << " " << o;
            }
        }
    }
}

TEST_F(LutReaders, LittleCmsEvaluatesOurLutsAtTheGridPoints) {
    for (uint32_t type : {Sig("mft1"), Sig("mft2"), Sig("mAB "), Sig("mBA ")}) {
        SCOPED_TRACE(std::string(reinterpret_cast<const char*>(&type), 4));
        int h = 0;
        ASSERT_EQ(IccProfCreate(&h), IccProfNoError);
        // lut8 and lut16 get version 2.2, the lutAtoB and lutBtoA types version 4.2.
        IccProfSetVersion(h, type == Sig("mft1") || type == Sig("mft2") ? 2.2 : 4.2);
        // An abstract profile with RGB on both sides, so Little CMS applies no Lab or XYZ encoding
        // and its outputs compare directly with the stored values.
        IccProfSetProfClass(h, Sig("abst"));
        IccProfSetColorSpace(h, Sig("RGB "));
        IccProfSetPCS(h, Sig("RGB "));
        bool ba = type == Sig("mBA ");
        // mBA goes into B2A0; the other three types into A2B0.
        auto basic = ba ? IccProfSetBToA0TagBasic : IccProfSetAToB0TagBasic;
        const int grid[3] = {3, 3, 3};
        // Three inputs on a 3-by-3-by-3 grid, three outputs, precision 2.
        ASSERT_EQ(basic(h, 3, grid, 3, type, 2), IccProfNoError);
        std::vector<double> values(27 * 3);
        // (i*37) mod 81 over 81 values uses each of 0 to 80 once, since 37 and 81 share no factor;
        // divided by 80 this spreads values over [0, 1], e.g. i = 1 gives 0.4625.
        for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<double>((i * 37) % 81) / 80.0;
        auto setAll = ba ? IccProfSetBToA0TagCLUTEntriesInLutType : IccProfSetAToB0TagCLUTEntriesInLutType;
        ASSERT_EQ(setAll(h, Sig("RGB "), values.data()), IccProfNoError);
        // Fills the A and B curve sets with identities, since a set with empty slots fails the
        // write.
        if (type == Sig("mAB ") || ba) {
            auto setA = ba ? IccProfSetBToA0TagACurveIdentityInLutAtoBType : IccProfSetAToB0TagACurveIdentityInLutAtoBType;
            auto setB = ba ? IccProfSetBToA0TagBCurveIdentityInLutAtoBType : IccProfSetAToB0TagBCurveIdentityInLutAtoBType;
            for (int c = 0; c < 3; ++c) {
                ASSERT_EQ(setA(h, c), IccProfNoError);
                ASSERT_EQ(setB(h, c), IccProfNoError);
            }
        }
        auto bytes = BytesOf(h);
        ASSERT_FALSE(bytes.empty());
        Lcms p(bytes);
        ASSERT_NE(p.h, nullptr);
        auto* lut = static_cast<cmsPipeline*>(
            cmsReadTag(p.h, ba ? cmsSigBToA0Tag : cmsSigAToB0Tag));
        ASSERT_NE(lut, nullptr);
        // lut8 stores one of 255 steps per value, so a little over half a step is allowed; 16-bit
        // forms allow two steps of 1/65535.
        double tolerance = type == Sig("mft1") ? 0.6 / 255 : 2.0 / 65535;
        for (int g = 0; g < 27; ++g) {
            // g splits into three grid indices with the first input slowest, each halved to reach
            // 0, 0.5 or 1: g = 5 gives (0, 1, 2), so inputs (0, 0.5, 1) and expected outputs
            // values[15] to values[17].
            float in[3] = {(g / 9) / 2.0f, ((g / 3) % 3) / 2.0f, (g % 3) / 2.0f}, out[3] = {};
            cmsPipelineEvalFloat(in, out, lut);
            for (int o = 0; o < 3; ++o) EXPECT_NEAR(out[o], values[static_cast<size_t>(g * 3 + o)], tolerance) << g;
        }
    }
}

TEST_F(LutReaders, BuiltDisplayProfilesAreReadAndTransformed) {
    auto d = std::make_unique<IccProfExtDisplayData>();
    // Clearing the whole struct leaves every field not set below at zero.
    std::memset(d.get(), 0, sizeof *d);
    d->luminance = 160;
    // D65 white and the sRGB primaries in XYZ, each scaled by the luminance of 160.
    d->white = Colour(0.9505 * 160, 160, 1.089 * 160);
    d->black = Colour(0.3, 0.32, 0.35);
    d->red = Colour(0.4124 * 160, 0.2126 * 160, 0.0193 * 160);
    d->green = Colour(0.3576 * 160, 0.7152 * 160, 0.1192 * 160);
    d->blue = Colour(0.1805 * 160, 0.0722 * 160, 0.9505 * 160);
    // Each channel uses a different curve form: red a gamma, green a 256-entry table, blue
    // parametric.
    d->redTRC.kind = 1;
    d->redTRC.gamma = 2.2;
    d->greenTRC.kind = 2;
    for (int i = 0; i < 256; ++i) d->greenTRC.table[i] = std::pow(i / 255.0, 2.2);
    d->blueTRC.kind = 3;
    d->blueTRC.functionType = 3;
    // Parameters for function type 3 as the sRGB curve: gamma, a, b, c and the threshold d.
    const double srgb[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    std::memcpy(d->blueTRC.params, srgb, sizeof srgb);
    lxtest::TempDir dir("iccbuilder");
    for (int version : {ICCPROF_EXT_VERSION_2_2, ICCPROF_EXT_VERSION_4_2}) {
        SCOPED_TRACE(version);
        // Parametric curves are a version 4 type, which version 2 readers such as iccdump refuse:
        // the version 2 profile gets a table for blue.
        if (version == ICCPROF_EXT_VERSION_2_2) {
            d->blueTRC.kind = 2;
            for (int i = 0; i < 256; ++i) {
                double x = i / 255.0;
                d->blueTRC.table[i] = x >= 0.04045 ? std::pow((x + 0.055) / 1.055, 2.4) : x / 12.92;
            }
        } else {
            // The version 2 pass ran first and turned blue into a table, so the version 4 pass
            // restores the parametric curve.
            d->blueTRC.kind = 3;
            d->blueTRC.functionType = 3;
            std::memcpy(d->blueTRC.params, srgb, sizeof srgb);
        }
        int h = IccProfExtCreateDisplayProfile(version, "Built display", nullptr, *d, IccProfExtBlackLevelReflectionOn,
                                               IccProfExtBlackLevelReflectionOn);
        // A handle of 0 means the profile could not be built.
        ASSERT_NE(h, 0);
        auto bytes = BytesOf(h);
        Lcms p(bytes);
        ASSERT_NE(p.h, nullptr);
        // The header carries 2.2 or 4.2 in the encoded form Little CMS returns.
        EXPECT_EQ(cmsGetEncodedICCversion(p.h), version == ICCPROF_EXT_VERSION_2_2 ? 0x02200000u : 0x04200000u);
        Lcms xyz(cmsCreateXYZProfile());
        cmsHTRANSFORM toXyz = cmsCreateTransform(p.h, TYPE_RGB_DBL, xyz.h, TYPE_XYZ_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
        ASSERT_NE(toXyz, nullptr);
        double rgb[3] = {1, 1, 1}, out[3] = {};
        cmsDoTransform(toXyz, rgb, out, 1);
        // Under relative colorimetric intent device white maps to the D50 PCS white (0.9642, 1,
        // 0.8249).
        EXPECT_NEAR(out[0], 0.9642, 3e-3);
        EXPECT_NEAR(out[1], 1.0, 3e-3);
        EXPECT_NEAR(out[2], 0.8249, 3e-3);
        // The black level is folded into the curves: device black is not absolute black.
        double black[3] = {0, 0, 0};
        cmsDoTransform(toXyz, black, out, 1);
        // The display's black Y of 0.32 against a white of 160 is 0.002 relative; at least half of
        // that must survive.
        EXPECT_GT(out[1], 0.5 * 0.32 / 160);
        cmsDeleteTransform(toXyz);
        Lcms srgbProfile(cmsCreate_sRGBProfile());
        cmsHTRANSFORM toSrgb = cmsCreateTransform(p.h, TYPE_RGB_DBL, srgbProfile.h, TYPE_RGB_DBL,
                                                  INTENT_RELATIVE_COLORIMETRIC, 0);
        ASSERT_NE(toSrgb, nullptr);
        double white[3] = {1, 1, 1};
        cmsDoTransform(toSrgb, white, out, 1);
        // Device white also comes out as sRGB white, within 2 per cent per channel.
        for (double v : out) EXPECT_NEAR(v, 1.0, 2e-2);
        cmsDeleteTransform(toSrgb);

        // Only the version 2 profile is dumped, and only when iccdump is installed at this path.
        if (version == ICCPROF_EXT_VERSION_2_2 && std::filesystem::exists("/usr/bin/iccdump")) {
            std::string path = (dir / "built-v2.icc").string();
            ASSERT_EQ(IccProfSave(h, path.c_str()), IccProfNoError);
            // The path is single-quoted for the shell, and standard error is merged so error
            // messages are seen.
            std::string dump = RunCommand("/usr/bin/iccdump -v3 '" + path + "' 2>&1");
            EXPECT_EQ(dump.find("Error"), std::string::npos) << dump;
            EXPECT_EQ(dump.find("Unable to read"), std::string::npos) << dump;
            EXPECT_NE(dump.find("Built display"), std::string::npos);
        }
    }
}
