/*
 * Cuts packets into segments of at most 255 bytes, groups the segments into pages, and writes
 * those pages with headers and checksums. The size helpers follow the same layout as PagePackets,
 * so OggPagedSize predicts its output exactly for a given page count.
 */
#include "tags/vorbis/ogg/OggPaging.h"

namespace velmora {

namespace {

struct TSegment {
    const uint8_t* Data;
    uint8_t Size;
    bool EndsPacket;
};

std::vector<TSegment> Segments(const std::vector<TOggPacket>& packets) {
    std::vector<TSegment> segments;
    segments.reserve(OggLacingCount(packets));
    for (const TOggPacket& packet : packets) {
        size_t offset = 0;
        while (packet.size() - offset >= 255) {
            segments.push_back({packet.data() + offset, 255, false});
            offset += 255;
        }
        // A packet whose size is a multiple of 255 gets a closing 0 segment: 510 bytes become 255,
        // 255, 0, and an empty packet becomes a single 0 segment.
        segments.push_back({packet.data() + offset, static_cast<uint8_t>(packet.size() - offset), true});
    }
    return segments;
}

// How many segments each page takes.
std::vector<size_t> PageSizes(const std::vector<TSegment>& segments, size_t pageCount) {
    std::vector<size_t> sizes;
    if (pageCount > 0) {
        // Even spread, where the first segments.size() % pageCount pages take one extra: 10
        // segments over 3 pages give 4, 3, 3.
        for (size_t i = 0; i < pageCount; ++i)
            sizes.push_back(segments.size() / pageCount + (i < segments.size() % pageCount ? 1 : 0));
        return sizes;
    }
    size_t count = 0, data = 0;
    for (const TSegment& segment : segments) {
        ++count;
        data += segment.Size;
        // A page closes at 255 segments or once its data reaches the limit, for example after 17
        // full segments (17 × 255 = 4335 bytes).
        if (count == 255 || data >= kOggPageDataLimit) {
            sizes.push_back(count);
            count = data = 0;
        }
    }
    if (count > 0) sizes.push_back(count);
    return sizes;
}

}  // namespace

size_t OggLacingCount(const std::vector<TOggPacket>& packets) {
    size_t count = 0;
    // One lacing value for each full 255 bytes plus the closing one, the same count that Segments
    // produces.
    for (const TOggPacket& packet : packets) count += packet.size() / 255 + 1;
    return count;
}

size_t OggNaturalPageCount(const std::vector<TOggPacket>& packets) {
    return PageSizes(Segments(packets), 0).size();
}

bool OggPageCountPossible(const std::vector<TOggPacket>& packets, size_t pageCount) {
    size_t lacing = OggLacingCount(packets);
    // Each page needs at least one segment and can hold at most 255.
    return pageCount > 0 && lacing >= pageCount && lacing <= 255 * pageCount;
}

int64_t OggPagedSize(const std::vector<TOggPacket>& packets, size_t pageCount) {
    // Each page has 27 header bytes, plus one lacing byte per segment, plus the data. One 300-byte
    // packet on one page takes 27 + 2 + 300 = 329.
    int64_t size = static_cast<int64_t>(kOggHeaderSize * pageCount + OggLacingCount(packets));
    for (const TOggPacket& packet : packets) size += static_cast<int64_t>(packet.size());
    return size;
}

std::vector<uint8_t> PagePackets(const std::vector<TOggPacket>& packets, const TOggPaging& paging, size_t* pagesMade) {
    const std::vector<TSegment> segments = Segments(packets);
    const std::vector<size_t> sizes = PageSizes(segments, paging.PageCount);
    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(OggPagedSize(packets, sizes.size())));
    size_t next = 0;
    // Carried from page to page: a page whose first segment continues a packet begun on the page
    // before is flagged kOggContinued.
    bool continued = false;
    std::vector<uint8_t> data;
    for (size_t page = 0; page < sizes.size(); ++page) {
        TOggHeader header;
        header.Serial = paging.Serial;
        header.PageNumber = paging.FirstPageNumber + static_cast<uint32_t>(page);
        header.TypeFlag = continued ? kOggContinued : 0;
        if (page + 1 == sizes.size() && paging.LastPageEndsStream) header.TypeFlag |= kOggLastPage;
        bool packetEnds = false;
        data.clear();
        for (size_t i = 0; i < sizes[page]; ++i, ++next) {
            const TSegment& segment = segments[next];
            header.LacingValues.push_back(segment.Size);
            data.insert(data.end(), segment.Data, segment.Data + segment.Size);
            packetEnds |= segment.EndsPacket;
            continued = !segment.EndsPacket;
        }
        // Header packets carry granule 0; a page on which none ends carries none.
        header.AbsolutePosition = packetEnds ? 0 : kOggNoGranule;
        const size_t start = out.size();
        AppendOggPage(out, header, data.data(), data.size());
        // Stamped once the page is complete, over this page's bytes only, counted from start.
        StampOggChecksum(out.data() + start, out.size() - start);
    }
    if (pagesMade) *pagesMade = sizes.size();
    return out;
}

}  // namespace velmora
