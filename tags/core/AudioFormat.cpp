// Recognising the audio container from a file's first bytes, and the tag
// types that a file's extension calls for.
#include <algorithm>
#include <cstring>
#include <vector>

#include "tags/core/ByteReader.h"
#include "tags/core/FileUtil.h"
#include "tags/core/FormatBinding.h"
#include "tags/core/MPEGFrame.h"
#include "tags/core/Tags.h"

namespace velmora {

namespace {

// A file rarely starts with more than two tags; a chain of them is no audio.
constexpr int kMaxLeadingTags = 16;

bool Is(const uint8_t* bytes, const char* text, size_t count = 4) { return std::memcmp(bytes, text, count) == 0; }

// The length of an ID3v2 tag whose header is at offset: its size (syncsafe,
// top bits ignored) + 10, plus 10 for a 2.4 footer. 0 when no header of a
// version that the loader reads (2 to 4) is there, or the tag would reach past
// the end of the stream.
int64_t ID3v2LengthAt(TStream& stream, int64_t offset, int64_t streamSize) {
    uint8_t header[10];
    stream.SetPosition(offset);
    if (stream.Read(header, 10) != 10 || !Is(header, "ID3", 3)) return 0;
    if (header[3] < 2 || header[3] > 4 || header[4] == 0xFF) return 0;
    int64_t length = 10;
    for (int i = 6; i < 10; ++i) length += static_cast<int64_t>(header[i] & 0x7F) << (7 * (9 - i));
    if (header[3] == 4 && (header[5] & 0x10)) length += 10;  // footer
    return length <= streamSize - offset ? length : 0;
}

// A WavPack 4 block header: "wvpk", a block size that can hold the rest of
// the header, and a stream version that WavPack 4 writes.
bool IsWavPackBlock(const uint8_t* head) {
    if (!Is(head, "wvpk")) return false;
    TByteReader reader(head + 4, 6);
    const uint32_t blockSize = reader.U32LE();
    const uint16_t version = reader.U16LE();
    return blockSize >= 24 && blockSize <= 0x1000000 && version >= 0x402 && version <= 0x410;
}

// Formats told by their first bytes alone (the Ogg codecs and MPEG audio need more).
TAudioFormat ByMagic(TStream& stream, int64_t start, const uint8_t* head) {
    if (Is(head, "RIFF")) return afWAV;
    if (Is(head, "RF64")) return afRF64;
    if (Is(head, "MAC", 3)) return afMonkeysAudio;
    if (Is(head, "OFR ")) return afOptimFROG;
    if ((Is(head, "MP+", 3) && (head[3] & 0x0F) == 7) || Is(head, "MPCK")) return afMusepack;  // SV7, SV8
    if (Is(head, "fLaC")) return afFLAC;
    if (Is(head, "DSD ")) return afDSF;
    if (Is(head, "FRM8") && Is(head + 12, "DSD ")) return afDFF;
    if (Is(head, "FORM") && Is(head + 8, "AIFF")) return afAIFF;
    if (Is(head, "FORM") && Is(head + 8, "AIFC")) return afAIFC;
    if (Is(head + 4, "ftyp")) return afMP4;
    if (IsWavPackBlock(head)) return afWavPack;
    if (Is(head, "OggS")) {
        uint8_t codec[4];
        stream.SetPosition(start + 29);
        if (stream.Read(codec, 4) == 4 && Is(codec, "FLAC")) return afOggFLAC;
    }
    return afUnknown;
}

// Streams whose first bytes say that they are something other than MPEG
// audio, whatever their data may hold: any Ogg stream, Matroska/WebM (EBML),
// AC-3 and E-AC-3, and a file that holds nothing but an APEv2 tag.
bool IsOtherStream(const uint8_t* head) {
    static constexpr uint8_t kEBML[4] = {0x1A, 0x45, 0xDF, 0xA3};
    return Is(head, "OggS") || std::memcmp(head, kEBML, 4) == 0 || (head[0] == 0x0B && head[1] == 0x77) ||
           Is(head, "APETAGEX", 8);
}

}  // namespace

int64_t ID3v2SizeAtStart(TStream& stream) {
    const int64_t streamSize = stream.GetSize();
    int64_t size = 0;
    for (int tags = 0; tags < kMaxLeadingTags; ++tags) {
        const int64_t length = ID3v2LengthAt(stream, size, streamSize);
        if (length == 0) break;
        size += length;
    }
    return size;
}

TAudioFormat GetAudioFormatFromStream(TStream& stream) {
    try {
        const int64_t start = ID3v2SizeAtStart(stream);
        uint8_t head[16] = {};
        stream.SetPosition(start);
        if (stream.Read(head, sizeof head) < 4) return afUnknown;
        if (TAudioFormat format = ByMagic(stream, start, head); format != afUnknown) return format;
        for (const TFormatBinding* binding : FormatBindings())
            if (TAudioFormat format = binding->RecogniseStream(stream, start); format != afUnknown) return format;
        if (IsOtherStream(head)) return afUnknown;
        if (StartsMPEGAudio(stream, start)) return afMPEG;
    } catch (const std::exception&) {
        // A stream that cannot be read is of no known format.
    }
    return afUnknown;
}

TAudioFormat GetAudioFormat(const std::string& fileName) {
    try {
        TFileStream file(fileName, TFileMode::Read);
        return GetAudioFormatFromStream(file);
    } catch (const std::exception&) {
        return afUnknown;
    }
}

TTagTypes TagTypesForExtension(const std::string& fileName) {
    std::string ext = ExtractFileExt(fileName);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::toupper(c); });
    auto in = [&](std::initializer_list<const char*> list) {
        return std::any_of(list.begin(), list.end(), [&](const char* e) { return ext == e; });
    };
    if (in({".WAV", ".WAVE", ".RF64", ".BWF"})) return TagTypeBit(ttID3v2) | TagTypeBit(ttWAV);
    if (in({".APE", ".MPC", ".WV", ".OFR"})) return TagTypeBit(ttAPEv2);
    if (in({".MP4", ".M4A", ".M4B", ".ALAC"})) return TagTypeBit(ttMP4);
    if (in({".WMA", ".WMV", ".ASF"})) return TagTypeBit(ttWMA);
    if (in({".FLAC", ".FLA", ".FLC", ".OGA"})) return TagTypeBit(ttFlac);
    if (in({".OGG", ".OPUS", ".OGV"})) return TagTypeBit(ttOpusVorbis);
    if (in({".MPG", ".MP1", ".MP2", ".MP3", ".MPA", ".AIFF", ".AIF", ".AIFC", ".AFC", ".DSF", ".DFF"}))
        return TagTypeBit(ttID3v2);
    return TagTypeBit(ttAPEv2);
}

}  // namespace velmora
