// Arbitrary bytes as a file with an APEv2 tag at its end, and as the start of
// a WavPack, Musepack or Monkey's Audio stream. Besides memory errors it
// checks what a save and a removal may touch: the bytes in front of the old
// tag (or of a Lyrics3 block and ID3v1 trailer) stay, the bytes behind it
// come back after the new tag, what was written loads again, a second save
// writes nothing, and a refused edit leaves the stream as it was. A broken
// invariant aborts, so libFuzzer keeps the input.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tags/ape/APEv2Layout.h"
#include "tags/ape/APEv2Tag.h"
#include "tags/core/Tags.h"

namespace {

using namespace velmora;

void Check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz_apev2: %s\n", what);
    std::abort();
}

bool StartsWith(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& prefix, size_t count) {
    return bytes.size() >= count && prefix.size() >= count &&
           (count == 0 || std::memcmp(bytes.data(), prefix.data(), count) == 0);
}

bool EndsWith(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& from, size_t start) {
    const size_t count = from.size() - start;
    return bytes.size() >= count &&
           (count == 0 || std::memcmp(bytes.data() + bytes.size() - count, from.data() + start, count) == 0);
}

// A save repeated: success, or "no tag" after the first one removed it.
bool Repeats(int code) { return code == 0 || code == 1; }

// Where the old tag, or else what follows it, begins; and where what follows begins.
struct TSpan {
    size_t Cut = 0, Tail = 0;
    bool Editable = false;
};

TSpan SpanOf(const std::vector<uint8_t>& input) {
    TMemoryStream stream(input);
    apev2layout::TLocation location;
    const int found = apev2layout::Locate(stream, location);
    TSpan span;
    span.Tail = static_cast<size_t>(location.TailStart);
    span.Cut = static_cast<size_t>(found == 0 ? location.TagStart : location.TailStart);
    span.Editable = found == 0 || found == 1;
    return span;
}

void CheckSave(TAPEv2Tag& tag, const std::vector<uint8_t>& input, const TSpan& span) {
    TMemoryStream copy(input);
    const int result = tag.SaveToStream(copy);
    if (result != 0) {
        Check(copy.Bytes() == input, "a refused save changed the stream");
        return;
    }
    Check(span.Editable, "a save went through a footer that does not bear checking");
    Check(StartsWith(copy.Bytes(), input, span.Cut), "a save touched the bytes in front of the tag");
    Check(EndsWith(copy.Bytes(), input, span.Tail), "a save lost what followed the tag");
    if (tag.Count() > 0) {
        TAPEv2Tag again;
        Check(again.LoadFromStream(copy) == 0, "a saved tag does not load");
        Check(again.Count() == tag.Count(), "a saved tag loads with another number of items");
    }
    const std::vector<uint8_t> saved = copy.Bytes();
    Check(Repeats(tag.SaveToStream(copy)) && copy.Bytes() == saved, "a second save changed the stream");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> input(data, data + size);
    const TSpan span = SpanOf(input);

    TAPEv2Tag tag;
    TReadMemoryStream source(data, static_cast<int64_t>(size));
    tag.LoadFromStream(source);
    CheckSave(tag, input, span);
    tag.AddTextFrame(u"Title", u"Fuzz \u00e9");
    CheckSave(tag, input, span);

    {
        TMemoryStream copy(input);
        if (APEv2RemoveFromStream(copy) == 0 && span.Cut < span.Tail) {
            Check(StartsWith(copy.Bytes(), input, span.Cut), "a removal touched the bytes in front of the tag");
            Check(copy.Bytes().size() == span.Cut + (size - span.Tail), "a removal cut more than the tag");
            Check(EndsWith(copy.Bytes(), input, span.Tail), "a removal lost what followed the tag");
        } else if (span.Cut == span.Tail) {
            Check(copy.Bytes() == input, "a removal without a tag changed the stream");
        }
    }

    // The container: the stream headers, the mapping both ways.
    TTags tags;
    tags.ParseWavPackAudioAttributes = tags.ParseMusePackAudioAttributes = tags.ParseMonkeyAudioAttributes = true;
    TReadMemoryStream again(data, static_cast<int64_t>(size));
    tags.LoadFromStream(again);
    const TSourceAudioAttributes& audio = tags.SourceAudioAttributes;
    const double values[] = {audio.PlayTime(), static_cast<double>(audio.BitRate()),
                             static_cast<double>(audio.SampleCount()), static_cast<double>(audio.Channels())};
    for (double value : values) Check(std::isfinite(value) && value >= 0, "an audio attribute is not a number");
    TMemoryStream copy(input);
    if (tags.SaveToStream(copy, true, ttAPEv2) == 0) {
        Check(StartsWith(copy.Bytes(), input, span.Cut), "a mapped save touched the bytes in front of the tag");
        const std::vector<uint8_t> saved = copy.Bytes();
        Check(Repeats(tags.SaveToStream(copy, true, ttAPEv2)) && copy.Bytes() == saved,
              "a second mapped save changed the stream");
    }
    return 0;
}
