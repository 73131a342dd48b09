// Arbitrary bytes through the ID3v2 tag object, as an MPEG file and as the
// tag chunk of a RIFF, AIFF, DSF and DFF file: load, save into memory, strip.
// Besides memory errors it checks what a write may touch: a save never changes
// a byte outside the tag region it parsed (the bytes behind a leading tag, the
// audio chunk of a container), a saved file loads again with the frames that
// were written, and stripping a plain file leaves exactly the bytes behind
// the tags the loader reads there.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tags/core/ByteReader.h"
#include "tags/core/Stream.h"
#include "tags/id3v2/ID3v2Hosts.h"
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

// A host file, and where its audio lies (none for the input as a plain file).
struct THost {
    TBytes Bytes;
    size_t AudioOffset = 0;
    size_t AudioLength = 0;
};

const TBytes kAudio(64, 0x55);

// The input as the tag chunk (or pointed-to tag) of each host, behind some audio.
std::vector<THost> Hosts(const TBytes& input) {
    const TBytes pad = input.size() & 1 ? TBytes{0} : TBytes{};
    const TBytes& audio = kAudio;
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

    // The audio of each container: behind RIFF/AIFF headers and the data
    // chunk's header, behind the DSF header, behind the DFF header and chunk header.
    const size_t audioOffsets[] = {0, 20, 20, 28, 28};
    std::vector<THost> described;
    for (size_t i = 0; i < hosts.size(); ++i)
        described.push_back({hosts[i], audioOffsets[i], i == 0 ? 0 : audio.size()});
    return described;
}

bool SameBytesAt(const TBytes& bytes, size_t offset, const TBytes& expected, size_t from, size_t length) {
    return bytes.size() >= offset + length && expected.size() >= from + length &&
           std::memcmp(bytes.data() + offset, expected.data() + from, length) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TBytes input(data, data + size);
    for (const THost& described : Hosts(input)) {
        const TBytes& host = described.Bytes;
        const bool plain = described.AudioLength == 0;
        TID3v2Tag tag;
        TReadMemoryStream source(host.data(), static_cast<int64_t>(host.size()));
        const int loaded = tag.LoadFromStream(source, (size & 1) != 0);
        Check(tag.Loaded == (loaded == id3v2result::kSuccess), "the load result and Loaded disagree");
        Check(!tag.Loaded || tag.TotalSize() <= static_cast<int64_t>(host.size()) - tag.Position(),
              "the tag owns bytes past the end of the file");
        // The region the loader parsed: what a save may replace in a file that
        // starts with the tag (the input may also be a container of its own).
        const bool leadingTag = plain && tag.Loaded && tag.Position() == 0;
        const size_t region = leadingTag ? static_cast<size_t>(tag.TotalSize()) : 0;
        tag.RemoveUnsynchronisationOnAllFrames();
        tag.DeCompressAllFrames();
        tag.CalculateTagCRC32();

        // Whatever was loaded is written back and loads again with the same
        // frames; nothing outside the tag's region changes.
        {
            TMemoryStream copy(host);
            const int written = tag.SaveToStream(copy);
            const TBytes& out = copy.Bytes();
            int frames = 0;
            for (const auto& frame : tag.Frames)
                if (frame->ID.IsValid(tag.MajorVersion) && !frame->Data().empty()) ++frames;
            if (written != id3v2result::kSuccess) Check(out == host, "a failed save changed the file");
            if (written == id3v2result::kSuccess && leadingTag) {
                const size_t kept = host.size() - region;
                Check(out.size() >= kept && SameBytesAt(out, out.size() - kept, host, region, kept),
                      "a save changed the bytes behind the tag region it parsed");
            }
            if (written == id3v2result::kSuccess && !plain)
                Check(SameBytesAt(out, described.AudioOffset, host, described.AudioOffset, described.AudioLength),
                      "a save changed a container's audio");
            // A tag without frame data is removed instead.
            if (written == id3v2result::kSuccess && frames > 0) {
                TID3v2Tag reloaded;
                Check(reloaded.LoadFromStream(copy) == id3v2result::kSuccess, "a saved tag does not load");
                Check(reloaded.FrameCount() == frames, "a saved tag loads with other frames");
            }
        }

        // Stripping the tags from the start of a plain file leaves exactly what
        // follows the ones the loader reads.
        TMemoryStream stripped(host);
        const id3v2host::TLeadingTags leading = id3v2host::ReadLeadingTags(stripped, 0);
        const int removed = ID3v2RemoveFromStream(stripped);
        const TBytes& rest = stripped.Bytes();
        if (removed != id3v2result::kSuccess) Check(rest == host, "a failed strip changed the stream");
        if (leading.Length > 0 && !leading.Complete) Check(rest == host, "a strip cut a tag that was not read completely");
        if (removed == id3v2result::kSuccess && plain && leading.Length > 0) {
            const size_t length = static_cast<size_t>(leading.Length);
            Check(rest.size() == host.size() - length && SameBytesAt(rest, 0, host, length, rest.size()),
                  "stripping changed the bytes behind the tags");
        }
        if (removed == id3v2result::kSuccess && !plain) {
            Check(SameBytesAt(rest, described.AudioOffset, host, described.AudioOffset, described.AudioLength),
                  "stripping changed a container's audio");
        }
    }
    return 0;
}
