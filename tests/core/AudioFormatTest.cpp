// Recognising the audio container from its first bytes, and the tag types
// that a file's extension calls for.
#include <gtest/gtest.h>

#include "tags/core/Tags.h"
#include "tests/core/CoreTestSupport.h"

namespace velmora {
namespace {

using Bytes = std::vector<uint8_t>;

// Literal bytes, embedded NULs included.
template <size_t N>
Bytes Text(const char (&text)[N]) {
    // N counts the string literal's closing NUL, so one byte is dropped: Text("fLa") gives 3
    // bytes. Because the length comes from the array and not from strlen, any embedded \0 stays
    // in.
    return Bytes(text, text + N - 1);
}
// a is taken by value, so the caller's vector is left alone and the joined copy is returned.
Bytes Join(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
Bytes Zeros(size_t count) { return Bytes(count, 0); }

// An ID3v2 header whose syncsafe size announces `size` bytes after it, and
// those bytes (zeros).
Bytes ID3v2(uint32_t size, uint8_t version = 3, uint8_t flags = 0) {
    Bytes tag = {'I', 'D', '3', version, 0, flags};
    // Syncsafe size: four bytes of 7 bits each, most significant first. 2000 = 15*128 + 80 gives
    // 0,0,15,80. The whole result is 10 + size bytes long.
    for (int shift = 21; shift >= 0; shift -= 7) tag.push_back(static_cast<uint8_t>((size >> shift) & 0x7F));
    return Join(tag, Zeros(size));
}

// MPEG-1 layer III frames of 128 kbit/s at 44.1 kHz: 417 bytes each.
Bytes MPEGFrames(int count, uint32_t header = 0xFFFB9064) {
    Bytes frame(417, 0);
    // The header is stored big-endian, so 0xFFFB9064 becomes FF FB 90 64. The 417-byte length is
    // 144*128000/44100 rounded down, with no padding, so the next header starts where a frame of
    // this header ends.
    for (int i = 0; i < 4; ++i) frame[static_cast<size_t>(i)] = static_cast<uint8_t>(header >> (24 - 8 * i));
    Bytes frames;
    for (int i = 0; i < count; ++i) frames = Join(frames, frame);
    return frames;
}

// Each case is run twice, once through a memory stream and once through a file on disk, so both
// entry points must agree.
TEST(AudioFormat, RecognisesEachContainerByItsFirstBytes) {
    // The "FLAC" marker ends up at offset 29 (4 + 25), which this layout expects to be recognised
    // as Ogg FLAC.
    Bytes oggFlac = Join(Text("OggS"), Zeros(25));
    oggFlac = Join(Join(oggFlac, Text("FLAC")), Zeros(20));
    struct TCase {
        const char* name;
        Bytes bytes;
        TAudioFormat format;
    };
    // In "ID3v2 larger than the file", the size bytes 0,0,0x7F,0x7F announce 127*128 + 127 = 16383
    // bytes, but only 4 follow, so the fLaC behind it is not reached. In the footer case, 10 + 50
    // + 10 = 70 bytes are skipped before fLaC.
    const TCase cases[] = {
        {"RIFF", Join(Text("RIFF\x24\0\0\0WAVE"), Zeros(40)), afWAV},
        {"RF64", Join(Text("RF64"), Zeros(40)), afRF64},
        {"MAC", Text("MAC \x96\x0f\0\0"), afMonkeysAudio},
        {"OFR", Text("OFR \x0f\0\0\0"), afOptimFROG},
        {"Musepack SV7", Text("MP+\x07\0\0\0\0"), afMusepack},
        {"Musepack SV7.1", Text("MP+\x17\0\0\0\0"), afMusepack},
        {"Musepack SV8", Text("MPCKSH\0\0"), afMusepack},
        {"MP+ of no stream version", Text("MP+\x05\0\0\0\0"), afUnknown},
        {"MPC without the K", Text("MPC \0\0\0\0"), afUnknown},
        {"WavPack 4 block", Join(Text("wvpk\0\x10\0\0\x10\x04"), Zeros(22)), afWavPack},
        {"WavPack of an unknown version", Join(Text("wvpk\0\x10\0\0\x10\x05"), Zeros(22)), afUnknown},
        {"wvpk with a block too small", Join(Text("wvpk\x08\0\0\0\x10\x04"), Zeros(22)), afUnknown},
        {"fLaC", Join(Text("fLaC"), Zeros(38)), afFLAC},
        {"DSD", Join(Text("DSD "), Zeros(24)), afDSF},
        {"FRM8 + DSD", Join(Text("FRM8\0\0\0\0\0\0\0\x20" "DSD "), Zeros(20)), afDFF},
        {"FRM8 without DSD", Join(Text("FRM8\0\0\0\0\0\0\0\x20" "DST "), Zeros(20)), afUnknown},
        {"Ogg FLAC", oggFlac, afOggFLAC},
        {"FORM AIFF", Join(Text("FORM\0\0\0\x40" "AIFF"), Zeros(20)), afAIFF},
        {"FORM AIFC", Join(Text("FORM\0\0\0\x40" "AIFC"), Zeros(20)), afAIFC},
        {"FORM other", Join(Text("FORM\0\0\0\x40" "8SVX"), Zeros(20)), afUnknown},
        {"ftyp", Join(Text("\0\0\0\x20" "ftypM4A "), Zeros(24)), afMP4},
        {"ID3v2 then fLaC", Join(ID3v2(100), Join(Text("fLaC"), Zeros(38))), afFLAC},
        {"ID3v2 then RIFF", Join(ID3v2(2000), Join(Text("RIFF"), Zeros(40))), afWAV},
        // A 2.4 footer (10 bytes after the size) is skipped as well.
        {"ID3v2.4 with footer then fLaC", Join(Join(ID3v2(50, 4, 0x10), Text("3DI\4\0\x10\0\0\0\x32")), Text("fLaC")),
         afFLAC},
        {"two ID3v2 tags then fLaC", Join(Join(ID3v2(100, 4), ID3v2(5000, 3)), Join(Text("fLaC"), Zeros(38))), afFLAC},
        {"an \"ID3\" header of no version the reader knows", Join(ID3v2(100, 5), Join(Text("fLaC"), Zeros(38))),
         afUnknown},
        {"ID3v2 larger than the file", Text("ID3\3\0\0\0\0\x7F\x7F" "fLaC"), afUnknown},
        {"empty", Bytes{}, afUnknown},
        {"three bytes", Text("fLa"), afUnknown},
        // Ogg streams of Vorbis, Opus or Theora are told by the Ogg format
        // once it joins the library; until then they are not known.
        {"Ogg Vorbis (not yet)", Join(Join(Text("OggS"), Zeros(24)), Text("\x01vorbis")), afUnknown},
    };
    // The same path "file" is overwritten on every iteration, so each case reads only its own
    // bytes.
    testing::TScratchFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryStream stream(c.bytes);
        EXPECT_EQ(GetAudioFormatFromStream(stream), c.format);
        testing::WriteFile(folder.Path("file"), c.bytes);
        EXPECT_EQ(GetAudioFormat(folder.Path("file")), c.format);
    }
    // A missing file and an empty name both yield afUnknown rather than an error.
    EXPECT_EQ(GetAudioFormat(folder.Path("missing.flac")), afUnknown);
    EXPECT_EQ(GetAudioFormat(folder.Path("")), afUnknown);
}

// Only a real frame header makes a stream MPEG: valid indexes, and a header of
// the same stream where the frame ends (or the end of the file, or a trailing
// tag, where the data leaves no room for one).
TEST(AudioFormat, MPEGTakesARealFrame) {
    // A bare header at offset 0. The lone-header cases contrast it with the same header after 300
    // junk bytes.
    const Bytes header = {0xFF, 0xFB, 0x90, 0x64};
    // Its third byte differs from the default header, so as a successor it breaks the same-stream
    // check.
    const Bytes otherRate = MPEGFrames(1, 0xFFFB9464);  // 48 kHz
    struct TCase {
        const char* name;
        Bytes bytes;
        TAudioFormat format;
    };
    // The window is pinned by two neighbours: frames after 1024 zero bytes are found, and after
    // 1025 they are not. The MPEG 2.5 frames are 72 bytes (4 + 68), matching 72*8000/8000 for 8
    // kbit/s at 8 kHz, so the second header follows the first exactly. A header at offset 0 whose
    // frame runs past the end of the data is accepted, but the same header after 300 junk bytes is
    // not.
    const TCase cases[] = {
        {"two frames", MPEGFrames(2), afMPEG},
        {"frames after junk", Join(Join(Text("junk\xFF\x00junk"), Zeros(600)), MPEGFrames(3)), afMPEG},
        {"MPEG 2.5 layer III, 8 kbit/s at 8 kHz", Join(Join(Zeros(10), Join({0xFF, 0xE3, 0x18, 0xC4}, Zeros(68))),
                                                       Join({0xFF, 0xE3, 0x18, 0xC4}, Zeros(68))),
         afMPEG},
        {"one frame that ends the file", Join(header, Zeros(100)), afMPEG},
        {"a frame and an ID3v1 trailer", Join(MPEGFrames(1), Join(Text("TAG"), Zeros(125))), afMPEG},
        {"frames at the last place looked", Join(Zeros(1024), MPEGFrames(2)), afMPEG},
        {"frames one byte too far", Join(Zeros(1025), MPEGFrames(2)), afUnknown},
        {"ID3v2 then frames", Join(ID3v2(3000), MPEGFrames(2)), afMPEG},
        {"two ID3v2 tags then frames", Join(Join(ID3v2(3000, 4), ID3v2(3000)), MPEGFrames(2)), afMPEG},
        {"no sync kind", Join(Zeros(10), {0xFF, 0xFE, 0xFF, 0x00}), afUnknown},
        {"a header with no successor", Join(Join(header, Zeros(600)), Text("more data")), afUnknown},
        {"a successor of another sample rate", Join(MPEGFrames(1), otherRate), afUnknown},
        {"a lone header behind other bytes", Join(Zeros(300), Join(header, Zeros(100))), afUnknown},
        {"bit-rate index 15", Join(MPEGFrames(1, 0xFFFBF064), MPEGFrames(1, 0xFFFBF064)), afUnknown},
        {"free format", Join(MPEGFrames(1, 0xFFFB0064), MPEGFrames(1, 0xFFFB0064)), afUnknown},
        {"reserved version", Join(MPEGFrames(1, 0xFFEB9064), MPEGFrames(1, 0xFFEB9064)), afUnknown},
        {"reserved layer", Join(MPEGFrames(1, 0xFFF99064), MPEGFrames(1, 0xFFF99064)), afUnknown},
        {"reserved sample rate", Join(MPEGFrames(1, 0xFFFB9C64), MPEGFrames(1, 0xFFFB9C64)), afUnknown},
        // Streams that say what they are, whatever their data looks like.
        {"Ogg Speex", Join(Join(Join(Text("OggS"), Zeros(24)), Text("Speex   ")), MPEGFrames(2)), afUnknown},
        {"Matroska", Join(Text("\x1A\x45\xDF\xA3"), MPEGFrames(2)), afUnknown},
        {"AC-3", Join(Text("\x0B\x77"), MPEGFrames(2)), afUnknown},
        {"a bare APEv2 tag", Join(Text("APETAGEX"), MPEGFrames(2)), afUnknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryStream stream(c.bytes);
        // Wrapping one side in std::string compares the names by content rather than as two
        // pointers, and a failure prints readable names.
        EXPECT_EQ(AudioFormatName(GetAudioFormatFromStream(stream)), std::string(AudioFormatName(c.format)));
    }
}

TEST(AudioFormat, LeadingID3v2SizeIsBoundedByTheStream) {
    // 110 bytes in total. "one byte short" keeps 109 of them and must yield 0.
    const Bytes tag = ID3v2(100);
    struct TCase {
        const char* name;
        Bytes bytes;
        int64_t size;
    };
    // The sizes follow header + body + footer: 10 + 100 = 110, and 10 + 100 + 10 = 120 when a 2.4
    // footer is flagged. Two tags in a row add up: 110 + 60 = 170. A 2.3 tag with the same flag
    // bit counts no footer. Four bytes of 0x7F announce 2^28 − 1 bytes, beyond the stream, so the
    // result is 0. An unknown version stops the walk and yields 0 even when a valid tag follows.
    const TCase cases[] = {
        {"tag of 100", Join(ID3v2(100), Zeros(5)), 110},
        {"tag filling the stream exactly", ID3v2(100), 110},
        {"2.4 footer counted", Join(ID3v2(100, 4, 0x10), Zeros(10)), 120},
        {"2.3 ignores the footer bit", Join(ID3v2(100, 3, 0x10), Zeros(10)), 110},
        {"size beyond the stream", Text("ID3\3\0\0\x7F\x7F\x7F\x7F"), 0},
        {"one byte short", Bytes(tag.begin(), tag.end() - 1), 0},
        {"header cut short", Text("ID3\3\0\0\0"), 0},
        {"no tag", Join(Text("fLaC"), Zeros(20)), 0},
        {"two tags one after the other", Join(Join(ID3v2(100), ID3v2(50, 4)), Zeros(5)), 170},
        {"a version the reader does not know", Join(ID3v2(100, 5), Zeros(5)), 0},
        {"a tag behind one of an unknown version is not skipped", Join(ID3v2(100, 1), ID3v2(50)), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryStream stream(c.bytes);
        // Leaving the position at the end shows the size is read from offset 0 whatever the stream
        // position is.
        stream.SetPosition(static_cast<int64_t>(c.bytes.size()));  // measured from the start anyway
        EXPECT_EQ(ID3v2SizeAtStart(stream), c.size);
    }
}

TEST(AudioFormat, ExtensionsCallForTheirTagTypes) {
    const TTagTypes id3v2 = TagTypeBit(ttID3v2), ape = TagTypeBit(ttAPEv2);
    // Matching ignores case, as .WAVE, .M4b and .Mp3 show. Only the last extension counts, so
    // ".mp3.bak" falls to the last row. Unknown extensions, an empty one, a lone "." and ".mp4a"
    // all get APEv2 alone.
    const std::pair<TTagTypes, std::vector<const char*>> table[] = {
        {id3v2 | TagTypeBit(ttWAV), {".wav", ".WAVE", ".rf64", ".bwf"}},
        {ape, {".ape", ".mpc", ".wv", ".ofr"}},
        {TagTypeBit(ttMP4), {".mp4", ".m4a", ".M4b", ".alac"}},
        {TagTypeBit(ttWMA), {".wma", ".wmv", ".asf"}},
        {TagTypeBit(ttFlac), {".flac", ".fla", ".flc", ".oga"}},
        {TagTypeBit(ttOpusVorbis), {".ogg", ".opus", ".ogv"}},
        {id3v2, {".mpg", ".mp1", ".mp2", ".Mp3", ".mpa", ".aiff", ".aif", ".aifc", ".afc", ".dsf", ".dff"}},
        {ape, {".txt", ".mp3.bak", "", ".", ".mp4a"}},
    };
    // The prefix has a dot in a folder name ("a.b"), so any result taken from the folder would
    // fail these checks.
    for (const auto& [types, extensions] : table)
        for (const char* extension : extensions)
            EXPECT_EQ(TagTypesForExtension(std::string("/music/a.b/song") + extension), types) << extension;
    // The extension of the name, not of a folder.
    EXPECT_EQ(TagTypesForExtension("/music/album.flac/song"), ape);
    // The numeric bit values are pinned: ttAPEv2 is bit 2 and ttWMA is bit 9, so renumbering the
    // enum fails here.
    EXPECT_EQ(TagTypeBit(ttAPEv2), 0x4u);
    EXPECT_EQ(TagTypeBit(ttWMA), 0x200u);
}

}  // namespace
}  // namespace velmora
