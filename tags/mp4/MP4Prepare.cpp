// The MP4 save mapping: the container's items and pictures into the MP4 tag.
// A name whose values are those the tag already loads as is left alone, so
// that untouched items keep their bytes, their data types and their places.
#include <algorithm>
#include <map>
#include <set>

#include "tags/core/Tags.h"
#include "tags/mp4/MP4Mapping.h"
#include "tags/mp4/MP4NameTable.h"
#include "tags/mp4/MP4Tag.h"

namespace velmora {

namespace {

constexpr TFourCC kCovr = FourCC("covr");
constexpr TFourCC kGnre = FourCC("gnre");
constexpr TFourCC kGen = FourCC("\xA9gen");

using TValuesByName = std::map<std::u16string, TStringList>;  // by upper-cased name

// Items keep their container order within each name, and duplicate values are kept, so two ARTIST
// items give a list of two.
TValuesByName ValuesByName(const TTags& tags) {
    TValuesByName values;
    for (const auto& item : tags.Tags) values[AsciiUpperCase(item->Name)].push_back(item->Value);
    return values;
}

// The pictures in container order; WritePictures compares these lists exactly, so reordering
// pictures counts as a change.
std::vector<std::vector<uint8_t>> PictureBytes(const TTags& tags) {
    std::vector<std::vector<uint8_t>> pictures;
    for (const auto& picture : tags.CoverArts) pictures.push_back(picture->Stream.Bytes());
    return pictures;
}

// Names written together: a number and its total share one atom.
constexpr const char16_t* kTrackNames[] = {u"TRACKNUMBER", u"TRACK", u"TOTALTRACKS", u"TRACKTOTAL"};
constexpr const char16_t* kDiscNames[] = {u"DISCNUMBER", u"DISC", u"TOTALDISCS", u"DISCTOTAL"};

// The comparison is exact, so callers must pass an upper-cased name.
template <size_t N>
bool In(const char16_t* const (&names)[N], const std::u16string& upperName) {
    for (const char16_t* name : names)
        if (upperName == name) return true;
    return false;
}

uint64_t NumberOrZero(const std::u16string& text) {
    const int64_t number = ParseDecimal(text);
    // A negative result from ParseDecimal becomes 0.
    return number < 0 ? 0 : static_cast<uint64_t>(number);
}

TStringList NonEmpty(const TStringList& values) {
    TStringList texts;
    for (const auto& value : values)
        if (!value.empty()) texts.push_back(value);
    return texts;
}

uint32_t PictureDataType(const std::vector<uint8_t>& bytes) {
    switch (PicturePointerType(bytes.data(), static_cast<int64_t>(bytes.size()))) {
    case tpfPNG: return mp4type::kPNG;
    case tpfGIF: return mp4type::kGIF;
    case tpfBMP: return mp4type::kBMP;
    // Bytes of any other or unknown format are typed as JPEG.
    default: return mp4type::kJPEG;
    }
}

// Writes only what changed by comparing two views: the constructor loads the current tag into a
// scratch container with the same picture flags, and Run compares those values with the
// container's, name by name.
class TMP4Preparation {
public:
    explicit TMP4Preparation(TTags& tags) : FTags(tags), FTag(tags.Native<TMP4Tag>()) {
        TTags loaded;
        loaded.ParseCoverArts = tags.ParseCoverArts;
        loaded.OnlyParseCoverArts = tags.OnlyParseCoverArts;
        // The scratch load runs the same mapping as a normal load, so an unchanged name compares
        // equal and its atoms keep their bytes and places.
        LoadMP4TagInto(loaded, FTag);
        FBefore = ValuesByName(loaded);
        FNow = ValuesByName(tags);
        FPicturesBefore = PictureBytes(loaded);
    }

    void Run() {
        // Codes only read give way to the freeform item of their name once it changes.
        for (const TMP4NameEntry& entry : MP4NameTable())
            if ((entry.Kind == TMP4ValueKind::LoadOnly || entry.Kind == TMP4ValueKind::PairList) &&
                Changed(entry.Name))
                FTag.DeleteAtom(entry.Code);
        std::set<std::u16string> done;
        for (const auto& item : FTags.Tags) {
            const std::u16string name = AsciiUpperCase(item->Name);
            // Each name is written once, at its first item, with all of its values; FNow always
            // has the name, since both come from the same items.
            if (done.insert(name).second && Changed(name)) Write(item->Name, name, FNow.at(name));
        }
        WritePictures();
    }

private:
    TStringList Values(const TValuesByName& values, const std::u16string& name) const {
        auto found = values.find(name);
        return found == values.end() ? TStringList{} : found->second;
    }

