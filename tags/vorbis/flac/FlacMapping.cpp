#include "tags/vorbis/flac/FlacMapping.h"

#include "tags/core/Tags.h"
#include "tags/vorbis/comment/CommentMapping.h"
#include "tags/vorbis/flac/FlacTag.h"

namespace velmora {

void LoadFlacTags(TTags& tags) {
    TFlacTag& tag = tags.Native<TFlacTag>();
    LoadCommentItems(tags, tag);
    if (tag.CoverArtCount() > 0) tags.DeleteAllCoverArts();
    // Pictures the container does not take must survive a save untouched.
    tag.HiddenCoverArtCount = tags.ParseCoverArts ? 0 : tag.CoverArtCount();
    if (tags.ParseCoverArts) LoadFlacCoverArts(tags, tag);
    tag.Merged = MergedStateOf(tags);
}

bool LoadFlacCoverArts(TTags& tags, const TFlacTag& fromFlacTag) {
    bool added = false;
    for (int i = 0; i < fromFlacTag.CoverArtCount(); ++i) {
        TFlacTagCoverArtInfo info;
        if (!fromFlacTag.GetCoverArtInfoPointer(i, info)) continue;
        TCoverArt* picture = tags.AddCoverArt(u"Cover art " + Ascii(std::to_string(i + 1)));
        if (picture == nullptr) continue;
        FillCoverArt(*picture, info);
        added = true;
    }
    return added;
}

void PrepareFlacTag(TTags& tags) {
    TFlacTag& tag = tags.Native<TFlacTag>();
    tag.PaddingSizeToWrite = tags.PaddingToWrite;
    PrepareCommentItems(tags, tag, false, tag.Merged);
    if (SamePictures(tags, tag.Merged)) return;  // the pictures are as the merge left them
    // Picture i of the container goes where the tag's i-th picture was (after
    // the ones the container never saw); an unchanged one keeps its block.
    const size_t hidden = static_cast<size_t>(std::max(0, std::min(tag.HiddenCoverArtCount, tag.CoverArtCount())));
    size_t next = hidden;
    for (const auto& picture : tags.CoverArts) {
        TFlacTagCoverArtInfo info = PictureToWrite(*picture);
        TFlacTagCoverArtInfo held;
        if (next < tag.MetaBlocksCoverArts.size()) {
            if (!tag.GetCoverArtInfoPointer(static_cast<int>(next), held) || !SamePicture(held, info))
                tag.SetCoverArt(static_cast<int>(next), info.PictureData, info.SizeOfPictureData, info);
        } else {
            tag.AddMetaDataCoverArt(BuildPictureStructure(info, info.PictureData, info.SizeOfPictureData));
        }
        ++next;
    }
    tag.MetaBlocksCoverArts.resize(std::max(next, hidden));
}

int SaveFlacTag(TTags& tags, const std::string& fileName, bool buffered, TStream* stream) {
    PrepareFlacTag(tags);
    TFlacTag& tag = tags.Native<TFlacTag>();
    if (stream == nullptr) return tag.SaveToFile(fileName, buffered);
    stream->SetPosition(0);
    return tag.SaveToStream(*stream, buffered);
}

}  // namespace velmora
