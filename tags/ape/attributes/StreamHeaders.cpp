/*
 * Picks the reader for an audio header. WavPack, Musepack and Monkey's Audio are tried in that
 * order, each only when its flag in tags is set and the extension is empty or equals its
 * upper-case form. The first reader that loads is returned, and nullptr otherwise.
 */
#include "tags/ape/attributes/StreamHeaders.h"

#include <algorithm>

#include "tags/ape/attributes/MonkeysAudioHeader.h"
#include "tags/ape/attributes/MusepackHeader.h"
#include "tags/ape/attributes/WavPackHeader.h"
#include "tags/core/Tags.h"

namespace velmora {

std::unique_ptr<TStreamHeaderAttributes> ReadStreamHeader(const TTags& tags, TStream& stream,
                                                          const std::string& extension, const TTagSpans& spans) {
    const bool anyFile = extension.empty();
    if (tags.ParseWavPackAudioAttributes && (anyFile || extension == ".WV")) {
        auto header = std::make_unique<TWAVPackfile>();
        // Only WavPack gets the position reset and no leading span; the other readers start after
        // spans.Leading.
        stream.SetPosition(0);
        if (header->LoadFromStream(stream, spans.Trailing)) return header;
    }
    if (tags.ParseMusePackAudioAttributes && (anyFile || extension == ".MPC")) {
        auto header = std::make_unique<TMPEGplus>();
        if (header->LoadFromStream(stream, spans.Leading, spans.Trailing)) return header;
    }
    if (tags.ParseMonkeyAudioAttributes && (anyFile || extension == ".APE")) {
        auto header = std::make_unique<TMonkey>();
        if (header->LoadFromStream(stream, spans.Leading, spans.Trailing)) return header;
    }
    return nullptr;
}

}  // namespace velmora
