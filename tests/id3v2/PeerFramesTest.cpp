// Frames against mutagen: we read the frames of tags it wrote, and it reads
// the frames we wrote, compressed and unsynchronised ones included.
#include <gtest/gtest.h>

#include "tags/core/Text.h"
#include "tags/id3v2/Frames.h"
#include "tags/id3v2/TextEncoding.h"
#include "tests/id3v2/FrameTestSupport.h"
#include "tests/support/TestSupport.h"

namespace velmora {
namespace {

using namespace std::string_literals;
using test::Bytes;
using test::TBytes;

// Python script run with an output path and a major version; it saves a tag-only file holding five
// frames: a UTF-16 title with characters outside Latin-1, a Latin-1 artist with two values, a
// UTF-8 TXXX described "MOOD", a UTF-16 COMM with an empty description, and an APIC whose picture
// is the 256 byte values repeated four times, so 1024 bytes ending in 0xFF.
const char* const kMutagenWriter = R"(
import sys
from mutagen.id3 import ID3, TIT2, TPE1, TXXX, COMM, APIC, Encoding
path, version = sys.argv[1], int(sys.argv[2])
t = ID3()
t.add(TIT2(encoding=Encoding.UTF16, text=["\u00dcn\u00efc\u00f8d\u00e9 \u2603"]))
t.add(TPE1(encoding=Encoding.LATIN1, text=["Band A", "Band B"]))
t.add(TXXX(encoding=Encoding.UTF8, desc="MOOD", text=["calm"]))
t.add(COMM(encoding=Encoding.UTF16, lang="eng", desc="", text=["a comment"]))
t.add(APIC(encoding=Encoding.LATIN1, mime="image/png", type=3, desc="cover", data=bytes(range(256)) * 4))
t.save(path, v2_version=version)
)";

// eyeD3 compresses and groups frames when asked; its 2.4 data length is plain, not syncsafe.
const char* const kEyeD3Writer = R"(
import sys
import eyed3.id3
from eyed3.id3 import frames
path, version = sys.argv[1], int(sys.argv[2])
t = eyed3.id3.Tag()
t.title = "T" * 300
t.artist = "Art"
title = t.frame_set[b"TIT2"][0]
title.header = frames.FrameHeader(b"TIT2", (2, version, 0))
title.header.compressed = True
artist = t.frame_set[b"TPE1"][0]
artist.header = frames.FrameHeader(b"TPE1", (2, version, 0))
artist.header.grouped = True
artist.group_id = 0x42
t.save(path, version=(2, version, 0))
)";

// Decodes a text frame's data: the first byte selects the encoding, then fields are read until the
// reader reports the end, so a multi-value frame gives one string per value and single-value data
// gives a one-element list.
std::vector<std::u16string> TextFields(const TID3v2Frame& frame) {
    TByteReader reader(frame.Data());
    TID3v2TextReader text(reader, ReadEncodingByte(reader));
    std::vector<std::u16string> fields;
    while (!text.AtEnd()) fields.push_back(text.ReadField());
    return fields;
}

