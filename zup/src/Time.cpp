// Clocks, local time and the ISO 8601 time strings.
#include "zup.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string>

namespace {

// Set by zup_time_set_local_time_iso_string_stub; empty means "use the clock".
std::string g_isoOverride;

// "Z", or the sign and hours and minutes of a difference in minutes, into out of
// `capacity` bytes. The characters written, or -1 when they do not all fit.
int ZoneSuffix(long long minutes, char* out, std::size_t capacity, bool extended) {
    int n;
    if (minutes == 0) {
        n = std::snprintf(out, capacity, "Z");
    } else {
        const char* sign = minutes > 0 ? "+" : "-";
        const long long magnitude = minutes > 0 ? minutes : -minutes;
        n = std::snprintf(out, capacity, extended ? "%s%02lld:%02lld" : "%s%02lld%02lld", sign, magnitude / 60,
                          magnitude % 60);
    }
    // snprintf answers the length it wanted; a cut text has been terminated already.
    if (n < 0 || static_cast<std::size_t>(n) >= capacity) return -1;
    return n;
}

int TzString(const int* d, char* out, std::size_t capacity, bool extended) {
    if (!out) return -1;
    long long minutes;
    if (d) {
        minutes = *d;
    } else {
        try {
            minutes = zup_time_get_td_min();
        } catch (...) {
            out[0] = '\0';
            return -1;
        }
    }
    return ZoneSuffix(minutes, out, capacity, extended);
}

// The current local time; false when the clock or the conversion fails.
bool LocalNow(tm& local, long& milliseconds) {
    timespec now{};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) return false;
    tzset();  // follow changes of TZ made while the process runs
    if (!localtime_r(&now.tv_sec, &local)) return false;
    milliseconds = now.tv_nsec / 1000000;
    return true;
}

}  // namespace

extern "C" {

ZUP_API uint32_t zup_get_msec(void) {
    timespec now{};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) return 0;
    return static_cast<uint32_t>((now.tv_sec % 86400) * 1000 + now.tv_nsec / 1000000);
}

ZUP_API double zup_get_usage_time(void) {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return 0.0;
    return static_cast<double>(usage.ru_utime.tv_sec) * 1e6 + static_cast<double>(usage.ru_utime.tv_usec);
}

ZUP_API void zup_time_get_local_time(uint16_t* out) {
    if (!out) return;
    tm local{};
    long ms = 0;
    if (!LocalNow(local, ms)) {
        std::memset(out, 0, 8 * sizeof(uint16_t));
        return;
    }
    out[0] = static_cast<uint16_t>(local.tm_year + 1900);
    out[1] = static_cast<uint16_t>(local.tm_mon + 1);
    out[2] = static_cast<uint16_t>(local.tm_wday);
    out[3] = static_cast<uint16_t>(local.tm_mday);
    out[4] = static_cast<uint16_t>(local.tm_hour);
    out[5] = static_cast<uint16_t>(local.tm_min);
    out[6] = static_cast<uint16_t>(local.tm_sec);
    out[7] = static_cast<uint16_t>(ms);
}

ZUP_API int zup_time_get_td_min(void) {
    const time_t now = time(nullptr);
    if (now == static_cast<time_t>(-1)) throw std::logic_error("Time is error");
    tzset();
    tm local{};
    if (!localtime_r(&now, &local)) throw std::logic_error("Cannot get local time.");
    tm utc{};
    if (!gmtime_r(&now, &utc)) throw std::logic_error("Cannot get gm time.");
    // The UTC calendar read back as local standard time: the difference is the
    // standard offset, also while daylight saving time is in force.
    utc.tm_isdst = 0;
    const time_t localValue = mktime(&local);
    const time_t utcValue = mktime(&utc);
    if (localValue == static_cast<time_t>(-1) || utcValue == static_cast<time_t>(-1))
        throw std::logic_error("Mktime is error.");
    const long long seconds = static_cast<long long>(localValue) - static_cast<long long>(utcValue);
    return static_cast<int>(seconds / 60);
}

ZUP_API int zup_time_get_tz_iso_string(const int* d, char* out) { return TzString(d, out, 6, false); }

ZUP_API int zup_time_get_tz_iso_ext_string(const int* d, char* out) { return TzString(d, out, 7, true); }

ZUP_API void zup_time_get_local_time_iso_string(int with_milliseconds, char* out) {
    if (!out) return;
    constexpr std::size_t kCapacity = 25;
    if (!g_isoOverride.empty()) {
        const std::size_t n = g_isoOverride.size() < kCapacity - 1 ? g_isoOverride.size() : kCapacity - 1;
        std::memcpy(out, g_isoOverride.data(), n);
        out[n] = '\0';
        return;
    }
    tm local{};
    long ms = 0;
    if (!LocalNow(local, ms)) {
        out[0] = '\0';
        return;
    }
    // The suffix is the offset in force at the printed time, so the text names the right instant.
    char zone[8];
    if (ZoneSuffix(static_cast<long long>(local.tm_gmtoff) / 60, zone, sizeof zone, false) < 0) {
        out[0] = '\0';
        return;
    }
    int n;
    if (with_milliseconds) {
        n = std::snprintf(out, kCapacity, "%04d%02d%02dT%02d%02d%02d.%03ld%s", local.tm_year + 1900,
                          local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, ms, zone);
    } else {
        n = std::snprintf(out, kCapacity, "%04d%02d%02dT%02d%02d%02d%s", local.tm_year + 1900, local.tm_mon + 1,
                          local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, zone);
    }
    // A cut text would name another instant; none is better than a wrong one.
    if (n < 0 || static_cast<std::size_t>(n) >= kCapacity) out[0] = '\0';
}

ZUP_API void zup_time_set_local_time_iso_string_stub(const char* text) {
    try {
        g_isoOverride = text ? text : "";
    } catch (...) {
        g_isoOverride.clear();
    }
}

}  // extern "C"
