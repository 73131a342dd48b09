// Real files made by ffmpeg and lame (and DSD files built from their published
// layouts), compared with the peer that reads each kind best: mutagen for MPEG
// (it honours the LAME encoder delay and padding), DSF and DFF; ffprobe for
// WAVE, RF64 and AIFF. Where the header states the sample count, it must equal
// the count of samples ffmpeg decodes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "tags/core/Tags.h"
#include "tests/attributes/AttributeTestSupport.h"
#include "tests/support/TestSupport.h"

namespace velmora {
namespace {

using namespace test;

enum class TOracle { Mutagen, Ffprobe };

struct TPeerValues {
    bool Ok = false;
    double Length = 0;
    uint32_t SampleRate = 0;
    uint32_t Channels = 0;
};

TPeerValues MutagenValues(const std::string& path) {
    TPeerTags tags = PeerTags(path);
    TPeerValues values;
    values.Ok = tags.Ok && tags.Has("info.length");
    values.Length = std::atof(tags.Get("info.length").c_str());
    values.SampleRate = static_cast<uint32_t>(std::atol(tags.Get("info.sample_rate").c_str()));
    values.Channels = static_cast<uint32_t>(std::atol(tags.Get("info.channels").c_str()));
    return values;
}

TPeerValues FfprobeValues(const std::string& path) {
    TCommandResult run = RunCommand({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                     "stream=duration,sample_rate,channels", "-of", "default=nw=1", path});
    TPeerValues values;
    std::istringstream lines(run.Stdout);
    for (std::string line; std::getline(lines, line);) {
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "duration") values.Length = std::atof(value.c_str()), values.Ok = run.Exit == 0;
        if (key == "sample_rate") values.SampleRate = static_cast<uint32_t>(std::atol(value.c_str()));
        if (key == "channels") values.Channels = static_cast<uint32_t>(std::atol(value.c_str()));
    }
    return values;
}

// Samples per channel that ffmpeg decodes (after it drops the encoder delay and padding).
int64_t DecodedSamples(const std::string& path) {
    TCommandResult run = RunCommand({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:a", "-ac", "1",
                                     "-f", "s16le", "-acodec", "pcm_s16le", "-"});
    return run.Exit == 0 ? static_cast<int64_t>(run.Stdout.size() / 2) : -1;
}

// What the ID3v2 object will know when it calls the analysis: its own tag's
// length at the start, and the APEv2, Lyrics3 and ID3v1 tags at the end.
TID3v2HostLayout LayoutOf(const TBytes& file) {
    TID3v2HostLayout layout;
    auto at = [&](size_t offset, const char* text) {
        size_t length = std::strlen(text);
        return offset + length <= file.size() && std::equal(text, text + length, file.begin() + offset);
    };
    if (at(0, "ID3") && file.size() >= 10) {
        TByteReader header(file.data() + 6, 4);
        layout.LeadingTagSize = header.SyncSafe32() + 10 + ((file[5] & 0x10) ? 10 : 0);  // with any footer
    }
    size_t end = file.size();
    if (end >= 128 && at(end - 128, "TAG")) {
        layout.ID3v1TagSize = 128;
        end -= 128;
        if (end >= 15 && at(end - 9, "LYRICS200")) {
            int64_t block = std::atol(std::string(file.begin() + end - 15, file.begin() + end - 9).c_str()) + 15;
            layout.ID3v1TagSize += block;
            end -= block;
        }
    }
    if (end >= 32 && at(end - 32, "APETAGEX")) {
        TByteReader footer(file.data() + end - 32, 32);
        footer.Skip(12);
        uint32_t size = footer.U32LE();
        footer.Skip(4);
        layout.APEv2TagSize = size + ((footer.U32LE() & 0x80000000u) ? 32 : 0);
    }
    return layout;
}

struct TPeerCase {
    std::string Name;
    std::vector<std::string> Make;  // ffmpeg arguments after the sine input; empty: a committed fixture or built file
    TOracle Oracle;
    TSourceFileType Type;
    bool ExactSamples;
    double Seconds = 0.5;
    // ffmpeg's LAME tag (encoder "Lavc..."): mutagen leaves its delay and padding in the length.
    bool LavcTag = false;
};

std::vector<std::string> Sine(double seconds, int channels) {
    std::ostringstream source;
    source << "sine=frequency=440:duration=" << seconds;
    return {"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", source.str(),
            "-ac", std::to_string(channels)};
}

void MakeFile(const TTempDir& dir, const TPeerCase& c) {
    std::string out = dir.File(c.Name);
    if (c.Make.empty()) return;
    if (c.Make[0] == "lame") {
        // lame's own Info/Xing frame, from a WAV made first.
        std::string wav = dir.File(c.Name + ".wav");
        std::vector<std::string> make = Sine(c.Seconds, 2);
        make.push_back(wav);
        ASSERT_EQ(RunCommand(make).Exit, 0);
        std::vector<std::string> lame = c.Make;
        lame.insert(lame.end(), {"--quiet", wav, out});
        ASSERT_EQ(RunCommand(lame).Exit, 0) << c.Name;
        return;
    }
    std::vector<std::string> make = Sine(c.Seconds, c.Make[0] == "stereo" ? 2 : 1);
    make.insert(make.end(), c.Make.begin() + (c.Make[0] == "stereo" ? 1 : 0), c.Make.end());
    make.push_back(out);
    TCommandResult run = RunCommand(make);
    ASSERT_EQ(run.Exit, 0) << c.Name << ": " << run.Stderr;
}

TEST(PeerAttributes, PlayTimeRateAndChannelsAgreeWithThePeers) {
    VELMORA_REQUIRE_TOOLS("ffmpeg", "ffprobe", "lame", "mutagen");
    TTempDir dir;
    const std::string mp3 = "libmp3lame";
    const std::vector<TPeerCase> cases = {
        {"cbr-info.mp3", {"-c:a", mp3, "-b:a", "128k"}, TOracle::Mutagen, sftMPEG, true, 10, true},
        {"vbr-xing.mp3", {"stereo", "-c:a", mp3, "-q:a", "4"}, TOracle::Mutagen, sftMPEG, true, 2, true},
        {"mpeg2.mp3", {"stereo", "-ar", "22050", "-c:a", mp3, "-q:a", "5"}, TOracle::Mutagen, sftMPEG, true, 2, true},
        {"mpeg25.mp3", {"-ar", "8000", "-c:a", mp3, "-b:a", "16k"}, TOracle::Mutagen, sftMPEG, true, 2, true},
        // Without a frame count the play time comes from the file size, as mutagen's does.
        {"no-xing.mp3", {"-c:a", mp3, "-b:a", "128k", "-write_xing", "0"}, TOracle::Mutagen, sftMPEG, false, 10},
        {"no-xing-id3v1.mp3", {"-c:a", mp3, "-b:a", "64k", "-write_xing", "0", "-write_id3v1", "1", "-metadata",
                               "title=T"}, TOracle::Mutagen, sftMPEG, false, 10},
        {"lame-vbr.mp3", {"lame", "-V4"}, TOracle::Mutagen, sftMPEG, true},
        {"lame-cbr.mp3", {"lame", "-b", "192"}, TOracle::Mutagen, sftMPEG, true},
        {"lame-abr.mp3", {"lame", "--abr", "96"}, TOracle::Mutagen, sftMPEG, true},
        {"plain.mp3", {}, TOracle::Mutagen, sftMPEG, true},
        {"id3v23-id3lib.mp3", {}, TOracle::Mutagen, sftMPEG, true},
        {"id3v24-mutagen.mp3", {}, TOracle::Mutagen, sftMPEG, true},
        {"id3v23-id3v1-ffmpeg.mp3", {}, TOracle::Mutagen, sftMPEG, true, 0, true},
        // ffmpeg decodes the block in front of the trailer as one more frame: no exact count.
        {"id3v1-lyrics3.mp3", {}, TOracle::Mutagen, sftMPEG, false},
        {"apev2-id3v1.mp3", {}, TOracle::Mutagen, sftMPEG, false},
        {"pcm16.wav", {"stereo"}, TOracle::Ffprobe, sftWAVE, true, 10},
        {"extensible24.wav", {"-ac", "6", "-c:a", "pcm_s24le"}, TOracle::Ffprobe, sftWAVE, true},
        {"float.wav", {"-c:a", "pcm_f32le"}, TOracle::Ffprobe, sftWAVE, true},
        {"alaw.wav", {"-c:a", "pcm_alaw"}, TOracle::Ffprobe, sftWAVE, true},
        {"ima-adpcm.wav", {"-c:a", "adpcm_ima_wav"}, TOracle::Ffprobe, sftWAVE, false},
        {"ms-adpcm.wav", {"stereo", "-c:a", "adpcm_ms"}, TOracle::Ffprobe, sftWAVE, false},
        {"rf64.wav", {"stereo", "-rf64", "always"}, TOracle::Ffprobe, sftRF64, true},
        {"pcm.aiff", {"stereo"}, TOracle::Ffprobe, sftAIFF, true},
        {"float.aifc", {"-c:a", "pcm_f32be", "-f", "aiff"}, TOracle::Ffprobe, sftAIFF, true},
        {"alaw.aifc", {"-c:a", "pcm_alaw", "-f", "aiff"}, TOracle::Ffprobe, sftAIFF, true},
        {"plain.wav", {}, TOracle::Ffprobe, sftWAVE, true},
        {"info.wav", {}, TOracle::Ffprobe, sftWAVE, true},
        {"plain.aiff", {}, TOracle::Ffprobe, sftAIFF, true},
        {"id3v24-mutagen.aiff", {}, TOracle::Ffprobe, sftAIFF, true},
        {"stereo.dsf", {}, TOracle::Mutagen, sftDSF, false},
        {"mono.dff", {}, TOracle::Mutagen, sftDFF, false},
        {"stereo-dst.dff", {}, TOracle::Mutagen, sftDFF, false},
    };
    // The DSD files: no encoder here, so they are built from their layouts.
    WriteFileBytes(dir.File("stereo.dsf"), DsfFile(2, 2822400, 28224 * 5 + 17, 4096 * 2 * 5));
    WriteFileBytes(dir.File("mono.dff"), DffFile(5644800, 1, 70560));
    WriteFileBytes(dir.File("stereo-dst.dff"), DstFile(2822400, 2, 60, 75, 24));

    for (const TPeerCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string path = dir.File(c.Name);
        if (c.Make.empty() && c.Type != sftDSF && c.Type != sftDFF) path = dir.CopyFixture(c.Name);
        ASSERT_NO_FATAL_FAILURE(MakeFile(dir, c));

        TBytes bytes = ReadFileBytes(path);
        TFileStream file(path, TFileMode::Read);
        TID3v2StreamAttributes a = AnalyseID3v2HostStream(file, LayoutOf(bytes));
        TPeerValues peer = c.Oracle == TOracle::Mutagen ? MutagenValues(path) : FfprobeValues(path);
        ASSERT_TRUE(peer.Ok);

        EXPECT_EQ(a.SourceFileType, c.Type);
        double expected = a.PlayTime;
        if (c.LavcTag) {
            ASSERT_TRUE(a.MPEGInfo.EncoderDelay > 0 && a.MPEGInfo.EncoderShortVersionString.starts_with(u"Lav"));
            expected += double(a.MPEGInfo.EncoderDelay + a.MPEGInfo.EncoderPadding) / a.MPEGInfo.SampleRate;
        }
        EXPECT_NEAR(expected, peer.Length, peer.Length * 0.01) << "peer " << peer.Length;
        EXPECT_EQ(a.SamplesPerSec(), peer.SampleRate);
        EXPECT_EQ(a.Channels(), peer.Channels);
        if (c.ExactSamples) {
            EXPECT_EQ(a.SampleCount, DecodedSamples(path));
        }
        if (c.Type == sftDSF || c.Type == sftDFF) {
            EXPECT_NEAR(a.PlayTime, peer.Length, 1e-6);
        }
        // Headers only: a few blocks, never the audio.
        EXPECT_LE(file.BytesRead(), 4 * 1024) << "of " << bytes.size();
    }
}

// Through the container, whose loader tells the analysis where the tags end:
// a Xing header without a frame count, a file of 10 ms, and audio behind two
// tags (the second beyond the reach of the frame search from the first).
TEST(PeerAttributes, ThePlayTimeOfAwkwardStreamsComesFromTheStream) {
    VELMORA_REQUIRE_TOOLS("mutagen");
    for (const char* fixture : {"mpeg-xing-no-frames.mp3", "mpeg-short-lame.mp3", "mpeg-two-tags.mp3"}) {
        SCOPED_TRACE(fixture);
        const std::string path = FixturePath(fixture);
        TTags tags;
        ASSERT_EQ(tags.LoadFromFile(path), 0);
        const TPeerValues peer = MutagenValues(path);
        ASSERT_TRUE(peer.Ok);
        EXPECT_NEAR(tags.SourceAudioAttributes.PlayTime(), peer.Length, peer.Length * 0.01);
        EXPECT_EQ(tags.SourceAudioAttributes.SamplesPerSec(), peer.SampleRate);
        EXPECT_EQ(tags.SourceAudioAttributes.Channels(), peer.Channels);
    }
}

}  // namespace
}  // namespace velmora
