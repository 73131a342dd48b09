// Frame IDs: four characters (three in version 2.2, with a zero fourth byte
// until the frame is converted to its 2.3 ID).
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

namespace velmora {

struct TFrameID {
    std::array<uint8_t, 4> Bytes{};

    TFrameID() = default;
    // Only the first four characters count; shorter texts are zero-filled.
    // Inline: the name tables and the mapping make IDs of literals all the time.
    constexpr TFrameID(const char* text) {  // NOLINT: IDs are passed as plain text
        for (size_t i = 0; text != nullptr && i < 4 && text[i] != 0; ++i) Bytes[i] = static_cast<uint8_t>(text[i]);
    }
    TFrameID(const std::string& text);     // NOLINT
    TFrameID(const std::u16string& text);  // NOLINT
    TFrameID(const char16_t* text);        // NOLINT
    static TFrameID FromBytes(const uint8_t* bytes, size_t length);

    // One comparison of the four bytes: the mapping compares IDs all the time.
    bool operator==(const TFrameID& other) const {
        uint32_t mine, theirs;
        std::memcpy(&mine, Bytes.data(), 4);
        std::memcpy(&theirs, other.Bytes.data(), 4);
        return mine == theirs;
    }
    // The characters up to the first zero byte.
    std::string Text() const;
    // Four (version 2: three) characters, each "A" to "Z" or "0" to "9";
    // a three-character ID must have its fourth byte zero.
    bool IsValid(uint8_t majorVersion) const;
};

// Frame IDs that several parts of the library name.
inline const TFrameID kPictureFrameID("APIC");
inline const TFrameID kUserTextFrameID("TXXX");
inline const TFrameID kUserURLFrameID("WXXX");
inline const TFrameID kCounterFrameID("PCNT");
inline const TFrameID kPopularimeterFrameID("POPM");

// Whether the bytes are valid frame ID characters (the padding test when reading).
bool IsFrameIDChars(const uint8_t* bytes, size_t length);

// The 2.3 ID of a 2.2 ID, or nothing when the 2.2 ID has no counterpart.
std::optional<TFrameID> V23FrameIDOf(const TFrameID& v22ID);

}  // namespace velmora
