// bench_lxcommon: (1) CreateICCProfileForSTD of a standard mode with 1024-entry curves and
// (2) CreateICCProfileForCAL with HLG 1.2 (35937 patches through liblanx), each saved to a
// temporary folder; against Little CMS making and saving (1) the same matrix/TRC profile
// (cmsCreateRGBProfile with tabulated curves) and (2) a profile with a 33^3 16-bit A2B0 CLUT
// filled by cmsStageSampleCLut16bit. Ours also parses the three XML texts every time. Little
// CMS's profiles are saved as ours are (lx/WholeFile.h: a temporary file written whole, flushed
// to disk and renamed, the folder flushed), so both sides pay the same disk flushes and the
// ratio compares the making; BM_Standard1024_LcmsUnflushed shows what the flushes cost.
#include <lcms2.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ProfileTexts.h"
#include "RatioReporter.h"
#include "lx/ParameterSetting.h"
#include "lx/ProfileData.h"
#include "lx/ProfilePolicy.h"
#include "lx/TargetSetting.h"
#include "lx/WholeFile.h"
#include "lx/profile/Profile.h"

namespace {

using lxtest::XYZ;

struct Folder {
    std::string path;
    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "bench-lxcommon-XXXXXX").string();
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~Folder() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    std::string file(const char* name) const { return path + "/" + name; }
};

const Folder& Temp() {
    static const Folder f;
    return f;
}

const colour kRed = XYZ(92.1, 44.8, 2.9), kGreen = XYZ(58.3, 182.9, 24.5), kBlue = XYZ(34.2, 14.1, 182.2);
const colour kWhite = XYZ(182.1, 240.0, 260.4), kBlack = XYZ(0.11, 0.12, 0.13);

std::vector<double> Curve(size_t n) {
    std::vector<double> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = std::pow(static_cast<double>(i) / static_cast<double>(n - 1), 2.2);
    return v;
}

std::string Data(bool lut) {
    lx::ProfileData d;
    d.Description = "PX3304(40000001)_LX_sRGB";
    d.SetMeasuredXYZ(kRed, kGreen, kBlue, kWhite, kBlack);
    lx::TargetCurve c;
    c.Type = lut ? "Lut" : "Formula";
    c.Value = 2400000;
    if (lut) c.SetLutValues(Curve(1024));
    c.Present = true;
    d.RedTargetCurve = d.GreenTargetCurve = d.BlueTargetCurve = c;
    return d.ToXMLString(true);
}

std::string Policy(const char* tone) { return lxtest::PolicyText("2.2", tone, false, true); }

std::string Parameters() {
    lx::ParameterSetting p;
    p.Brightness = {"Candela", 240, true};
    p.WhitePoint = {"Fixed", 0, "D65", true};
    p.Gamma = {"Fixed", 0, "sRGB", "", 0, true};
    p.Gamut = {"Fixed", "sRGB", 0, true};
    return p.ToXMLString(true);
}

std::string HLGTarget() { return lxtest::TargetText("HLG", 120, ""); }

void BM_Standard1024_Ours(benchmark::State& state) {
    const std::string data = Data(true), policy = Policy("LUT"), parameters = Parameters();
    const std::string path = Temp().file("std-ours.icc");
    for (auto _ : state)
        if (lx::profile::CreateICCProfileForSTD(path.c_str(), data.c_str(), policy.c_str(), parameters.c_str(), 1) != 0)
            state.SkipWithError("CreateICCProfileForSTD");
}
BENCHMARK(BM_Standard1024_Ours)->Unit(benchmark::kMicrosecond);

cmsCIExyY Chromaticity(const colour& c) {
    const double s = c.X + c.Y + c.Z;
    return {c.X / s, c.Y / s, 1.0};
}

cmsHPROFILE LcmsMatrixProfile(const std::vector<float>& table) {
    const cmsCIExyY white = Chromaticity(kWhite);
    const cmsCIExyYTRIPLE primaries = {Chromaticity(kRed), Chromaticity(kGreen), Chromaticity(kBlue)};
    cmsToneCurve* curve = cmsBuildTabulatedToneCurveFloat(nullptr, static_cast<cmsUInt32Number>(table.size()), table.data());
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE p = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    return p;
}

// Saves the profile as the agent saves its files; false when that fails.
bool SaveWhole(cmsHPROFILE p, const std::string& path) {
    cmsUInt32Number size = 0;
    if (!cmsSaveProfileToMem(p, nullptr, &size)) return false;
    std::vector<char> bytes(size);
    if (!cmsSaveProfileToMem(p, bytes.data(), &size)) return false;
    return lx::wholefile::Replace(path, bytes.data(), size, lx::wholefile::Rules{}).ok();
}

