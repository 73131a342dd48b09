// The container's universal items and pictures written into ID3v2 frames.
#include <algorithm>
#include <array>
#include <cstdint>
#include <set>

#include "tags/id3v2/ID3v2Mapping.h"
#include "tags/id3v2/ID3v2NameTable.h"

namespace velmora {

namespace {

const TFrameID kYearID("TYER");

const std::u16string kDefaultLanguage = u"eng";

// The values a loaded item joined with CR LF, apart again; an empty value stays one.
TStringList SplitValue(const std::u16string& value) {
    TStringList lines = SplitLines(value);
    if (lines.empty()) lines.emplace_back();
    return lines;
}

// Where an item is written. Items of one name and one destination are written
// together; an item loaded from a TXXX or WXXX frame goes back to one, even
// when its name has a frame of its own (eyeD3 writes TXXX "MOOD").
enum class TDestination { UserURL, UserText, Year, NumberWithTotal, Total, Frame, PlayCount, Rating };

// The index of the first frame of that ID that `matches`, or -1.
template <typename TMatch>
int FirstFrame(const TID3v2Frames& frames, const TFrameID& id, TMatch matches) {
    for (int i = 0; i < frames.FrameCount(); ++i)
        if (frames.Frame(i)->ID == id && matches(i)) return i;
    return -1;
}

// The frame an item rewrites: the first of that ID that `matches`, with the
// later ones deleted; a new frame at the end when there is none. Rewriting in
// place keeps the tag's frame order, so saving again writes the same bytes.
template <typename TMatch>
int ReuseFrame(TID3v2Frames& frames, const TFrameID& id, TMatch matches) {
    int first = -1;
    for (int i = frames.FrameCount() - 1; i >= 0; --i) {
        if (!(frames.Frame(i)->ID == id) || !matches(i)) continue;
        if (first >= 0) frames.DeleteFrame(first);
        first = i;
    }
    return first >= 0 ? first : frames.AddFrame(id);
}

int ReuseFrame(TID3v2Frames& frames, const TFrameID& id) {
    return ReuseFrame(frames, id, [](int) { return true; });
}

int ReuseUserTextFrame(TID3v2Frames& frames, const std::u16string& description) {
    return ReuseFrame(frames, kUserTextFrameID, [&](int index) {
        std::u16string found, text;
        return frames.GetUserDefinedTextInformation(index, found, text) && SameText(found, description);
    });
}

class TPreparation {
public:
    TPreparation(TTags& tags, TID3v2Frames& frames)
        : FTags(tags), FFrames(frames), FEncoding(tags.ID3v2WriteUTF8Text ? teUTF8 : teUnicode) {}

    void WriteItems();
    void WritePictures();

private:
    TDestination DestinationOf(const TTag& item) const;
    void WriteItem(const TTag& item);
    void WriteYear(const std::u16string& value);
    void WriteFrame(const TTag& item, const TFrameID& id);
    void WriteContent(const TTag& item, const TFrameID& id);
    void WriteNumberWithTotal(const TTag& item);
    // The values of every item of that name with the same destination, each
    // loaded value split at its line breaks again, without repeats.
    TStringList ValuesLike(const TTag& item) const;
    const TID3v2NumberWithTotal* NumberWithTotalNamed(const std::u16string& name) const;
    const TID3v2NumberWithTotal* TotalNamed(const std::u16string& name) const;

