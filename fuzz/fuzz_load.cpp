// Arbitrary bytes through the whole container: load from memory, read every
// item, picture and audio attribute, save into a copy of the input (the
// automatic choice and ID3v1), and load what was written. For an MPEG stream
// that carries only ID3v1 and ID3v2 tags it checks that a save changes no byte
// between the region of the leading tag that the loader parsed and the trailer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tags/core/BlockReader.h"
#include "tags/core/FormatBinding.h"
#include "tags/core/Tags.h"
#include "tags/id3v1/ID3v1Tag.h"
#include "tags/id3v2/ID3v2Hosts.h"

namespace {

using namespace velmora;

// Touches every value so that a bad length or pointer is dereferenced here.
uint64_t ReadEverything(TTags& tags) {
    uint64_t sink = 0;
    for (const auto& tag : tags.Tags) {
        for (const std::u16string* text : {&tag->Name, &tag->Value, &tag->Language, &tag->Description})
            for (char16_t c : *text) sink += c;
        TStringList list;
        if (tag->GetList(list)) sink += list.size();
        sink += tags.GetText(tag->Name).size();
    }
    for (const auto& picture : tags.CoverArts) {
        for (uint8_t byte : picture->Stream.Bytes()) sink += byte;
        for (char16_t c : picture->MIMEType + picture->Description + picture->Name) sink += c;
        sink += picture->CoverType + picture->Width + picture->Height + picture->ColorDepth + picture->NoOfColors;
        sink += static_cast<uint64_t>(PictureStreamType(&picture->Stream));
    }
    const TSourceAudioAttributes& audio = tags.SourceAudioAttributes;
    sink += audio.Channels() + audio.SamplesPerSec() + audio.BitsPerSample() + audio.BitRate();
    sink += static_cast<uint64_t>(audio.SampleCount()) + static_cast<uint64_t>(audio.PlayTime() >= 0);
    sink += static_cast<uint64_t>(tags.GetSize());
    return sink;
}

// Every item as name and value, in order.
std::vector<std::u16string> ItemsOf(const TTags& tags) {
    std::vector<std::u16string> items;
    for (const auto& tag : tags.Tags) items.push_back(tag->Name + u'=' + tag->Value);
    return items;
}

void Check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz_load: %s\n", what);
    std::abort();
}

// The bytes of an MPEG stream between its leading tag (as the loader reads it)
// and its ID3v1 trailer, when only ID3v1 and ID3v2 tags were loaded: what an
// automatic save must leave alone. Empty when that does not apply.
struct TMiddle {
    bool Applies = false;
    size_t From = 0;
    size_t Length = 0;
};

TMiddle MiddleOf(TTags& tags, TStream& input) {
    TMiddle middle;
    for (const TFormatBinding* binding : FormatBindings())
        if (binding->Loaded(tags) && binding->Type() != ttID3v1 && binding->Type() != ttID3v2) return middle;
    if (GetAudioFormatFromStream(input) != afMPEG) return middle;
    const int64_t size = input.GetSize();
    const int64_t lead = id3v2host::ReadTagRegion(input, 0).Length;
    const TID3v1Tag& trailer = tags.Native<TID3v1Tag>();
    const int64_t trail = trailer.Loaded ? 128 + trailer.LyricsSize() : 0;
    if (lead + trail > size) return middle;
    middle.Applies = true;
    middle.From = static_cast<size_t>(lead);
    middle.Length = static_cast<size_t>(size - lead - trail);
    return middle;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    volatile uint64_t sink = 0;
    TTags tags;
    tags.LoadFromMemory(data, static_cast<int64_t>(size));
    sink = sink + ReadEverything(tags);

    TReadMemoryStream input(data, static_cast<int64_t>(size));
    sink = sink + static_cast<uint64_t>(GetAudioFormatFromStream(input));

    // The block cache that a file load shares among the formats is invisible
    // to them: through it they read what they read from the bytes themselves.
    {
        TReadMemoryStream bytes(data, static_cast<int64_t>(size));
        TBlockCachedStream cached(bytes);
        TTags throughCache;
        throughCache.LoadFromStream(cached, true);
        Check(ItemsOf(throughCache) == ItemsOf(tags) && throughCache.CoverArtCount() == tags.CoverArtCount(),
              "a load through the block cache read something else");
    }

    const TMiddle middle = MiddleOf(tags, input);
    for (TTagType type : {ttAutomatic, ttID3v1}) {
        TMemoryStream copy(std::vector<uint8_t>(data, data + size));
        const int saved = tags.SaveToStream(copy, true, type);
        if (middle.Applies && saved == result::kSuccess) {
            // The middle stays where it was behind a leading tag left alone, or
            // follows the tag written in its place.
            const std::vector<uint8_t>& out = copy.Bytes();
            auto middleAt = [&](size_t lead) {
                return out.size() >= lead + middle.Length &&
                       std::memcmp(out.data() + lead, data + middle.From, middle.Length) == 0;
            };
            const size_t written = static_cast<size_t>(id3v2host::ReadTagRegion(copy, 0).Length);
            Check(middleAt(middle.From) || middleAt(written),
                  "a save changed the bytes between the leading tag and the trailer");
        }
        TTags reloaded;
        reloaded.LoadFromMemory(copy.Bytes().data(), copy.GetSize());
        sink = sink + ReadEverything(reloaded);
    }
    return 0;
}
