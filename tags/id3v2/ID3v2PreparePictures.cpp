// The container's pictures written into APIC frames.
#include <algorithm>
#include <set>
#include <vector>

#include "tags/id3v2/ID3v2Mapping.h"

namespace velmora {

namespace {

std::u16string MIMETypeOf(TTagPictureFormat format) {
    switch (format) {
    case tpfJPEG: return u"image/jpeg";
    case tpfPNG: return u"image/png";
    case tpfBMP: return u"image/bmp";
    case tpfGIF: return u"image/gif";
    default: return {};
    }
}

bool HoldsPicture(const TID3v2Frames& frames, int index, const TCoverArt& picture) {
    const uint8_t* data = nullptr;
    size_t size = 0;
    std::u16string mimeType, description;
    uint8_t encoding = 0;
    uint32_t coverType = 0;
    const std::vector<uint8_t>& bytes = picture.Stream.Bytes();
    return frames.GetCoverPictureInfoPointer(index, data, size, mimeType, description, encoding, coverType) &&
           coverType == picture.CoverType && mimeType == picture.MIMEType && description == picture.Description &&
           std::equal(data, data + size, bytes.begin(), bytes.end());
}

}  // namespace

// Each picture keeps a frame that holds exactly it; the others take the
// remaining picture frames in order, then new ones at the end; picture frames
// left over go. A frame that holds no readable picture was never one of the
// container's pictures and stays.
void PrepareID3v2Pictures(TTags& tags, TID3v2Frames& frames) {
    // Pictures that were not loaded into the container stay as they are.
    if (!tags.ParseCoverArts && tags.CoverArtCount() == 0) return;
    std::vector<TID3v2Frame*> places;
    for (int i = 0; i < frames.FrameCount(); ++i) {
        std::u16string mimeType, description;
        uint32_t coverType = 0;
        uint64_t size = 0;
        if (frames.Frame(i)->ID == kPictureFrameID &&
            frames.GetCoverPictureInfo(i, mimeType, description, coverType, size))
            places.push_back(frames.Frame(i));
    }
    std::set<const TID3v2Frame*> taken;
    std::vector<TCoverArt*> rest;
    for (const auto& picture : tags.CoverArts) {
        const auto holding = std::find_if(places.begin(), places.end(), [&](const TID3v2Frame* frame) {
            return !taken.contains(frame) && HoldsPicture(frames, frame->Index(), *picture);
        });
        if (holding != places.end())
            taken.insert(*holding);
        else
            rest.push_back(picture.get());
    }
    std::vector<TID3v2Frame*> stale;
    auto next = places.begin();
    for (TCoverArt* picture : rest) {
        if (picture->MIMEType.empty()) {
            if (picture->PictureFormat == tpfUnknown) picture->PictureFormat = PictureStreamType(&picture->Stream);
            picture->MIMEType = MIMETypeOf(picture->PictureFormat);
        }
        next = std::find_if(next, places.end(), [&](const TID3v2Frame* frame) { return !taken.contains(frame); });
        TID3v2Frame* frame = next != places.end() ? *next : frames.AddFrameEx(kPictureFrameID);
        taken.insert(frame);
        if (!frames.SetCoverPictureFromStream(frame->Index(), picture->Description, picture->Stream, picture->MIMEType,
                                              picture->CoverType))
            stale.push_back(frame);  // too large for a frame
    }
    for (TID3v2Frame* frame : places)
        if (!taken.contains(frame)) stale.push_back(frame);
    for (TID3v2Frame* frame : stale) frame->Delete();
}

}  // namespace velmora
