#pragma once
// The four multi-dimensional transform types (lut8, lut16, lutAtoB, lutBtoA) in one model:
// channel counts, three optional curve sets A, M and B, an optional matrix with offsets and an
// optional colour lookup table. lut8 and lut16 keep their input tables as the B curves and
// their output tables as the A curves, and have no M curves.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Tag.h"

namespace iccprof::codec {

// The colour lookup table: one grid-point count per input dimension, `outputs` values per grid
// point, the last dimension varying fastest.
struct Clut {
    std::vector<uint8_t> grid;
    uint8_t outputs = 0;
    uint8_t precision = 2;  // 1: 8-bit, 2: 16-bit in the file
    std::vector<float> values;

    uint32_t points() const { return points_; }
    // Sets the grid and sizes the values (zeros). False when the counts are out of the model:
    // more than 16 dimensions is refused only when `checkDims`, a total over 32 bits always.
    // Throws std::bad_alloc when the values cannot be held.
    bool shape(const std::vector<uint8_t>& counts, uint8_t outs, uint8_t prec, bool checkDims);

private:
    uint32_t points_ = 0;
};

// Number of grid points and of values for the counts, or nothing when either passes 32 bits.
std::optional<std::pair<uint32_t, uint32_t>> clutTotals(const std::vector<uint8_t>& counts, uint8_t outputs);

class LutTag : public Tag {
public:
    using CurveSet = std::vector<std::shared_ptr<Tag>>;  // one slot per channel, null when empty

    explicit LutTag(uint32_t typeSig) : Tag(typeSig) {}
    LutTag(const LutTag& other);

    uint8_t inputs = 0;
    uint8_t outputs = 0;
    std::optional<CurveSet> a, m, b;
    // Nine coefficients row by row, then three offsets, single precision.
    std::optional<std::array<float, 12>> matrix;
    // lut8 and lut16: the coefficients as the file holds them.
    std::array<int32_t, 9> fixedMatrix{};
    std::optional<Clut> clut;
    // lut8 and lut16: the one grid-point count of every dimension.
    uint8_t lutGridPoints = 0;

    bool isLutType() const { return type() == type::kLut8 || type() == type::kLut16; }
    bool matrixOnInput() const { return type() != type::kLutAtoB; }
    size_t sizeA() const { return matrixOnInput() ? outputs : inputs; }
    size_t sizeMB() const { return matrixOnInput() ? inputs : outputs; }
    static std::array<float, 12> identityMatrix() { return {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}; }

    std::unique_ptr<Tag> clone() const override { return std::make_unique<LutTag>(*this); }
    void decode(Reader& r) override;
    void check(Reader& r) const override;

protected:
    bool encode(Writer& w) const override;

private:
    void decodeLut(Reader& r, bool sixteen);
    void decodeAB(Reader& r);
    bool encodeLut(Writer& w, bool sixteen) const;
    bool encodeAB(Writer& w) const;
};

}  // namespace iccprof::codec
