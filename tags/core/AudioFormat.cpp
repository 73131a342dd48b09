// Recognising the audio container from a file's first bytes, and the tag
// types that a file's extension calls for.
#include <algorithm>
#include <cstring>

#include "tags/core/FileUtil.h"
#include "tags/core/FormatBinding.h"
#include "tags/core/Tags.h"

namespace velmora {

namespace {

bool Read4(TStream& stream, int64_t position, char out[4]) {
    stream.SetPosition(position);
    return stream.Read(out, 4) == 4;
}

bool Is(const char* bytes, const char* text, size_t count = 4) { return std::memcmp(bytes, text, count) == 0; }

// An MPEG audio frame sync within the first 1025 bytes after the ID3v2 tag.
bool FindMPEGFrame(TStream& stream, int64_t start) {
    stream.SetPosition(start);
    uint8_t window[1026];
    int32_t got = stream.Read(window, sizeof window);
    for (int32_t i = 0; i + 1 < got && i < 1025; ++i) {
        if (window[i] != 0xFF) continue;
        switch (window[i + 1]) {
        case 0xF2: case 0xF3: case 0xF9: case 0xFA: case 0xFB:
        case 0xFC: case 0xFD: case 0xE3:
            return true;
        default:
            break;
        }
    }
    return false;
}

}  // namespace

int64_t ID3v2SizeAtStart(TStream& stream) {
    uint8_t header[10];
    stream.SetPosition(0);
    if (stream.Read(header, 10) != 10 || std::memcmp(header, "ID3", 3) != 0) return 0;
    int64_t size = 10;
    for (int i = 6; i < 10; ++i) size += static_cast<int64_t>(header[i] & 0x7F) << (7 * (9 - i));
    if (header[3] >= 4 && (header[5] & 0x10)) size += 10;  // footer
    return size <= stream.GetSize() ? size : 0;
}

TAudioFormat GetAudioFormatFromStream(TStream& stream) {
    try {
        int64_t start = ID3v2SizeAtStart(stream);
        char magic[4];
        if (!Read4(stream, start, magic)) return afUnknown;
        if (Is(magic, "RIFF")) return afWAV;
        if (Is(magic, "RF64")) return afRF64;
        if (Is(magic, "MAC", 3)) return afMonkeysAudio;
        if (Is(magic, "OFR ")) return afOptimFROG;
        if (Is(magic, "MP+", 3) || Is(magic, "MPC", 3)) return afMusepack;
        if (Is(magic, "fLaC")) return afFLAC;
        if (Is(magic, "DSD ")) return afDSF;
        char more[4];
        if (Is(magic, "FRM8") && Read4(stream, start + 12, more) && Is(more, "DSD ")) return afDFF;
        if (Is(magic, "OggS") && Read4(stream, start + 29, more) && Is(more, "FLAC")) return afOggFLAC;
        if (Is(magic, "OggS"))  // Vorbis, Opus, Theora: the Ogg format's binding tells them apart
            for (const TFormatBinding* binding : FormatBindings())
                if (TAudioFormat format = binding->AudioFormatOf(stream, start); format != afUnknown) return format;
        if (Is(magic, "FORM") && Read4(stream, start + 8, more)) {
            if (Is(more, "AIFF")) return afAIFF;
            if (Is(more, "AIFC")) return afAIFC;
        }
        if (Read4(stream, start + 4, more) && Is(more, "ftyp")) return afMP4;
        if (FindMPEGFrame(stream, start)) return afMPEG;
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
