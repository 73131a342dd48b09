// The container's result codes and the translation of each format's native codes.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>

namespace velmora {

namespace result {
constexpr int kSuccess = 0;
constexpr int kNoTag = 1;
constexpr int kInvalidInput = 2;       // missing file to strip, invalid memory block
constexpr int kNothingToSave = 3;
constexpr int kReserved = 4;
constexpr int kCannotOpen = 5;
constexpr int kReadError = 6;
constexpr int kWriteError = 7;
constexpr int kDamaged = 8;
constexpr int kUnsupportedVersion = 9;
constexpr int kWrongKind = 10;
constexpr int kNoAudioLibrary = 11;
constexpr int kNoAudioLibraryFunction = 12;
constexpr int kContainerTooLarge = 13;
constexpr int kCannotOpenExclusive = 14;
// 15 to 20: the WMA and MP4 failures of their translation tables.
constexpr int kReadOnly = 21;            // the file is read-only and may not be made writable
constexpr int kUnknownFormat = 22;       // the content is no audio format this library knows
constexpr int kFormatNotSupported = 23;  // the tag format asked for, or that the audio calls for, is not built in
constexpr int kEmptyFile = 24;           // an automatic save into a file without content
constexpr int kUnexpected = 0xFFFF;
}  // namespace result

// One format's native-to-container table; a native code not listed gives 0xFFFF.
class TResultTable {
public:
    constexpr TResultTable(std::initializer_list<std::pair<int, int>> pairs) {
        for (auto [native, code] : pairs)
            if (native >= 0 && native < kSlots) FCodes[native] = code;
    }
    constexpr int Translate(int native) const {
        return native >= 0 && native < kSlots ? FCodes[native] : result::kUnexpected;
    }

private:
    static constexpr int kSlots = 16;
    int FCodes[kSlots] = {result::kUnexpected, result::kUnexpected, result::kUnexpected, result::kUnexpected,
                          result::kUnexpected, result::kUnexpected, result::kUnexpected, result::kUnexpected,
                          result::kUnexpected, result::kUnexpected, result::kUnexpected, result::kUnexpected,
                          result::kUnexpected, result::kUnexpected, result::kUnexpected, result::kUnexpected};
};

// The translation tables of the formats.
extern const TResultTable kAPEv2Results;
extern const TResultTable kFlacResults;
extern const TResultTable kID3v1Results;
extern const TResultTable kID3v2Results;  // also WAV
extern const TResultTable kMP4Results;
extern const TResultTable kOggResults;
extern const TResultTable kWMAResults;

// What a container result code means, for messages.
const char* ResultMessage(int code);

// "No tag" outcomes are not failures when several formats are saved or stripped.
constexpr bool IsFailure(int code) {
    return code != result::kSuccess && code != result::kNoTag && code != result::kNothingToSave;
}

}  // namespace velmora
