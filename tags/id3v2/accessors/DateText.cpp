/*
 * Parses ID3v2 date strings at fixed character positions and formats them back. Both directions
 * pass every part through Normalised, which swaps any out-of-range part for its default, so
 * results are always valid calendar values.
 */
#include "tags/id3v2/accessors/DateText.h"

#include <cstdio>

namespace velmora {

namespace {

// The decimal number of `length` digits at `offset`; -1 when absent or not digits.
int Part(const std::u16string& text, size_t offset, size_t length) {
    // Example: with "2021-07", the day at offset 8 needs characters 8 to 9 of a 7-character
    // string, so it returns -1 and the day becomes 1.
    if (offset + length > text.size()) return -1;
    return static_cast<int>(ParseDecimal(text.substr(offset, length)));
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must be 1 to 12; Normalised settles the month before it asks for the number of days.
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

int InRange(int value, int low, int high, int fallback) { return value >= low && value <= high ? value : fallback; }

TID3v2DateTime Normalised(int year, int month, int day, int hour, int minute, int second) {
    TID3v2DateTime result;
    result.Year = InRange(year, 1, 9999, 2000);
    result.Month = InRange(month, 1, 12, 1);
    // The day is checked against the already-normalised year and month: "2023-02-29" gives day 1,
    // since 2023 is not a leap year.
    result.Day = InRange(day, 1, DaysInMonth(result.Year, result.Month), 1);
    result.Hour = InRange(hour, 0, 23, 0);
    result.Minute = InRange(minute, 0, 59, 0);
    result.Second = InRange(second, 0, 59, 0);
    return result;
}

// Values out of range would break the fixed widths; they are written as read back.
std::u16string Format(const char* pattern, const TID3v2DateTime& dateTime) {
    const TID3v2DateTime value = Normalised(dateTime.Year, dateTime.Month, dateTime.Day, dateTime.Hour,
                                            dateTime.Minute, dateTime.Second);
    // After normalising, the longest output is the 19-character time stamp plus its NUL, which
    // fits in 40.
    char text[40];
    std::snprintf(text, sizeof text, pattern, value.Year, value.Month, value.Day, value.Hour, value.Minute,
                  value.Second);
    return Ascii(text);
}

}  // namespace

TID3v2DateTime ParseTimeStamp(const std::u16string& text) {
    return Normalised(Part(text, 0, 4), Part(text, 5, 2), Part(text, 8, 2), Part(text, 11, 2), Part(text, 14, 2),
                      Part(text, 17, 2));
}

// The purchase date has no separators, so the parts sit at offsets 0, 4 and 6.
TID3v2DateTime ParsePurchaseDate(const std::u16string& text) {
    return Normalised(Part(text, 0, 4), Part(text, 4, 2), Part(text, 6, 2), 0, 0, 0);
}

std::u16string FormatTimeStamp(const TID3v2DateTime& dateTime) {
    return Format("%04d-%02d-%02dT%02d:%02d:%02d", dateTime);
}

std::u16string FormatPurchaseDate(const TID3v2DateTime& date) { return Format("%04d%02d%02d", date); }

}  // namespace velmora
