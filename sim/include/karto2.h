#ifndef LX_KARTO2_H
#define LX_KARTO2_H
/* The maker's screen-information library (libkarto2) as this system calls it: the PC's
 * screens, their EDID data and their colour profiles. Handles stay valid for the life of the
 * process; a handle whose screen has gone answers empty values. */
#include <stdint.h>

#include "colour_record.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifndef KARTO2_API
#define KARTO2_API __attribute__((visibility("default")))
#endif

typedef void *MiScreen; /* 0 = none */
typedef void *MiEdid;   /* 0 = none */
typedef struct MiRect { int32_t x, y, width, height; } MiRect;
typedef struct MiSize { int32_t width, height; } MiSize;
typedef struct MiScale { double horizontal, vertical; } MiScale;
typedef struct MiPoint { int32_t x, y; } MiPoint;
/* Chromaticity of an EDID: five colour records (red, green, blue, white, black), 720 bytes;
 * x, y of each entry at bytes 80 and 88. */
typedef struct MiChromaticity { colour red, green, blue, white, black; } MiChromaticity;
/* Manufacture date: kind 1 or 2 means the two values are meaningful (week, year). */
typedef struct MiManufactureDate { int32_t kind, a, b; } MiManufactureDate;

/* ---- Screen list ---------------------------------------------------------------------- */
KARTO2_API int MiSupportsScreen(void);          /* truth */
KARTO2_API int MiFindScreens(void);             /* re-reads the screens; non-zero on success */
KARTO2_API unsigned MiGetScreenCount(void);     /* count of the last find */
KARTO2_API MiScreen MiGetScreenAtIndex(unsigned index);
KARTO2_API void MiReleaseScreens(void);

/* ---- Screens of a monitor ------------------------------------------------------------- */
KARTO2_API unsigned MiGetScreenCountForMonitor(const char *serial, const char *product);
KARTO2_API MiScreen MiGetScreenForMonitorAtIndex(const char *serial, const char *product, unsigned index);
KARTO2_API MiScreen MiGetScreenForMonitor(const char *serial, const char *product);
KARTO2_API MiScreen MiGetScreenForPoint(MiPoint point);

/* ---- Screen profile ------------------------------------------------------------------- */
KARTO2_API int MiSetScreenProfile(MiScreen screen, const char *path); /* non-zero = taken */
/* Null buffer: *length becomes the size with the NUL. A buffer with *length too small fails
 * and stores the size needed. No profile gives 0. */
KARTO2_API int MiGetScreenProfile(MiScreen screen, char *buffer, unsigned *length);

/* ---- Screen getters ------------------------------------------------------------------- */
KARTO2_API MiRect MiGetScreenBounds(MiScreen screen);
KARTO2_API int MiGetScreenColorDepth(MiScreen screen);
KARTO2_API double MiGetScreenRefreshRate(MiScreen screen);
KARTO2_API int MiGetScreenRotation(MiScreen screen);
KARTO2_API MiScale MiGetScreenScale(MiScreen screen);
KARTO2_API MiSize MiGetScreenRenderingSize(MiScreen screen);
KARTO2_API int MiIsScreenPrimary(MiScreen screen);
KARTO2_API int MiIsScreenMirroring(MiScreen screen);
KARTO2_API int MiSupportsScreenProfile(MiScreen screen);
KARTO2_API int MiSupportsScreenGraphicsCardGamma(MiScreen screen);
KARTO2_API MiScale MiGetScreenPixelRatio(MiScreen screen); /* never 0 */
KARTO2_API MiEdid MiGetScreenEdid(MiScreen screen);

/* ---- EDID getters (strings are the library's; copy them at once) ---------------------- */
KARTO2_API int MiIsEdidDorvMonitor(MiEdid edid);
KARTO2_API const char *MiGetEdidManufacturer(MiEdid edid);
KARTO2_API const char *MiGetEdidProductName(MiEdid edid);
KARTO2_API const char *MiGetEdidSerialNumber(MiEdid edid);
KARTO2_API MiSize MiGetEdidPreferredResolution(MiEdid edid);
KARTO2_API MiChromaticity MiGetEdidChromaticity(MiEdid edid);
KARTO2_API MiManufactureDate MiGetEdidManufactureYear(MiEdid edid);

/* ---- Value helpers -------------------------------------------------------------------- */
KARTO2_API MiSize MiSizeMake(int32_t width, int32_t height);
KARTO2_API MiSize MiSizeZero(void);
KARTO2_API int MiRectEqual(MiRect a, MiRect b);
KARTO2_API int MiScaleEqual(MiScale a, MiScale b);
KARTO2_API int MiSizeEqual(MiSize a, MiSize b);

#ifdef __cplusplus
}
static_assert(sizeof(MiChromaticity) == 720, "five colour records");
#endif

#endif
