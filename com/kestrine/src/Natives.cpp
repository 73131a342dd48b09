/*
 * Reads the native tag objects for facts the flat interface needs beyond item values. MP4DetailsOf
 * looks an MP4 item up by name, through its own item code or else among freeform atoms, and
 * reports the name, the mean and the first data type. FormatLoaded answers per tag type and passes
 * most types to their format binding.
 */
#include "Natives.h"

#include "tags/core/FormatBinding.h"
#include "tags/mp4/MP4NameTable.h"
#include "tags/mp4/MP4Tag.h"

namespace kestrine {

using namespace velmora;

namespace {

int32_t FirstDataType(const TMP4Atom& atom) {
    // -1 for an atom without data, the same as the details' default.
    return atom.Datas.empty() ? -1 : static_cast<int32_t>(atom.Datas.front()->DataType);
}

}  // namespace

TMP4ItemDetails MP4DetailsOf(const TTags& tags, const std::u16string& itemName) {
    TMP4ItemDetails details;
    const TMP4Tag& mp4 = tags.Native<TMP4Tag>();
    if (!mp4.Loaded()) return details;
    // A name with an item code of its own is that item; any other is a freeform item.
    if (const TMP4NameEntry* entry = MP4EntryOfName(itemName)) {
        if (const TMP4Atom* atom = mp4.FindAtom(entry->Code)) details.DataType = FirstDataType(*atom);
        return details;
    }
    for (const auto& atom : mp4.Atoms) {
        // Only the first freeform atom whose name matches is reported.
        if (atom->ID != kFreeformCode || !SameText(atom->name.GetText(), itemName)) continue;
        details.NameValue = atom->name.GetText();
        details.MeanValue = atom->mean.GetText();
        details.DataType = FirstDataType(*atom);
        break;
    }
    return details;
}

bool FormatLoaded(TTags& tags, TTagType type) {
    switch (type) {
    case ttNone:
    case ttAutomatic: return tags.Loaded;
    case ttLyrics2: return ID3v1Of(tags).Loaded && !ID3v1Of(tags).LyricsFrames.empty();
    case ttMP4Xtra: return FormatLoaded(tags, ttMP4);
    default: {
        const TFormatBinding* binding = FormatBinding(type);
        return binding != nullptr && binding->Loaded(tags);
    }
    }
}

}  // namespace kestrine
