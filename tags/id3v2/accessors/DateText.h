// Dates and times as ID3v2 frames write them: time stamps
// YYYY-MM-DDTHH:MM:SS and the OWNE purchase date YYYYMMDD.
#pragma once

#include <string>

#include "tags/id3v2/Frames.h"

namespace velmora {

// Parts that are missing or out of range take year 2000, month 1, day 1, time 0.
TID3v2DateTime ParseTimeStamp(const std::u16string& text);
TID3v2DateTime ParsePurchaseDate(const std::u16string& text);

// Every part with two digits, the year with four.
std::u16string FormatTimeStamp(const TID3v2DateTime& dateTime);
std::u16string FormatPurchaseDate(const TID3v2DateTime& date);

}  // namespace velmora
