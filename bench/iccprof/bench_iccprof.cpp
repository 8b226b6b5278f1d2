// bench_iccprof: (1) open every profile of the system folder and read its header, tag count,
// each tag's signature, type and size and its description, from the file and from memory;
// (2) create a small display profile and serialise it; (3) build a display profile with
// 1024-entry tone tables through the display-profile builder and serialise it. Each against
// Little CMS doing the same: for (1) the same reads (a tag's type and size through
// cmsReadRawTag, as Little CMS gives them without decoding), for (2) the same tags with the
// gamma curve built once, for (3) the eleven tags the builder writes, their curves built once.
#include <dirent.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "IccProf.h"
#include "RatioReporter.h"

namespace {

// Profiles are read from this folder only, without descending into subfolders.
constexpr const char* kFolder = "/usr/share/color/icc";

struct Sample {
    std::string path;
    std::vector<uint8_t> bytes;
};

// The profiles of the system folder (ICC and ICM files), in name order; without any, a
// version 2 sRGB written by Little CMS into a temporary file.
std::vector<Sample> LoadSamples() {
    std::vector<Sample> out;
    if (DIR* d = opendir(kFolder)) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            // A name of four characters or fewer gets an empty extension and is skipped; longer
            // names have their last four characters lower-cased, so "A.ICM" and "b.icc" both
            // match.
            std::string ext = name.size() > 4 ? name.substr(name.size() - 4) : "";
            std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
            if (ext == ".icc" || ext == ".icm") out.push_back({std::string(kFolder) + "/" + name, {}});
        }
        closedir(d);
    }
    // Reached when the folder cannot be opened or holds no matching file, so every benchmark
    // always has at least one profile.
    if (out.empty()) {
        cmsHPROFILE p = cmsCreate_sRGBProfile();
        cmsSetProfileVersion(p, 2.1);
        out.push_back({"/tmp/bench_iccprof_sRGB.icc", {}});
        cmsSaveProfileToFile(p, out.back().path.c_str());
        cmsCloseProfile(p);
    }
    // All paths share the folder prefix, so sorting by path puts the profiles in name order and
    // each run visits them in the same sequence.
    std::sort(out.begin(), out.end(), [](const Sample& a, const Sample& b) { return a.path < b.path; });
    for (auto& s : out) {
        // Bytes are read once here, so the memory benchmarks time no file access; a file that
        // cannot be read leaves its bytes empty.
        std::ifstream in(s.path, std::ios::binary);
        s.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return out;
}

// The function-local static loads the samples on the first call only; every benchmark and the
// summary in main share that one list.
const std::vector<Sample>& Samples() {
    static const std::vector<Sample> s = LoadSamples();
    return s;
}

// What both readers take from each profile.
struct Digest {
    uint32_t sum = 0;
    char desc[4096] = {};
};

// Folds the header fields and each tag's signature, type and size into the sum, then copies the
// description into the digest.
void ReadOurs(int h, Digest& d) {
    double version = 0;
    uint32_t cls = 0, space = 0, pcs = 0;
    IccProfGetVersion(h, &version);
    IccProfGetProfClass(h, &cls);
    IccProfGetColorSpace(h, &space);
    IccProfGetPCS(h, &pcs);
    // The version is scaled and truncated, so 2.1 adds 210 before the class, colour space and PCS
    // values.
    d.sum += static_cast<uint32_t>(version * 100) + cls + space + pcs;
    int n = 0;
    IccProfGetNumTag(h, &n);
    for (int i = 0; i < n; ++i) {
        uint32_t sig = 0, type = 0, off = 0, size = 0;
        IccProfGetTagInfo(h, i, &sig, &type, &off, &size);
        d.sum += sig + type + size;
    }
    uint32_t type = 0;
    // Without the description tag the function returns early, keeping the sum but leaving the text
    // as it was.
    if (IccProfGetTagTypeByTagSig(h, 0x64657363, &type) != IccProfNoError) return;
    // When the type equals the signature used to look the tag up, the version 2 reader is used;
    // any other type goes to the UTF-8 reader at index 0.
    if (type == 0x64657363) {
        IccProfV2GetDESCtag(h, d.desc);
    } else {
        // The length goes in as the buffer's 4096 bytes so the reader cannot write past the
        // digest.
        unsigned len = sizeof d.desc;
        IccProfV4GetDESCtagByIndexUTF8(h, 0, nullptr, nullptr, d.desc, &len);
    }
}

