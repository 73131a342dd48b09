// Files whose audio format the library does not know are never written: an
// automatic save refuses them with a code that says so, under their own name
// and under a name that calls for another tag format.
#include <gtest/gtest.h>

#include "tags/core/FormatBinding.h"
#include "tags/core/ScopedFormatBindings.h"
#include "tags/core/Tags.h"
#include "tags/id3v1/ID3v1Binding.h"
#include "tags/id3v2/ID3v2Binding.h"
#include "tests/support/TestSupport.h"

namespace velmora {
namespace {

TEST(UnknownFormats, AutomaticSavesLeaveThemByteIdentical) {
    VELMORA_REQUIRE_TOOLS("mutagen");
    test::TTempDir dir;
    for (const char* fixture : {"format-speex.ogg", "format-opus.webm", "format-ac3.ac3", "format-apev2-only.ape"}) {
        for (const std::string& name : {std::string(fixture), std::string("renamed.mp3")}) {
            SCOPED_TRACE(std::string(fixture) + " as " + name);
            const std::string file = dir.CopyFixture(fixture, name);
            const std::vector<uint8_t> before = test::ReadFileBytes(file);
            const test::TPeerTags peerBefore = test::PeerTags(file);

            TTags tags;
            ASSERT_EQ(tags.LoadFromFile(file), 0);
            tags.SetText(u"TITLE", u"x");
            EXPECT_EQ(tags.SaveToFile(file), result::kUnknownFormat);

            const auto run = test::RunCommand({test::CliPath(), "set", file, "TITLE=x"});
            EXPECT_NE(run.Exit, 0);
            EXPECT_NE(run.Stderr.find("not an audio format this library knows"), std::string::npos) << run.Stderr;

            EXPECT_EQ(test::ReadFileBytes(file), before);
            EXPECT_EQ(test::PeerTags(file).Entries, peerBefore.Entries);
        }
    }
}

TEST(UnknownFormats, AFileWhoseOwnTagFormatIsMissingGetsNoTrailerEither) {
    // As if APEv2, the tag of WavPack files, were not built in.
    TScopedFormatBindings withoutAPEv2({&ID3v1Binding(), &ID3v2Binding()});
    test::TTempDir dir;
    const std::string file = dir.CopyFixture("format-wavpack.wv", "renamed.mp3");
    const std::vector<uint8_t> before = test::ReadFileBytes(file);
    TTags tags;
    ASSERT_EQ(tags.LoadFromFile(file), 0);
    tags.SetText(u"TITLE", u"x");
    EXPECT_EQ(tags.SaveToFile(file), result::kFormatNotSupported);
    EXPECT_EQ(test::ReadFileBytes(file), before);
    EXPECT_EQ(tags.SaveToFile(file, ttAPEv2), result::kFormatNotSupported);
    EXPECT_EQ(tags.SaveToFile(file, ttID3v1), 0);  // asked for by name, it is written
    EXPECT_NE(test::ReadFileBytes(file), before);
}

}  // namespace
}  // namespace velmora
