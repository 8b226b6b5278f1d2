// Zone differences and local-time strings under fixed time zones.
#include "zup.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <ostream>
#include <ctime>
#include <string>

using lxtest::ScopedEnv;

namespace {

// Always in daylight saving time: standard UTC-5, daylight UTC-4.
constexpr const char* kAlwaysDst = "XST5XDT,J1/0,J365/25";

using lxtest::ScopedZone;

// For kAlwaysDst the two fields differ: the difference function gives the standard -300 while the
// time string prints the -0400 in force.
struct ZoneCase {
    const char* tz;
    int standardMinutes;  // what the zone-difference function answers
    const char* printedSuffix;  // the offset in force, as the time string carries it
};

// POSIX TZ offsets are west-positive, so "JST-9" is UTC+9 = 540 minutes and "EST5" is -300. A name
// in angle brackets may hold signs and digits.
const ZoneCase kZones[] = {
    {"UTC0", 0, "Z"},
    {"JST-9", 540, "+0900"},
    {"IST-5:30", 330, "+0530"},
    {"<+0545>-5:45", 345, "+0545"},
    {"EST5", -300, "-0500"},
    {"<-0330>3:30", -210, "-0330"},
    {kAlwaysDst, -300, "-0400"},
};

// Splits "YYYYMMDDThhmmss[.mmm]<zone>" into its stamp and zone; false when the
// text has another shape.
bool SplitIso(const std::string& text, bool withMs, std::string& stamp, std::string& zone) {
    // Checks that count digits start at from, failing when they would run past the end.
    auto digits = [&](std::size_t from, std::size_t count) {
        if (from + count > text.size()) return false;
        for (std::size_t i = from; i < from + count; ++i)
            if (text[i] < '0' || text[i] > '9') return false;
        return true;
    };
    // Fixed layout: eight date digits, 'T' at index 8, six time digits at 9 to 14.
    if (!digits(0, 8) || text.size() < 9 || text[8] != 'T' || !digits(9, 6)) return false;
    std::size_t at = 15;
    if (withMs) {
        // With milliseconds, '.' sits at 15 and three digits at 16 to 18, so the zone starts at
        // 19.
        if (text.size() < 16 || text[15] != '.' || !digits(16, 3)) return false;
        at = 19;
    }
    stamp = text.substr(0, 15);
    zone = text.substr(at);
    // "20240506T070809.123+0900" splits into stamp "20240506T070809" and zone "+0900"; the
    // milliseconds are not kept in the stamp.
    return zone == "Z" || (zone.size() == 5 && (zone[0] == '+' || zone[0] == '-') && digits(at + 1, 4));
}

void PrintTo(const ZoneCase& c, std::ostream* os) { *os << c.tz; }

// Builds the expected basic suffix with the library's own formatter, "<fail>" on a negative
// result.
std::string Basic(int minutes) {
    char out[6];
    return zup_time_get_tz_iso_string(&minutes, out) < 0 ? "<fail>" : out;
}

// Local calendar text of a time under the current zone, as the library prints it.
std::string Expected(time_t t, const char* suffix) {
    // Gives "stamp|suffix", the same shape the test builds from the library's output.
    tm local{};
    localtime_r(&t, &local);
    char text[40];
    strftime(text, sizeof text, "%Y%m%dT%H%M%S", &local);
    return std::string(text) + "|" + suffix;
}

}  // namespace

class Zones : public ::testing::TestWithParam<ZoneCase> {};

TEST_P(Zones, DifferenceIsTheStandardOffset) {
    ScopedZone zone(GetParam().tz);
    EXPECT_EQ(zup_time_get_td_min(), GetParam().standardMinutes);

    char basic[6], ext[7];
    const std::string expected = Basic(GetParam().standardMinutes);
    // A null minutes pointer formats the current zone's difference, and the result is the length
    // written.
    EXPECT_EQ(zup_time_get_tz_iso_string(nullptr, basic), static_cast<int>(expected.size()));
    EXPECT_EQ(basic, expected);
    EXPECT_GT(zup_time_get_tz_iso_ext_string(nullptr, ext), 0);
    // The extended form puts a colon after the sign and hours: "+0530" becomes "+05:30", while "Z"
    // stays "Z".
    const std::string extended = expected == "Z" ? expected : expected.substr(0, 3) + ":" + expected.substr(3);
    EXPECT_EQ(std::string(ext), extended);
}

TEST_P(Zones, LocalTimeStringNamesTheInstantWithItsOwnOffset) {
    ScopedZone zone(GetParam().tz);
    // A null stub clears any override so the real clock is read.
    zup_time_set_local_time_iso_string_stub(nullptr);

    for (int ms : {1, 0}) {
        char out[32];
        std::memset(out, '#', sizeof out);
        const time_t before = time(nullptr);
        zup_time_get_local_time_iso_string(ms, out);
        const time_t after = time(nullptr);
        // The longest text, such as "20240506T070809.123+0900", is 24 characters plus its
        // terminator in out[0..24], so out[25] must stay untouched.
        EXPECT_EQ(out[25], '#');
        std::string stamp, zoneText;
        ASSERT_TRUE(SplitIso(out, ms, stamp, zoneText)) << out;
        const std::string got = stamp + "|" + zoneText;
        const std::string suffix = GetParam().printedSuffix;
        // The second may tick between the two reads, so either side is accepted.
        EXPECT_TRUE(got == Expected(before, suffix.c_str()) || got == Expected(after, suffix.c_str()))
            << got << " vs " << Expected(before, suffix.c_str());
    }
}

