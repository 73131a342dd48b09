// The metadata chunks of a RIFF WAVE or RF64 file: LIST INFO fields, the
// broadcast extension (bext), the cart chunk, the speech events (EVNT, read
// only) and the stream properties of "fmt ", "fact" and "data". The "id3 "
// chunk belongs to the ID3v2 object and is kept as it is.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tags/core/NativeTag.h"
#include "tags/core/Stream.h"
#include "tags/core/TagTypes.h"
#include "tags/core/Text.h"
#include "tags/riff/WaveAttributes.h"
#include "tags/wav/ChunkRecord.h"
#include "tags/wav/EVNT.h"

namespace velmora {

// Native result codes of the WAV object.
namespace wavresult {
constexpr int kSuccess = 0;
constexpr int kCannotOpen = 4;            // missing or unreadable file
constexpr int kWriteError = 6;            // the temporary file or the replacement failed
constexpr int kDamaged = 7;               // a chunk runs past the end, or RF64 without ds64
constexpr int kNotWave = 9;               // not a RIFF or RF64 WAVE stream
constexpr int kTooLarge = 10;             // the RIFF size would exceed 32 bits
constexpr int kCannotOpenForWriting = 11;
constexpr int kReadOnly = 12;
constexpr int kUnexpected = 0xFFFF;
}  // namespace wavresult

enum TWAVTagFrameFormat : int32_t { ffUnknown = 0, ffText = 1, ffBinary = 2 };
enum TFixWAVEResult : int32_t { fwrFalse = 0, fwrTrue = 1, fwrUnsupported = 2 };

class TWAVTag;

// One INFO field: a four-character ID and its value as stored (the size
// field's bytes, without the pad byte).
class TWAVTagFrame {
public:
    explicit TWAVTagFrame(TWAVTag* parent) : Parent(parent) {}

    TWAVTag* Parent;
    std::u16string Name;
    TWAVTagFrameFormat Format = ffUnknown;
    std::vector<uint8_t> Value;
    bool AlreadyParsed = false;

    int Index() const;
    // The text up to the first zero byte.
    std::u16string GetText() const;
    // The encoded text and a zero byte; an empty text empties the value. The
    // stored bytes stay as they are when they already read as this text.
    void SetText(const std::u16string& text);
    // name, CR LF, value, CR LF for each "name=value" entry, then a zero byte.
    void SetList(const TStringList& list);
    // Lines ended by CR LF, two at a time, as "first=second" entries.
    void GetList(TStringList& list) const;
    void Clear();
    void Assign(const TWAVTagFrame& source);
};

// One size field that the repair rewrote.
struct TWAVSizeChange {
    std::string Field;  // "RIFF size", "data size", "ds64 RIFF size", "ds64 data size", "ds64 sample count"
    int64_t Offset = 0;
    uint64_t OldValue = 0;
    uint64_t NewValue = 0;
};

// What the repair of the size fields found and did.
struct TWAVRepair {
    TFixWAVEResult Result = fwrFalse;
    std::vector<TWAVSizeChange> Changes;  // empty unless Result is fwrTrue
};

class TWAVTag : public TNativeTag {
public:
    static constexpr TTagType kTagType = ttWAV;

    struct TDefaults {
        bool PreserveFileDateTime = false;
        bool AutomaticallyFix = false;
    };
    static TDefaults& Defaults();

    TWAVTag();

    std::string FileName;
    bool Loaded = false;
    int64_t FileSize = 0;
    std::vector<std::unique_ptr<TWAVTagFrame>> Frames;
    TBEXT BEXT;
    TCART CART;
    TEVNT EVNT;

    // Stream properties.
    TWaveFmt Attributes;
    double PlayTime = 0;  // seconds
    int64_t SampleCount = 0;
    uint32_t BitRate = 0;  // kbit/s
    int64_t SampleDataStartPosition = 0;
    int64_t SampleDataSize = 0;

    bool AutomaticallyFix;
    bool PreserveFileDateTime;
    TWAVRepair FixedOnSave;  // what the repair before the last save did

    void Clear();
    bool Assign(const TWAVTag& source);

    int LoadFromFile(const std::string& fileName);
    // The same from the file already open for reading, wherever its position.
    int LoadFromFile(const std::string& fileName, TStream& file);
    int LoadFromStream(TStream& stream);
    int SaveToFile(const std::string& fileName);
    int SaveToStream(TStream& stream);

    // INFO fields; IDs are compared exactly.
    int Count() const { return static_cast<int>(Frames.size()); }
    TWAVTagFrame* AddFrame(const std::u16string& name);
    TWAVTagFrame* AddTextFrame(const std::u16string& name, const std::u16string& text);
    TWAVTagFrame* AddBinaryFrame(const std::u16string& name, const std::vector<uint8_t>& value);
    bool DeleteFrame(int index);
    bool DeleteFrameByName(const std::u16string& name);  // the first of that ID
    int FrameExists(const std::u16string& name) const;   // index or -1
    int FrameTypeCount(const std::u16string& name) const;
    std::u16string GetText(const std::u16string& name) const;
    // The first field of that ID takes the text (an empty text deletes it);
    // without one a field is appended.
    void SetText(const std::u16string& name, const std::u16string& text);
    bool GetList(const std::u16string& name, TStringList& list) const;
    void SetList(const std::u16string& name, const TStringList& list);
    void RemoveEmptyFrames();
    void ReSetAlreadyParsedState();

    bool HaveBEXT() const { return !BEXT.IsEmpty(); }
    bool HaveCART() const { return !CART.IsEmpty(); }
    int64_t CalculateTotalFramesSize() const;  // the LIST chunk with its header, 0 without fields
    int64_t CalculateBEXTSize() const;         // the bext chunk with its header, 0 without one
    int64_t CalculateCARTSize() const;
    int64_t CalculateTagSize() const;
    // The LIST INFO, bext and cart chunks as they would be written.
    std::vector<uint8_t> CreateTagChunks() const;
    const char* GetCodec() const;

    // The cart post timers, for callers that address them by number (0 to 7).
    bool GetCARTPostTimer(int index, TCARTTimer& timer) const { return CART.GetPostTimer(index, timer); }
    bool SetCARTPostTimer(int index, const TCARTTimer& timer) { return CART.SetPostTimer(index, timer); }
    bool ClearCARTPostTimer(int index) { return CART.ClearPostTimer(index); }
    // The speech events read from the EVNT chunk; null for an index out of range.
    int EventCount() const { return static_cast<int>(EVNT.SPEVENTS.size()); }
    const TSPEVENT* Event(int index) const;

    // Repairs the RIFF/RF64 and data size fields of a file or stream to what
    // its bytes support, in place; nothing else is changed, nothing is moved
    // or cut. The stream position is restored.
    static TWAVRepair RepairSizes(TStream& stream);
    static TWAVRepair RepairSizes(const std::string& fileName);

private:
    void LoadInfo(const std::vector<uint8_t>& data);
};

// Strips the LIST INFO, bext and cart chunks from a file.
int WAVRemoveFromFile(const std::string& fileName, bool preserveFileDateTime);

}  // namespace velmora
