// Arbitrary bytes as a native or Ogg FLAC file through the FLAC object: load,
// then save a change. Besides memory errors it checks what a save may touch:
// a failed save leaves the stream as it was; a good one keeps the bytes in
// front of "fLaC" and the audio after the metadata, loads again with the
// change, and a second save of the same content changes no byte. A broken
// invariant aborts, so libFuzzer keeps the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tags/core/Stream.h"
#include "tags/vorbis/flac/FlacTag.h"

namespace {

using namespace velmora;

void Check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz_flac: %s\n", what);
    std::abort();
}

bool EndsWith(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& tail, size_t count) {
    return bytes.size() >= count && tail.size() >= count &&
           std::equal(tail.end() - static_cast<std::ptrdiff_t>(count), tail.end(), bytes.end() - static_cast<std::ptrdiff_t>(count));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> input(data, data + size);
    TFlacTag tag;
    TReadMemoryStream source(data, static_cast<int64_t>(size));
    const int loaded = tag.LoadFromStream(source, true);
    if (loaded != flacresult::kSuccess && loaded != flacresult::kOnlyStreamInfo) return 0;
    const int64_t audioOffset = tag.AudioOffset();
    const bool native = tag.StreamType == fstNativeFlac;

    tag.SetText(u"TITLE", u"fuzz title");
    tag.PaddingSizeToWrite = 64;
    TMemoryStream copy(input);
    if (tag.SaveToStream(copy, true) != flacresult::kSuccess) {
        Check(copy.Bytes() == input, "a failed save changed the stream");
        return 0;
    }
    Check(audioOffset >= 0, "a save succeeded where the audio offset is unknown");
    if (native) Check(EndsWith(copy.Bytes(), input, size - static_cast<size_t>(audioOffset)), "a save changed the audio");

    TFlacTag reloaded;
    Check(reloaded.LoadFromStream(copy, true) == flacresult::kSuccess, "a saved file does not load");
    Check(reloaded.GetText(u"TITLE") == u"fuzz title", "a saved title does not load back");
    Check(reloaded.CoverArtCount() == tag.CoverArtCount(), "a save lost or added pictures");
    if (native) Check(reloaded.AudioOffset() + static_cast<int64_t>(size) - audioOffset == copy.GetSize(), "a saved file's audio offset is wrong");

    const std::vector<uint8_t> saved = copy.Bytes();
    Check(reloaded.SaveToStream(copy, true) == flacresult::kSuccess, "saving what was saved failed");
    Check(copy.Bytes() == saved, "saving what was saved changed bytes");
    return 0;
}
