// Against the tools of the field: tags written by mutagen, eyeD3, id3lib and
// ffmpeg load with the frames mutagen reads from them; what we write, mutagen
// reads back, and the decoded audio never changes.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/id3v2tag/TagTestSupport.h"

namespace velmora::test {
namespace {

// Every top-level frame as mutagen stores it (no conversion to 2.4), one line
// each: the ID, then for text, user text, comment and picture frames their fields.
const char* const kMutagenFrames = R"(
import sys
import mutagen
from mutagen.id3 import ID3
ID3.update_to_v24 = lambda self: None
path = sys.argv[1]
with open(path, "rb") as f:
    head = f.read(3)
tags = ID3(path, load_v1=False) if head == b"ID3" else mutagen.File(path).tags
for frame in tags.values():
    fid = frame.FrameID
    if fid == "TXXX":
        values = [frame.desc] + [str(t) for t in frame.text]
    elif fid.startswith("T") and hasattr(frame, "text"):
        values = [str(t) for t in frame.text]
    elif fid == "COMM":
        values = [frame.lang, frame.desc] + [str(t) for t in frame.text]
    elif fid == "APIC":
        values = [frame.mime, str(int(frame.type)), frame.desc, str(len(frame.data))]
    else:
        values = []
    sys.stdout.write(fid + "\t" + "|".join(values) + "\n")
)";

// Tags that mutagen cannot write itself, made from tags it wrote: the whole
// body of a 2.3 tag unsynchronised, and a 2.3 extended header.
const char* const kMutagenVariants = R"(
import struct, sys
from mutagen.id3 import ID3, TIT2, TPE1, TXXX, APIC, COMM, Encoding
from mutagen.id3._util import unsynch, BitPaddedInt
base, unsync_path, ext_path = sys.argv[1:4]
t = ID3()
t.add(TIT2(encoding=Encoding.UTF16, text=["\u00dcnsync \u00fe\u00ff title"]))
t.add(TPE1(encoding=Encoding.LATIN1, text=["\u00ff" * 254]))
t.add(TXXX(encoding=Encoding.UTF16, desc="Bytes", text=["\u00ff\u00e0\u00ff"]))
t.add(COMM(encoding=Encoding.UTF16, lang="eng", desc="", text=["comment"]))
t.add(APIC(encoding=Encoding.LATIN1, mime="image/png", type=3, desc="cover", data=bytes(range(256)) * 4))
t.save(base, v2_version=3, padding=lambda info: 0)
data = open(base, "rb").read()
size = BitPaddedInt(data[6:10])
header, body, audio = bytearray(data[:10]), data[10:10 + size], data[10 + size:]
def write(path, flag, new_body):
    h = bytearray(header)
    h[5] |= flag
    h[6:10] = BitPaddedInt.to_str(len(new_body), width=4)
    open(path, "wb").write(bytes(h) + new_body + audio)
write(unsync_path, 0x80, unsynch.encode(body))
write(ext_path, 0x40, struct.pack(">IHI", 6, 0, 0) + body)
)";

