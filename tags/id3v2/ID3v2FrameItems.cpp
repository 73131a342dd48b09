/*
 * Turns one ID3v2 frame into the universal items it loads as, and turns the numeric genre
 * references in TCON text into names. ID3v2FrameItems looks up the frame's universal name for the
 * tag's major version. Frames with a name go through NamedFrameItems, which reads the value by
 * frame kind and splits "n/total" values in two. TXXX, WXXX, PCNT and POPM go through
 * UnnamedFrameItems. Results for frames that are neither compressed nor encrypted are kept on the
 * frame in a memo, so a frame whose data is unchanged is not parsed again.
 */
#include "tags/id3v2/ID3v2FrameItems.h"

#include "tags/id3v1/ID3v1Tag.h"
#include "tags/id3v2/ID3v2NameTable.h"

namespace velmora {

namespace {

const TFrameID kGenreID("TCON");

const std::u16string kCrLf = u"\r\n";

// Puts CRLF between the values and none after the last, so {"a","b"} gives "a\r\nb". An empty list
// gives an empty string.
std::u16string Join(const TStringList& values) {
    std::u16string text;
    for (size_t i = 0; i < values.size(); ++i) text += (i > 0 ? kCrLf : u"") + values[i];
    return text;
}

// Callers pass 0 to 255. 0 to 191 index the ID3v1 table, 255 gives no name, and 192 to 254 stay as
// digits, so 200 gives "200".
std::u16string GenreName(int number) {
    if (number < 192) return Ascii(ID3v1Genres[number]);
    if (number == 255) return {};
    return Ascii(std::to_string(number));
}

// TXXX, WXXX, PCNT and POPM: frames without a name of their own.
std::vector<TID3v2Item> UnnamedFrameItems(const TID3v2Frames& frames, int index) {
    const TFrameID& id = frames.Frame(index)->ID;
    std::u16string description, value;
    if (id == kUserTextFrameID) {
        // An unreadable frame gives no item. A TXXX item is named by its own description.
        if (!frames.GetUserDefinedTextInformation(index, description, value)) return {};
        return {{.Name = description, .Value = value, .Description = description, .ExtTagType = ettTXXX}};
    }
    if (id == kUserURLFrameID) {
        // A WXXX without a URL gives no item. One without a description is named "URL".
        if (!frames.GetUserDefinedURLLink(index, value, description) || value.empty()) return {};
        return {{.Name = description.empty() ? u"URL" : description,
                 .Value = value,
                 .Description = description,
                 .ExtTagType = ettWXXX}};
    }
    if (id == kCounterFrameID)
        return {{.Name = u"PLAYCOUNT", .Value = Ascii(std::to_string(frames.GetPlayCount(index)))}};
    if (id == kPopularimeterFrameID) {
        uint8_t rating = 0;
        uint32_t counter = 0;
        // The e-mail and the counter stay in the frame.
        if (frames.GetPopularimeter(index, description, rating, counter))
            return {{.Name = u"RATING", .Value = Ascii(std::to_string(rating))}};
    }
    // Reached also when a POPM frame cannot be read.
    return {};
}

std::vector<TID3v2Item> NamedFrameItems(const TID3v2Frames& frames, int index, const std::u16string& name) {
    const TFrameID& id = frames.Frame(index)->ID;
    // Each line of a TCON is decoded on its own, then the lines are joined again with CRLF.
    if (id == kGenreID) {
        TStringList genres;
        for (const std::u16string& value : SplitLines(frames.GetText(index))) genres.push_back(ID3v2DecodeGenre(value));
        return {{.Name = name, .Value = Join(genres)}};
    }
    // Only content frames have a language; other items keep theirs empty.
    TID3v2Item item{.Name = name};
    // Content frames fill value, language and description. List frames join their fields with
    // CRLF. URL frames read the link, and every other kind reads plain text.
    switch (ID3v2FrameKind(id)) {
    case TID3v2FrameKind::Content: frames.GetContent(index, item.Value, item.Language, item.Description); break;
    case TID3v2FrameKind::List: {
        TStringList fields;
        frames.GetTextMultiple(index, fields);
        item.Value = Join(fields);
        break;
    }
    case TID3v2FrameKind::URL: item.Value = frames.GetURL(index); break;
    default: item.Value = frames.GetText(index); break;
    }
    // "3/12": the number, and the total in an item of its own.
    const size_t slash = item.Value.find(u'/');
    // Splits only when the name is the first name of a numbers-with-total entry, and only at the
    // first slash: "3/12/1" gives "3" and a total of "12/1". Other names keep the slash in their
    // value.
    if (slash != std::u16string::npos) {
        for (const TID3v2NumberWithTotal& number : ID3v2NumbersWithTotal())
            if (IsTableName(name, number.Names[0]))
                return {{.Name = name, .Value = item.Value.substr(0, slash)},
                        {.Name = number.Totals[0], .Value = item.Value.substr(slash + 1)}};
    }
    return {item};
}

}  // namespace

// The items of a frame read from its data as it was then. Only frames that
// load as items are kept (not pictures), and no compressed or encrypted
// frame: its value is not its data.
struct TID3v2ItemsMemo {
    // These four fields are the key the items were read under. Data is a copy of the frame's bytes
    // at that time.
    TFrameID ID;
    uint8_t MajorVersion = 0;
    bool TrimsText = false;
    std::vector<uint8_t> Data;
    std::vector<TID3v2Item> Items;

