#pragma once
// Big-endian reading over a bounded byte span and writing into a growing buffer.
// Every position and length is checked in 64-bit arithmetic before any byte is touched.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace iccprof::codec {

// Thrown when a read would leave its span; the profile reader turns it into a failed read.
struct ParseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    size_t size() const { return size_; }
    size_t pos() const { return pos_; }
    size_t remaining() const { return size_ - pos_; }
    const uint8_t* data() const { return data_; }

    // True when [offset, offset + length) lies inside the span.
    bool fits(uint64_t offset, uint64_t length) const {
        return offset <= size_ && length <= static_cast<uint64_t>(size_) - offset;
    }
    void seek(uint64_t offset) {
        if (offset > size_) throw ParseError("seek past the end");
        pos_ = static_cast<size_t>(offset);
    }
    void skip(uint64_t n) { need(n); pos_ += static_cast<size_t>(n); }

    uint8_t u8() { need(1); return data_[pos_++]; }
    uint16_t u16() {
        need(2);
        uint16_t v = static_cast<uint16_t>((data_[pos_] << 8) | data_[pos_ + 1]);
        pos_ += 2;
        return v;
    }
    uint32_t u32() {
        need(4);
        uint32_t v = (uint32_t(data_[pos_]) << 24) | (uint32_t(data_[pos_ + 1]) << 16) |
                     (uint32_t(data_[pos_ + 2]) << 8) | uint32_t(data_[pos_ + 3]);
        pos_ += 4;
        return v;
    }
    uint64_t u64() {
        uint64_t hi = u32();
        return (hi << 32) | u32();
    }
    int32_t s32() { return static_cast<int32_t>(u32()); }
    void bytes(void* out, uint64_t n) {
        need(n);
        if (n) std::memcpy(out, data_ + pos_, static_cast<size_t>(n));
        pos_ += static_cast<size_t>(n);
    }

private:
    void need(uint64_t n) const {
        if (n > static_cast<uint64_t>(size_ - pos_)) throw ParseError("read past the end");
    }
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

class Writer {
public:
    std::vector<uint8_t>& buffer() { return buf_; }
    const std::vector<uint8_t>& buffer() const { return buf_; }
    size_t pos() const { return buf_.size(); }

    void u8(uint8_t v) { buf_.push_back(v); }
    void u16(uint16_t v) {
        buf_.push_back(static_cast<uint8_t>(v >> 8));
        buf_.push_back(static_cast<uint8_t>(v));
    }
    void u32(uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) buf_.push_back(static_cast<uint8_t>(v >> s));
    }
    void u64(uint64_t v) {
        u32(static_cast<uint32_t>(v >> 32));
        u32(static_cast<uint32_t>(v));
    }
    void s32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    void bytes(const void* p, size_t n) {
        auto* b = static_cast<const uint8_t*>(p);
        buf_.insert(buf_.end(), b, b + n);
    }
    void zeros(size_t n) { buf_.insert(buf_.end(), n, 0); }
    // Zero padding up to the next multiple of four.
    void align4() { zeros((4 - buf_.size() % 4) % 4); }
    void patch32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) buf_[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
    }

private:
    std::vector<uint8_t> buf_;
};

}  // namespace iccprof::codec
