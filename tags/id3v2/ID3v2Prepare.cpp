// The container's universal items written into ID3v2 frames.
//
// Items are gathered by the place they are written to: a frame ID and, where
// an ID may stand several times in a tag, what tells its frames apart. A
// frame belongs to the place of the items loaded from it while they are in
// the container, else to the place its own items would be written to. A
// place whose items are exactly the items its frames load as leaves those
// frames alone: unchanged items keep their frames' bytes (encoding, flags,
// position), and several frames of one ID keep their own values. Only the
// places whose items changed are written, into their first frame; the
// place's other frames go.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <unordered_map>

#include "tags/id3v2/ID3v2Mapping.h"
#include "tags/id3v2/ID3v2NameTable.h"

namespace velmora {

namespace {

enum class TKind { Text, List, UserText, UserURL, URL, Content, Year, NumberWithTotal, PlayCount, Rating };

// URL frames (one per URL) and popularimeters (one per e-mail address): each
// item has a frame of its own.
bool OneFramePerItem(TKind kind) { return kind == TKind::URL || kind == TKind::Rating; }

struct TPlace {
    TKind Kind = TKind::Text;
    TFrameID ID;
    std::u16string Key{};  // TXXX, WXXX: the description; COMM, USLT: language and description
    bool operator==(const TPlace&) const = default;
};

struct TGroup {
    TPlace Place;
    std::vector<const TTag*> Items;    // container order
    std::vector<TID3v2Frame*> Frames;  // tag order
};

const std::u16string kDefaultLanguage = u"eng";

// A language that is not three characters is English, which is what a
// comment written without one gets.
std::u16string LanguageKey(const std::u16string& language) {
    return language.size() == 3 ? language : kDefaultLanguage;
}

// Whether a frame's item and a container's would write the same frame
// content at one place.
bool SameWritten(const TID3v2Item& a, const TTag& b, TKind kind) {
    if (a.Name != b.Name || a.Value != b.Value) return false;
    if (kind == TKind::Content) return a.Language == b.Language && a.Description == b.Description;
    if (kind == TKind::UserURL) return a.Description == b.Description;
    return true;
}

// The values a loaded item joined with CR LF, apart again; an empty value stays one.
TStringList SplitValue(const std::u16string& value) {
    TStringList lines = SplitLines(value);
    if (lines.empty()) lines.emplace_back();
    return lines;
}

// The values of all items, without repeats.
TStringList ValuesOf(const std::vector<const TTag*>& items) {
    TStringList values;
    for (const TTag* item : items)
        for (const std::u16string& value : SplitValue(item->Value))
            if (!TTags::ItemAlreadyOnList(values, value)) values.push_back(value);
    return values;
}

// A popularimeter's rating: a whole number from 0 to 255.
bool IsRatingByte(const std::u16string& text) {
    const int64_t rating = ParseDecimal(text);
    return rating >= 0 && rating <= 255;
}

// "1999", "1999-05", "1999-05-01", "1999-05-01T12", "1999-05-01T12:30" or
// "1999-05-01T12:30:59": what a 2.4 time frame holds.
bool IsTimestamp(const std::u16string& text) {
    static constexpr char16_t kPattern[] = u"0000-00-00T00:00:00";
    if (text.size() != 4 && text.size() != 7 && (text.size() < 10 || (text.size() - 10) % 3 != 0 || text.size() > 19))
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= u'0' && text[i] <= u'9';
        if (kPattern[i] == u'0' ? !digit : text[i] != kPattern[i]) return false;
    }
    return true;
}

// The first run of four digits: "2019" of "2019-05-01"; empty without one.
std::u16string FirstYear(const std::u16string& text) {
    size_t run = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        run = text[at] >= u'0' && text[at] <= u'9' ? run + 1 : 0;
        if (run == 4) return text.substr(at - 3, 4);
    }
    return {};
}

class TPreparation {
public:
    TPreparation(TTags& tags, TID3v2Frames& frames, uint8_t majorVersion);

    void WriteItems();

private:
    // Of a container's item (TTag) or a frame's (TID3v2Item), read in place.
    template <class TItem>
    TPlace PlaceOf(const TItem& item, const TID3v2Frame* source) const;
    const TID3v2NumberWithTotal* NumberNamed(const std::u16string& name) const;
    const TID3v2NumberWithTotal* TotalNamed(const std::u16string& name) const;
    TGroup* GroupAt(const TPlace& place);
    void GatherItems();
    void GatherFrames();
    void PairFramesWithItems();
    std::vector<TID3v2Item> HeldBy(const TGroup& group) const;
    bool Unchanged(const TGroup& group, const std::vector<TID3v2Item>& held) const;
    const TTag* Winner(const std::vector<const TTag*>& items, const std::vector<TID3v2Item>& held, TKind kind) const;
    void Write(const TGroup& group);
    bool Render(const TGroup& group, const std::vector<TID3v2Item>& held, int index, bool added);
    bool WriteYear(int index, const std::u16string& value);
    bool WriteNumberWithTotal(const TGroup& group, const std::vector<TID3v2Item>& held, int index);

