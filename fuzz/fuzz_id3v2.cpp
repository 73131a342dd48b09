// Arbitrary bytes through the ID3v2 tag object, as an MPEG file and as the
// tag chunk of a RIFF, AIFF, DSF and DFF file: load, save into memory, strip.
// Besides memory errors it checks what a write may touch: a saved file loads
// again with the frames that were written, a container stays consistent
// enough to find the tag again, and stripping a plain file leaves the bytes
// behind the tag exactly.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tags/core/ByteReader.h"
#include "tags/core/Stream.h"
#include "tags/id3v2/ID3v2Tag.h"

namespace {

using namespace velmora;
using TBytes = std::vector<uint8_t>;

void Check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz_id3v2: %s\n", what);
    std::abort();
}

TBytes Cat(std::initializer_list<TBytes> parts) {
    TBytes out;
    for (const TBytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}
TBytes Text(const char* text) { return TBytes(text, text + std::strlen(text)); }

// The input as the tag chunk (or pointed-to tag) of each host, behind some audio.
std::vector<TBytes> Hosts(const TBytes& input) {
    const TBytes pad = input.size() & 1 ? TBytes{0} : TBytes{};
    const TBytes audio(64, 0x55);
    std::vector<TBytes> hosts{input};

    TBytes riff = Cat({Text("WAVE"), Text("data")});
    PutU32LE(riff, 64);
    riff = Cat({riff, audio, Text("id3 ")});
    PutU32LE(riff, static_cast<uint32_t>(input.size()));
    riff = Cat({riff, input, pad});
    TBytes riffHead = Text("RIFF");
    PutU32LE(riffHead, static_cast<uint32_t>(riff.size()));
    hosts.push_back(Cat({riffHead, riff}));

    TBytes form = Cat({Text("AIFF"), Text("SSND")});
    PutU32BE(form, 64);
    form = Cat({form, audio, Text("ID3 ")});
    PutU32BE(form, static_cast<uint32_t>(input.size()));
    form = Cat({form, input, pad});
    TBytes formHead = Text("FORM");
    PutU32BE(formHead, static_cast<uint32_t>(form.size()));
    hosts.push_back(Cat({formHead, form}));

    TBytes dsf = Text("DSD ");
    PutU64LE(dsf, 28);
    PutU64LE(dsf, 28 + audio.size() + input.size());
    PutU64LE(dsf, 28 + audio.size());
    hosts.push_back(Cat({dsf, audio, input}));

    TBytes dff = Cat({Text("DSD "), Text("DSD ")});
    PutU64BE(dff, audio.size());
    dff = Cat({dff, audio, Text("ID3 ")});
    PutU64BE(dff, input.size());
    dff = Cat({dff, input, pad});
    TBytes dffHead = Text("FRM8");
    PutU64BE(dffHead, dff.size());
    hosts.push_back(Cat({dffHead, dff}));
    return hosts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TBytes input(data, data + size);
    for (const TBytes& host : Hosts(input)) {
        TID3v2Tag tag;
        TReadMemoryStream source(host.data(), static_cast<int64_t>(host.size()));
        const int loaded = tag.LoadFromStream(source, (size & 1) != 0);
        Check(tag.Loaded == (loaded == id3v2result::kSuccess), "the load result and Loaded disagree");
        tag.RemoveUnsynchronisationOnAllFrames();
        tag.DeCompressAllFrames();
        tag.CalculateTagCRC32();

        // Whatever was loaded is written back and loads again with the same frames.
        int written = -1;
        {
            TMemoryStream copy(host);
            written = tag.SaveToStream(copy);
            int frames = 0;
            for (const auto& frame : tag.Frames)
                if (frame->ID.IsValid(tag.MajorVersion) && !frame->Data().empty()) ++frames;
            // A tag without frame data is removed instead.
            if (written == id3v2result::kSuccess && frames > 0) {
                TID3v2Tag reloaded;
                Check(reloaded.LoadFromStream(copy) == id3v2result::kSuccess, "a saved tag does not load");
                Check(reloaded.FrameCount() == frames, "a saved tag loads with other frames");
            }
        }

        // Stripping a tag from the start keeps everything behind it.
        TMemoryStream stripped(host);
        const int removed = ID3v2RemoveFromStream(stripped);
        if (removed == id3v2result::kSuccess && host.size() >= 10 && std::memcmp(host.data(), "ID3", 3) == 0) {
            const TBytes& rest = stripped.Bytes();
            Check(rest.size() <= host.size() &&
                      std::memcmp(rest.data(), host.data() + (host.size() - rest.size()), rest.size()) == 0,
                  "stripping changed the bytes behind the tag");
        }
        if (removed != id3v2result::kSuccess) Check(stripped.Bytes() == host, "a failed strip changed the stream");
    }
    return 0;
}