TEST(ID3v2PeerFrames, FramesWrittenByMutagenAreRead) {
    VELMORA_REQUIRE_TOOLS("mutagen");
    test::TTempDir dir;
    for (int version : {3, 4}) {
        SCOPED_TRACE(version);
        const std::string path = dir.File("tag" + std::to_string(version) + ".id3");
        // The script and its two arguments go straight to the Python interpreter; a nonzero exit
        // prints the script's stderr with the failure.
        test::TCommandResult run = test::RunCommand({"/usr/bin/python3", "-c", kMutagenWriter, path, std::to_string(version)});
        ASSERT_EQ(run.Exit, 0) << run.Stderr;
        const TBytes file = test::ReadFileBytes(path);
        // A tag needs more than its 10-byte header, and byte 3 of that header is the major
        // version, which must match the one mutagen was asked for.
        ASSERT_GT(file.size(), 10u);
        ASSERT_EQ(file[3], version);
        TID3v2Frames frames;
        test::LoadFileTagFrames(file, frames);
        ASSERT_EQ(frames.FrameCount(), 5);  // mutagen's padding ended the list

        // FrameExists gives an index and Frame turns it into a pointer; the null check stops the
        // test before a missing frame is dereferenced.
        const TID3v2Frame* title = frames.Frame(frames.FrameExists("TIT2"));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(TextFields(*title), std::vector<std::u16string>{u"\u00DCn\u00EFc\u00F8d\u00E9 \u2603"});
        const TID3v2Frame* artist = frames.Frame(frames.FrameExists("TPE1"));
        ASSERT_NE(artist, nullptr);
        // 2.3 has no multiple values: mutagen joins them with a slash.
        const std::vector<std::u16string> artists =
            version == 4 ? std::vector<std::u16string>{u"Band A", u"Band B"} : std::vector<std::u16string>{u"Band A/Band B"};
        EXPECT_EQ(TextFields(*artist), artists);
        // TXXX frames are looked up by their description; a non-negative result is the frame's
        // index.
        EXPECT_GE(frames.FindCustomFrame("TXXX", u"MOOD"), 0);
        EXPECT_EQ(frames.FrameTypeCount("COMM"), 1);

        ASSERT_EQ(frames.CoverArtCount(), 1);
        const TBytes& apic = frames.Frame(frames.GetFrameIndexOfCoverArtIndex(0))->Data();
        // The literal is split after "\x03" because a hex escape takes every hex digit that
        // follows, so "\x03cover" would swallow the 'c'. The head is 1 encoding byte, 9 MIME bytes
        // and their zero, 1 picture-type byte, then "cover" and its zero: 18 bytes, so the data is
        // 18 + 1024 = 1042 bytes.
        const TBytes head = Bytes("\x00image/png\x00\x03" "cover\x00"s);
        ASSERT_EQ(apic.size(), head.size() + 1024);
        EXPECT_TRUE(std::equal(head.begin(), head.end(), apic.begin()));
        // bytes(range(256)) * 4 ends on 255, so the last picture byte shows that nothing was cut
        // from the end.
        EXPECT_EQ(apic.back(), 0xFF);
    }
}

// Loads the frames of the tag at the start of a file.
void LoadTagFrames(const std::string& path, TID3v2Frames& frames) {
    // The whole file is read into memory before the frames are parsed from its start.
    test::LoadFileTagFrames(test::ReadFileBytes(path), frames);
}

TEST(ID3v2PeerFrames, CompressedAndGroupedFramesWrittenByEyeD3AreRead) {
    VELMORA_REQUIRE_TOOLS("eyeD3");
    test::TTempDir dir;
    for (int version : {3, 4}) {
        SCOPED_TRACE(version);
        const std::string path = dir.File("eyed3-" + std::to_string(version) + ".id3");
        test::TCommandResult run = test::RunCommand({"/usr/bin/python3", "-c", kEyeD3Writer, path, std::to_string(version)});
        ASSERT_EQ(run.Exit, 0) << run.Stderr;
        TID3v2Frames frames;
        LoadTagFrames(path, frames);
        // MajorVersion comes from the loaded tag header and must equal the version eyeD3 was told
        // to write.
        ASSERT_EQ(frames.MajorVersion, version);

        TID3v2Frame* title = frames.Frame(frames.FrameExists("TIT2"));
        ASSERT_NE(title, nullptr);
        // The title is still flagged compressed after loading; DeCompress has to succeed first, or
        // TextFields would decode compressed bytes. The 300 repeated characters give the
        // compressor something to shrink.
        EXPECT_TRUE(title->Compressed);
        ASSERT_TRUE(title->DeCompress());
        EXPECT_EQ(TextFields(*title), std::vector<std::u16string>{std::u16string(300, u'T')});

        const TID3v2Frame* artist = frames.Frame(frames.FrameExists("TPE1"));
        ASSERT_NE(artist, nullptr);
        // Both the grouping flag and the group byte 0x42 land in fields of their own; the text
        // reading back as just "Art" shows that the group byte is not left at the front of Data.
        EXPECT_TRUE(artist->GroupingIdentity);
        EXPECT_EQ(artist->GroupIdentifier, 0x42);
        EXPECT_EQ(TextFields(*artist), std::vector<std::u16string>{u"Art"});
    }
}

