#ifndef ZADERIZOZI_ICCPROF_H
#define ZADERIZOZI_ICCPROF_H
/*
 * ICC profile library: profiles held behind integer handles, with a flat C interface.
 *
 * Conventions
 * - Every operation that reports an outcome returns an IccProfError. An operation first tests
 *   the pointers that give IccProfErrorFailed when null, then looks up the handle, then works.
 * - Narrow text is in the local code page, which is UTF-8 on this platform; the UTF8 variants
 *   take and give UTF-8 and behave the same here. Invalid sequences become U+FFFD.
 * - Setters that replace a tag delete it and attach a new one at the end of the tag directory.
 * - No lock is taken: callers serialise their calls.
 *
 * Buffers without a size: IccProfV2GetDESCtag, IccProfV2GetCPRTtag and the narrow mluc
 * getters (IccProfV4GetDESCtagByIndex, IccProfV4GetCPRTtagByIndex, IccProfGetDSCMtagByIndex,
 * IccProfV4GetDESCtagByLang, IccProfV4GetCPRTtagByLang) copy a text whose length comes from the
 * profile into a buffer whose size they do not know. They are kept for programs built against
 * them; prefer the UTF8 getters, which take an in/out length, and never pass these a buffer
 * smaller than the text of an untrusted profile.
 */
#include <stdint.h>

#include "colour_record.h"

#define ICCPROF_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

typedef enum IccProfError {
    IccProfNoError = 0,
    IccProfErrorFailed = 1,
    IccProfErrorInvalidHandle = 2,
    IccProfErrorTagNotFound = 3,
    IccProfErrorTagTypeMismatch = 4,
    IccProfErrorUnsupportedValue = 5,
    IccProfErrorIndexOutOfRange = 6,
    IccProfErrorBufferTooSmall = 8
} IccProfError;

/* Creation date and time of the header. */
typedef struct IccProfDateTime {
    uint16_t year, month, day, hours, minutes, seconds;
} IccProfDateTime;

/* ---- handles and lifecycle ---- */
ICCPROF_API uint32_t ZadErizOziVersion(void);
ICCPROF_API IccProfError IccProfCreate(int* handle);
ICCPROF_API IccProfError IccProfOpen(const char* path, int* handle);
ICCPROF_API IccProfError IccProfOpenUTF8(const char* path, int* handle);
ICCPROF_API IccProfError IccProfCreateWithBytes(const void* data, int size, int* handle);
/* Writes the profile into buffer; a buffer too small for the whole profile gets no byte and
   the result is IccProfErrorFailed. */
ICCPROF_API IccProfError IccProfGetBytes(int handle, void* buffer, int size);
ICCPROF_API IccProfError IccProfGetSize(int handle, int* size);
/* The profile is serialised in memory first; the file is opened only when that succeeded. */
ICCPROF_API IccProfError IccProfSave(int handle, const char* path);
ICCPROF_API IccProfError IccProfSaveUTF8(int handle, const char* path);
ICCPROF_API IccProfError IccProfClose(int handle);
ICCPROF_API IccProfError IccProfAllClose(void);
ICCPROF_API IccProfError IccProfGetNumTag(int handle, int* count);
ICCPROF_API IccProfError IccProfGetTagInfo(int handle, int index, uint32_t* signature, uint32_t* type,
                                           uint32_t* offset, uint32_t* size);
ICCPROF_API IccProfError IccProfGetTagTypeByTagIndex(int handle, int index, uint32_t* type);
ICCPROF_API IccProfError IccProfGetTagTypeByTagSig(int handle, uint32_t signature, uint32_t* type);
ICCPROF_API IccProfError IccProfDeleteTag(int handle, uint32_t signature);

