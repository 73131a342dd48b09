// Chapters against mutagen: we read the chapters it writes, and it reads the
// chapters we write, in versions 2.3 and 2.4.
#include <gtest/gtest.h>

#include "tags/id3v2/ID3v2Tag.h"
#include "tags/id3v2/chapters/FrameCHAP.h"
#include "tags/id3v2/chapters/FrameCTOC.h"
#include "tests/id3v2chapters/ChapterTestSupport.h"
#include "tests/support/TestSupport.h"

namespace velmora {
namespace {

using test::FrameAs;
using test::TBytes;

// The Python script takes the file path and the major version as arguments; it builds two tables
// ("toc" listing ch0 and ch1, "part" listing ch1) and two chapters, with sub-frames in LATIN1,
// UTF-8 and UTF-16 plus a 200-byte picture whose bytes run 0 to 199.
const char* const kMutagenWriter = R"(
import sys
from mutagen.id3 import ID3, CHAP, CTOC, TIT2, TIT3, WXXX, APIC, CTOCFlags, Encoding
path, version = sys.argv[1], int(sys.argv[2])
t = ID3()
t.add(CTOC(element_id="toc", flags=CTOCFlags.TOP_LEVEL | CTOCFlags.ORDERED, child_element_ids=["ch0", "ch1"],
           sub_frames=[TIT2(encoding=Encoding.UTF16, text=["Contents"])]))
t.add(CTOC(element_id="part", flags=0, child_element_ids=["ch1"]))
t.add(CHAP(element_id="ch0", start_time=0, end_time=1500, start_offset=0xFFFFFFFF, end_offset=0xFFFFFFFF,
           sub_frames=[TIT2(encoding=Encoding.LATIN1, text=["Intro"]), TIT3(encoding=Encoding.UTF8, text=["Sub"]),
                       WXXX(encoding=Encoding.LATIN1, desc="link", url="https://example.org/ch0")]))
t.add(CHAP(element_id="ch1", start_time=1500, end_time=3000, start_offset=417, end_offset=12000,
           sub_frames=[TIT2(encoding=Encoding.UTF16, text=["\u00dcn\u00efc\u00f8d\u00e9"]),
                       APIC(encoding=Encoding.LATIN1, mime="image/png", type=3, desc="ch", data=bytes(range(200)))]))
t.save(path, v2_version=version)
)";

// Every chapter and table as mutagen reads it, one line each, sub-frames
// indented; sorted, so the order of frames does not matter.
const char* const kMutagenReader = R"(
import sys
from mutagen.id3 import ID3
def sub(s):
    if s.FrameID == "APIC":
        return f"APIC {s.mime} {int(s.type)} {s.desc} {len(s.data)}"
    if s.FrameID == "WXXX":
        return f"WXXX {s.desc} {s.url}"
    return f"{s.FrameID} {'|'.join(s.text)}"
t = ID3(sys.argv[1])
lines = [f"version {t.version[1]}"]
for f in t.getall("CTOC"):
    head = f"CTOC {f.element_id} {int(f.flags)} {','.join(f.child_element_ids)}"
    lines += [head] + [f"{head} > {sub(s)}" for s in f.sub_frames.values()]
for f in t.getall("CHAP"):
    head = f"CHAP {f.element_id} {f.start_time} {f.end_time} {f.start_offset} {f.end_offset}"
    lines += [head] + [f"{head} > {sub(s)}" for s in f.sub_frames.values()]
sys.stdout.buffer.write("\n".join(sorted(lines)).encode("utf-8"))
)";

// Loads the frames of the tag at the start of a file.
void LoadTagFrames(const std::string& path, TID3v2Frames& frames) {
    // The load must return 0; any other value fails the expectation with the message shown, but
    // the test goes on with whatever frames were read.
    EXPECT_EQ(test::LoadFileTagFrames(test::ReadFileBytes(path), frames), 0) << "no header flags expected";
}

