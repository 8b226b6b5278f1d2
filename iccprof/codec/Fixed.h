#pragma once
// Fixed-point and table encodings of ICC numbers.
#include <cmath>
#include <cstdint>

namespace iccprof::codec {

// Double to s15Fixed16: round to single precision, clamp to the representable range,
// scale by 65536 and round half away from zero.
inline int32_t dToF(double d) {
    float f = static_cast<float>(d);
    if (std::isnan(f)) f = 0.0f;
    if (f < -32768.0f) f = -32768.0f;
    if (f > 32767.0f) f = 32767.0f;
    double scaled = static_cast<double>(f) * 65536.0;
    double r = scaled < 0 ? std::ceil(scaled - 0.5) : std::floor(scaled + 0.5);
    if (r > 2147483647.0) r = 2147483647.0;
    if (r < -2147483648.0) r = -2147483648.0;
    return static_cast<int32_t>(r);
}

// s15Fixed16 to a number: divide by 65536 and keep single precision.
inline float fToD(int32_t n) { return static_cast<float>(static_cast<double>(n) / 65536.0); }

// A value in [0, 1] as a 16-bit or 8-bit table entry.
inline uint16_t unitTo16(float v) {
    if (!(v > 0.0f)) v = 0.0f;
    if (v > 1.0f) v = 1.0f;
    return static_cast<uint16_t>(v * 65535.0f + 0.5f);
}
inline uint8_t unitTo8(float v) {
    if (!(v > 0.0f)) v = 0.0f;
    if (v > 1.0f) v = 1.0f;
    return static_cast<uint8_t>(v * 255.0f + 0.5f);
}

// 3x3 matrix product in single precision: out = a x b (row-major).
inline void matMul3x3f(const float a[9], const float b[9], float out[9]) {
    float r[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
    for (int k = 0; k < 9; ++k) out[k] = r[k];
}

}  // namespace iccprof::codec