/* ---- header fields ---- */
ICCPROF_API IccProfError IccProfGetCMMType(int handle, uint32_t* value);
ICCPROF_API IccProfError IccProfSetCMMType(int handle, uint32_t value);
ICCPROF_API IccProfError IccProfGetVersion(int handle, double* version);
ICCPROF_API IccProfError IccProfSetVersion(int handle, double version);
ICCPROF_API IccProfError IccProfGetProfClass(int handle, uint32_t* value);
ICCPROF_API IccProfError IccProfSetProfClass(int handle, uint32_t value);
ICCPROF_API IccProfError IccProfGetColorSpace(int handle, uint32_t* value);
ICCPROF_API IccProfError IccProfSetColorSpace(int handle, uint32_t value);
ICCPROF_API IccProfError IccProfGetPCS(int handle, uint32_t* value);
ICCPROF_API IccProfError IccProfSetPCS(int handle, uint32_t value);
ICCPROF_API IccProfError IccProfGetDateTime(int handle, IccProfDateTime* dateTime);
ICCPROF_API IccProfError IccProfSetDateTime(int handle, const IccProfDateTime* dateTime);
ICCPROF_API IccProfError IccProfSetCurrentDateTime(int handle);
ICCPROF_API IccProfError IccProfGetMagic(int handle, uint32_t* value);
ICCPROF_API IccProfError IccProfGetPlatform(int handle, uint32_t* value);
ICCPROF_API IccProfError IccProfSetPlatform(int handle, uint32_t value);
ICCPROF_API IccProfError IccProfGetFlags(int handle, int* embedded, int* notIndependent);
ICCPROF_API IccProfError IccProfSetFlags(int handle, int embedded, int notIndependent);
ICCPROF_API IccProfError IccProfGetManufacturer(int handle, uint32_t* value);
ICCPROF_API IccProfError IccProfSetManufacturer(int handle, uint32_t value);
ICCPROF_API IccProfError IccProfGetModel(int handle, uint32_t* value);
ICCPROF_API IccProfError IccProfSetModel(int handle, uint32_t value);
ICCPROF_API IccProfError IccProfGetAttributes(int handle, int* b0, int* b1, int* b2, int* b3);
ICCPROF_API IccProfError IccProfSetAttributes(int handle, int b0, int b1, int b2, int b3);
ICCPROF_API IccProfError IccProfGetRenderingIntent(int handle, uint32_t* value);
ICCPROF_API IccProfError IccProfSetRenderingIntent(int handle, uint32_t value);
ICCPROF_API IccProfError IccProfGetIlluminantXYZ(int handle, double* X, double* Y, double* Z);
ICCPROF_API IccProfError IccProfGetCreator(int handle, uint32_t* value);
ICCPROF_API IccProfError IccProfSetCreator(int handle, uint32_t value);
ICCPROF_API IccProfError IccProfGetProfileID(int handle, uint8_t id[16]);

/* ---- text tags (see the note on buffers without a size above) ---- */
ICCPROF_API IccProfError IccProfV2GetDESCtag(int handle, char* buffer);
ICCPROF_API IccProfError IccProfV2SetDESCtag(int handle, const char* text);
ICCPROF_API IccProfError IccProfV2GetCPRTtag(int handle, char* buffer);
ICCPROF_API IccProfError IccProfV2SetCPRTtag(int handle, const char* text);
ICCPROF_API IccProfError IccProfV4GetNumDESCtag(int handle, int* count);
ICCPROF_API IccProfError IccProfV4GetNumCPRTtag(int handle, int* count);
ICCPROF_API IccProfError IccProfGetNumDSCMtag(int handle, int* count);
ICCPROF_API IccProfError IccProfV4GetDESCtagByIndex(int handle, unsigned index, uint16_t* language,
                                                    uint16_t* region, char* buffer);
ICCPROF_API IccProfError IccProfV4GetCPRTtagByIndex(int handle, unsigned index, uint16_t* language,
                                                    uint16_t* region, char* buffer);
ICCPROF_API IccProfError IccProfGetDSCMtagByIndex(int handle, unsigned index, uint16_t* language,
                                                  uint16_t* region, char* buffer);
ICCPROF_API IccProfError IccProfV4GetDESCtagByIndexUTF8(int handle, unsigned index, uint16_t* language,
                                                        uint16_t* region, char* buffer, unsigned* length);
ICCPROF_API IccProfError IccProfGetDSCMtagByIndexUTF8(int handle, unsigned index, uint16_t* language,
                                                      uint16_t* region, char* buffer, unsigned* length);
ICCPROF_API IccProfError IccProfV4GetDESCtagByLang(int handle, uint16_t language, uint16_t region, char* buffer);
ICCPROF_API IccProfError IccProfV4GetCPRTtagByLang(int handle, uint16_t language, uint16_t region, char* buffer);
ICCPROF_API IccProfError IccProfV4GetDESCtagByLangUTF8(int handle, uint16_t language, uint16_t region,
                                                       char* buffer, unsigned* length);
