// Arbitrary bytes as an MP4 file, through TMP4Tag: load the atom tree, items
// and Xtra atom, then save the loaded tag (and one with a new, larger item)
// into copies. Besides memory errors it checks what a save may do: a failed
// save changes no byte; a good one keeps the body of every top-level atom but
// the "moov" and its padding (fragments: at least their size and type),
// in order, loads back with the items written, and a second save of what it
// wrote changes nothing. A broken invariant aborts, so libFuzzer keeps the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tags/core/Stream.h"
#include "tags/mp4/MP4Tag.h"

namespace {

using namespace velmora;

void Check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz_mp4: %s\n", what);
    std::abort();
}

// The top-level atoms that a save must carry over, as (type, body); fragments
// only by type and size, since their offsets may move. (A last atom sized "to
// the end" gets its size written out when a "moov" is put behind it.)
std::vector<std::pair<TFourCC, std::vector<uint8_t>>> KeptAtoms(const std::vector<uint8_t>& file) {
    std::vector<std::pair<TFourCC, std::vector<uint8_t>>> atoms;
    try {
        for (const TMP4AtomHeader& atom : ChildAtoms(file, 0, 0, static_cast<int64_t>(file.size()))) {
            if (atom.Type == mp4atom::kMoov || IsPaddingAtom(atom.Type)) continue;
            const bool fragment = atom.Type == mp4atom::kMoof || atom.Type == mp4atom::kMfra;
            std::vector<uint8_t> bytes;
            if (fragment) bytes.resize(static_cast<size_t>(atom.Size));
            else bytes.assign(file.begin() + atom.BodyStart(), file.begin() + atom.End());
            atoms.emplace_back(atom.Type, std::move(bytes));
        }
    } catch (const std::exception&) {
        // Only files whose top level is whole get this far after a good save.
    }
    return atoms;
}

void SaveAndCheck(TMP4Tag& tag, const std::vector<uint8_t>& input, bool keepPadding) {
    TMemoryStream copy(input);
    const int result = tag.SaveToStream(copy, true, keepPadding);
    if (result != mp4result::kSuccess) {
        Check(copy.Bytes() == input, "a failed save changed the stream");
        return;
    }
    if (copy.Bytes() == input) return;  // the file held this tag already
    Check(KeptAtoms(copy.Bytes()) == KeptAtoms(input), "a save changed a top-level atom besides moov");

    TMP4Tag reloaded;
    Check(reloaded.LoadFromStream(copy) == mp4result::kSuccess, "a saved tag does not load");
    Check(reloaded.IlstAtomBytes() == tag.IlstAtomBytes(), "a saved tag loads with other items");
    const std::vector<uint8_t> once = copy.Bytes();
    Check(reloaded.SaveToStream(copy, true, keepPadding) == mp4result::kSuccess, "a second save failed");
    Check(copy.Bytes() == once, "a second save of the same tag changed the file");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> input(data, data + size);
    TMP4Tag tag;
    TReadMemoryStream source(data, static_cast<int64_t>(size));
    const int loaded = tag.LoadFromStream(source);
    Check((loaded == mp4result::kSuccess) == tag.Loaded(), "the load result and Loaded disagree");
    volatile uint64_t sink = 0;
    for (const auto& atom : tag.Atoms) sink = sink + atom->GetText().size() + atom->GetTexts().size();
    for (const auto& xtra : tag.Xtras) sink = sink + xtra->GetText(true).size();
    sink = sink + tag.GetGenre().size() + tag.GetMediaType().size() + tag.GetPurchaseCountry().size();
    if (loaded != mp4result::kSuccess && loaded != mp4result::kNoTag) return 0;

    SaveAndCheck(tag, input, true);
    tag.SetText("\xA9" "cmt", std::u16string(200, u'x'));
    SaveAndCheck(tag, input, true);
    SaveAndCheck(tag, input, false);
    return 0;
}
