// Signature and code texts, tag and type names, Bradford adaptation to D50.
#include <cstdio>
#include <cstring>

#include "../codec/Fixed.h"
#include "../codec/Names.h"
#include "Internal.h"

namespace {

// Writes `n` bytes of `value` (top byte first) as text; false when the text is bad.
bool codeText(uint32_t value, int n, char* out) {
    // Text is bad when a byte is non-printable (shown as '?') or when a non-zero byte follows a
    // zero byte (copied as is); trailing zeros alone are fine. For example, 0x41420000 with n = 4
    // gives "AB" and true, while 0x00410000 gives false. `out` needs n + 1 chars.
    bool zero = false, bad = false;
    for (int i = 0; i < n; ++i) {
        // Byte i is taken from the top down, so for n = 2 the high byte of the 16-bit code comes
        // first.
        auto b = static_cast<unsigned char>(value >> (8 * (n - 1 - i)));
        if (b == 0) {
            zero = true;
            out[i] = 0;
        } else if (zero) {
            out[i] = static_cast<char>(b);
            bad = true;
        } else if (b < 0x20 || b > 0x7E) {
            out[i] = '?';
            bad = true;
        } else {
            out[i] = static_cast<char>(b);
        }
    }
    out[n] = 0;
    return !bad;
}

// The D50 white, normalised to Y = 1, that every adaptation targets.
const float kD50[3] = {0.9642f, 1.0f, 0.8249f};
const float kBradford[9] = {0.8951f, 0.2664f, -0.1614f, -0.7502f, 1.7135f, 0.0367f, 0.0389f, -0.0685f, 1.0296f};
const float kBradfordInverse[9] = {0.986993f, -0.147054f, 0.159963f, 0.432305f, 0.51836f,
                                   0.0492912f, -0.0085287f, 0.0400428f, 0.968487f};

// Multiplies the white by the Bradford matrix, row by row, to get its cone responses.
void coneOf(const float w[3], float out[3]) {
    for (int i = 0; i < 3; ++i)
        out[i] = kBradford[i * 3] * w[0] + kBradford[i * 3 + 1] * w[1] + kBradford[i * 3 + 2] * w[2];
}

// The result is kBradfordInverse · diag(D50 cone / white cone) · kBradford, for a white first
// scaled to Y = 1. A white equal to kD50 gives a diagonal of ones, so the result is close to the
// identity.
void bradford(double whiteX, double whiteY, double whiteZ, float result[9]) {
    // The white's Y goes through float before the division, matching the float precision of the
    // rest of the computation.
    double y = static_cast<float>(whiteY);
    float w[3] = {static_cast<float>(whiteX / y), static_cast<float>(whiteY / y), static_cast<float>(whiteZ / y)};
    float coneD50[3], coneW[3];
    coneOf(kD50, coneD50);
    coneOf(w, coneW);
    float d[9] = {coneD50[0] / coneW[0], 0, 0, 0, coneD50[1] / coneW[1], 0, 0, 0, coneD50[2] / coneW[2]};
    float dm[9];
    // dm = d · kBradford; the inverse is multiplied on the left next, so the matrix order matters.
    iccprof::codec::matMul3x3f(d, kBradford, dm);
    iccprof::codec::matMul3x3f(kBradfordInverse, dm, result);
}

char* nameOf(const char* name, uint32_t signature, char* buffer);

}  // namespace

