// Arbitrary bytes through the whole container: load from memory, read every
// item, picture and audio attribute, save into a copy of the input (the
// automatic choice and ID3v1), and load what was written.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tags/core/Tags.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    volatile uint64_t sink = 0;
    TTags tags;
    tags.LoadFromMemory(data, static_cast<int64_t>(size));
    sink = sink + ReadEverything(tags);

    TReadMemoryStream input(data, static_cast<int64_t>(size));
    sink = sink + static_cast<uint64_t>(GetAudioFormatFromStream(input));

    for (TTagType type : {ttAutomatic, ttID3v1}) {
        TMemoryStream copy(std::vector<uint8_t>(data, data + size));
        tags.SaveToStream(copy, true, type);
        TTags reloaded;
        reloaded.LoadFromMemory(copy.Bytes().data(), copy.GetSize());
        sink = sink + ReadEverything(reloaded);
    }
    return 0;
}
