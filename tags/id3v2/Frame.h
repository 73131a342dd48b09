// One ID3v2 frame: its header fields and flags, and its data (the bytes after
// the frame header and its extra header bytes) in a memory stream.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "tags/core/Stream.h"
#include "tags/id3v2/FrameId.h"

namespace velmora {

class TID3v2Frames;
struct TID3v2ItemsMemo;

class TID3v2Frame {
public:
    explicit TID3v2Frame(TID3v2Frames* parent);
    virtual ~TID3v2Frame() = default;
    TID3v2Frame(const TID3v2Frame&) = delete;
    TID3v2Frame& operator=(const TID3v2Frame&) = delete;

    TFrameID ID;
    TID3v2Frames* Parent;
    // Unique among the frames of the process, and never copied: how an item
    // loaded from the frame names it (TItemSource).
    const uint64_t Serial;
    uint32_t Size = 0;     // data length as read, without the extra header bytes
    TMemoryStream Stream;  // the frame data
    uint16_t Flags = 0;    // the two flag bytes, big-endian, as read or as last encoded

    bool TagAlterPreservation = false;
    bool FileAlterPreservation = false;
    bool ReadOnly = false;
    bool Compressed = false;
    bool Encrypted = false;
    bool GroupingIdentity = false;
    bool Unsynchronised = false;
    bool DataLengthIndicator = false;
    uint8_t GroupIdentifier = 0;
    uint8_t EncryptionMethod = 0;
    uint32_t DataLengthIndicatorValue = 0;  // decompressed length (or 2.4 data length indicator)
    bool AlreadyParsed = false;             // scratch mark for callers
    // The flag bytes as read, of a frame too short for the header bytes they
    // announce: such a frame is kept as it was read and written back with
    // them (in the version it was read in) until its data changes.
    uint16_t RawFlags = 0;
    uint8_t RawFlagsVersion = 0;  // 0: none
    // The universal items the mapping last read from the data, with what it
    // read them from: a load and every save after it read each frame.
    mutable std::shared_ptr<TID3v2ItemsMemo> ItemsMemo;

    bool WasUnsynchronised() const { return FWasUnsynchronised; }
    // The data as it will be written (compressed when the frame is).
    const std::vector<uint8_t>& Data() const { return Stream.Bytes(); }
    void SetData(std::vector<uint8_t> data);
    // The data as its fields are read: inflated the first time it is asked for
    // when the frame is compressed (the frame itself stays compressed, so an
    // unchanged frame is written back as it was). Null when there is no value
    // to read: encrypted data, a stream that does not inflate within the
    // frame's and the tag's bounds.
    const std::vector<uint8_t>* Value() const;
    int Index() const;  // position in the parent's list, -1 without one

    // Flags <-> the decoded booleans, per version.
    void DecodeFlags3();
    void EncodeFlags3();
    void DecodeFlags4();
    void EncodeFlags4();

    // Inflates the data (a zlib stream) for good. Whatever length the header
    // states (writers get it wrong), the output is bounded by
    // kMaxInflatedFrameSize and by what the tag may still inflate. On failure
    // the frame keeps its compressed data and flags.
    bool DeCompress();
    // Deflates non-empty data at the best level; the old length becomes the
    // data length indicator.
    bool Compress();

    // Undoes unsynchronisation of a frame flagged as unsynchronised, and clears the flag.
    bool RemoveUnsynchronisation();
    // Unsynchronises the data of a frame not yet flagged, and sets the flag.
    bool ApplyUnsynchronisation();

    // Copies ID, size, flags, extra header bytes and data.
    virtual bool Assign(const TID3v2Frame& source);
    // Removes the frame from its parent and frees it: the object is gone after this.
    bool Delete();
    // Empties the data and resets size, flags and extra header bytes (the ID stays).
    void Clear();

    bool IsiXML() const;
    bool IsXMP() const;

protected:
    bool FWasUnsynchronised = false;

private:
    // Inflates the data within the bounds, taking what it produces from the
    // tag's allowance. False when it cannot.
    bool Inflate(std::vector<uint8_t>& out) const;

    // The inflated value of compressed data, once asked for.
    mutable std::vector<uint8_t> FInflated;
    enum class TInflateState : uint8_t { NotTried, Inflated, Failed };
    mutable TInflateState FInflateState = TInflateState::NotTried;
};

}  // namespace velmora
