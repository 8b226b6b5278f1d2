// Locks and the server's date-time texts.
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "TempDir.h"

#include "base/CriticalSection.h"
#include "base/DateTimeText.h"

using lx::orvane::DateTimeFields;

namespace {

using lxtest::ScopedZone;

// Zero-padded fields give one comparable "YYYY-MM-DD HH:MM:SS" string, so a failing expectation
// shows every field at once.
std::string Sortable(const Poco::DateTime& value) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", value.year(), value.month(), value.day(),
                  value.hour(), value.minute(), value.second());
    return text;
}

}  // namespace

TEST(RuntimeDateTime, FieldsOfAGoodText) {
    // The fields are taken as written; this parse applies no zone shift.
    DateTimeFields fields = lx::orvane::ParseDateTimeFields("2024-03-05 07:09:30");
    EXPECT_EQ(fields.year, 2024);
    EXPECT_EQ(fields.month, 3);
    EXPECT_EQ(fields.day, 5);
    EXPECT_EQ(fields.hour, 7);
    EXPECT_EQ(fields.minute, 9);

    Poco::DateTime value;
    // ParseDateTime keeps the same wall-clock values; compare ParseLocalDateTime, which converts.
    ASSERT_TRUE(lx::orvane::ParseDateTime("2024-03-05 07:09:30", value));
    EXPECT_EQ(Sortable(value), "2024-03-05 07:09:30");
}

TEST(RuntimeDateTime, TextsOfAnotherShapeDoNotParse) {
    // Only the exact server shape with valid calendar values parses; every other text fails in
    // both parsers.
    const char* cases[] = {
        "abc",                    // POCO alone would read year 0
        "2024/03/05 07:09:30",    // POCO alone accepts other separators
        "2024-03-05T07:09:30",    // ISO form, not the server's
        "2024-03-05 07:09",       // no seconds
        " 2024-03-05 07:09:30",   // leading blank
        "2024-03-05 07:09:30 ",   // trailing blank
        "2024-13-05 07:09:30",    // month out of range
        "2023-02-29 00:00:00",    // no such day
        "2024-03-05 24:00:00",    // hour out of range
        "",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        // The distinct preset fields make any partial write by a failed parse visible.
        Poco::DateTime value(2000, 1, 2, 3, 4, 5);
        EXPECT_FALSE(lx::orvane::ParseDateTime(text, value));
        EXPECT_FALSE(lx::orvane::ParseLocalDateTime(text, value));
        EXPECT_EQ(Sortable(value), "2000-01-02 03:04:05");  // untouched
        DateTimeFields fields = lx::orvane::ParseDateTimeFields(text);
        // A failed text yields fields that sum to zero.
        EXPECT_EQ(fields.year + fields.month + fields.day + fields.hour + fields.minute, 0);
    }
}

// ParseLocalDateTime reads the text as UTC and applies the offset in force at that instant. For
// example, "EST5EDT" in July is daylight time, UTC-4, so 12:00 becomes 08:00. The JST row shows
// the shift carrying across a year boundary.
TEST(RuntimeDateTime, LocalTimeUsesTheOffsetInForceAtThatInstant) {
    struct Case {
        const char* zone;
        const char* utc;
        const char* local;
    } cases[] = {
        {"JST-9", "2024-01-01 00:00:00", "2024-01-01 09:00:00"},
        {"JST-9", "2024-12-31 20:30:00", "2025-01-01 05:30:00"},
        // Central Europe: +1 in winter, +2 in summer, whichever season it is now.
        {"CET-1CEST,M3.5.0,M10.5.0/3", "2024-01-15 12:00:00", "2024-01-15 13:00:00"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", "2024-07-15 12:00:00", "2024-07-15 14:00:00"},
        {"EST5EDT,M3.2.0,M11.1.0", "2024-07-04 12:00:00", "2024-07-04 08:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.utc);
        ScopedZone zone(c.zone);
        Poco::DateTime value;
        ASSERT_TRUE(lx::orvane::ParseLocalDateTime(c.utc, value));
        EXPECT_EQ(Sortable(value), c.local);
    }
}

TEST(RuntimeDateTime, FormatMinutes) {
    EXPECT_EQ(lx::orvane::FormatDateTimeMinutes(2024, 3, 5, 7, 9), "2024-03-05 07:09:00");
    // The year is padded to four digits, so 987 prints as "0987", and seconds are always ":00".
    EXPECT_EQ(lx::orvane::FormatDateTimeMinutes(987, 12, 31, 23, 59), "0987-12-31 23:59:00");
    // Fields that the record keeps as bytes must print as numbers.
    DateTimeFields fields = lx::orvane::ParseDateTimeFields("2024-11-30 18:45:00");
    EXPECT_EQ(lx::orvane::FormatDateTimeMinutes(fields.year, fields.month, fields.day, fields.hour, fields.minute),
              "2024-11-30 18:45:00");
}

// The lock is used through its base pointer. The owning thread may re-enter, another thread may
// not, and only the matching second leave frees it.
TEST(RuntimeCriticalSection, RecursiveThroughTheInterface) {
    lx::orvane::CriticalSectionImpl* lock = new lx::orvane::CriticalSectionImplWin;
    lock->enter();
    EXPECT_TRUE(lock->tryEnter());
    bool other = true;
    // Joining at once means other is read only after the thread has finished.
    std::thread([&] { other = lock->tryEnter(); }).join();
    EXPECT_FALSE(other);
    lock->leave();
    lock->leave();
    std::thread([&] {
        other = lock->tryEnter();
        // Releasing on success means the lock is not held by a finished thread when it is deleted.
        if (other) lock->leave();
    }).join();
    EXPECT_TRUE(other);
    delete lock;
}
