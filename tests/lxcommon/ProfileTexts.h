#pragma once
// Colour records, the printed data-model texts the colour-profile library's tests and
// benchmark hand to its exports, and the colorant sum of a profile they read back.
#include <array>
#include <cmath>
#include <string>

#include "IccProf.h"
#include "colour_record.h"
#include "lx/ProfilePolicy.h"
#include "lx/TargetSetting.h"

namespace lxtest {

inline colour XYZ(double X, double Y, double Z) {
    colour c{};
    c.X = X;
    c.Y = Y;
    c.Z = Z;
    return c;
}

inline colour Xy(double x, double y) {
    colour c{};
    c.x = x;
    c.y = y;
    return c;
}

inline std::string PolicyText(const std::string& version, const std::string& tone, bool reflect = false,
                              bool luminance = false) {
    lx::ProfilePolicy p;
    p.ProfileVersion = version;
    p.ToneCurve = tone;
    p.ReflectBlackLevels = reflect;
    p.Create3DLut = false;
    p.CreateLuminanceTag = luminance;
    return p.ToXMLString(true);
}

// A calibration target whose three curves are `curve`, with the HDR values that go with it.
inline std::string TargetText(const std::string& curve, uint32_t hlgSystemGamma, const std::string& clipping) {
    lx::TargetSetting t;
    t.ModelFlag = true;  // HLGSystemGamma is written only for such models
    t.Gamma.isSet = true;
    t.Gamma.Red.Type = t.Gamma.Green.Type = t.Gamma.Blue.Type = curve;
    t.Gamma.Red.Formula = 220;
    t.Gamma.HLGSystemGamma = hlgSystemGamma;
    t.Gamma.PQHLGClipping = clipping;
    return t.ToXMLString(true);
}

// rXYZ + gXYZ + bXYZ of an open profile (D50 for a profile whose colorants make its white);
// a tag that cannot be read leaves NaN in the sum.
inline std::array<double, 3> ColorantSum(int handle) {
    std::array<double, 3> sum{};
    for (auto get : {IccProfGetRedXYZtag, IccProfGetGreenXYZtag, IccProfGetBlueXYZtag}) {
        double v[3];
        if (get(handle, &v[0], &v[1], &v[2]) != IccProfNoError) v[0] = v[1] = v[2] = std::nan("");
        for (int i = 0; i < 3; ++i) sum[i] += v[i];
    }
    return sum;
}

}  // namespace lxtest
