// The device-emulation stand-in: its patch grid and the tags it writes into a profile the
// caller holds open.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "IccProf.h"
#include "ProfileTexts.h"
#include "lanx.h"

namespace {

// Patch colours of a linear display with sRGB-like primaries, white Y 100.
std::vector<double> Colours(const std::vector<double>& rgb) {
    // Each patch gives five values: X, Y, Z, then x = X / (X+Y+Z) and y = Y / (X+Y+Z). Black has a
    // zero sum and gets 0 for both. Patch 255, 255, 255 gives X 95.05, Y 100, Z 108.9.
    std::vector<double> out;
    for (size_t i = 0; i < rgb.size(); i += 3) {
        const double r = rgb[i] / 255, g = rgb[i + 1] / 255, b = rgb[i + 2] / 255;
        const double X = 41.24 * r + 35.76 * g + 18.05 * b, Y = 21.26 * r + 71.52 * g + 7.22 * b;
        const double Z = 1.93 * r + 11.92 * g + 95.05 * b, s = X + Y + Z;
        out.insert(out.end(), {X, Y, Z, s ? X / s : 0, s ? Y / s : 0});
    }
    return out;
}

}  // namespace

TEST(Lanx, PatchGridInLookupTableOrder) {
    // The grid gives 3 × 2 × 5 = 30 patches, and the 33-level cube gives 33³ = 35937.
    const int grid[3] = {3, 2, 5};
    int count = 0;
    ASSERT_EQ(LIBLANX_DevEmu_GetNumPatch(grid, 0, &count), 0);
    EXPECT_EQ(count, 30);
    const int cube[3] = {33, 33, 33};
    ASSERT_EQ(LIBLANX_DevEmu_GetNumPatch(cube, 0, &count), 0);
    EXPECT_EQ(count, 35937);

    std::vector<double> rgb(30 * 3);
    ASSERT_EQ(LIBLANX_DevEmu_GetPatchList(grid, 0, rgb.data(), 30), 0);
    // Blue varies fastest: with 5 levels its step is 255 / 4 = 63.75, so the second patch is 0, 0,
    // 63.75.
    EXPECT_EQ((std::vector<double>(rgb.begin(), rgb.begin() + 6)), (std::vector<double>{0, 0, 0, 0, 0, 63.75}));
    EXPECT_EQ((std::vector<double>(rgb.end() - 3, rgb.end())), (std::vector<double>{255, 255, 255}));
    // With 3 levels red's step is 255 / 2 = 127.5.
    EXPECT_EQ(rgb[3 * 10], 127.5);  // red steps every 2 x 5 patches

    // One level on an axis is refused, as is a null grid, both with return 1.
    const int bad[3] = {1, 33, 33};
    EXPECT_EQ(LIBLANX_DevEmu_GetNumPatch(bad, 0, &count), 1);
    EXPECT_EQ(LIBLANX_DevEmu_GetNumPatch(nullptr, 0, &count), 1);
    // Room for 29 patches is refused for a 30-patch grid.
    EXPECT_EQ(LIBLANX_DevEmu_GetPatchList(grid, 0, rgb.data(), 29), 1);
}

TEST(Lanx, TagsOfTheEmulatedDevice) {
    // 9 levels per axis give 729 patches, and colours holds five values for each.
    const int grid[3] = {9, 9, 9};
    std::vector<double> rgb(729 * 3);
    ASSERT_EQ(LIBLANX_DevEmu_GetPatchList(grid, 0, rgb.data(), 729), 0);
    const std::vector<double> colours = Colours(rgb);

    int h = 0;
    ASSERT_EQ(IccProfCreate(&h), IccProfNoError);
    // The colour space and PCS are set before the tags are appended.
    IccProfSetPCS(h, IccProfStrToSig("XYZ "));
    IccProfSetColorSpace(h, IccProfStrToSig("RGB "));
    ASSERT_EQ(LIBLANX_DevEmu_AppendLUTBaseTag(h, grid, grid, 0, grid, colours.data(), 729), 0);
    ASSERT_EQ(LIBLANX_DevEmu_AppendMatrixBaseTagUseToneData(h, 0, grid, colours.data(), 729, nullptr, 0), 0);

    int in = 0, points[3] = {0, 0, 0}, clut = 0, out = 0;  // one grid count per input
    uint32_t type = 0;
    ASSERT_EQ(IccProfGetAToB0TagInfo(h, &in, points, &clut, &out, &type), IccProfNoError);
    EXPECT_EQ(type, IccProfStrToSig("mft2"));
    EXPECT_EQ(in, 3);
    EXPECT_EQ(points[0], 9);
    EXPECT_EQ(clut, 729);
    // The last node is the white, adapted to D50.
    uint32_t space = 0;
    double white[3];
    // 728 is the index of patch 255, 255, 255, the last of the 9 × 9 × 9.
    ASSERT_EQ(IccProfGetAToB0TagCLUTEntryInLutType(h, 728, &space, white), IccProfNoError);
    EXPECT_NEAR(white[0], 0.9642, 2e-3);
    EXPECT_NEAR(white[1], 1.0, 2e-3);
    EXPECT_NEAR(white[2], 0.8249, 2e-3);

    // The three colorants add up to the D50 white, the same white the LUT reaches.
    const std::array<double, 3> sum = lxtest::ColorantSum(h);
    EXPECT_NEAR(sum[0], 0.9642, 2e-3);
    EXPECT_NEAR(sum[1], 1.0, 2e-3);
    EXPECT_NEAR(sum[2], 0.8249, 2e-3);
    // A linear display: linear curves.
    int entries = 0;
    ASSERT_EQ(IccProfGetGreenTRCtagInfo(h, &entries, &type), IccProfNoError);
    EXPECT_EQ(entries, 256);
    double mid = 0;
    // Entry 128 of a 256-entry linear curve is 128 / 255.
    IccProfGetGreenTRCtagEntry(h, 128, &mid);
    EXPECT_NEAR(mid, 128 / 255.0, 1e-3);

    // Checked arguments: a count off the grid, no colours, a closed handle.
    EXPECT_EQ(LIBLANX_DevEmu_AppendLUTBaseTag(h, grid, grid, 0, grid, colours.data(), 728), 1);
    EXPECT_EQ(LIBLANX_DevEmu_AppendMatrixBaseTagUseToneData(h, 0, grid, nullptr, 729, nullptr, 0), 1);
    IccProfClose(h);
    EXPECT_EQ(LIBLANX_DevEmu_AppendLUTBaseTag(h, grid, grid, 0, grid, colours.data(), 729), 2);
    EXPECT_EQ(LIBLANX_DevEmu_AppendMatrixBaseTagUseToneData(h, 0, grid, colours.data(), 729, nullptr, 0), 2);
}
