// Popularimeter (POPM) and play counter (PCNT).
#include "tags/id3v2/accessors/FrameAccess.h"

namespace velmora {

namespace {

// POPM holds a Latin-1 email, one rating byte, and then the counter in whatever bytes remain.
constexpr TFieldKind kPopularimeterLayout[] = {TFieldKind::Latin1, TFieldKind::Byte, TFieldKind::Rest};
constexpr TFieldKind kCounterLayout[] = {TFieldKind::Rest};

// A big-endian counter of any length; longer ones keep their low 32 bits.
uint32_t Counter(std::span<const uint8_t> bytes) {
    // For example, the bytes 01 02 03 04 05 shift 01 out of range and give 0x02030405, while no
    // bytes give 0.
    uint32_t value = 0;
    for (uint8_t byte : bytes) value = (value << 8) | byte;
    return value;
}

std::vector<uint8_t> CounterBytes(uint32_t value) {
    std::vector<uint8_t> bytes;
    PutU32BE(bytes, value);
    return bytes;
}

}  // namespace

bool TID3v2Frames::GetPopularimeter(int frameIndex, std::u16string& email, uint8_t& rating,
                                    uint32_t& playCounter) const {
    TFrameFields fields;
    email.clear();
    rating = 0;
    playCounter = 0;
    if (!ReadFields(*this, frameIndex, kPopularimeterLayout, fields)) return false;
    email = fields.Texts[0];
    rating = static_cast<uint8_t>(fields.Numbers[0]);
    // A POPM with no counter bytes reads as a play count of 0.
    playCounter = Counter(fields.Rest);
    return true;
}

int TID3v2Frames::FindPopularimeter(const std::u16string& email, uint8_t& rating, uint32_t& playCounter) const {
    const int index = FindFrame(*this, kPopularimeterFrameID, kPopularimeterLayout,
                                [&](const TFrameFields& fields) { return fields.Texts[0] == email; });
    std::u16string found;
    GetPopularimeter(index, found, rating, playCounter);
    return index;
}

bool TID3v2Frames::SetPopularimeter(int frameIndex, const std::u16string& email, uint8_t rating,
                                    uint32_t playCounter) {
    // A zero count writes no counter bytes at all, and reading gives 0 either way.
    const std::vector<uint8_t> counter = playCounter != 0 ? CounterBytes(playCounter) : std::vector<uint8_t>();
    TFrameFields fields;
    fields.Texts = {email};
    fields.Numbers = {rating};
    fields.Rest = counter;
    return WriteFields(*this, frameIndex, kPopularimeterLayout, fields, teANSI);
}

int TID3v2Frames::SetPopularimeterByEmail(const std::u16string& email, uint8_t rating, uint32_t playCounter) {
    uint8_t oldRating;
    uint32_t oldCounter;
    // The old rating and counter are discarded; only the index is used.
    int index = FindPopularimeter(email, oldRating, oldCounter);
    if (index < 0) index = AddFrame(kPopularimeterFrameID);
    SetPopularimeter(index, email, rating, playCounter);
    return index;
}

uint32_t TID3v2Frames::GetPlayCount(int frameIndex) const {
    TFrameFields fields;
    // An absent or unreadable frame yields 0, the same as a stored zero.
    return ReadFields(*this, frameIndex, kCounterLayout, fields) ? Counter(fields.Rest) : 0;
}

uint32_t TID3v2Frames::GetPlayCount(const TFrameID& frameID) const { return GetPlayCount(FrameExists(frameID)); }

bool TID3v2Frames::SetPlayCount(int frameIndex, uint32_t playCount) {
    // Always stores four big-endian bytes, with the transform flags cleared by ReplaceData.
    return ReplaceData(*this, frameIndex, CounterBytes(playCount));
}

bool TID3v2Frames::SetPlayCount(const TFrameID& frameID, uint32_t playCount) {
    return SetPlayCount(FrameForWriting(frameID), playCount);
}

}  // namespace velmora