void ReadLcms(cmsHPROFILE p, Digest& d) {
    d.sum += static_cast<uint32_t>(cmsGetProfileVersion(p) * 100) + cmsGetDeviceClass(p) + cmsGetColorSpace(p) +
             cmsGetPCS(p);
    cmsInt32Number n = cmsGetTagCount(p);
    for (cmsInt32Number i = 0; i < n; ++i) {
        cmsTagSignature sig = cmsGetTagSignature(p, static_cast<cmsUInt32Number>(i));
        uint8_t head[4] = {};
        // With a null buffer, cmsReadRawTag only returns the tag's size; the second call copies
        // just the first four bytes.
        cmsInt32Number size = cmsReadRawTag(p, sig, nullptr, 0);
        cmsReadRawTag(p, sig, head, sizeof head);
        // The first four bytes of the raw tag are read big-endian, as ICC stores numbers, to give
        // the type signature.
        uint32_t type = (uint32_t(head[0]) << 24) | (uint32_t(head[1]) << 16) | (uint32_t(head[2]) << 8) | head[3];
        d.sum += sig + type + static_cast<uint32_t>(size);
    }
    auto* mlu = static_cast<cmsMLU*>(cmsReadTag(p, cmsSigProfileDescriptionTag));
    // A profile without a description leaves the previous profile's text in place, since one
    // digest serves the whole benchmark.
    if (mlu) cmsMLUgetASCII(mlu, "en", "US", d.desc, sizeof d.desc);
}

// Opens every sample with `open` (a handle, or nothing on failure), reads it and closes it.
template <class Open, class Read, class Close>
void OpenReadAll(benchmark::State& state, Open open, Read read, Close close) {
    // Declared outside the timing loop, so the sum keeps growing across iterations and profiles.
    Digest d;
    for (auto _ : state) {
        for (const auto& s : Samples()) {
            auto h = open(s);
            // One profile that fails to open stops the whole benchmark rather than timing a
            // shorter set.
            if (!h) {
                state.SkipWithError("open");
                return;
            }
            read(*h, d);
            close(*h);
        }
        benchmark::DoNotOptimize(d);
    }
}

// Opens from the path or from the loaded bytes; on failure the handle is closed before nothing is
// returned.
std::optional<int> OpenOurs(const Sample& s, bool fromFile) {
    int h = 0;
    IccProfError e = fromFile ? IccProfOpen(s.path.c_str(), &h)
                              : IccProfCreateWithBytes(s.bytes.data(), static_cast<int>(s.bytes.size()), &h);
    if (e == IccProfNoError) return h;
    IccProfClose(h);
    return std::nullopt;
}

std::optional<cmsHPROFILE> OpenLcms(const Sample& s, bool fromFile) {
    cmsHPROFILE p = fromFile ? cmsOpenProfileFromFile(s.path.c_str(), "r")
                             : cmsOpenProfileFromMem(s.bytes.data(), static_cast<cmsUInt32Number>(s.bytes.size()));
    if (p) return p;
    return std::nullopt;
}

// The four open-and-read benchmarks differ only in source (file or memory) and library, sharing
// the loop in OpenReadAll.
void BM_OpenReadFiles_Ours(benchmark::State& state) {
    OpenReadAll(state, [](const Sample& s) { return OpenOurs(s, true); }, ReadOurs, IccProfClose);
}
void BM_OpenReadFiles_Lcms(benchmark::State& state) {
    OpenReadAll(state, [](const Sample& s) { return OpenLcms(s, true); }, ReadLcms, cmsCloseProfile);
}
void BM_OpenReadMemory_Ours(benchmark::State& state) {
    OpenReadAll(state, [](const Sample& s) { return OpenOurs(s, false); }, ReadOurs, IccProfClose);
}
void BM_OpenReadMemory_Lcms(benchmark::State& state) {
    OpenReadAll(state, [](const Sample& s) { return OpenLcms(s, false); }, ReadLcms, cmsCloseProfile);
}

