#pragma once
// The 128-byte profile header, held in host order.
#include <cstdint>
#include <ctime>

#include "Bytes.h"

namespace iccprof::codec {

constexpr uint32_t sig(const char (&s)[5]) {
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
           (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3]));
}

constexpr uint32_t kMagic = sig("acsp");
constexpr size_t kHeaderSize = 128;

struct Header {
    uint32_t size = 0;
    uint32_t cmm = 0;
    uint32_t version = 0;
    uint32_t deviceClass = 0;
    uint32_t colorSpace = 0;
    uint32_t pcs = 0;
    uint16_t date[6] = {};  // year, month, day, hours, minutes, seconds
    uint32_t magic = 0;
    uint32_t platform = 0;
    uint32_t flags = 0;
    uint32_t manufacturer = 0;
    uint32_t model = 0;
    uint64_t attributes = 0;
    uint32_t intent = 0;
    int32_t illuminant[3] = {};
    uint32_t creator = 0;
    uint8_t id[16] = {};
    uint8_t reserved[28] = {};

    // The header of a new profile: version 4.0, 'Lab ' connection space, D50 illuminant,
    // creation time `now` in UTC.
    void init(std::time_t now);
    void setDate(std::time_t now);
    void clear() { *this = Header{}; }
    void read(Reader& r);   // reads 128 bytes at the reader's position
    void write(Writer& w) const;
    bool hasId() const;
};

}  // namespace iccprof::codec
