// ID3v2 frames to the container's universal items and pictures, deep
// deletion, and the container's ID3v2 steps.
#include "tags/id3v2/ID3v2Mapping.h"

#include "tags/id3v2/ID3v2NameTable.h"

namespace velmora {

namespace {

void RemoveItems(TTags& tags, const std::u16string& name) {
    for (int i = tags.Count() - 1; i >= 0; --i)
        if (SameText(tags.Tags[static_cast<size_t>(i)]->Name, name)) tags.Remove(i);
}

bool AddPicture(TTags& tags, const TID3v2Frames& frames, int index) {
    TCoverArt* picture = tags.AddCoverArt(u"Cover art " + Ascii(std::to_string(tags.CoverArtCount() + 1)));
    if (picture == nullptr) return false;
    std::u16string mimeType, description;
    uint32_t coverType = 0;
    if (!frames.GetCoverPictureStream(index, picture->Stream, mimeType, description, coverType)) {
        tags.DeleteCoverArt(picture->GetIndex());
        return false;
    }
    picture->MIMEType = mimeType;
    picture->Description = description;
    picture->CoverType = coverType;
    picture->PictureFormat = PictureStreamType(&picture->Stream);
    return true;
}

// Whether another item of the container came from the same frame.
bool SharesSource(const TTag& item) {
    for (const auto& other : item.Parent->Tags)
        if (other.get() != &item && other->Source == item.Source) return true;
    return false;
}

// An item that names no frame of these (another format's, or a copy): the
// frame of its name that holds its value, else the first frame of its name.
void DeleteFramesByName(TID3v2Frames& frames, const TTag& item) {
    const uint8_t version = frames.Root->MajorVersion;
    std::u16string description, value;
    switch (item.ExtTagType) {
    case ettTXXX:
        for (int i = frames.FrameCount() - 1; i >= 0; --i)
            if (frames.Frame(i)->ID == kUserTextFrameID && frames.GetUserDefinedTextInformation(i, description, value) &&
                SameText(description, item.Name) && SameText(value, item.Value))
                frames.DeleteFrame(i);
        return;
    case ettWXXX:
        // The description rather than the name: a WXXX without one loads as "URL".
        for (int i = frames.FrameCount() - 1; i >= 0; --i)
            if (frames.Frame(i)->ID == kUserURLFrameID && frames.GetUserDefinedURLLink(i, value, description) &&
                SameText(description, item.Description) && SameText(value, item.Value))
                frames.DeleteFrame(i);
        return;
    default: break;
    }
    if (const std::optional<TFrameID> id = ID3v2NameToFrameID(item.Name, version)) {
        int first = -1;
        for (int i = 0; i < frames.FrameCount(); ++i) {
            if (!(frames.Frame(i)->ID == *id)) continue;
            if (first < 0) first = i;
            for (const TID3v2Item& held : ID3v2FrameItems(frames, i))
                if (SameText(held.Name, item.Name) && SameText(held.Value, item.Value)) {
                    frames.DeleteFrame(i);
                    return;
                }
        }
        frames.DeleteFrame(first);
    } else if (SameText(item.Name, u"PLAYCOUNT")) {
        // Left in place, the frames would bring the deleted item back on the next load.
        ClearAllID3v2FramesByID(frames, kCounterFrameID);
    } else if (SameText(item.Name, u"RATING")) {
        for (int i = frames.FrameCount() - 1; i >= 0; --i) {
            uint8_t rating = 0;
            uint32_t counter = 0;
            if (frames.Frame(i)->ID == kPopularimeterFrameID && frames.GetPopularimeter(i, description, rating, counter) &&
                Ascii(std::to_string(rating)) == item.Value)
                frames.DeleteFrame(i);
        }
    }
}

}  // namespace

bool AddID3v2Pictures(TTags& tags, const TID3v2Frames& frames) {
    bool added = false;
    for (int i = 0; i < frames.FrameCount(); ++i)
        if (frames.Frame(i)->ID == kPictureFrameID) added = AddPicture(tags, frames, i) || added;
    return added;
}

void LoadID3v2Items(TTags& tags, const TID3v2Frames& frames) {
    std::vector<std::vector<TID3v2Item>> items(static_cast<size_t>(frames.FrameCount()));
    if (!tags.OnlyParseCoverArts) {
        for (int i = 0; i < frames.FrameCount(); ++i) items[static_cast<size_t>(i)] = ID3v2FrameItems(frames, i);
        // What other formats loaded for the same names gives way.
        for (const auto& frameItems : items)
            for (const TID3v2Item& item : frameItems) RemoveItems(tags, item.Name);
    }
    if (frames.CoverArtCount() > 0) tags.DeleteAllCoverArts();

    for (int i = 0; i < frames.FrameCount(); ++i) {
        for (TID3v2Item& loaded : items[static_cast<size_t>(i)]) {
            TTag* item = tags.Add(loaded.Name);
            if (item == nullptr) continue;
            item->Value = std::move(loaded.Value);
            item->Language = std::move(loaded.Language);
            item->Description = std::move(loaded.Description);
            item->ExtTagType = loaded.ExtTagType;
            item->Source = {ttID3v2, frames.Frame(i)->Serial};
        }
        if (tags.ParseCoverArts && frames.Frame(i)->ID == kPictureFrameID) AddPicture(tags, frames, i);
    }
    tags.Loaded = true;
}

int ID3v2SourceFrame(const TID3v2Frames& frames, const TTag& item) {
    if (item.Source.Format != ttID3v2) return -1;
    for (int i = 0; i < frames.FrameCount(); ++i)
        if (frames.Frame(i)->Serial == item.Source.Field) return i;
    return -1;
}

void DeleteID3v2FramesOf(TID3v2Frames& frames, const TTag& item) {
    if (item.Source.Format != ttID3v2) {
        DeleteFramesByName(frames, item);
        return;
    }
    // A frame goes with the last item loaded from it; one that still carries
    // another item ("3/12" without its total) is written anew by the next save.
    if (const int index = ID3v2SourceFrame(frames, item); index >= 0 && !SharesSource(item)) frames.DeleteFrame(index);
}

bool ClearAllID3v2FramesByID(TID3v2Frames& frames, const TFrameID& frameID) {
    bool deleted = false;
    for (int i = frames.FrameCount() - 1; i >= 0; --i)
        if (frames.Frame(i)->ID == frameID) deleted = frames.DeleteFrame(i) || deleted;
    return deleted;
}

bool ClearAllID3v2FramesTXXXByDescription(TID3v2Frames& frames, const std::u16string& description) {
    bool deleted = false;
    std::u16string found, text;
    for (int i = frames.FrameCount() - 1; i >= 0; --i)
        if (frames.Frame(i)->ID == kUserTextFrameID && frames.GetUserDefinedTextInformation(i, found, text) &&
            SameText(found, description))
            deleted = frames.DeleteFrame(i) || deleted;
    return deleted;
}

}  // namespace velmora

