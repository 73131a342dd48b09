// The common part of the chapter (CHAP) and table-of-contents (CTOC) frames:
// fields in front, then complete frames embedded in the data. The embedded
// frames live in SubFrames, whose Root is the tag, so they are read and
// written with the tag's version and options.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tags/core/ByteReader.h"
#include "tags/id3v2/Frame.h"
#include "tags/id3v2/Frames.h"

namespace velmora {

class TID3v2FrameWithSubFrames;

// Chapter frames may hold chapter frames. Only this many levels become objects;
// the deepest level keeps its sub-frame bytes as read, so a crafted nest of any
// depth costs neither recursion nor memory beyond its own bytes.
constexpr int kMaxChapterNesting = 8;

// A sub-frame list that knows the frame holding it (to measure nesting).
class TID3v2SubFrames : public TID3v2Frames {
public:
    TID3v2SubFrames(TID3v2Frames* root, TID3v2FrameWithSubFrames* owner) : TID3v2Frames(root), Owner(owner) {}
    TID3v2FrameWithSubFrames* const Owner;
};

class TID3v2FrameWithSubFrames : public TID3v2Frame {
public:
    explicit TID3v2FrameWithSubFrames(TID3v2Frames* parent);

    TID3v2SubFrames SubFrames;

    using TID3v2Frame::SetData;
    // Reads the fields and the sub-frames from the data (unsynchronised or
    // compressed data is decoded on the way; the data itself is left as it
    // is), then rewinds it. False when the data is not a readable frame of
    // this kind (encrypted, not inflatable, or cut inside its fields): the
    // fields hold what could be read, and the data is kept as loaded until
    // the fields are changed.
    bool Parse();
    // Replaces the data by the fields and the sub-frames (frames with an
    // invalid ID or without data are left out). The result is plain data:
    // the compression, encryption and unsynchronisation flags are cleared.
    // False, with the data unchanged, when the fields or the sub-frames
    // cannot be written.
    bool SetData();

    // Copies the frame; from a frame of the same kind the fields and
    // sub-frames too, from any other the fields are parsed from the data.
    bool Assign(const TID3v2Frame& source) override;

    // The version of the frame headers inside the data: the tag's version when
    // the data was loaded or last built (0 before either).
    uint8_t DataVersion() const { return FDataVersion; }

    // 1 for a frame in the tag's own list, +1 for each chapter frame around it.
    int NestingLevel() const;
    // Whether the sub-frames of the data were kept as bytes (the nesting limit).
    bool KeepsRawSubFrames() const { return !FRawSubFrames.empty(); }

protected:
    virtual void ClearFields() = 0;
    // Reads the fields in front of the sub-frames; raises ETruncated when cut short.
    virtual void ReadFields(TByteReader& reader) = 0;
    // Appends the fields; false when they cannot be written as they are.
    virtual bool WriteFields(std::vector<uint8_t>& out) const = 0;
    // Copies the fields of a frame of the same class.
    virtual void AssignFields(const TID3v2FrameWithSubFrames& source) = 0;

    // Element IDs: characters up to a zero byte within the data, one byte each.
    static std::u16string ReadElementID(TByteReader& reader);
    static void PutElementID(std::vector<uint8_t>& out, const std::u16string& elementID);

private:
    // The data without unsynchronisation and compression; false when it
    // cannot be had (encrypted, or not inflatable).
    bool DecodedData(std::vector<uint8_t>& plain) const;
    void LoadSubFrames(const std::vector<uint8_t>& plain, size_t offset);
    // The data SetData would write, or false.
    bool Build(std::vector<uint8_t>& out);

    // Set by a Parse that failed: the data stays as loaded while Build still
    // gives FBuiltWhenUnread, i.e. while nobody changed the fields.
    uint8_t FDataVersion = 0;
    bool FKeptAsRead = false;
    std::vector<uint8_t> FBuiltWhenUnread;
    // Sub-frame bytes at the nesting limit, valid for the version they were read in.
    std::vector<uint8_t> FRawSubFrames;
    uint8_t FRawVersion = 0;
};

// Rebuilds the chapter frames of the list whose data embeds frames of another
// version than the tag's: a tag converted on save must not carry 2.3 frame
// headers inside a 2.4 chapter or the other way round. Frames without data
// are left alone. False when one could not be rebuilt.
bool RebuildChaptersForVersion(TID3v2Frames& frames);

}  // namespace velmora