// A single 64 KiB buffer that every serialising benchmark writes into; a profile too large for it
// makes the write report an error.
std::vector<uint8_t> g_out(1 << 16);

// Each iteration builds a fresh profile from nothing, serialises it and closes it, so creation and
// teardown are timed together.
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
    // Multiplying by 257 spreads 0 to 255 over the whole 16-bit range: 255 × 257 = 65535, a
    // straight ramp.
    for (int i = 0; i < 256; ++i) values[i] = static_cast<cmsUInt16Number>(i * 257);
    // The three ramps and the gamma curve are built before the timing loop and freed after it.
    for (auto& r : ramp) r = cmsBuildTabulatedToneCurve16(nullptr, 256, values);
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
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
        cmsWriteTag(p, cmsSigRedTRCTag, gamma);
        cmsWriteTag(p, cmsSigGreenTRCTag, gamma);
        cmsWriteTag(p, cmsSigBlueTRCTag, gamma);
        // The three ramps go in as one array, one curve for each channel of the video card table.
        cmsWriteTag(p, cmsSigVcgtTag, ramp);
        cmsUInt32Number n = static_cast<cmsUInt32Number>(g_out.size());
        if (!cmsSaveProfileToMem(p, g_out.data(), &n)) state.SkipWithError("write");
        cmsMLUfree(desc);
        cmsMLUfree(cprt);
        cmsCloseProfile(p);
    }
    for (auto& c : ramp) cmsFreeToneCurve(c);
    cmsFreeToneCurve(gamma);
}

// sRGB primaries at 120 cd/m2 with a D65 white; gamma 2.2 tables of 1024 entries.
std::unique_ptr<IccProfExtDisplayData10bit> Display10() {
    auto d = std::make_unique<IccProfExtDisplayData10bit>();
    // Zeroing first leaves every field the function does not set at zero.
    std::memset(d.get(), 0, sizeof *d);
    // Relative XYZ values are scaled by the 120 luminance, so the white's Y of 1.0 becomes 120.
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
        // Entry i is (i / 1023)^2.2: entry 0 is 0, entry 1023 is 1.0 and entry 512 is about 0.218.
        for (int i = 0; i < 1024; ++i) trc->table[i] = std::pow(i / 1023.0, 2.2);
    }
    return d;
}