    TTags& FTags;
    TID3v2Frames& FFrames;
    const uint8_t FVersion;
    const TID3v2TextEncoding FEncoding;
    std::deque<TGroup> FGroups;
    std::vector<TGroup*> FGroupOf;  // of each container item, in the container's order
    std::map<const TID3v2Frame*, std::vector<TID3v2Item>> FHeld;  // what each frame loads as
    std::vector<TID3v2Frame*> FUnpaired;  // frames of one-item places that no item named as its source
    std::set<const TID3v2NumberWithTotal*> FNumbersGiven;  // numbers with an item that writes their frame
};

TPreparation::TPreparation(TTags& tags, TID3v2Frames& frames, uint8_t majorVersion)
    : FTags(tags), FFrames(frames), FVersion(majorVersion), FEncoding(tags.ID3v2WriteUTF8Text ? teUTF8 : teUnicode) {
    for (const auto& item : tags.Tags)
        if (const TID3v2NumberWithTotal* number = NumberNamed(item->Name); number && item->ExtTagType == ettUnknown)
            FNumbersGiven.insert(number);
}

const TID3v2NumberWithTotal* TPreparation::NumberNamed(const std::u16string& name) const {
    for (const TID3v2NumberWithTotal& number : ID3v2NumbersWithTotal())
        if (IsTableName(name, number.Names[0]) || IsTableName(name, number.Names[1])) return &number;
    return nullptr;
}

// A total that the number's frame carries ("12" of "3/12"); without a number
// item that writes the frame it stays an item of its own.
const TID3v2NumberWithTotal* TPreparation::TotalNamed(const std::u16string& name) const {
    for (const TID3v2NumberWithTotal& number : ID3v2NumbersWithTotal())
        if ((IsTableName(name, number.Totals[0]) || IsTableName(name, number.Totals[1])) &&
            FNumbersGiven.contains(&number))
            return &number;
    return nullptr;
}

// Where an item is written. An item loaded from a TXXX or WXXX frame goes back
// to one, even when its name has a frame of its own (eyeD3 writes TXXX
// "MOOD"); a rating goes into a popularimeter when it came from one, or when
// the tag has one.
template <class TItem>
TPlace TPreparation::PlaceOf(const TItem& item, const TID3v2Frame* source) const {
    if (item.ExtTagType == ettWXXX) return {.Kind = TKind::UserURL, .ID = kUserURLFrameID, .Key = item.Description};
    if (const TID3v2NumberWithTotal* number = TotalNamed(item.Name))
        return {.Kind = TKind::NumberWithTotal, .ID = number->FrameID};
    if (item.ExtTagType == ettTXXX) return {.Kind = TKind::UserText, .ID = kUserTextFrameID, .Key = item.Name};
    if (const std::optional<TFrameID> id = ID3v2NameToFrameID(item.Name, FVersion)) {
        if (*id == ID3v2YearFrameID(FVersion)) return {.Kind = TKind::Year, .ID = *id};
        if (NumberNamed(item.Name)) return {.Kind = TKind::NumberWithTotal, .ID = *id};
        switch (ID3v2FrameKind(*id)) {
        case TID3v2FrameKind::Content:
            return {.Kind = TKind::Content, .ID = *id, .Key = LanguageKey(item.Language) + u'\n' + item.Description};
        case TID3v2FrameKind::URL: return {.Kind = TKind::URL, .ID = *id};
        case TID3v2FrameKind::List: return {.Kind = TKind::List, .ID = *id};
        default: return {.Kind = TKind::Text, .ID = *id};
        }
    }
    // What a WXXX without a description loads as.
    if (SameText(item.Name, u"URL")) return {.Kind = TKind::UserURL, .ID = kUserURLFrameID, .Key = u""};
    if (SameText(item.Name, u"PLAYCOUNT")) return {.Kind = TKind::PlayCount, .ID = kCounterFrameID};
    if (SameText(item.Name, u"RATING") && IsRatingByte(item.Value) &&
        (source ? source->ID == kPopularimeterFrameID : FFrames.FrameExists(kPopularimeterFrameID) >= 0))
        return {.Kind = TKind::Rating, .ID = kPopularimeterFrameID};
    return {.Kind = TKind::UserText, .ID = kUserTextFrameID, .Key = item.Name};
}

