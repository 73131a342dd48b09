// Reading the comment header and the audio attributes of an Ogg file.
#include <cmath>

#include "tags/core/FileUtil.h"
#include "tags/vorbis/oggtag/OggLastPage.h"
#include "tags/vorbis/oggtag/OggTagLayout.h"
#include "tags/vorbis/oggtag/OpusTag.h"

namespace velmora {

namespace {

// Bytes per second over 125 is kbit/s (8 bits over 1000), rounded to nearest: 2,000,000 bytes over
// 100 s give 20000 / 125 = 160. Zero or negative inputs give 0.
uint32_t RoundedKbits(double bytes, double seconds) {
    if (seconds <= 0 || bytes <= 0) return 0;
    return static_cast<uint32_t>(std::nearbyint(bytes / seconds / 125));
}

// Sample count, play time and bit rate from the last page of the audio stream.
void ReadPlayTime(TStream& stream, uint32_t serial, TFileInfo& info) {
    // The search goes back no further than TagEndPos, the end of the comment header.
    auto granule = LastGranulePosition(stream, info.FileSize, serial, info.TagEndPos);
    // No page found, or a granule above 2^62, leaves sample count and play time at 0.
    if (!granule || *granule > (uint64_t(1) << 62)) return;
    if (info.AudioFormat == ofOpus) {
        // Granules count 48 kHz samples from the start, the encoder's pre-skip included.
        const uint64_t preSkip = info.OpusParameters.PreSkip;
        // A granule of 480312 with pre-skip 312 gives 480000 samples, which is 10 s; a granule not
        // above the pre-skip gives 0.
        info.SampleCount = static_cast<int64_t>(*granule > preSkip ? *granule - preSkip : 0);
        info.PlayTime = static_cast<double>(info.SampleCount) / 48000;
    } else {
        info.SampleCount = static_cast<int64_t>(*granule);
        const uint32_t rate = info.VorbisParameters.SampleRate;
        // A zero rate leaves play time at 0, so the computed bit rate is then 0 too.
        if (rate > 0) info.PlayTime = static_cast<double>(info.SampleCount) / rate;
    }
}

void ReadBitRate(TFileInfo& info) {
    // The nominal rate in bit/s is truncated to kbit/s, so 128000 gives 128; otherwise the bytes
    // after the comment header are divided by the play time.
    if (info.AudioFormat == ofVorbis && info.VorbisParameters.BitRateNominal > 0) {
        info.BitRate = static_cast<uint32_t>(info.VorbisParameters.BitRateNominal / 1000);
        return;
    }
    info.BitRate = RoundedKbits(static_cast<double>(info.FileSize - info.TagEndPos), info.PlayTime);
}

}  // namespace

// A failure to open gives kCannotOpen; the open stream goes to the overload, which reads from
// offset 0.
int TOpusTag::LoadFromFile(const std::string& fileName) {
    Clear();
    std::unique_ptr<TFileStream> file;
    try {
        file = std::make_unique<TFileStream>(fileName, TFileMode::Read);
    } catch (const EStreamError&) {
        return oggresult::kCannotOpen;
    }
    return LoadFromFile(fileName, *file);
}

int TOpusTag::LoadFromFile(const std::string& fileName, TStream& file) {
    Clear();
    file.SetPosition(0);
    int result = Load(file);
    // FileName is set only on success; a damaged tag still keeps the items read before the damage.
    if (result == oggresult::kSuccess) FileName = fileName;
    return result;
}

// The stream's position is restored whatever the result, and a failure to restore it is ignored;
// FileName is not set.
int TOpusTag::LoadFromStream(TStream& stream) {
    Clear();
    int64_t position = 0;
    try {
        position = stream.Position();
    } catch (const std::exception&) {
        return oggresult::kUnexpected;
    }
    const int result = Load(stream);
    try {
        stream.SetPosition(position);
    } catch (const std::exception&) {
    }
    return result;
}

int TOpusTag::Load(TStream& stream) {
    try {
        TOggTagLayout layout;
        // Reading for loading asks only for the comment packet.
        if (!ReadOggTagLayout(stream, false, layout)) return oggresult::kUnexpected;
        Info.FileSize = stream.GetSize();
        Format = layout.Format;
        Info.ID3v2Size = layout.ID3v2Size;
        Info.TagSerial = layout.Header.Serial;
        if (layout.Choice.Audio) {
            const TOggPacket& identification = layout.Starts[*layout.Choice.Audio].FirstPacket;
            Info.AudioFormat = OggFormatOfPacket(identification);
            if (Info.AudioFormat == ofOpus) ReadOpusHeader(identification, Info.OpusParameters);
            if (Info.AudioFormat == ofVorbis) ReadVorbisHeader(identification, Info.VorbisParameters);
        }
        // Each stream start counts as one page, added to the tag stream's header pages.
        Info.HeaderOggPageCount = static_cast<int64_t>(layout.Starts.size() + layout.Header.Pages.size());
        // With no header pages, SPagePos falls back to the header's end.
        Info.SPagePos = layout.Header.Pages.empty() ? layout.Header.End : layout.Header.Pages.front().Position;
        Info.TagEndPos = layout.Header.End;

        bool whole = false;
        if (!layout.Header.Packets.empty()) {
            const TOggPacket& packet = layout.Header.Packets.front();
            Info.CommentPacketSize = static_cast<int64_t>(packet.size());
            TCommentPacketTail tail;
            whole = ReadCommentPacket(packet, Format, *this, tail);
        }
        // Play time is read even when the comment packet is damaged, but only with the option set
        // and an audio stream found.
        if (ParsePlayTime && layout.Choice.Audio) {
            ReadPlayTime(stream, layout.Starts[*layout.Choice.Audio].Serial, Info);
            ReadBitRate(Info);
        }
        // Loaded and success need a comment packet read to its end; a missing packet gives
        // kDamaged.
        Loaded = whole;
        return whole ? oggresult::kSuccess : oggresult::kDamaged;
    } catch (const std::exception&) {
        return oggresult::kUnexpected;
    }
}

}  // namespace velmora
