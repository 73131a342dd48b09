// ID3v2 frames to the container's universal items and pictures, deep
// deletion, and the container's ID3v2 steps.
#include "tags/id3v2/ID3v2Mapping.h"

#include "tags/id3v1/ID3v1Tag.h"
#include "tags/id3v2/ID3v2NameTable.h"

namespace velmora {

namespace {

const TFrameID kGenreID("TCON");

const std::u16string kCrLf = u"\r\n";

std::u16string Join(const TStringList& values) {
    std::u16string text;
    for (size_t i = 0; i < values.size(); ++i) text += (i > 0 ? kCrLf : u"") + values[i];
    return text;
}

void RemoveItems(TTags& tags, const std::u16string& name) {
    for (int i = tags.Count() - 1; i >= 0; --i)
        if (SameText(tags.Tags[static_cast<size_t>(i)]->Name, name)) tags.Remove(i);
}

TTag* AddItem(TTags& tags, const std::u16string& name, const std::u16string& value) {
    TTag* item = tags.Add(name);
    if (item != nullptr) item->Value = value;
    return item;
}

std::u16string GenreName(int number) {
    if (number < 192) return Ascii(ID3v1Genres[number]);
    if (number == 255) return {};
    return Ascii(std::to_string(number));
}

// The item names a frame is about to provide, which replace what other formats loaded.
std::u16string ProvidedName(const TID3v2Frames& frames, int index) {
    const TFrameID& id = frames.Frame(index)->ID;
    std::u16string description, value;
    if (id == kUserTextFrameID) {
        frames.GetUserDefinedTextInformation(index, description, value);
        return description;
    }
    if (id == kUserURLFrameID) {
        frames.GetUserDefinedURLLink(index, value, description);
        return description.empty() ? u"URL" : description;
    }
    return ID3v2FrameIDToName(id);
}

void AddUnnamedFrameItem(TTags& tags, const TID3v2Frames& frames, int index) {
    const TFrameID& id = frames.Frame(index)->ID;
    std::u16string description, value;
    if (id == kUserTextFrameID) {
        if (!frames.GetUserDefinedTextInformation(index, description, value)) return;
        if (TTag* item = AddItem(tags, description, value)) {
            item->Description = description;
            item->ExtTagType = ettTXXX;
        }
    } else if (id == kUserURLFrameID) {
        if (!frames.GetUserDefinedURLLink(index, value, description) || value.empty()) return;
        if (TTag* item = AddItem(tags, description.empty() ? u"URL" : description, value)) {
            item->Description = description;
            item->ExtTagType = ettWXXX;
        }
    } else if (id == kCounterFrameID) {
        AddItem(tags, u"PLAYCOUNT", Ascii(std::to_string(frames.GetPlayCount(index))));
    } else if (id == kPopularimeterFrameID) {
        uint8_t rating = 0;
        uint32_t counter = 0;
        if (frames.GetPopularimeter(index, description, rating, counter))
            AddItem(tags, u"RATING", Ascii(std::to_string(rating)));
    }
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

// "3/12": the number, and the total in an item of its own.
bool AddNumberWithTotal(TTags& tags, const std::u16string& name, const std::u16string& value) {
    const size_t slash = value.find(u'/');
    if (slash == std::u16string::npos) return false;
    for (const TID3v2NumberWithTotal& number : ID3v2NumbersWithTotal()) {
        if (!SameText(name, number.Names[0])) continue;
        AddItem(tags, name, value.substr(0, slash));
        if (int existing = tags.Exists(number.Totals[0]); existing >= 0) tags.Remove(existing);
        AddItem(tags, number.Totals[0], value.substr(slash + 1));
        return true;
    }
    return false;
}

void AddNamedFrameItem(TTags& tags, const TID3v2Frames& frames, int index, const std::u16string& name) {
    const TFrameID& id = frames.Frame(index)->ID;
    if (id == kGenreID) {
        TStringList genres;
        for (const std::u16string& value : SplitLines(frames.GetText(index))) genres.push_back(ID3v2DecodeGenre(value));
        AddItem(tags, name, Join(genres));
        return;
    }
    // Only content frames have a language; other items keep theirs empty.
    std::u16string value, description, language;
    switch (ID3v2FrameKind(id)) {
    case TID3v2FrameKind::Content: frames.GetContent(index, value, language, description); break;
    case TID3v2FrameKind::List: {
        TStringList fields;
        frames.GetTextMultiple(index, fields);
        value = Join(fields);
        break;
    }
    case TID3v2FrameKind::URL: value = frames.GetURL(index); break;
    default: value = frames.GetText(index); break;
    }
    if (AddNumberWithTotal(tags, name, value)) return;
    if (TTag* item = AddItem(tags, name, value)) {
        item->Description = description;
        item->Language = language;
    }
}

}  // namespace

std::u16string ID3v2DecodeGenre(const std::u16string& text) {
    // A plain number is a reference too (as version 2.4 writes them).
    if (const int64_t number = ParseDecimal(TrimControl(text)); number >= 0 && number < 256)
        return GenreName(static_cast<int>(number));

    TStringList names;
    size_t at = 0;
    while (at < text.size() && text[at] == u'(') {
        if (text.compare(at, 2, u"((") == 0) {  // an escaped parenthesis starts plain text
            ++at;
            break;
        }
        if (text.compare(at, 2, u"()") == 0) {
            at += 2;
            continue;
        }
        if (text.compare(at, 4, u"(CR)") == 0 || text.compare(at, 4, u"(RX)") == 0) {
            names.push_back(text[at + 1] == u'C' ? u"Cover" : u"Remix");
            at += 4;
            continue;
        }
        size_t end = at + 1;
        int number = 0;
        while (end < text.size() && text[end] >= u'0' && text[end] <= u'9' && number < 256)
            number = number * 10 + (text[end++] - u'0');
        if (end == at + 1 || end >= text.size() || text[end] != u')' || number >= 256) break;
        if (std::u16string name = GenreName(number); !name.empty()) names.push_back(name);
        at = end + 1;
    }
    std::u16string genre;
    for (const std::u16string& name : names) genre += (genre.empty() ? u"" : u" ") + name;
    const std::u16string rest = TrimControl(text.substr(at));
    if (!rest.empty() && rest != genre) genre += (genre.empty() ? u"" : u" ") + rest;
    return genre;
}

bool AddID3v2Pictures(TTags& tags, const TID3v2Frames& frames) {
    bool added = false;
    for (int i = 0; i < frames.FrameCount(); ++i)
        if (frames.Frame(i)->ID == kPictureFrameID) added = AddPicture(tags, frames, i) || added;
    return added;
}

void LoadID3v2Items(TTags& tags, TID3v2Frames& frames) {
    if (!tags.OnlyParseCoverArts) {
        // They describe the audio as it was encoded: stale after any edit.
        for (const char* id : {"SESC", "SEFC", "SEBR"}) ClearAllID3v2FramesByID(frames, id);
        for (int i = 0; i < frames.FrameCount(); ++i)
            if (const std::u16string name = ProvidedName(frames, i); !name.empty()) RemoveItems(tags, name);
    }
    if (frames.CoverArtCount() > 0) tags.DeleteAllCoverArts();

    for (int i = 0; i < frames.FrameCount(); ++i) {
        const TFrameID& id = frames.Frame(i)->ID;
        const std::u16string name = ID3v2FrameIDToName(id);
        if (name.empty() || tags.OnlyParseCoverArts) {
            if (!tags.OnlyParseCoverArts) AddUnnamedFrameItem(tags, frames, i);
            if (tags.ParseCoverArts && id == kPictureFrameID) AddPicture(tags, frames, i);
            continue;
        }
        AddNamedFrameItem(tags, frames, i, name);
    }
    tags.Loaded = true;
}

void DeleteID3v2FramesOf(TID3v2Frames& frames, const TTag& item) {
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
    if (const std::optional<TFrameID> id = ID3v2NameToFrameID(item.Name)) {
        frames.DeleteFrame(*id);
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

void PrepareID3v2Tag(TTags& tags) { PrepareID3v2Frames(tags, tags.Native<TID3v2Tag>()); }

int SaveID3v2Tag(TTags& tags, const std::string& fileName, bool buffered, TStream* stream) {
    PrepareID3v2Tag(tags);
    TID3v2Tag& tag = tags.Native<TID3v2Tag>();
    tag.SetAllFrameDataStreams();  // chapters carry their sub-frames in their data
    tag.PaddingToWrite = tags.PaddingToWrite;
    if (stream == nullptr) return tag.SaveToFile(fileName, buffered);
    stream->SetPosition(0);
    return tag.SaveToStream(*stream, buffered);
}

}  // namespace velmora