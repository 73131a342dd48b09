/*
 * Holds the fields of one ID3v1 trailer and the Lyrics3 frames in front of it, and moves them
 * between the tag and a file, a stream or a 128-byte memory block. Each load starts with Clear, so
 * a failed load leaves an empty tag; a successful one decodes the last 128 bytes and, when the
 * stream is longer, the Lyrics3 block. Saving finds the cut point where the old tail begins and
 * hands the rebuilt tail to ReplaceTail, while removal only truncates. The tag owns its frames
 * through unique_ptr, and each frame points back to it for Index.
 */
#include "tags/id3v1/ID3v1Tag.h"

#include <cstring>

#include "tags/core/FileUtil.h"
#include "tags/id3v1/TrailingTags.h"

namespace velmora {

using namespace id3v1tail;

// Found by pointer identity in the parent's list, so the result is -1 for a frame without a parent
// or no longer in the list; the cost grows with the number of frames.
int TID3LyricsFrame::Index() const {
    if (Parent == nullptr) return -1;
    const auto& frames = Parent->LyricsFrames;
    for (size_t i = 0; i < frames.size(); ++i)
        if (frames[i].get() == this) return static_cast<int>(i);
    return -1;
}

// Shared by all tags: a change reaches only tags constructed afterwards, since the constructor
// copies the options.
TID3v1Tag::TDefaults& TID3v1Tag::Defaults() {
    static TDefaults defaults;
    return defaults;
}

TID3v1Tag::TID3v1Tag()
    : TrimText(Defaults().TrimText),
      TreatUnknownGenresAsOther(Defaults().TreatUnknownGenresAsOther),
      ReturnANSIText(Defaults().ReturnANSIText),
      SetANSIText(Defaults().SetANSIText),
      PreserveFileDateTime(Defaults().PreserveFileDateTime) {
    Clear();
}

void TID3v1Tag::Clear() {
    SourceFileName.clear();
    Title.clear();
    Artist.clear();
    Album.clear();
    Year.clear();
    Comment.clear();
    Genre.clear();
    TrackString.clear();
    Loaded = false;
    Revision1 = false;
    Track = 0;
    LyricsFrames.clear();
    FLyricsTagSize = 0;
    FFileSize = 0;
}

// Frames are copied deeply, and each new one is owned by and points to this tag, so Index on a
// copy searches this list; TrackString and the two sizes stay as Clear left them.
bool TID3v1Tag::Assign(const TID3v1Tag& source) {
    if (&source == this) return true;
    Clear();
    SourceFileName = source.SourceFileName;
    Loaded = source.Loaded;
    Revision1 = source.Revision1;
    Title = source.Title;
    Artist = source.Artist;
    Album = source.Album;
    Year = source.Year;
    Comment = source.Comment;
    Track = source.Track;
    Genre = source.Genre;
    for (const auto& frame : source.LyricsFrames) {
        auto copy = std::make_unique<TID3LyricsFrame>(this, frame->ID);
        copy->Data = frame->Data;
        copy->LoadedID = frame->LoadedID;
        copy->LoadedData = frame->LoadedData;
        copy->LoadedIDBytes = frame->LoadedIDBytes;
        copy->LoadedDataBytes = frame->LoadedDataBytes;
        copy->FromFile = frame->FromFile;
        LyricsFrames.push_back(std::move(copy));
    }
    LyricsHasTimeStamp = source.LyricsHasTimeStamp;
    InhibitTracksForRandomSelection = source.InhibitTracksForRandomSelection;
    return true;
}

// Lyrics3 fields.

TID3LyricsFrame* TID3v1Tag::AddLyricsFrame(const std::u16string& id) {
    // No check is made for an existing ID: duplicates are possible, and FindLyricsFrame then
    // returns the first.
    LyricsFrames.push_back(std::make_unique<TID3LyricsFrame>(this, id));
    return LyricsFrames.back().get();
}

TID3LyricsFrame* TID3v1Tag::FindLyricsFrame(const std::u16string& id) const {
    for (const auto& frame : LyricsFrames)
        if (frame->ID == id) return frame.get();
    return nullptr;
}

TID3LyricsFrame* TID3v1Tag::SetLyricsFrame(const std::u16string& id, const std::u16string& value) {
    TID3LyricsFrame* frame = FindLyricsFrame(id);
    if (frame == nullptr) frame = AddLyricsFrame(id);
    frame->Data = value;
    return frame;
}

bool TID3v1Tag::DeleteLyricsFrame(int index) {
    if (index < 0 || index >= static_cast<int>(LyricsFrames.size())) return false;
    LyricsFrames.erase(LyricsFrames.begin() + index);
    return true;
}

int TID3v1Tag::DeleteLyricsFrame(const std::u16string& id) {
    TID3LyricsFrame* frame = FindLyricsFrame(id);
    // Only the first frame with the ID is removed, so the result is 0 or 1.
    return frame != nullptr && DeleteLyricsFrame(frame->Index()) ? 1 : 0;
}

std::u16string TID3v1Tag::GetLyrics() const {
    // Searched from the end, so with two LYR frames the last is returned, while SetLyrics edits
    // the first.
    for (auto it = LyricsFrames.rbegin(); it != LyricsFrames.rend(); ++it)
        if ((*it)->ID == u"LYR") return (*it)->Data;
    return {};
}

// Empty text removes the first LYR frame instead of storing an empty one, and adds nothing when
// none exists.
void TID3v1Tag::SetLyrics(const std::u16string& text) {
    TID3LyricsFrame* frame = FindLyricsFrame(u"LYR");
    if (frame == nullptr) {
        if (!text.empty()) AddLyricsFrame(u"LYR")->Data = text;
    } else if (text.empty()) {
        DeleteLyricsFrame(frame->Index());
    } else {
        frame->Data = text;
    }
}

// Loading.

int TID3v1Tag::LoadFromFile(const std::string& fileName) {
    Clear();
    // A missing file is kCannotOpen, but an open that throws is reported as kNoTag.
    if (!FileExists(fileName)) return id3v1result::kCannotOpen;
    try {
        TFileStream file(fileName, TFileMode::Read);
        return LoadFromFile(fileName, file);
    } catch (const std::exception&) {
        return id3v1result::kNoTag;
    }
}

int TID3v1Tag::LoadFromFile(const std::string& fileName, TStream& file) {
    int result = LoadFromStream(file);
    if (result == id3v1result::kSuccess) SourceFileName = fileName;
    return result;
}

int TID3v1Tag::LoadFromStream(TStream& stream) {
    Clear();
    try {
        FFileSize = stream.GetSize();
        // A stream shorter than a trailer is read from its start, the rest taken as zero.
        std::vector<uint8_t> trailer = ReadAt(stream, FFileSize - kTrailerSize, kTrailerSize);
        trailer.resize(kTrailerSize, 0);
        if (!IsTrailer(trailer.data())) return id3v1result::kNoTag;
        DecodeTrailer(trailer.data());
        // A Lyrics3 block can only stand in front of the trailer, so a stream of exactly 128 bytes
        // has none to look for; a damaged block leaves the trailer loaded all the same.
        if (FFileSize > kTrailerSize) LoadLyricsTag(stream);
        Loaded = true;
        return id3v1result::kSuccess;
    } catch (const std::exception&) {
        // The trailer may be half decoded when a read throws, so it is cleared again.
        Clear();
        return id3v1result::kReadError;
    }
}

int TID3v1Tag::LoadFromMemory(const void* address) {
    Clear();
    if (address == nullptr) return id3v1result::kNoTag;
    // Exactly 128 bytes are copied, so the stream is a bare trailer and no Lyrics3 block is read.
    TMemoryStream stream(std::vector<uint8_t>(static_cast<const uint8_t*>(address),
                                              static_cast<const uint8_t*>(address) + kTrailerSize));
    return LoadFromStream(stream);
}

// Saving. The new end of the file (Lyrics3 block and trailer) is built in
// memory before anything is written, and written at the cut point before the
// file is shortened, so a failure can never cost the audio in front of it.

int TID3v1Tag::SaveToStream(TStream& stream, bool writeLyricsTag) {
    // The offset where the replaced tail begins; without an old trailer it is the end of the
    // stream, so the new tail is appended.
    int64_t cut = 0;
    try {
        const int64_t size = stream.GetSize();
        // Only a full 128 bytes ending the stream count as an old trailer.
        cut = EndsWithTrailer(stream) ? size - kTrailerSize : size;
        if (writeLyricsTag) {
            // An old block in front of the trailer (or ending the stream) is replaced;
            // without Lyrics3 fields it stays untouched in front of the new trailer.
            if (std::optional<int64_t> block = FindLyrics3Block(stream, cut)) cut = *block;
        }
    } catch (const std::exception&) {
        return id3v1result::kReadError;
    }
    // Failures while locating the cut are read errors, and those while building or writing are
    // write errors.
    try {
        std::vector<uint8_t> tail;
        // The Lyrics3 block goes first so that the trailer ends the stream.
        if (writeLyricsTag) tail = BuildLyricsBlock();
        std::vector<uint8_t> trailer = BuildTrailer();
        tail.insert(tail.end(), trailer.begin(), trailer.end());
        ReplaceTail(stream, cut, tail);
        return id3v1result::kSuccess;
    } catch (const std::exception&) {
        return id3v1result::kWriteError;
    }
}

int TID3v1Tag::SaveToFile(const std::string& fileName, bool writeLyricsTag) {
    // Declared before the stream, so the stream is destroyed, and the file closed, before this
    // object.
    TPreservedFileTime keepTime(fileName, PreserveFileDateTime);
    const bool exists = FileExists(fileName);
    if (exists && !MakeWritable(fileName)) return id3v1result::kReadOnly;
    std::unique_ptr<TFileStream> file;
    try {
        // A missing file is created; its stream is empty, so the cut is 0 and the tail becomes the
        // whole file.
        file = std::make_unique<TFileStream>(fileName, exists ? TFileMode::ReadWrite : TFileMode::Create);
    } catch (const std::exception&) {
        return id3v1result::kCannotOpen;
    }
    int result = SaveToStream(*file, writeLyricsTag);
    if (result == id3v1result::kSuccess) SourceFileName = fileName;
    return result;
}

// Removal.

int ID3v1RemoveFromStream(TStream& stream) {
    try {
        // Without a full trailer at the end nothing is cut, even when a Lyrics3 block ends the
        // stream; every exception also reports kNoTag.
        if (!EndsWithTrailer(stream)) return id3v1result::kNoTag;
        int64_t cut = stream.GetSize() - kTrailerSize;
        // A Lyrics3 block goes with the trailer. When its start cannot be found
        // only the trailer is stripped: guessing further could cut into audio.
        if (std::optional<int64_t> block = FindLyrics3Block(stream, cut)) cut = *block;
        stream.SetSize(cut);
        return id3v1result::kSuccess;
    } catch (const std::exception&) {
        return id3v1result::kNoTag;
    }
}

int ID3v1RemoveFromFile(const std::string& fileName, bool preserveFileDateTime) {
    if (!FileExists(fileName)) return id3v1result::kNoTag;
    TPreservedFileTime keepTime(fileName, preserveFileDateTime);
    if (!MakeWritable(fileName)) return id3v1result::kReadOnly;
    std::unique_ptr<TFileStream> file;
    try {
        file = std::make_unique<TFileStream>(fileName, TFileMode::ReadWrite);
    } catch (const std::exception&) {
        return id3v1result::kCannotOpen;
    }
    return ID3v1RemoveFromStream(*file);
}

}  // namespace velmora
