// Device emulation written over the ICC profile library's public functions, on the profile the
// caller holds open. Nothing is kept between calls.
#include "lanx.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "IccProf.h"

namespace {

// Status for every argument these functions reject themselves; a nonzero status from the profile
// library is returned to the caller unchanged instead.
constexpr int kFailed = IccProfErrorFailed;
constexpr int kStride = 5;  // X, Y, Z, x, y

// Each axis needs 2 to 255 points, and a null grid fails. The lower bound keeps the divisor
// grid[i] - 1 in GetPatchList nonzero and gives RampCurve at least two ramp entries.
bool GridOk(const int grid[3]) {
    if (!grid) return false;
    for (int i = 0; i < 3; ++i)
        if (grid[i] < 2 || grid[i] > 255) return false;
    return true;
}

// With at most 255 points per axis the product is at most 16,581,375, which fits in an int.
int Patches(const int grid[3]) { return grid[0] * grid[1] * grid[2]; }

// Red is outermost and blue innermost, the same order GetPatchList writes. For grid {3,3,3},
// (r,g,b) = (1,2,0) gives (1*3+2)*3+0 = 15.
size_t PatchIndex(const int grid[3], int r, int g, int b) {
    return (static_cast<size_t>(r) * static_cast<size_t>(grid[1]) + static_cast<size_t>(g)) *
               static_cast<size_t>(grid[2]) +
           static_cast<size_t>(b);
}

struct XYZ {
    double X = 0, Y = 0, Z = 0;
};

// Reads only X, Y and Z of a five-double record, with no bounds check, so the caller keeps patch
// below the patch count.
XYZ At(const double* colours, size_t patch) {
    const double* p = colours + patch * kStride;
    return {p[0], p[1], p[2]};
}

// The patch relative to the white and adapted to D50.
XYZ Adapted(const XYZ& c, const XYZ& white) {
    XYZ out;
    IccProfMeasuredXYZToAdaptedXYZByBradford(c.X, c.Y, c.Z, 0, 0, 0, white.X, white.Y, white.Z, &out.X, &out.Y,
                                             &out.Z);
    return out;
}

// The white is the last patch, where every channel is at full drive. A non-positive or non-finite
// white stops the call before any tag is written.
bool WhiteOk(const XYZ& w) { return w.Y > 0 && std::isfinite(w.X) && std::isfinite(w.Y) && std::isfinite(w.Z); }

// 256 entries along one channel's ramp of patch luminances, each relative to the full drive.
std::vector<double> RampCurve(const std::vector<double>& ramp) {
    // Luminance at full drive; if it is not positive, every entry becomes 0.
    const double top = ramp.back();
    std::vector<double> curve(256);
    const double last = static_cast<double>(ramp.size() - 1);
    for (size_t i = 0; i < curve.size(); ++i) {
        // Linear interpolation over the ramp. With 3 ramp entries (last = 2), i = 255 gives pos =
        // 2, and min clamps k to 1 with t = 1, so y = ramp[2] and ramp[k + 1] never runs past the
        // end.
        const double pos = static_cast<double>(i) / 255.0 * last;
        const size_t k = std::min(static_cast<size_t>(pos), ramp.size() - 2);
        const double t = pos - static_cast<double>(k);
        const double y = ramp[k] + (ramp[k + 1] - ramp[k]) * t;
        const double v = top > 0 ? y / top : 0.0;
        // NaN or infinite ratios become 0 and the rest are clamped to [0, 1], so an overshooting
        // or non-monotonic ramp still yields legal curve entries.
        curve[i] = std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
    }
    return curve;
}

}  // namespace

