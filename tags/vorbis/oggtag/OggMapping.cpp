/*
 * Moves the Ogg comment header between its native TOpusTag and the container TTags. Loading copies
 * the items in and clears the container's pictures when the tag has picture items. It then either
 * decodes those items into container pictures or records all of them as hidden, and snapshots the
 * merged state. Preparing runs before every save: it writes the items back and, unless the
 * pictures are unchanged since the merge, maps container picture i onto the i-th picture item that
 * is not hidden. Saving prepares, then writes to the named file or to the stream from position 0.
 */
#include "tags/vorbis/oggtag/OggMapping.h"

#include <algorithm>

#include "tags/core/Tags.h"
#include "tags/vorbis/comment/CommentMapping.h"
#include "tags/vorbis/oggtag/OpusTag.h"

namespace velmora {

namespace {

// Positions in tag.Frames of the picture items, in order; empty when there are none.
std::vector<size_t> PictureItemIndices(const TOpusTag& tag) {
    std::vector<size_t> indices;
    for (size_t i = 0; i < tag.Frames.size(); ++i)
        if (tag.Frames[i]->IsCoverArt()) indices.push_back(i);
    return indices;
}

// Builds the item through a throwaway tag, so it gets exactly the name, value encoding and format
// that AddCoverArtFrame gives; the caller takes ownership.
std::unique_ptr<TVorbisComment> PictureItem(const TFlacTagCoverArtInfo& info) {
    TOpusTag scratch;
    scratch.AddCoverArtFrame(info.PictureData, info.SizeOfPictureData, info);
    return std::move(scratch.Frames.front());
}

}  // namespace

void LoadOggVorbisAndOpusTags(TTags& tags) {
    TOpusTag& tag = tags.Native<TOpusTag>();
    LoadCommentItems(tags, tag);
    if (tag.CoverArtCount() > 0) tags.DeleteAllCoverArts();
    // Pictures the container does not take must survive a save untouched.
    tag.HiddenCoverArtCount = tags.ParseCoverArts ? 0 : tag.CoverArtCount();
    if (tags.ParseCoverArts) LoadOggVorbisAndOpusCoverArts(tags, tag);
    tag.Merged = MergedStateOf(tags);
}

bool LoadOggVorbisAndOpusCoverArts(TTags& tags, const TOpusTag& fromOggTag) {
    bool added = false;
    for (size_t index : PictureItemIndices(fromOggTag)) {
        const TVorbisComment& item = *fromOggTag.Frames[index];
        std::vector<uint8_t> bytes;
        TOpusVorbisCoverArtInfo info;
        // Items that fail to decode, and pictures the container refuses (null), are skipped
        // without ending the loop.
        if (!DecodePictureItem(item, bytes, info)) continue;
        TCoverArt* picture = tags.AddCoverArt(item.Name);
        if (picture == nullptr) continue;
        FillCoverArt(*picture, info, std::move(bytes));
        added = true;
    }
    return added;
}

void PrepareOggVorbisAndOpusTag(TTags& tags) {
    TOpusTag& tag = tags.Native<TOpusTag>();
    tag.PaddingSizeToWrite = tags.PaddingToWrite;
    PrepareCommentItems(tags, tag, true, tag.Merged);
    if (SamePictures(tags, tag.Merged)) return;  // the pictures are as the merge left them

    // Picture i of the container takes the place of the tag's i-th picture
    // item (after the ones the container never saw); an unchanged one keeps its bytes.
    std::vector<size_t> indices = PictureItemIndices(tag);
    // A negative hidden count counts as zero, and one above the number of picture items is cut to
    // it. Example: hidden 1 with items at [2,5,7] starts next at 1, so container picture 0 takes
    // item 5.
    const size_t hidden = std::min(static_cast<size_t>(std::max(0, tag.HiddenCoverArtCount)), indices.size());
    size_t next = hidden;
    std::vector<std::unique_ptr<TVorbisComment>> added;
    for (const auto& picture : tags.CoverArts) {
        TFlacTagCoverArtInfo info = PictureToWrite(*picture);
        if (next < indices.size()) {
            auto& item = tag.Frames[indices[next]];
            std::vector<uint8_t> bytes;
            TOpusVorbisCoverArtInfo held;
            if (!DecodePictureItem(*item, bytes, held) || !SamePicture(held, info)) item = PictureItem(info);
        } else {
            added.push_back(PictureItem(info));
        }
        ++next;
    }
    // Surplus picture items are erased from the back so the earlier indices stay valid; items at
    // [2,5,7] with next 2 erase only item 7.
    for (size_t i = indices.size(); i > next; --i) tag.Frames.erase(tag.Frames.begin() + static_cast<std::ptrdiff_t>(indices[i - 1]));
    indices = PictureItemIndices(tag);
    // New items go right after the last remaining picture item, or at the end when none is left.
    auto at = indices.empty() ? tag.Frames.end() : tag.Frames.begin() + static_cast<std::ptrdiff_t>(indices.back() + 1);
    tag.Frames.insert(at, std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
}

int SaveOggVorbisAndOpusTag(TTags& tags, const std::string& fileName, TStream* stream) {
    PrepareOggVorbisAndOpusTag(tags);
    TOpusTag& tag = tags.Native<TOpusTag>();
    if (stream == nullptr) return tag.SaveToFile(fileName);
    stream->SetPosition(0);
    return tag.SaveToStream(*stream);
}

}  // namespace velmora