ICCPROF_API IccProfError IccProfV4SetDESCtag(int handle, uint16_t language, uint16_t region, const char* text);
ICCPROF_API IccProfError IccProfV4SetCPRTtag(int handle, uint16_t language, uint16_t region, const char* text);
ICCPROF_API IccProfError IccProfSetDSCMtag(int handle, uint16_t language, uint16_t region, const char* text);
ICCPROF_API IccProfError IccProfV4SetDESCtagUTF8(int handle, uint16_t language, uint16_t region, const char* text);
ICCPROF_API IccProfError IccProfSetDSCMtagUTF8(int handle, uint16_t language, uint16_t region, const char* text);
ICCPROF_API IccProfError IccProfV4DeleteDESCtag(int handle, uint16_t language, uint16_t region);
ICCPROF_API IccProfError IccProfV4DeleteCPRTtag(int handle, uint16_t language, uint16_t region);
/* Writes the 80-character notice and its terminator (81 bytes). */
ICCPROF_API char* IccProfGetIccCopyright(char* buffer);

/* ---- colorimetric, tone and video-card gamma tags ---- */
#define ICCPROF_XYZ_FUNCS(Name)                                                               \
    ICCPROF_API IccProfError IccProfGet##Name##tag(int handle, double* X, double* Y, double* Z); \
    ICCPROF_API IccProfError IccProfSet##Name##tag(int handle, double X, double Y, double Z);
ICCPROF_XYZ_FUNCS(RedXYZ)
ICCPROF_XYZ_FUNCS(GreenXYZ)
ICCPROF_XYZ_FUNCS(BlueXYZ)
ICCPROF_XYZ_FUNCS(WTPT)
ICCPROF_XYZ_FUNCS(BKPT)
ICCPROF_XYZ_FUNCS(LUMI)
#undef ICCPROF_XYZ_FUNCS
ICCPROF_API IccProfError IccProfSetWTPTtagD50(int handle);

#define ICCPROF_TRC_FUNCS(Ch)                                                                              \
    ICCPROF_API IccProfError IccProfGet##Ch##TRCtagInfo(int handle, int* count, uint32_t* type);           \
    ICCPROF_API IccProfError IccProfGet##Ch##TRCtagGamma(int handle, double* gamma);                       \
    ICCPROF_API IccProfError IccProfGet##Ch##TRCtagEntry(int handle, int index, double* value);            \
    ICCPROF_API IccProfError IccProfGet##Ch##TRCtagEntries(int handle, double* values);                    \
    ICCPROF_API IccProfError IccProfGet##Ch##TRCtagParam(int handle, int index, short* functionType,       \
                                                         double* value);                                   \
    ICCPROF_API IccProfError IccProfGet##Ch##TRCtagParams(int handle, short* functionType, double* values); \
    ICCPROF_API IccProfError IccProfSet##Ch##TRCtagIdentity(int handle);                                   \
    ICCPROF_API IccProfError IccProfSet##Ch##TRCtagGamma(int handle, double gamma);                        \
    ICCPROF_API IccProfError IccProfSet##Ch##TRCtagEntries(int handle, int count, const double* values);   \
    ICCPROF_API IccProfError IccProfSet##Ch##TRCtagParam(int handle, uint16_t functionType, const double* params);
ICCPROF_TRC_FUNCS(Red)
ICCPROF_TRC_FUNCS(Green)
ICCPROF_TRC_FUNCS(Blue)
#undef ICCPROF_TRC_FUNCS

ICCPROF_API IccProfError IccProfGetCHADtag(int handle, double matrix[9]);
ICCPROF_API IccProfError IccProfSetCHADtag(int handle, const double matrix[9]);
/* Replaces vcgt by the linear 3 x 256 x 16-bit table. */
ICCPROF_API IccProfError IccProfSetVCGTTagLiner(int handle);

