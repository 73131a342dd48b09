/*
 * Keeps the tag's frames as an ordered list of owned frames and adds, finds, counts, deletes and
 * checks them by index or ID. Indices are positions in Frames, so deleting a frame shifts every
 * later index down by one. The major version is read through Root. Frame returns null outside the
 * list, and the other index-taking methods use it to reject bad indices.
 */
#include "tags/id3v2/Frames.h"

#include "tags/core/ByteReader.h"
#include "tags/id3v2/FrameHeader.h"
#include "tags/id3v2/TextEncoding.h"
#include "tags/id3v2/chapters/FrameFactory.h"

namespace velmora {

// Without a root the list is its own root, so Root is never null.
TID3v2Frames::TID3v2Frames(TID3v2Frames* root) : Root(root ? root : this) {}

void TID3v2Frames::DeleteAllFrames() { Frames.clear(); }

bool TID3v2Frames::AssignFrames(const TID3v2Frames& source) {
    // Without this check DeleteAllFrames would empty the source before copying it.
    if (&source == this) return true;
    DeleteAllFrames();
    for (const auto& frame : source.Frames) AddFrameEx(frame->ID)->Assign(*frame);
    return true;
}

int TID3v2Frames::AddFrame(const TFrameID& frameID) {
    AddFrameEx(frameID);
    return FrameCount() - 1;
}

// Capacity grows by 1024 slots at a time. The returned pointer survives reallocation because each
// frame has its own unique_ptr.
TID3v2Frame* TID3v2Frames::AddFrameEx(const TFrameID& frameID) {
    if (Frames.size() == Frames.capacity()) Frames.reserve(Frames.capacity() + 1024);
    Frames.push_back(NewID3v2Frame(this, frameID));
    return Frames.back().get();
}

int TID3v2Frames::FrameExists(const TFrameID& frameID) const {
    for (int i = 0; i < FrameCount(); ++i)
        if (Frames[static_cast<size_t>(i)]->ID == frameID) return i;
    return -1;
}

int TID3v2Frames::FrameTypeCount(const TFrameID& frameID) const {
    int count = 0;
    for (const auto& frame : Frames) count += frame->ID == frameID ? 1 : 0;
    return count;
}

int TID3v2Frames::CoverArtCount() const { return FrameTypeCount(kPictureFrameID); }

int TID3v2Frames::GetFrameIndexOfCoverArtIndex(int coverArtIndex) const {
    if (coverArtIndex < 0) return -1;
    for (int i = 0; i < FrameCount(); ++i)
        if (Frames[static_cast<size_t>(i)]->ID == kPictureFrameID && coverArtIndex-- == 0) return i;
    return -1;
}

TID3v2Frame* TID3v2Frames::Frame(int frameIndex) const {
    if (frameIndex < 0 || frameIndex >= FrameCount()) return nullptr;
    return Frames[static_cast<size_t>(frameIndex)].get();
}

bool TID3v2Frames::DeleteFrame(int frameIndex) {
    if (!Frame(frameIndex)) return false;
    Frames.erase(Frames.begin() + frameIndex);
    return true;
}

// A missing ID gives -1 from FrameExists, which makes DeleteFrame return false.
bool TID3v2Frames::DeleteFrame(const TFrameID& frameID) { return DeleteFrame(FrameExists(frameID)); }

void TID3v2Frames::DeleteAllCoverArts() {
    std::erase_if(Frames, [](const auto& frame) { return frame->ID == kPictureFrameID; });
}

TID3v2FrameErrors TID3v2Frames::CheckValidFrame(int frameIndex) const {
    TID3v2FrameErrors errors;
    const TID3v2Frame* frame = Frame(frameIndex);
    if (!frame) return errors;
    const uint8_t version = Root->MajorVersion;
    const uint32_t limit = version == 2 ? 0x00FFFFFF : 0x0FFFFFFF;
    if (!frame->ID.IsValid(version)) errors.set(id3v2feInvalidFrameID);
    // An encoding byte above UTF-8 marks a text frame as invalid; empty data is reported only as
    // no content.
    if (frame->ID.Bytes[0] == 'T' && !frame->Data().empty() && frame->Data()[0] > id3v2enc::kUtf8)
        errors.set(id3v2feInvalidTextEncoding);
    if ((version == 3 && (frame->Flags & 0x1F1F)) || (version == 4 && (frame->Flags & 0x8FB0)))
        errors.set(id3v2feInvalidFlags);
    if (frame->Data().empty()) errors.set(id3v2feNoContent);
    if (frame->Data().size() > limit) errors.set(id3v2feContentToLarge);
    if (frame->Size > limit) errors.set(id3v2feSizeSpecifiedToLarge);
    return errors;
}

int TID3v2Frames::FindCustomFrame(const TFrameID& frameID, const std::u16string& description) const {
    for (int i = 0; i < FrameCount(); ++i) {
        const TID3v2Frame& frame = *Frames[static_cast<size_t>(i)];
        if (!(frame.ID == frameID) || frame.Data().empty()) continue;
        TByteReader reader(frame.Data());
        TID3v2TextReader text(reader, ReadEncodingByte(reader));
        // The encoding byte is read first; the first field must then equal description exactly.
        if (text.ReadField() == description) return i;
    }
    return -1;
}

std::vector<uint8_t> TID3v2Frames::GetBytes(int frameIndex) const {
    const TID3v2Frame* frame = Frame(frameIndex);
    // Returns a copy of the data.
    return frame ? frame->Data() : std::vector<uint8_t>();
}

}  // namespace velmora
