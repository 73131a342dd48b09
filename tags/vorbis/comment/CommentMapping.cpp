/*
 * Maps native Vorbis comment items to the container's generic name/value tags and back.
 * LoadCommentItems turns each text item into one or two tags, splitting "n/m" track numbers and
 * joining TIPL/TMCL pairs into lines. MergedStateOf snapshots the tags and pictures, and
 * PrepareCommentItems later compares against that snapshot so that only native items whose names
 * changed are rewritten, while the others keep their place. DeleteCommentItemsOf removes native
 * items along with their snapshot entries, and the picture helpers fill MIME types and compare
 * pictures for writing.
 */
#include "tags/vorbis/comment/CommentMapping.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string_view>

namespace velmora {

namespace {

bool IsListName(const std::u16string& name) { return SameText(name, u"TIPL") || SameText(name, u"TMCL"); }

bool IsTrackName(const std::u16string& name) { return SameText(name, u"TRACKNUMBER") || SameText(name, u"TRACK"); }

// A list value as the native item stores it: one line a pair, each ended by CR LF.
std::u16string NormalisedList(const std::u16string& value) {
    std::u16string text;
    // Each line from SplitLines gets CR LF, the last one too, so the text matches what
    // ContainerItemsOf builds from a list item.
    for (const auto& line : SplitLines(value)) text += line + u"\r\n";
    return text;
}

struct TWanted {
    std::u16string Name;
    std::u16string Value;
    // Marks a value already given to a native item, so each wanted value goes to at most one item.
    bool Used = false;
};

TWanted* FirstUnused(std::vector<TWanted>& wanted, const std::u16string& name) {
    for (TWanted& entry : wanted)
        if (!entry.Used && SameText(entry.Name, name)) return &entry;
    return nullptr;
}

std::unique_ptr<TVorbisComment> NewItem(const TWanted& entry) {
    auto item = std::make_unique<TVorbisComment>();
    item->Name = entry.Name;
    item->SetText(entry.Value);
    return item;
}

size_t HashOf(const TCoverArt& picture) {
    const auto& bytes = picture.Stream.Bytes();
    // Only the picture bytes are hashed; the descriptive fields are compared one by one in
    // SamePictures.
    return std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// The values of one name, in order.
std::vector<std::u16string> ValuesOf(const std::vector<std::pair<std::u16string, std::u16string>>& items,
                                     const std::u16string& upperName) {
    std::vector<std::u16string> values;
    for (const auto& [name, value] : items)
        if (name == upperName) values.push_back(value);
    return values;
}

}  // namespace

TMergedState MergedStateOf(const TTags& tags) {
    TMergedState state;
    state.Taken = true;
    for (const auto& item : tags.Tags) state.Items.emplace_back(AsciiUpperCase(item->Name), item->Value);
    for (const auto& picture : tags.CoverArts) {
        TFlacTagCoverArtInfo info = CoverArtInfoOf(*picture);
        // The snapshot keeps no pointer into the picture's stream; the bytes are represented by
        // the hash instead.
        info.PictureData = nullptr;
        state.Pictures.push_back(info);
        state.PictureHashes.push_back(HashOf(*picture));
    }
    return state;
}

bool SamePictures(const TTags& tags, const TMergedState& merged) {
    // With no snapshot, or a different picture count, the pictures count as changed.
    if (!merged.Taken || merged.Pictures.size() != tags.CoverArts.size()) return false;
    for (size_t i = 0; i < merged.Pictures.size(); ++i) {
        TFlacTagCoverArtInfo now = CoverArtInfoOf(*tags.CoverArts[i]);
        now.PictureData = nullptr;
        const TFlacTagCoverArtInfo& then = merged.Pictures[i];
        if (now.PictureType != then.PictureType || now.MIMEType != then.MIMEType || now.Description != then.Description ||
            now.Width != then.Width || now.Height != then.Height || now.ColorDepth != then.ColorDepth ||
            now.NoOfColors != then.NoOfColors || now.SizeOfPictureData != then.SizeOfPictureData ||
            HashOf(*tags.CoverArts[i]) != merged.PictureHashes[i])
            return false;
    }
    return true;
}

std::vector<std::pair<std::u16string, std::u16string>> ContainerItemsOf(const TVorbisComment& item) {
    // Pictures and other non-text items load as no tags at all.
    if (item.Format != otffText) return {};
    const std::u16string text = item.GetText();
    if (IsTrackName(item.Name)) {
        size_t slash = text.find(u'/');
        // "3/12" loads as TRACKNUMBER 3 and TOTALTRACKS 12. Only the first '/' splits, and a value
        // without one loads under the item's own name.
        if (slash != std::u16string::npos) return {{u"TRACKNUMBER", text.substr(0, slash)}, {u"TOTALTRACKS", text.substr(slash + 1)}};
    }
    if (IsListName(item.Name)) {
        TStringList pairs;
        item.GetList(pairs);
        std::u16string lines;
        for (const auto& pair : pairs) lines += pair + u"\r\n";
        return {{item.Name, lines}};
    }
    return {{item.Name, text}};
}

void LoadCommentItems(TTags& tags, const TVorbisCommentList& list) {
    if (tags.OnlyParseCoverArts) return;
    std::vector<std::pair<std::u16string, std::u16string>> items;
    std::set<std::u16string> names;  // upper-cased
    for (const auto& native : list.Frames)
        for (auto& entry : ContainerItemsOf(*native)) {
            names.insert(AsciiUpperCase(entry.first));
            items.push_back(std::move(entry));
        }
    // Values of a format merged later replace those of one merged earlier, name by name.
    if (!names.empty())
        for (int i = tags.Count() - 1; i >= 0; --i)
            if (names.count(AsciiUpperCase(tags.Tags[static_cast<size_t>(i)]->Name))) tags.Remove(i);
    // Added after the removal so the values just loaded survive: an earlier ARTIST=x plus a native
    // ARTIST=y leaves only ARTIST=y.
    for (auto& [name, value] : items) tags.Add(name)->Value = std::move(value);
}

void PrepareCommentItems(TTags& tags, TVorbisCommentList& list, bool keepEmptyValues, const TMergedState& merged) {
    list.UpperCaseFieldNamesToWrite = tags.UpperCaseFieldNamesToWrite;
    // The names to write: those whose values changed since the merge.
    std::set<std::u16string> held;
    std::vector<std::pair<std::u16string, std::u16string>> now;
    for (const auto& item : tags.Tags) now.emplace_back(AsciiUpperCase(item->Name), item->Value);
    // A name is held when its ordered list of values differs from the snapshot's: ARTIST [a, b]
    // now against [a] then holds ARTIST. With no snapshot, every name is held.
    for (const auto& [name, value] : now)
        if (!merged.Taken || ValuesOf(now, name) != ValuesOf(merged.Items, name)) held.insert(name);
    // A native item that carries two names ("n/m") is rewritten from both.
    for (const auto& native : list.Frames) {
        const auto loadsAs = ContainerItemsOf(*native);
        if (std::any_of(loadsAs.begin(), loadsAs.end(), [&](const auto& entry) { return held.count(AsciiUpperCase(entry.first)); }))
            for (const auto& entry : loadsAs) held.insert(AsciiUpperCase(entry.first));
    }
    std::vector<TWanted> wanted;
    for (const auto& item : tags.Tags) {
        if (!held.count(AsciiUpperCase(item->Name))) continue;
        // A dropped empty value leaves the native item of that name without a match below, so that
        // item is left out of the list.
        if (item->Value.empty() && !keepEmptyValues) continue;
        wanted.push_back({item->Name, IsListName(item->Name) ? NormalisedList(item->Value) : item->Value});
    }

    // Native items are moved into this vector. A held item that finds no wanted value is never
    // moved, and so disappears when the list is replaced.
    std::vector<std::unique_ptr<TVorbisComment>> items;
    for (auto& native : list.Frames) {
        const auto loadsAs = ContainerItemsOf(*native);
        const bool isHeld = std::any_of(loadsAs.begin(), loadsAs.end(),
                                        [&](const auto& entry) { return held.count(AsciiUpperCase(entry.first)); });
        if (!isHeld) {  // pictures, binary data and names the container does not hold
            items.push_back(std::move(native));
            continue;
        }
        // Unchanged when every value it loads as is the next one the container holds of that name.
        std::vector<TWanted*> matches;
        for (const auto& [name, value] : loadsAs) {
            // Values are consumed in order per name, so the second native ARTIST is compared with
            // the second wanted ARTIST. The find check stops one wanted entry from matching two
            // values of the same item.
            TWanted* entry = FirstUnused(wanted, name);
            if (entry == nullptr || entry->Value != value ||
                std::find(matches.begin(), matches.end(), entry) != matches.end())
                break;
            matches.push_back(entry);
        }
        if (matches.size() == loadsAs.size()) {
            for (TWanted* entry : matches) entry->Used = true;
            items.push_back(std::move(native));
        } else if (TWanted* entry = FirstUnused(wanted, loadsAs.front().first)) {
            // A changed value takes the old one's place; a number stays
            // with its total in the one item when the container holds both.
            entry->Used = true;
            // Only a two-value item gets a total: with TRACKNUMBER 4 and TOTALTRACKS 12 wanted,
            // the item becomes "4/12".
            TWanted* total = loadsAs.size() == 2 ? FirstUnused(wanted, loadsAs.back().first) : nullptr;
            if (total != nullptr) {
                total->Used = true;
                native->SetText(entry->Value + u"/" + total->Value);
                items.push_back(std::move(native));
            } else if (SameText(native->Name, entry->Name)) {
                native->SetText(entry->Value);  // keeps the name as the file spells it
                items.push_back(std::move(native));
            } else {
                // When the names differ beyond case, a new item with the container's name replaces
                // the native one. For example, a TRACK item whose wanted value is under
                // TRACKNUMBER is replaced by a new TRACKNUMBER item.
                items.push_back(NewItem(*entry));
            }
        }
    }
    // New values follow the last item of their name, or come at the end.
    for (const TWanted& entry : wanted) {
        if (entry.Used) continue;
        // Searches backwards for the last text item of that name. Inserting at last.base() puts
        // the new item right after it.
        auto last = std::find_if(items.rbegin(), items.rend(), [&](const auto& item) {
            return item->Format == otffText && SameText(item->Name, entry.Name);
        });
        items.insert(last == items.rend() ? items.end() : last.base(), NewItem(entry));
    }
    list.Frames = std::move(items);
}

void DeleteCommentItemsOf(TVorbisCommentList& list, const TTag& item, TMergedState& merged) {
    // Iterating from the end keeps the remaining indexes valid after DeleteFrame.
    for (int i = list.Count() - 1; i >= 0; --i) {
        const auto loadsAs = ContainerItemsOf(*list.Frames[static_cast<size_t>(i)]);
        // Name and value are both compared without regard to case.
        if (std::none_of(loadsAs.begin(), loadsAs.end(), [&](const auto& entry) {
                return SameText(entry.first, item.Name) && SameText(entry.second, item.Value);
            }))
            continue;
        list.DeleteFrame(i);
        for (const auto& entry : loadsAs) {
            const std::u16string name = AsciiUpperCase(entry.first);
            // Dropping every loaded name from the snapshot makes PrepareCommentItems treat those
            // names as changed. Deleting a "3/12" item thus holds both TRACKNUMBER and
            // TOTALTRACKS.
            std::erase_if(merged.Items, [&](const auto& kept) { return kept.first == name; });
        }
    }
}

TFlacTagCoverArtInfo PictureToWrite(TCoverArt& picture) {
    // A MIME type is filled only when absent, sniffing the stream first if the format is unknown.
    // Formats other than these four leave it empty.
    if (picture.MIMEType.empty()) {
        if (picture.PictureFormat == tpfUnknown) picture.PictureFormat = PictureStreamType(&picture.Stream);
        switch (picture.PictureFormat) {
        case tpfJPEG: picture.MIMEType = u"image/jpeg"; break;
        case tpfPNG: picture.MIMEType = u"image/png"; break;
        case tpfBMP: picture.MIMEType = u"image/bmp"; break;
        case tpfGIF: picture.MIMEType = u"image/gif"; break;
        default: break;
        }
    }
    picture.Stream.SetPosition(0);
    return CoverArtInfoOf(picture);
}

bool SamePicture(const TFlacTagCoverArtInfo& a, const TFlacTagCoverArtInfo& b) {
    return a.PictureType == b.PictureType && a.MIMEType == b.MIMEType && a.Description == b.Description &&
           a.Width == b.Width && a.Height == b.Height && a.ColorDepth == b.ColorDepth && a.NoOfColors == b.NoOfColors &&
           a.SizeOfPictureData == b.SizeOfPictureData &&
           (a.SizeOfPictureData == 0 || std::memcmp(a.PictureData, b.PictureData, a.SizeOfPictureData) == 0);
}

}  // namespace velmora
