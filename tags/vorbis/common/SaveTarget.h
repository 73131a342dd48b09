// Where a FLAC or Ogg save goes, a file by name or a caller's stream, and the
// two ways of writing it: patching bytes in place, or rewriting it whole.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tags/core/Stream.h"

namespace velmora {

class TSaveTarget {
public:
    // With a stream, the stream is read and written; else the named file.
    TSaveTarget(const std::string& fileName, TStream* stream) : FFileName(fileName), FStream(stream) {}

    // Puts bytes at position, writing only the span in which they differ
    // from what is there. True when a byte was written.
    bool Patch(int64_t position, const std::vector<uint8_t>& bytes);
    // Replaces the whole content by what writer puts out while reading the
    // current content. A file is written through a temporary file renamed
    // over it, so that any failure leaves it as it was.
    void Rewrite(const std::function<void(TStream& source, TStream& out)>& writer);

private:
    std::string FFileName;
    TStream* FStream;
};

// Copies count bytes from source's position to out in large pieces.
void CopyBytes(TStream& source, TStream& out, int64_t count);

}  // namespace velmora