/* ---- LUT tag families ----
 * One family of operations per transform tag: AToB0, AToB1, AToB2 ('A2B0'..'A2B2'), BToA0, BToA1,
 * BToA2 ('B2A0'..'B2A2') and Gamut ('gamt'). They work on the four LUT types 'mft1', 'mft2',
 * 'mAB ' and 'mBA '. The CLUT getters decode by the header's connection space for the AToB tags
 * and by the data colour space for the others. Buffers are sized from ...TagInfo and the entry
 * counts; no operation takes a length.
 * ...TagInfo writes one grid count per input channel into gridPoints. A tag read from a file may
 * declare up to 255 inputs (made here, at most 16), so the array holds 255 entries, or the caller
 * asks the count first: a call with gridPoints null gives inputChannels and writes no grid.
 * Sizes are checked before anything is allocated: where a CLUT is made, 0 or more than 16 inputs,
 * 0 outputs, a grid count of 0 or a total over 32 bits gives IccProfErrorUnsupportedValue. */
#define ICCPROF_LUT_CURVE_FUNCS(N, Set)                                                                       \
    ICCPROF_API IccProfError IccProfGet##N##Tag##Set##CurveInfoInLutAtoBType(int handle, int index, int* count, \
                                                                              uint32_t* curveType);             \
    ICCPROF_API IccProfError IccProfGet##N##Tag##Set##CurveGammaInLutAtoBType(int handle, int index,          \
                                                                               double* gamma);                  \
    ICCPROF_API IccProfError IccProfGet##N##Tag##Set##CurveEntryInLutAtoBType(int handle, int index,          \
                                                                               int entryIndex, double* value);  \
    ICCPROF_API IccProfError IccProfGet##N##Tag##Set##CurveEntriesInLutAtoBType(int handle, int index,        \
                                                                                 double* values);               \
    ICCPROF_API IccProfError IccProfGet##N##Tag##Set##CurveParamInLutAtoBType(                                \
        int handle, int index, int paramIndex, uint16_t* functionType, double* value);                          \
    ICCPROF_API IccProfError IccProfGet##N##Tag##Set##CurveParamsInLutAtoBType(                               \
        int handle, int index, uint16_t* functionType, double* params);                                         \
    ICCPROF_API IccProfError IccProfSet##N##Tag##Set##CurveIdentityInLutAtoBType(int handle, int index);      \
    ICCPROF_API IccProfError IccProfSet##N##Tag##Set##CurveGammaInLutAtoBType(int handle, int index,          \
                                                                               double gamma);                   \
    ICCPROF_API IccProfError IccProfSet##N##Tag##Set##CurveEntriesInLutAtoBType(int handle, int index,        \
                                                                                 int count,                     \
                                                                                 const double* values);         \
    ICCPROF_API IccProfError IccProfSet##N##Tag##Set##CurveParamInLutAtoBType(                                \
        int handle, int index, uint16_t functionType, const double* params);

