// Replacing a logical stream's header packets (the comment header, and the
// packets that share its pages) in an Ogg file. The new pages go in place
// when padding lets them fill the old ones exactly, page for page; otherwise
// the file is rewritten, and the stream's later pages are renumbered, with new
// checksums, while the pages of other streams pass unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "tags/vorbis/common/SaveTarget.h"
#include "tags/vorbis/ogg/OggHeaderPackets.h"

namespace velmora {

struct TOggHeaderEdit {
    const TOggHeaderPackets* Old = nullptr;  // the packets and pages being replaced
    std::vector<TOggPacket> Packets;          // the new packets, without padding
    // The packet that takes padding at its end (-1: none), and how: by
    // default zero bytes are appended.
    int PaddingPacket = -1;
    std::function<void(TOggPacket& packet, size_t padding)> AddPadding;
    size_t MaxPadding = 0;      // the most padding an in-place write may use
    size_t RewritePadding = 0;  // the padding of a rewritten file
    bool ForceRewrite = false;
    // A page before the old ones that changes too, keeping its size (Ogg
    // FLAC's first page): its position and its new bytes.
    std::optional<std::pair<int64_t, std::vector<uint8_t>>> ChangedPage;
};

enum class TOggEditOutcome { Unchanged, InPlace, Rewritten };

// Writes the edit; errors of the target are raised.
TOggEditOutcome ApplyOggHeaderEdit(TSaveTarget& target, const TOggHeaderEdit& edit);

}  // namespace velmora
