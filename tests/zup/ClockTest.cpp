// The millisecond clock and the process's user CPU time against the system's own readings.
#include "zup.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <ctime>

namespace {

uint32_t MsOfDay() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<uint32_t>((now.tv_sec % 86400) * 1000 + now.tv_nsec / 1000000);
}

double UserMicros() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec) * 1e6 + static_cast<double>(usage.ru_utime.tv_usec);
}

}  // namespace

TEST(ZupClock, MillisecondsSinceMidnightUtc) {
    const uint32_t before = MsOfDay();
    const uint32_t value = zup_get_msec();
    const uint32_t after = MsOfDay();
    EXPECT_LT(value, 86400000u);
    if (after < before) GTEST_SKIP() << "read across midnight";
    EXPECT_GE(value, before);
    EXPECT_LE(value, after);
}

TEST(ZupClock, UsageTimeIsTheUserCpuTimeInMicroseconds) {
    const double before = UserMicros();
    // Burn some user time so the reading must move (arithmetic only: no system calls).
    volatile double sink = 0;
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(30))
        for (int i = 0; i < 10000; ++i) sink = sink + 1.0;
    const double value = zup_get_usage_time();
    const double after = UserMicros();
    EXPECT_GE(value, before);
    EXPECT_LE(value, after);
    EXPECT_GT(after, before);
}