    // Comparing the data bytes makes any edit of the frame, or a change of version or trimming,
    // miss the memo.
    bool Holds(const TID3v2Frame& frame, uint8_t majorVersion, bool trimsText) const {
        return ID == frame.ID && MajorVersion == majorVersion && TrimsText == trimsText && Data == frame.Data();
    }
};

std::vector<TID3v2Item> ID3v2FrameItems(const TID3v2Frames& frames, int index) {
    const TID3v2Frame* frame = frames.Frame(index);
    if (frame == nullptr) return {};
    const uint8_t version = frames.Root->MajorVersion;
    // Compressed or encrypted frames are neither looked up nor stored, because their data is not
    // their value.
    const bool memoised = !frame->Compressed && !frame->Encrypted;
    const bool trimsText = memoised && frames.TrimsText();
    if (memoised && frame->ItemsMemo && frame->ItemsMemo->Holds(*frame, version, trimsText))
        return frame->ItemsMemo->Items;
    const std::u16string name = ID3v2FrameIDToName(frame->ID, version);
    std::vector<TID3v2Item> items =
        name.empty() ? UnnamedFrameItems(frames, index) : NamedFrameItems(frames, index, name);
    // Empty results are not stored, so a frame that gives no items is read again on each call.
    if (memoised && !items.empty())
        frame->ItemsMemo =
            std::make_shared<TID3v2ItemsMemo>(TID3v2ItemsMemo{frame->ID, version, trimsText, frame->Data(), items});
    return items;
}

// Reads the plain-number form first, after trimming control characters: "17" goes straight to
// GenreName(17), and "255" gives an empty genre.
std::u16string ID3v2DecodeGenre(const std::u16string& text) {
    // A plain number is a reference too (as version 2.4 writes them).
    if (const int64_t number = ParseDecimal(TrimControl(text)); number >= 0 && number < 256)
        return GenreName(static_cast<int>(number));

    TStringList names;
    size_t at = 0;
    while (at < text.size() && text[at] == u'(') {
        // "((" skips one parenthesis and stops, so "((Live)" leaves "(Live)" as plain text.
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
        // Stops reading digits once the number reaches 256, so "(300)" stops at 300.
        size_t end = at + 1;
        int number = 0;
        while (end < text.size() && text[end] >= u'0' && text[end] <= u'9' && number < 256)
            number = number * 10 + (text[end++] - u'0');
        // A reference with no digits, no closing parenthesis or a number of 256 or more ends the
        // scan, and everything from its "(" on is kept as text.
        if (end == at + 1 || end >= text.size() || text[end] != u')' || number >= 256) break;
        if (std::u16string name = GenreName(number); !name.empty()) names.push_back(name);
        at = end + 1;
    }
    std::u16string genre;
    for (const std::u16string& name : names) genre += (genre.empty() ? u"" : u" ") + name;
    const std::u16string rest = TrimControl(text.substr(at));
    // Text after the references is added unless it equals them: "(12)(CR)Live" gives the name of
    // 12, then "Cover", then "Live", joined by spaces.
    if (!rest.empty() && rest != genre) genre += (genre.empty() ? u"" : u" ") + rest;
    return genre;
}

}  // namespace velmora
