#include "tags/mp4/MP4Reader.h"

#include <algorithm>

#include "tags/core/ByteReader.h"

namespace velmora {

TMP4Reader::TMP4Reader(TStream& stream) : FStream(stream), FSize(stream.GetSize()) {}

std::span<const uint8_t> TMP4Reader::Peek(int64_t position, size_t count, int64_t readAheadEnd) {
    if (position < 0 || position >= FSize) return {};
    const int64_t wanted = std::min<int64_t>(static_cast<int64_t>(count), FSize - position);
    const int64_t windowEnd = FWindowStart + static_cast<int64_t>(FWindow.size());
    if (position < FWindowStart || position + wanted > windowEnd) {
        const int64_t end = std::min(FSize, std::max(position + wanted, std::min(position + kWindow, readAheadEnd)));
        FStream.SetPosition(position);
        FWindow = FStream.ReadBytes(end - position);
        FWindowStart = position;
    }
    const size_t offset = static_cast<size_t>(position - FWindowStart);
    return std::span<const uint8_t>(FWindow).subspan(offset, std::min<size_t>(count, FWindow.size() - offset));
}

std::vector<uint8_t> TMP4Reader::Read(int64_t position, int64_t count) {
    if (position < 0 || count < 0 || count > FSize - position) throw ETruncated();
    FStream.SetPosition(position);
    std::vector<uint8_t> bytes = FStream.ReadBytes(count);
    if (static_cast<int64_t>(bytes.size()) != count) throw ETruncated();
    return bytes;
}

std::optional<TMP4AtomHeader> TMP4Reader::Header(int64_t position, int64_t limit, int64_t readAheadEnd) {
    limit = std::min(limit, FSize);
    auto first = Peek(position, 8, std::max(readAheadEnd, position + 8));
    if (first.size() < 8 || limit - position < 8) return std::nullopt;
    const bool extended = first[0] == 0 && first[1] == 0 && first[2] == 0 && first[3] == 1;
    if (!extended) return DecodeAtomHeader(first, position, limit);
    return DecodeAtomHeader(Peek(position, 16, std::max(readAheadEnd, position + 16)), position, limit);
}

std::optional<TMP4AtomHeader> TMP4Reader::TopLevelHeader(int64_t position) { return Header(position, FSize, 0); }

std::vector<TMP4AtomHeader> TMP4Reader::Children(int64_t begin, int64_t end) {
    std::vector<TMP4AtomHeader> children;
    for (int64_t at = begin; at < end;) {
        auto header = Header(at, end, end);
        if (!header) break;
        children.push_back(*header);
        at = header->End();
    }
    return children;
}

std::optional<TMP4AtomHeader> TMP4Reader::Child(const TMP4AtomHeader& parent, TFourCC type, int64_t bodyOffset) {
    for (const TMP4AtomHeader& child : Children(parent.BodyStart() + bodyOffset, parent.End()))
        if (child.Type == type) return child;
    return std::nullopt;
}

}  // namespace velmora
