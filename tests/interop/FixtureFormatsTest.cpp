// Every committed fixture through the container and the CLI: the audio format
// recognised from real encoder output, and untagged files that load empty.
// Rows of formats not yet built into the library are left out until they are.
#include <gtest/gtest.h>

#include "tags/core/FormatBinding.h"
#include "tags/core/Tags.h"
#include "tests/support/TestSupport.h"

namespace velmora {
namespace {

// Ogg formats are told apart by the Ogg object, so they need it built in.
bool Recognisable(TAudioFormat format) {
    if (format == afVorbis || format == afOpus || format == afTheora) return FormatBinding(ttOpusVorbis) != nullptr;
    return true;
}

TEST(FixtureFormats, AudioFormatOfRealFiles) {
    const std::pair<const char*, TAudioFormat> cases[] = {
        {"plain.mp3", afMPEG},
        {"id3v1-lyrics3.mp3", afMPEG},
        {"apev2-id3v1.mp3", afMPEG},
        {"id3v23-mutagen.mp3", afMPEG},  // the scan starts behind the ID3v2 tag
        {"id3v24-mutagen.mp3", afMPEG},
        {"plain.wav", afWAV},
        {"info.wav", afWAV},
        {"plain.aiff", afAIFF},
        {"id3v24-mutagen.aiff", afAIFF},
        {"plain.flac", afFLAC},
        {"id3v24-prefix.flac", afFLAC},
        {"plain.m4a", afMP4},
        {"tagged.m4a", afMP4},
        {"plain.ogg", afVorbis},
        {"tagged.ogg", afVorbis},
        {"plain.opus", afOpus},
        {"tagged.opus", afOpus},
        {"flac-id3v2.flac", afFLAC},
        {"flac-ogg.oga", afOggFLAC},
        {"vorbis-picture.ogg", afVorbis},
        {"opus-picture.opus", afOpus},
        {"theora.ogv", afTheora},  // video with a Vorbis audio stream beside it
        {"mpeg-two-tags.mp3", afMPEG},  // the scan starts behind both tags
        {"mpeg-short-lame.mp3", afMPEG},
        {"damaged-size-not-syncsafe.mp3", afMPEG},
        {"format-wavpack.wv", afWavPack},
        {"format-sv8.mpc", afMusepack},
        // Streams of formats that the library does not know, whatever bytes
        // inside them look like MPEG frame syncs.
        {"format-speex.ogg", afUnknown},
        {"format-opus.webm", afUnknown},
        {"format-ac3.ac3", afUnknown},
        {"format-apev2-only.ape", afUnknown},
        {"plain.wma", afUnknown},  // ASF is recognised by its object, not by this test
        {"cover.png", afUnknown},
        {"cover.jpg", afUnknown},
    };
    for (const auto& [fixture, format] : cases) {
        if (!Recognisable(format)) continue;
        SCOPED_TRACE(fixture);
        EXPECT_EQ(AudioFormatName(GetAudioFormat(test::FixturePath(fixture))), std::string(AudioFormatName(format)));
        auto run = test::RunCommand({test::CliPath(), "format", test::FixturePath(fixture)});
        EXPECT_EQ(run.Exit, 0) << run.Stderr;
        EXPECT_EQ(run.Stdout, std::string(AudioFormatName(format)) + "\n");
    }
}

TEST(FixtureFormats, UntaggedFilesLoadWithoutItems) {
    for (const char* fixture : {"plain.mp3", "plain.wav", "plain.aiff", "plain.flac", "plain.ogg", "plain.opus",
                                "plain.m4a", "plain.wma"}) {
        SCOPED_TRACE(fixture);
        const auto before = test::ReadFileBytes(test::FixturePath(fixture));
        TTags tags;
        EXPECT_EQ(tags.LoadFromFile(test::FixturePath(fixture)), 0);
        // ffmpeg names itself in an Opus file's comments.
        EXPECT_EQ(tags.Count() - tags.TypeCount(u"ENCODER"), 0);
        EXPECT_EQ(tags.CoverArtCount(), 0);

        auto stream = TMemoryStream(before);
        TTags fromStream;
        EXPECT_EQ(fromStream.LoadFromStream(stream), 0);
        EXPECT_EQ(fromStream.Count() - fromStream.TypeCount(u"ENCODER"), 0);

        auto run = test::RunCommand({test::CliPath(), "show", test::FixturePath(fixture)});
        EXPECT_EQ(run.Exit, 0) << run.Stderr;
        EXPECT_EQ(test::ReadFileBytes(test::FixturePath(fixture)), before);  // loading never writes
    }
}

}  // namespace
}  // namespace velmora
