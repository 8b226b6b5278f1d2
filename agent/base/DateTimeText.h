#pragma once
// The server's date-time texts, "YYYY-MM-DD HH:MM:SS". A text of any other shape does not parse.
#include <cstdint>
#include <string>

#include <Poco/DateTime.h>

namespace lx::orvane {

// A date-time of minute precision; all zeros stand for no value.
struct DateTimeFields {
    uint16_t year = 0;
    uint8_t month = 0;
    uint8_t day = 0;
    uint8_t hour = 0;
    uint8_t minute = 0;
};
static_assert(sizeof(DateTimeFields) == 6, "DateTimeFields is a 6-byte record");

// The fields as written. False (value unchanged) when the text does not parse.
bool ParseDateTime(const std::string& text, Poco::DateTime& value);
// The text taken as UTC and moved to local time by the offset in force at that instant
// (daylight saving included). False (value unchanged) when the text does not parse.
bool ParseLocalDateTime(const std::string& text, Poco::DateTime& value);
// Year to minute of the text; all zeros when it does not parse.
DateTimeFields ParseDateTimeFields(const std::string& text);
// "%04d-%02d-%02d %02d:%02d:00"; nothing is checked.
std::string FormatDateTimeMinutes(int year, int month, int day, int hour, int minute);

}  // namespace lx::orvane
