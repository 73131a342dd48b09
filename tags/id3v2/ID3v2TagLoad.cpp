// Finding and reading the tag: at the start of the stream, inside a WAVE,
// RF64, AIFF/AIFC, DSF or DFF container, or within the first bytes searched;
// then the audio attributes of the host file.
#include <algorithm>
#include <cstring>
#include <memory>

#include "tags/core/BufferedStream.h"
#include "tags/core/ByteReader.h"
#include "tags/core/FileUtil.h"
#include "tags/core/MPEGFrame.h"
#include "tags/id3v2/Compression.h"
#include "tags/id3v2/ID3v2Hosts.h"
#include "tags/id3v2/ID3v2Tag.h"
#include "tags/id3v2/TextEncoding.h"
#include "tags/id3v2/Unsynchronisation.h"

namespace velmora {

namespace {

// Far more than any real tag holds; a hostile tag of tiny frames cannot make
// the list grow to millions of objects.
constexpr int kMaxFramesLoaded = 100000;
constexpr int64_t kSearchWindow = 64 * 1024;
constexpr int64_t kID3v1Size = 128;
constexpr int64_t kLyrics3FooterSize = 15;  // six size digits and "LYRICS200"
constexpr int64_t kAPEv2FooterSize = 32;
// A larger tag is not kept as read: its copy would cost more memory than its
// second reading at a save costs time.
constexpr int64_t kMaxBytesAsRead = 1 << 20;

// The first "ID3" within `length` bytes from start, or -1.
int64_t SearchTag(TBlockReader& in, int64_t start, uint32_t length) {
    const int64_t end = std::min<int64_t>(in.Size(), start + static_cast<int64_t>(length));
    for (int64_t at = start; at < end; at += kSearchWindow) {
        std::vector<uint8_t> window = in.Bytes(at, static_cast<size_t>(std::min(kSearchWindow, end - at) + 2));
        for (size_t i = 0; i + 3 <= window.size() && at + static_cast<int64_t>(i) < end; ++i)
            if (std::memcmp(window.data() + i, "ID3", 3) == 0) return at + static_cast<int64_t>(i);
    }
    return -1;
}

// The ID3v1 trailer (with a Lyrics3 v2 block) and an APEv2 tag in front of
// it, read from their footers only.
void ProbeTrailingTags(TBlockReader& in, TID3v2HostLayout& layout) {
    const int64_t size = in.Size();
    int64_t end = size;
    if (size >= kID3v1Size && in.Matches(size - kID3v1Size, "TAG")) {
        layout.ID3v1TagSize = kID3v1Size;
        end -= kID3v1Size;
        if (end >= kLyrics3FooterSize && in.Matches(end - 9, "LYRICS200")) {
            std::vector<uint8_t> digits = in.Bytes(end - kLyrics3FooterSize, 6);
            int64_t blockSize = 0;
            bool valid = digits.size() == 6;
            for (uint8_t digit : digits) {
                valid = valid && digit >= '0' && digit <= '9';
                blockSize = blockSize * 10 + (digit - '0');
            }
            const int64_t blockStart = end - kLyrics3FooterSize - blockSize;
            if (valid && blockStart >= 0 && in.Matches(blockStart, "LYRICSBEGIN")) {
                layout.ID3v1TagSize += blockSize + kLyrics3FooterSize;
                end = blockStart;
            }
        }
    }
    if (end < kAPEv2FooterSize || !in.Matches(end - kAPEv2FooterSize, "APETAGEX")) return;
    uint8_t footer[kAPEv2FooterSize];
    if (!in.Read(end - kAPEv2FooterSize, footer, sizeof footer)) return;
    TByteReader reader(footer, sizeof footer);
    reader.Skip(12);
    const int64_t tagSize = reader.U32LE();  // items and footer
    reader.Skip(4);
    const bool hasHeader = reader.U32LE() & 0x80000000u;
    const int64_t total = tagSize + (hasHeader ? kAPEv2FooterSize : 0);
    if (tagSize >= kAPEv2FooterSize && total <= end) layout.APEv2TagSize = total;
}

// Where zero padding that starts at `from` ends, when what follows it is an
// MPEG frame or the end of the stream; else `from` itself (zeros in front of
// anything else may be that thing's own bytes).
int64_t PaddingBeforeAudio(TStream& stream, int64_t from, int64_t limit) {
    constexpr int64_t kChunk = 64 * 1024;
    const int64_t streamSize = stream.GetSize();
    limit = std::min(limit, streamSize);
    int64_t end = from;
    stream.SetPosition(from);
    while (end < limit) {
        const std::vector<uint8_t> bytes = stream.ReadBytes(std::min(kChunk, limit - end));
        if (bytes.empty()) break;
        const auto nonZero = std::find_if(bytes.begin(), bytes.end(), [](uint8_t b) { return b != 0; });
        end += nonZero - bytes.begin();
        if (nonZero != bytes.end()) break;
    }
    if (end == from || end == streamSize) return end;
    stream.SetPosition(end);
    const std::vector<uint8_t> audio = stream.ReadBytes(kMaxMPEGFrameLength + 16);
    const bool endsStream = end + static_cast<int64_t>(audio.size()) >= streamSize;
    return FindMPEGFrame(audio.data(), audio.size(), 1, endsStream) == 0 ? end : from;
}

}  // namespace

int TID3v2Tag::LoadFromFile(const std::string& fileName, bool buffered) {
    Clear();
    if (!FileExists(fileName)) return id3v2result::kCannotOpen;
    std::unique_ptr<TFileStream> file;
    try {
        file = std::make_unique<TFileStream>(fileName, TFileMode::Read);
    } catch (const std::exception&) {
        return id3v2result::kCannotOpen;
    }
    return LoadFromFile(fileName, *file, buffered);
}

int TID3v2Tag::LoadFromFile(const std::string& fileName, TStream& file, bool buffered, bool lookForMPEGAudio) {
    FLookForMPEGAudio = lookForMPEGAudio;
    int result = id3v2result::kUnexpected;
    try {
        file.SetPosition(0);
        result = LoadFromStream(file, buffered);
    } catch (const std::exception&) {
    }
    FLookForMPEGAudio = true;
    if (result < id3v2result::kCannotOpen) SourceFileName = fileName;
    return result;
}

int TID3v2Tag::LoadFromMemory(const void* memoryAddress) {
    Clear();
    if (memoryAddress == nullptr) return id3v2result::kNoTag;
    const uint8_t* bytes = static_cast<const uint8_t*>(memoryAddress);
    if (std::memcmp(bytes, "ID3", 3) != 0) return id3v2result::kNoTag;
    TByteReader reader(bytes + 6, 4);
    size_t length = static_cast<size_t>(kID3v2HeaderSize) + reader.SyncSafe32();
    if (bytes[3] == 4 && (bytes[5] & 0x10)) length += static_cast<size_t>(kID3v2HeaderSize);
    TMemoryStream stream(std::vector<uint8_t>(bytes, bytes + length));
    return LoadFromStream(stream, false);
}

int TID3v2Tag::LoadFromStream(TStream& stream, bool buffered) {
    Clear();
    try {
        std::unique_ptr<TBufferedStream> wrapper;
        TStream* in = &stream;
        if (buffered) {
            wrapper = std::make_unique<TBufferedStream>(stream);
            in = wrapper.get();
        }
        FFileSize = in->GetSize();
        const int64_t start = in->Position();
        int64_t tagOffset = -1;
        FSourceFileType = ID3v2HostContainerType(*in, start);
        {
            TBlockReader blocks(*in);
            if (blocks.Matches(start, "ID3")) tagOffset = start;
            else if (FSourceFileType != sftUnknown)
                tagOffset = id3v2host::FindTagInContainer(blocks, start, FSourceFileType);
            else if (BeginningSearchLength > 0)
                tagOffset = SearchTag(blocks, start, BeginningSearchLength);
        }
        int result = id3v2result::kNoTag;
        if (tagOffset >= 0) {
            in->SetPosition(tagOffset);
            result = LoadTagFromStream(*in);
        }
        // Only a tag at the start of a plain file is found again by its bytes.
        if (tagOffset != 0 || FSourceFileType != sftUnknown) FBytesAsRead.Clear();
        FWasUnsynchronised = Unsynchronised;
        if (AutoRemoveUnsynchronisation) RemoveUnsynchronisationOnAllFrames();
        ReadAudioAttributes(*in, start);
        in->SetPosition(Loaded ? FPosition + TotalSize() : start);
        return result;
    } catch (const std::exception&) {
        return id3v2result::kUnexpected;
    }
}

int TID3v2Tag::LoadTagFromStream(TStream& stream) {
    try {
        const int64_t position = stream.Position();
        std::vector<uint8_t> header = stream.ReadBytes(kID3v2HeaderSize);
        if (header.size() < 3 || std::memcmp(header.data(), "ID3", 3) != 0) return id3v2result::kNoTag;
        if (header.size() < static_cast<size_t>(kID3v2HeaderSize)) return id3v2result::kUnexpected;
        const uint8_t major = header[3];
        if (major < 2 || major > 4) return id3v2result::kUnsupportedVersion;

        MajorVersion = major;
        MinorVersion = header[4];
        Flags = header[5];
        Unsynchronised = Flags & 0x80;
        if (major == 2) {
            Compressed = Flags & 0x40;
        } else {
            ExtendedHeader = Flags & 0x40;
            Experimental = Flags & 0x20;
            FooterPresent = major == 4 && (Flags & 0x10);
        }
        std::copy(header.begin() + 6, header.end(), CodedSize.begin());
        TByteReader sizeReader(header.data() + 6, 4);
        Size = static_cast<uint32_t>(kID3v2HeaderSize) + sizeReader.SyncSafe32();
        FPosition = position;
        InflateAllowance = InflateAllowanceFor(Size);
        Loaded = true;

        // A size with a byte that is not syncsafe, or one that runs past the
        // end of the stream, tells nothing: the frames are read as far as they go.
        const bool syncsafe = std::none_of(header.begin() + 6, header.end(), [](uint8_t b) { return b & 0x80; });
        const int64_t declaredEnd = position + Size;
        const int64_t streamSize = stream.GetSize();
        const bool sizeFits = syncsafe && declaredEnd + (FooterPresent ? kID3v2HeaderSize : 0) <= streamSize;
        const int64_t framesLimit =
            sizeFits ? declaredEnd : std::min<int64_t>(streamSize, position + kID3v2HeaderSize + kMaxID3v2TagBodySize);
        const bool padded = LoadTagBody(stream, position + kID3v2HeaderSize, framesLimit, sizeFits ? declaredEnd : 0);
        // A tag whose reading stopped early keeps its stated size where it can:
        // nothing will be written into it, but its audio is looked for behind it.
        FSizeTrusted = sizeFits && (padded || FReadIncomplete);
        // Kept only when it is the whole tag: the bytes the stated size covers.
        if (FSizeTrusted && !FReadIncomplete && !FooterPresent &&
            static_cast<int64_t>(FBytesAsRead.Body.size()) + kID3v2HeaderSize == static_cast<int64_t>(Size))
            std::copy(header.begin(), header.end(), FBytesAsRead.Header.begin());
        else
            FBytesAsRead.Clear();
        FOwnedEnd = FSizeTrusted || FReadIncomplete ? FFramesEnd : PaddingBeforeAudio(stream, FFramesEnd, framesLimit);
        return id3v2result::kSuccess;
    } catch (const std::exception&) {
        return Loaded ? id3v2result::kSuccess : id3v2result::kUnexpected;
    }
}

bool TID3v2Tag::LoadTagBody(TStream& stream, int64_t bodyStart, int64_t framesLimit, int64_t paddingEnd) {
    FFramesEnd = bodyStart;
    FReadIncomplete = false;
    FBytesAsRead.Clear();
    // Reads frames up to end; returns where they end, noting an early stop.
    auto readFrames = [this](TStream& in, int64_t end) -> int64_t {
        if (ExtendedHeader && !ReadExtendedHeader(in, end)) {
            FReadIncomplete = true;
            return in.Position();
        }
        int64_t framesEnd = in.Position();
        while (framesEnd < end) {
            if (FrameCount() >= kMaxFramesLoaded) {
                FReadIncomplete = true;
                break;
            }
            const int before = FrameCount();
            in.SetPosition(framesEnd);
            if (!LoadFrame(in, end)) {
                // No frame read: the padding (or what follows the frames)
                // starts here. A frame begun but not finished: stopped early.
                if (FrameCount() != before) FReadIncomplete = true;
                break;
            }
            framesEnd = in.Position();
        }
        return framesEnd;
    };
    // 2.2 and 2.3 unsynchronise the whole body, frame headers included, and
    // their frame sizes count the bytes after it is undone (as the taggers that
    // write such tags, and mutagen and eyeD3, read it).
    const bool unsynchronisedBody = MajorVersion <= 3 && Unsynchronised;
    bool padded = false;
    if (unsynchronisedBody || paddingEnd == framesLimit) {
        // A body whose size is believed (or that must be undone as a whole) is
        // read in one piece, and its frames from memory.
        const int64_t available = std::min(framesLimit, stream.GetSize()) - bodyStart;
        if (available <= 0) return true;
        stream.SetPosition(bodyStart);
        std::vector<uint8_t> raw = stream.ReadBytes(available);
        TMemoryStream body(unsynchronisedBody ? velmora::RemoveUnsynchronisation(raw) : std::move(raw));
        if (unsynchronisedBody) Unsynchronised = false;  // the frames read from it hold plain data
        const int64_t plainEnd = readFrames(body, body.GetSize());
        if (unsynchronisedBody) Unsynchronised = true;
        FFramesEnd = bodyStart + (unsynchronisedBody ? static_cast<int64_t>(UnsynchronisedLength(raw, static_cast<size_t>(plainEnd)))
                                                     : plainEnd);
        const std::vector<uint8_t>& plain = body.Bytes();
        padded = !FReadIncomplete && bodyStart + available >= paddingEnd &&
                 std::all_of(plain.begin() + plainEnd, plain.end(), [](uint8_t b) { return b == 0; });
        // The body as the file holds it; its header is kept once the size is believed.
        if (padded && !unsynchronisedBody && body.GetSize() <= kMaxBytesAsRead)
            FBytesAsRead.Body = std::move(body.Bytes());
    } else {
        // A size not believed: the frames are read from the stream as far as they go.
        stream.SetPosition(bodyStart);
        FFramesEnd = readFrames(stream, framesLimit);
    }
    // In 2.4 the tag's flag says that every frame is unsynchronised.
    if (MajorVersion == 4 && Unsynchronised)
        for (const auto& frame : Frames) frame->Unsynchronised = true;
    return padded;
}

bool TID3v2Tag::ReadExtendedHeader(TStream& stream, int64_t tagEnd) {
    const int64_t at = stream.Position();
    const int64_t left = std::min(tagEnd, stream.GetSize()) - at;
    std::vector<uint8_t> head = stream.ReadBytes(std::min<int64_t>(std::max<int64_t>(left, 0), 4));
    stream.SetPosition(at);
    // Some writers set the flag without writing the header: frames start here.
    if (head.size() == 4 && IsFrameIDChars(head.data(), 4)) {
        ExtendedHeader = false;
        return true;
    }
    if (head.size() < 4) {
        FError = true;
        return false;
    }
    TByteReader sizeReader(head);
    if (MajorVersion == 3) {
        // The size counts the bytes after the size field: flags, padding size, CRC.
        const uint32_t size = sizeReader.U32BE();
        ExtendedHeader3.Size = size;
        std::copy(head.begin(), head.end(), ExtendedHeader3.CodedSize.begin());
        if (size < 2 || size > left - 4) {
            FError = true;
            return false;
        }
        stream.SetPosition(at + 4);
        std::vector<uint8_t> bytes = stream.ReadBytes(size);
        if (bytes.size() != size) return false;
        TByteReader reader(bytes);
        ExtendedHeader3.Flags = reader.U16BE();
        ExtendedHeader3.CRCPresent = ExtendedHeader3.Flags & 0x8000;
        ExtendedHeader3.Data.Bytes().assign(bytes.begin() + 2, bytes.end());
        stream.SetPosition(at + 4 + size);
        return true;
    }

    // 2.4: the size counts the whole extended header.
    TID3v2ExtendedHeader4& extended = ExtendedHeader4;
    const uint32_t size = sizeReader.SyncSafe32();
    extended.Size = size;
    std::copy(head.begin(), head.end(), extended.CodedSize.begin());
    if (size < 6 || size > left) {
        FError = true;
        return false;
    }
    std::vector<uint8_t> bytes = stream.ReadBytes(size);
    if (bytes.size() != size) return false;
    TByteReader reader(bytes);
    reader.Skip(4);
    extended.FlagBytes = reader.U8();
    extended.Flags = reader.U8();
    extended.ExtendedFlagsData.assign(bytes.begin() + 6, bytes.end());
    // Each set flag, in this order, has a length byte and that much data.
    TByteReader data(extended.ExtendedFlagsData);
    for (uint8_t flag : {uint8_t(0x40), uint8_t(0x20), uint8_t(0x10)}) {
        if (!(extended.Flags & flag) || !data.Has(1)) continue;
        const uint8_t length = data.U8();
        if (!data.Has(length)) break;
        const uint8_t* value = data.Take(length);
        extended.ExtendedFlagsDataSize += length;
        if (flag == 0x40) extended.TagIsAnUpdate = true;
        if (flag == 0x20) extended.CRCPresent = true;
        if (flag == 0x10) {
            extended.TagRestrictions = true;
            if (length >= 1) {
                const uint8_t r = value[0];
                extended.TagRestrictionsData = r;
                extended.TagSizeRestriction = static_cast<TID3v2ExtendedHeader4TagSizeRestriction>(r >> 6);
                extended.TextEncodingRestrictions =
                    static_cast<TID3v2ExtendedHeader4TextEncodingRestriction>((r >> 5) & 1);
                extended.TextFieldsSizeRestriction =
                    static_cast<TID3v2ExtendedHeader4TextFieldsSizeRestriction>((r >> 3) & 3);
                extended.ImageEncodingRestriction =
                    static_cast<TID3v2ExtendedHeader4ImageEncodingRestriction>((r >> 2) & 1);
                extended.ImageSizeRestriction = static_cast<TID3v2ExtendedHeader4ImageSizeRestriction>(r & 3);
            }
        }
    }
    stream.SetPosition(at + size);
    return true;
}

void TID3v2Tag::ReadAudioAttributes(TStream& stream, int64_t start) {
    // Without the option only the kind of host is wanted, which a container
    // already told.
    if (!ParseAudioAttributes && FSourceFileType != sftUnknown) return;
    TID3v2HostLayout layout;
    // Only a file that is no container is searched for MPEG frames, from
    // behind every tag at the start, not only the one read.
    const bool lookForMPEG = FLookForMPEGAudio && FSourceFileType == sftUnknown;
    if (Loaded && FPosition == start && lookForMPEG)
        layout.LeadingTagSize = TotalSize() + id3v2host::LeadingTagsLength(stream, start + TotalSize());
    else if (Loaded) layout.LeadingTagSize = FPosition - start + TotalSize();
    layout.MPEGSearchLength = lookForMPEG ? MPEGSearchLength : 0;
    if (ParseAudioAttributes) {
        TBlockReader blocks(stream);
        ProbeTrailingTags(blocks, layout);
    }
    stream.SetPosition(start);
    const TID3v2StreamAttributes attributes = AnalyseID3v2HostStream(stream, layout);
    if (FSourceFileType == sftUnknown) FSourceFileType = attributes.SourceFileType;
    if (!ParseAudioAttributes) return;

    APEv2TagSize = static_cast<uint32_t>(std::min<int64_t>(layout.APEv2TagSize, UINT32_MAX));
    MPEGInfo = attributes.MPEGInfo;
    WAVInfo = attributes.WAVInfo;
    AIFFInfo = attributes.AIFFInfo;
    DSFInfo = attributes.DSFInfo;
    DFFInfo = attributes.DFFInfo;
    FPlayTime = attributes.PlayTime;
    FSampleCount = attributes.SampleCount;
    FBitRate = attributes.BitRate;

    if (UseTLENForPlaytime) {
        // TLEN: the length in milliseconds as text.
        if (const TID3v2Frame* frame = Frame(FrameExists("TLEN"))) {
            TByteReader reader(frame->Data());
            const uint8_t encoding = ReadEncodingByte(reader);
            TID3v2TextReader text(reader, encoding);
            double milliseconds = 0;
            bool digits = false;
            for (char16_t c : text.ReadField()) {
                if (c == u' ' && !digits) continue;
                if (c < u'0' || c > u'9') break;
                milliseconds = milliseconds * 10 + (c - u'0');
                digits = true;
            }
            if (milliseconds > 0) FPlayTime = milliseconds / 1000.0;
        }
    }
}

}  // namespace velmora
