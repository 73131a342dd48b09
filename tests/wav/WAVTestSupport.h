// Small RIFF WAVE files built in memory, the TagLib oracle for INFO fields, and
// a limit on file sizes that makes a write fail part way (as on a full disk).
#pragma once

#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include "tags/core/ByteReader.h"
#include "tests/support/TestSupport.h"

namespace velmora::wavtest {

using TBytes = std::vector<uint8_t>;

inline TBytes Bytes(const std::string& text) { return {text.begin(), text.end()}; }

inline TBytes Cat(std::initializer_list<TBytes> parts) {
    TBytes out;
    for (const TBytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// A chunk with its size (declared, unless given) and a pad byte after odd data.
inline TBytes Chunk(const std::string& id, const TBytes& data, int64_t declared = -1) {
    TBytes out = Bytes(id);
    PutU32LE(out, static_cast<uint32_t>(declared < 0 ? static_cast<int64_t>(data.size()) : declared));
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() & 1) out.push_back(0);
    return out;
}

// PCM format: 16 bits, block align 2 x channels.
inline TBytes Fmt(uint16_t channels = 1, uint32_t rate = 8000) {
    TBytes data;
    PutU16LE(data, 1);
    PutU16LE(data, channels);
    PutU32LE(data, rate);
    PutU32LE(data, rate * 2 * channels);
    PutU16LE(data, static_cast<uint16_t>(2 * channels));
    PutU16LE(data, 16);
    return Chunk("fmt ", data);
}

// "RIFF", the size of what follows, "WAVE", the chunks.
inline TBytes Riff(const TBytes& chunks) {
    TBytes out = Bytes("RIFF");
    PutU32LE(out, static_cast<uint32_t>(chunks.size() + 4));
    return Cat({out, Bytes("WAVE"), chunks});
}

// A LIST chunk of type INFO holding the fields (ID, raw value).
inline TBytes Info(const std::vector<std::pair<std::string, TBytes>>& fields) {
    TBytes data = Bytes("INFO");
    for (const auto& [id, value] : fields) data = Cat({data, Chunk(id, value)});
    return Chunk("LIST", data);
}

inline uint32_t U32At(const TBytes& bytes, size_t at) { return TByteReader(bytes.data() + at, 4).U32LE(); }

// The chunks of a RIFF file at the top level: ID and data as stored.
inline std::vector<std::pair<std::string, TBytes>> TopChunks(const TBytes& file) {
    std::vector<std::pair<std::string, TBytes>> chunks;
    size_t at = 12;
    while (at + 8 <= file.size()) {
        const std::string id(file.begin() + static_cast<ptrdiff_t>(at), file.begin() + static_cast<ptrdiff_t>(at + 4));
        const size_t size = std::min<size_t>(U32At(file, at + 4), file.size() - at - 8);
        chunks.emplace_back(id, TBytes(file.begin() + static_cast<ptrdiff_t>(at + 8),
                                       file.begin() + static_cast<ptrdiff_t>(at + 8 + size)));
        at += 8 + size + (size & 1);
    }
    return chunks;
}

// Files may not grow beyond `limit` bytes while it lives; writing further fails.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t limit) {
        ::getrlimit(RLIMIT_FSIZE, &FOld);
        FOldHandler = ::signal(SIGXFSZ, SIG_IGN);
        rlimit lower = FOld;
        lower.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~TFileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &FOld);
        ::signal(SIGXFSZ, FOldHandler);
    }

private:
    rlimit FOld{};
    sighandler_t FOldHandler;
};

}  // namespace velmora::wavtest