extern "C" {

char* IccProfUINT16ToStr(uint16_t code, char* buffer) {
    if (!buffer) return buffer;
    // Any bad code gives the fixed text "00"; the 3 bytes copied include its NUL, so the buffer
    // needs at least 3 chars.
    if (!codeText(code, 2, buffer)) std::memcpy(buffer, "00", 3);
    return buffer;
}

uint16_t IccProfStrToUINT16(const char* text) {
    // One- or zero-char text gives 0; only the first two chars count.
    if (!text || !text[0] || !text[1]) return 0;
    unsigned v = static_cast<unsigned>(static_cast<signed char>(text[0])) * 256u +
                 static_cast<unsigned>(static_cast<signed char>(text[1]));
    return static_cast<uint16_t>(v);
}

char* IccProfSigToStr(uint32_t signature, char* buffer) {
    if (!buffer) return nullptr;
    char text[5];
    // A signature that is not clean text falls back to the first four hex digits of its value;
    // 0x12345678 becomes "1234", and the trailing 'h' is dropped.
    if (!codeText(signature, 4, text)) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08Xh", static_cast<unsigned>(signature));
        std::memcpy(text, hex, 4);
        text[4] = 0;
    }
    // The buffer needs 5 chars: it is zeroed first, so the copied text always ends in a NUL.
    std::memset(buffer, 0, 5);
    std::memcpy(buffer, text, std::strlen(text));
    return buffer;
}

uint32_t IccProfStrToSig(const char* text) {
    // Null or empty text gives a fixed signature value instead of 0.
    if (!text || !text[0]) return 0x3F3F3F3F;
    uint32_t v = 0;
    bool ended = false;
    for (int i = 0; i < 4; ++i) {
        // Chars from the first NUL onwards become spaces, so "abc" gives the bytes 'a', 'b', 'c',
        // ' '.
        if (!ended && !text[i]) ended = true;
        uint32_t c = ended ? 0x20u : static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(text[i])));
        v += c << (8 * (3 - i));
    }
    return v;
}

char* IccProfGetTagSigStr(uint32_t tagSignature, char* buffer) {
    return nameOf(iccprof::codec::tagName(tagSignature), tagSignature, buffer);
}

char* IccProfGetTagTypeStr(uint32_t typeSignature, char* buffer) {
    return nameOf(iccprof::codec::typeName(typeSignature), typeSignature, buffer);
}

IccProfError IccProfGetChromaticAdaptationTransformsByBradford(double whiteX, double whiteY, double whiteZ,
                                                              double matrix[9]) {
    // Only a null output fails; the white is not checked.
    if (!matrix) return IccProfErrorFailed;
    float m[9];
    bradford(whiteX, whiteY, whiteZ, m);
    for (int i = 0; i < 9; ++i) matrix[i] = m[i];
    return IccProfNoError;
}

IccProfError IccProfMeasuredXYZToAdaptedXYZByBradford(double X, double Y, double Z, double blackX, double blackY,
                                                      double blackZ, double whiteX, double whiteY, double whiteZ,
                                                      double* outX, double* outY, double* outZ) {
    // The measured value has the black subtracted and is divided by the white's Y, so it is
    // relative to the white before the adaptation to D50 is applied.
    float y = static_cast<float>(whiteY);
    float m[9];
    bradford(whiteX, whiteY, whiteZ, m);
    float v[3] = {(static_cast<float>(X) - static_cast<float>(blackX)) / y,
                  (static_cast<float>(Y) - static_cast<float>(blackY)) / y,
                  (static_cast<float>(Z) - static_cast<float>(blackZ)) / y};
    float out[3];
    for (int i = 0; i < 3; ++i) out[i] = m[i * 3] * v[0] + m[i * 3 + 1] * v[1] + m[i * 3 + 2] * v[2];
    // Each output pointer is optional; a null one is skipped.
    if (outX) *outX = out[0];
    if (outY) *outY = out[1];
    if (outZ) *outZ = out[2];
    return IccProfNoError;
}

}  // extern "C"

namespace {
char* nameOf(const char* name, uint32_t signature, char* buffer) {
    if (!buffer) return nullptr;
    if (name) {
        // The known name is copied with its NUL, so the buffer must fit the longest name.
        std::memcpy(buffer, name, std::strlen(name) + 1);
        return buffer;
    }
    // Unknown signatures are shown as their four-char text.
    return IccProfSigToStr(signature, buffer);
}
}  // namespace
