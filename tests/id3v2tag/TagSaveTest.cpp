// Writing a tag in front of the audio: in place within the padding rules or
// by an atomic rewrite, version changes, removal when empty, and failures that
// must leave the file as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <dirent.h>

#include "tags/core/FileUtil.h"
#include "tags/id3v2/Unsynchronisation.h"
#include "tests/id3v2tag/TagTestSupport.h"

namespace velmora::test {
namespace {

// Lists the names in a directory, leaving out "." and "..". It returns an empty list when the
// directory cannot be opened. It is used to prove that a failed save leaves no temporary file
// behind.
std::vector<std::string> DirectoryEntries(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(path.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(dir);
    }
    return names;
}

// Gives the tag one TXXX frame whose data is exactly length bytes: encoding 0, "Filler", a
// terminator, then 'x' filler. For 2900, that makes 1 + 6 + 1 = 8 header bytes and 2892 'x'. That
// is why the peer check at 583 expects 2900 - 8.
void SetUserText(TID3v2Tag& tag, size_t length) {
    // FrameExists yields -1 when there is no TXXX frame. The null check below relies on Frame
    // returning null for that index.
    TID3v2Frame* frame = tag.Frame(tag.FrameExists("TXXX"));
    if (!frame) frame = tag.AddFrameEx("TXXX");
    TBytes data = Cat({TBytes{0}, Ascii("Filler"), TBytes{0}});
    data.resize(length, 'x');
    frame->SetData(data);
}

TEST(ID3v2TagSave, InPlaceWithinThePaddingElseRebuilt) {
    VELMORA_REQUIRE_TOOLS("ffmpeg", "mutagen");
    TTempDir dir;
    const std::string file = dir.CopyFixture("plain.mp3");
    const TBytes audio = ReadFileBytes(file);
    const std::string audioMd5 = AudioMd5(file);

    TID3v2Tag tag;
    SetText(tag, "TIT2", u"Padding rules");
    SetUserText(tag, 8000);
    // With no padding, the tag's length is exact, which makes oldLength below the tag's size
    // alone.
    tag.PaddingToWrite = 0;
    ASSERT_EQ(tag.SaveToFile(file), 0);
    // The untagged fixture counts entirely as audio, so the difference in file size is the tag's
    // length.
    const int64_t oldLength = static_cast<int64_t>(ReadFileBytes(file).size() - audio.size());

    // 100 bytes smaller: written over the old tag, 100 bytes more padding.
    const ino_t inode = Inode(file);
    // PaddingToWrite is both the padding a rebuild writes and the most padding an in-place save
    // may leave. 8000 to 7900 leaves 100 bytes of padding, which is no more than 4096, so the save
    // writes in place.
    tag.PaddingToWrite = 4096;
    SetUserText(tag, 7900);
    ASSERT_EQ(tag.SaveToFile(file), 0);
    TBytes now = ReadFileBytes(file);
    EXPECT_EQ(now.size(), audio.size() + static_cast<size_t>(oldLength));
    EXPECT_EQ(tag.PaddingSize, 100u);
    // The same inode shows that the existing file was overwritten, not replaced.
    EXPECT_EQ(Inode(file), inode);
    EXPECT_TRUE(EndsWith(now, audio));

    // 5000 bytes smaller: more padding than allowed, so the file is rebuilt.
    SetUserText(tag, 2900);
    // 7900 to 2900 would leave 5100 bytes of padding, above 4096. The file is rebuilt with exactly
    // 4096 bytes of padding and replaces the old one, so the inode changes.
    ASSERT_EQ(tag.SaveToFile(file), 0);
    now = ReadFileBytes(file);
    EXPECT_EQ(tag.PaddingSize, 4096u);
    EXPECT_EQ(now.size(), audio.size() + tag.CalculateTagSize(4096));
    EXPECT_NE(Inode(file), inode);
    EXPECT_TRUE(EndsWith(now, audio));

    // Saving again changes nothing.
    ASSERT_EQ(tag.SaveToFile(file), 0);
    // The tag now fits its 4096 bytes of padding exactly, so an in-place save rewrites identical
    // bytes.
    EXPECT_EQ(ReadFileBytes(file), now);

    TID3v2Tag reloaded;
    ASSERT_EQ(reloaded.LoadFromFile(file), 0);
    EXPECT_EQ(reloaded.Frame(reloaded.FrameExists("TXXX"))->Data().size(), 2900u);
    EXPECT_EQ(AudioMd5(file), audioMd5);
    TPeerTags peer = PeerTags(file);
    EXPECT_EQ(peer.Get("id3v2.TIT2"), "Padding rules");
    EXPECT_EQ(peer.Get("id3v2.TXXX:Filler").size(), 2900u - 8);
}

// What a save patches is the tag the file holds when it is saved: one that
// changed since the load (rewritten by another tagger with less or more
// padding, or stripped) is never taken for the bytes read at the load.
TEST(ID3v2TagSave, AFileChangedSinceTheLoadIsSavedAsItIsNow) {
    VELMORA_REQUIRE_TOOLS("ffmpeg");
    TTempDir dir;
    const std::string plain = dir.CopyFixture("plain.mp3");
    const TBytes audio = ReadFileBytes(plain);
    const std::string audioMd5 = AudioMd5(plain);
    const TBytes otherFrames = Cat({TextFrame("TIT2", "Changed elsewhere"), TextFrame("TALB", "Album")});
    struct TCase {
        const char* Name;
        bool Changed;
        TBytes TagNow;  // what the file's tag is when it is saved
    };
    const TCase cases[] = {
        {"unchanged", false, {}},
        {"less padding", true, Tag(3, 0, otherFrames, 10)},
        {"more padding", true, Tag(3, 0, otherFrames, 3000)},
        {"stripped", true, {}},
    };
    // Each case works on its own copy, so one case's rewrite cannot affect the next.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string file = dir.CopyFixture("plain.mp3", std::string("changed-") + c.Name + ".mp3");
        TID3v2Tag writer;
        SetText(writer, "TIT2", u"Before");
        SetText(writer, "TPE1", u"Artist");
        writer.PaddingToWrite = 1024;
        ASSERT_EQ(writer.SaveToFile(file), 0);

        TID3v2Tag loaded;
        ASSERT_EQ(loaded.LoadFromFile(file), 0);
        const TBytes asLoaded = ReadFileBytes(file);
        const ino_t inode = Inode(file);
        // The "stripped" case has an empty TagNow, so the file becomes the bare audio.
        if (c.Changed) WriteFileBytes(file, Cat({c.TagNow, audio}));
        SetText(loaded, "TIT2", u"After");
        ASSERT_EQ(loaded.SaveToFile(file), 0);

        const TBytes saved = ReadFileBytes(file);
        TID3v2Tag reloaded;
        ASSERT_EQ(reloaded.LoadFromFile(file), 0);
        EXPECT_EQ(FrameText(reloaded, "TIT2"), "After");
        EXPECT_EQ(FrameText(reloaded, "TPE1"), "Artist");
        // The other tagger's TALB must not survive. The save writes the loaded frames, not a merge
        // with what the file holds now.
        EXPECT_EQ(reloaded.FrameExists("TALB"), -1);
        // The tag is followed by the audio, all of it and nothing else.
        EXPECT_EQ(saved.size(), static_cast<size_t>(reloaded.TotalSize()) + audio.size());
        EXPECT_TRUE(EndsWith(saved, audio));
        EXPECT_EQ(AudioMd5(file), audioMd5);
        if (!c.Changed) {
            // Patched in place, the same length as loaded.
            EXPECT_EQ(Inode(file), inode);
            EXPECT_EQ(saved.size(), asLoaded.size());
        }
    }
}

TEST(ID3v2TagSave, VersionWrittenAndSizeLimit) {
    const TBytes audio = MpegAudio();
    // A 2.2 tag is written as 2.3.
    TID3v2Tag tag;
    // The TT2 frame's size of 4 is the encoding byte plus "Old".
    ASSERT_EQ(LoadBytes(tag, Cat({Tag(2, 0, Cat({Ascii("TT2"), TBytes{0, 0, 4, 0}, Ascii("Old")})), audio})), 0);
    int result = -1;
    // The target file holds a different 2.2 tag. The result's byte 3, the major version, must be
    // 3.
    TBytes saved = SaveBytes(tag, Cat({Tag(2, 0, TBytes(20, 0)), audio}), &result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(saved[3], 3);
    EXPECT_TRUE(EndsWith(saved, audio));
    TID3v2Tag reloaded;
    ASSERT_EQ(LoadBytes(reloaded, saved), 0);
    EXPECT_EQ(FrameText(reloaded, "TIT2"), "Old");

    // WriteVersion forces 2.4; its frame sizes are syncsafe.
    TBytes big(300, 'b');
    big[0] = 0;
    reloaded.AddFrameEx("TPE1")->SetData(big);
    reloaded.WriteVersion = sfid3v24;
    saved = SaveBytes(reloaded, saved, &result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(saved[3], 4);
    ASSERT_EQ(LoadBytes(tag, saved), 0);
    EXPECT_EQ(tag.MajorVersion, 4);
    EXPECT_EQ(tag.Frame(tag.FrameExists("TPE1"))->Data(), big);
    EXPECT_FALSE(tag.Error());

    // A syncsafe size cannot state more than 0x0FFFFFFF: refused, nothing written.
    TMemoryStream stream;
    // 0x0FFFFFFF bytes of padding alone fill the largest syncsafe size, so the tag cannot be
    // stated. It is refused before any byte reaches the stream.
    EXPECT_EQ(tag.SaveTagToStream(stream, 0x0FFFFFFF), id3v2result::kWriteError);
    EXPECT_EQ(stream.GetSize(), 0);
    EXPECT_EQ(tag.SaveTagToStream(stream, 10), 0);
    EXPECT_EQ(static_cast<uint64_t>(stream.GetSize()), tag.CalculateTagSize(10));
}

TEST(ID3v2TagSave, UnsynchronisedTagIsUnsynchronisedAsAWhole) {
    // FF E0 would be a false sync and FF 00 must be stuffed to survive undoing. The final FF meets
    // whatever byte follows it in the tag.
    TBytes data{0, 'a', 0xFF, 0xE0, 'b', 0xFF, 0x00, 'c', 0xFF};  // ends in 0xFF
    TID3v2Tag tag;
    tag.AddFrameEx("TXXX")->SetData(data);
    tag.Unsynchronised = true;
    int result = -1;
    const TBytes saved = SaveBytes(tag, MpegAudio(), &result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(saved[5] & 0x80, 0x80);
    // No false sync anywhere in the tag, padding included.
    const size_t tagLength = static_cast<size_t>(tag.Size);
    for (size_t i = 10; i + 1 < tagLength; ++i)
        EXPECT_FALSE(saved[i] == 0xFF && (saved[i + 1] >= 0xE0)) << i;
    TID3v2Tag reloaded;
    ASSERT_EQ(LoadBytes(reloaded, saved), 0);
    EXPECT_TRUE(reloaded.WasUnsynchronised());
    ASSERT_EQ(reloaded.FrameCount(), 1);
    EXPECT_EQ(reloaded.Frame(0)->Data(), data);
}

TEST(ID3v2TagSave, NoFramesEmptyFramesAndMissingFiles) {
    TTempDir dir;
    const TBytes audio = MpegAudio();
    const std::string file = dir.File("a.mp3");
    const TBytes tagged = Cat({Tag(3, 0, TextFrame("TIT2", "Gone"), 100), audio});
    WriteFileBytes(file, tagged);

    TID3v2Tag tag;
    // A tag with no frames writes nothing and leaves the file's existing tag in place.
    EXPECT_EQ(tag.SaveToFile(file), id3v2result::kNothingToSave);
    EXPECT_EQ(ReadFileBytes(file), tagged);

    // Frames without data: the tag goes.
    tag.AddFrameEx("TIT2");
    EXPECT_EQ(tag.SaveToFile(file), 0);
    EXPECT_EQ(ReadFileBytes(file), audio);
    EXPECT_EQ(ID3v2RemoveFromFile(file, false), id3v2result::kNothingToSave);
    int result = -1;
    EXPECT_EQ(SaveBytes(tag, tagged, &result), audio);
    EXPECT_EQ(result, 0);

    // A missing file is created holding the tag.
    SetText(tag, "TIT2", u"New file");
    const std::string created = dir.File("new.mp3");
    ASSERT_EQ(tag.SaveToFile(created), 0);
    TID3v2Tag reloaded;
    ASSERT_EQ(reloaded.LoadFromFile(created), 0);
    EXPECT_EQ(FrameText(reloaded, "TIT2"), "New file");
    EXPECT_EQ(reloaded.LoadFromFile(dir.File("none.mp3")), id3v2result::kCannotOpen);
    EXPECT_EQ(ID3v2RemoveFromFile(dir.File("none.mp3"), false), id3v2result::kCannotOpen);
}

TEST(ID3v2TagSave, FooterGoesWithTheTag) {
    const TBytes audio = MpegAudio();
    const TBytes body = TextFrame("TIT2", "Footed", 4);
    // The footer is the first 10 bytes of a tag header with "ID3" replaced by "3DI".
    TBytes footer = Tag(4, 0x10, body, 40);
    footer.resize(10);
    footer[0] = '3', footer[1] = 'D', footer[2] = 'I';
    const TBytes file = Cat({Tag(4, 0x10, body, 40), footer, audio});

    TID3v2Tag tag;
    ASSERT_EQ(LoadBytes(tag, file), 0);
    int result = -1;
    // In place: the footer's 10 bytes become padding.
    TBytes saved = SaveBytes(tag, file, &result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(saved.size(), file.size());
    // The save stays in place: 40 bytes of padding plus the footer's 10 give 50, so the file
    // length is unchanged.
    EXPECT_EQ(tag.PaddingSize, 50u);
    EXPECT_TRUE(EndsWith(saved, audio));
    // Rebuilt with a larger tag.
    SetUserText(tag, 500);
    // 500 bytes of user text exceed the 50 bytes available, so the tag is rebuilt with 4096 bytes
    // of padding.
    saved = SaveBytes(tag, file, &result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(saved.size(), tag.CalculateTagSize(4096) + audio.size());
    EXPECT_TRUE(EndsWith(saved, audio));
    // Removed.
    TMemoryStream stream(file);
    // Removal drops the footer along with the tag, leaving only the audio.
    ASSERT_EQ(ID3v2RemoveFromStream(stream), 0);
    EXPECT_EQ(stream.Bytes(), audio);
}

TEST(ID3v2TagSave, ModificationTimeKeptWhenAsked) {
    TTempDir dir;
    const std::string file = dir.File("dated.mp3");
    WriteFileBytes(file, Cat({Tag(3, 0, TextFrame("TIT2", "Dated"), 300), MpegAudio()}));
    const int64_t past = int64_t(1000000000) * 1000000000;
    TID3v2Tag tag;
    tag.PreserveFileDateTime = true;
    SetText(tag, "TIT2", u"In place");
    // With 0 the tag fits in the 300 bytes of padding and is written in place. 6000 bytes of user
    // text force a rebuild, so both save paths are checked.
    for (size_t userText : {0, 6000}) {  // in place, then rebuilt
        SCOPED_TRACE(userText);
        if (userText) SetUserText(tag, userText);
        SetModificationTime(file, past);
        ASSERT_EQ(tag.SaveToFile(file), 0);
        EXPECT_EQ(ModificationTime(file), past);
    }
    SetModificationTime(file, past);
    ASSERT_EQ(ID3v2RemoveFromFile(file, true), 0);
    EXPECT_EQ(ModificationTime(file), past);
    // With the flag off, the same save leaves a different time, so the check above shows the flag
    // has an effect.
    tag.PreserveFileDateTime = false;
    ASSERT_EQ(tag.SaveToFile(file), 0);
    EXPECT_NE(ModificationTime(file), past);
}

// The destructor clears the callback even when an assertion ends the test early, so no later test
// sees it.
class TReadOnlyCallbackReset {
public:
    ~TReadOnlyCallbackReset() { SetReadOnlyCallback(nullptr); }
};

TEST(ID3v2TagSave, ReadOnlyFilesAreRefused) {
    TReadOnlyCallbackReset reset;
    TTempDir dir;
    const std::string file = dir.File("ro.mp3");
    const TBytes original = Cat({Tag(3, 0, TextFrame("TIT2", "Kept"), 10), MpegAudio()});
    WriteFileBytes(file, original);
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);

    TID3v2Tag tag;
    SetText(tag, "TIT2", u"Changed");
    EXPECT_EQ(tag.SaveToFile(file), id3v2result::kReadOnly);
    // 9000 bytes of user text take the rebuild path, which must be refused as well.
    SetUserText(tag, 9000);  // a rebuild
    EXPECT_EQ(tag.SaveToFile(file), id3v2result::kReadOnly);
    EXPECT_EQ(ID3v2RemoveFromFile(file, false), id3v2result::kReadOnly);
    EXPECT_EQ(ReadFileBytes(file), original);

    // Once the callback returns true for the path, the save to the read-only file goes through.
    SetReadOnlyCallback([](const std::string&) { return true; });
    EXPECT_EQ(tag.SaveToFile(file), 0);
}

TEST(ID3v2TagSave, AFailedWriteLeavesTheOriginal) {
    TTempDir dir;
    const std::string file = dir.File("keep.mp3");
    const TBytes original = Cat({Tag(3, 0, TextFrame("TIT2", "Kept"), 10), MpegAudio(40)});
    WriteFileBytes(file, original);

    TID3v2Tag tag;
    SetText(tag, "TIT2", u"Changed");
    SetUserText(tag, 3000);
    int saved = -1;
    int removed = -1;
    {
        // The rebuilt file cannot be written to its end (as on a full disk).
        test::TFileSizeLimit limit(original.size() / 2);
        saved = tag.SaveToFile(file);
        removed = ID3v2RemoveFromFile(file, false);
    }
    EXPECT_EQ(saved, id3v2result::kWriteError);
    EXPECT_EQ(removed, id3v2result::kWriteError);
    EXPECT_EQ(ReadFileBytes(file), original);
    // Only the original name remains, so both failures removed their temporary files.
    EXPECT_EQ(DirectoryEntries(dir.Path()), std::vector<std::string>{"keep.mp3"});

    // A stream that cannot be written keeps its bytes.
    TReadMemoryStream readOnly(original.data(), static_cast<int64_t>(original.size()));
    // A stream that cannot be written makes both the save and the removal return kWriteError.
    EXPECT_EQ(tag.SaveToStream(readOnly), id3v2result::kWriteError);
    EXPECT_EQ(ID3v2RemoveFromStream(readOnly), id3v2result::kWriteError);
    EXPECT_EQ(ReadFileBytes(file), original);
}

}  // namespace
}  // namespace velmora::test
