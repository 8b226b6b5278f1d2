#ifndef LX_COLOUR_RECORD_H
#define LX_COLOUR_RECORD_H
/* The colour record of the colour-math library: 18 doubles. Counted from 0: R, G, B at 4 to 6,
 * X, Y, Z at 7 to 9, chromaticity x, y at 10 and 11, and a 32-bit colour temperature in kelvin
 * held in the bytes of double 12. The other doubles are zero. */
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct colour {
    double reserved0[4];
    double R, G, B;
    double X, Y, Z;
    double x, y;
    union {
        double slot12;
        int32_t temperature;
    };
    double reserved13[5];
} colour;

#ifdef __cplusplus
}
static_assert(sizeof(colour) == 18 * sizeof(double), "colour is 18 doubles");
static_assert(offsetof(colour, X) == 7 * sizeof(double), "X is double 7");
static_assert(offsetof(colour, x) == 10 * sizeof(double), "x is double 10");
static_assert(offsetof(colour, temperature) == 12 * sizeof(double), "temperature is at double 12");
#endif

#endif
