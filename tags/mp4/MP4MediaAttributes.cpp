/*
 * Reads stream properties from an MP4 file's atoms into a TMP4MediaAttributes. MovieHeaderPlaytime
 * takes the play time from "mvhd", and ReadTrackAttributes runs once per "trak", taking its
 * picture size from "tkhd" and its audio values from the first "stsd" entry. BitRateOf turns the
 * media size and that play time into kbit/s. Each reader peeks a fixed-size prefix of an atom's
 * body through Body and walks it with a TByteReader at fixed offsets, so the cursor must be used
 * before the next read on the same reader.
 */
#include "tags/mp4/MP4MediaAttributes.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "tags/core/ByteReader.h"

namespace velmora {

namespace {

// Up to `count` bytes of an atom's body as a cursor, valid until the reader's next read.
TByteReader Body(TMP4Reader& reader, const TMP4AtomHeader& atom, size_t count) {
    // The window is capped both by `count` and by the body size, so a short atom yields a shorter
    // cursor rather than bytes from the next atom.
    auto bytes = reader.Peek(atom.BodyStart(), std::min<size_t>(count, static_cast<size_t>(atom.BodySize())), atom.End());
    return TByteReader(bytes.data(), bytes.size());
}

}  // namespace

double MovieHeaderPlaytime(TMP4Reader& reader, const TMP4AtomHeader& mvhd) {
    // 32 bytes cover the longest case: 4 of version and flags, 16 of version-1 times, 4 of time
    // scale and 8 of duration.
    TByteReader body = Body(reader, mvhd, 32);
    const uint8_t version = body.U8();
    body.Skip(3);
    uint32_t timeScale = 0;
    uint64_t duration = 0;
    // Version 1 has 64-bit creation and modification times and a 64-bit duration; other versions
    // have 32-bit fields, hence the different skips.
    if (version == 1) {
        body.Skip(16);
        timeScale = body.U32BE();
        duration = body.U64BE();
    } else {
        body.Skip(8);
        timeScale = body.U32BE();
        duration = body.U32BE();
    }
    // For example, a time scale of 600 and a duration of 108000 give 180 seconds.
    return timeScale == 0 || duration == 0 ? 0 : static_cast<double>(duration) / timeScale;
}

namespace {

void ReadTrackSize(TMP4Reader& reader, const TMP4AtomHeader& tkhd, TMP4MediaAttributes& media) {
    TByteReader body = Body(reader, tkhd, 96);
    const uint8_t version = body.U8();
    // The width and height sit at bytes 88 and 76 of the body, after the version-dependent times
    // and the fixed matrix; 96 bytes reach the end of the version-1 height.
    body.Seek(version == 1 ? 88 : 76);
    const uint32_t width = body.U32BE() >> 16;  // 16.16 fixed point
    const uint32_t height = body.U32BE() >> 16;
    // Across tracks, a size replaces the held one only when both sides are at least as large, so
    // the largest picture wins and a zero-sized audio track keeps the video size.
    if (width >= media.VideoWidth && height >= media.VideoHeight) {
        media.VideoWidth = width;
        media.VideoHeight = height;
    }
}

void ReadAudioEntry(TMP4Reader& reader, const TMP4AtomHeader& stsd, TMP4MediaAttributes& media) {
    // 80 bytes reach the furthest field read, the ALAC sample rate: 16 of header and entry start,
    // 16 skipped, 4 of channels and sample size, 40 skipped, 4 of rate.
    TByteReader body = Body(reader, stsd, 8 + 8 + 64);
    body.Skip(4);  // version and flags
    // A description with no entries leaves every audio value as it was.
    if (body.U32BE() == 0) return;
    const uint32_t entrySize = body.U32BE();
    const TFourCC format = body.U32BE();
    TMP4AudioFormat audioFormat = format == FourCC("mp4a")   ? mp4afAAC
                                : format == FourCC("alac") ? mp4afALAC
                                : format == FourCC("ac-3") ? mpfafAC3
                                                           : mp4afUnknown;
    // Unknown formats and entries too small to hold their own header change nothing, so a later
    // track can still supply the audio values.
    if (audioFormat == mp4afUnknown || entrySize < 8) return;
    body.Skip(16);  // reserved, data reference index, version, revision, vendor
    const uint16_t channels = body.U16BE();
    const uint16_t sampleSize = body.U16BE();
    uint32_t sampleRate = 0;
    if (audioFormat == mp4afALAC) {
        body.Skip(40);  // the rest of the entry and the "alac" box up to its sample rate
        sampleRate = body.U32BE();
    } else {
        body.Skip(4);                       // compression ID, packet size
        sampleRate = body.U32BE() >> 16;    // 16.16 fixed point
        if (sampleRate == 0x7700) sampleRate = 96000;  // 96000 does not fit the integer part
    }
    // The values are stored only after all reads succeed; each track with a known audio entry
    // overwrites what an earlier track set.
    media.AudioFormat = audioFormat;
    media.AudioChannelCount = channels;
    media.AudioResolution = sampleSize;
    media.AudioSampleRate = sampleRate;
}

}  // namespace

void ReadTrackAttributes(TMP4Reader& reader, const TMP4AtomHeader& trak, TMP4MediaAttributes& media) {
    if (auto tkhd = reader.Child(trak, mp4atom::kTkhd)) ReadTrackSize(reader, *tkhd, media);
    std::optional<TMP4AtomHeader> atom = trak;
    // Descends trak, mdia, minf, stbl, stsd in order; a missing level ends the call after any
    // picture size has already been stored.
    for (TFourCC type : {mp4atom::kMdia, mp4atom::kMinf, mp4atom::kStbl, mp4atom::kStsd}) {
        atom = reader.Child(*atom, type);
        if (!atom) return;
    }
    ReadAudioEntry(reader, *atom, media);
}

uint32_t BitRateOf(int64_t mediaSize, double playtime) {
    if (playtime <= 0) return 0;
    // Bytes per second divided by 125 gives kbit/s, rounded half up: 4,000,000 bytes over 200 s is
    // 20,000 B/s, which is 160 kbit/s.
    const double kbits = std::floor(static_cast<double>(mediaSize) / playtime / 125 + 0.5);
    // Clamped to the largest uint32_t so a tiny play time cannot overflow the cast.
    return static_cast<uint32_t>(std::min(kbits, 4294967295.0));
}

}  // namespace velmora
