// TOpusTag: options, pictures and binary items.
#include "tags/vorbis/oggtag/OpusTag.h"

#include "tags/core/Base64.h"
#include "tags/core/TagItem.h"

namespace velmora {

namespace {

// Base64 text as raw ASCII bytes, the form in which item values are held.
std::vector<uint8_t> Base64Bytes(const std::vector<uint8_t>& data) {
    std::string text = Base64Encode(data);
    return {text.begin(), text.end()};
}

// Lowers only A to Z, so "IMAGE/PNG" becomes "image/png" and non-ASCII letters stay as they are.
std::u16string AsciiLowerCase(const std::u16string& text) {
    std::u16string lowered = text;
    for (char16_t& c : lowered)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    return lowered;
}

// A picture item's value: the picture structure with its MIME type lower-cased, then
// base64-encoded.
std::vector<uint8_t> PictureItemValue(const uint8_t* picture, size_t size, const TOpusVorbisCoverArtInfo& info) {
    TOpusVorbisCoverArtInfo lowered = info;
    lowered.MIMEType = AsciiLowerCase(info.MIMEType);
    return Base64Bytes(BuildPictureStructure(lowered, picture, size));
}

}  // namespace

// One shared static set; each tag copies it when constructed, so a later change affects only tags
// made afterwards.
TOpusTag::TDefaults& TOpusTag::Defaults() {
    static TDefaults defaults;
    return defaults;
}

TOpusTag::TOpusTag()
    : WritePadding(Defaults().WritePadding),
      PaddingSizeToWrite(Defaults().PaddingSizeToWrite),
      ParsePlayTime(Defaults().ParsePlayTime),
      PreserveFileDateTime(Defaults().PreserveFileDateTime) {}

// Resets content and file state but leaves the options (padding, play time, file date) as they
// are.
void TOpusTag::Clear() {
    DeleteAllFrames();
    ClearVendor();
    FileName.clear();
    Loaded = false;
    Format = ofUnknown;
    Info = TFileInfo();
    HiddenCoverArtCount = 0;
    Merged = TMergedState();
}

// Copies the items, vendor, name, format and Loaded; Info and the picture bookkeeping keep the
// values Clear gave, and the options stay as they were.
void TOpusTag::Assign(const TOpusTag& source) {
    Clear();
    FileName = source.FileName;
    Format = source.Format;
    Loaded = source.Loaded;
    VendorString = source.VendorString;
    for (const auto& item : source.Frames) AddFrame(item->Name)->Assign(*item);
}

int TOpusTag::CoverArtCount() const {
    int count = 0;
    for (const auto& item : Frames)
        if (item->IsCoverArt()) ++count;
    return count;
}

// Counts coverArtIndex down at each picture item; items [text, picture, text, picture] with index
// 1 give 3. A negative or too large index gives -1.
int TOpusTag::GetFrameIndexOfCoverArtIndex(int coverArtIndex) const {
    for (int i = 0; i < Count(); ++i)
        if (Frames[static_cast<size_t>(i)]->IsCoverArt() && coverArtIndex-- == 0) return i;
    return -1;
}

// Returns Count() - 1, the position of the last item.
int TOpusTag::AddCoverArtFrame(const uint8_t* picture, size_t size, const TOpusVorbisCoverArtInfo& info) {
    TVorbisComment* item = AddFrame(u"METADATA_BLOCK_PICTURE");
    item->Value = PictureItemValue(picture, size, info);
    item->Format = otffCoverArt;
    return Count() - 1;
}

// Replaces only the value; the item's name and format stay.
bool TOpusTag::SetCoverArtFrame(int index, const uint8_t* picture, size_t size, const TOpusVorbisCoverArtInfo& info) {
    int at = GetFrameIndexOfCoverArtIndex(index);
    if (at < 0) return false;
    TVorbisComment& item = *Frames[static_cast<size_t>(at)];
    item.Value = PictureItemValue(picture, size, info);
    return true;
}

bool DecodePictureItem(const TVorbisComment& item, std::vector<uint8_t>& picture, TOpusVorbisCoverArtInfo& info) {
    if (!item.IsCoverArt()) return false;
    std::vector<uint8_t> data = Base64Decode(item.Value);
    info = TOpusVorbisCoverArtInfo();
    if (SameText(item.Name, u"COVERART")) {
        // The legacy item holds the image alone.
        picture = std::move(data);
        info.MIMEType = MIMETypeFromSignature(picture.data(), picture.size());
    } else {
        if (!ReadPictureStructure(data.data(), data.size(), info)) return false;
        // The image is the structure's tail: keep the decoded bytes, without their head.
        const size_t head = static_cast<size_t>(info.PictureData - data.data());
        data.erase(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(head));
        data.resize(info.SizeOfPictureData);
        picture = std::move(data);
    }
    // Repoints to picture's own buffer, since any earlier pointer pointed into data before it was
    // trimmed and moved.
    info.PictureData = picture.data();
    info.SizeOfPictureData = static_cast<uint32_t>(picture.size());
    return true;
}

bool TOpusTag::GetCoverArtFromFrame(int index, std::vector<uint8_t>& picture, TOpusVorbisCoverArtInfo& info) const {
    int at = GetFrameIndexOfCoverArtIndex(index);
    return at >= 0 && DecodePictureItem(*Frames[static_cast<size_t>(at)], picture, info);
}

// Deletes from the back so the indices not yet checked keep their meaning.
void TOpusTag::DeleteAllCoverArts() {
    for (int i = Count() - 1; i >= 0; --i)
        if (Frames[static_cast<size_t>(i)]->IsCoverArt()) DeleteFrame(i);
}

int TOpusTag::AddBinaryFrame(const std::u16string& name, const std::vector<uint8_t>& data) {
    TVorbisComment* item = AddFrame(name);
    item->Value = Base64Bytes(data);
    item->Format = otffBinary;
    return Count() - 1;
}

// Any item in range, picture or not, is overwritten and retyped as binary.
bool TOpusTag::SetBinaryFrame(int index, const std::vector<uint8_t>& data) {
    if (index < 0 || index >= Count()) return false;
    TVorbisComment& item = *Frames[static_cast<size_t>(index)];
    item.Value = Base64Bytes(data);
    item.Format = otffBinary;
    return true;
}

// An index out of range gives an empty vector.
std::vector<uint8_t> TOpusTag::ReadBinaryFrame(int index) const {
    if (index < 0 || index >= Count()) return {};
    return Base64Decode(Frames[static_cast<size_t>(index)]->Value);
}

// Each item counts 4 bytes for its length field plus its own size.
int64_t TOpusTag::CalculateTotalFramesSize() const {
    int64_t size = 0;
    for (const auto& item : Frames) size += 4 + item->CalculateTotalFrameSize();
    return size;
}

// Adds the vendor's UTF-8 length and a fixed 16 bytes to the items' total.
int64_t TOpusTag::CalculateTagSize() const {
    return CalculateTotalFramesSize() + static_cast<int64_t>(Utf16ToUtf8(VendorString).size()) + 16;
}

// Follows the stream Load took the attributes from; a Theora-only file or no audio stream gives 0.
uint32_t TOpusTag::Channels() const {
    switch (Info.AudioFormat) {
    case ofOpus: return Info.OpusParameters.ChannelCount;
    case ofVorbis: return Info.VorbisParameters.ChannelMode;
    default: return 0;
    }
}

// Opus always decodes at 48 kHz; its header's rate only records the input's.
uint32_t TOpusTag::SampleRate() const {
    switch (Info.AudioFormat) {
    case ofOpus: return 48000;
    case ofVorbis: return Info.VorbisParameters.SampleRate;
    default: return 0;
    }
}

}  // namespace velmora