#define ICCPROF_LUT_FUNCS(N)                                                                                    \
    ICCPROF_API IccProfError IccProfGet##N##TagInfo(int handle, int* inputChannels, int* gridPoints,          \
                                                      int* clutPoints, int* outputChannels, uint32_t* tagType); \
    ICCPROF_API IccProfError IccProfSet##N##TagBasic(int handle, int inputChannels, const int* gridPoints,    \
                                                       int outputChannels, uint32_t tagType, int precision);    \
    ICCPROF_API IccProfError IccProfGet##N##TagMatrixInLutType(int handle, double* matrix);                   \
    ICCPROF_API IccProfError IccProfSet##N##TagMatrixInLutType(int handle, const double* matrix);             \
    ICCPROF_API IccProfError IccProfGet##N##TagNumInputChannelEntriesInLutType(int handle, int channel,       \
                                                                                 int* count);                   \
    ICCPROF_API IccProfError IccProfGet##N##TagInputChannelEntryInLutType(int handle, int channel,            \
                                                                            int entryIndex, double* value);     \
    ICCPROF_API IccProfError IccProfGet##N##TagInputChannelEntriesInLutType(int handle, int channel,          \
                                                                              double* values);                  \
    ICCPROF_API IccProfError IccProfSet##N##TagInputChannelInLutType(int handle, int channel, int count,      \
                                                                       const double* values);                   \
    ICCPROF_API IccProfError IccProfGet##N##TagNumOutputChannelEntriesInLutType(int handle, int channel,      \
                                                                                  int* count);                  \
    ICCPROF_API IccProfError IccProfGet##N##TagOutputChannelEntryInLutType(int handle, int channel,           \
                                                                             int entryIndex, double* value);    \
    ICCPROF_API IccProfError IccProfGet##N##TagOutputChannelEntriesInLutType(int handle, int channel,         \
                                                                               double* values);                 \
    ICCPROF_API IccProfError IccProfSet##N##TagOutputChannelInLutType(int handle, int channel, int count,     \
                                                                        const double* values);                  \
    ICCPROF_API IccProfError IccProfGet##N##TagCLUTEntryInLutType(int handle, int gridIndex,                  \
                                                                    uint32_t* colorSpace, double* values);      \
    ICCPROF_API IccProfError IccProfGet##N##TagCLUTEntryInLutAtoBType(int handle, int gridIndex,              \
                                                                        uint32_t* colorSpace, double* values);  \
    ICCPROF_API IccProfError IccProfGet##N##TagCLUTEntriesInLutType(int handle, uint32_t* colorSpace,         \
                                                                      double* values);                          \
    ICCPROF_API IccProfError IccProfGet##N##TagCLUTEntriesInLutAtoBType(int handle, uint32_t* colorSpace,     \
                                                                          double* values);                      \
    ICCPROF_API IccProfError IccProfSet##N##TagCLUTEntryInLutType(int handle, uint32_t colorSpace,            \
                                                                    int gridIndex, const double* values);       \
    ICCPROF_API IccProfError IccProfSet##N##TagCLUTEntryInLutAtoBType(int handle, uint32_t colorSpace,        \
                                                                        int gridIndex, const double* values);   \
    ICCPROF_API IccProfError IccProfSet##N##TagCLUTEntriesInLutType(int handle, uint32_t colorSpace,          \
                                                                      const double* values);                    \
    ICCPROF_API IccProfError IccProfSet##N##TagCLUTEntriesInLutAtoBType(int handle, uint32_t colorSpace,      \
                                                                          const double* values);                \
    ICCPROF_LUT_CURVE_FUNCS(N, A)                                                                             \
    ICCPROF_LUT_CURVE_FUNCS(N, M)                                                                             \
    ICCPROF_LUT_CURVE_FUNCS(N, B)                                                                             \
    ICCPROF_API IccProfError IccProfGet##N##TagMatrixInLutAtoBType(int handle, double* matrix);               \
    ICCPROF_API IccProfError IccProfSet##N##TagMatrixInLutAtoBType(int handle, const double* matrix);
ICCPROF_LUT_FUNCS(AToB0)
ICCPROF_LUT_FUNCS(AToB1)
ICCPROF_LUT_FUNCS(AToB2)
ICCPROF_LUT_FUNCS(BToA0)
ICCPROF_LUT_FUNCS(BToA1)
ICCPROF_LUT_FUNCS(BToA2)
ICCPROF_LUT_FUNCS(Gamut)
#undef ICCPROF_LUT_FUNCS
#undef ICCPROF_LUT_CURVE_FUNCS

/* ---- demonstration profiles ---- */
ICCPROF_API IccProfError IccProfV2CreateDorvProfile(int* handle);
ICCPROF_API IccProfError IccProfV4CreateDorvProfile(int* handle);

/* ---- display-profile builder ----
 * A display described by its white and luminance, black, primaries and tone curves. Version
 * codes: 0x02020000 (version 2.2) and 0x04020000 (version 4.2). */
#define ICCPROF_EXT_VERSION_2_2 0x02020000
#define ICCPROF_EXT_VERSION_4_2 0x04020000

/* A tone curve: kind 1 a gamma, 2 a table at T evenly spaced inputs from 0 to 1, 3 an ICC
   parametric curve (function type 0 to 4; params g, a, b, c, d, e, f). */
#define ICCPROF_EXT_TRC_RECORD(Name, T)          \
    typedef struct Name {                        \
        int32_t kind;                            \
        union {                                  \
            double gamma;                        \
            double table[T];                     \
            struct {                             \
                int32_t functionType;            \
                double params[7];                \
            };                                   \
        };                                       \
    } Name;
ICCPROF_EXT_TRC_RECORD(IccProfExtTRC, 256)
ICCPROF_EXT_TRC_RECORD(IccProfExtTRC10bit, 1024)
#undef ICCPROF_EXT_TRC_RECORD

/* Whether a black level is taken into account: 0 no, any other value yes. */
typedef enum IccProfExtBlackLevelReflection {
    IccProfExtBlackLevelReflectionOff = 0,
    IccProfExtBlackLevelReflectionOn = 1
} IccProfExtBlackLevelReflection;

