// Writing FLAC metadata: the comment block, the pictures held, every other
// block of the file as it was, and padding. In place when the new blocks fit
// the old metadata region, else by rewriting the file.
#include <algorithm>
#include <memory>

#include "tags/core/FileUtil.h"
#include "tags/vorbis/comment/CommentBlock.h"
#include "tags/vorbis/common/SaveTarget.h"
#include "tags/vorbis/flac/FlacLayout.h"
#include "tags/vorbis/ogg/OggHeaderEdit.h"

namespace velmora {

namespace {

struct TOutBlock {
    uint8_t Type;
    const std::vector<uint8_t>* Body;
};

// The file's blocks with the new comment block and pictures in their places:
// the comment where the file had one (else first), picture i where the file
// had its i-th picture, further pictures after the last one (else after the
// comment). Padding is left out; the writer puts it last.
std::vector<TOutBlock> ArrangeBlocks(const TFlacLayout& layout, const std::vector<uint8_t>& comment, bool withComment,
                                     const TFlacTag& tag) {
    std::vector<TOutBlock> blocks;
    bool commentPlaced = false;
    size_t nextPicture = 0;
    std::ptrdiff_t lastPicture = -1;
    for (const TFlacBlock& block : layout.Blocks) {
        if (block.Type == fbtPadding) continue;
        if (block.Type == fbtVorbisComment && !commentPlaced) {
            commentPlaced = true;
            blocks.push_back({fbtVorbisComment, &comment});
        } else if (block.Type == fbtPicture) {
            if (nextPicture < tag.MetaBlocksCoverArts.size()) {
                blocks.push_back({fbtPicture, &tag.MetaBlocksCoverArts[nextPicture++]->Data});
                lastPicture = static_cast<std::ptrdiff_t>(blocks.size()) - 1;
            }
        } else {
            blocks.push_back({block.Type, &block.Body});
        }
    }
    std::ptrdiff_t commentAt = 0;
    if (!commentPlaced && withComment) {
        blocks.insert(blocks.begin(), TOutBlock{fbtVorbisComment, &comment});
        if (lastPicture >= 0) ++lastPicture;
    }
    for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(blocks.size()); ++i)
        if (blocks[static_cast<size_t>(i)].Type == fbtVorbisComment) {
            commentAt = i;
            break;
        }
    std::ptrdiff_t insertAt = (lastPicture >= 0 ? lastPicture : commentAt) + 1;
    insertAt = std::min<std::ptrdiff_t>(insertAt, static_cast<std::ptrdiff_t>(blocks.size()));
    for (; nextPicture < tag.MetaBlocksCoverArts.size(); ++nextPicture)
        blocks.insert(blocks.begin() + insertAt++, TOutBlock{fbtPicture, &tag.MetaBlocksCoverArts[nextPicture]->Data});
    return blocks;
}

void AppendBlockHeader(std::vector<uint8_t>& out, uint8_t type, bool last, size_t length) {
    out.push_back(static_cast<uint8_t>(type | (last ? 0x80 : 0)));
    out.push_back(static_cast<uint8_t>(length >> 16));
    out.push_back(static_cast<uint8_t>(length >> 8));
    out.push_back(static_cast<uint8_t>(length));
}

// Padding of total bytes, headers included, in as few blocks as the 24-bit
// length allows. Nothing for 0; total must otherwise leave room for the headers.
void AppendPadding(std::vector<uint8_t>& out, int64_t total) {
    constexpr int64_t kBlock = 4 + kFlacMaxBlockLength;
    const int64_t blocks = (total + kBlock - 1) / kBlock;
    int64_t body = total - 4 * blocks;
    for (int64_t i = 0; i < blocks; ++i) {
        const int64_t length = std::min<int64_t>(body, kFlacMaxBlockLength);
        AppendBlockHeader(out, fbtPadding, i + 1 == blocks, static_cast<size_t>(length));
        out.insert(out.end(), static_cast<size_t>(length), 0);
        body -= length;
    }
}

// The padding bytes, headers included, of a padding body of that length.
int64_t PaddingTotal(int64_t body) {
    const int64_t blocks = std::max<int64_t>(1, (body + kFlacMaxBlockLength - 1) / kFlacMaxBlockLength);
    return body + 4 * blocks;
}

bool PaddingPossible(int64_t total) {
    constexpr int64_t kBlock = 4 + kFlacMaxBlockLength;
    return total == 0 || total >= 4 * ((total + kBlock - 1) / kBlock);
}

int64_t PaddingInFile(const TFlacLayout& layout) {
    int64_t padding = 0;
    for (const TFlacBlock& block : layout.Blocks)
        if (block.Type == fbtPadding) padding += static_cast<int64_t>(block.Body.size());
    return padding;
}

// The most padding an in-place save leaves: what the file had and the
// padding a rewrite would write. Dropping a large picture rewrites the file
// rather than leave its size as padding.
int64_t MaxPadding(const TFlacLayout& layout, const TFlacTag& tag) {
    return PaddingInFile(layout) + tag.PaddingSizeToWrite;
}

// STREAMINFO, the blocks and the padding (total bytes, headers included), which comes last.
std::vector<uint8_t> NativeMetadata(const TFlacLayout& layout, const std::vector<TOutBlock>& blocks, int64_t padding) {
    std::vector<uint8_t> out;
    AppendBlockHeader(out, fbtStreamInfo, blocks.empty() && padding == 0, layout.StreamInfo.size());
    out.insert(out.end(), layout.StreamInfo.begin(), layout.StreamInfo.end());
    for (size_t i = 0; i < blocks.size(); ++i) {
        AppendBlockHeader(out, blocks[i].Type, i + 1 == blocks.size() && padding == 0, blocks[i].Body->size());
        out.insert(out.end(), blocks[i].Body->begin(), blocks[i].Body->end());
    }
    AppendPadding(out, padding);
    return out;
}

void SaveNative(TSaveTarget& target, const TFlacLayout& layout, const std::vector<TOutBlock>& blocks, const TFlacTag& tag) {
    int64_t fixed = 4 + static_cast<int64_t>(layout.StreamInfo.size());
    for (const TOutBlock& block : blocks) fixed += 4 + static_cast<int64_t>(block.Body->size());
    // In place, padding takes up what the blocks leave of the old region, within bounds.
    const int64_t rest = layout.AudioOffset - (layout.ID3v2Size + 4) - fixed;
    const int64_t maxPadding = MaxPadding(layout, tag);
    if (!tag.ForceReWrite && rest >= 0 && PaddingPossible(rest) && rest <= PaddingTotal(maxPadding)) {
        target.Patch(layout.ID3v2Size + 4, NativeMetadata(layout, blocks, rest));
        return;
    }
    const std::vector<uint8_t> metadata = NativeMetadata(layout, blocks, PaddingTotal(tag.PaddingSizeToWrite));
    target.Rewrite([&](TStream& source, TStream& out) {
        source.SetPosition(0);
        CopyBytes(source, out, layout.ID3v2Size);
        out.WriteBuffer("fLaC", 4);
        out.WriteBuffer(metadata.data(), static_cast<int64_t>(metadata.size()));
        source.SetPosition(layout.AudioOffset);
        CopyBytes(source, out, layout.FileSize - layout.AudioOffset);
    });
}

TOggPacket BlockPacket(uint8_t type, const std::vector<uint8_t>& body) {
    TOggPacket packet;
    AppendBlockHeader(packet, type, false, body.size());
    packet.insert(packet.end(), body.begin(), body.end());
    return packet;
}

int SaveOgg(TSaveTarget& target, const TFlacLayout& layout, const std::vector<TOutBlock>& blocks, const TFlacTag& tag) {
    const TOggHeaderPackets& old = layout.OggHeader;
    if (old.Pages.empty() || !old.StartsPage || !old.EndsPage) return flacresult::kNotFlac;
    TOggHeaderEdit edit;
    edit.Old = &old;
    for (const TOutBlock& block : blocks) edit.Packets.push_back(BlockPacket(block.Type, *block.Body));
    TOggPacket padding;
    AppendBlockHeader(padding, fbtPadding, true, 0);
    edit.Packets.push_back(padding);
    edit.PaddingPacket = static_cast<int>(edit.Packets.size()) - 1;
    edit.AddPadding = [](TOggPacket& packet, size_t size) {
        packet.insert(packet.end(), size, 0);
        packet[1] = static_cast<uint8_t>(size >> 16);
        packet[2] = static_cast<uint8_t>(size >> 8);
        packet[3] = static_cast<uint8_t>(size);
    };
    edit.MaxPadding = static_cast<size_t>(std::min<int64_t>(kFlacMaxBlockLength, MaxPadding(layout, tag)));
    edit.RewritePadding = std::min<size_t>(tag.PaddingSizeToWrite, kFlacMaxBlockLength);
    edit.ForceRewrite = tag.ForceReWrite;
    // The first packet counts the header packets that follow it (0: not said).
    const TOggPage& firstPage = layout.OggStart.Page;
    const size_t countAt = firstPage.Header.HeaderSize() + kOggFlacPacketCountOffset;
    std::vector<uint8_t> page = firstPage.Bytes;
    if (page[countAt] != 0 || page[countAt + 1] != 0) {
        page[countAt] = static_cast<uint8_t>(edit.Packets.size() >> 8);
        page[countAt + 1] = static_cast<uint8_t>(edit.Packets.size());
        StampOggChecksum(page.data(), page.size());
        if (page != firstPage.Bytes) edit.ChangedPage = std::make_pair(firstPage.Position, page);
    }
    ApplyOggHeaderEdit(target, edit);
    return flacresult::kSuccess;
}

const TFlacBlock* FirstBlock(const TFlacLayout& layout, uint8_t type) {
    for (const TFlacBlock& block : layout.Blocks)
        if (block.Type == type) return &block;
    return nullptr;
}

// Whether the comment block and the pictures are those of the file already.
bool Unchanged(const TFlacLayout& layout, const std::vector<uint8_t>& comment, bool withComment, const TFlacTag& tag) {
    const TFlacBlock* fileComment = FirstBlock(layout, fbtVorbisComment);
    if (fileComment ? fileComment->Body != comment : withComment) return false;
    size_t picture = 0;
    for (const TFlacBlock& block : layout.Blocks) {
        if (block.Type != fbtPicture) continue;
        if (picture >= tag.MetaBlocksCoverArts.size() || tag.MetaBlocksCoverArts[picture]->Data != block.Body) return false;
        ++picture;
    }
    return picture == tag.MetaBlocksCoverArts.size();
}

}  // namespace

