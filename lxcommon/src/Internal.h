#pragma once
// Shared inside the colour-profile library: failure transport, profile names, and the matrix/TRC
// writer the profile exports are built on.
#include <string>
#include <utility>
#include <vector>

#include "IccProf.h"
#include "colour_record.h"
#include "lx/ErrorGuard.h"
#include "lx/ProfileData.h"

namespace lx::profile::detail {

// Failures travel as thrown IccProfError values; each export turns them into its result
// (lx/ErrorGuard.h): a thrown value is the result, anything else 1.
using lx::fail;

template <class F>
int guard(F&& body) noexcept {
    return lx::guard<int>(IccProfErrorFailed, std::forward<F>(body));
}

// The first non-zero result of the ICC library ends the step.
inline void check(IccProfError e) {
    if (e != IccProfNoError) fail(e);
}

// product "(" serial ")" "_LX_" name: a colour mode's profile name (the file name without ".icc").
std::string ProfileName(const char* product, const char* serial, const std::string& name);

constexpr double kEpsilon = 2.220446049250313e-16;

// Red, green, blue, white, black.
struct MeasuredColours {
    colour red{}, green{}, blue{}, white{}, black{};
};

struct ProfileBuildOptions {
    uint32_t version = 0x02200000;  // 0x02200000 version 2.2, any other word 4.2
    bool reflectBlackLevels = false;
    bool create3DLut = false;
    bool createLuminanceTag = false;
};

enum ToneKind { kGammaValue = 0, kTable = 1, kParametric = 2 };

// One channel's TRC.
struct ToneCurveData {
    int kind = kGammaValue;
    double gamma = 0;
    std::vector<double> table;  // 256 or 1024 entries in 0..1
    uint16_t functionType = 2;
    double params[4] = {0, 0, 0, 0};  // g, a, b, c of ICC function type 2
    bool tenBit = false;              // the table has 1024 entries
};

// The open handle of a matrix/TRC display profile, 0 when it could not be built (the profile
// is then closed). The colorant records are replaced by their black-corrected values.
int BuildMatrixTRCProfile(colour& red, colour& green, colour& blue, const colour& white, const colour& black,
                          const ToneCurveData& redCurve, const ToneCurveData& greenCurve,
                          const ToneCurveData& blueCurve, const char* description, const ProfileBuildOptions& options,
                          double luminanceFactor);
// A TargetCurve as the policy's kind takes it; throws IccProfErrorUnsupportedValue.
ToneCurveData BuildToneCurve(TargetCurve curve, double whiteY, double blackY, bool blackFlag, int kind, bool tenBit);
IccProfError SetRGBToneCurveTags(int handle, const ToneCurveData& red, const ToneCurveData& green,
                                 const ToneCurveData& blue);
// Step index of count of a curve linear in CIE L* from the black to the white luminance;
// throws IccProfErrorUnsupportedValue when white and black give no such curve.
double LStarToneValue(double whiteY, double blackY, int index, int count);

// X, Y, Z, x, y of each of count patches (R, G, B in 0..255) as an HLG display of these
// colours with system gamma `gamma` shows them; a patch of X + Y + Z = 0 takes the white's x, y.
// Throws IccProfErrorFailed for a patch value off the 1024-entry signal table (NaN included),
// IccProfErrorUnsupportedValue when the colours give no RGB-to-XYZ matrix. `out` takes 5 *
// count values; the patches (3 * count) may be its own last 3 * count.
void ComputeHLGPatchColours(const MeasuredColours& colours, double gamma, const double* patches, int count,
                            bool blackFlag, double* out);

// VoCtrlEnumFineContrast at 0, 1, 2, ... up to the first failed status (the success warning
// included) and at most 256 codes, as monitor control reads the list.
std::vector<int> GetFineContrastList(const char* serial, const char* product);
// The point of the triangle red, green, blue nearest to the target, in the x, y plane; every
// other field zero.
colour ClipPrimaryToGamut(const colour& target, const colour& red, const colour& green, const colour& blue);

}  // namespace lx::profile::detail