typedef struct IccProfExtDisplayData {
    double luminance; /* cd/m2 of the white; 0: none */
    colour white;
    colour black;
    colour red, green, blue;
    IccProfExtTRC redTRC, greenTRC, blueTRC;
} IccProfExtDisplayData;

typedef struct IccProfExtDisplayData10bit {
    double luminance;
    colour white;
    colour black;
    colour red, green, blue;
    IccProfExtTRC10bit redTRC, greenTRC, blueTRC;
} IccProfExtDisplayData10bit;

/* A null copyright writes "Copyright (c) <current UTC year> Lumivex". */
ICCPROF_API IccProfError IccProfExtSetDesc(int handle, int version, const char* description, const char* copyright);
ICCPROF_API IccProfError IccProfExtSetDescUTF8(int handle, int version, const char* description,
                                               const char* copyright);
ICCPROF_API IccProfError IccProfExtSetHeader(int handle);
ICCPROF_API IccProfError IccProfExtGetWhite(int handle, colour* white, double* luminance);
ICCPROF_API IccProfError IccProfExtSetWhite(int handle, colour white, double luminance);
ICCPROF_API IccProfError IccProfExtGetRGB(int handle, double blackRed, double blackGreen, double blackBlue,
                                          colour* red, colour* green, colour* blue);
/* IccProfErrorUnsupportedValue when the primaries (or the black-level correction) cannot be
   inverted or the white has no positive Y. */
ICCPROF_API IccProfError IccProfExtSetRGB(int handle, colour red, colour green, colour blue, colour white,
                                          colour black, IccProfExtBlackLevelReflection reflection);
ICCPROF_API IccProfError IccProfExtGetDisplayData(int handle, IccProfExtDisplayData* data);
ICCPROF_API IccProfError IccProfExtGetDisplayData10bit(int handle, IccProfExtDisplayData10bit* data);
ICCPROF_API IccProfError IccProfExtSetDisplayData(int handle, IccProfExtDisplayData data,
                                                  IccProfExtBlackLevelReflection primariesReflection,
                                                  IccProfExtBlackLevelReflection curvesReflection);
ICCPROF_API IccProfError IccProfExtSetDisplayData10bit(int handle, IccProfExtDisplayData10bit data,
                                                       IccProfExtBlackLevelReflection primariesReflection,
                                                       IccProfExtBlackLevelReflection curvesReflection);
/* The handle of a new, complete display profile, or 0 (the handle number it took stays used). */
ICCPROF_API int IccProfExtCreateDisplayProfile(int version, const char* description, const char* copyright,
                                               IccProfExtDisplayData data,
                                               IccProfExtBlackLevelReflection primariesReflection,
                                               IccProfExtBlackLevelReflection curvesReflection);
ICCPROF_API int IccProfExtCreateDisplayProfileUTF8(int version, const char* description, const char* copyright,
                                                   IccProfExtDisplayData data,
                                                   IccProfExtBlackLevelReflection primariesReflection,
                                                   IccProfExtBlackLevelReflection curvesReflection);
/* Black levels (0 to 1) of the three channels and black Y / white Y, negatives as 0; a null
   pointer is skipped. Primaries that cannot be inverted, or a white without positive Y, give 0
   for the channels (and for the luminance ratio when the white has no positive Y). */
ICCPROF_API void IccProfExtCalcBlackLevel(colour red, colour green, colour blue, colour white, colour black,
                                          double* blackRed, double* blackGreen, double* blackBlue,
                                          double* blackLuminance);
ICCPROF_API IccProfError IccProfExtGetTRC(int handle, IccProfExtTRC* red, IccProfExtTRC* green, IccProfExtTRC* blue);
ICCPROF_API IccProfError IccProfExtGetTRC10bit(int handle, IccProfExtTRC10bit* red, IccProfExtTRC10bit* green,
                                               IccProfExtTRC10bit* blue);
ICCPROF_API IccProfError IccProfExtSetTRC(int handle, IccProfExtTRC red, IccProfExtTRC green, IccProfExtTRC blue,
                                          double blackRed, double blackGreen, double blackBlue);
