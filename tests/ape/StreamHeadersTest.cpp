// The WavPack, Musepack and Monkey's Audio header readers, on the real
// fixtures against mutagen and on headers built from their layouts.
#include <gtest/gtest.h>

#include <cmath>

#include "tags/ape/attributes/MonkeysAudioHeader.h"
#include "tags/ape/attributes/MusepackHeader.h"
#include "tags/ape/attributes/WavPackHeader.h"
#include "tags/core/Tags.h"
#include "tests/ape/APEv2TestData.h"
#include "tests/support/TestSupport.h"

namespace velmora {
namespace {

using namespace apetest;

// The three attribute readers are off by default, and the tests turn all three on or off together.
void EnableHeaders(TTags& tags, bool on = true) {
    tags.ParseWavPackAudioAttributes = tags.ParseMusePackAudioAttributes = tags.ParseMonkeyAudioAttributes = on;
}

TEST(StreamHeaders, FixturesAgreeWithMutagen) {
    // The test is skipped when mutagen is not available to read the reference values.
    VELMORA_REQUIRE_TOOLS("mutagen");
    struct TCase {
        const char* name;
        uint32_t bits;  // 0: a lossy stream
    } cases[] = {{"ape-wavpack.wv", 16}, {"ape-wavpack-mono24.wv", 24}, {"ape-sv8.mpc", 0},
                 {"ape-sv7.mpc", 0},     {"ape-monkey.ape", 16}};
    for (const TCase& c : cases) {
        const std::string path = test::FixturePath(c.name);
        TTags tags;
        EnableHeaders(tags);
        ASSERT_EQ(tags.LoadFromFile(path), 0) << c.name;
        const TSourceAudioAttributes& audio = tags.SourceAudioAttributes;
        const test::TPeerTags peer = test::PeerTags(path);
        const double length = std::stod(peer.Get("info.length"));
        // The play time may differ from mutagen's length by at most 1% of that length.
        EXPECT_NEAR(audio.PlayTime(), length, length * 0.01) << c.name;
        EXPECT_EQ(std::to_string(audio.SamplesPerSec()), peer.Get("info.sample_rate")) << c.name;
        // mutagen says True for one WavPack channel.
        const std::string channels = peer.Get("info.channels") == "True" ? "1" : peer.Get("info.channels");
        EXPECT_EQ(std::to_string(audio.Channels()), channels) << c.name;
        // A lossy stream reports 0 bits per sample, as in the Musepack rows.
        EXPECT_EQ(audio.BitsPerSample(), c.bits) << c.name;
        // The sample count must match play time times sample rate to within one sample.
        EXPECT_NEAR(static_cast<double>(audio.SampleCount()), audio.PlayTime() * audio.SamplesPerSec(), 1) << c.name;
        EXPECT_GT(audio.BitRate(), 0u) << c.name;
    }
}

TEST(StreamHeaders, OnlyWhenAskedAndOnlyForTheirExtension) {
    const std::string wv = test::FixturePath("ape-wavpack.wv");
    TTags tags;
    ASSERT_EQ(tags.LoadFromFile(wv), 0);
    // The readers were not enabled, so no play time is read even from a WavPack file.
    EXPECT_EQ(tags.SourceAudioAttributes.PlayTime(), 0);

    // A WavPack file under another name is not read as one.
    test::TTempDir dir;
    const std::string renamed = dir.CopyFixture("ape-wavpack.wv", "track.ape");
    EnableHeaders(tags);
    // With the .ape extension only the Monkey's Audio reader is tried. It rejects the WavPack
    // data, so the load still succeeds but the play time stays 0.
    ASSERT_EQ(tags.LoadFromFile(renamed), 0);
    EXPECT_EQ(tags.SourceAudioAttributes.PlayTime(), 0);

    // A stream has no name: the first header that reads is taken.
    TMemoryStream stream(test::ReadFileBytes(renamed));
    // A memory stream carries no extension, so each enabled reader is tried and the WavPack one
    // reads the header, giving about 0.3 s.
    ASSERT_EQ(tags.LoadFromStream(stream), 0);
    EXPECT_NEAR(tags.SourceAudioAttributes.PlayTime(), 0.3, 0.003);
    // Clear also resets the audio attributes, so a reused TTags shows no stale play time.
    tags.Clear();
    EXPECT_EQ(tags.SourceAudioAttributes.PlayTime(), 0);
}

// A WavPack 4 block header.
TBytes WavPack4(uint32_t totalSamples, uint32_t flags) {
    TBytes out = B("wvpk");
    PutU32LE(out, 1000);
    PutU16LE(out, 0x410);
    out.push_back(0);
    out.push_back(0);
    PutU32LE(out, totalSamples);
    PutU32LE(out, 0);
    PutU32LE(out, 4410);
    PutU32LE(out, flags);
    PutU32LE(out, 0);
    return Join({out, B("\x65\x02\x08"), Audio(200)});
}

TEST(StreamHeaders, WavPack) {
    struct TCase {
        const char* what;
        TBytes file;
        uint32_t channels, rate, bits;
        double duration;
        std::string encoder;
    } cases[] = {
        {"stereo 16-bit 44.1 kHz", WavPack4(88200, 1 | (9u << 23)), 2, 44100, 16, 2.0, "lossless (high)"},
        {"mono 24-bit hybrid", WavPack4(48000, 2 | 4 | 8 | (10u << 23)), 1, 48000, 24, 1.0, "hybrid lossy (high)"},
        {"rate index 15", WavPack4(44100, 1 | (15u << 23)), 2, 44100, 16, 1.0, "lossless (high)"},
        {"length not known", WavPack4(0xFFFFFFFF, 1 | (9u << 23)), 2, 44100, 16, 0, "lossless (high)"},
    };
    for (const TCase& c : cases) {
        TMemoryStream stream(c.file);
        TWAVPackfile header;
        ASSERT_TRUE(header.LoadFromStream(stream, 0)) << c.what;
        EXPECT_EQ(header.FChannels, c.channels) << c.what;
        EXPECT_EQ(header.FSampleRate, c.rate) << c.what;
        EXPECT_EQ(header.FBits, c.bits) << c.what;
        EXPECT_DOUBLE_EQ(header.FDuration, c.duration) << c.what;
        EXPECT_EQ(header.FEncoder, c.encoder) << c.what;
        // The bit rate is positive exactly when a duration is known.
        EXPECT_EQ(header.FBitrate > 0, c.duration > 0) << c.what;
    }

    // Version 3: the RIFF header, then the WavPack 3 header in the data chunk.
    TBytes fmt;
    PutU16LE(fmt, 1);
    PutU16LE(fmt, 2);
    // The channel count (2) and the sample rate (22050) come from the RIFF fmt chunk, not from the
    // WavPack 3 header.
    PutU32LE(fmt, 22050);
    PutU32LE(fmt, 88200);
    PutU16LE(fmt, 4);
    PutU16LE(fmt, 16);
    TBytes wv3 = B("wvpk");
    PutU32LE(wv3, 20);
    PutU16LE(wv3, 3);
    PutU16LE(wv3, 0);       // bits: lossless
    PutU16LE(wv3, 0x8010);  // high mode
    PutU16LE(wv3, 0);
    // 44100 total samples at the fmt chunk's 22050 Hz give the 2.0 s checked below.
    PutU32LE(wv3, 44100);
    TBytes riff = Join({B("RIFF"), TBytes(4, 0), B("WAVEfmt "), TBytes{16, 0, 0, 0}, fmt, B("data"),
                        TBytes{0, 0, 0, 0}, wv3, Audio(100)});
    TMemoryStream stream(riff);
    TWAVPackfile header;
    ASSERT_TRUE(header.LoadFromStream(stream, 0));
    EXPECT_EQ(header.FVersion, 3);
    EXPECT_EQ(header.FChannels, 2u);
    EXPECT_EQ(header.FSampleRate, 22050u);
    EXPECT_DOUBLE_EQ(header.FDuration, 2.0);
    EXPECT_EQ(header.FEncoder, "lossless (high mode)");
}

// A Monkey's Audio header of a version before 3.98.
TBytes OldMonkey(uint16_t version, uint32_t rate, uint32_t frames, uint32_t finalBlocks) {
    TBytes out = B("MAC ");
    PutU16LE(out, version);
    PutU16LE(out, 2000);  // compression
    PutU16LE(out, 0);     // flags: 16 bits
    PutU16LE(out, 2);
    PutU32LE(out, rate);
    PutU32LE(out, 0);
    PutU32LE(out, 0);
    PutU32LE(out, frames);
    PutU32LE(out, finalBlocks);
    PutU32LE(out, 0);
    return Join({out, Audio(100)});
}

TEST(StreamHeaders, MonkeysAudio) {
    TMemoryStream stream(OldMonkey(3970, 44100, 10, 1000));
    TMonkey header;
    ASSERT_TRUE(header.LoadFromStream(stream, 0, 0));
    // The 9 complete frames (10 minus the final one) count 294912 blocks each, and the final frame
    // adds its 1000 blocks.
    EXPECT_EQ(header.FTotalSamples, 9 * 294912 + 1000);
    EXPECT_EQ(header.FVersionStr, "3.97");
    EXPECT_EQ(header.FCompressionModeStr, "Normal");
    EXPECT_EQ(header.FBits, 16u);

    // A sample rate or frame count of 0 is no header, and no division by it.
    for (const TBytes& file : {OldMonkey(3970, 0, 10, 1000), OldMonkey(3970, 44100, 0, 0)}) {
        TMemoryStream bad(file);
        EXPECT_FALSE(header.LoadFromStream(bad, 0, 0));
        EXPECT_EQ(header.FBitrate, 0u);
    }
}

TEST(StreamHeaders, Musepack) {
    // SV7 without frames: valid by its profile, but no play time and no bit rate.
    TBytes sv7 = Join({B("MP+\x07"), TBytes(4, 0), TBytes{0, 0, 0xA0, 0x40}, TBytes(15, 0), TBytes{116}, TBytes(4, 0),
                       Audio(50)});
    TMemoryStream stream(sv7);
    TMPEGplus header;
    ASSERT_TRUE(header.LoadFromStream(stream, 0, 0));
    EXPECT_EQ(header.GetProfile(), "Standard");
    EXPECT_EQ(header.GetChannelMode(), "Joint Stereo");
    EXPECT_EQ(header.FEncoder, "1.16 Beta");
    // With no frames, the duration and the bit rate are both 0 rather than the result of a
    // division by zero.
    EXPECT_EQ(header.GetDuration(), 0);
    EXPECT_EQ(header.GetBitRate(), 0u);

    // SV8: the stream header packet with 96000 samples at 48 kHz, 2 channels.
    TBytes sv8 = Join({B("MPCKSH"), TBytes{0x0B}, TBytes(4, 0), TBytes{8}, TBytes{0x85, 0xEE, 0x00}, TBytes{0},
                       TBytes{0x20}, TBytes{0x10}, Audio(100)});
    TMemoryStream stream8(sv8);
    // The same object reloads from an SV8 stream and must switch to SV8 fields. 96000 samples at
    // 48000 Hz give 2.0 s.
    ASSERT_TRUE(header.LoadFromStream(stream8, 0, 0));
    EXPECT_TRUE(header.FSV8);
    EXPECT_EQ(header.FSampleCount, 96000);
    EXPECT_EQ(header.FSampleRate, 48000u);
    EXPECT_EQ(header.FChannelCount, 2u);
    EXPECT_DOUBLE_EQ(header.GetDuration(), 2.0);
}

// Every prefix of the real files: a header cut short is invalid or partial,
// never a crash, and loading never writes.
TEST(StreamHeaders, TruncatedFilesLoadWhatIsThere) {
    for (const char* name : {"ape-wavpack.wv", "ape-sv8.mpc", "ape-sv7.mpc", "ape-monkey.ape"}) {
        const TBytes bytes = test::ReadFileBytes(test::FixturePath(name));
        // Every prefix up to 128 bytes is tried, which covers each cut inside the headers. After
        // that the step is 97 bytes, to sample larger cuts cheaply.
        for (size_t size = 0; size < bytes.size(); size += size < 128 ? 1 : 97) {
            const TBytes prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
            // The stream is read-only, so any attempt to write during the load cannot change the
            // prefix.
            TReadMemoryStream stream(prefix.data(), static_cast<int64_t>(prefix.size()));
            TTags tags;
            EnableHeaders(tags);
            // The load result is ignored, since a cut file may well fail. Only a finite,
            // non-negative play time is required.
            tags.LoadFromStream(stream);
            const double time = tags.SourceAudioAttributes.PlayTime();
            EXPECT_TRUE(std::isfinite(time) && time >= 0) << name << " at " << size;
        }
    }
}

}  // namespace
}  // namespace velmora
