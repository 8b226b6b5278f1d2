#ifndef LX_LANX_H
#define LX_LANX_H
/* The maker's device-emulation library (liblanx) as the colour-profile library calls it: the
 * patch grid of an emulation and the tags that describe an emulated device, written into a
 * profile the caller holds open in the ICC profile library (the handle of ZadErizOzi).
 *
 * Grids are three counts (red, green, blue) of 2 to 255 points each. Patches run in the order
 * of an ICC colour lookup table: red slowest, blue fastest. A patch colour list holds five
 * doubles per patch: X, Y, Z (any luminance scale), x, y. Results: 0, or the ICC profile
 * library's non-zero code (1 for a null array, a bad grid or a count other than the grid's
 * number of patches, 2 for a handle without an open profile). The mode and flag arguments are
 * carried for the maker's other emulations; 0 is the only one there is. */
#ifdef __cplusplus
extern "C" {
#endif

#ifndef LANX_API
#define LANX_API __attribute__((visibility("default")))
#endif

/* red x green x blue points: 35937 for a 33-point grid. */
LANX_API int LIBLANX_DevEmu_GetNumPatch(const int grid[3], int mode, int *count);
/* count x (R, G, B), each k / (n - 1) x 255. */
LANX_API int LIBLANX_DevEmu_GetPatchList(const int grid[3], int mode, double *rgb, int count);
/* A 16-bit 'A2B0' lookup table from device RGB to PCS XYZ over grid1: each patch's XYZ relative
 * to the white patch (the last one) and adapted to D50 by the Bradford transform. grid2 and
 * grid3 must be valid grids; they name the maker's other table shapes and are not used. */
LANX_API int LIBLANX_DevEmu_AppendLUTBaseTag(int handle, const int grid1[3], const int grid2[3], int flag,
                                            const int grid3[3], const double *patchColours, int count);
/* rXYZ, gXYZ, bXYZ from the full-drive primary patches (relative to the white patch, adapted to
 * D50) and three 256-entry TRCs along each channel's ramp of patches (Y relative to the
 * channel's full drive, interpolated linearly). A non-null tone gives the curves instead:
 * toneCount (2 to 4096) doubles for red, then green, then blue, each 0 to 1. */
LANX_API int LIBLANX_DevEmu_AppendMatrixBaseTagUseToneData(int handle, int flag, const int grid[3],
                                                          const double *patchColours, int count, const void *tone,
                                                          int toneCount);

#ifdef __cplusplus
}
#endif

#endif
