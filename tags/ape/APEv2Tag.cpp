// The APEv2 object's item list: adding, finding, deleting, pictures, sizes.
#include "tags/ape/APEv2Tag.h"

#include "tags/ape/APEv2Layout.h"
#include "tags/core/ByteReader.h"

namespace velmora {

TAPEv2Tag::TDefaults& TAPEv2Tag::Defaults() {
    // One function-local instance is shared by every tag. The constructor copies its two settings,
    // so a later change affects only tags made afterwards.
    static TDefaults defaults;
    return defaults;
}

TAPEv2Tag::TAPEv2Tag()
    : UpperCaseFieldNamesToWrite(Defaults().UpperCaseFieldNamesToWrite),
      PreserveFileDateTime(Defaults().PreserveFileDateTime) {
    Clear();
}

void TAPEv2Tag::Clear() {
    DeleteAllFrames();
    FileName.clear();
    Loaded = false;
    Version = Flags = Size = 0;
    FFileSize = 0;
    FTrailingTagsSize = 0;
}

bool TAPEv2Tag::Assign(const TAPEv2Tag& source) {
    // Without this check, Clear would empty the source before it is copied.
    if (&source == this) return true;
    try {
        Clear();
        FileName = source.FileName;
        Loaded = source.Loaded;
        Version = source.Version;
        Flags = source.Flags;
        Size = source.Size;
        FFileSize = source.FFileSize;
        FTrailingTagsSize = source.FTrailingTagsSize;
        // Every item is copied as it is, several values and unmapped items included.
        for (const auto& frame : source.Frames) AddFrame(frame->Name)->Assign(frame.get());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TAPEv2Tag::ReSetAlreadyParsedState() {
    for (auto& frame : Frames) frame->AlreadyParsed = false;
}

TAPEv2Frame* TAPEv2Tag::AddFrame(const std::u16string& name) {
    // Capacity grows in steps of 256 ahead of push_back.
    if (Frames.size() == Frames.capacity()) Frames.reserve(Frames.size() + 256);
    Frames.push_back(std::make_unique<TAPEv2Frame>(this, name));
    return Frames.back().get();
}

bool TAPEv2Tag::DeleteFrame(int index) {
    // An index out of range returns false and removes nothing. Otherwise every later frame moves
    // down one place, so indices held by callers change.
    if (index < 0 || index >= Count()) return false;
    Frames.erase(Frames.begin() + index);
    return true;
}

void TAPEv2Tag::DeleteAllFrames() {
    Frames.clear();
    // The storage is released, then 256 slots are reserved again.
    Frames.shrink_to_fit();
    Frames.reserve(256);
}

int TAPEv2Tag::FrameExists(const std::u16string& name) const {
    // The name is compared exactly here, with case, unlike FrameTypeCount and FirstFrame, which
    // use SameText.
    for (int i = 0; i < Count(); ++i)
        if (Frames[static_cast<size_t>(i)]->Name == name) return i;
    return -1;
}

int TAPEv2Tag::FrameTypeCount(const std::u16string& name) const {
    int count = 0;
    for (const auto& frame : Frames)
        if (SameText(frame->Name, name)) ++count;
    return count;
}

int TAPEv2Tag::AddTextFrame(const std::u16string& name, const std::u16string& text) {
    AddFrame(name)->SetText(text);
    // The new frame is always the last one, so its index is Count() - 1.
    return Count() - 1;
}

int TAPEv2Tag::AddBinaryFrame(const std::u16string& name, TStream& data, int64_t dataSize) {
    // The bytes are read from the current position, and the position is restored so the caller's
    // stream is left where it was.
    const int64_t position = data.Position();
    std::vector<uint8_t> bytes = data.ReadBytes(dataSize);
    data.SetPosition(position);
    TAPEv2Frame* frame = AddFrame(name);
    frame->SetValue(std::move(bytes));
    frame->Format = ffBinary;
    return Count() - 1;
}

TAPEv2Frame* TAPEv2Tag::FirstFrame(const std::u16string& name) const {
    for (const auto& frame : Frames)
        if (SameText(frame->Name, name)) return frame.get();
    return nullptr;
}

void TAPEv2Tag::SetText(const std::u16string& name, const std::u16string& text) {
    TAPEv2Frame* frame = FirstFrame(name);
    // Empty text deletes only the first frame of the name. Empty text with no such frame does
    // nothing.
    if (frame != nullptr && text.empty()) {
        DeleteFrame(frame->Index());
    } else if (frame != nullptr) {
        frame->SetText(text);
    } else if (!text.empty()) {
        AddTextFrame(name, text);
    }
}

void TAPEv2Tag::SetList(const std::u16string& name, const TStringList& list) {
    TAPEv2Frame* frame = FirstFrame(name);
    // A frame is created even for an empty list.
    if (frame == nullptr) frame = AddFrame(name);
    frame->SetList(list);
}

std::u16string TAPEv2Tag::GetText(const std::u16string& name) {
    TAPEv2Frame* frame = FirstFrame(name);
    // A binary frame reads as empty text.
    return frame != nullptr && frame->Format == ffText ? frame->GetText() : std::u16string();
}

bool TAPEv2Tag::GetList(const std::u16string& name, TStringList& list) {
    TAPEv2Frame* frame = FirstFrame(name);
    return frame != nullptr && frame->Format == ffText && frame->GetList(list);
}

bool TAPEv2Tag::DeleteFrameByName(const std::u16string& name) {
    TAPEv2Frame* frame = FirstFrame(name);
    return frame != nullptr && DeleteFrame(frame->Index());
}

void TAPEv2Tag::RemoveEmptyFrames() {
    // The loop runs backwards so deletions do not skip frames.
    for (int i = Count() - 1; i >= 0; --i)
        if (Frames[static_cast<size_t>(i)]->Value().empty()) DeleteFrame(i);
}

// Pictures.

int TAPEv2Tag::CoverArtCount() const {
    int count = 0;
    for (const auto& frame : Frames)
        if (frame->IsCoverArt()) ++count;
    return count;
}

void TAPEv2Tag::DeleteAllCoverArts() {
    for (int i = Count() - 1; i >= 0; --i)
        if (Frames[static_cast<size_t>(i)]->IsCoverArt()) DeleteFrame(i);
}

int TAPEv2Tag::GetFrameIndexOfCoverArtIndex(int coverArtIndex) const {
    int seen = 0;
    for (int i = 0; i < Count(); ++i) {
        if (!Frames[static_cast<size_t>(i)]->IsCoverArt()) continue;
        // The count is compared before it is incremented. With frames [text, cover, text, cover],
        // cover index 1 gives frame index 3.
        if (seen++ == coverArtIndex) return i;
    }
    return -1;
}

int TAPEv2Tag::AddCoverArtFrame(const std::u16string& name, TStream& picture, const std::u16string& description) {
    AddFrame(name)->SetCoverArt(picture, description);
    return Count() - 1;
}

bool TAPEv2Tag::SetCoverArtFrame(int index, TStream& picture, const std::u16string& description) {
    if (index < 0 || index >= Count()) return false;
    Frames[static_cast<size_t>(index)]->SetCoverArt(picture, description);
    return true;
}

bool TAPEv2Tag::GetCoverArtInfo(int index, TAPEv2PictureFormat& format, std::u16string& description) const {
    format = pfUnknown;
    description.clear();
    if (index < 0 || index >= Count()) return false;
    TAPEv2CoverArt cover;
    if (!Frames[static_cast<size_t>(index)]->GetCoverArt(cover)) return false;
    format = cover.Format;
    description = cover.Description;
    return true;
}

bool TAPEv2Tag::GetCoverArtFromFrame(int index, TStream& picture, TAPEv2PictureFormat& format,
                                     std::u16string& description) const {
    // The stream is emptied first, so a failed lookup leaves it empty.
    picture.SetSize(0);
    if (!GetCoverArtInfo(index, format, description)) return false;
    TAPEv2CoverArt cover;
    // The frame is read again for its data, since GetCoverArtInfo only returned the format and
    // description.
    Frames[static_cast<size_t>(index)]->GetCoverArt(cover);
    picture.WriteBuffer(cover.Data, static_cast<int64_t>(cover.Size));
    picture.SetPosition(0);
    return true;
}

// Sizes and the bytes written.

int64_t TAPEv2Tag::CalculateTotalFramesSize() const {
    int64_t total = 0;
    for (const auto& frame : Frames)
        total += static_cast<int64_t>(frame->KeyBytes(UpperCaseFieldNamesToWrite).size() + frame->Value().size()) + 9;
    return total;
}

// This counts the footer but not the header, matching the size field that Locate reads.
int64_t TAPEv2Tag::CalculateTagSize() const { return CalculateTotalFramesSize() + apev2layout::kFooterSize; }

std::vector<uint8_t> TAPEv2Tag::Render() const {
    std::vector<uint8_t> items;
    for (const auto& frame : Frames) {
        const std::string key = frame->KeyBytes(UpperCaseFieldNamesToWrite);
        PutU32LE(items, static_cast<uint32_t>(frame->Value().size()));
        PutU32LE(items, frame->FlagsToWrite());
        PutChars(items, key);
        items.push_back(0);
        items.insert(items.end(), frame->Value().begin(), frame->Value().end());
    }
    // The size written counts the items and footer but not the header, so Locate's TailStart -
    // Size lands on the first item.
    const auto tagSize = static_cast<uint32_t>(items.size() + apev2layout::kFooterSize);
    const auto count = static_cast<uint32_t>(Frames.size());
    // The header comes first, then the items, then the footer, and both blocks carry the same size
    // and count.
    std::vector<uint8_t> tag = apev2layout::HeaderOrFooter(tagSize, count, true);
    tag.insert(tag.end(), items.begin(), items.end());
    std::vector<uint8_t> footer = apev2layout::HeaderOrFooter(tagSize, count, false);
    tag.insert(tag.end(), footer.begin(), footer.end());
    return tag;
}

}  // namespace velmora