    // A track or disc name counts as changed when any name of its group changed: editing only
    // TOTALTRACKS makes TRACKNUMBER rewrite the number and total together.
    bool Changed(const std::u16string& upperName) const {
        auto differs = [&](const char16_t* name) { return Values(FNow, name) != Values(FBefore, name); };
        if (In(kTrackNames, upperName)) return std::any_of(std::begin(kTrackNames), std::end(kTrackNames), differs);
        if (In(kDiscNames, upperName)) return std::any_of(std::begin(kDiscNames), std::end(kDiscNames), differs);
        return Values(FNow, upperName) != Values(FBefore, upperName);
    }

    // A number with "/" and its total, or the number and the first total item.
    std::pair<uint16_t, uint16_t> NumberAndTotal(const std::u16string& text, const char16_t* totalName,
                                                 const char16_t* otherTotalName) const {
        // "3/12" gives 3 and 12; "3" with a TOTALTRACKS item of "12" gives the same. Values above
        // 65535 keep only their low 16 bits.
        const size_t slash = text.find(u'/');
        if (slash != std::u16string::npos)
            return {static_cast<uint16_t>(NumberOrZero(text.substr(0, slash))),
                    static_cast<uint16_t>(NumberOrZero(text.substr(slash + 1)))};
        std::u16string total = FTags.GetText(totalName);
        if (total.empty()) total = FTags.GetText(otherTotalName);
        return {static_cast<uint16_t>(NumberOrZero(text)), static_cast<uint16_t>(NumberOrZero(total))};
    }

    void Write(const std::u16string& name, const std::u16string& upper, const TStringList& values) {
        const std::u16string& first = values.front();
        // Totals are never written alone; a changed total reaches the atom only through its
        // number's name.
        if (upper == u"TOTALTRACKS" || upper == u"TOTALDISCS") return;  // written with the numbers
        if (upper == u"GENRE") return WriteGenres(values);
        if (upper == u"MEDIA") return FTag.SetMediaType(first);
        if (upper == u"PURCHASECOUNTRY") return FTag.SetPurchaseCountry(first);
        if (upper == u"TRACKNUMBER" || upper == u"TRACK") {
            const auto [track, total] = NumberAndTotal(first, u"TOTALTRACKS", u"TRACKTOTAL");
            return FTag.SetTrack(track, total);
        }
        if (upper == u"DISCNUMBER" || upper == u"DISC") {
            const auto [disc, total] = NumberAndTotal(first, u"TOTALDISCS", u"DISCTOTAL");
            return FTag.SetDisc(disc, total);
        }
        // Names and aliases from the table go to their own code; LoadOnly names find no entry and
        // fall through.
        if (const TMP4NameEntry* entry = MP4EntryOfName(name)) return WriteCode(*entry, values);
        // Windows keeps some names in its Xtra atom: a field that is there stays the one written.
        const TMP4XtraName* xtra = MP4XtraNameOf(name);
        // The Xtra field is used only when it already exists and there is no iTunes freeform item
        // for the name; if SetCommonXtra fails, the values go to a freeform item.
        if (xtra && FTag.FindAtomXtra(xtra->Field) && !FTag.FindAtomCommon(kFreeformCode, name, kITunesMean)) {
            // Several values go into one Xtra field, joined by ";".
            const bool several = xtra->Kind == TMP4XtraValueKind::MultipleTexts;
            if (FTag.SetCommonXtra(name, several ? JoinTexts(values, u";") : first)) return;
        }
        WriteFreeform(name, values);
    }