extern "C" {

int LIBLANX_DevEmu_GetNumPatch(const int grid[3], int /*mode*/, int* count) {
    if (!GridOk(grid) || !count) return kFailed;
    *count = Patches(grid);
    return IccProfNoError;
}

// rgb must hold count * 3 doubles. Each axis runs evenly from 0 to 255; an axis of 3 points gives
// 0, 127.5 and 255.
int LIBLANX_DevEmu_GetPatchList(const int grid[3], int /*mode*/, double* rgb, int count) {
    if (!GridOk(grid) || !rgb || count != Patches(grid)) return kFailed;
    double* out = rgb;
    for (int r = 0; r < grid[0]; ++r)
        for (int g = 0; g < grid[1]; ++g)
            for (int b = 0; b < grid[2]; ++b) {
                *out++ = r * 255.0 / (grid[0] - 1);
                *out++ = g * 255.0 / (grid[1] - 1);
                *out++ = b * 255.0 / (grid[2] - 1);
            }
    return IccProfNoError;
}

int LIBLANX_DevEmu_AppendLUTBaseTag(int handle, const int grid1[3], const int grid2[3], int /*flag*/,
                                    const int grid3[3], const double* patchColours, int count) {
    // Only grid1 shapes the table; grid2 and grid3 are only validated. patchColours holds count
    // five-double records in PatchIndex order.
    if (!GridOk(grid1) || !GridOk(grid2) || !GridOk(grid3) || !patchColours || count != Patches(grid1))
        return kFailed;
    // Index count - 1 is the patch with all three channels at their top value.
    const XYZ white = At(patchColours, static_cast<size_t>(count) - 1);
    if (!WhiteOk(white)) return kFailed;
    // Every entry is written below, so the table is not zeroed first.
    const std::unique_ptr<double[]> clut = std::make_unique_for_overwrite<double[]>(static_cast<size_t>(count) * 3);
    for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
        const XYZ a = Adapted(At(patchColours, i), white);
        clut[3 * i] = a.X;
        clut[3 * i + 1] = a.Y;
        clut[3 * i + 2] = a.Z;
    }
    // The tag's shape is set before its entries are filled. If it fails, its status is returned
    // and no entries are written.
    if (int e = IccProfSetAToB0TagBasic(handle, 3, grid1, 3, IccProfStrToSig("mft2"), 2)) return e;
    // The entries are the D50-adapted XYZ triplets, in the same patch order as the input.
    return IccProfSetAToB0TagCLUTEntriesInLutType(handle, IccProfStrToSig("XYZ "), clut.get());
}

int LIBLANX_DevEmu_AppendMatrixBaseTagUseToneData(int handle, int /*flag*/, const int grid[3],
                                                  const double* patchColours, int count, const void* tone,
                                                  int toneCount) {
    if (!GridOk(grid) || !patchColours || count != Patches(grid)) return kFailed;
    // Tone data is read as doubles: three consecutive blocks of toneCount values each, for red,
    // green and blue.
    if (tone && (toneCount < 2 || toneCount > 4096)) return kFailed;
    const XYZ white = At(patchColours, static_cast<size_t>(count) - 1);
    if (!WhiteOk(white)) return kFailed;
    // Top index of each axis. Each primary is the patch with one channel at its top value and the
    // other two at zero.
    const int n[3] = {grid[0] - 1, grid[1] - 1, grid[2] - 1};
    const XYZ red = Adapted(At(patchColours, PatchIndex(grid, n[0], 0, 0)), white);
    const XYZ green = Adapted(At(patchColours, PatchIndex(grid, 0, n[1], 0)), white);
    const XYZ blue = Adapted(At(patchColours, PatchIndex(grid, 0, 0, n[2])), white);
    // Tags are written one by one. The first failure returns at once and leaves the later tags
    // unset.
    if (int e = IccProfSetRedXYZtag(handle, red.X, red.Y, red.Z)) return e;
    if (int e = IccProfSetGreenXYZtag(handle, green.X, green.Y, green.Z)) return e;
    if (int e = IccProfSetBlueXYZtag(handle, blue.X, blue.Y, blue.Z)) return e;

    std::vector<double> curves[3];
    if (tone) {
        const double* t = static_cast<const double*>(tone);
        for (size_t c = 0; c < 3; ++c)
            curves[c].assign(t + c * static_cast<size_t>(toneCount), t + (c + 1) * static_cast<size_t>(toneCount));
    } else {
        for (int c = 0; c < 3; ++c) {
            // Without tone data, each channel's ramp is the Y of the patches where only that
            // channel rises and the others stay at zero.
            std::vector<double> ramp(static_cast<size_t>(grid[c]));
            for (int k = 0; k < grid[c]; ++k) {
                const size_t patch = PatchIndex(grid, c == 0 ? k : 0, c == 1 ? k : 0, c == 2 ? k : 0);
                ramp[static_cast<size_t>(k)] = At(patchColours, patch).Y;
            }
            curves[c] = RampCurve(ramp);
        }
    }
    // Either toneCount or 256; all three curves have the same length.
    const int size = static_cast<int>(curves[0].size());
    if (int e = IccProfSetRedTRCtagEntries(handle, size, curves[0].data())) return e;
    if (int e = IccProfSetGreenTRCtagEntries(handle, size, curves[1].data())) return e;
    return IccProfSetBlueTRCtagEntries(handle, size, curves[2].data());
}

}  // extern "C"
