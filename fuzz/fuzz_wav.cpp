// Arbitrary bytes as a RIFF WAVE or RF64 stream, through the WAV object: load,
// save unchanged, save with changed fields, and the size repair. Besides
// memory errors it checks what a save may do: an unchanged tag writes nothing,
// a changed one reads back, leaves the samples as they were and a second save
// of it changes nothing; the repair never changes the length and touches only
// the size fields it reports. A broken invariant aborts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tags/core/Stream.h"
#include "tags/wav/WAVTag.h"

namespace {

using namespace velmora;

void Check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz_wav: %s\n", what);
    std::abort();
}

std::vector<uint8_t> Samples(const std::vector<uint8_t>& bytes, const TWAVTag& tag) {
    const auto from = static_cast<size_t>(tag.SampleDataStartPosition);
    const auto count = static_cast<size_t>(tag.SampleDataSize);
    if (from > bytes.size() || count > bytes.size() - from) return {};
    return {bytes.begin() + static_cast<ptrdiff_t>(from), bytes.begin() + static_cast<ptrdiff_t>(from + count)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> input(data, data + size);
    if (input.empty()) return 0;

    TWAVTag tag;
    {
        TReadMemoryStream source(data, static_cast<int64_t>(size));
        Check((tag.LoadFromStream(source) == wavresult::kSuccess) == tag.Loaded, "the load result and Loaded disagree");
    }
    if (!tag.Loaded) return 0;
    for (int i = 0; i < tag.EventCount(); ++i) Check(tag.Event(i) != nullptr, "an event in range is missing");

    // Unchanged, nothing is written.
    {
        TMemoryStream copy(input);
        const int result = tag.SaveToStream(copy);
        if (result == wavresult::kSuccess) Check(copy.Bytes() == input, "an unchanged save wrote bytes");
        else Check(copy.Bytes() == input, "a failed save changed the stream");
    }

    // Changed fields read back; the samples stay; saving again changes nothing.
    tag.SetText(u"INAM", u"Fuzzed title");
    tag.BEXT.SetText("Description", u"Fuzzed description");
    tag.CART.SetText("PostTimer1", u"MRK 4800");
    TMemoryStream copy(input);
    const int result = tag.SaveToStream(copy);
    if (result != wavresult::kSuccess) {
        Check(copy.Bytes() == input, "a failed save changed the stream");
    } else {
        const std::vector<uint8_t> saved = copy.Bytes();
        TWAVTag again;
        Check(again.LoadFromStream(copy) == wavresult::kSuccess, "a saved stream does not load");
        Check(again.GetText(u"INAM") == u"Fuzzed title", "the saved title does not read back");
        Check(again.BEXT.GetText("Description") == u"Fuzzed description", "the saved bext does not read back");
        Check(Samples(saved, again) == Samples(input, tag), "the samples changed");
        Check(again.SaveToStream(copy) == wavresult::kSuccess && copy.Bytes() == saved,
              "a second save of the same tag changed bytes");
    }

    // The repair changes only the size fields it reports, never the length.
    TMemoryStream repaired(input);
    const TWAVRepair repair = TWAVTag::RepairSizes(repaired);
    Check(repaired.Bytes().size() == input.size(), "the repair changed the length");
    std::vector<uint8_t> expected = input;
    for (const TWAVSizeChange& change : repair.Changes) {
        const size_t width = change.Field == "RIFF size" || change.Field == "data size" ? 4 : 8;
        Check(change.Offset >= 0 && static_cast<size_t>(change.Offset) + width <= input.size(), "a change out of range");
        for (size_t i = 0; i < width; ++i)
            expected[static_cast<size_t>(change.Offset) + i] = static_cast<uint8_t>(change.NewValue >> (8 * i));
    }
    Check(repaired.Bytes() == expected, "the repair wrote what it did not report");
    Check((repair.Result == fwrTrue) == !repair.Changes.empty(), "the repair's outcome and its changes disagree");
    return 0;
}