// The container's ID3v2 steps.

namespace velmora {

void LoadID3v2Tags(TTags& tags) { LoadID3v2Items(tags, tags.Native<TID3v2Tag>()); }

bool LoadID3v2CoverArts(TTags& tags, const TID3v2Tag& fromID3v2Tag) { return AddID3v2Pictures(tags, fromID3v2Tag); }

void PrepareID3v2Tag(TTags& tags) {
    TID3v2Tag& tag = tags.Native<TID3v2Tag>();
    PrepareID3v2Frames(tags, tag, tag.VersionToWrite());
}

int SaveID3v2Tag(TTags& tags, const std::string& fileName, bool buffered, TStream* stream) {
    PrepareID3v2Tag(tags);
    TID3v2Tag& tag = tags.Native<TID3v2Tag>();
    tag.SetAllFrameDataStreams();  // chapters carry their sub-frames in their data
    tag.PaddingToWrite = tags.PaddingToWrite;
    // A tag that was read and has lost its last frame with the user's items
    // goes from the file, as one whose frames are all empty does.
    if (tag.Loaded && tag.FrameCount() == 0) {
        if (stream == nullptr) return ID3v2RemoveFromFile(fileName, tag.PreserveFileDateTime);
        const int result = ID3v2RemoveFromStream(*stream);
        stream->SetPosition(0);
        return result;
    }
    if (stream == nullptr) return tag.SaveToFile(fileName, buffered);
    stream->SetPosition(0);
    return tag.SaveToStream(*stream, buffered);
}

}  // namespace velmora
