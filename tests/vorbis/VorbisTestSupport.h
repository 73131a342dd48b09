// Helpers of the FLAC and Ogg tests: a file's Ogg pages and FLAC blocks read
// independently of the library's own readers, and the fixtures by kind.
#pragma once

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace velmora::test {

struct TRawOggPage {
    int64_t Position = 0;
    uint8_t Flags = 0;
    uint64_t Granule = 0;
    uint32_t Serial = 0;
    uint32_t Number = 0;
    std::vector<uint8_t> Lacing;
    bool ChecksumValid = false;
    std::vector<uint8_t> Bytes;
};

// Every page of an Ogg file; Whole is false when bytes that are no page follow.
struct TRawOgg {
    std::vector<TRawOggPage> Pages;
    bool Whole = false;
};

inline uint32_t RawOggCrc(const std::vector<uint8_t>& page) {
    uint32_t crc = 0;
    for (size_t i = 0; i < page.size(); ++i) {
        uint8_t byte = i >= 22 && i < 26 ? 0 : page[i];
        crc ^= uint32_t(byte) << 24;
        for (int bit = 0; bit < 8; ++bit) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

inline TRawOgg ReadRawOgg(const std::vector<uint8_t>& file, size_t start = 0) {
    TRawOgg ogg;
    size_t at = start;
    auto u32 = [&](size_t p) { return uint32_t(file[p]) | uint32_t(file[p + 1]) << 8 | uint32_t(file[p + 2]) << 16 | uint32_t(file[p + 3]) << 24; };
    while (at + 27 <= file.size() && std::memcmp(file.data() + at, "OggS", 4) == 0) {
        TRawOggPage page;
        page.Position = static_cast<int64_t>(at);
        page.Flags = file[at + 5];
        page.Granule = uint64_t(u32(at + 6)) | uint64_t(u32(at + 10)) << 32;
        page.Serial = u32(at + 14);
        page.Number = u32(at + 18);
        const size_t segments = file[at + 26];
        if (at + 27 + segments > file.size()) break;
        page.Lacing.assign(file.begin() + static_cast<std::ptrdiff_t>(at + 27),
                           file.begin() + static_cast<std::ptrdiff_t>(at + 27 + segments));
        size_t size = 27 + segments;
        for (uint8_t lacing : page.Lacing) size += lacing;
        if (at + size > file.size()) break;
        page.Bytes.assign(file.begin() + static_cast<std::ptrdiff_t>(at), file.begin() + static_cast<std::ptrdiff_t>(at + size));
        page.ChecksumValid = RawOggCrc(page.Bytes) == u32(at + 22);
        ogg.Pages.push_back(std::move(page));
        at += size;
    }
    ogg.Whole = at == file.size();
    return ogg;
}

// The pages of one logical stream are numbered 0, 1, 2, ... and every page's checksum holds.
inline ::testing::AssertionResult OggPagesSound(const std::string& path) {
    TRawOgg ogg = ReadRawOgg(ReadFileBytes(path));
    if (!ogg.Whole) return ::testing::AssertionFailure() << "bytes that are no Ogg page";
    std::vector<std::pair<uint32_t, uint32_t>> next;  // serial, expected number
    for (const TRawOggPage& page : ogg.Pages) {
        if (!page.ChecksumValid) return ::testing::AssertionFailure() << "bad checksum at " << page.Position;
        auto it = std::find_if(next.begin(), next.end(), [&](const auto& entry) { return entry.first == page.Serial; });
        if (it == next.end()) it = next.insert(next.end(), {page.Serial, 0u});
        if (page.Number != it->second)
            return ::testing::AssertionFailure() << "page " << page.Number << " of serial " << page.Serial
                                                 << " where " << it->second << " was due";
        ++it->second;
    }
    return ::testing::AssertionSuccess();
}

struct TRawFlacBlock {
    uint8_t Type = 0;
    bool Last = false;
    std::vector<uint8_t> Body;
};

// The metadata blocks of a native FLAC file after its "fLaC" at start; the
// audio offset is where the block flagged last ends.
struct TRawFlac {
    std::vector<TRawFlacBlock> Blocks;
    size_t AudioOffset = 0;
};

inline TRawFlac ReadRawFlac(const std::vector<uint8_t>& file, size_t start = 0) {
    TRawFlac flac;
    size_t at = start + 4;
    while (at + 4 <= file.size()) {
        TRawFlacBlock block;
        block.Type = file[at] & 0x7F;
        block.Last = file[at] & 0x80;
        size_t length = size_t(file[at + 1]) << 16 | size_t(file[at + 2]) << 8 | file[at + 3];
        if (at + 4 + length > file.size()) break;
        block.Body.assign(file.begin() + static_cast<std::ptrdiff_t>(at + 4),
                          file.begin() + static_cast<std::ptrdiff_t>(at + 4 + length));
        at += 4 + length;
        flac.Blocks.push_back(std::move(block));
        if (flac.Blocks.back().Last) {
            flac.AudioOffset = at;
            break;
        }
    }
    return flac;
}

inline std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// The values mutagen reads of one Vorbis comment name, whatever the case the file spells it in.
inline std::vector<std::string> VorbisValues(const TPeerTags& peer, const std::string& name) {
    auto upper = [](std::string text) {
        for (char& c : text)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        return text;
    };
    std::vector<std::string> values;
    for (const auto& [key, value] : peer.Entries)
        if (key.rfind("vorbis.", 0) == 0 && upper(key.substr(7)) == upper(name)) values.push_back(value);
    return values;
}

inline std::string VorbisValue(const TPeerTags& peer, const std::string& name) {
    const auto values = VorbisValues(peer, name);
    return values.empty() ? std::string() : values.front();
}

}  // namespace velmora::test
