/*
 * Implements the two ways of saving, over a named file or a caller's stream: Patch compares a byte
 * range with what is there and overwrites it in place, and Rewrite builds the whole new content
 * through a writer callback.
 */
#include "tags/vorbis/common/SaveTarget.h"

#include <algorithm>

#include "tags/core/FileUtil.h"

namespace velmora {

namespace {

bool PatchStream(TStream& target, int64_t position, const std::vector<uint8_t>& bytes) {
    target.SetPosition(position);
    std::vector<uint8_t> old = target.ReadBytes(static_cast<int64_t>(bytes.size()));
    size_t first = 0;
    while (first < old.size() && old[first] == bytes[first]) ++first;
    if (first == bytes.size()) return false;
    size_t last = bytes.size();
    if (old.size() == bytes.size())
        while (last > first && old[last - 1] == bytes[last - 1]) --last;
    target.SetPosition(position + static_cast<int64_t>(first));
    target.WriteBuffer(bytes.data() + first, static_cast<int64_t>(last - first));
    return true;
}

}  // namespace

void CopyBytes(TStream& source, TStream& out, int64_t count) {
    if (count > 0) out.CopyFrom(source, count);
}

bool TSaveTarget::Patch(int64_t position, const std::vector<uint8_t>& bytes) {
    if (FStream != nullptr) return PatchStream(*FStream, position, bytes);
    // Without a stream, the file is opened for reading and writing on each call.
    TFileStream file(FFileName, TFileMode::ReadWrite);
    return PatchStream(file, position, bytes);
}

void TSaveTarget::Rewrite(const std::function<void(TStream& source, TStream& out)>& writer) {
    if (FStream == nullptr) {
        RewriteFileAtomically(FFileName, [&](TFileStream& out) {
            TFileStream source(FFileName, TFileMode::Read);
            writer(source, out);
        });
        return;
    }
    // A stream has no rename: the new content is built in memory first, so
    // that a failure while building it leaves the stream untouched.
    TMemoryStream built;
    FStream->SetPosition(0);
    writer(*FStream, built);
    // The stream is truncated and refilled only after writer has returned, then left at position
    // 0.
    FStream->SetSize(0);
    FStream->SetPosition(0);
    FStream->WriteBuffer(built.Bytes().data(), static_cast<int64_t>(built.Bytes().size()));
    FStream->SetPosition(0);
}

}  // namespace velmora
