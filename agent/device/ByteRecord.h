#pragma once
// Reading and writing a value at a byte offset of a fixed-size record, as the monitor's slot
// and target records lay their fields out (the host's byte order, no alignment).
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace lx::orvane::device {

template <class T, std::size_t N>
T GetAt(const std::array<std::uint8_t, N>& bytes, std::size_t offset) {
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

template <class T, std::size_t N>
void PutAt(std::array<std::uint8_t, N>& bytes, std::size_t offset, const T& value) {
    std::memcpy(bytes.data() + offset, &value, sizeof(T));
}

}  // namespace lx::orvane::device