// Scans the frames in order and returns the first CTOC whose ElementID matches; frames of other
// classes give nullptr from FrameAs and are skipped, and nullptr comes back when none matches.
const TID3v2FrameCTOC* FindTable(const TID3v2Frames& frames, const std::u16string& elementID) {
    for (int i = 0; i < frames.FrameCount(); ++i)
        if (auto* toc = FrameAs<TID3v2FrameCTOC>(frames, i); toc && toc->ElementID == elementID) return toc;
    return nullptr;
}

// FrameExists gives the index of the sub-frame with that ID and Frame turns the index into a
// pointer; as in SubFrameText, a missing ID is expected to come back as nullptr, which the callers
// check before use.
const TID3v2Frame* SubFrame(const TID3v2FrameWithSubFrames& frame, const char* id) {
    return frame.SubFrames.Frame(frame.SubFrames.FrameExists(id));
}

// Each pass copies the untagged-or-not fixture to its own file and has mutagen write the tag into
// it, so the 2.3 and 2.4 cases never share a file.
TEST(ID3v2ChapterPeers, ChaptersWrittenByMutagenAreRead) {
    VELMORA_REQUIRE_TOOLS("mutagen");
    test::TTempDir dir;
    // SCOPED_TRACE prints the version beside any failure, so a mismatch shows which of the two tag
    // versions broke.
    for (int version : {3, 4}) {
        SCOPED_TRACE(version);
        const std::string path = dir.CopyFixture("plain.mp3", "v" + std::to_string(version) + ".mp3");
        const test::TCommandResult run =
            test::RunCommand({"/usr/bin/python3", "-c", kMutagenWriter, path, std::to_string(version)});
        ASSERT_EQ(run.Exit, 0) << run.Stderr;
        TID3v2Frames frames;
        LoadTagFrames(path, frames);
        // The major version read from the header must be the one passed to mutagen, so each loop
        // pass really tests 2.3 and then 2.4.
        ASSERT_EQ(frames.MajorVersion, version);

        const TID3v2FrameCTOC* toc = FindTable(frames, u"toc");
        ASSERT_NE(toc, nullptr);
        EXPECT_TRUE(toc->TopLevelBit());
        EXPECT_TRUE(toc->OrderedBit());
        EXPECT_EQ(toc->ChildElementIDs, (std::vector<std::u16string>{u"ch0", u"ch1"}));
        // mutagen wrote this title in UTF-16, so this also checks decoding with a byte order mark.
        EXPECT_EQ(test::SubFrameText(*toc, "TIT2"), u"Contents");
        const TID3v2FrameCTOC* part = FindTable(frames, u"part");
        ASSERT_NE(part, nullptr);
        // The "part" table was written with flags=0, so neither the top-level nor the ordered bit
        // may be set and it has no sub-frames.
        EXPECT_EQ(part->CTOCFlags, 0);
        EXPECT_EQ(part->ChildElementIDs, std::vector<std::u16string>{u"ch1"});
        EXPECT_EQ(part->SubFrames.FrameCount(), 0);

        const auto* ch0 = FrameAs<TID3v2FrameCHAP>(frames, frames.FindChapterElementID(u"ch0"));
        ASSERT_NE(ch0, nullptr);
        EXPECT_EQ(ch0->StartTime, 0u);
        EXPECT_EQ(ch0->EndTime, 1500u);
        EXPECT_EQ(ch0->StartOffset, 0xFFFFFFFFu);
        EXPECT_EQ(ch0->EndOffset, 0xFFFFFFFFu);
        // Exactly the three sub-frames mutagen wrote: TIT2, TIT3 and WXXX.
        EXPECT_EQ(ch0->SubFrames.FrameCount(), 3);
        EXPECT_EQ(test::SubFrameText(*ch0, "TIT2"), u"Intro");
        EXPECT_EQ(test::SubFrameText(*ch0, "TIT3"), u"Sub");
        const TID3v2Frame* link = SubFrame(*ch0, "WXXX");
        ASSERT_NE(link, nullptr);
        // TextFields reads the encoding byte, the null-terminated description and then the URL as
        // one more field, giving two fields for a WXXX frame.
        EXPECT_EQ(test::TextFields(link->Data()), (std::vector<std::u16string>{u"link", u"https://example.org/ch0"}));

        const auto* ch1 = FrameAs<TID3v2FrameCHAP>(frames, frames.FindChapterElementID(u"ch1"));
        ASSERT_NE(ch1, nullptr);
        EXPECT_EQ(ch1->StartTime, 1500u);
        EXPECT_EQ(ch1->EndTime, 3000u);
        EXPECT_EQ(ch1->StartOffset, 417u);
        EXPECT_EQ(ch1->EndOffset, 12000u);
        // The non-ASCII title was written by mutagen in UTF-16, so it must survive the decode
        // unchanged.
        EXPECT_EQ(test::SubFrameText(*ch1, "TIT2"), u"\u00DCn\u00EFc\u00F8d\u00E9");
        const TID3v2Frame* picture = SubFrame(*ch1, "APIC");
        ASSERT_NE(picture, nullptr);
        const TBytes& apic = picture->Data();
        // The expected head is 15 bytes: encoding byte 0, "image/png" (9), its terminator, picture
        // type 3, "ch" and its terminator (1+9+1+1+2+1); the literal is split after \x03 because
        // 'c' is a hex digit and would otherwise join the escape.
        const TBytes head = test::Bytes(std::string("\0image/png\0\x03" "ch\0", 15));
        // The data is the 15-byte head followed by the 200 picture bytes, 215 in all.
        ASSERT_EQ(apic.size(), head.size() + 200);
        EXPECT_TRUE(std::equal(head.begin(), head.end(), apic.begin()));
        // bytes(range(200)) ends with 199, so the last byte shows the picture data was not cut
        // short.
        EXPECT_EQ(apic.back(), 199);
    }
}

