#pragma once
// A value with an is-set flag beside it. Clearing the flag keeps the value: readers of the
// data model rely on a stale value surviving a field that went absent.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace lx {

template <typename T>
struct Optional {
    T value{};
    bool isSet = false;

    Optional() = default;
    Optional(T v, bool set) : value(std::move(v)), isSet(set) {}

    // Stores a value and marks it set.
    Optional& operator=(const T& v) {
        value = v;
        isSet = true;
        return *this;
    }
    void Set(T v) {
        value = std::move(v);
        isSet = true;
    }
    void Clear() { isSet = false; }
    explicit operator bool() const { return isSet; }

    bool operator==(const Optional&) const = default;
};

using OptionalString = Optional<std::string>;
using OptionalUnsigned = Optional<uint32_t>;
using OptionalInt = Optional<int32_t>;
using OptionalBool = Optional<bool>;
using OptionalUnsignedList = Optional<std::vector<uint32_t>>;
using OptionalIntList = Optional<std::vector<int32_t>>;

}  // namespace lx
