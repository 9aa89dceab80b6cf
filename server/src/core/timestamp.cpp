/*
 * Converts between microsecond UTC time points and ISO-8601 text. Formatting splits a time point
 * into a calendar date and a time of day, prints fixed-width fields and appends a trimmed
 * fraction. Parsing walks the text with one position cursor: it reads fixed-width digit groups and
 * the optional parts in order, then applies any zone offset.
 */
#include "core/timestamp.h"

#include <cctype>
#include <cstdio>

namespace qmc::server {
namespace {

using namespace std::chrono;

struct Parts
{
    year_month_day date;
    hh_mm_ss<microseconds> time;
};

Parts split(SystemTime timePoint)
{
    // floor rather than truncation, so instants before 1970 still land on the preceding midnight
    // and the time of day stays non-negative.
    auto day = floor<days>(timePoint);
    return {year_month_day {day}, hh_mm_ss<microseconds> {timePoint - day}};
}

std::string formatBase(SystemTime timePoint, char separator)
{
    auto [date, time] = split(timePoint);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u%c%02d:%02d:%02d", int(date.year()), unsigned(date.month()),
        unsigned(date.day()), separator, int(time.hours().count()), int(time.minutes().count()),
        int(time.seconds().count()));
    std::string out = buffer;
    auto micros = time.subseconds().count();
    // A whole-second instant gets no fraction; otherwise trailing zeros are dropped from the six
    // microsecond digits, so 500000 µs prints as ".5" and 120 µs as ".00012".
    if (micros != 0) {
        char fraction[8];
        std::snprintf(fraction, sizeof fraction, "%06lld", static_cast<long long>(micros));
        std::string digits = fraction;
        while (!digits.empty() && digits.back() == '0')
            digits.pop_back();
        out += '.';
        out += digits;
    }
    return out;
}

// Reads exactly `width` digits starting at pos and advances pos only on success; on failure
// `value` may already hold a partial number.
bool readNumber(std::string_view text, std::size_t &pos, int width, int &value)
{
    if (pos + width > text.size())
        return false;
    value = 0;
    for (int i = 0; i < width; ++i) {
        char c = text[pos + i];
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
        value = value * 10 + (c - '0');
    }
    pos += width;
    return true;
}

} // namespace

std::string formatPgInstant(SystemTime time)
{
    return formatBase(time, 'T') + "+00:00";
}

std::string formatRfc3339(SystemTime time)
{
    return formatBase(time, 'T') + "Z";
}

std::optional<SystemTime> parseIsoInstant(std::string_view text)
{
    std::size_t pos = 0;
    int year, month, day;
    // The date is mandatory and fixed-width: four, two and two digits joined by '-', so
    // "2024-4-30" is rejected.
    if (!readNumber(text, pos, 4, year) || pos >= text.size() || text[pos++] != '-' || !readNumber(text, pos, 2, month)
        || pos >= text.size() || text[pos++] != '-' || !readNumber(text, pos, 2, day))
        return std::nullopt;
    year_month_day date {
        std::chrono::year {year}, std::chrono::month {unsigned(month)}, std::chrono::day {unsigned(day)}};
    // Rejects calendar-invalid dates such as 2023-02-29 or month 13.
    if (!date.ok())
        return std::nullopt;
    int hour = 0, minute = 0, second = 0;
    long long micros = 0;
    // The time is optional, and a bare date means midnight. Seconds are optional after the
    // minutes, and a fraction is read only after seconds.
    if (pos < text.size() && (text[pos] == 'T' || text[pos] == 't' || text[pos] == ' ')) {
        ++pos;
        if (!readNumber(text, pos, 2, hour) || pos >= text.size() || text[pos++] != ':'
            || !readNumber(text, pos, 2, minute))
            return std::nullopt;
        if (pos < text.size() && text[pos] == ':') {
            ++pos;
            if (!readNumber(text, pos, 2, second))
                return std::nullopt;
            if (pos < text.size() && (text[pos] == '.' || text[pos] == ',')) {
                ++pos;
                int digits = 0;
                while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
                    // Digits after the sixth are consumed but ignored, which truncates to
                    // microseconds; fewer digits are scaled up by the loop below, so ".5" gives
                    // 500000.
                    if (digits < 6) {
                        micros = micros * 10 + (text[pos] - '0');
                        ++digits;
                    }
                    ++pos;
                }
                if (digits == 0)
                    return std::nullopt;
                for (; digits < 6; ++digits)
                    micros *= 10;
            }
        }
    }
    // A second of 60 is accepted and simply carries into the next minute when the parts are added.
    if (hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    int offsetMinutes = 0;
    if (pos < text.size()) {
        char zone = text[pos];
        if (zone == 'Z' || zone == 'z') {
            ++pos;
        } else if (zone == '+' || zone == '-') {
            ++pos;
            int offHours = 0, offMinutes = 0;
            if (!readNumber(text, pos, 2, offHours))
                return std::nullopt;
            if (pos < text.size() && text[pos] == ':')
                ++pos;
            // Offset minutes are optional, so "+05", "+0530" and "+05:30" all parse.
            if (pos < text.size() && !readNumber(text, pos, 2, offMinutes))
                return std::nullopt;
            // "+05:30" gives 330 and "-02:00" gives -120.
            offsetMinutes = (offHours * 60 + offMinutes) * (zone == '-' ? -1 : 1);
        } else {
            return std::nullopt;
        }
    }
    if (pos != text.size())
        return std::nullopt;
    SystemTime result = sys_days {date} + hours {hour} + minutes {minute} + seconds {second} + microseconds {micros};
    // Subtracting the offset turns local time into UTC, so 10:00+05:30 becomes 04:30Z.
    return result - minutes {offsetMinutes};
}

SystemTime nowUtc()
{
    // Floored to microseconds, the precision of SystemTime.
    return floor<microseconds>(system_clock::now());
}

std::int64_t unixSeconds(SystemTime time)
{
    return duration_cast<seconds>(time.time_since_epoch()).count();
}

} // namespace qmc::server
