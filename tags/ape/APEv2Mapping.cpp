// APEv2 items and pictures into the container, saving, and deep deletion.
#include "tags/ape/APEv2Mapping.h"

#include "tags/ape/APEv2Names.h"
#include "tags/ape/APEv2Tag.h"
#include "tags/core/Tags.h"

namespace velmora {

namespace {

// Any format outside these four gives an empty MIME text.
const char16_t* MIMEType(TAPEv2PictureFormat format) {
    switch (format) {
    case pfJPEG: return u"image/jpeg";
    case pfPNG: return u"image/png";
    case pfBMP: return u"image/bmp";
    case pfGIF: return u"image/gif";
    default: return u"";
    }
}

// "first=second" lines ended by CR LF, the form every non-ID3v2 load gives a list.
std::u16string ListText(TAPEv2Frame& frame) {
    TStringList list;
    frame.GetList(list);
    std::u16string text;
    // Every line gets CR LF appended, the last one included.
    for (const std::u16string& line : list) text += line + u"\r\n";
    return text;
}

// The universal items one text item gives, as (name, value) pairs.
std::vector<std::pair<std::u16string, std::u16string>> ItemsOf(TAPEv2Frame& frame) {
    std::vector<std::pair<std::u16string, std::u16string>> items;
    // A list name gives exactly one pair, whatever values the frame holds.
    if (apev2names::IsList(frame.Name)) {
        items.emplace_back(frame.Name, ListText(frame));
        return items;
    }
    for (const std::u16string& value : frame.GetValues()) {
        size_t slash = value.find(u'/');
        // A track value such as "3/12" becomes TRACKNUMBER "3" and TOTALTRACKS "12". Without a
        // slash, the value stays under the frame's own name.
        if (apev2names::IsTrack(frame.Name) && slash != std::u16string::npos) {
            items.emplace_back(apev2names::kTrackNumber, value.substr(0, slash));
            items.emplace_back(apev2names::kTotalTracks, value.substr(slash + 1));
        } else {
            items.emplace_back(frame.Name, value);
        }
    }
    return items;
}

void RemoveNamed(TTags& tags, const std::u16string& name) {
    // The loop walks backwards so that Remove(i) never shifts an index not yet visited.
    for (int i = tags.Count() - 1; i >= 0; --i)
        if (SameText(tags.Tags[static_cast<size_t>(i)]->Name, name)) tags.Remove(i);
}

}  // namespace

void LoadAPEv2Tags(TTags& tags) {
    TAPEv2Tag& ape = tags.Native<TAPEv2Tag>();
    if (!tags.OnlyParseCoverArts) {
        std::vector<std::pair<std::u16string, std::u16string>> items;
        for (auto& frame : ape.Frames) {
            // Only text items are mapped; binary items and pictures are skipped here.
            if (frame->Format != ffText) continue;
            auto more = ItemsOf(*frame);
            items.insert(items.end(), more.begin(), more.end());
        }
        // Every name about to be added loses its items of lower priority first.
        for (const auto& [name, value] : items) RemoveNamed(tags, name);
        // Removal and adding are two passes, so a name given several values by the tag keeps all
        // of them. Removing inside this loop would delete values just added.
        for (const auto& [name, value] : items) tags.Add(name)->Value = value;
    }
    // The container's pictures are dropped only when the tag has pictures of its own.
    if (ape.CoverArtCount() > 0) tags.DeleteAllCoverArts();
    if (tags.ParseCoverArts) LoadAPEv2CoverArts(tags, ape);
}

bool LoadAPEv2CoverArts(TTags& tags, const TAPEv2Tag& fromAPEv2Tag) {
    bool added = false;
    for (const auto& frame : fromAPEv2Tag.Frames) {
        TAPEv2CoverArt cover;
        if (!frame->GetCoverArt(cover)) continue;
        TCoverArt* picture = tags.AddCoverArt(frame->Name);
        if (picture == nullptr) continue;
        picture->Stream.WriteBuffer(cover.Data, static_cast<int64_t>(cover.Size));
        // The picture stream is rewound so readers start at its first byte.
        picture->Stream.SetPosition(0);
        picture->Description = cover.Description;
        picture->MIMEType = MIMEType(cover.Format);
        picture->PictureFormat = PictureFormatFromMIMEType(picture->MIMEType);
        const int type = apev2names::PictureTypeOfKey(frame->Name);
        // A key outside the cover list falls back to reading a type from the key text.
        picture->CoverType = type >= 0 ? static_cast<uint32_t>(type) : PictureTypeFromDescription(frame->Name);
        added = true;
    }
    return added;
}

int SaveAPEv2Tag(TTags& tags, const std::string& fileName, TStream* stream) {
    PrepareAPEv2Tag(tags);
    TAPEv2Tag& ape = tags.Native<TAPEv2Tag>();
    // Without a stream the tag is written to the named file.
    if (stream == nullptr) return ape.SaveToFile(fileName);
    stream->SetPosition(0);
    return ape.SaveToStream(*stream);
}

void DeleteAPEv2Values(TTags& tags, const TTag& item) {
    TAPEv2Tag& ape = tags.Native<TAPEv2Tag>();
    // The loop runs backwards so DeleteFrame(i) leaves the unvisited indices in place.
    for (int i = ape.Count() - 1; i >= 0; --i) {
        TAPEv2Frame& frame = *ape.Frames[static_cast<size_t>(i)];
        if (frame.Format != ffText || !SameText(frame.Name, item.Name)) continue;
        // An item may hold several values: only the deleted one goes.
        TStringList values = frame.GetValues();
        TStringList kept;
        for (const std::u16string& value : values)
            if (!SameText(value, item.Value)) kept.push_back(value);
        // Values compare without regard to case. A frame left with no values is removed, and a
        // frame is rewritten only if something was taken from it.
        if (kept.empty()) ape.DeleteFrame(i);
        else if (kept.size() != values.size()) frame.SetValues(kept);
    }
}

}  // namespace velmora
