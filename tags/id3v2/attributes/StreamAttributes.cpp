/*
 * Tells which container hosts the tag from its first bytes, then fills a TID3v2StreamAttributes
 * from that container's reader or, when no container matches, from an MPEG frame search behind the
 * leading tag. AnalyseID3v2HostStream sets FileSize and SourceFileType first; Analyse switches on
 * that type and copies play time, sample count and bit rate into the result only once a reader has
 * returned. The accessors and Attribute then read whichever per-format info SourceFileType
 * selects. Both entry points swallow read exceptions, so a broken stream gives sftUnknown or
 * whatever the format fields held when reading stopped.
 */
#include "tags/id3v2/attributes/StreamAttributes.h"

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

TSourceFileType ContainerType(TBlockReader& in, int64_t start) {
    if (in.Matches(start, "RIFF")) return sftWAVE;
    if (in.Matches(start, "RF64")) return sftRF64;
    if (in.Matches(start, "FORM")) return sftAIFF;
    if (in.Matches(start, "DSD ")) return sftDSF;
    // "FRM8" alone is not enough: it counts as DFF only with "DSD " 12 bytes in, otherwise it
    // falls to sftUnknown and so to the MPEG search.
    if (in.Matches(start, "FRM8") && in.Matches(start + 12, "DSD ")) return sftDFF;
    return sftUnknown;
}

void Analyse(TBlockReader& in, int64_t start, const TID3v2HostLayout& layout, TID3v2StreamAttributes& result) {
    TStreamTiming timing;
    switch (result.SourceFileType) {
    case sftWAVE:
    case sftRF64: timing = ReadWaveAttributes(in, start, result.WAVInfo); break;
    case sftAIFF: timing = ReadAIFFAttributes(in, start, result.AIFFInfo); break;
    case sftDSF: {
        result.DSFInfo.LoadFromStream(in, start);
        const TDSFInfo& dsf = result.DSFInfo;
        // The unsigned DSF count is clamped to INT64_MAX before the signed cast, so a count above
        // 2^63-1 becomes INT64_MAX instead of turning negative.
        timing = {dsf.PlayTime, static_cast<int64_t>(std::min<uint64_t>(dsf.SampleCount, INT64_MAX)), dsf.BitRate()};
        break;
    }
    case sftDFF:
        result.DFFInfo.LoadFromStream(in, start);
        timing = {result.DFFInfo.PlayTime, result.DFFInfo.SampleCount, result.DFFInfo.BitRate};
        break;
    default: {
        // Negative tag sizes count as 0, so the search never starts before `start`.
        int64_t from = start + std::max<int64_t>(layout.LeadingTagSize, 0);
        // Without a frame, SourceFileType stays sftUnknown and the timing fields keep their zeros,
        // because this returns before the copy below.
        if (!FindFirstMPEGFrame(in, from, layout.MPEGSearchLength, result.MPEGInfo)) return;
        result.SourceFileType = sftMPEG;
        // The audio ends before the trailing tags, measured from the stream's size: a
        // 5,000,000-byte stream with a 2,000-byte APEv2 tag and a 128-byte ID3v1 tag gives an
        // audio end of 4,997,872.
        int64_t trailing = std::max<int64_t>(layout.APEv2TagSize, 0) + std::max<int64_t>(layout.ID3v1TagSize, 0);
        timing = MPEGTiming(result.MPEGInfo, result.FileSize - trailing);
        break;
    }
    }
    result.PlayTime = timing.PlayTime;
    result.SampleCount = timing.SampleCount;
    result.BitRate = timing.BitRate;
}

// Maps 0 to nullopt so that Attribute leaves an unknown value to the next format.
std::optional<double> NonZero(double value) {
    if (value == 0) return std::nullopt;
    return value;
}

}  // namespace

TSourceFileType ID3v2HostContainerType(TStream& stream, int64_t start) {
    try {
        TBlockReader in(stream);
        return ContainerType(in, start);
    } catch (const std::exception&) {
        return sftUnknown;
    }
}

TID3v2StreamAttributes AnalyseID3v2HostStream(TStream& stream, const TID3v2HostLayout& layout) {
    TID3v2StreamAttributes result;
    try {
        TBlockReader in(stream);
        int64_t start = stream.Position();
        result.FileSize = in.Size();
        result.SourceFileType = ContainerType(in, start);
        Analyse(in, start, layout, result);
    } catch (const std::exception&) {
        // A stream that fails part way reports what its headers gave so far;
        // derived values are only set once a reader has finished.
    }
    return result;
}

uint32_t TID3v2StreamAttributes::Channels() const {
    switch (SourceFileType) {
    case sftMPEG:
        if (MPEGInfo.ChannelMode == tmpegcmMono) return 1;
        // Every mode other than mono and unknown counts as two channels.
        return MPEGInfo.ChannelMode == tmpegcmUnknown ? 0 : 2;
    case sftWAVE:
    case sftRF64: return WAVInfo.Channels;
    case sftAIFF: return AIFFInfo.Channels;
    case sftDSF: return DSFInfo.ChannelNumber;
    case sftDFF: return DFFInfo.ChannelNumber;
    default: return 0;
    }
}

uint32_t TID3v2StreamAttributes::SamplesPerSec() const {
    switch (SourceFileType) {
    case sftMPEG: return MPEGInfo.SampleRate;
    case sftWAVE:
    case sftRF64: return WAVInfo.SamplesPerSec;
    case sftAIFF: {
        // The COMM rate is a double; it is rounded half to even and kept only strictly between 0
        // and 4294967295. For example 44100.5 becomes 44100, and a rate of 0 or one out of range
        // gives 0.
        double rate = RoundHalfEven(AIFFInfo.SampleRate);
        return rate > 0 && rate < 4294967295.0 ? static_cast<uint32_t>(rate) : 0;
    }
    case sftDSF: return DSFInfo.SamplingFrequency;
    case sftDFF: return DFFInfo.SampleRate;
    default: return 0;
    }
}

uint32_t TID3v2StreamAttributes::BitsPerSample() const {
    switch (SourceFileType) {
    case sftWAVE:
    case sftRF64: return WAVInfo.BitsPerSample;
    case sftAIFF: return AIFFInfo.SampleSize;
    case sftDSF: return DSFInfo.BitsPerSample;
    // DSD is one bit per sample, reported only once a sample rate is known.
    case sftDFF: return DFFInfo.SampleRate > 0 ? 1 : 0;
    default: return 0;
    }
}

std::optional<double> TID3v2StreamAttributes::Attribute(TAudioAttribute attribute) const {
    if (SourceFileType == sftUnknown) return std::nullopt;
    const bool mpeg = SourceFileType == sftMPEG;
    switch (attribute) {
    // An MPEG stream answers Channels even when it is 0 (unknown mode), and BitsPerSample as 0, so
    // the search ends here; every other format defers on 0.
    case TAudioAttribute::Channels: return mpeg ? std::optional<double>(Channels()) : NonZero(Channels());
    case TAudioAttribute::SamplesPerSec: return NonZero(SamplesPerSec());
    case TAudioAttribute::BitsPerSample: return mpeg ? std::optional<double>(0) : NonZero(BitsPerSample());
    case TAudioAttribute::SampleCount: return NonZero(static_cast<double>(SampleCount));
    case TAudioAttribute::BitRate: return NonZero(BitRate);
    case TAudioAttribute::PlayTime: return NonZero(PlayTime);
    }
    // Reached only for a value outside the enumerated attributes.
    return std::nullopt;
}

}  // namespace velmora
