// Arbitrary frame data through every typed accessor, then through the
// mapping both ways: the first byte picks a frame ID and the tag's version,
// the rest is its data. Getters must stay inside the data; a save that
// changed no item must leave the frame as it was; the mapping must load what
// it wrote.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tags/core/Tags.h"
#include "tags/id3v2/ID3v2Mapping.h"

namespace {

using namespace velmora;

// The first byte's low seven bits pick an ID here, modulo the 22 entries, and its high bit picks
// version 4 over 3. For example, 0x85 gives index 5, "WOAR", in version 4.
const char* const kIDs[] = {"TIT2", "TCON", "TRCK", "TXXX", "WXXX", "WOAR", "COMM", "USLT", "APIC", "GEOB", "POPM",
                            "PCNT", "UFID", "USER", "OWNE", "AENC", "TDRC", "TIPL", "PRIV", "SEBR", "SEFC", "SESC"};

// Folds text into a number so that the reads are used; unsigned addition wraps instead of
// trapping.
uint64_t Sum(const std::u16string& text) {
    uint64_t sum = 0;
    for (char16_t c : text) sum += c;
    return sum;
}

// Calls the typed getters on frame 0 whatever its ID, so each must stay inside data laid out for
// another frame. Everything read is summed into a volatile sink so that the calls are kept.
uint64_t ReadWithEveryAccessor(TID3v2Frames& f) {
    uint64_t sink = Sum(f.GetText(0)) + Sum(f.GetText(0, true)) + Sum(f.GetURL(0)) + Sum(f.GetListFrameText(0));
    std::u16string a, b, c;
    TStringList list;
    f.GetTextMultiple(0, list);
    f.GetUserDefinedTextInformationMultiple(0, a, list);
    f.GetUserDefinedURLLink(0, a, b);
    f.GetContent(0, a, b, c);
    sink += list.size() + Sum(a) + Sum(b) + Sum(c);
    uint32_t type = 0, counter = 0, colour = 0;
    uint64_t size = 0;
    TMemoryStream stream;
    f.GetCoverPictureStream(0, stream, a, b, type);
    f.GetCoverPictureInfo(0, a, b, type, size);
    f.GetGEOB(0, a, b, c, stream);
    uint8_t rating = 0, version = 0;
    f.GetPopularimeter(0, a, rating, counter);
    sink += f.GetPlayCount(0) + f.GetUFIDBytes(0, a).size() + Sum(f.GetUSER(0, b));
    TID3v2DateTime date;
    f.GetOWNE(0, a, date, c);
    uint16_t start = 0, length = 0;
    std::vector<uint8_t> info;
    f.GetAENC(0, a, start, length, info);
    date = f.GetTime(0);
    f.GetListFrame(0, list);
    sink += Sum(f.GetiXML(0)) + Sum(f.GetXMP(0));
    f.GetAlbumColors(0, colour, counter);
    sink += static_cast<uint64_t>(f.GetSEBR() >= 0) + Sum(f.GetSEBRString()) + static_cast<uint64_t>(f.GetSEFC());
    sink += f.GetSampleCache(0, true, version, type).size();
    return sink + stream.Bytes().size() + size + rating + start + length + date.Year;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An empty input has no first byte to pick the ID and version from.
    if (size == 0) return 0;
    volatile uint64_t sink = 0;
    TTags tags;
    TID3v2Frames& frames = tags.Native<TID3v2Tag>();
    frames.MajorVersion = data[0] & 0x80 ? 4 : 3;
    const std::vector<uint8_t> frameData(data + 1, data + size);
    frames.AddFrameEx(kIDs[(data[0] & 0x7F) % std::size(kIDs)])->SetData(frameData);
    sink = sink + ReadWithEveryAccessor(frames);

    LoadID3v2Items(tags, frames);
    PrepareID3v2Frames(tags, frames, frames.MajorVersion);
    // After a mapping round trip with no item changed, the tag must still hold exactly the one
    // frame with its original bytes. Otherwise the process traps, so libFuzzer keeps the input.
    if (frames.FrameCount() != 1 || frames.Frame(0)->Data() != frameData) __builtin_trap();
    // Changing the first item's value makes the next prepare write frames from the items.
    if (tags.Count() > 0) tags.Tags[0]->Value += u"x";
    PrepareID3v2Frames(tags, frames, frames.MajorVersion);
    TTags again;
    // A fresh tag takes the rewritten frames and maps them again, so what the mapping wrote must
    // load.
    again.Native<TID3v2Tag>().AssignFrames(frames);
    LoadID3v2Items(again, again.Native<TID3v2Tag>());
    sink = sink + static_cast<uint64_t>(again.Count() + again.CoverArtCount());
    return 0;
}