    void WriteCode(const TMP4NameEntry& entry, const TStringList& values) {
        const std::u16string& first = values.front();
        switch (entry.Kind) {
        // Numeric and boolean kinds take only the first value; any text but "0", empty included,
        // is true.
        case TMP4ValueKind::Boolean: return FTag.SetBool(entry.Code, first != u"0");
        case TMP4ValueKind::Integer8: return FTag.SetInteger8(entry.Code, static_cast<uint8_t>(NumberOrZero(first)));
        case TMP4ValueKind::Integer16:
            return FTag.SetInteger16(entry.Code, static_cast<uint16_t>(NumberOrZero(first)));
        case TMP4ValueKind::Integer32:
            return FTag.SetInteger32(entry.Code, static_cast<uint32_t>(NumberOrZero(first)));
        case TMP4ValueKind::PairList: return WriteFreeform(entry.Name, values);
        case TMP4ValueKind::LoadOnly: return;
        case TMP4ValueKind::Text: break;
        }
        // Every value in one item, as other taggers write several values; no value, no item.
        const TStringList texts = NonEmpty(values);
        if (texts.empty()) {
            FTag.DeleteAllAtoms(entry.Code);
            return;
        }
        TMP4Atom* atom = FTag.FindAtom(entry.Code);
        if (atom == nullptr) atom = FTag.AddAtom(entry.Code);
        atom->SetTexts(texts);
        // Other atoms of the code are removed after the texts are set, so exactly one item
        // remains: the existing one when present.
        std::erase_if(FTag.Atoms, [&](const auto& other) { return other->ID == entry.Code && other.get() != atom; });
    }

    void WriteGenres(const TStringList& genres) {
        // A single genre goes through SetGenre; several replace both "gnre" and "©gen" with one
        // "©gen" holding them all.
        if (genres.size() == 1) return FTag.SetGenre(genres.front());
        FTag.DeleteAllAtoms(kGnre);
        FTag.DeleteAllAtoms(kGen);
        FTag.AddAtom(kGen)->SetTexts(genres);
    }

    void WriteFreeform(const std::u16string& name, const TStringList& values) {
        const TStringList texts = NonEmpty(values);
        // The freeform item is matched by code, name and the iTunes mean; items with other means
        // are left alone.
        TMP4Atom* atom = FTag.FindAtomCommon(kFreeformCode, name, kITunesMean);
        if (texts.empty()) {
            if (atom != nullptr) atom->Delete();
            return;
        }
        if (atom == nullptr) {
            atom = FTag.AddAtom(kFreeformCode);
            atom->mean.SetText(kITunesMean);
            atom->name.SetText(name);
        }
        atom->SetTexts(texts);
    }

    // One data atom per picture; a picture already there keeps its atom.
    void WritePictures() {
        // An unchanged list leaves "covr" and its data types as they are.
        if (PictureBytes(FTags) == FPicturesBefore) return;
        // When pictures were not read and the container holds none, an empty list does not delete
        // the "covr" item still in the file.
        if (!FTags.ParseCoverArts && FTags.CoverArtCount() == 0) return;  // pictures were not read
        TMP4Atom* covr = FTag.FindAtom(kCovr);
        if (FTags.CoverArts.empty()) {
            FTag.DeleteAtom(kCovr);
            return;
        }
        if (covr == nullptr) covr = FTag.AddAtom(kCovr);
        // Data atoms are moved out so that matching ones can be moved back; each moved slot
        // becomes null, so two equal pictures take the old atom once and then get a new one.
        std::vector<std::unique_ptr<TMP4AtomData>> old = std::move(covr->Datas);
        covr->Datas.clear();
        for (const auto& picture : FTags.CoverArts) {
            const std::vector<uint8_t>& bytes = picture->Stream.Bytes();
            auto same = std::find_if(old.begin(), old.end(), [&](const auto& data) { return data && data->Data == bytes; });
            if (same != old.end()) {
                // A reused data atom keeps its original data type; only new ones get a type
                // detected from the bytes.
                covr->Datas.push_back(std::move(*same));
                continue;
            }
            TMP4AtomData& data = *covr->AddData();
            data.DataType = PictureDataType(bytes);
            data.Data = bytes;
        }
    }

    TTags& FTags;
    TMP4Tag& FTag;
    TValuesByName FBefore, FNow;
    std::vector<std::vector<uint8_t>> FPicturesBefore;
};

}  // namespace

void PrepareMP4Tag(TTags& tags) { TMP4Preparation(tags).Run(); }

int SaveMP4Tag(TTags& tags, const std::string& fileName, bool buffered, TStream* stream) {
    PrepareMP4Tag(tags);
    TMP4Tag& tag = tags.Native<TMP4Tag>();
    tag.PaddingToWrite = tags.PaddingToWrite;
    // Without a stream the tag writes to the named file; a given stream is rewound to 0 first,
    // since the tag is written from its start.
    if (stream == nullptr) return tag.SaveToFile(fileName, tags.MP4KeepPadding);
    stream->SetPosition(0);
    return tag.SaveToStream(*stream, buffered, tags.MP4KeepPadding);
}

}  // namespace velmora
