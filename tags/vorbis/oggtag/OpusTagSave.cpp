// Writing the comment header of an Ogg file: in place when padding lets the
// new pages fill the old ones, else by rewriting the file.
#include <algorithm>
#include <memory>

#include "tags/core/FileUtil.h"
#include "tags/vorbis/ogg/OggHeaderEdit.h"
#include "tags/vorbis/oggtag/OggTagLayout.h"
#include "tags/vorbis/oggtag/OpusTag.h"

namespace velmora {

int TOpusTag::SaveToFile(const std::string& fileName) { return Save(fileName, nullptr); }

int TOpusTag::SaveToStream(TStream& stream) { return Save(std::string(), &stream); }

int TOpusTag::Save(const std::string& fileName, TStream* stream) {
    if (stream == nullptr) {
        if (!FileExists(fileName)) return oggresult::kCannotOpen;
        if (IsReadOnly(fileName) && !MakeWritable(fileName)) return oggresult::kReadOnly;
    }
    TPreservedFileTime keepTime(fileName, stream == nullptr && PreserveFileDateTime);
    try {
        TOggTagLayout layout;
        {
            std::unique_ptr<TFileStream> file;
            if (stream == nullptr) {
                try {
                    file = std::make_unique<TFileStream>(fileName, TFileMode::Read);
                } catch (const EStreamError&) {
                    return oggresult::kCannotOpen;
                }
            }
            if (!ReadOggTagLayout(stream ? *stream : *file, true, layout)) return oggresult::kNotOgg;
        }
        const TOggHeaderPackets& old = layout.Header;
        // Only whole header packets that begin and end their pages can be replaced.
        if (!old.Complete || !old.StartsPage || !old.EndsPage) return oggresult::kDamaged;
        TVorbisCommentList inFile;
        TCommentPacketTail tail;
        if (!ReadCommentPacket(old.Packets.front(), layout.Format, inFile, tail)) return oggresult::kDamaged;

        TOggHeaderEdit edit;
        edit.Old = &old;
        edit.Packets.push_back(BuildCommentPacket(*this, layout.Format, inFile.VendorString, tail));
        edit.Packets.insert(edit.Packets.end(), old.Packets.begin() + 1, old.Packets.end());
        // Vorbis and Opus readers skip zero bytes after the comments; Theora gets none.
        if (layout.Format != ofTheora && tail.Kept.empty()) {
            edit.PaddingPacket = 0;
            edit.MaxPadding = tail.Padding + PaddingSizeToWrite;  // what the file had, and a rewrite's worth
            edit.RewritePadding = WritePadding ? PaddingSizeToWrite : 0;
        }
        TSaveTarget target(fileName, stream);
        ApplyOggHeaderEdit(target, edit);
        return oggresult::kSuccess;
    } catch (const EStreamError&) {
        return oggresult::kWriteFailed;
    } catch (const std::exception&) {
        return oggresult::kUnexpected;
    }
}

int OggRemoveFromFile(const std::string& fileName, uint32_t paddingSizeToWrite, bool preserveFileDateTime) {
    TOpusTag tag;
    if (tag.LoadFromFile(fileName) != oggresult::kSuccess) return oggresult::kUnexpected;
    for (int i = tag.Count() - 1; i >= 0; --i)
        if (Utf16ToUtf8(tag.Frames[static_cast<size_t>(i)]->Name) != "ENCODER") tag.DeleteFrame(i);
    tag.PaddingSizeToWrite = paddingSizeToWrite;
    tag.PreserveFileDateTime = preserveFileDateTime;
    return tag.SaveToFile(fileName);
}

}  // namespace velmora
