// Deadlines on the monotonic clock for the waits that take milliseconds.
#pragma once

#include <cstdint>
#include <ctime>

namespace zup::detail {

// Millisecond time-outs are unsigned 32-bit values; this one waits without limit.
inline constexpr uint32_t kForever = 0xFFFFFFFFu;

inline timespec MonotonicDeadline(uint32_t milliseconds) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    int64_t sec = static_cast<int64_t>(now.tv_sec) + milliseconds / 1000;
    int64_t nsec = static_cast<int64_t>(now.tv_nsec) + static_cast<int64_t>(milliseconds % 1000) * 1000000;
    if (nsec >= 1000000000) {
        sec += 1;
        nsec -= 1000000000;
    }
    timespec deadline{};
    deadline.tv_sec = static_cast<time_t>(sec);
    deadline.tv_nsec = static_cast<long>(nsec);
    return deadline;
}

}  // namespace zup::detail
