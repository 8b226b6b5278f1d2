// bench_iccprof: (1) open a real profile from memory, read its tag table and description;
// (2) create a small display profile and serialise it; (3) build a display profile with
// 1024-entry tone tables through the display-profile builder and serialise it. Each against
// Little CMS doing the same (for (3): cmsCreateRGBProfile with the same primaries and curves).
#include <lcms2.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <fstream>
#include <iterator>
#include <vector>

#include "IccProf.h"
#include "RatioReporter.h"

namespace {

std::vector<uint8_t> SampleProfile() {
    std::ifstream in("/usr/share/color/icc/sRGB.icc", std::ios::binary);
    std::vector<uint8_t> b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!b.empty()) return b;
    // No system profile: a version 2 sRGB written by Little CMS.
    cmsHPROFILE p = cmsCreate_sRGBProfile();
    cmsSetProfileVersion(p, 2.1);
    cmsUInt32Number n = 0;
    cmsSaveProfileToMem(p, nullptr, &n);
    b.resize(n);
    cmsSaveProfileToMem(p, b.data(), &n);
    cmsCloseProfile(p);
    return b;
}

const std::vector<uint8_t>& Sample() {
    static const std::vector<uint8_t> b = SampleProfile();
    return b;
}

void BM_OpenRead_Ours(benchmark::State& state) {
    const auto& b = Sample();
    char desc[4096];
    for (auto _ : state) {
        int h = 0;
        if (IccProfCreateWithBytes(b.data(), static_cast<int>(b.size()), &h) != IccProfNoError) state.SkipWithError("open");
        int n = 0;
        IccProfGetNumTag(h, &n);
        uint32_t sum = 0;
        for (int i = 0; i < n; ++i) {
            uint32_t sig = 0, type = 0, off = 0, size = 0;
            IccProfGetTagInfo(h, i, &sig, &type, &off, &size);
            sum += sig + size;
        }
        if (IccProfV2GetDESCtag(h, desc) != IccProfNoError) {
            unsigned len = sizeof desc;
            IccProfV4GetDESCtagByIndexUTF8(h, 0, nullptr, nullptr, desc, &len);
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(desc[0]);
        IccProfClose(h);
    }
}

void BM_OpenRead_Lcms(benchmark::State& state) {
    const auto& b = Sample();
    char desc[4096];
    for (auto _ : state) {
        cmsHPROFILE p = cmsOpenProfileFromMem(b.data(), static_cast<cmsUInt32Number>(b.size()));
        if (!p) state.SkipWithError("open");
        cmsInt32Number n = cmsGetTagCount(p);
        uint32_t sum = 0;
        for (cmsInt32Number i = 0; i < n; ++i) sum += cmsGetTagSignature(p, static_cast<cmsUInt32Number>(i));
        auto* mlu = static_cast<cmsMLU*>(cmsReadTag(p, cmsSigProfileDescriptionTag));
        if (mlu) cmsMLUgetASCII(mlu, "en", "US", desc, sizeof desc);
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(desc[0]);
        cmsCloseProfile(p);
    }
}

std::vector<uint8_t> g_out(1 << 16);

void BM_CreateSerialise_Ours(benchmark::State& state) {
    for (auto _ : state) {
        int h = 0;
        IccProfCreate(&h);
        IccProfSetVersion(h, 2.2);
        IccProfSetProfClass(h, 0x6D6E7472);
        IccProfSetColorSpace(h, 0x52474220);
        IccProfSetPCS(h, 0x58595A20);
        IccProfV2SetDESCtag(h, "Display");
        IccProfV2SetCPRTtag(h, "No copyright");
        IccProfSetWTPTtagD50(h);
        IccProfSetRedXYZtag(h, 0.4360, 0.2225, 0.0139);
        IccProfSetGreenXYZtag(h, 0.3851, 0.7169, 0.0971);
        IccProfSetBlueXYZtag(h, 0.1431, 0.0606, 0.7139);
        IccProfSetRedTRCtagGamma(h, 2.2);
        IccProfSetGreenTRCtagGamma(h, 2.2);
        IccProfSetBlueTRCtagGamma(h, 2.2);
        IccProfSetVCGTTagLiner(h);
        if (IccProfGetBytes(h, g_out.data(), static_cast<int>(g_out.size())) != IccProfNoError)
            state.SkipWithError("write");
        IccProfClose(h);
    }
}

void BM_CreateSerialise_Lcms(benchmark::State& state) {
    cmsToneCurve* ramp[3];
    cmsUInt16Number values[256];
    for (int i = 0; i < 256; ++i) values[i] = static_cast<cmsUInt16Number>(i * 257);
    for (auto& r : ramp) r = cmsBuildTabulatedToneCurve16(nullptr, 256, values);
    for (auto _ : state) {
        cmsHPROFILE p = cmsCreateProfilePlaceholder(nullptr);
        cmsSetProfileVersion(p, 2.2);
        cmsSetDeviceClass(p, cmsSigDisplayClass);
        cmsSetColorSpace(p, cmsSigRgbData);
        cmsSetPCS(p, cmsSigXYZData);
        cmsMLU* desc = cmsMLUalloc(nullptr, 1);
        cmsMLUsetASCII(desc, "en", "US", "Display");
        cmsWriteTag(p, cmsSigProfileDescriptionTag, desc);
        cmsMLU* cprt = cmsMLUalloc(nullptr, 1);
        cmsMLUsetASCII(cprt, "en", "US", "No copyright");
        cmsWriteTag(p, cmsSigCopyrightTag, cprt);
        cmsCIEXYZ white = {0.9642, 1.0, 0.8249}, r = {0.4360, 0.2225, 0.0139}, g = {0.3851, 0.7169, 0.0971},
                  b = {0.1431, 0.0606, 0.7139};
        cmsWriteTag(p, cmsSigMediaWhitePointTag, &white);
        cmsWriteTag(p, cmsSigRedColorantTag, &r);
        cmsWriteTag(p, cmsSigGreenColorantTag, &g);
        cmsWriteTag(p, cmsSigBlueColorantTag, &b);
        cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
        cmsWriteTag(p, cmsSigRedTRCTag, gamma);
        cmsWriteTag(p, cmsSigGreenTRCTag, gamma);
        cmsWriteTag(p, cmsSigBlueTRCTag, gamma);
        cmsWriteTag(p, cmsSigVcgtTag, ramp);
        cmsUInt32Number n = static_cast<cmsUInt32Number>(g_out.size());
        if (!cmsSaveProfileToMem(p, g_out.data(), &n)) state.SkipWithError("write");
        cmsFreeToneCurve(gamma);
        cmsMLUfree(desc);
        cmsMLUfree(cprt);
        cmsCloseProfile(p);
    }
    for (auto& c : ramp) cmsFreeToneCurve(c);
}

// sRGB primaries at 120 cd/m2 with a D65 white; gamma 2.2 tables of 1024 entries.
std::unique_ptr<IccProfExtDisplayData10bit> Display10() {
    auto d = std::make_unique<IccProfExtDisplayData10bit>();
    std::memset(d.get(), 0, sizeof *d);
    auto set = [](colour& c, double X, double Y, double Z) {
        c.X = X * 120;
        c.Y = Y * 120;
        c.Z = Z * 120;
    };
    d->luminance = 120;
    set(d->white, 0.9505, 1.0, 1.089);
    set(d->red, 0.4124, 0.2126, 0.0193);
    set(d->green, 0.3576, 0.7152, 0.1192);
    set(d->blue, 0.1805, 0.0722, 0.9505);
    for (auto* trc : {&d->redTRC, &d->greenTRC, &d->blueTRC}) {
        trc->kind = 2;
        for (int i = 0; i < 1024; ++i) trc->table[i] = std::pow(i / 1023.0, 2.2);
    }
    return d;
}

void BM_BuildDisplay_Ours(benchmark::State& state) {
    auto d = Display10();
    for (auto _ : state) {
        int h = 0;
        IccProfCreate(&h);
        if (IccProfExtSetDesc(h, ICCPROF_EXT_VERSION_2_2, "Display", "No copyright") != IccProfNoError ||
            IccProfExtSetHeader(h) != IccProfNoError ||
            IccProfExtSetDisplayData10bit(h, *d, IccProfExtBlackLevelReflectionOff,
                                          IccProfExtBlackLevelReflectionOff) != IccProfNoError)
            state.SkipWithError("build");
        if (IccProfGetBytes(h, g_out.data(), static_cast<int>(g_out.size())) != IccProfNoError)
            state.SkipWithError("write");
        IccProfClose(h);
    }
}

void BM_BuildDisplay_Lcms(benchmark::State& state) {
    cmsUInt16Number values[1024];
    for (int i = 0; i < 1024; ++i)
        values[i] = static_cast<cmsUInt16Number>(std::lround(std::pow(i / 1023.0, 2.2) * 65535));
    cmsToneCurve* curve = cmsBuildTabulatedToneCurve16(nullptr, 1024, values);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsCIExyY white = {0.3127, 0.3290, 1.0};
    cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    for (auto _ : state) {
        cmsHPROFILE p = cmsCreateRGBProfile(&white, &primaries, curves);
        cmsSetProfileVersion(p, 2.2);
        cmsUInt32Number n = static_cast<cmsUInt32Number>(g_out.size());
        if (!p || !cmsSaveProfileToMem(p, g_out.data(), &n)) state.SkipWithError("write");
        cmsCloseProfile(p);
    }
    cmsFreeToneCurve(curve);
}

BENCHMARK(BM_OpenRead_Ours);
BENCHMARK(BM_OpenRead_Lcms);
BENCHMARK(BM_CreateSerialise_Ours);
BENCHMARK(BM_CreateSerialise_Lcms);
BENCHMARK(BM_BuildDisplay_Ours);
BENCHMARK(BM_BuildDisplay_Lcms);

}  // namespace

int main(int argc, char** argv) {
    return lxbench::RunWithRatios(argc, argv, [](const lxbench::RatioReporter& r) {
        r.PrintRatio("BM_OpenRead_Ours", "BM_OpenRead_Lcms", 1.0);
        r.PrintRatio("BM_CreateSerialise_Ours", "BM_CreateSerialise_Lcms", 1.0);
        r.PrintRatio("BM_BuildDisplay_Ours", "BM_BuildDisplay_Lcms", 1.0);
    });
}