TEST(ID3v2ChapterPeers, MutagenReadsTheChaptersWeWrite) {
    VELMORA_REQUIRE_TOOLS("mutagen");
    test::TTempDir dir;
    const TBytes audio = test::ReadFileBytes(test::FixturePath("plain.mp3"));
    ASSERT_FALSE(audio.empty());
    // The version is uint8_t to match MajorVersion; SCOPED_TRACE gets int(version) so it prints as
    // a number and not as a character.
    for (uint8_t version : {3, 4}) {
        SCOPED_TRACE(int(version));
        TID3v2Frames frames;
        frames.MajorVersion = version;
        auto& toc = *dynamic_cast<TID3v2FrameCTOC*>(frames.AddFrameEx("CTOC"));
        toc.ElementID = u"toc";
        // Both flag bits set; mutagen reports this table's flags as 3, top-level and ordered
        // together.
        toc.SetFlagBits(true, true);
        toc.AddChapter(u"ch0");
        toc.AddChapter(u"ch1");
        // The table title is written as ANSI, which mutagen still reads back as plain "Contents".
        toc.SubFrames.AddFrameEx("TIT2")->SetData(test::TextData(u"Contents", teANSI));
        auto& part = *dynamic_cast<TID3v2FrameCTOC*>(frames.AddFrameEx("CTOC"));
        part.ElementID = u"part";
        // Only the second bit is set here, and mutagen reports this table's flags as 1.
        part.SetFlagBits(false, true);
        part.AddChapter(u"ch1");

        // No offsets are given, so both default to 0xFFFFFFFF, which mutagen prints as 4294967295
        // in ch0Head.
        TID3v2FrameCHAP& ch0 = test::AddChapterFrame(frames, u"ch0", 0, 1500);
        ch0.SubFrames.AddFrameEx("TIT2")->SetData(test::TextData(u"Intro"));
        ch0.SubFrames.AddFrameEx("TIT3")->SetData(test::TextData(u"Sub", teUnicode));
        ch0.SubFrames.AddFrameEx("WXXX")->SetData(test::UserURLData(u"link", "https://example.org/ch0"));
        TID3v2FrameCHAP& ch1 = test::AddChapterFrame(frames, u"ch1", 1500, 3000, 417, 12000);
        // The title adds two CJK characters to the accented letters and is written as teUnicode,
        // so a wider range of characters must round-trip.
        ch1.SubFrames.AddFrameEx("TIT2")->SetData(
            test::TextData(u"\u00DCn\u00EFc\u00F8d\u00E9 \u65E5\u672C", teUnicode));
        // PictureData writes a UTF-8 header with "image/png", type 3, description "ch" and 200
        // data bytes, which mutagen reports as "APIC image/png 3 ch 200".
        ch1.SubFrames.AddFrameEx("APIC")->SetData(test::PictureData("image/png", 3, u"ch", 200));

        const std::string path = dir.File("ours" + std::to_string(version) + ".mp3");
        // The frames' data is built before WriteFrames serialises them; a false result stops this
        // case before any file is written.
        ASSERT_TRUE(frames.SetAllFrameDataStreams());
        // The file is the frames wrapped in a tag of this version with header flags 0, followed by
        // the fixture's bytes.
        test::WriteFileBytes(path, test::Concat({test::WrapInTag(version, 0, test::WriteFrames(frames)), audio}));

        const test::TCommandResult run = test::RunCommand({"/usr/bin/python3", "-c", kMutagenReader, path});
        ASSERT_EQ(run.Exit, 0) << run.Stderr;
        const std::string ch0Head = "CHAP ch0 0 1500 4294967295 4294967295";
        const std::string ch1Head = "CHAP ch1 1500 3000 417 12000";
        const std::string tocHead = "CTOC toc 3 ch0,ch1";
        // The reader sorts its lines, so CHAP lines come before CTOC lines and those before
        // "version", and within a chapter " > APIC" sorts before " > TIT2"; the frame order in our
        // tag does not affect the result.
        EXPECT_EQ(run.Stdout, ch0Head + "\n" +                                           //
                                  ch0Head + " > TIT2 Intro\n" +                           //
                                  ch0Head + " > TIT3 Sub\n" +                             //
                                  ch0Head + " > WXXX link https://example.org/ch0\n" +    //
                                  ch1Head + "\n" +                                        //
                                  ch1Head + " > APIC image/png 3 ch 200\n" +              //
                                  ch1Head + " > TIT2 \u00DCn\u00EFc\u00F8d\u00E9 \u65E5\u672C\n" +  //
                                  "CTOC part 1 ch1\n" +                                   //
                                  tocHead + "\n" +                                        //
                                  tocHead + " > TIT2 Contents\n" +                        //
                                  "version " + std::to_string(version));
    }
}

