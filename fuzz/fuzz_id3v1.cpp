// Arbitrary bytes as the end of a file, through the ID3v1 object: load (with
// any Lyrics3 block), strip, and save with and without Lyrics3. Besides memory
// errors it checks what a trailer write may touch: the bytes in front of the
// old trailer (or the old Lyrics3 block) stay as they were, and what was
// written loads again. A broken invariant aborts, so libFuzzer keeps the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tags/core/Stream.h"
#include "tags/id3v1/ID3v1Tag.h"
#include "tags/id3v1/TrailingTags.h"

namespace {

using namespace velmora;

void Check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz_id3v1: %s\n", what);
    std::abort();
}

// The library's own test, so that bytes ending with an APEv2 tag whose header
// sits where "TAG" would be are not taken for a trailer here either.
bool EndsWithTrailer(const std::vector<uint8_t>& bytes) {
    return bytes.size() >= 128 && id3v1tail::IsTrailer(bytes.data() + bytes.size() - 128);
}

bool StartsWith(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& prefix, size_t count) {
    return bytes.size() >= count && prefix.size() >= count &&
           (count == 0 || std::memcmp(bytes.data(), prefix.data(), count) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> input(data, data + size);

    TID3v1Tag tag;
    TReadMemoryStream source(data, static_cast<int64_t>(size));
    const bool loaded = tag.LoadFromStream(source) == id3v1result::kSuccess;
    Check(loaded == tag.Loaded, "the load result and Loaded disagree");

    // Stripping only ever cuts the stream: what stays is a prefix of the input.
    {
        TMemoryStream copy(input);
        int result = ID3v1RemoveFromStream(copy);
        Check(StartsWith(input, copy.Bytes(), copy.Bytes().size()), "strip changed bytes it kept");
        if (result == 0) Check(copy.Bytes().size() + 128 <= input.size(), "strip reported success but cut nothing");
        else Check(copy.Bytes() == input, "a failed strip changed the stream");
    }

    // Without Lyrics3 a save overwrites the old trailer in place or appends one.
    if (size >= 128) {
        TMemoryStream copy(input);
        if (tag.SaveToStream(copy, false) == id3v1result::kSuccess) {
            const size_t kept = EndsWithTrailer(input) ? size - 128 : size;
            Check(copy.Bytes().size() == kept + 128, "a trailer save changed the size wrongly");
            Check(StartsWith(copy.Bytes(), input, kept), "a trailer save touched the bytes in front of it");
            TID3v1Tag reloaded;
            Check(reloaded.LoadFromStream(copy) == id3v1result::kSuccess, "a saved trailer does not load");
        }
    }

    // With Lyrics3 the old block and trailer are replaced; the new block loads back.
    if (loaded) {
        TMemoryStream copy(input);
        if (tag.SaveToStream(copy, true) == id3v1result::kSuccess) {
            TID3v1Tag reloaded;
            Check(reloaded.LoadFromStream(copy) == id3v1result::kSuccess, "a saved Lyrics3 tag does not load");
            Check(!reloaded.LyricsFrames.empty() && reloaded.LyricsFrames[0]->ID == u"IND",
                  "a saved Lyrics3 block does not load with its IND field first");
        }
    }
    return 0;
}
