/*
 * Builds small MP4 files in memory from nested atoms and reads them back for the MP4 tests. The
 * byte builders (Bytes, Join, U32, U64, Atom, FullAtom, TextItem) give each atom its size from its
 * finished body, and MakeMP4 puts them together from a TMP4Layout. Find, ChunkOffsets and
 * ChunkBytes walk the atom tree through ChildAtoms, so a test can check that the chunk offsets
 * still point at the same media bytes after a write. AtomicParsleyTags runs AtomicParsley and
 * turns its listing into key/value entries.
 */
#include "tests/mp4/MP4TestSupport.h"

#include <sstream>

#include "tags/core/ByteReader.h"

namespace velmora::test {

TBytes Bytes(const std::string& text) { return {text.begin(), text.end()}; }

TBytes Join(std::initializer_list<TBytes> parts) {
    TBytes all;
    for (const TBytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

TBytes U32(uint32_t value) {
    TBytes bytes;
    PutU32BE(bytes, value);
    return bytes;
}

TBytes U64(uint64_t value) {
    TBytes bytes;
    PutU64BE(bytes, value);
    return bytes;
}

TBytes Atom(const char* type, const TBytes& body) {
    // The size counts the 8 header bytes, so an empty body gives 8; exactly four bytes of `type`
    // are taken, so it must point at four characters or more.
    return Join({U32(static_cast<uint32_t>(8 + body.size())), Bytes(std::string(type, 4)), body});
}

TBytes FullAtom(const char* type, const TBytes& body) { return Atom(type, Join({U32(0), body})); }

TBytes TextItem(TFourCC code, const std::string& text) {
    // The item's size is not known until its body is built, so a zero goes first and is patched
    // below; the inner "data" atom holds type 1, locale 0 and then the text.
    TBytes item = Join({U32(0), U32(code), Atom("data", Join({U32(1), U32(0), Bytes(text)}))});
    // For "Title": the "data" atom is 8 + 8 + 5 = 21 bytes, so the item is 8 + 21 = 29.
    const TBytes size = U32(static_cast<uint32_t>(item.size()));
    std::copy(size.begin(), size.end(), item.begin());
    return item;
}

namespace {

TBytes Moov(const TMP4Layout& layout, const std::vector<uint64_t>& offsets) {
    // Version and flags are zero, followed by the entry count.
    TBytes table = Join({U32(0), U32(static_cast<uint32_t>(offsets.size()))});
    for (uint64_t offset : offsets) {
        // Without Co64 an offset is cut to 32 bits.
        const TBytes entry = layout.Co64 ? U64(offset) : U32(static_cast<uint32_t>(offset));
        table.insert(table.end(), entry.begin(), entry.end());
    }
    // version 0: times, time scale 1000, duration 300 ms, then rate, volume and the rest
    const TBytes mvhd = FullAtom("mvhd", Join({U32(0), U32(0), U32(1000), U32(300), TBytes(80, 0)}));
    // mp4a: reserved, data reference, version, revision, vendor, 2 channels, 16 bits, 0, 0, 44100.0
    const TBytes mp4a = Atom("mp4a", Join({TBytes(6, 0), {0, 1}, TBytes(8, 0), {0, 2, 0, 16, 0, 0, 0, 0},
                                           U32(44100u << 16)}));
    const TBytes stbl = Atom("stbl", Join({FullAtom("stsd", Join({U32(1), mp4a})),
                                           Atom(layout.Co64 ? "co64" : "stco", table)}));
    const TBytes trak = Atom("trak", Join({FullAtom("tkhd", TBytes(80, 0)),
                                           Atom("mdia", Atom("minf", stbl))}));
    TBytes meta;
    if (layout.Udta) {
        // "meta" is a full atom, so its version and flags are written here by hand.
        TBytes metaBody = U32(0);
        if (layout.Handler)
            metaBody = Join({metaBody, FullAtom("hdlr", Join({U32(0), Bytes("mdirappl"), TBytes(9, 0)}))});
        metaBody = Join({metaBody, Atom("ilst", layout.Items)});
        // FreeInMeta is the size of the whole "free" atom, header included, so it must be at least
        // 8: 16 gives 8 zero bytes.
        if (layout.FreeInMeta > 0) metaBody = Join({metaBody, Atom("free", TBytes(layout.FreeInMeta - 8, 0))});
        meta = Atom("udta", Join({Atom("meta", metaBody), layout.ExtraUdta}));
    }
    // With Udta off, `meta` stays empty and "moov" holds only "mvhd" and "trak".
    return Atom("moov", Join({mvhd, trak, meta}));
}

}  // namespace

TBytes MakeMP4(const TMP4Layout& layout) {
    const TBytes ftyp = Atom("ftyp", Join({Bytes("M4A "), U32(0), Bytes("M4A mp42isom")}));
    TBytes media(layout.MediaSize);
    // The pattern changes with position (byte 1 is 7, byte 300 is (2100 + 1) mod 256 = 53), so
    // bytes read at a shifted offset do not look like the expected ones.
    for (size_t i = 0; i < media.size(); ++i) media[i] = static_cast<uint8_t>(i * 7 + i / 256);
    const TBytes mdat = Atom("mdat", media);
    // Like FreeInMeta, FreeAfterMoov counts the 8 header bytes.
    const TBytes freeAfter = layout.FreeAfterMoov ? Atom("free", TBytes(layout.FreeAfterMoov - 8, 0)) : TBytes();
    // The "moov" size does not depend on the offsets' values: build it once to know it.
    std::vector<uint64_t> offsets;
    // One entry per started 100 bytes: 1000 gives 10 entries and 1050 gives 11, the same count as
    // the loop at 84.
    const size_t moovSize = Moov(layout, std::vector<uint64_t>((layout.MediaSize + 99) / 100, 0)).size();
    // The media starts after "ftyp", then after "moov" and the "free" atom when they come first,
    // then after the 8-byte "mdat" header.
    const uint64_t mediaStart = ftyp.size() + (layout.MoovFirst ? moovSize + freeAfter.size() : 0) + 8;
    for (uint64_t at = 0; at < layout.MediaSize; at += 100) offsets.push_back(mediaStart + at);
    const TBytes moov = Moov(layout, offsets);
    return layout.MoovFirst ? Join({ftyp, moov, freeAfter, mdat}) : Join({ftyp, mdat, moov, freeAfter});
}

std::vector<TMP4AtomHeader> TopLevel(const TBytes& file) {
    return ChildAtoms(file, 0, 0, static_cast<int64_t>(file.size()));
}

TMP4AtomHeader Find(const TBytes& file, const std::vector<const char*>& path) {
    // A pseudo-atom spanning the whole file, so the first step of the path searches the top level.
    TMP4AtomHeader parent{0, static_cast<int64_t>(file.size()), 0, 0};
    for (const char* type : path) {
        // The children of "meta" start after its 4 bytes of version and flags.
        int64_t begin = parent.BodyStart() + (parent.Type == FourCC("meta") ? 4 : 0);
        bool found = false;
        for (const TMP4AtomHeader& child : ChildAtoms(file, 0, begin, parent.End())) {
            if (child.Type == FourCC(std::string(type))) {
                parent = child;
                found = true;
                break;
            }
        }
        // A negative position marks "not found", which ChunkOffsets checks for.
        if (!found) return {-1, 0, 8, 0};
    }
    return parent;
}

std::vector<uint64_t> ChunkOffsets(const TBytes& file) {
    std::vector<uint64_t> offsets;
    for (const char* table : {"stco", "co64"}) {
        const TMP4AtomHeader atom = Find(file, {"moov", "trak", "mdia", "minf", "stbl", table});
        if (atom.Position < 0) continue;
        TByteReader reader(file.data() + atom.BodyStart(), static_cast<size_t>(atom.BodySize()));
        // Skips version and flags.
        reader.Skip(4);
        const uint32_t count = reader.U32BE();
        // The second letter is 'o' only for "co64", whose entries are 64-bit.
        for (uint32_t i = 0; i < count; ++i) offsets.push_back(table[1] == 'o' ? reader.U64BE() : reader.U32BE());
    }
    return offsets;
}

std::vector<TBytes> ChunkBytes(const TBytes& file, size_t count) {
    std::vector<TBytes> chunks;
    for (uint64_t offset : ChunkOffsets(file)) {
        // An offset past the end is clamped to the file size, so it gives an empty chunk; a chunk
        // near the end is cut short.
        const size_t at = static_cast<size_t>(std::min<uint64_t>(offset, file.size()));
        chunks.emplace_back(file.begin() + at, file.begin() + std::min(file.size(), at + count));
    }
    return chunks;
}

std::vector<std::string> ItemLines(const TTags& tags) {
    std::vector<std::string> lines;
    for (const auto& item : tags.Tags) lines.push_back(Utf16ToUtf8(item->Name) + "=" + Utf16ToUtf8(item->Value));
    return lines;
}

TPeerTags AtomicParsleyTags(const std::string& path) {
    TPeerTags tags;
    TCommandResult run = RunCommand({"AtomicParsley", path, "-t"});
    tags.Ok = run.Exit == 0;
    tags.Error = run.Stderr;
    std::istringstream lines(run.Stdout);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);  // a byte order mark
        // Atom "©nam" contains: text   or   Atom "----" [mean;name] contains: text
        const std::string contains = " contains: ";
        const size_t at = line.find(contains);
        // Lines without the `Atom "` prefix or " contains: " (headers, artwork lines) are dropped.
        if (line.rfind("Atom \"", 0) != 0 || at == std::string::npos) continue;
        // Position 6 is just past `Atom "`.
        const size_t quote = line.find('"', 6);
        std::string key = line.substr(6, quote - 6);
        const size_t open = line.find('[', quote);
        // Only a bracket before " contains: " counts, so brackets inside the value text are
        // ignored.
        if (open != std::string::npos && open < at) {
            const std::string freeform = line.substr(open + 1, line.find(']', open) - open - 1);
            const size_t semicolon = freeform.find(';');
            // A freeform atom gives the key "----:mean:name".
            key += ":" + freeform.substr(0, semicolon) + ":" + freeform.substr(semicolon + 1);
        }
        tags.Entries.emplace_back(key, line.substr(at + contains.size()));
    }
    return tags;
}

}  // namespace velmora::test
