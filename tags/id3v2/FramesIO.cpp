// Reading frames from a stream and writing them back.
#include <algorithm>
#include <exception>

#include "tags/core/ByteReader.h"
#include "tags/id3v2/FrameHeader.h"
#include "tags/id3v2/Frames.h"
#include "tags/id3v2/chapters/FrameWithSubFrames.h"

namespace velmora {

uint64_t TID3v2Frames::FullFrameSize(int frameIndex) const {
    const TID3v2Frame* frame = Frame(frameIndex);
    if (!frame) return 0;
    return frame->Data().size() + ExtraBytesToWrite(*frame, Root->MajorVersion);
}

namespace {

// Whether a frame whose data ends at `at` is followed by what may follow a
// frame: the end of the tag, another frame ID, or padding.
bool EndsAtAFrameBoundary(TStream& stream, int64_t at, int64_t tagEnd, size_t idLength) {
    if (at == tagEnd) return true;
    if (at > tagEnd) return false;
    const int64_t back = stream.Position();
    stream.SetPosition(at);
    const std::vector<uint8_t> next = stream.ReadBytes(static_cast<int64_t>(idLength));
    stream.SetPosition(back);
    if (next.empty() || next[0] == 0) return true;
    return next.size() == idLength && IsFrameIDChars(next.data(), idLength);
}

// Some taggers write 2.4 frame sizes as plain big-endian numbers. The plain
// reading is taken when the syncsafe one does not end the frame at a frame
// boundary but the plain one does (as mutagen and TagLib read such tags).
uint32_t V24FrameSize(TStream& stream, const uint8_t* sizeBytes, int64_t dataStart, int64_t tagEnd) {
    TByteReader reader(sizeBytes, 4);
    const uint32_t plain = reader.U32BE();
    reader.Seek(0);
    const uint32_t syncsafe = reader.SyncSafe32();
    const bool isSyncsafe = (plain & 0x80808080u) == 0;
    if (isSyncsafe && (plain == syncsafe || EndsAtAFrameBoundary(stream, dataStart + syncsafe, tagEnd, 4)))
        return syncsafe;
    if (EndsAtAFrameBoundary(stream, dataStart + plain, tagEnd, 4)) return plain;
    return syncsafe;
}

}  // namespace

bool TID3v2Frames::LoadFrame(TStream& stream, int64_t tagEnd) {
    const uint8_t version = Root->MajorVersion;
    try {
        const int64_t end = std::min(tagEnd, stream.GetSize());
        int64_t left = end - stream.Position();
        const size_t idLength = FrameIDLength(version);
        const size_t headerLength = FrameHeaderLength(version);
        if (left < static_cast<int64_t>(idLength)) return false;

        std::vector<uint8_t> head = stream.ReadBytes(std::min<int64_t>(left, static_cast<int64_t>(headerLength)));
        if (head.size() < idLength || !IsFrameIDChars(head.data(), idLength)) return false;  // padding
        const int index = AddFrame(TFrameID::FromBytes(head.data(), idLength));
        TID3v2Frame& frame = *Frames[static_cast<size_t>(index)];
        if (head.size() < headerLength) return false;

        TByteReader reader(head);
        TID3v2FrameHeader header = ReadFrameHeader(reader, version);
        left -= static_cast<int64_t>(head.size());
        if (version == 4) {
            const uint32_t syncsafe = header.Size;
            header.Size = V24FrameSize(stream, head.data() + 4, stream.Position(), end);
            if (header.Size != syncsafe || (head[4] | head[5] | head[6] | head[7]) & 0x80) Root->FrameSizesRepaired = true;
        }
        frame.Flags = header.Flags;
        if (header.Size > left) {
            Root->FError = true;
            return false;
        }
        frame.Size = header.Size;

        if (frame.Size > 0) {
            if (version == 3) frame.DecodeFlags3();
            if (version == 4) frame.DecodeFlags4();
            if (version < 4) frame.Unsynchronised = Root->Unsynchronised;

            const size_t extra = ExtraBytesToRead(frame, version);
            const bool keptRaw = extra > frame.Size;
            if (keptRaw) {
                // The flags announce more header bytes than the frame holds: its
                // bytes are kept as they are, and reading goes on behind it.
                frame.GroupingIdentity = frame.Encrypted = frame.Compressed = frame.DataLengthIndicator = false;
            } else if (extra > 0) {
                std::vector<uint8_t> bytes = stream.ReadBytes(static_cast<int64_t>(extra));
                if (bytes.size() < extra) return false;
                TByteReader extraReader(bytes);
                ReadExtraBytes(extraReader, version, frame);
                frame.Size -= static_cast<uint32_t>(extra);
            }

            const bool picture = frame.ID == TFrameID("APIC") || frame.ID == TFrameID("PIC");
            if ((picture && !Root->ParseCoverArts) || !Root->ReadFrameData)
                stream.Seek(frame.Size, TSeekOrigin::Current);
            else if (!LoadFrameData(stream, index))
                return false;
            if (keptRaw) {
                frame.RawFlags = header.Flags;
                frame.RawFlagsVersion = version;
            }
        }
        if (version == 2) Convertv2Tov3(index);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TID3v2Frames::LoadFrameData(TStream& stream, int frameIndex) {
    TID3v2Frame* frame = Frame(frameIndex);
    if (!frame) return false;
    try {
        std::vector<uint8_t> data = stream.ReadBytes(frame->Size);
        const bool complete = data.size() == frame->Size;
        frame->SetData(std::move(data));
        // Chapter frames read their fields and sub-frames as soon as the data is in.
        if (auto* chapter = dynamic_cast<TID3v2FrameWithSubFrames*>(frame)) chapter->Parse();
        return complete;
    } catch (const std::exception&) {
        return false;
    }
}

bool TID3v2Frames::WriteAllFrames(TStream& stream) {
    const uint8_t version = Root->MajorVersion;
    if (version != 3 && version != 4) return false;
    if (!RebuildChaptersForVersion(*this)) return false;
    // Every header is built before the first byte goes out, so a frame that
    // does not fit leaves nothing half-written.
    std::vector<std::vector<uint8_t>> headers(Frames.size());
    for (size_t i = 0; i < Frames.size(); ++i) {
        TID3v2Frame& frame = *Frames[i];
        if (!frame.ID.IsValid(version) || frame.Data().empty()) continue;
        if (!EncodeFrameHeader(frame, version, frame.Data().size(), headers[i])) return false;
    }
    try {
        for (size_t i = 0; i < Frames.size(); ++i) {
            if (headers[i].empty()) continue;
            stream.WriteBuffer(headers[i].data(), static_cast<int64_t>(headers[i].size()));
            stream.WriteBuffer(Frames[i]->Data().data(), static_cast<int64_t>(Frames[i]->Data().size()));
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace velmora