ICCPROF_API IccProfError IccProfExtSetTRC10bit(int handle, IccProfExtTRC10bit red, IccProfExtTRC10bit green,
                                               IccProfExtTRC10bit blue, double blackRed, double blackGreen,
                                               double blackBlue);

/* ---- utilities ---- */
ICCPROF_API char* IccProfUINT16ToStr(uint16_t code, char* buffer);            /* 3 bytes */
ICCPROF_API uint16_t IccProfStrToUINT16(const char* text);
ICCPROF_API char* IccProfSigToStr(uint32_t signature, char* buffer);          /* 5 bytes */
ICCPROF_API uint32_t IccProfStrToSig(const char* text);
/* Name buffers must hold 34 bytes. */
ICCPROF_API char* IccProfGetTagSigStr(uint32_t tagSignature, char* buffer);
ICCPROF_API char* IccProfGetTagTypeStr(uint32_t typeSignature, char* buffer);
ICCPROF_API IccProfError IccProfGetChromaticAdaptationTransformsByBradford(double whiteX, double whiteY,
                                                                          double whiteZ, double matrix[9]);
ICCPROF_API IccProfError IccProfMeasuredXYZToAdaptedXYZByBradford(double X, double Y, double Z, double blackX,
                                                                  double blackY, double blackZ, double whiteX,
                                                                  double whiteY, double whiteZ, double* outX,
                                                                  double* outY, double* outZ);

/* ---- summary reader ---- */
typedef struct IccProfSummary IccProfSummary;

typedef struct IccProfSummaryTagInfo {
    uint32_t signature;
    uint32_t offset;
    uint32_t size;
} IccProfSummaryTagInfo;

typedef struct IccProfSummaryHeader {
    uint32_t size;
    uint32_t cmm;
    uint32_t version;
    uint32_t deviceClass;
    uint32_t colorSpace;
    uint32_t pcs;
    uint16_t year, month, day, hours, minutes, seconds;
    uint32_t magic;
    uint32_t platform;
    uint32_t flags;
    uint32_t manufacturer;
    uint32_t model;
    uint32_t attributes[2]; /* more significant word first */
    uint32_t renderingIntent;
    double illuminantX, illuminantY, illuminantZ;
    uint32_t creator;
    uint8_t profileID[16];
    uint8_t reserved[28];
} IccProfSummaryHeader;

ICCPROF_API IccProfError IccProfSummaryCreate(const char* path, IccProfSummary** summary);
ICCPROF_API IccProfError IccProfSummaryCreateUTF8(const char* path, IccProfSummary** summary);
ICCPROF_API void IccProfSummaryRelease(IccProfSummary* summary);
ICCPROF_API IccProfSummaryHeader IccProfSummaryGetHeader(IccProfSummary* summary);
ICCPROF_API IccProfError IccProfSummaryGetTagInfo(IccProfSummary* summary, IccProfSummaryTagInfo* entries,
                                                  unsigned* count);
ICCPROF_API const char* IccProfSummaryGetV2Desc(IccProfSummary* summary);
ICCPROF_API unsigned IccProfSummaryGetV4DescNum(IccProfSummary* summary);
ICCPROF_API IccProfError IccProfSummaryGetV4DescByIndex(IccProfSummary* summary, unsigned index, uint16_t* language,
                                                        uint16_t* region, char* buffer, unsigned* length);
ICCPROF_API IccProfError IccProfSummaryGetV4DescByIndexUTF8(IccProfSummary* summary, unsigned index,
                                                            uint16_t* language, uint16_t* region, char* buffer,
                                                            unsigned* length);
ICCPROF_API unsigned IccProfSummaryGetDscmNum(IccProfSummary* summary);
ICCPROF_API IccProfError IccProfSummaryGetDscmByIndex(IccProfSummary* summary, unsigned index, uint16_t* language,
                                                      uint16_t* region, char* buffer, unsigned* length);
ICCPROF_API IccProfError IccProfSummaryGetDscmByIndexUTF8(IccProfSummary* summary, unsigned index,
                                                          uint16_t* language, uint16_t* region, char* buffer,
                                                          unsigned* length);

#ifdef __cplusplus
}
static_assert(sizeof(IccProfExtTRC) == 2056, "IccProfExtTRC is 2056 bytes");
static_assert(sizeof(IccProfExtTRC10bit) == 8200, "IccProfExtTRC10bit is 8200 bytes");
#endif

#endif