    TTags& FTags;
    TID3v2Frames& FFrames;
    const TID3v2TextEncoding FEncoding;
    // Content frames (COMM, USLT) written by items, and the IDs they have.
    std::set<const TID3v2Frame*> FContentWritten;
    std::set<std::array<uint8_t, 4>> FContentIDs;
};

const TID3v2NumberWithTotal* TPreparation::NumberWithTotalNamed(const std::u16string& name) const {
    for (const TID3v2NumberWithTotal& number : ID3v2NumbersWithTotal())
        if (SameText(name, number.Names[0]) || SameText(name, number.Names[1])) return &number;
    return nullptr;
}

// A total that the number's frame carries ("12" of "3/12"); without a number
// item that writes the frame it stays an item of its own.
const TID3v2NumberWithTotal* TPreparation::TotalNamed(const std::u16string& name) const {
    for (const TID3v2NumberWithTotal& number : ID3v2NumbersWithTotal()) {
        if (!SameText(name, number.Totals[0]) && !SameText(name, number.Totals[1])) continue;
        for (const auto& item : FTags.Tags)
            if (item->ExtTagType == ettUnknown && NumberWithTotalNamed(item->Name) == &number) return &number;
    }
    return nullptr;
}

TDestination TPreparation::DestinationOf(const TTag& item) const {
    if (item.ExtTagType == ettWXXX) return TDestination::UserURL;
    if (TotalNamed(item.Name)) return TDestination::Total;
    if (item.ExtTagType == ettTXXX) return TDestination::UserText;
    if (const std::optional<TFrameID> id = ID3v2NameToFrameID(item.Name)) {
        if (*id == kYearID) return TDestination::Year;
        if (NumberWithTotalNamed(item.Name)) return TDestination::NumberWithTotal;
        return TDestination::Frame;
    }
    if (SameText(item.Name, u"PLAYCOUNT")) return TDestination::PlayCount;
    // A rating loaded from a popularimeter goes back into it.
    const int64_t rating = ParseDecimal(item.Value);
    if (SameText(item.Name, u"RATING") && rating >= 0 && rating <= 255 && FFrames.FrameExists(kPopularimeterFrameID) >= 0)
        return TDestination::Rating;
    return TDestination::UserText;
}

TStringList TPreparation::ValuesLike(const TTag& item) const {
    const TDestination destination = DestinationOf(item);
    TStringList values;
    for (const auto& other : FTags.Tags) {
        if (!SameText(other->Name, item.Name) || DestinationOf(*other) != destination) continue;
        for (const std::u16string& value : SplitValue(other->Value))
            if (!TTags::ItemAlreadyOnList(values, value)) values.push_back(value);
    }
    return values;
}

void TPreparation::WriteItems() {
    for (const auto& item : FTags.Tags) WriteItem(*item);
    // The content frames of an ID that items wrote replace all others of that ID.
    for (int i = FFrames.FrameCount() - 1; i >= 0; --i) {
        const TID3v2Frame* frame = FFrames.Frame(i);
        if (FContentIDs.contains(frame->ID.Bytes) && !FContentWritten.contains(frame)) FFrames.DeleteFrame(i);
    }
}

void TPreparation::WriteItem(const TTag& item) {
    switch (DestinationOf(item)) {
    case TDestination::UserURL:
        FFrames.SetUserDefinedURLLinkByDescription(item.Description, item.Value, FEncoding);
        break;
    case TDestination::Total: ClearAllID3v2FramesTXXXByDescription(FFrames, item.Name); break;
    case TDestination::UserText:
        FFrames.SetUserDefinedTextInformationMultiple(ReuseUserTextFrame(FFrames, item.Name), item.Name,
                                                      ValuesLike(item), FEncoding);
        break;
    case TDestination::Year: WriteYear(item.Value); break;
    case TDestination::NumberWithTotal: WriteNumberWithTotal(item); break;
    case TDestination::Frame: WriteFrame(item, *ID3v2NameToFrameID(item.Name)); break;
    case TDestination::PlayCount: {
        const int64_t count = ParseDecimal(item.Value);
        FFrames.SetPlayCount(ReuseFrame(FFrames, kCounterFrameID),
                             static_cast<uint32_t>(std::clamp<int64_t>(count, 0, UINT32_MAX)));
        break;
    }
    case TDestination::Rating: {
        const int index = FFrames.FrameExists(kPopularimeterFrameID);
        std::u16string email;
        uint8_t rating = 0;
        uint32_t counter = 0;
        FFrames.GetPopularimeter(index, email, rating, counter);
        FFrames.SetPopularimeter(index, email, static_cast<uint8_t>(ParseDecimal(item.Value)), counter);
        ClearAllID3v2FramesTXXXByDescription(FFrames, item.Name);
        break;
    }
    }
}

// The first run of four digits, always in UTF-16: "2019-05-01" is the year 2019.
void TPreparation::WriteYear(const std::u16string& value) {
    size_t run = 0, at = 0;
    for (; at < value.size() && run < 4; ++at) run = value[at] >= u'0' && value[at] <= u'9' ? run + 1 : 0;
    if (run == 4)
        FFrames.SetText(ReuseFrame(FFrames, kYearID), value.substr(at - 4, 4), teUnicode);
    else
        ClearAllID3v2FramesByID(FFrames, kYearID);
}

void TPreparation::WriteNumberWithTotal(const TTag& item) {
    const TID3v2NumberWithTotal& number = *NumberWithTotalNamed(item.Name);
    std::u16string text = item.Value;
    for (const char16_t* totalName : number.Totals)
        if (const std::u16string total = FTags.GetText(totalName); !total.empty()) {
            text += u"/" + total;
            break;
        }
    if (text.empty())
        ClearAllID3v2FramesByID(FFrames, number.FrameID);
    else
        FFrames.SetText(ReuseFrame(FFrames, number.FrameID), text, FEncoding);
}

void TPreparation::WriteFrame(const TTag& item, const TFrameID& id) {
    const TID3v2FrameKind kind = ID3v2FrameKind(id);
    if (kind == TID3v2FrameKind::Content) {
        WriteContent(item, id);
        return;
    }
    const int index = ReuseFrame(FFrames, id);
    switch (kind) {
    case TID3v2FrameKind::Text: FFrames.SetTextMultiple(index, ValuesLike(item), FEncoding); break;
    case TID3v2FrameKind::List: {
        TStringList fields = SplitLines(item.Value);
        if (fields.size() % 2 != 0) fields.emplace_back();  // a role without its person
        FFrames.SetTextMultiple(index, fields, FEncoding);
        break;
    }
    case TID3v2FrameKind::URL: FFrames.SetURL(index, item.Value); break;
    default: FFrames.SetText(index, item.Value, FEncoding); break;
    }
}

// Several comments (or lyrics) live side by side, one frame per language and
// description; a later item of the same language and description replaces
// an earlier one.
void TPreparation::WriteContent(const TTag& item, const TFrameID& id) {
    auto sameFrame = [&](const std::u16string& language) {
        return [&, language](int i) {
            std::u16string content, frameLanguage, description;
            return FFrames.GetContent(i, content, frameLanguage, description) && frameLanguage == language &&
                   description == item.Description;
        };
    };
    // A language left blank in the frame the item came from (id3lib writes
    // three zero bytes) stays blank; a new item without one gets English.
    std::u16string language = item.Language;
    if (language.size() != 3 && FirstFrame(FFrames, id, sameFrame(language)) < 0) language = kDefaultLanguage;
    const int index = ReuseFrame(FFrames, id, sameFrame(language));
    FFrames.SetContent(index, item.Value, language, item.Description, FEncoding);
    FContentWritten.insert(FFrames.Frame(index));
    FContentIDs.insert(id.Bytes);
}

std::u16string MIMETypeOf(TTagPictureFormat format) {
    switch (format) {
    case tpfJPEG: return u"image/jpeg";
    case tpfPNG: return u"image/png";
    case tpfBMP: return u"image/bmp";
    case tpfGIF: return u"image/gif";
    default: return {};
    }
}

// The pictures take the places of the tag's APIC frames in order; frames left
// over are deleted, further pictures appended.
void TPreparation::WritePictures() {
    // Pictures that were not loaded into the container stay as they are.
    if (!FTags.ParseCoverArts && FTags.CoverArtCount() == 0) return;
    std::vector<TID3v2Frame*> places, stale;
    for (const auto& frame : FFrames.Frames)
        if (frame->ID == kPictureFrameID) places.push_back(frame.get());
    size_t next = 0;
    for (const auto& picture : FTags.CoverArts) {
        if (picture->MIMEType.empty()) {
            if (picture->PictureFormat == tpfUnknown) picture->PictureFormat = PictureStreamType(&picture->Stream);
            picture->MIMEType = MIMETypeOf(picture->PictureFormat);
        }
        TID3v2Frame* frame = next < places.size() ? places[next++] : FFrames.AddFrameEx(kPictureFrameID);
        if (!FFrames.SetCoverPictureFromStream(frame->Index(), picture->Description, picture->Stream,
                                               picture->MIMEType, picture->CoverType))
            stale.push_back(frame);  // too large for a frame
    }
    stale.insert(stale.end(), places.begin() + static_cast<ptrdiff_t>(next), places.end());
    for (TID3v2Frame* frame : stale) frame->Delete();
}

}  // namespace

void PrepareID3v2Frames(TTags& tags, TID3v2Frames& frames) {
    TPreparation preparation(tags, frames);
    preparation.WriteItems();
    preparation.WritePictures();
}

}  // namespace velmora
