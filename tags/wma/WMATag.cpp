/*
 * Holds a WMA file's attributes as an ordered list of frames owned by the tag, together with codec
 * and stream facts. The name-based accessors act on the first matching frame, create one when
 * writing to a name that is missing, and leave value conversion to the frame's text, integer and
 * list methods. Picture methods take frame indexes, not picture indexes. They parse and build the
 * payloads of binary picture frames, and GetFrameIndexOfCoverArtIndex converts a picture's
 * position to its frame index.
 */
#include "tags/wma/WMATag.h"

#include <cmath>

#include "tags/wma/WMAText.h"

namespace velmora {

// A function-local static shared by every tag and created on first use. The constructor copies its
// values, so changing it affects only tags constructed afterwards.
TWMATag::TDefaults& TWMATag::Defaults() {
    static TDefaults defaults;
    return defaults;
}

TWMATag::TWMATag()
    : NormalizeRatingTo255(Defaults().NormalizeRatingTo255), PreserveFileDateTime(Defaults().PreserveFileDateTime) {}

// Resets file and frame data to an empty state, but leaves the two option flags as they are.
void TWMATag::Clear() {
    FileName.clear();
    Loaded = false;
    HeaderAtStart = false;
    FileSize = 0;
    Frames.clear();
    CodecInfo.clear();
    CodecDescription.clear();
    Channels = SamplesPerSec = BitsPerSample = 0;
    OtherAttributes.clear();
}

bool TWMATag::Assign(const TWMATag& source) {
    // Without this guard, Clear would empty the source before it was copied.
    if (&source == this) return true;
    Clear();
    FileName = source.FileName;
    Loaded = source.Loaded;
    FileSize = source.FileSize;
    // Each frame is recreated as a new frame owned by this tag, then its content is copied, so the
    // copy shares no frame objects with the source.
    for (const auto& frame : source.Frames) AddFrame(frame->Name)->Assign(*frame);
    CodecInfo = source.CodecInfo;
    CodecDescription = source.CodecDescription;
    Channels = source.Channels;
    SamplesPerSec = source.SamplesPerSec;
    BitsPerSample = source.BitsPerSample;
    OtherAttributes = source.OtherAttributes;
    return true;
}

TWMATagFrame* TWMATag::AddFrame(const std::u16string& name) {
    // New frames always go to the end. The returned pointer stays valid while the vector grows,
    // because only the owning pointers move.
    Frames.push_back(std::make_unique<TWMATagFrame>(this));
    Frames.back()->Name = name;
    return Frames.back().get();
}

// Returns the index of the first frame whose name matches under SameText, or -1 if none does.
// FindFrame below compares with SameWMAName instead, so the two lookups can disagree.
int TWMATag::FrameExists(const std::u16string& name) const {
    for (size_t i = 0; i < Frames.size(); ++i)
        if (SameText(Frames[i]->Name, name)) return static_cast<int>(i);
    return -1;
}

TWMATagFrame* TWMATag::FindFrame(const std::u16string& name) const {
    for (const auto& frame : Frames)
        if (SameWMAName(frame->Name, name)) return frame.get();
    return nullptr;
}

std::u16string TWMATag::GetText(const std::u16string& name) const {
    const TWMATagFrame* frame = FindFrame(name);
    return frame ? frame->GetText() : std::u16string();
}

// An empty text means removal of the first matching frame. If no frame matches, there is nothing
// to do.
void TWMATag::SetText(const std::u16string& name, const std::u16string& text) {
    TWMATagFrame* frame = FindFrame(name);
    if (text.empty()) {
        if (frame) frame->Delete();
        return;
    }
    if (frame == nullptr) frame = AddFrame(name);
    frame->SetText(text);
}

uint64_t TWMATag::GetInteger(const std::u16string& name) const {
    const TWMATagFrame* frame = FindFrame(name);
    // A missing frame reads as 0, which cannot be told apart from a stored zero.
    return frame ? frame->GetInteger() : 0;
}

bool TWMATag::SetInteger(const std::u16string& name, uint64_t value, TWMTAttrDataType format) {
    TWMATagFrame* frame = FindFrame(name);
    // The frame is created before the write, and the result is whatever the frame's own SetInteger
    // reports.
    if (frame == nullptr) frame = AddFrame(name);
    return frame->SetInteger(value, format);
}

bool TWMATag::GetList(const std::u16string& name, TStringList& list) const {
    const TWMATagFrame* frame = FindFrame(name);
    return frame != nullptr && frame->GetList(list);
}

void TWMATag::SetList(const std::u16string& name, const TStringList& list) {
    TWMATagFrame* frame = FindFrame(name);
    if (frame == nullptr) frame = AddFrame(name);
    frame->SetList(list);
}

bool TWMATag::DeleteFrame(int index) {
    // Erasing shifts every later frame down by one index, so loops that delete must walk backward,
    // as DeleteAllCoverArts does.
    if (index < 0 || index >= Count()) return false;
    Frames.erase(Frames.begin() + index);
    return true;
}

// An absent name gives -1, which DeleteFrame rejects, so the result is false.
bool TWMATag::DeleteFrameByName(const std::u16string& name) { return DeleteFrame(FrameExists(name)); }

void TWMATag::DeleteAllFrames() { Frames.clear(); }

// Pictures

int TWMATag::CoverArtCount() const {
    int count = 0;
    for (const auto& frame : Frames)
        if (frame->IsCoverArt()) ++count;
    return count;
}

int TWMATag::GetFrameIndexOfCoverArtIndex(int coverArtIndex) const {
    int seen = 0;
    for (size_t i = 0; i < Frames.size(); ++i)
        if (Frames[i]->IsCoverArt() && seen++ == coverArtIndex) return static_cast<int>(i);
    return -1;
}

bool TWMATag::GetCoverArtFromFrame(int index, TStream& pictureStream, std::u16string& mimeType, uint8_t& pictureType,
                                   std::u16string& description) const {
    // Only binary frames can hold a parsed picture. Any other format is refused before parsing.
    if (index < 0 || index >= Count() || Frames[static_cast<size_t>(index)]->Format != WMT_TYPE_BINARY) return false;
    std::optional<TWMPicture> picture = ParseFramePicture(Frames[static_cast<size_t>(index)]->Stream);
    if (!picture) return false;
    try {
        // The target stream is truncated before the image bytes are written and is left at
        // position 0. The text outputs are assigned only after the write succeeds.
        pictureStream.SetSize(0);
        pictureStream.SetPosition(0);
        pictureStream.WriteBuffer(picture->Data.data(), static_cast<int64_t>(picture->Data.size()));
        pictureStream.SetPosition(0);
    } catch (const std::exception&) {
        return false;
    }
    mimeType = picture->MIMEType;
    pictureType = picture->PictureType;
    description = picture->Description;
    return true;
}

bool TWMATag::GetCoverArtInfo(int index, std::u16string& mimeType, uint8_t& pictureType, std::u16string& description,
                              uint32_t& coverArtSize) const {
    if (index < 0 || index >= Count() || Frames[static_cast<size_t>(index)]->Format != WMT_TYPE_BINARY) return false;
    std::optional<TWMPicture> picture = ParseFramePicture(Frames[static_cast<size_t>(index)]->Stream);
    if (!picture) return false;
    mimeType = picture->MIMEType;
    pictureType = picture->PictureType;
    description = picture->Description;
    // Reports the image size without copying the image bytes.
    coverArtSize = static_cast<uint32_t>(picture->Data.size());
    return true;
}

bool TWMATag::SetCoverArtFrame(int index, TStream& pictureStream, const std::u16string& mimeType, uint8_t pictureType,
                               const std::u16string& description) {
    if (index < 0 || index >= Count()) return false;
    TWMPicture picture;
    picture.PictureType = pictureType;
    picture.MIMEType = mimeType;
    picture.Description = description;
    try {
        // The whole source stream is read from its start, regardless of its current position. If
        // reading fails, the frame stays unchanged.
        pictureStream.SetPosition(0);
        picture.Data = pictureStream.ReadBytes(pictureStream.GetSize());
    } catch (const std::exception&) {
        return false;
    }
    TWMATagFrame& frame = *Frames[static_cast<size_t>(index)];
    // Replaces the payload and forces binary format, but keeps the frame's name.
    frame.Stream = BuildFramePicture(picture);
    frame.Format = WMT_TYPE_BINARY;
    return true;
}

int TWMATag::AddCoverArtFrame(TStream& pictureStream, const std::u16string& mimeType, uint8_t pictureType,
                              const std::u16string& description) {
    AddFrame(u"WM/Picture");
    const int index = Count() - 1;
    // If filling fails, the frame just appended is removed, so no empty picture frame stays
    // behind. The result is -1 in that case, else the new frame's index.
    if (!SetCoverArtFrame(index, pictureStream, mimeType, pictureType, description)) {
        DeleteFrame(index);
        return -1;
    }
    return index;
}

bool TWMATag::ValidatePictureFrame(int index) {
    // The frame layout carries no addresses here, so a picture that reads is
    // already in the form written.
    if (index < 0 || index >= Count()) return false;
    return ParseFramePicture(Frames[static_cast<size_t>(index)]->Stream).has_value();
}

void TWMATag::DeleteAllCoverArts() {
    // Walking backward keeps the erase from skipping the frame that moves into the freed index.
    for (int i = Count() - 1; i >= 0; --i)
        if (Frames[static_cast<size_t>(i)]->IsCoverArt()) DeleteFrame(i);
}

int64_t TWMATag::CalculateTagSize() const {
    int64_t size = 0;
    for (const auto& frame : Frames)
        size += static_cast<int64_t>(frame->Stream.size()) + 2 * static_cast<int64_t>(frame->Name.size()) + 7;
    return size;
}

// Truncating integer division of the stored value: 1,234,567,890 gives 123,456. A missing
// attribute gives 0.
uint64_t TWMATag::Duration() const { return GetInteger(u"Duration") / 10000; }

uint32_t TWMATag::BitRate() const {
    // Rounds to the nearest whole unit, with halves going away from zero: 128,500 gives 129, and
    // 127,499 gives 127.
    return static_cast<uint32_t>(std::llround(static_cast<double>(GetInteger(u"Bitrate")) / 1000.0));
}

}  // namespace velmora