int TFlacTag::SaveToFile(const std::string& fileName, bool) { return Save(fileName, nullptr); }

int TFlacTag::SaveToStream(TStream& stream, bool) { return Save(std::string(), &stream); }

int TFlacTag::Save(const std::string& fileName, TStream* stream) {
    if (stream == nullptr) {
        if (!FileExists(fileName)) return flacresult::kCannotOpen;
        if (IsReadOnly(fileName) && !MakeWritable(fileName)) return flacresult::kReadOnly;
    }
    TPreservedFileTime keepTime(fileName, stream == nullptr && PreserveFileDateTime);
    try {
        TFlacLayout layout;
        int result;
        {
            std::unique_ptr<TFileStream> file;
            if (stream == nullptr) {
                try {
                    file = std::make_unique<TFileStream>(fileName, TFileMode::Read);
                } catch (const EStreamError&) {
                    return flacresult::kCannotOpen;
                }
            }
            result = ReadFlacLayout(stream ? *stream : *file, layout);
        }
        if (result != flacresult::kSuccess && result != flacresult::kOnlyStreamInfo) return result;
        // Without a proper end of the metadata the audio offset is unknown:
        // nothing may be written.
        if (!layout.Complete) return flacresult::kNotFlac;
        if (layout.Type == fstOggFlac && layout.Blocks.empty()) return flacresult::kOnlyStreamInfo;

        TVorbisCommentList inFile;
        if (const TFlacBlock* block = FirstBlock(layout, fbtVorbisComment)) {
            TByteReader reader(block->Body);
            ReadCommentBlock(reader, inFile, TCommentReader::Flac);
        }
        const std::vector<uint8_t> comment =
            BuildCommentBlock(*this, VendorToWrite(inFile.VendorString, kDefaultVendor), true);
        if (comment.size() > kFlacMaxBlockLength) return flacresult::kTooLarge;
        for (const auto& picture : MetaBlocksCoverArts)
            if (picture->Data.size() > kFlacMaxBlockLength) return flacresult::kTooLarge;
        const bool withComment = !Frames.empty() || VendorSet();
        if (Unchanged(layout, comment, withComment, *this)) {
            FExists = true;
            return flacresult::kSuccess;
        }
        const std::vector<TOutBlock> blocks = ArrangeBlocks(layout, comment, withComment, *this);
        TSaveTarget target(fileName, stream);
        if (layout.Type == fstNativeFlac)
            SaveNative(target, layout, blocks, *this);
        else if ((result = SaveOgg(target, layout, blocks, *this)) != flacresult::kSuccess)
            return result;
        FExists = true;
        return flacresult::kSuccess;
    } catch (const EStreamError&) {
        return flacresult::kWriteFailed;
    } catch (const std::exception&) {
        return flacresult::kUnexpected;
    }
}

int FlacRemoveFromFile(const std::string& fileName, uint32_t paddingSizeToWrite, bool preserveFileDateTime) {
    TFlacTag tag;
    int result = tag.LoadFromFile(fileName);
    if (result == flacresult::kOnlyStreamInfo) return flacresult::kSuccess;  // nothing to remove
    if (result == flacresult::kCannotOpen && tag.FileSize() == 0 && FileExists(fileName)) return flacresult::kNotFlac;
    if (result != flacresult::kSuccess) return result;
    if (tag.Count() == 0 && tag.CoverArtCount() == 0) return flacresult::kSuccess;  // nothing to remove
    TFlacTag empty;
    empty.ForceReWrite = true;
    empty.PaddingSizeToWrite = paddingSizeToWrite;
    empty.PreserveFileDateTime = preserveFileDateTime;
    return empty.SaveToFile(fileName);
}

}  // namespace velmora