TEST_P(Zones, LocalTimeFieldsMatchTheCalendar) {
    ScopedZone zone(GetParam().tz);
    // Layout checked below: year, month 1 to 12, weekday, day, hour, minute, second, milliseconds.
    uint16_t f[8] = {};
    const time_t before = time(nullptr);
    zup_time_get_local_time(f);
    const time_t after = time(nullptr);
    bool matched = false;
    for (time_t t : {before, after}) {
        tm l{};
        localtime_r(&t, &l);
        matched |= f[0] == l.tm_year + 1900 && f[1] == l.tm_mon + 1 && f[2] == l.tm_wday && f[3] == l.tm_mday &&
                   f[4] == l.tm_hour && f[5] == l.tm_min && f[6] == l.tm_sec;
    }
    EXPECT_TRUE(matched) << f[0] << "-" << f[1] << "-" << f[3] << " " << f[4] << ":" << f[5] << ":" << f[6];
    EXPECT_LT(f[7], 1000);
    // The function is also called with a null buffer.
    zup_time_get_local_time(nullptr);
}

// The tz strings hold characters not allowed in test names, so cases are named zone0 to zone6 by
// index.
INSTANTIATE_TEST_SUITE_P(Fixed, Zones, ::testing::ValuesIn(kZones), [](const auto& info) {
    return "zone" + std::to_string(info.index);
});

struct SuffixCase {
    int minutes;
    bool extended;
    int result;
    const char* text;  // also the cut text when the result is -1
};

void PrintTo(const SuffixCase& c, std::ostream* os) { *os << c.minutes << (c.extended ? " extended" : " basic"); }

class Suffixes : public ::testing::TestWithParam<SuffixCase> {};

TEST_P(Suffixes, FormatAndFit) {
    const SuffixCase& c = GetParam();
    // The buffer is exactly as large as the function may use, followed by a guard.
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    // Basic needs 6 bytes ("+hhmm" plus terminator) and extended needs 7 ("+hh:mm" plus
    // terminator); every byte from there on must keep its '#'.
    const int capacity = c.extended ? 7 : 6;
    const int rc = c.extended ? zup_time_get_tz_iso_ext_string(&c.minutes, buffer)
                              : zup_time_get_tz_iso_string(&c.minutes, buffer);
    EXPECT_EQ(rc, c.result);
    EXPECT_STREQ(buffer, c.text);
    for (int i = capacity; i < static_cast<int>(sizeof buffer); ++i) EXPECT_EQ(buffer[i], '#') << i;
}

// 5999 minutes is 99 h 59 min, the largest that fits. 6000 needs 100 hours, so -1 is returned with
// the text cut to fit. INT_MAX gives 35791394 h 7 min, cut to "+35791".
INSTANTIATE_TEST_SUITE_P(Table, Suffixes,
                         ::testing::Values(SuffixCase{-90, false, 5, "-0130"}, SuffixCase{0, false, 1, "Z"},
                                           SuffixCase{0, true, 1, "Z"}, SuffixCase{345, true, 6, "+05:45"},
                                           SuffixCase{540, false, 5, "+0900"}, SuffixCase{-300, true, 6, "-05:00"},
                                           SuffixCase{59, false, 5, "+0059"}, SuffixCase{-1, true, 6, "-00:01"},
                                           SuffixCase{5999, false, 5, "+9959"},
                                           SuffixCase{6000, false, -1, "+1000"},
                                           SuffixCase{6000, true, -1, "+100:0"},
                                           SuffixCase{INT_MIN, false, -1, "-3579"},
                                           SuffixCase{INT_MAX, true, -1, "+35791"}),
                         [](const auto& info) {
                             const int m = info.param.minutes;
                             // Negating through long long keeps INT_MIN representable, giving
                             // names such as "minus90_basic".
                             return std::string(m < 0 ? "minus" : "plus") + std::to_string(m < 0 ? -(long long)m : m) +
                                    (info.param.extended ? "_ext" : "_basic");
                         });

TEST(ZupTime, SuffixNeedsAnOutBuffer) {
    int d = 60;
    // A null output buffer gives -1, whether or not minutes are passed.
    EXPECT_EQ(zup_time_get_tz_iso_string(&d, nullptr), -1);
    EXPECT_EQ(zup_time_get_tz_iso_ext_string(nullptr, nullptr), -1);
}

TEST(ZupTime, OverrideReplacesTheClockUntilCleared) {
    struct Case {
        const char* text;
        const char* written;
    };
    const Case cases[] = {
        {"abcdefghijklmnopqrstuvwxyz0123", "abcdefghijklmnopqrstuvwx"},
        {"20240506T070809.123+0900", "20240506T070809.123+0900"},
        {"short", "short"},
    };
    // The override is written in place of the clock for both millisecond settings. A 30-character
    // override is cut to 24 characters plus terminator, and out[25] stays '#'.
    for (const Case& c : cases) {
        zup_time_set_local_time_iso_string_stub(c.text);
        for (int ms : {0, 1}) {
            char out[32];
            std::memset(out, '#', sizeof out);
            zup_time_get_local_time_iso_string(ms, out);
            EXPECT_STREQ(out, c.written);
            EXPECT_EQ(out[25], '#');
        }
    }
    // The function is also called with a null output.
    zup_time_get_local_time_iso_string(1, nullptr);

    ScopedZone zone("UTC0");
    // Setting an empty string or null after "stub" clears the override. Under UTC0 the real clock
    // then prints the zone as "Z".
    for (const char* off : {"", static_cast<const char*>(nullptr)}) {
        zup_time_set_local_time_iso_string_stub("stub");
        zup_time_set_local_time_iso_string_stub(off);
        char out[25];
        zup_time_get_local_time_iso_string(0, out);
        std::string stamp, zoneText;
        EXPECT_TRUE(SplitIso(out, false, stamp, zoneText)) << out;
        EXPECT_EQ(zoneText, "Z");
    }
}
