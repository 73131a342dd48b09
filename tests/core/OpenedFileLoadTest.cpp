// Every format reads a file the container has opened (shared by all of them,
// left anywhere by the format before) exactly as it reads the file by name.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tags/core/BlockReader.h"
#include "tags/core/FormatBinding.h"
#include "tags/core/Tags.h"
#include "tests/support/TestSupport.h"

namespace velmora {
namespace {

// The WavPack, Musepack and Monkey's Audio headers are read too.
void WithStreamHeaders(TTags& tags) {
    tags.ParseWavPackAudioAttributes = tags.ParseMusePackAudioAttributes = tags.ParseMonkeyAudioAttributes = true;
}

// A format's load may raise on a damaged file, as the container expects.
void Guarded(const std::function<void()>& load) {
    try {
        load();
    } catch (const std::exception&) {
    }
}

// What one format's load gives, after its own merge.
std::vector<std::u16string> Outcome(const TFormatBinding& binding, TTags& tags) {
    std::vector<std::u16string> seen;
    seen.push_back(binding.Loaded(tags) ? u"loaded" : u"not loaded");
    seen.push_back(u"size " + Ascii(std::to_string(binding.Loaded(tags) ? binding.Size(tags) : -1)));
    if (binding.Loaded(tags)) binding.Merge(tags);
    for (const auto& item : tags.Tags) seen.push_back(item->Name + u"=" + item->Value);
    seen.push_back(u"pictures " + Ascii(std::to_string(tags.CoverArtCount())));
    const TSourceAudioAttributes& audio = tags.SourceAudioAttributes;
    seen.push_back(u"audio " + Ascii(std::to_string(audio.PlayTime()) + " " + std::to_string(audio.SamplesPerSec()) +
                                     " " + std::to_string(audio.Channels()) + " " + std::to_string(audio.BitRate())));
    return seen;
}

TEST(OpenedFileLoad, EachFormatReadsTheSharedFileAsItReadsTheFileByName) {
    const char* fixtures[] = {"ape-wavpack.wv",    "ape-sv8.mpc",      "ape-monkey.ape",   "ape-lyrics3-id3v1.mp3",
                              "tagged.flac",       "flac-id3v2.flac",  "flac-ogg.oga",     "vorbis-picture.ogg",
                              "tagged.opus",       "mp4-mutagen.m4a",  "wav-info-bext.wav", "wav-rf64.wav",
                              "wma-mutagen.wma",   "id3v24-mutagen.mp3", "id3v1-lyrics3.mp3", "id3v24-mutagen.aiff"};
    for (const char* fixture : fixtures) {
        const std::string path = test::FixturePath(fixture);
        for (const TFormatBinding* binding : FormatBindings()) {
            TTags byName;
            WithStreamHeaders(byName);
            Guarded([&] { binding->LoadFromFile(byName, path); });
            const std::vector<std::u16string> expected = Outcome(*binding, byName);

            for (const bool atEnd : {true, false}) {
                SCOPED_TRACE(std::string(fixture) + ", format " + std::to_string(binding->Type()) +
                             (atEnd ? ", left at the end" : ", left in the middle"));
                TTags shared;
                WithStreamHeaders(shared);
                TFileStream file(path, TFileMode::Read);
                TBlockCachedStream cached(file);
                cached.SetPosition(atEnd ? cached.GetSize() : cached.GetSize() / 2);
                Guarded([&] { binding->LoadFromOpenedFile(shared, path, cached); });
                EXPECT_EQ(Outcome(*binding, shared), expected);
            }
        }
    }
}

}  // namespace
}  // namespace velmora
