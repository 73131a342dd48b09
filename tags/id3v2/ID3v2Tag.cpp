/*
 * Holds the core of the ID3v2 tag object: its option defaults, clearing and copying, size and CRC
 * calculations, and operations on all frames at once. To write, BuildTagBytes fixes MajorVersion
 * through PrepareVersionForSave, BuildImage serialises the frames into a TID3v2TagImage, and the
 * image's Bytes adds the header and the padding. Once those bytes are on disk, NoteWritten brings
 * the header fields (Size, CodedSize, Flags, PaddingSize) in line with them.
 */
#include "tags/id3v2/ID3v2Tag.h"

#include <algorithm>

#include <zlib.h>

#include "tags/core/ByteReader.h"
#include "tags/id3v2/FrameHeader.h"
#include "tags/id3v2/ID3v2TagImage.h"
#include "tags/id3v2/Unsynchronisation.h"

namespace velmora {

// The image of a tag about to be written.

uint64_t TID3v2TagImage::MaxPadding() const {
    // Room left for padding under the largest body a syncsafe size can state; 0 once the body has
    // reached it.
    return Body.size() >= kMaxID3v2TagBodySize ? 0 : kMaxID3v2TagBodySize - Body.size();
}

std::vector<uint8_t> TID3v2TagImage::Bytes(uint64_t padding) const {
    // Padding is clamped so the size field stays valid; with a body 100 bytes short of the limit,
    // a request for 4096 gives 100.
    padding = std::min(padding, MaxPadding());
    std::vector<uint8_t> bytes;
    bytes.reserve(static_cast<size_t>(Length() + static_cast<int64_t>(padding)));
    // The 10-byte header: "ID3", the version bytes, the flags, and a syncsafe size of body plus
    // padding that excludes the header itself.
    PutChars(bytes, "ID3");
    bytes.push_back(MajorVersion);
    bytes.push_back(MinorVersion);
    bytes.push_back(Flags);
    PutSyncSafe32(bytes, static_cast<uint32_t>(Body.size() + padding));
    bytes.insert(bytes.end(), Body.begin(), Body.end());
    bytes.resize(bytes.size() + static_cast<size_t>(padding), 0);
    return bytes;
}

// Extended headers.

void TID3v2ExtendedHeader3::Clear() {
    Size = 0;
    CodedSize = {};
    Data.Clear();
    Flags = 0;
    CRCPresent = false;
}

void TID3v2ExtendedHeader4::Clear() { *this = TID3v2ExtendedHeader4{}; }

// The tag object.

TID3v2Tag::TDefaults& TID3v2Tag::Defaults() {
    // One instance is shared by every tag; the constructor copies its values, so a later change
    // affects only tags built afterwards.
    static TDefaults defaults;
    return defaults;
}

TID3v2Tag::TID3v2Tag()
    : ParseAudioAttributes(Defaults().ParseAudioAttributes),
      AutoRemoveUnsynchronisation(Defaults().AutoRemoveUnsynchronisation),
      BeginningSearchLength(Defaults().BeginningSearchLength),
      MPEGSearchLength(Defaults().MPEGSearchLength),
      UseTLENForPlaytime(Defaults().UseTLENForPlaytime),
      TrimText(Defaults().TrimText),
      APICTextEncodingToWrite(Defaults().APICTextEncodingToWrite),
      PreserveFileDateTime(Defaults().PreserveFileDateTime),
      WriteVersion(Defaults().WriteVersion) {
    ParseCoverArts = Defaults().ParseCoverArts;
    // Clear resets only what was read and leaves the option fields set above as they are.
    Clear();
}

TID3v2Tag::~TID3v2Tag() = default;

void TID3v2Tag::Clear() {
    DeleteAllFrames();
    SourceFileName.clear();
    FBytesAsRead.Clear();
    Loaded = false;
    MajorVersion = 3;
    MinorVersion = 0;
    Flags = 0;
    Unsynchronised = false;
    Compressed = false;
    ExtendedHeader = false;
    Experimental = false;
    FooterPresent = false;
    CodedSize = {};
    Size = 0;
    ExtendedHeader3.Clear();
    ExtendedHeader4.Clear();
    PaddingSize = 0;
    // A fresh tag asks for 4096 bytes of padding when written.
    PaddingToWrite = 4096;
    APEv2TagSize = 0;
    MPEGInfo = TMPEGHeader{};
    WAVInfo = TWaveFmt{};
    AIFFInfo = TAIFFInformation{};
    DSFInfo.Clear();
    DFFInfo.ResetData();
    FPosition = 0;
    FFramesEnd = 0;
    FOwnedEnd = 0;
    FSizeTrusted = false;
    FReadIncomplete = false;
    FrameSizesRepaired = false;
    InflateAllowance = kMaxInflatedFrameSize;
    FWasUnsynchronised = false;
    FError = false;
    FSourceFileType = sftUnknown;
    FFileSize = 0;
    FPlayTime = 0;
    FSampleCount = 0;
    FBitRate = 0;
}

bool TID3v2Tag::Assign(const TID3v2Tag& source) {
    if (&source == this) return true;
    // Clear runs first, so any field not copied below keeps the value Clear gave it (CodedSize,
    // the extended headers, APEv2TagSize, FFileSize, FError, FBytesAsRead).
    Clear();
    SourceFileName = source.SourceFileName;
    Loaded = source.Loaded;
    MajorVersion = source.MajorVersion;
    MinorVersion = source.MinorVersion;
    Flags = source.Flags;
    Unsynchronised = source.Unsynchronised;
    Compressed = source.Compressed;
    ExtendedHeader = source.ExtendedHeader;
    Experimental = source.Experimental;
    FooterPresent = source.FooterPresent;
    Size = source.Size;
    FPosition = source.FPosition;
    FFramesEnd = source.FFramesEnd;
    FOwnedEnd = source.FOwnedEnd;
    FSizeTrusted = source.FSizeTrusted;
    FReadIncomplete = source.FReadIncomplete;
    FrameSizesRepaired = source.FrameSizesRepaired;
    InflateAllowance = source.InflateAllowance;
    PaddingSize = source.PaddingSize;
    PaddingToWrite = source.PaddingToWrite;
    FSourceFileType = source.FSourceFileType;
    AssignFrames(source);
    MPEGInfo = source.MPEGInfo;
    WAVInfo = source.WAVInfo;
    AIFFInfo = source.AIFFInfo;
    DSFInfo.Assign(source.DSFInfo);
    DFFInfo = source.DFFInfo;
    FPlayTime = source.FPlayTime;
    FSampleCount = source.FSampleCount;
    FBitRate = source.FBitRate;
    return true;
}

int64_t TID3v2Tag::TotalSize() const {
    // Size counts the header, as NoteWritten sets it. When Size is not trusted, the tag's span is
    // FPosition to FOwnedEnd, never less than one header.
    if (!Loaded) return 0;
    if (!FSizeTrusted) return std::max<int64_t>(FOwnedEnd - FPosition, kID3v2HeaderSize);
    return static_cast<int64_t>(Size) + (FooterPresent ? kID3v2HeaderSize : 0);
}

TID3v2StreamAttributes TID3v2Tag::StreamAttributes() const {
    TID3v2StreamAttributes attributes;
    attributes.SourceFileType = FSourceFileType;
    attributes.FileSize = FFileSize;
    attributes.MPEGInfo = MPEGInfo;
    attributes.WAVInfo = WAVInfo;
    attributes.AIFFInfo = AIFFInfo;
    attributes.DSFInfo = DSFInfo;
    attributes.DFFInfo = DFFInfo;
    attributes.PlayTime = FPlayTime;
    attributes.SampleCount = FSampleCount;
    attributes.BitRate = FBitRate;
    return attributes;
}

// Frame-wide operations.

uint64_t TID3v2Tag::CalculateTotalFramesSize() const {
    uint64_t total = 0;
    // Only the frame data of frames valid for MajorVersion is counted; frame headers and padding
    // are left out.
    for (const auto& frame : Frames)
        if (frame->ID.IsValid(MajorVersion)) total += frame->Data().size();
    return total;
}

// The sum is the header, plus 10 and FullFrameSize for each valid non-empty frame, plus the
// padding; two frames of FullFrameSize 20 and 5 with padding 100 give 10+30+15+100 = 155.
uint64_t TID3v2Tag::CalculateTagSize(uint64_t paddingSize) const {
    uint64_t size = kID3v2HeaderSize;
    for (int i = 0; i < FrameCount(); ++i) {
        const TID3v2Frame& frame = *Frames[static_cast<size_t>(i)];
        if (frame.ID.IsValid(MajorVersion) && !frame.Data().empty()) size += 10 + FullFrameSize(i);
    }
    return size + paddingSize;
}

uint32_t TID3v2Tag::CalculateTagCRC32() {
    std::vector<TID3v2Frame*> unsynchronised;
    for (const auto& frame : Frames)
        if (frame->Unsynchronised) {
            // The CRC covers the frames without their stuffing. Each frame is restored afterwards,
            // even when the write fails.
            frame->RemoveUnsynchronisation();
            unsynchronised.push_back(frame.get());
        }
    TMemoryStream frames;
    const bool written = WriteAllFrames(frames);
    for (TID3v2Frame* frame : unsynchronised) frame->ApplyUnsynchronisation();
    if (!written) return 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    const std::vector<uint8_t>& bytes = frames.Bytes();
    // zlib takes the length as uInt: feed it in pieces.
    for (size_t done = 0; done < bytes.size();) {
        // A piece of at most 2^30 bytes always fits zlib's uInt length.
        const size_t piece = std::min<size_t>(bytes.size() - done, 1 << 30);
        crc = crc32(crc, bytes.data() + done, static_cast<uInt>(piece));
        done += piece;
    }
    return static_cast<uint32_t>(crc);
}

bool TID3v2Tag::RemoveUnsynchronisationOnAllFrames() {
    // 2.2 and 2.3 tags are read with unsynchronisation undone over the whole
    // body, so only frames that carry their own flag (2.4) hold stuffed data.
    bool ok = true;
    // Every frame is tried even after a failure. The tag's flag is cleared whatever the result.
    for (const auto& frame : Frames)
        if (frame->Unsynchronised && !frame->RemoveUnsynchronisation()) ok = false;
    Unsynchronised = false;
    return ok;
}

bool TID3v2Tag::ApplyUnsynchronisationOnAllFrames() {
    bool ok = true;
    // A 2.3 tag is unsynchronised as a whole when it is written.
    if (MajorVersion == 4)
        for (const auto& frame : Frames)
            if (!frame->ApplyUnsynchronisation()) ok = false;
    Unsynchronised = true;
    return ok;
}

bool TID3v2Tag::DeCompressAllFrames() {
    bool ok = true;
    for (const auto& frame : Frames)
        if (frame->Compressed && !frame->DeCompress()) ok = false;
    return ok;
}

void TID3v2Tag::ReSetAlreadyParsedState() {
    // Clears AlreadyParsed on every frame, so each one is parsed again.
    for (const auto& frame : Frames) frame->AlreadyParsed = false;
}

// Building the tag to write.

uint8_t TID3v2Tag::VersionToWrite() const {
    // An explicit write version wins. Otherwise a 2.2 tag is raised to 2.3 and any other version
    // is kept, so BuildImage rejects versions other than 3 and 4.
    if (WriteVersion == sfid3v23) return 3;
    if (WriteVersion == sfid3v24) return 4;
    return MajorVersion == 2 ? 3 : MajorVersion;
}

void TID3v2Tag::PrepareVersionForSave() { MajorVersion = VersionToWrite(); }

bool TID3v2Tag::BuildImage(TID3v2TagImage& image, int& error) {
    error = id3v2result::kSuccess;
    // Callers are expected to have run PrepareVersionForSave first, as BuildTagBytes does.
    if (MajorVersion != 3 && MajorVersion != 4) {
        error = id3v2result::kUnsupportedVersion;
        return false;
    }
    // 2.3 has no frame flag for unsynchronisation: frames that still hold
    // stuffed data from a 2.4 tag are written plain (and the tag's flag, if
    // any, unsynchronises them with the rest).
    if (MajorVersion == 3)
        for (const auto& frame : Frames)
            if (frame->Unsynchronised) frame->RemoveUnsynchronisation();

    TMemoryStream frames;
    if (!WriteAllFrames(frames)) {
        error = id3v2result::kWriteError;
        return false;
    }
    // The image is reset, so nothing from an earlier build survives in it.
    image = TID3v2TagImage{};
    image.MajorVersion = MajorVersion;
    image.MinorVersion = 0;
    image.Body = std::move(frames.Bytes());

    bool unsynchronised = false;
    if (MajorVersion == 3 && Unsynchronised) {
        // As readers undo it: over the whole body, frame headers included.
        image.Body = velmora::ApplyUnsynchronisation(image.Body);
        // A last 0xFF would pair with the first padding byte (or the audio).
        if (!image.Body.empty() && image.Body.back() == 0xFF) image.Body.push_back(0);
        unsynchronised = true;
    } else if (MajorVersion == 4 && Unsynchronised) {
        // In 2.4 the tag's flag says every frame is unsynchronised.
        unsynchronised = std::none_of(Frames.begin(), Frames.end(), [this](const auto& frame) {
            return frame->ID.IsValid(MajorVersion) && !frame->Data().empty() && !frame->Unsynchronised;
        });
    }
    // Only bits 0x80 and 0x20 are ever set, so the image never claims an extended header or a
    // footer; NoteWritten clears both to match.
    image.Flags = static_cast<uint8_t>((unsynchronised ? 0x80 : 0) | (Experimental ? 0x20 : 0));
    // A syncsafe size cannot state more: refuse rather than write a wrong size.
    if (image.Body.size() > kMaxID3v2TagBodySize) {
        error = id3v2result::kWriteError;
        return false;
    }
    return true;
}

void TID3v2Tag::NoteWritten(const TID3v2TagImage& image, uint64_t padding) {
    // Clamped exactly as Bytes clamps, so the recorded padding is what was written.
    padding = std::min(padding, image.MaxPadding());
    Flags = image.Flags;
    PaddingSize = static_cast<uint32_t>(padding);
    const uint32_t body = static_cast<uint32_t>(image.Body.size() + padding);
    // Syncsafe: 7 bits per byte, most significant first; a body of 300 (2×128+44) gives 0, 0, 2,
    // 44.
    for (int i = 0; i < 4; ++i) CodedSize[static_cast<size_t>(i)] = static_cast<uint8_t>((body >> (7 * (3 - i))) & 0x7F);
    Size = body + static_cast<uint32_t>(kID3v2HeaderSize);
    // The raw bytes from the read no longer match the file and are dropped.
    FBytesAsRead.Clear();
    FSizeTrusted = true;
    FrameSizesRepaired = false;
    FooterPresent = false;
    ExtendedHeader = false;
}

std::vector<uint8_t> TID3v2Tag::BuildTagBytes(uint64_t padding, int& error) {
    // MajorVersion changes even when the build then fails. On failure the result is empty and
    // `error` holds the reason.
    PrepareVersionForSave();
    TID3v2TagImage image;
    if (!BuildImage(image, error)) return {};
    return image.Bytes(padding);
}

}  // namespace velmora
