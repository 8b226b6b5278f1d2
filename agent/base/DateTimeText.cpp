/*
 * Parses the server's fixed-shape date-time texts with POCO and formats minute-precision texts
 * back. Every parser goes through ParseUtc, which checks the shape, parses, and normalises by the
 * zone offset the parser reports. ParseLocalDateTime then shifts that UTC value by the local
 * offset.
 */
#include "base/DateTimeText.h"

#include <cctype>

#include <Poco/DateTimeFormat.h>
#include <Poco/DateTimeParser.h>
#include <Poco/Exception.h>
#include <Poco/Format.h>
#include <Poco/LocalDateTime.h>
#include <Poco/Timespan.h>

namespace lx::orvane {
namespace {

// POCO's parser is lenient (other separators, missing fields, letters read as year 0), so the
// shape is checked first.
bool HasSortableShape(const std::string& text) {
    static const char kShape[] = "dddd-dd-dd dd:dd:dd";
    // The text needs exactly nineteen characters, with a digit at each 'd' and the exact separator
    // elsewhere, so a 'T' between date and time fails.
    if (text.size() != sizeof(kShape) - 1) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return false;
    }
    return true;
}

bool ParseUtc(const std::string& text, Poco::DateTime& value) {
    if (!HasSortableShape(text)) return false;
    try {
        Poco::DateTime parsed;
        int tzd = 0;
        Poco::DateTimeParser::parse(Poco::DateTimeFormat::SORTABLE_FORMAT, text, parsed, tzd);
        // makeUTC subtracts whatever offset the parser reported.
        parsed.makeUTC(tzd);
        value = parsed;
        return true;
    } catch (const Poco::Exception&) {
        return false;
    }
}

}  // namespace

bool ParseDateTime(const std::string& text, Poco::DateTime& value) { return ParseUtc(text, value); }

bool ParseLocalDateTime(const std::string& text, Poco::DateTime& value) {
    Poco::DateTime utc;
    if (!ParseUtc(text, utc)) return false;
    Poco::LocalDateTime local(utc);  // takes the zone's offset at that instant
    // tzd is in seconds, so an offset of 3600 moves the value one hour later.
    value = utc + Poco::Timespan(static_cast<Poco::Timespan::TimeDiff>(local.tzd()) * Poco::Timespan::SECONDS);
    return true;
}

DateTimeFields ParseDateTimeFields(const std::string& text) {
    Poco::DateTime value;
    if (!ParseUtc(text, value)) return DateTimeFields{};
    DateTimeFields fields;
    // The shape check allows at most four year digits, so the year fits in uint16_t.
    fields.year = static_cast<uint16_t>(value.year());
    fields.month = static_cast<uint8_t>(value.month());
    fields.day = static_cast<uint8_t>(value.day());
    fields.hour = static_cast<uint8_t>(value.hour());
    fields.minute = static_cast<uint8_t>(value.minute());
    return fields;
}

std::string FormatDateTimeMinutes(int year, int month, int day, int hour, int minute) {
    return Poco::format("%04d-%02d-%02d %02d:%02d:00", year, month, day, hour, minute);
}

}  // namespace lx::orvane
