// TFlacTag: options, loading, pictures, sizes and attributes.
#include "tags/vorbis/flac/FlacTag.h"

#include <cmath>
#include <memory>

#include "tags/core/ByteReader.h"
#include "tags/vorbis/comment/CommentBlock.h"
#include "tags/vorbis/flac/FlacLayout.h"

namespace velmora {

// A single function-local instance shared by all tags; the constructor reads it, so changing it
// affects only tags constructed afterwards.
TFlacTag::TDefaults& TFlacTag::Defaults() {
    static TDefaults defaults;
    return defaults;
}

TFlacTag::TFlacTag()
    : PaddingSizeToWrite(Defaults().PaddingSizeToWrite), PreserveFileDateTime(Defaults().PreserveFileDateTime) {}

// Resets everything a load fills in; PaddingSizeToWrite, PreserveFileDateTime and ForceReWrite are
// left as they are.
void TFlacTag::Clear() {
    DeleteAllFrames();
    ClearVendor();
    MetaBlocksCoverArts.clear();
    aMetaBlockOther.clear();
    FileName.clear();
    Loaded = false;
    StreamType = fstUnknown;
    HiddenCoverArtCount = 0;
    Merged = TMergedState();
    StreamStart = TStreamStart::Unread;
    FChannels = FSampleRate = FBitsPerSample = FBitrate = 0;
    FSamples = 0;
    FFileSize = FTagSize = FPadding = 0;
    FAudioOffset = -1;
    FExists = false;
}

// Copies only the file name, vendor, frames and picture blocks; other blocks, audio attributes and
// options are not copied. Each picture is parsed again by AddMetaDataCoverArt.
void TFlacTag::Assign(const TFlacTag& source) {
    Clear();
    FileName = source.FileName;
    VendorString = source.VendorString;
    for (const auto& item : source.Frames) AddFrame(item->Name)->Assign(*item);
    for (const auto& block : source.MetaBlocksCoverArts) AddMetaDataCoverArt(block->Data);
}

// b is the STREAMINFO body. With bytes 10 to 13 of 0A C4 42 F0, the sample rate is 0xAC44 = 44100,
// channels are ((0x42 >> 1) & 7) + 1 = 2, and bits per sample are (0 << 4 | 0xF) + 1 = 16.
void TFlacTag::ReadStreamInfo(const uint8_t* b) {
    // Body bytes 10 to 17: 20 bits of sample rate, 3 of channels - 1, 5 of bits - 1, 36 of samples.
    FSampleRate = uint32_t(b[10]) << 12 | uint32_t(b[11]) << 4 | b[12] >> 4;
    FChannels = ((b[12] >> 1) & 7) + 1;
    FBitsPerSample = ((b[12] & 1) << 4 | b[13] >> 4) + 1;
    FSamples = uint64_t(b[13] & 15) << 32 | uint64_t(b[14]) << 24 | uint64_t(b[15]) << 16 | uint64_t(b[16]) << 8 | b[17];
}

int TFlacTag::LoadFromFile(const std::string& fileName, bool buffered) {
    Clear();
    std::unique_ptr<TFileStream> file;
    try {
        file = std::make_unique<TFileStream>(fileName, TFileMode::Read);
    } catch (const EStreamError&) {
        return flacresult::kCannotOpen;
    }
    return LoadFromFile(fileName, *file, buffered);
}

// The stream is set back to position 0 before loading, so the stream's current position does not
// matter.
int TFlacTag::LoadFromFile(const std::string& fileName, TStream& file, bool buffered) {
    Clear();
    FileName = fileName;
    file.SetPosition(0);
    return LoadFromStream(file, buffered);
}

int TFlacTag::LoadFromStream(TStream& stream, bool) {
    // Clear empties FileName, so the name is saved and restored around it.
    const std::string fileName = FileName;
    Clear();
    FileName = fileName;
    try {
        TFlacLayout layout;
        const int result = ReadFlacLayout(stream, layout);
        // Start and file size are kept even when the layout read fails.
        StreamStart = layout.Start;
        FFileSize = layout.FileSize;
        if (result != flacresult::kSuccess && result != flacresult::kOnlyStreamInfo) return result;
        StreamType = layout.Type;
        // Only reached when the result is success or only-STREAMINFO, and on both paths the layout
        // holds at least the 34 bytes read here.
        ReadStreamInfo(layout.StreamInfo.data());
        FAudioOffset = layout.AudioOffset;
        bool commentsRead = false;
        for (TFlacBlock& block : layout.Blocks) {
            // Only the first VORBIS_COMMENT block is parsed; any later one is kept as an other
            // block.
            if (block.Type == fbtVorbisComment && !commentsRead) {
                commentsRead = true;
                FTagSize = static_cast<int64_t>(block.Body.size());
                TByteReader reader(block.Body);
                ReadCommentBlock(reader, *this, TCommentReader::Flac);
                FExists = !Frames.empty();
                continue;
            }
            // FPadding records the body size of the first padding block only, while every padding
            // block is also kept in aMetaBlockOther.
            if (block.Type == fbtPadding && FPadding == 0) FPadding = static_cast<int64_t>(block.Body.size());
            // The header is rebuilt from the type and body size, so the last-block flag is not
            // kept.
            uint8_t header[4] = {block.Type, static_cast<uint8_t>(block.Body.size() >> 16),
                                 static_cast<uint8_t>(block.Body.size() >> 8), static_cast<uint8_t>(block.Body.size())};
            // The body is moved into the held block and left empty in the layout.
            if (block.Type == fbtPicture)
                AddMetaDataCoverArt(std::move(block.Body));
            else
                AddMetaDataOther(header, std::move(block.Body));
        }
        // Kilobits per second of the bytes after the metadata: 4,000,000 bytes over 20 s gives
        // 4000 * 8 / 20 = 1600.
        if (FAudioOffset >= 0 && Playtime() > 0)
            FBitrate = static_cast<uint32_t>(std::nearbyint((FFileSize - FAudioOffset) / 1000.0 * 8 / Playtime()));
        // What was intact is held even when the metadata breaks off; such a
        // file is never written (its audio offset is unknown).
        Loaded = result == flacresult::kSuccess && (layout.Complete || commentsRead);
        return result;
    } catch (const std::exception&) {
        return flacresult::kUnexpected;
    }
}

int TFlacTag::AddMetaDataCoverArt(std::vector<uint8_t> body) {
    auto block = std::make_unique<TMetaData>();
    block->BlockType = fbtPicture;
    block->Data = std::move(body);
    block->MetaDataBlockHeader[0] = fbtPicture;
    // The parse result is ignored, so a malformed body is still appended. CoverArtInfo points into
    // Data, so Data must be parsed again whenever it is replaced.
    ReadPictureStructure(block->Data.data(), block->Data.size(), block->CoverArtInfo);
    MetaBlocksCoverArts.push_back(std::move(block));
    return CoverArtCount() - 1;
}

bool TFlacTag::GetCoverArtInfoPointer(int index, TFlacTagCoverArtInfo& info) const {
    if (index < 0 || index >= CoverArtCount()) return false;
    const TMetaData& block = *MetaBlocksCoverArts[static_cast<size_t>(index)];
    // The info is parsed again into the caller's copy; its picture pointer refers into the held
    // Data and is valid while the block stays unchanged.
    return ReadPictureStructure(block.Data.data(), block.Data.size(), info);
}

bool TFlacTag::GetCoverArt(int index, std::vector<uint8_t>& picture, TFlacTagCoverArtInfo& info) const {
    if (!GetCoverArtInfoPointer(index, info)) return false;
    picture.assign(info.PictureData, info.PictureData + info.SizeOfPictureData);
    return true;
}

bool TFlacTag::SetCoverArt(int index, const uint8_t* picture, size_t size, const TFlacTagCoverArtInfo& info) {
    if (index < 0 || index >= CoverArtCount()) return false;
    TMetaData& block = *MetaBlocksCoverArts[static_cast<size_t>(index)];
    // The body is rebuilt and then parsed again, so the stored info points into the new Data.
    block.Data = BuildPictureStructure(info, picture, size);
    ReadPictureStructure(block.Data.data(), block.Data.size(), block.CoverArtInfo);
    return true;
}

bool TFlacTag::DeleteCoverArt(int index) {
    if (index < 0 || index >= CoverArtCount()) return false;
    // Later pictures move down one index.
    MetaBlocksCoverArts.erase(MetaBlocksCoverArts.begin() + index);
    return true;
}

void TFlacTag::DeleteAllCoverArts() { MetaBlocksCoverArts.clear(); }

int TFlacTag::AddMetaDataOther(const uint8_t header[4], std::vector<uint8_t> body) {
    auto block = std::make_unique<TMetaData>();
    std::copy(header, header + 4, block->MetaDataBlockHeader);
    block->BlockType = header[0] & 0x7F;
    block->Data = std::move(body);
    aMetaBlockOther.push_back(std::move(block));
    return static_cast<int>(aMetaBlockOther.size()) - 1;
}

int64_t TFlacTag::CalculateVorbisCommentsSize() const {
    // The size of the comment body without its 4-byte header, built with the default vendor when
    // none is set.
    return static_cast<int64_t>(BuildCommentBlock(*this, VendorString.empty() ? kDefaultVendor : VendorString, true).size());
}

int64_t TFlacTag::CalculateMetaBlocksSize(bool includePadding) const {
    int64_t size = 0;
    // Each block counts its 4-byte header; only aMetaBlockOther can hold padding.
    for (const auto& block : MetaBlocksCoverArts) size += 4 + static_cast<int64_t>(block->Data.size());
    for (const auto& block : aMetaBlockOther)
        if (includePadding || block->BlockType != fbtPadding) size += 4 + static_cast<int64_t>(block->Data.size());
    return size;
}

int64_t TFlacTag::CalculateTagSize(bool includePadding) const {
    return CalculateVorbisCommentsSize() + CalculateMetaBlocksSize(includePadding);
}

bool TFlacTag::Valid() const {
    // All STREAMINFO fields must be nonzero, so Playtime, Ratio and ChannelMode return empty
    // values for an unread or broken stream.
    return StreamType != fstUnknown && FChannels > 0 && FSampleRate > 0 && FBitsPerSample > 0 && FSamples > 0;
}

double TFlacTag::Playtime() const { return Valid() ? static_cast<double>(FSamples) / FSampleRate : 0; }

double TFlacTag::Ratio() const {
    if (!Valid() || FAudioOffset < 0) return 0;
    // Encoded bytes as a percentage of raw PCM: one second of 44100 Hz, 2 channels, 16 bits is
    // 176400 bytes, so 88200 audio bytes give 50.
    return static_cast<double>(FFileSize - FAudioOffset) /
           (static_cast<double>(FSamples) * FChannels * FBitsPerSample / 8) * 100;
}

std::u16string TFlacTag::ChannelMode() const {
    if (!Valid()) return {};
    return FChannels == 1 ? u"Mono" : FChannels == 2 ? u"Stereo" : u"Multi Channel";
}

}  // namespace velmora
