// The container's ID3v2 steps: deep deletion, the frames dropped before a
// natural save, size, copying, streams and the play time order.
#include <gtest/gtest.h>

#include <optional>

#include "tags/core/ScopedFormatBindings.h"
#include "tags/core/Tags.h"
#include "tags/id3v2/ID3v2Tag.h"
#include "tags/id3v2/ID3v2Binding.h"
#include "tests/core/FakeBinding.h"
#include "tests/support/TestSupport.h"

namespace velmora {
namespace {

using test::TTempDir;

TEST(ID3v2Binding, DeletingItemsDeletesTheirFrames) {
    TTempDir dir;
    const std::string path = dir.CopyFixture("id3v24-mutagen.mp3");
    TTags tags;
    ASSERT_EQ(tags.LoadFromFile(path), 0);
    // An empty value removes the item: the call returns -1 and the TIT2 frame is gone.
    EXPECT_EQ(tags.SetText(u"TITLE", u""), -1);
    EXPECT_TRUE(tags.Delete(u"Home"));           // a WXXX item
    EXPECT_EQ(tags.Clear(u"CATALOGNUMBER"), 1);  // a TXXX item
    // The fixture holds one TIT2, one WXXX and one TXXX, so after the three removals none of those
    // IDs is left.
    EXPECT_EQ(tags.Native<TID3v2Tag>().FrameExists("TIT2"), -1);
    EXPECT_EQ(tags.Native<TID3v2Tag>().FrameExists("WXXX"), -1);
    EXPECT_EQ(tags.Native<TID3v2Tag>().FrameExists("TXXX"), -1);
    ASSERT_EQ(tags.SaveToFile(path), 0);

    TTags back;
    ASSERT_EQ(back.LoadFromFile(path), 0);
    // After saving and reloading, all three removed items are still absent while the album and
    // both chapters remain.
    for (const char16_t* name : {u"TITLE", u"Home", u"CATALOGNUMBER"}) EXPECT_EQ(back.Exists(name), -1);
    EXPECT_EQ(back.GetText(u"ALBUM"), u"Mutagen Album 2.4");
    EXPECT_EQ(back.Native<TID3v2Tag>().FrameTypeCount("CHAP"), 2);  // chapters are kept
}

// Written to another file, the tag loses the frames that describe the
// audio it came with.
TEST(ID3v2Binding, NaturalSaveDropsFramesOfTheOldAudio) {
    TTempDir dir;
    const std::string source = dir.CopyFixture("plain.mp3", "source.mp3");
    const std::string target = dir.CopyFixture("plain.mp3", "target.mp3");
    {
        TTags tags;
        ASSERT_EQ(tags.LoadFromFile(source), 0);
        tags.SetText(u"TITLE", u"Moved");
        tags.Native<TID3v2Tag>().SetText("TLEN", u"300", teANSI);
        tags.Native<TID3v2Tag>().SetSEFC(12);
        // The first save goes back into its own file with an ID3v2 tag that now holds a TLEN and a
        // SEFC frame.
        ASSERT_EQ(tags.SaveToFile(source, ttID3v2), 0);
    }
    TTags tags;
    ASSERT_EQ(tags.LoadFromFile(source), 0);
    // Saved back into their own file they stay.
    EXPECT_GE(tags.Native<TID3v2Tag>().FrameExists("TLEN"), 0);
    EXPECT_GE(tags.Native<TID3v2Tag>().FrameExists("SEFC"), 0);
    // Saving to another file is the natural save that drops the frames describing the old audio.
    ASSERT_EQ(tags.SaveToFile(target), 0);
    TTags back;
    ASSERT_EQ(back.LoadFromFile(target), 0);
    // Ordinary items such as the title move with the tag; only TLEN and SEFC are dropped.
    EXPECT_EQ(back.GetText(u"TITLE"), u"Moved");
    EXPECT_EQ(back.Native<TID3v2Tag>().FrameExists("TLEN"), -1);
    EXPECT_EQ(back.Native<TID3v2Tag>().FrameExists("SEFC"), -1);
}

TEST(ID3v2Binding, SizeCopyAndStreams) {
    const std::vector<uint8_t> file = test::ReadFileBytes(test::FixturePath("id3v23-id3lib.mp3"));
    ASSERT_GT(file.size(), 10u);
    // The tag size in the header is syncsafe, 7 bits per byte in bytes 6 to 9, and the 10-byte
    // header is added; bytes 00 00 02 01, for example, give 2*128+1 = 257 and a tagSize of 267.
    const int64_t tagSize = 10 + ((file[6] << 21) | (file[7] << 14) | (file[8] << 7) | file[9]);

    TTags tags;
    ASSERT_EQ(tags.LoadFromMemory(file.data(), static_cast<int64_t>(file.size())), 0);
    // GetSize counts the whole tag, header included.
    EXPECT_EQ(tags.GetSize(), tagSize);
    EXPECT_EQ(tags.GetText(u"TITLE"), u"Id3lib Title");

    TTags copy;
    // The copy must carry the loaded state and every frame, not only the mapped items.
    ASSERT_TRUE(copy.Assign(tags, true));
    EXPECT_TRUE(copy.Native<TID3v2Tag>().Loaded);
    EXPECT_EQ(copy.Native<TID3v2Tag>().FrameCount(), tags.Native<TID3v2Tag>().FrameCount());
    EXPECT_EQ(copy.GetText(u"GENRE"), u"Classical");

    // The stream starts with the fixture's bytes and the new tag is written over them.
    TMemoryStream stream(file);
    copy.SetText(u"TITLE", u"Streamed");
    ASSERT_EQ(copy.SaveToStream(stream, true, ttID3v2), 0);
    TTags back;
    ASSERT_EQ(back.LoadFromStream(stream), 0);
    EXPECT_EQ(back.GetText(u"TITLE"), u"Streamed");
    // After the save the stream is the same length as the file it started from, so the tag kept
    // its old size.
    EXPECT_EQ(static_cast<int64_t>(stream.Bytes().size()), static_cast<int64_t>(file.size()));  // fits the padding
}

// WMA stands between an MPEG stream's play time and a container's.
class TWMAWithPlayTime : public testing::TFakeBinding {
public:
    // A fake WMA binding that logs its calls and reports only a play time.
    explicit TWMAWithPlayTime(testing::TCallLog& log) : TFakeBinding(ttWMA, log) {}
    std::optional<double> Attribute(const TTags&, TAudioAttribute attribute) const override {
        // Every file it is asked about gets 5 seconds, and every other attribute is left empty.
        return attribute == TAudioAttribute::PlayTime ? std::optional<double>(5) : std::nullopt;
    }
};

TEST(ID3v2Binding, PlayTimeOrder) {
    VELMORA_REQUIRE_TOOLS("mutagen");
    struct TCase {
        const char* Fixture;
        bool BeforeWMA;
    };
    testing::TCallLog log;
    TWMAWithPlayTime wma(log);
    for (const TCase& c : {TCase{"plain.mp3", true}, TCase{"plain.aiff", false}, TCase{"plain.wav", false}}) {
        SCOPED_TRACE(c.Fixture);
        const std::string path = test::FixturePath(c.Fixture);
        // The expected length is mutagen's info.length for the same file; the checks allow 1% of
        // it either way.
        const double expected = std::stod(test::PeerTags(path).Get("info.length"));
        {
            TTags tags;
            ASSERT_EQ(tags.LoadFromFile(path), 0);
            // Not rounded to whole seconds: a quarter of a second is not 0.
            EXPECT_NEAR(tags.SourceAudioAttributes.PlayTime(), expected, expected / 100);
        }
        // Only the ID3v2 binding and the fake WMA one are in use for the rest of this pass, in
        // that order.
        TScopedFormatBindings bindings({&ID3v2Binding(), &wma});
        TTags tags;
        ASSERT_EQ(tags.LoadFromFile(path), 0);
        // For the MP3 the ID3v2 binding answers first with the real length; for AIFF and WAV the
        // fake WMA binding's 5 seconds comes through instead.
        EXPECT_NEAR(tags.SourceAudioAttributes.PlayTime(), c.BeforeWMA ? expected : 5, expected / 100);
    }
}

}  // namespace
}  // namespace velmora
