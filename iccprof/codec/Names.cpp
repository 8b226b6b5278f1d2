/*
 * Maps four-character ICC signatures to their names by a linear search over two constant tables,
 * one for tag signatures and one for tag type signatures. Several signatures (for example chrm,
 * clro, data, desc, meas, view) are in both tables under different names. A caller must pick
 * tagName or typeName by where the signature came from, since each table is searched on its own
 * and a miss gives nullptr.
 */
#include "Names.h"

#include "Header.h"

namespace iccprof::codec {
namespace {

// One table row: a signature as built by sig() and the name that belongs to it.
struct Name {
    uint32_t signature;
    const char* name;
};

// Tag signatures and their names. Lookup does not depend on the order of the rows: the first
// matching row wins.
const Name kTags[] = {
    {sig("A2B0"), "AToB0Tag"},
    {sig("A2B1"), "AToB1Tag"},
    {sig("A2B2"), "AToB2Tag"},
    {sig("bXYZ"), "blueColorantTag"},
    {sig("bTRC"), "blueTRCTag"},
    {sig("B2A0"), "BToA0Tag"},
    {sig("B2A1"), "BToA1Tag"},
    {sig("B2A2"), "BToA2Tag"},
    {sig("B2D0"), "BToD0Tag"},
    {sig("B2D1"), "BToD1Tag"},
    {sig("B2D2"), "BToD2Tag"},
    {sig("B2D3"), "BToD3Tag"},
    {sig("calt"), "calibrationDateTimeTag"},
    {sig("targ"), "charTargetTag"},
    {sig("chad"), "chromaticAdaptationTag"},
    {sig("chrm"), "chromaticityTag"},
    {sig("clro"), "colorantOrderTag"},
    {sig("clrt"), "colorantTableTag"},
    {sig("clot"), "colorantTableOutTag"},
    {sig("ciis"), "colorimetricIntentImageStateTag"},
    {sig("cprt"), "copyrightTag"},
    {sig("crdi"), "crdInfoTag"},
    {sig("data"), "dataTag"},
    {sig("dtim"), "dateTimeTag"},
    {sig("dmnd"), "deviceMfgDescTag"},
    {sig("dmdd"), "deviceModelDescTag"},
    {sig("devs"), "deviceSettingsTag"},
    {sig("D2B0"), "DToB0Tag"},
    {sig("D2B1"), "DToB1Tag"},
    {sig("D2B2"), "DToB2Tag"},
    {sig("D2B3"), "DToB3Tag"},
    {sig("gamt"), "gamutTag"},
    {sig("kTRC"), "grayTRCTag"},
    {sig("gXYZ"), "greenColorantTag"},
    {sig("gTRC"), "greenTRCTag"},
    {sig("lumi"), "luminanceTag"},
    {sig("meas"), "measurementTag"},
    {sig("bkpt"), "mediaBlackPointTag"},
    {sig("wtpt"), "mediaWhitePointTag"},
    {sig("meta"), "metaDataTag"},
    {sig("ncol"), "namedColorTag"},
    {sig("ncl2"), "namedColor2Tag"},
    {sig("resp"), "outputResponseTag"},
    {sig("rig0"), "perceptualRenderingIntentGamutTag"},
    {sig("pre0"), "preview0Tag"},
    {sig("pre1"), "preview1Tag"},
    {sig("pre2"), "preview2Tag"},
    {sig("desc"), "profileDescriptionTag"},
    {sig("pseq"), "profileSequenceDescTag"},
    {sig("psid"), "profileSequenceIdentifierTag"},
    {sig("psd0"), "postScript2CRD0Tag"},
    {sig("psd1"), "postScript2CRD1Tag"},
    {sig("psd2"), "postScript2CRD2Tag"},
    {sig("psd3"), "postScript2CRD3Tag"},
    {sig("ps2s"), "postScript2CSATag"},
    {sig("ps2i"), "postScript2RenderingIntentTag"},
    {sig("rXYZ"), "redColorantTag"},
    {sig("rTRC"), "redTRCTag"},
    {sig("rig2"), "saturationRenderingIntentGamutTag"},
    {sig("scrd"), "screeningDescTag"},
    {sig("scrn"), "screeningTag"},
    {sig("tech"), "technologyTag"},
    {sig("bfd "), "ucrbgTag"},
    {sig("vued"), "viewingCondDescTag"},
    {sig("view"), "viewingConditionsTag"},
};

// Tag type signatures and their names. Some of these signatures are also tag signatures in kTags,
// with a different name there.
const Name kTypes[] = {
    {sig("chrm"), "chromaticityType"},
    {sig("clro"), "colorantOrderType"},
    {sig("clrt"), "colorantTableType"},
    {sig("crdi"), "crdInfoType"},
    {sig("curv"), "curveType"},
    {sig("data"), "dataType"},
    {sig("dict"), "dictType"},
    {sig("dtim"), "dateTimeType"},
    {sig("devs"), "deviceSettingsType"},
    {sig("mft2"), "lut16Type"},
    {sig("mft1"), "lut8Type"},
    {sig("mAB "), "lutAtoBType"},
    {sig("mBA "), "lutBtoAType"},
    {sig("meas"), "measurementType"},
    {sig("mluc"), "multiLocalizedUnicodeType"},
    {sig("mpet"), "multiProcessElementType"},
    {sig("ncol"), "namedColorType"},
    {sig("ncl2"), "namedColor2Type"},
    {sig("para"), "parametricCurveType"},
    {sig("pseq"), "profileSequenceDescType"},
    {sig("psid"), "profileSequenceIdentifierType"},
    {sig("rcs2"), "responseCurveSet16Type"},
    {sig("sf32"), "s15Fixed16ArrayType"},
    {sig("scrn"), "screeningType"},
    {sig("sig "), "signatureType"},
    {sig("text"), "textType"},
    {sig("desc"), "textDescriptionType"},
    {sig("uf32"), "u16Fixed16ArrayType"},
    {sig("bfd "), "ucrbgType"},
    {sig("ui16"), "uInt16ArrayType"},
    {sig("ui32"), "uInt32ArrayType"},
    {sig("ui64"), "uInt64ArrayType"},
    {sig("ui08"), "uInt8ArrayType"},
    {sig("view"), "viewingConditionsType"},
    {sig("XYZ "), "XYZArrayType"},
};

// Scans every row in order and returns the name from the first row whose signature matches.
// Returns nullptr when none matches. The arrays are taken by reference so N is known and the
// range-for covers the whole table.
template <size_t N>
const char* lookup(const Name (&table)[N], uint32_t s) {
    for (const auto& n : table)
        if (n.signature == s) return n.name;
    return nullptr;
}

}  // namespace

// The returned pointer refers to a string literal, so it stays valid for the life of the program.
const char* tagName(uint32_t tagSignature) { return lookup(kTags, tagSignature); }
const char* typeName(uint32_t typeSignature) { return lookup(kTypes, typeSignature); }

}  // namespace iccprof::codec
