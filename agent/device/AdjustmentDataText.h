#pragma once
// The text of the monitor-information document as the adjustment-data store keeps it
// (AdjustmentData.h, with the layouts): its SHA-256 digest, its cut into the blocks of the
// multi-block form and back, and its zlib compression. Functions of their inputs only.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lx::orvane {

// SHA-256 of a text. The digest is 32 zero bytes until a hash succeeds, and after a failure.
class SHA256 {
public:
    using Digest = std::array<uint8_t, 32>;
    SHA256() = default;
    virtual ~SHA256();

    // Hashes the text and keeps the result.
    const Digest& hash(const std::string& text);
    const Digest& digest() const { return digest_; }
    std::vector<uint8_t> bytes() const { return {digest_.begin(), digest_.end()}; }

private:
    Digest digest_{};
};

namespace device {

// Number of blocks of the multi-block form.
constexpr int kModeDataBlocks = 11;

// ---- Splitting and merging; both throw on a document they cannot cut or join ----
std::string SplitModeData(const std::string& document, int block);
std::string MergeModeData(const std::vector<std::string>& blocks, int count);

// zlib (RFC 1950, default level) of the bytes.
std::vector<uint8_t> Deflate(const std::string& text);
// The inflated stream; throws Poco::DataFormatException when it is not one whole zlib stream.
std::string Inflate(const uint8_t* data, size_t size);

}  // namespace device

}  // namespace lx::orvane