// Little CMS's standard profile, saved whole (as ours) or with its own unflushed file write.
void StandardLcms(benchmark::State& state, const char* file, bool whole) {
    const std::vector<double> d = Curve(1024);
    const std::vector<float> table(d.begin(), d.end());
    const std::string path = Temp().file(file);
    for (auto _ : state) {
        cmsHPROFILE p = LcmsMatrixProfile(table);
        cmsSetProfileVersion(p, 2.2);
        if (!p || !(whole ? SaveWhole(p, path) : cmsSaveProfileToFile(p, path.c_str())))
            state.SkipWithError("saving the profile");
        cmsCloseProfile(p);
    }
}

void BM_Standard1024_Lcms(benchmark::State& state) { StandardLcms(state, "std-lcms.icc", true); }
BENCHMARK(BM_Standard1024_Lcms)->Unit(benchmark::kMicrosecond);

void BM_Standard1024_LcmsUnflushed(benchmark::State& state) { StandardLcms(state, "std-lcms-unflushed.icc", false); }
BENCHMARK(BM_Standard1024_LcmsUnflushed)->Unit(benchmark::kMicrosecond);

void BM_HLG_Ours(benchmark::State& state) {
    const std::string data = Data(false), policy = Policy("Gamma value"), target = HLGTarget();
    const std::string path = Temp().file("hlg-ours.icc");
    for (auto _ : state)
        if (lx::profile::CreateICCProfileForCAL(path.c_str(), data.c_str(), policy.c_str(), target.c_str(), 0) != 0)
            state.SkipWithError("CreateICCProfileForCAL");
}
BENCHMARK(BM_HLG_Ours)->Unit(benchmark::kMicrosecond);

// The same HLG display per CLUT node: inverse OETF, system gamma, the primaries' matrix.
int HLGNode(const cmsUInt16Number in[], cmsUInt16Number out[], void*) {
    const double a = 0.17883277, b = 1 - 4 * a, c = 0.5 - a * std::log(4 * a);
    double e[3];
    for (int k = 0; k < 3; ++k) {
        const double v = in[k] / 65535.0;
        e[k] = 12 * (v <= 0.5 ? v * v / 3 : (std::exp((v - c) / a) + b) / 12);
    }
    const double ys = 0.2627 * e[0] + 0.678 * e[1] + 0.0593 * e[2];
    for (double& v : e) v = ys != 0 ? v / ys * std::pow(ys, 1.2) / std::pow(12.0, 1.2) : 0;
    const double m[9] = {0.506, 0.243, 0.188, 0.247, 0.762, 0.059, 0.016, 0.101, 1.000};
    for (int k = 0; k < 3; ++k) {
        const double x = (m[3 * k] * e[0] + m[3 * k + 1] * e[1] + m[3 * k + 2] * e[2]) / 1.99997;
        out[k] = static_cast<cmsUInt16Number>(std::fmin(1.0, std::fmax(0.0, x)) * 65535.0 + 0.5);
    }
    return 1;
}

void BM_HLG_Lcms(benchmark::State& state) {
    const std::vector<float> table = {0.0f, 1.0f};
    const std::string path = Temp().file("hlg-lcms.icc");
    for (auto _ : state) {
        cmsHPROFILE p = LcmsMatrixProfile(table);
        cmsSetProfileVersion(p, 2.2);
        cmsPipeline* lut = cmsPipelineAlloc(nullptr, 3, 3);
        cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 33, 3, 3, nullptr);
        cmsStageSampleCLut16bit(clut, HLGNode, nullptr, 0);
        cmsPipelineInsertStage(lut, cmsAT_END, clut);
        if (!cmsWriteTag(p, cmsSigAToB0Tag, lut) || !SaveWhole(p, path)) state.SkipWithError("saving the profile");
        cmsPipelineFree(lut);
        cmsCloseProfile(p);
    }
}
BENCHMARK(BM_HLG_Lcms)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return lxbench::RunWithRatios(argc, argv, [](const lxbench::RatioReporter& r) {
        r.PrintRatio("BM_Standard1024_Ours", "BM_Standard1024_Lcms", 1.0);
        r.PrintRatio("BM_HLG_Ours", "BM_HLG_Lcms", 1.0);
    });
}