TGroup* TPreparation::GroupAt(const TPlace& place) {
    for (TGroup& group : FGroups)
        if (group.Place == place && !OneFramePerItem(place.Kind)) return &group;
    return nullptr;
}

void TPreparation::GatherItems() {
    for (const auto& item : FTags.Tags) {
        const int source = ID3v2SourceFrame(FFrames, *item);
        const TPlace place = PlaceOf(*item, source >= 0 ? FFrames.Frame(source) : nullptr);
        TGroup* group = GroupAt(place);
        if (group == nullptr) group = &FGroups.emplace_back(TGroup{place, {}, {}});
        group->Items.push_back(item.get());
        FGroupOf.push_back(group);
    }
}

// A frame goes where the items loaded from it went (a comment whose language
// the user changed takes its frame along); a frame whose items are no longer
// in the container goes where its items would be written, and stays as it
// is when no item is written there.
void TPreparation::GatherFrames() {
    std::unordered_map<uint64_t, TGroup*> groupOfSource;
    for (size_t i = 0; i < FTags.Tags.size(); ++i) {
        const TItemSource& source = FTags.Tags[i]->Source;
        if (source.Format == ttID3v2 && !groupOfSource.contains(source.Field))
            groupOfSource[source.Field] = FGroupOf[i];
    }

    for (int i = 0; i < FFrames.FrameCount(); ++i) {
        TID3v2Frame* frame = FFrames.Frame(i);
        std::vector<TID3v2Item> held = ID3v2FrameItems(FFrames, i);
        if (held.empty()) continue;
        TGroup* group = nullptr;
        if (const auto found = groupOfSource.find(frame->Serial); found != groupOfSource.end()) {
            group = found->second;
        } else {
            for (const TID3v2Item& item : held) {
                const TPlace place = PlaceOf(item, frame);
                if (OneFramePerItem(place.Kind)) {
                    FUnpaired.push_back(frame);
                    break;
                }
                if ((group = GroupAt(place)) != nullptr) break;
            }
        }
        FHeld[frame] = std::move(held);
        if (group != nullptr && !(OneFramePerItem(group->Place.Kind) && !group->Frames.empty()))
            group->Frames.push_back(frame);
    }
}

// An item of a one-item place that names no frame of these takes a frame
// that holds the same, else the first frame of its ID that no item took.
void TPreparation::PairFramesWithItems() {
    auto pair = [&](auto matches) {
        for (TGroup& group : FGroups) {
            if (!OneFramePerItem(group.Place.Kind) || !group.Frames.empty()) continue;
            const auto frame = std::find_if(FUnpaired.begin(), FUnpaired.end(), [&](const TID3v2Frame* candidate) {
                return candidate->ID == group.Place.ID && matches(group, candidate);
            });
            if (frame == FUnpaired.end()) continue;
            group.Frames.push_back(*frame);
            FUnpaired.erase(frame);
        }
    };
    pair([&](const TGroup& group, const TID3v2Frame* frame) {
        const std::vector<TID3v2Item>& held = FHeld.at(frame);
        return held.size() == 1 && SameWritten(held[0], *group.Items[0], group.Place.Kind);
    });
    pair([](const TGroup&, const TID3v2Frame*) { return true; });
}

std::vector<TID3v2Item> TPreparation::HeldBy(const TGroup& group) const {
    std::vector<TID3v2Item> held;
    for (const TID3v2Frame* frame : group.Frames) {
        const std::vector<TID3v2Item>& items = FHeld.at(frame);
        held.insert(held.end(), items.begin(), items.end());
    }
    return held;
}

bool TPreparation::Unchanged(const TGroup& group, const std::vector<TID3v2Item>& held) const {
    if (group.Frames.empty() || held.size() != group.Items.size()) return false;
    for (size_t i = 0; i < held.size(); ++i)
        if (!SameWritten(held[i], *group.Items[i], group.Place.Kind)) return false;
    return true;
}

// Of several items for a frame that holds one value, the first that the
// frames do not hold already: the edit, where the user made one (when a tag
// has two comments of one language and description, the user edits the
// first, which is the one shown).
const TTag* TPreparation::Winner(const std::vector<const TTag*>& items, const std::vector<TID3v2Item>& held,
                                 TKind kind) const {
    for (const TTag* item : items) {
        if (std::none_of(held.begin(), held.end(), [&](const TID3v2Item& h) { return SameWritten(h, *item, kind); }))
            return item;
    }
    return items.front();
}

void TPreparation::WriteItems() {
    GatherItems();
    GatherFrames();
    PairFramesWithItems();
    for (const TGroup& group : FGroups) Write(group);
}