void BM_BuildDisplay_Ours(benchmark::State& state) {
    auto d = Display10();
    for (auto _ : state) {
        int h = 0;
        IccProfCreate(&h);
        // If any of the three steps fails the benchmark is marked with an error, yet this
        // iteration still serialises and closes the handle.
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

// The eleven tags the builder writes (chad, wtpt, lumi, rXYZ, gXYZ, bXYZ, rTRC, gTRC, bTRC, desc,
// cprt) with the values it writes, the three 1024-entry curves built once.
void BM_BuildDisplay_Lcms(benchmark::State& state) {
    auto d = Display10();
    // One untimed build with our builder supplies the exact values it writes, so the Little CMS
    // side serialises the same data.
    int h = 0;
    IccProfCreate(&h);
    IccProfExtSetDesc(h, ICCPROF_EXT_VERSION_2_2, "Display", "No copyright");
    IccProfExtSetHeader(h);
    IccProfExtSetDisplayData10bit(h, *d, IccProfExtBlackLevelReflectionOff, IccProfExtBlackLevelReflectionOff);
    // Takes any getter with the same signature as the white point's and returns its three values
    // as a Little CMS XYZ.
    auto xyz = [&](decltype(&IccProfGetWTPTtag) get) {
        cmsCIEXYZ v{};
        get(h, &v.X, &v.Y, &v.Z);
        return v;
    };
    const cmsCIEXYZ white = xyz(IccProfGetWTPTtag), lumi = xyz(IccProfGetLUMItag), red = xyz(IccProfGetRedXYZtag),
                    green = xyz(IccProfGetGreenXYZtag), blue = xyz(IccProfGetBlueXYZtag);
    double chad[9];  // a 3 x 3 matrix as Little CMS reads and writes it
    IccProfGetCHADtag(h, chad);
    cmsToneCurve* curves[3];
    decltype(&IccProfGetRedTRCtagEntries) entries[3] = {IccProfGetRedTRCtagEntries, IccProfGetGreenTRCtagEntries,
                                                         IccProfGetBlueTRCtagEntries};
    for (int c = 0; c < 3; ++c) {
        std::vector<double> e(1024);
        entries[c](h, e.data());
        cmsUInt16Number values[1024];
        // Entries in 0 to 1 are rounded to 16 bits: 0.5 becomes 32768 and 1.0 becomes 65535.
        for (int i = 0; i < 1024; ++i) values[i] = static_cast<cmsUInt16Number>(std::lround(e[size_t(i)] * 65535));
        curves[c] = cmsBuildTabulatedToneCurve16(nullptr, 1024, values);
    }
    // The handle is only needed to read the values back, so it is closed before timing begins.
    IccProfClose(h);
    for (auto _ : state) {
        cmsHPROFILE p = cmsCreateProfilePlaceholder(nullptr);
        cmsSetProfileVersion(p, 2.2);
        cmsSetDeviceClass(p, cmsSigDisplayClass);
        cmsSetColorSpace(p, cmsSigRgbData);
        cmsSetPCS(p, cmsSigXYZData);
        cmsWriteTag(p, cmsSigChromaticAdaptationTag, chad);
        cmsWriteTag(p, cmsSigMediaWhitePointTag, &white);
        cmsWriteTag(p, cmsSigLuminanceTag, &lumi);
        cmsWriteTag(p, cmsSigRedColorantTag, &red);
        cmsWriteTag(p, cmsSigGreenColorantTag, &green);
        cmsWriteTag(p, cmsSigBlueColorantTag, &blue);
        cmsWriteTag(p, cmsSigRedTRCTag, curves[0]);
        cmsWriteTag(p, cmsSigGreenTRCTag, curves[1]);
        cmsWriteTag(p, cmsSigBlueTRCTag, curves[2]);
        cmsMLU* desc = cmsMLUalloc(nullptr, 1);
        cmsMLUsetASCII(desc, "en", "US", "Display");
        cmsWriteTag(p, cmsSigProfileDescriptionTag, desc);
        cmsMLU* cprt = cmsMLUalloc(nullptr, 1);
        cmsMLUsetASCII(cprt, "en", "US", "No copyright");
        cmsWriteTag(p, cmsSigCopyrightTag, cprt);
        cmsUInt32Number n = static_cast<cmsUInt32Number>(g_out.size());
        if (!cmsSaveProfileToMem(p, g_out.data(), &n)) state.SkipWithError("write");
        cmsMLUfree(desc);
        cmsMLUfree(cprt);
        cmsCloseProfile(p);
    }
    for (auto* c : curves) cmsFreeToneCurve(c);
}

// Registration order keeps each of our benchmarks next to its Little CMS counterpart in the
// output.
BENCHMARK(BM_OpenReadFiles_Ours);
BENCHMARK(BM_OpenReadFiles_Lcms);
BENCHMARK(BM_OpenReadMemory_Ours);
BENCHMARK(BM_OpenReadMemory_Lcms);
BENCHMARK(BM_CreateSerialise_Ours);
BENCHMARK(BM_CreateSerialise_Lcms);
BENCHMARK(BM_BuildDisplay_Ours);
BENCHMARK(BM_BuildDisplay_Lcms);

}  // namespace

int main(int argc, char** argv) {
    return lxbench::RunWithRatios(argc, argv, [](const lxbench::RatioReporter& r) {
        // This call may be the first to Samples() if every benchmark was filtered out, and then it
        // loads the list here.
        std::printf("profiles read: %zu from %s\n", Samples().size(), kFolder);
        // Each line pairs one of our benchmarks with the Little CMS benchmark doing the same work.
        r.PrintRatio("BM_OpenReadFiles_Ours", "BM_OpenReadFiles_Lcms", 1.0);
        r.PrintRatio("BM_OpenReadMemory_Ours", "BM_OpenReadMemory_Lcms", 1.0);
        r.PrintRatio("BM_CreateSerialise_Ours", "BM_CreateSerialise_Lcms", 1.0);
        r.PrintRatio("BM_BuildDisplay_Ours", "BM_BuildDisplay_Lcms", 1.0);
    });
}
