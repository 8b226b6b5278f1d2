#pragma once
// The independent readers every profile the library writes must satisfy: Little CMS (open,
// read every tag, transform to sRGB) and Argyll's iccdump for version 2 profiles.
#include <lcms2.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

namespace lxtest {

// Empty when Little CMS opens the file, reads each of its tags and builds a transform to sRGB;
// else what failed.
inline std::string LcmsProblems(const std::string& path) {
    cmsHPROFILE p = cmsOpenProfileFromFile(path.c_str(), "r");
    if (!p) return "Little CMS cannot open " + path;
    std::string problems;
    const cmsInt32Number count = cmsGetTagCount(p);
    for (cmsInt32Number i = 0; i < count; ++i) {
        const cmsTagSignature sig = cmsGetTagSignature(p, static_cast<cmsUInt32Number>(i));
        if (!cmsReadTag(p, sig)) {
            char name[5] = {static_cast<char>(sig >> 24), static_cast<char>(sig >> 16), static_cast<char>(sig >> 8),
                            static_cast<char>(sig), 0};
            problems += std::string("tag ") + name + " unreadable; ";
        }
    }
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM t = cmsCreateTransform(p, TYPE_RGB_16, srgb, TYPE_RGB_16, INTENT_PERCEPTUAL, 0);
    if (!t) problems += "no transform to sRGB; ";
    else cmsDeleteTransform(t);
    cmsCloseProfile(srgb);
    cmsCloseProfile(p);
    return problems;
}

// The luminance Y (white 1) that Little CMS gives an RGB grey of `level` (0 to 255) through the
// profile, relative colorimetric; NaN when the profile cannot be opened or transformed.
inline double GreyY(const std::string& path, unsigned char level) {
    cmsHPROFILE p = cmsOpenProfileFromFile(path.c_str(), "r");
    if (!p) return std::nan("");
    cmsHPROFILE xyz = cmsCreateXYZProfile();
    cmsHTRANSFORM t = cmsCreateTransform(p, TYPE_RGB_8, xyz, TYPE_XYZ_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    cmsCIEXYZ out{std::nan(""), std::nan(""), std::nan("")};
    if (t) {
        const unsigned char rgb[3] = {level, level, level};
        cmsDoTransform(t, rgb, &out, 1);
        cmsDeleteTransform(t);
    }
    cmsCloseProfile(xyz);
    cmsCloseProfile(p);
    return out.Y;
}

inline bool HaveIccdump() { return std::filesystem::exists("/usr/bin/iccdump"); }

// The lines of iccdump -v3 that report a problem (it exits 0 even when a tag fails).
inline std::string IccdumpProblems(const std::string& path) {
    FILE* p = popen(("/usr/bin/iccdump -v3 '" + path + "' 2>&1").c_str(), "r");
    if (!p) return "iccdump did not run";
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    std::string problems;
    size_t start = 0;
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        const std::string line = out.substr(start, end - start);
        if (line.find("Error") != std::string::npos || line.find("Unable to read") != std::string::npos)
            problems += line + "\n";
        start = end + 1;
    }
    return problems;
}

}  // namespace lxtest
