#include "tags/vorbis/ogg/OggHeaderPackets.h"

namespace velmora {

std::vector<TOggStreamStart> ReadStreamStarts(TOggPageReader& reader) {
    std::vector<TOggStreamStart> starts;
    TOggHeader header;
    TOggPage page;
    // The first page of another kind is left unread: a stream's comment
    // pages can be large, and not every reader needs them.
    while (reader.PeekHeader(header) && (header.TypeFlag & kOggFirstPage) && reader.Next(page)) {
        TOggStreamStart start;
        start.Serial = page.Header.Serial;
        // The identification packet is the page's first packet.
        size_t size = 0;
        for (uint8_t lacing : page.Header.LacingValues) {
            size += lacing;
            if (lacing < 255) {
                start.FirstPacketEnds = true;
                break;
            }
        }
        start.FirstPacket.assign(page.Data(), page.Data() + size);
        start.Page = std::move(page);
        starts.push_back(std::move(start));
    }
    return starts;
}

TOggHeaderPackets ReadHeaderPackets(TOggPageReader& reader, const TOggStreamStart& stream, const TEnoughPackets& enough) {
    TOggHeaderPackets result;
    result.Serial = stream.Serial;
    result.End = reader.Position();
    bool skipping = !stream.FirstPacketEnds;  // the rest of the first packet comes first
    bool otherPageSeen = false;
    TOggPacket current;
    TOggPageView page;
    while (reader.NextView(page)) {
        if (page.Header.Serial != stream.Serial) {
            if (!result.Pages.empty()) otherPageSeen = true;
            continue;
        }
        if (page.Header.TypeFlag & kOggFirstPage) break;  // the serial begins anew: a chained stream
        if (otherPageSeen) result.Contiguous = false;
        if (result.Pages.empty()) result.StartsPage = !skipping && !(page.Header.TypeFlag & kOggContinued);
        result.Pages.push_back({page.Position, static_cast<size_t>(page.End() - page.Position), page.Header.PageNumber,
                                page.Header.TypeFlag});
        result.End = page.End();
        const auto& lacing = page.Header.LacingValues;
        if (!skipping) current.reserve(current.size() + page.DataSize);
        // Segments are appended a packet's run at a time.
        size_t offset = 0, run = 0;
        for (size_t i = 0; i < lacing.size(); ++i) {
            run += lacing[i];
            if (lacing[i] == 255 && i + 1 < lacing.size()) continue;
            if (!skipping) current.insert(current.end(), page.Data + offset, page.Data + offset + run);
            offset += run;
            run = 0;
            if (lacing[i] == 255) continue;  // the packet goes on on the next page
            if (skipping) {
                skipping = false;
                continue;
            }
            result.Packets.push_back(std::move(current));
            current.clear();
            if (enough(result.Packets)) {
                result.Complete = true;
                result.EndsPage = i + 1 == lacing.size();
                return result;
            }
        }
    }
    return result;
}

}  // namespace velmora
