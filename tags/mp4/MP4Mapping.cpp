// The MP4 load mapping and deep deletion.
#include "tags/mp4/MP4Mapping.h"

#include "tags/core/Tags.h"
#include "tags/mp4/MP4NameTable.h"
#include "tags/mp4/MP4Tag.h"

namespace velmora {

namespace {

constexpr TFourCC kCovr = FourCC("covr");
constexpr TFourCC kGnre = FourCC("gnre");
constexpr TFourCC kGen = FourCC("\xA9gen");

// Walks from the end so that removing item i does not shift the items still to be visited.
void RemoveNamed(TTags& tags, const std::u16string& name) {
    for (int i = tags.Count() - 1; i >= 0; --i)
        if (SameText(tags.Tags[static_cast<size_t>(i)]->Name, name)) tags.Remove(i);
}

// Add may return nullptr, and then the value is dropped.
void AddItem(TTags& tags, const std::u16string& name, const std::u16string& value) {
    if (TTag* item = tags.Add(name)) item->Value = value;
}

// All items of the name, whatever their case, go before one item per value is added, so the name
// ends up holding exactly these values.
void ReplaceNamed(TTags& tags, const std::u16string& name, const TStringList& values) {
    RemoveNamed(tags, name);
    for (const auto& value : values) AddItem(tags, name, value);
}

// "name=value" lines, each ended by CR LF.
std::u16string PairLines(const TMP4Atom& atom) {
    // Each pair comes from the atom's list; an atom with no pairs gives an empty string, which is
    // still added as an item.
    TStringList pairs;
    atom.GetList(pairs);
    std::u16string text;
    for (const auto& pair : pairs) text += pair + u"\r\n";
    return text;
}

const char16_t* MIMETypeOf(TTagPictureFormat format) {
    switch (format) {
    case tpfJPEG: return u"image/jpeg";
    case tpfPNG: return u"image/png";
    case tpfGIF: return u"image/gif";
    case tpfBMP: return u"image/bmp";
    // Formats other than these four get an empty MIME type.
    default: return u"";
    }
}

// Each data atom of "covr" becomes one picture, named "Cover art 1", "Cover art 2" and so on, with
// its format detected from the bytes written into its stream.
void AddPictures(TTags& tags, const TMP4Atom& covr) {
    for (size_t i = 0; i < covr.Datas.size(); ++i) {
        TCoverArt* picture = tags.AddCoverArt(u"Cover art " + Ascii(std::to_string(i + 1)));
        // A picture the container declines to add is skipped, but the numbering still counts it.
        if (picture == nullptr) continue;
        const std::vector<uint8_t>& bytes = covr.Datas[i]->Data;
        picture->Stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        picture->PictureFormat = PictureStreamType(&picture->Stream);
        picture->MIMEType = MIMETypeOf(picture->PictureFormat);
        picture->CoverType = 3;
    }
}

// The genre: a numbered one, or else every text of "©gen".
TStringList Genres(const TMP4Tag& tag) {
    // A "gnre" number from 1 to 192 wins and is given as the single text GetGenre returns; 0 or
    // 200, for example, falls through to "©gen".
    if (const TMP4Atom* gnre = tag.FindAtom(kGnre); gnre && gnre->GetInteger16() >= 1 && gnre->GetInteger16() <= 192)
        return {tag.GetGenre()};
    const TMP4Atom* gen = tag.FindAtom(kGen);
    return gen ? gen->GetTexts() : TStringList{};
}

// Runs after the general loop and overrides its items for these names; zero numbers and empty
// texts leave whatever items are already there.
void LoadDedicated(TTags& tags, const TMP4Tag& tag) {
    if (TStringList genres = Genres(tag); !genres.empty()) ReplaceNamed(tags, u"GENRE", genres);
    if (std::u16string media = tag.GetMediaType(); !media.empty()) ReplaceNamed(tags, u"MEDIA", {media});
    auto number = [](uint16_t value) { return Ascii(std::to_string(value)); };
    if (tag.GetTrack() != 0) {
        // The short name is removed as well, so a track is present only once, under TRACKNUMBER.
        RemoveNamed(tags, u"TRACK");
        ReplaceNamed(tags, u"TRACKNUMBER", {number(tag.GetTrack())});
    }
    if (tag.GetTotalTracks() != 0) ReplaceNamed(tags, u"TOTALTRACKS", {number(tag.GetTotalTracks())});
    if (tag.GetDisc() != 0) {
        RemoveNamed(tags, u"DISC");
        ReplaceNamed(tags, u"DISCNUMBER", {number(tag.GetDisc())});
    }
    if (tag.GetTotalDiscs() != 0) ReplaceNamed(tags, u"TOTALDISCS", {number(tag.GetTotalDiscs())});
    if (std::u16string country = tag.GetPurchaseCountry(); !country.empty())
        ReplaceNamed(tags, u"PURCHASECOUNTRY", {country});

    // Windows' fields, under their names without "WM/"; appended, replacing nothing.
    for (const TMP4XtraName& name : MP4XtraNames()) {
        const TMP4Xtra* field = tag.FindAtomXtra(name.Field);
        if (field == nullptr) continue;
        // The item name is the field name without its first three characters.
        const std::u16string itemName = std::u16string(name.Field).substr(3);
        if (name.Kind == TMP4XtraValueKind::Rating) {
            // A rating with no properties adds nothing; otherwise its integer is converted by
            // XtraRatingToCommon.
            if (!field->Properties.empty())
                AddItem(tags, itemName, Ascii(std::to_string(XtraRatingToCommon(field->GetInteger()))));
        } else if (std::u16string text = field->GetText(name.Kind == TMP4XtraValueKind::MultipleTexts); !text.empty()) {
            AddItem(tags, itemName, text);
        }
    }
}

}  // namespace

// First clears every item whose name a present atom maps to, so that a reload replaces values
// rather than duplicating them; pictures are cleared only when the tag has a "covr" item.
void LoadMP4TagInto(TTags& tags, const TMP4Tag& tag) {
    if (!tags.OnlyParseCoverArts)
        for (const auto& atom : tag.Atoms)
            if (const TMP4NameEntry* entry = MP4NameOfCode(atom->ID)) RemoveNamed(tags, entry->Name);
    if (tag.FindAtom(kCovr) != nullptr) tags.DeleteAllCoverArts();

    for (const auto& atom : tag.Atoms) {
        const TMP4NameEntry* entry = MP4NameOfCode(atom->ID);
        // When only pictures are parsed, named atoms and freeform atoms add nothing; "covr" is not
        // in the name table, so it reaches the next branch.
        if (entry != nullptr && !tags.OnlyParseCoverArts) {
            if (entry->Kind == TMP4ValueKind::PairList) AddItem(tags, entry->Name, PairLines(*atom));
            else for (const auto& value : atom->GetTexts()) AddItem(tags, entry->Name, value);
        } else if (atom->ID == kCovr && tags.ParseCoverArts) {
            AddPictures(tags, *atom);
        } else if (atom->ID == kFreeformCode) {
            const std::u16string name = atom->name.GetText();
            if (!name.empty())
                for (const auto& value : atom->GetTexts()) AddItem(tags, name, value);
        }
    }
    // Loaded is set even when only pictures were taken.
    if (!tags.OnlyParseCoverArts) LoadDedicated(tags, tag);
    tags.Loaded = true;
}

void LoadMP4Tags(TTags& tags) { LoadMP4TagInto(tags, tags.Native<TMP4Tag>()); }

// Appends to the existing pictures without deleting them; the result is true only when the count
// grew.
bool LoadMP4CoverArts(TTags& tags, const TMP4Tag& fromTag) {
    if (!tags.ParseCoverArts) return false;
    const int before = tags.CoverArtCount();
    for (const auto& atom : fromTag.Atoms)
        if (atom->ID == kCovr) AddPictures(tags, *atom);
    return tags.CoverArtCount() > before;
}

namespace {

// Removes the value from an item: the one data atom that holds it when the
// item has several, else the whole item.
void DeleteValue(TMP4Atom* atom, const std::u16string& value) {
    if (atom == nullptr) return;
    // Relies on GetTexts giving one text per data atom in the same order, so index i names both.
    if (atom->Datas.size() > 1) {
        const TStringList texts = atom->GetTexts();
        for (size_t i = 0; i < texts.size() && i < atom->Datas.size(); ++i)
            if (texts[i] == value) {
                atom->DeleteData(static_cast<int>(i));
                return;
            }
    }
    // Reached with a single data atom or when no text matched, so then the whole item is deleted.
    atom->Delete();
}

// The codes that carry the names the mapping writes with rules of their own,
// and those it only reads.
std::vector<TFourCC> DedicatedCodes(const std::u16string& name) {
    // These names are written by dedicated setters, so their atoms are deleted whole; "Track" and
    // "TRACK" both lead to "trkn", because comparisons ignore case.
    if (SameText(name, u"GENRE")) return {kGnre, kGen};
    if (SameText(name, u"MEDIA")) return {FourCC("stik")};
    if (SameText(name, u"TRACKNUMBER") || SameText(name, u"TRACK")) return {FourCC("trkn")};
    if (SameText(name, u"DISCNUMBER") || SameText(name, u"DISC")) return {FourCC("disk")};
    if (SameText(name, u"PURCHASECOUNTRY")) return {FourCC("sfID")};
    std::vector<TFourCC> codes;
    // Any other name yields the codes of the LoadOnly entries that read into it, for example
    // "SErg" for RATING, and an empty list when there are none.
    for (const TMP4NameEntry& entry : MP4NameTable())
        if (entry.Kind == TMP4ValueKind::LoadOnly && SameText(name, entry.Name)) codes.push_back(entry.Code);
    return codes;
}

}  // namespace

// Covers every place the name can load from: the coded atom keyed by name or alias, the dedicated
// codes, the freeform item with the iTunes mean, and the matching Xtra field.
void DeleteMP4ItemsOf(TMP4Tag& tag, const TTag& item) {
    const std::u16string& name = item.Name;
    // On the coded atom and the freeform item only the matching value goes, or the whole item when
    // it holds a single value.
    if (const TMP4NameEntry* entry = MP4EntryOfName(name)) DeleteValue(tag.FindAtom(entry->Code), item.Value);
    for (TFourCC code : DedicatedCodes(name)) tag.DeleteAtom(code);
    DeleteValue(tag.FindAtomCommon(kFreeformCode, name, kITunesMean), item.Value);
    // A Windows field that loads under this name would bring the value back.
    for (const TMP4XtraName& xtra : MP4XtraNames())
        if (SameText(std::u16string(xtra.Field).substr(3), name)) tag.DeleteXtra(xtra.Field);
}

}  // namespace velmora
