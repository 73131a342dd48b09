// The universal items into the APEv2 object. The object is brought in line
// name by name: an item whose values already read as the container has them
// keeps its bytes and its place, a changed one is rewritten in place, a new
// name is appended and a name the container no longer has is dropped. Several
// values of one name go into one item, separated by zero bytes as APEv2 has it.
#include <algorithm>

#include "tags/ape/APEv2Mapping.h"
#include "tags/ape/APEv2Names.h"
#include "tags/ape/APEv2Tag.h"
#include "tags/core/Tags.h"

namespace velmora {

namespace {

using namespace apev2names;

// The values that the container wants under one key.
struct TWanted {
    std::u16string Name;
    TStringList Values;
    bool IsTrackItem = false;  // built from TRACKNUMBER and TOTALTRACKS
};

std::u16string TrimRight(std::u16string text) {
    while (!text.empty() && text.back() <= u' ') text.pop_back();
    return text;
}

// A list in the APEv2 encoding: pairs of CR LF ended lines. The container
// holds lists either as "first=second" lines (as every load but ID3v2's
// gives them) or already as pairs of lines (as the ID3v2 load does).
std::u16string ListValue(const std::u16string& value) {
    const TStringList lines = SplitLines(value);
    const bool entries = std::all_of(lines.begin(), lines.end(),
                                     [](const std::u16string& line) { return line.find(u'=') != std::u16string::npos; });
    std::u16string text;
    for (const std::u16string& line : lines) {
        const size_t equals = line.find(u'=');
        text += entries ? line.substr(0, equals) + u"\r\n" + line.substr(equals + 1) + u"\r\n" : line + u"\r\n";
    }
    return text;
}

// "number/total", "0/total" without a number, the number alone without a total.
std::u16string NumberWithTotal(const TTags& tags, const char16_t* number, const char16_t* total) {
    std::u16string text = tags.GetText(number);
    if (tags.Exists(total) >= 0) text = (text.empty() ? u"0" : text) + u"/" + tags.GetText(total);
    return text;
}

std::vector<TWanted> WantedItems(const TTags& tags, std::vector<std::u16string>& untouchable) {
    std::vector<TWanted> wanted;
    auto entry = [&wanted](const std::u16string& name) -> TWanted& {
        for (TWanted& w : wanted)
            if (!w.IsTrackItem && SameText(w.Name, name)) return w;
        wanted.push_back({name, {}, false});
        return wanted.back();
    };
    const bool hasTrackNumber = tags.Exists(kTrackNumber) >= 0;
    for (const auto& item : tags.Tags) {
        // The name as a key can hold it: a key ends at its zero byte.
        std::u16string name = item->Name;
        name.erase(std::remove(name.begin(), name.end(), u'\0'), name.end());
        if (item->Value.rfind(kBinaryPrefix, 0) == 0) {
            // The text of a binary item: the item itself stays as it is.
            untouchable.push_back(name);
            continue;
        }
        // The track item is built from its number below, never from a plain TRACK item beside it.
        if (IsNumberPart(name) || (hasTrackNumber && SameText(name, kTrack))) continue;
        TWanted& w = entry(name);
        std::u16string value = IsList(name) ? ListValue(item->Value) : item->Value;
        if (!value.empty()) w.Values.push_back(std::move(value));
    }
    if (hasTrackNumber) {
        std::u16string track = NumberWithTotal(tags, kTrackNumber, kTotalTracks);
        wanted.push_back({kTrack, track.empty() ? TStringList() : TStringList{track}, true});
    }
    if (tags.Exists(kDiscNumber) >= 0) {
        std::u16string disc = NumberWithTotal(tags, kDiscNumber, kTotalDiscs);
        TWanted& w = entry(kDiscNumber);
        w.Values = disc.empty() ? TStringList() : TStringList{disc};
    }
    return wanted;
}

bool Belongs(const TAPEv2Frame& frame, const TWanted& wanted) {
    return wanted.IsTrackItem ? IsTrack(frame.Name) : SameText(frame.Name, wanted.Name);
}

bool SameValues(const TStringList& had, const TStringList& want) {
    if (had.size() != want.size()) return false;
    for (size_t i = 0; i < had.size(); ++i)
        if (had[i] != TrimRight(want[i])) return false;
    return true;
}

void PrepareText(TTags& tags, TAPEv2Tag& ape) {
    std::vector<std::u16string> untouchable;
    const std::vector<TWanted> wanted = WantedItems(tags, untouchable);
    auto isUntouchable = [&](const std::u16string& key) {
        return std::any_of(untouchable.begin(), untouchable.end(),
                           [&](const std::u16string& name) { return SameText(name, key); });
    };

    for (const TWanted& w : wanted) {
        if (isUntouchable(w.Name)) continue;
        std::vector<TAPEv2Frame*> frames;
        TStringList had;
        for (auto& frame : ape.Frames) {
            if (frame->Format != ffText || !Belongs(*frame, w)) continue;
            frames.push_back(frame.get());
            for (std::u16string& value : frame->GetValues()) had.push_back(std::move(value));
        }
        if (SameValues(had, w.Values)) continue;
        if (frames.empty()) {
            if (!w.Values.empty()) ape.AddFrame(w.Name)->SetValues(w.Values);
            continue;
        }
        // The first item of the name takes every value, in its place; the others go.
        if (!w.Values.empty()) frames.front()->SetValues(w.Values);
        for (size_t i = w.Values.empty() ? 0 : 1; i < frames.size(); ++i) ape.DeleteFrame(frames[i]->Index());
    }

    // Text items of names the container no longer has. When only pictures
    // were loaded, the container never saw them, so they stay.
    if (tags.OnlyParseCoverArts) return;
    for (int i = ape.Count() - 1; i >= 0; --i) {
        const TAPEv2Frame& frame = *ape.Frames[static_cast<size_t>(i)];
        if (frame.Format != ffText || isUntouchable(frame.Name)) continue;
        bool kept = std::any_of(wanted.begin(), wanted.end(), [&](const TWanted& w) { return Belongs(frame, w); });
        if (!kept) ape.DeleteFrame(i);
    }
}

// The picture type that a cover item's key names, as the load mapping reads it.
uint32_t PictureTypeOf(const TAPEv2Frame& frame) {
    const int type = PictureTypeOfKey(frame.Name);
    return type >= 0 ? static_cast<uint32_t>(type) : PictureTypeFromDescription(frame.Name);
}

// Type 0 says nothing about the picture, so it matches any key.
bool SamePicture(const TAPEv2Frame& frame, const TCoverArt& picture) {
    TAPEv2CoverArt cover;
    if (!frame.GetCoverArt(cover) || cover.Description != APEv2CoverDescription(picture.Description)) return false;
    if (picture.CoverType != 0 && picture.CoverType != PictureTypeOf(frame)) return false;
    const std::vector<uint8_t>& bytes = picture.Stream.Bytes();
    return bytes.size() == cover.Size && std::equal(bytes.begin(), bytes.end(), cover.Data);
}

std::vector<TAPEv2Frame*> CoverFrames(TAPEv2Tag& ape) {
    std::vector<TAPEv2Frame*> covers;
    for (auto& frame : ape.Frames)
        if (frame->IsCoverArt()) covers.push_back(frame.get());
    return covers;
}

void PreparePictures(TTags& tags, TAPEv2Tag& ape) {
    std::vector<TAPEv2Frame*> covers = CoverFrames(ape);
    auto append = [&](TCoverArt& picture) {
        ape.AddCoverArtFrame(CoverArtKey(picture.CoverType), picture.Stream, picture.Description);
    };
    if (!tags.ParseCoverArts) {
        // The file's pictures were never loaded, so none of them may go;
        // a picture of the container joins them unless one already is it.
        for (const auto& picture : tags.CoverArts) {
            bool present = std::any_of(covers.begin(), covers.end(),
                                       [&](const TAPEv2Frame* frame) { return SamePicture(*frame, *picture); });
            if (!present) append(*picture);
        }
        return;
    }
    // Picture by picture: an unchanged one keeps its item, a changed one is
    // rewritten in its item's place (renamed when its type changed), extra
    // items go and new pictures follow.
    const size_t count = tags.CoverArts.size();
    for (size_t i = 0; i < std::min(count, covers.size()); ++i) {
        TCoverArt& picture = *tags.CoverArts[i];
        if (SamePicture(*covers[i], picture)) continue;
        covers[i]->SetCoverArt(picture.Stream, picture.Description);
        if (picture.CoverType != 0 && picture.CoverType != PictureTypeOf(*covers[i]))
            covers[i]->Name = CoverArtKey(picture.CoverType);
    }
    for (size_t i = count; i < covers.size(); ++i) ape.DeleteFrame(covers[i]->Index());
    for (size_t i = covers.size(); i < count; ++i) append(*tags.CoverArts[i]);
}

}  // namespace

void PrepareAPEv2Tag(TTags& tags) {
    TAPEv2Tag& ape = tags.Native<TAPEv2Tag>();
    ape.UpperCaseFieldNamesToWrite = tags.UpperCaseFieldNamesToWrite;
    PrepareText(tags, ape);
    PreparePictures(tags, ape);
}

}  // namespace velmora
