#ifndef LX_COLOUR_H
#define LX_COLOUR_H
/* The maker's colour-math library (libcolour): conversions between XYZ and xyY, CIE L*a*b*,
 * chromaticity of a colour temperature, RGB-to-XYZ matrices from primaries and white, the
 * standard white points, gamuts and tone curves. Results: 0 on success, negative on failure. */
#include "colour_record.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifndef COLOUR_API
#define COLOUR_API __attribute__((visibility("default")))
#endif

#define COLOUR_OK 0
#define COLOUR_ERROR (-1)

typedef void *ColourMatrix; /* 0 = none */

/* x = X/(X+Y+Z), y = Y/(X+Y+Z) in place; a sum <= 0 gives x = y = 0 and COLOUR_ERROR. */
COLOUR_API int Colour_XYZ2xy(colour *c);
/* The same; Y is kept. */
COLOUR_API int Colour_XYZ2Yxy_UsingOneStruct(colour *c);
/* X = xY/y, Z = (1-x-y)Y/y in place; y <= 0 gives X = Z = 0 and COLOUR_ERROR. */
COLOUR_API int Colour_Yxy2XYZ_UsingOneStruct(colour *c);
/* CIE 1976 L*, a*, b* of c against the reference white (epsilon 0.008856, kappa 903.3). */
COLOUR_API int Colour_XYZ2Lab(const colour *c, const colour *white, double lab[3]);
/* x, y of the colour temperature held in c->temperature (kelvin, clamped to 1667..25000):
 * the CIE daylight locus from 4000 K, the Planckian locus below. */
COLOUR_API int Colour_tmp2xy(colour *c);

/* Normalised primary matrix, row-major: direction 0 = RGB to XYZ with white Y = 1,
 * direction 1 = its inverse. */
COLOUR_API int COLOUR_Get_hMatrix(double m[9], int direction, double rx, double ry, double gx, double gy,
                                  double bx, double by, double wx, double wy);
COLOUR_API int COLOUR_ConvUsingMatrix(double *X, double *Y, double *Z, const double m[9], double R, double G,
                                      double B);

/* The same matrix from colour records (their x, y; from X, Y, Z when x and y are both 0).
 * kind 0 = RGB to XYZ, 1 = XYZ to RGB. *m is 0 on failure. */
COLOUR_API int Colour_GetMatrix(ColourMatrix *m, int kind, const colour *red, const colour *green,
                                const colour *blue, const colour *white);
COLOUR_API int Colour_GetMatrixValue(double *value, ColourMatrix m, int row, int column);
COLOUR_API int Colour_ConvUsingMatrix(ColourMatrix m, const double in[3], double out[3]);
COLOUR_API void Colour_ReleaseMatrix(ColourMatrix *m); /* nulls *m; a null *m is accepted */

/* Codes 0..6 and 9: D65; 7: DCI; 8: D50; others fail. */
COLOUR_API int Colour_getStandardWhitePointValue(int code, double *x, double *y);
/* x, y of the primaries and white: 0 Adobe RGB, 1 sRGB, 2 EBU, 3 REC709, 4 REC1886, 5 REC2020,
 * 6 SMPTE-C, 7 DCI-P3; others fail. */
COLOUR_API int Colour_getStandardRGBWgamutValue(int code, colour *red, colour *green, colour *blue, colour *white);
/* t[i] = EOTF(i / (size - 1)) in 0..1: 0 power 563/256, 1 sRGB, 2 EBU, 3 REC709, 5 REC2020 and
 * 6 SMPTE-C inverse OETF, 4 power 2.4, 7 power 2.6, 10 SMPTE ST 2084 / 10000, 11 BT.2100 HLG
 * inverse OETF; 8, 9 and others fail. size must be at least 2. */
COLOUR_API int Colour_getStandardLut(double *t, int size, int code);
/* A curve linear in CIE L* between the black and white luminances, normalised to
 * (Y - black) / (white - black): 256 entries, or size entries. */
COLOUR_API int Colour_getLSTARLutValue(double lut[256], double whiteY, double blackY);
COLOUR_API int Colour_getLSTARLut(double *t, int size, double whiteY, double blackY);

#ifdef __cplusplus
}
#endif

#endif