// Builds text frame data: the encoding byte, then each field as PutTextField writes it in that
// encoding, terminator included.
TBytes TextData(TID3v2TextEncoding encoding, std::initializer_list<std::u16string> fields) {
    TBytes data{EncodingByteOf(encoding)};
    for (const std::u16string& field : fields) PutTextField(data, field, encoding);
    return data;
}

TEST(ID3v2PeerFrames, MutagenReadsCompressedAndUnsynchronisedFrames) {
    VELMORA_REQUIRE_TOOLS("mutagen");
    test::TTempDir dir;
    // A fixture MP3 follows the tag, so the peer reads the tag in front of real audio, not from a
    // bare tag file.
    const TBytes audio = test::ReadFileBytes(test::FixturePath("plain.mp3"));
    ASSERT_FALSE(audio.empty());
    const std::u16string longTitle = u"A title long enough to be worth compressing, compressing, compressing";
    for (uint8_t version : {3, 4}) {
        SCOPED_TRACE(int(version));
        TID3v2Frames frames;
        frames.MajorVersion = version;
        TID3v2Frame& title = *frames.AddFrameEx("TIT2");
        title.SetData(TextData(teUnicode, {longTitle}));
        // The long, repetitive UTF-16 title is compressed before writing; mutagen has to inflate
        // it to get the title back.
        ASSERT_TRUE(title.Compress());
        frames.AddFrameEx("TALB")->SetData(TextData(teANSI, {u"Plain album"}));
        if (version == 4) {
            // Latin-1 FF E0 is a false sync: unsynchronisation must stuff it.
            TID3v2Frame& artist = *frames.AddFrameEx("TPE1");
            artist.SetData(TextData(teANSI, {u"\u00FF\u00E0 artist"}));
            artist.ApplyUnsynchronisation();
            // Plain data is 1 encoding byte, the 9 Latin-1 bytes of the text and a 1-byte
            // terminator, 11 in all; the FF E0 pair gets one stuffed zero, giving 12.
            EXPECT_EQ(artist.Data().size(), 12u);
            TID3v2Frame& user = *frames.AddFrameEx("TXXX");
            user.SetData(TextData(teANSI, {u"DESC", u"\u00FF\u00FF value"}));
            // The TXXX frame carries both a data length indicator and unsynchronised data whose FF
            // FF pair also needs stuffing, so the peer has to handle both on one frame.
            user.DataLengthIndicator = true;
            user.ApplyUnsynchronisation();
        }
        TMemoryStream frameBytes;
        // WriteAllFrames writes only the frame list; WrapInTag puts the tag header in front of it,
        // and the audio is appended after that.
        ASSERT_TRUE(frames.WriteAllFrames(frameBytes));
        const std::string path = dir.File("ours" + std::to_string(version) + ".mp3");
        test::WriteFileBytes(path, test::Concat({test::WrapInTag(version, 0, frameBytes.Bytes()), audio}));

        // PeerTags has the peer library read the file back into key/value strings; Ok is false and
        // Error holds the reason when that fails.
        test::TPeerTags peer = test::PeerTags(path);
        ASSERT_TRUE(peer.Ok) << peer.Error;
        EXPECT_EQ(peer.Get("id3v2.version"), "2." + std::to_string(version) + ".0");
        // The peer returns text as UTF-8, so the expected title is the UTF-16 source converted;
        // equality shows the peer inflated our compressed data.
        EXPECT_EQ(peer.Get("id3v2.TIT2"), Utf16ToUtf8(longTitle));
        EXPECT_EQ(peer.Get("id3v2.TALB"), "Plain album");
        if (version == 4) {
            // Both characters coming back show that the peer removed the zero stuffed after FF in
            // each frame.
            EXPECT_EQ(peer.Get("id3v2.TPE1"), "\u00FF\u00E0 artist");
            EXPECT_EQ(peer.Get("id3v2.TXXX:DESC"), "\u00FF\u00FF value");
        }
    }
}

}  // namespace
}  // namespace velmora
