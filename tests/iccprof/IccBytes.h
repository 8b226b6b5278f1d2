/*
 * Test helpers that write and read big-endian ICC bytes without going through the library. Bytes
 * is a chainable builder: each call appends one field, and put32 overwrites in place. That lets a
 * test start from a valid file and corrupt single words. MakeProfileFile assembles a header, a
 * directory and 4-byte-padded tag bodies, and the tag-body helpers produce bodies to place in it.
 * Be32, Be16 and Sig turn bytes and four-letter codes into the numbers that tests compare against.
 */
#pragma once
// Builders and readers of ICC bytes for the tests, independent of the library.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace icctest {

// The first character goes in the top byte, so Sig("acsp") equals the big-endian word read from
// those four bytes.
constexpr uint32_t Sig(const char (&s)[5]) {
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
           uint32_t(uint8_t(s[3]));
}

inline std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good());
}

// at() makes an out-of-range read throw std::out_of_range instead of reading past the vector.
inline uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
    return (uint32_t(b.at(at)) << 24) | (uint32_t(b.at(at + 1)) << 16) | (uint32_t(b.at(at + 2)) << 8) | b.at(at + 3);
}
inline uint16_t Be16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>((b.at(at) << 8) | b.at(at + 1));
}

// Builds test files byte by byte, big-endian.
struct Bytes {
    std::vector<uint8_t> b;
    Bytes& u8(uint8_t v) { b.push_back(v); return *this; }
    Bytes& u16(uint16_t v) { return u8(uint8_t(v >> 8)).u8(uint8_t(v)); }
    Bytes& u32(uint32_t v) { return u16(uint16_t(v >> 16)).u16(uint16_t(v)); }
    Bytes& str(const std::string& s) { b.insert(b.end(), s.begin(), s.end()); return *this; }
    Bytes& zeros(size_t n) { b.insert(b.end(), n, 0); return *this; }
    Bytes& add(const std::vector<uint8_t>& v) { b.insert(b.end(), v.begin(), v.end()); return *this; }
    // Overwrites four existing bytes; at() throws if they are not all there.
    void put32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b.at(at + i) = uint8_t(v >> (24 - 8 * i));
    }
};

struct TestTag {
    uint32_t signature;
    std::vector<uint8_t> bytes;
};

// A profile file with a plain header ('acsp', version 2.1) and the given tags, laid out in order.
inline std::vector<uint8_t> MakeProfileFile(const std::vector<TestTag>& tags, uint32_t version = 0x02100000) {
    Bytes f;
    f.u32(0).u32(0).u32(version).u32(Sig("mntr")).u32(Sig("RGB ")).u32(Sig("XYZ "));
    f.zeros(12).u32(Sig("acsp")).zeros(28).u32(0x0000F6D6).u32(0x00010000).u32(0x0000D32D).zeros(48);
    f.u32(static_cast<uint32_t>(tags.size()));
    size_t offset = 132 + 12 * tags.size();
    for (const auto& t : tags) {
        f.u32(t.signature).u32(static_cast<uint32_t>(offset)).u32(static_cast<uint32_t>(t.bytes.size()));
        offset += (t.bytes.size() + 3) / 4 * 4;
    }
    for (const auto& t : tags) f.add(t.bytes).zeros((4 - t.bytes.size() % 4) % 4);
    f.put32(0, static_cast<uint32_t>(f.b.size()));
    return f.b;
}

// Tag bodies.
inline std::vector<uint8_t> TextDescTag(const std::string& ascii) {
    Bytes t;
    // The ASCII count includes the terminating NUL, so "abc" is stored with count 4.
    t.u32(Sig("desc")).u32(0).u32(static_cast<uint32_t>(ascii.size() + 1)).str(ascii).u8(0);
    t.u32(0).u32(0).u16(0).u8(0).zeros(67);
    return t.b;
}

struct Rec {
    uint16_t language, region;
    std::u16string text;
};
// recordSize is written as given while the records stay 12 bytes, so tests can declare a wrong
// size. Each text length is 2 bytes per char16_t, and offsets count from the start of the tag.
inline std::vector<uint8_t> MlucTag(const std::vector<Rec>& recs, uint32_t recordSize = 12) {
    Bytes t;
    t.u32(Sig("mluc")).u32(0).u32(static_cast<uint32_t>(recs.size())).u32(recordSize);
    uint32_t offset = 16 + 12 * static_cast<uint32_t>(recs.size());
    for (const auto& r : recs) {
        t.u16(r.language).u16(r.region).u32(static_cast<uint32_t>(r.text.size() * 2)).u32(offset);
        offset += static_cast<uint32_t>(r.text.size() * 2);
    }
    for (const auto& r : recs)
        for (char16_t c : r.text) t.u16(c);
    return t.b;
}

inline std::vector<uint8_t> XyzTagBytes(int32_t x, int32_t y, int32_t z) {
    Bytes t;
    t.u32(Sig("XYZ ")).u32(0).u32(uint32_t(x)).u32(uint32_t(y)).u32(uint32_t(z));
    return t.b;
}

}  // namespace icctest
