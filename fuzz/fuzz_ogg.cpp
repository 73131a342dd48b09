// Arbitrary bytes as an Ogg Vorbis, Opus or Theora file through the Ogg
// object: load, then save a change. Besides memory errors it checks that a
// failed save leaves the stream as it was, that a good one loads again with
// the change and keeps the pages of other logical streams, and that a second
// save of the same content changes no byte. A broken invariant aborts, so
// libFuzzer keeps the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tags/core/Stream.h"
#include "tags/vorbis/ogg/OggPageReader.h"
#include "tags/vorbis/oggtag/OpusTag.h"

namespace {

using namespace velmora;

void Check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz_ogg: %s\n", what);
    std::abort();
}

// The pages of every logical stream but one, in order.
std::vector<std::vector<uint8_t>> OtherPages(TStream& stream, uint32_t serial) {
    std::vector<std::vector<uint8_t>> pages;
    TOggPageReader reader(stream, 0);
    TOggPage page;
    while (reader.Next(page))
        if (page.Header.Serial != serial) pages.push_back(page.Bytes);
    return pages;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> input(data, data + size);
    TOpusTag tag;
    tag.ParsePlayTime = true;
    TReadMemoryStream source(data, static_cast<int64_t>(size));
    if (tag.LoadFromStream(source) != oggresult::kSuccess) return 0;

    tag.SetText(u"TITLE", u"fuzz title");
    tag.PaddingSizeToWrite = 64;
    TMemoryStream copy(input);
    if (tag.SaveToStream(copy) != oggresult::kSuccess) {
        Check(copy.Bytes() == input, "a failed save changed the stream");
        return 0;
    }
    TOpusTag reloaded;
    Check(reloaded.LoadFromStream(copy) == oggresult::kSuccess, "a saved file does not load");
    Check(reloaded.GetText(u"TITLE") == u"fuzz title", "a saved title does not load back");
    Check(reloaded.Count() == tag.Count(), "a save lost or added items");
    if (tag.Info.ID3v2Size == 0) {
        TMemoryStream original(input);
        Check(OtherPages(copy, tag.Info.TagSerial) == OtherPages(original, tag.Info.TagSerial),
              "a save changed another stream's pages");
    }
    const std::vector<uint8_t> saved = copy.Bytes();
    Check(reloaded.SaveToStream(copy) == oggresult::kSuccess, "saving what was saved failed");
    Check(copy.Bytes() == saved, "saving what was saved changed bytes");
    return 0;
}