// Through the tag object: chapters loaded from mutagen's file, edited and
// saved, kept or converted to 2.4, read back by mutagen; the audio is untouched.
TEST(ID3v2ChapterPeers, TagObjectSavesEditedChapters) {
    // ffmpeg is needed as well, for the audio checksum taken before and after the save.
    VELMORA_REQUIRE_TOOLS("mutagen", "ffmpeg");
    test::TTempDir dir;
    for (TID3v2SaveVersion writeVersion : {sfid3v2NoChange, sfid3v24}) {
        SCOPED_TRACE(int(writeVersion));
        const std::string path = dir.CopyFixture("plain.mp3", "tag" + std::to_string(int(writeVersion)) + ".mp3");
        const std::string audio = test::AudioMd5(path);
        ASSERT_FALSE(audio.empty());
        // mutagen always writes 2.3 here, so sfid3v2NoChange must keep version 3 and sfid3v24 must
        // convert to 4, as the last expected line checks.
        const test::TCommandResult made = test::RunCommand({"/usr/bin/python3", "-c", kMutagenWriter, path, "3"});
        ASSERT_EQ(made.Exit, 0) << made.Stderr;

        TID3v2Tag tag;
        ASSERT_EQ(tag.LoadFromFile(path), id3v2result::kSuccess);
        auto* ch0 = FrameAs<TID3v2FrameCHAP>(tag, tag.FindChapterElementID(u"ch0"));
        ASSERT_NE(ch0, nullptr);
        // Shortening ch0 to 1400 and dropping its TIT3 are the two edits that must show up in
        // mutagen's output.
        ch0->EndTime = 1400;
        ch0->SubFrames.DeleteFrame("TIT3");
        // The new chapter uses the default offsets, so mutagen prints 4294967295 for both.
        TID3v2FrameCHAP& ch2 = test::AddChapterFrame(tag, u"ch2", 3000, 4000);
        ch2.SubFrames.AddFrameEx("TIT2")->SetData(test::TextData(u"Outro"));
        // FindTable returns a const pointer; the cast lets the test edit the table the tag holds.
        auto* toc = const_cast<TID3v2FrameCTOC*>(FindTable(tag, u"toc"));
        ASSERT_NE(toc, nullptr);
        // Appending ch2 to the table makes its child list ch0,ch1,ch2, as tocHead expects.
        ASSERT_TRUE(toc->AddChapter(u"ch2"));
        tag.WriteVersion = writeVersion;
        ASSERT_TRUE(tag.SetAllFrameDataStreams());
        ASSERT_EQ(tag.SaveToFile(path), id3v2result::kSuccess);
        // The audio checksum must be unchanged: only the tag may change.
        EXPECT_EQ(test::AudioMd5(path), audio);

        // mutagen forgives 2.3 sizes inside a 2.4 tag; the sub-frames must be in the version written.
        TID3v2Tag back;
        ASSERT_EQ(back.LoadFromFile(path), id3v2result::kSuccess);
        const auto* ch1 = FrameAs<TID3v2FrameCHAP>(back, back.FindChapterElementID(u"ch1"));
        ASSERT_NE(ch1, nullptr);
        // The APIC data is 215 bytes, above 127, so a 2.3 plain size and a 2.4 syncsafe size
        // differ in their bytes; reading back exactly 215 shows the sub-frame sizes match the
        // version written.
        EXPECT_EQ(ch1->SubFrames.GetBytes(ch1->SubFrames.FrameExists("APIC")).size(), 15u + 200u);

        const test::TCommandResult run = test::RunCommand({"/usr/bin/python3", "-c", kMutagenReader, path});
        ASSERT_EQ(run.Exit, 0) << run.Stderr;
        const std::string ch0Head = "CHAP ch0 0 1400 4294967295 4294967295";
        // ch1 was not edited, so its line is the same as mutagen first wrote it.
        const std::string ch1Head = "CHAP ch1 1500 3000 417 12000";
        const std::string ch2Head = "CHAP ch2 3000 4000 4294967295 4294967295";
        const std::string tocHead = "CTOC toc 3 ch0,ch1,ch2";
        EXPECT_EQ(run.Stdout, ch0Head + "\n" +                                         //
                                  ch0Head + " > TIT2 Intro\n" +                         //
                                  ch0Head + " > WXXX link https://example.org/ch0\n" +  //
                                  ch1Head + "\n" +                                      //
                                  ch1Head + " > APIC image/png 3 ch 200\n" +            //
                                  ch1Head + " > TIT2 \u00DCn\u00EFc\u00F8d\u00E9\n" +      //
                                  ch2Head + "\n" +                                      //
                                  ch2Head + " > TIT2 Outro\n" +                         //
                                  "CTOC part 0 ch1\n" +                                 //
                                  tocHead + "\n" +                                      //
                                  tocHead + " > TIT2 Contents\n" +                      //
                                  "version " + (writeVersion == sfid3v24 ? "4" : "3"));
    }
}

}  // namespace
}  // namespace velmora