void TPreparation::Write(const TGroup& group) {
    const std::vector<TID3v2Item> held = HeldBy(group);
    if (Unchanged(group, held)) return;
    // The first frame of the place's ID takes the items; the place's other frames go.
    const auto first = std::find_if(group.Frames.begin(), group.Frames.end(),
                                    [&](const TID3v2Frame* frame) { return frame->ID == group.Place.ID; });
    const bool added = first == group.Frames.end();
    TID3v2Frame* target = added ? FFrames.AddFrameEx(group.Place.ID) : *first;
    const bool written = Render(group, held, target->Index(), added);
    for (TID3v2Frame* frame : group.Frames)
        if (frame != target) frame->Delete();
    if (!written) target->Delete();
}

// Writes the group's items into the frame at index; false when they leave
// nothing to write (a year without digits, an empty number).
bool TPreparation::Render(const TGroup& group, const std::vector<TID3v2Item>& held, int index, bool added) {
    const TTag& winner = *Winner(group.Items, held, group.Place.Kind);
    switch (group.Place.Kind) {
    case TKind::Text: FFrames.SetTextMultiple(index, ValuesOf(group.Items), FEncoding); break;
    case TKind::UserText:
        FFrames.SetUserDefinedTextInformationMultiple(index, group.Place.Key, ValuesOf(group.Items), FEncoding);
        break;
    case TKind::List: {
        TStringList fields = SplitLines(winner.Value);
        if (fields.size() % 2 != 0) fields.emplace_back();  // a role without its person
        FFrames.SetTextMultiple(index, fields, FEncoding);
        break;
    }
    case TKind::UserURL: FFrames.SetUserDefinedURLLink(index, winner.Value, group.Place.Key, FEncoding); break;
    case TKind::URL: FFrames.SetURL(index, winner.Value); break;
    case TKind::Content: {
        // A language left blank in the frame (id3lib writes three zero bytes)
        // stays blank; a new item without one gets English.
        std::u16string content, language, description;
        FFrames.GetContent(index, content, language, description);
        if (winner.Language.size() == 3 || added) language = LanguageKey(winner.Language);
        FFrames.SetContent(index, winner.Value, language, winner.Description, FEncoding);
        break;
    }
    case TKind::Year: return WriteYear(index, winner.Value);
    case TKind::NumberWithTotal: return WriteNumberWithTotal(group, held, index);
    case TKind::PlayCount: {
        const int64_t count = ParseDecimal(winner.Value);
        FFrames.SetPlayCount(index, static_cast<uint32_t>(std::clamp<int64_t>(count, 0, UINT32_MAX)));
        break;
    }
    case TKind::Rating: {
        std::u16string email;
        uint8_t rating = 0;
        uint32_t counter = 0;
        FFrames.GetPopularimeter(index, email, rating, counter);
        FFrames.SetPopularimeter(index, email, static_cast<uint8_t>(ParseDecimal(winner.Value)), counter);
        break;
    }
    }
    return true;
}

// Version 2.3 keeps the year alone in TYER, always in UTF-16 ("2019" of
// "2019-05-01"; TDAT and TIME stay as they are); 2.4 keeps a whole time stamp
// in TDRC.
bool TPreparation::WriteYear(int index, const std::u16string& value) {
    const bool timestamp = FFrames.Frame(index)->ID == TFrameID("TDRC");
    const std::u16string text = timestamp && IsTimestamp(value) ? value : FirstYear(value);
    if (text.empty()) return false;
    FFrames.SetText(index, text, timestamp ? FEncoding : teUnicode);
    return true;
}

// The number and its total as one text; a number typed with its total ("5/10")
// brings its own.
bool TPreparation::WriteNumberWithTotal(const TGroup& group, const std::vector<TID3v2Item>& held, int index) {
    std::vector<const TTag*> numbers, totals;
    for (const TTag* item : group.Items)
        if (NumberNamed(item->Name)) numbers.push_back(item);
    for (const char16_t* totalName : NumberNamed(numbers.front()->Name)->Totals)
        for (const TTag* item : group.Items)
            if (IsTableName(item->Name, totalName) && !item->Value.empty()) totals.push_back(item);
    std::u16string text = Winner(numbers, held, TKind::NumberWithTotal)->Value;
    if (!text.empty() && text.find(u'/') == std::u16string::npos && !totals.empty())
        text += u"/" + Winner(totals, held, TKind::NumberWithTotal)->Value;
    if (text.empty()) return false;
    FFrames.SetText(index, text, FEncoding);
    return true;
}

}  // namespace

void PrepareID3v2Frames(TTags& tags, TID3v2Frames& frames, uint8_t majorVersion) {
    TPreparation(tags, frames, majorVersion == 2 ? 3 : majorVersion).WriteItems();
    PrepareID3v2Pictures(tags, frames);
}

}  // namespace velmora