// Runs the script on the file and splits its output into one entry per line. The exit code is
// checked and stderr is logged on failure. Text after the last newline is dropped, but the script
// ends every line with one. The lines are sorted, so comparison with OurFrames does not depend on
// the order in which either side lists frames.
std::vector<std::string> MutagenFrames(const std::string& path) {
    TCommandResult run = Python(kMutagenFrames, {path});
    EXPECT_EQ(run.Exit, 0) << run.Stderr;
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = run.Stdout.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(run.Stdout.substr(start, end - start));
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The same lines from our frames.
std::vector<std::string> OurFrames(const TID3v2Tag& tag) {
    // Builds lines in the script's format from our frames: the ID, a tab, then the fields joined
    // by '|'. It is sorted the same way as MutagenFrames.
    std::vector<std::string> lines;
    for (const auto& frame : tag.Frames) {
        const std::string id = frame->ID.Text();
        std::vector<std::u16string> values;
        TByteReader reader(frame->Data());
        // The encoding byte is taken only from non-empty data. For frames other than text, COMM
        // and APIC it is still consumed, but no values are added, which matches the script's empty
        // list for those frames.
        const uint8_t encoding = frame->Data().empty() ? 0 : ReadEncodingByte(reader);
        if (id == "COMM") {
            // A three-space placeholder stands in for the language when fewer than 3 bytes remain.
            // Otherwise the 3 bytes are read as Latin-1, like mutagen's frame.lang.
            values.push_back(velmora::Ascii("   "));
            if (reader.Has(3)) values.back() = Latin1ToUtf16(reader.Take(3), 3);
        }
        if (id == "APIC") {
            // The MIME type is read with encoding 0 whatever the frame's encoding. Then come the
            // picture type byte in decimal and the description in the frame's encoding. Last is
            // the number of bytes left, which is the picture data and matches
            // str(len(frame.data)).
            TID3v2TextReader mime(reader, 0);
            values.push_back(mime.ReadField());
            values.push_back(velmora::Ascii(std::to_string(reader.Has(1) ? reader.U8() : 0)));
            TID3v2TextReader description(reader, encoding);
            values.push_back(description.ReadField());
            values.push_back(velmora::Ascii(std::to_string(reader.Left())));
        } else if (id[0] == 'T' || id == "COMM") {
            TID3v2TextReader text(reader, encoding);
            while (!text.AtEnd()) values.push_back(text.ReadField());
        }
        std::string line = id + "\t";
        // Fields are UTF-16 internally and are converted to UTF-8 so they compare with mutagen's
        // stdout.
        for (size_t i = 0; i < values.size(); ++i) line += (i ? "|" : "") + Utf16ToUtf8(values[i]);
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Name labels the trace and is searched for "unsynchronised" by the save test. Path is the copy
// inside the temporary directory.
struct TSource {
    std::string Name;
    std::string Path;
};

// Committed fixtures and files the tools make now, in dir.
std::vector<TSource> TaggedByTools(const TTempDir& dir) {
    // Committed fixtures are copied into dir, so the tests may modify them.
    std::vector<TSource> sources;
    for (const char* fixture : {"id3v23-mutagen.mp3", "id3v24-mutagen.mp3", "id3v24-eyed3.mp3", "id3v23-id3lib.mp3",
                                "id3v23-id3v1-ffmpeg.mp3", "id3v24-mutagen.aiff"})
        sources.push_back({fixture, dir.CopyFixture(fixture)});

    const std::string unsync = dir.File("unsync23.mp3");
    const std::string extended = dir.File("extended23.mp3");
    // The arguments follow the script's order: the base copy, then the two output paths. The
    // extended header is packed as ">IHI", which is 10 bytes. Its size field is 6, so it counts
    // the bytes after itself.
    TCommandResult run = Python(kMutagenVariants, {dir.CopyFixture("plain.mp3", "base.mp3"), unsync, extended});
    EXPECT_EQ(run.Exit, 0) << run.Stderr;
    sources.push_back({"mutagen 2.3 unsynchronised", unsync});
    sources.push_back({"mutagen 2.3 extended header", extended});

    const std::string eyed3 = dir.CopyFixture("plain.mp3", "eyed3.mp3");
    // eyeD3 tags a fresh copy of the untagged fixture as 2.3 with a title, an artist and a track
    // number.
    run = RunCommand({"eyeD3", "--quiet", "--to-v2.3", "-t", "Eyed Three", "-a", "Eyed Artist", "-n", "4", eyed3});
    EXPECT_EQ(run.Exit, 0) << run.Stderr;
    sources.push_back({"eyeD3 2.3", eyed3});

    const std::string aiff = dir.File("ffmpeg.aiff");
    // ffmpeg turns the WAV fixture into big-endian 16-bit PCM AIFF carrying a 2.3 tag with a title
    // and an artist.
    run = RunCommand({"ffmpeg", "-nostdin", "-v", "error", "-i", FixturePath("plain.wav"), "-c:a", "pcm_s16be",
                      "-write_id3v2", "1", "-id3v2_version", "3", "-metadata", "title=FFmpeg AIFF", "-metadata",
                      "artist=FFmpeg Artist", aiff});
    EXPECT_EQ(run.Exit, 0) << run.Stderr;
    sources.push_back({"ffmpeg aiff 2.3", aiff});
    return sources;
}

TEST(ID3v2TagPeers, TagsWrittenByToolsLoadAsMutagenReadsThem) {
    VELMORA_REQUIRE_TOOLS("mutagen", "eyeD3", "ffmpeg");
    TTempDir dir;
    for (const TSource& source : TaggedByTools(dir)) {
        SCOPED_TRACE(source.Name);
        TID3v2Tag tag;
        ASSERT_EQ(tag.LoadFromFile(source.Path), 0);
        EXPECT_FALSE(tag.Error());
        // Every source holds at least two frames, so an empty or single-frame load shows up as a
        // failure.
        EXPECT_GT(tag.FrameCount(), 1);
        EXPECT_EQ(OurFrames(tag), MutagenFrames(source.Path));
    }
}

TEST(ID3v2TagPeers, WhatWeWriteMutagenReadsAndTheAudioStays) {
    VELMORA_REQUIRE_TOOLS("mutagen", "eyeD3", "ffmpeg");
    TTempDir dir;
    for (const TSource& source : TaggedByTools(dir)) {
        SCOPED_TRACE(source.Name);
        // The hash of the decoded audio is taken before the save, so any change the save makes to
        // the audio is caught.
        const std::string audio = AudioMd5(source.Path);
        ASSERT_FALSE(audio.empty());
        TID3v2Tag tag;
        // The unsynchronised tag is kept so: written back unsynchronised as a whole.
        const bool unsynchronised = source.Name.find("unsynchronised") != std::string::npos;
        // Only the "mutagen 2.3 unsynchronised" source keeps its flag. The save then writes the
        // whole tag unsynchronised, and bit 0x80 of header byte 5 proves it.
        tag.AutoRemoveUnsynchronisation = !unsynchronised;
        ASSERT_EQ(tag.LoadFromFile(source.Path), 0);
        SetText(tag, "TIT2", u"\u00dcn\u00efc\u00f8d\u00e9 \u2013 \u65e5\u672c\u8a9e");
        TID3v2Frame* user = tag.AddFrameEx("TXXX");
        // Encoding byte 3, the description "VELMORA", a zero terminator, then the value. Mutagen
        // reports this as "TXXX\tVELMORA|yes".
        user->SetData(Cat({TBytes{3}, Ascii("VELMORA"), TBytes{0}, Ascii("yes")}));
        ASSERT_EQ(tag.SaveToFile(source.Path), 0);
        EXPECT_EQ(AudioMd5(source.Path), audio);
        if (unsynchronised) {
            EXPECT_EQ(ReadFileBytes(source.Path).at(5) & 0x80, 0x80);
        }

        TID3v2Tag reloaded;
        // The reload must use the same setting as the save, or the comparison would run against a
        // tag loaded differently.
        reloaded.AutoRemoveUnsynchronisation = !unsynchronised;
        ASSERT_EQ(reloaded.LoadFromFile(source.Path), 0);
        const std::vector<std::string> frames = MutagenFrames(source.Path);
        EXPECT_EQ(OurFrames(reloaded), frames);
        EXPECT_NE(std::find(frames.begin(), frames.end(), "TIT2\t\u00dcn\u00efc\u00f8d\u00e9 \u2013 \u65e5\u672c\u8a9e"),
                  frames.end());
        EXPECT_NE(std::find(frames.begin(), frames.end(), "TXXX\tVELMORA|yes"), frames.end());

        // A second save writes the same bytes.
        const TBytes once = ReadFileBytes(source.Path);
        // Saving the reloaded tag unchanged must reproduce the file byte for byte.
        ASSERT_EQ(reloaded.SaveToFile(source.Path), 0);
        EXPECT_EQ(ReadFileBytes(source.Path), once);
    }
}

// Each host starts without a tag. The save must add one without touching the audio, and removal
// must give back the original bytes exactly, headers and chunk sizes included.
TEST(ID3v2TagPeers, ContainersGainAndLoseATagAndKeepTheirAudio) {
    VELMORA_REQUIRE_TOOLS("mutagen", "ffmpeg");
    TTempDir dir;
    const std::string rf64 = dir.File("rf64.wav");
    TCommandResult run =
        RunCommand({"ffmpeg", "-nostdin", "-v", "error", "-i", FixturePath("plain.wav"), "-rf64", "always", rf64});
    ASSERT_EQ(run.Exit, 0) << run.Stderr;
    const std::string dsf = dir.File("tone.dsf");
    // Synthetic DSD files are written by the support helpers rather than taken from fixtures.
    WriteFileBytes(dsf, DsfFile(2, 2822400, 28224, 4096 * 2 * 2));
    const std::string dff = dir.File("tone.dff");
    WriteFileBytes(dff, DffFile(2822400, 2, 7056));
    struct {
        std::string Path;
        TSourceFileType Type;
        bool MutagenReads;  // mutagen reads no RF64
    } const cases[] = {
        {dir.CopyFixture("plain.wav"), sftWAVE, true}, {rf64, sftRF64, false},
        {dir.CopyFixture("plain.aiff"), sftAIFF, true}, {dsf, sftDSF, true}, {dff, sftDFF, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        const TBytes original = ReadFileBytes(c.Path);
        const std::string audio = AudioMd5(c.Path);
        ASSERT_FALSE(audio.empty());
        TID3v2Tag tag;
        // kNoTag still reports the detected host type, and the save below depends on it.
        ASSERT_EQ(tag.LoadFromFile(c.Path), id3v2result::kNoTag);
        EXPECT_EQ(tag.SourceFileType(), c.Type);
        SetText(tag, "TIT2", u"Contained \u00e9");
        SetText(tag, "TPE1", u"Artist");
        ASSERT_EQ(tag.SaveToFile(c.Path), 0);
        EXPECT_EQ(AudioMd5(c.Path), audio);
        TID3v2Tag reloaded;
        ASSERT_EQ(reloaded.LoadFromFile(c.Path), 0);
        EXPECT_EQ(FrameText(reloaded, "TIT2"), "Contained \u00e9");
        if (c.MutagenReads) {
            EXPECT_EQ(OurFrames(reloaded), MutagenFrames(c.Path));
        }

        ASSERT_EQ(ID3v2RemoveFromFile(c.Path, false), 0);
        // Byte equality shows that removal undoes every size field the save changed in the
        // container.
        EXPECT_EQ(ReadFileBytes(c.Path), original);
    }
}

}  // namespace
}  // namespace velmora::test
