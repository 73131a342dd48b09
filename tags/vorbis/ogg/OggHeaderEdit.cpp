#include "tags/vorbis/ogg/OggHeaderEdit.h"

#include <algorithm>
#include <unordered_set>

#include "tags/vorbis/ogg/OggPaging.h"

namespace velmora {

namespace {

void Pad(const TOggHeaderEdit& edit, std::vector<TOggPacket>& packets, size_t padding) {
    if (edit.PaddingPacket < 0) return;
    TOggPacket& packet = packets[static_cast<size_t>(edit.PaddingPacket)];
    if (edit.AddPadding)
        edit.AddPadding(packet, padding);
    else
        packet.insert(packet.end(), padding, 0);
}

int64_t OldSize(const TOggHeaderPackets& old) {
    int64_t size = 0;
    for (const TOggPageRef& page : old.Pages) size += static_cast<int64_t>(page.Size);
    return size;
}

bool EndsStream(const TOggHeaderPackets& old) { return old.Pages.back().TypeFlag & kOggLastPage; }

// Lacing values and bytes of one packet: the quantity padding must make up.
int64_t PacketCost(size_t size) { return static_cast<int64_t>(size + size / 255 + 1); }

// The packets padded to fill the old pages exactly, page for page; nullopt
// when no padding within the limit does.
std::optional<std::vector<TOggPacket>> FitInPlace(const TOggHeaderEdit& edit) {
    const TOggHeaderPackets& old = *edit.Old;
    if (edit.ForceRewrite || !old.Contiguous) return std::nullopt;
    const size_t pages = old.Pages.size();
    const int64_t target = OldSize(old);
    std::vector<TOggPacket> packets = edit.Packets;
    if (edit.PaddingPacket >= 0) {
        const size_t unpadded = packets[static_cast<size_t>(edit.PaddingPacket)].size();
        const int64_t others = OggPagedSize(packets, pages) - PacketCost(unpadded);
        const int64_t wanted = target - others;  // the padded packet's cost
        // cost(L) = L + L / 255 + 1 grows by 1 or 2 per byte: try the sizes around its inverse.
        const int64_t estimate = (wanted - 1) * 255 / 256;
        std::optional<size_t> padding;
        for (int64_t size = estimate - 2; size <= estimate + 2; ++size)
            if (size >= static_cast<int64_t>(unpadded) && PacketCost(static_cast<size_t>(size)) == wanted)
                padding = static_cast<size_t>(size) - unpadded;
        if (!padding || *padding > edit.MaxPadding) return std::nullopt;
        Pad(edit, packets, *padding);
    }
    if (OggPagedSize(packets, pages) != target || !OggPageCountPossible(packets, pages)) return std::nullopt;
    return packets;
}

class TPageSink {
public:
    explicit TPageSink(TStream& out) : FOut(out) {}
    ~TPageSink() = default;
    void Write(const uint8_t* data, size_t size) {
        FPending.insert(FPending.end(), data, data + size);
        if (FPending.size() >= (1 << 16)) Flush();
    }
    void Flush() {
        FOut.WriteBuffer(FPending.data(), static_cast<int64_t>(FPending.size()));
        FPending.clear();
    }

private:
    TStream& FOut;
    std::vector<uint8_t> FPending;
};

// The whole stream again, with the new pages in place of the old ones.
void WriteRewritten(TStream& source, TStream& out, const TOggHeaderEdit& edit, const std::vector<uint8_t>& pages,
                    size_t pageCount) {
    const TOggHeaderPackets& old = *edit.Old;
    const int64_t regionStart = old.Pages.front().Position;
    // Everything before the old pages, with the changed page put in.
    source.SetPosition(0);
    if (edit.ChangedPage && edit.ChangedPage->first < regionStart) {
        const auto& [position, bytes] = *edit.ChangedPage;
        CopyBytes(source, out, position);
        out.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        source.SetPosition(position + static_cast<int64_t>(bytes.size()));
        CopyBytes(source, out, regionStart - source.Position());
    } else {
        CopyBytes(source, out, regionStart);
    }

    std::unordered_set<int64_t> oldPositions;
    for (const TOggPageRef& page : old.Pages) oldPositions.insert(page.Position);
    const int64_t regionEnd = old.Pages.back().Position + static_cast<int64_t>(old.Pages.back().Size);
    const uint32_t delta = static_cast<uint32_t>(pageCount) - static_cast<uint32_t>(old.Pages.size());
    bool renumber = delta != 0 && !EndsStream(old);

    TPageSink sink(out);
    sink.Write(pages.data(), pages.size());
    TOggPageReader reader(source, regionStart, 1 << 16);
    TOggPage page;
    int64_t rest = regionStart;
    while (reader.Next(page)) {
        rest = page.End();
        if (oldPositions.count(page.Position)) continue;
        if (page.Header.Serial == old.Serial && renumber) {
            if (page.Header.TypeFlag & kOggFirstPage) {
                renumber = false;  // the serial begins a new, chained stream
            } else {
                SetOggPageNumber(page.Bytes.data(), page.Header.PageNumber + delta);
                StampOggChecksum(page.Bytes.data(), page.Bytes.size());
                if (page.Header.TypeFlag & kOggLastPage) renumber = false;
            }
        }
        sink.Write(page.Bytes.data(), page.Bytes.size());
        // Past the old pages and with nothing to renumber, the rest is copied as it is.
        if (!renumber && page.End() >= regionEnd) break;
    }
    sink.Flush();
    // Whatever follows (the rest of the file, or bytes that are no page) as it is.
    source.SetPosition(std::max(rest, regionEnd));
    CopyBytes(source, out, source.GetSize() - source.Position());
}

}  // namespace

TOggEditOutcome ApplyOggHeaderEdit(TSaveTarget& target, const TOggHeaderEdit& edit) {
    const TOggHeaderPackets& old = *edit.Old;
    TOggPaging paging;
    paging.Serial = old.Serial;
    paging.FirstPageNumber = old.Pages.front().PageNumber;
    paging.LastPageEndsStream = EndsStream(old);

    if (auto packets = FitInPlace(edit)) {
        if (*packets == old.Packets && !edit.ChangedPage) return TOggEditOutcome::Unchanged;
        paging.PageCount = old.Pages.size();
        bool written = false;
        if (edit.ChangedPage) written |= target.Patch(edit.ChangedPage->first, edit.ChangedPage->second);
        written |= target.Patch(old.Pages.front().Position, PagePackets(*packets, paging));
        return written ? TOggEditOutcome::InPlace : TOggEditOutcome::Unchanged;
    }

    if (edit.Packets == old.Packets && !edit.ChangedPage) return TOggEditOutcome::Unchanged;
    std::vector<TOggPacket> packets = edit.Packets;
    Pad(edit, packets, edit.RewritePadding);
    size_t pageCount = 0;
    const std::vector<uint8_t> pages = PagePackets(packets, paging, &pageCount);
    target.Rewrite([&](TStream& source, TStream& out) { WriteRewritten(source, out, edit, pages, pageCount); });
    return TOggEditOutcome::Rewritten;
}

}  // namespace velmora
