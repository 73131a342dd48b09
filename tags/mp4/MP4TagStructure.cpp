/*
 * Maps the atoms under a "udta" atom from bytes already held in memory, starting at file position
 * base. ParseUdta lists udta's children and keeps the first "Xtra". It also passes the first
 * "meta" to ParseMeta, which finds the meta's handler and item list. AtomBytes and AtomBody turn a
 * header's absolute file position into a slice of that buffer, throwing ETruncated when the atom
 * lies outside it.
 */
#include "tags/mp4/MP4TagStructure.h"

#include "tags/core/ByteReader.h"

namespace velmora {

std::span<const uint8_t> AtomBytes(std::span<const uint8_t> bytes, int64_t base, const TMP4AtomHeader& atom) {
    // Subtracting base turns the absolute position into an index into bytes. An atom that starts
    // before base or ends past the buffer is rejected.
    if (atom.Position < base || atom.End() > base + static_cast<int64_t>(bytes.size())) throw ETruncated();
    return bytes.subspan(static_cast<size_t>(atom.Position - base), static_cast<size_t>(atom.Size));
}

std::span<const uint8_t> AtomBody(std::span<const uint8_t> bytes, int64_t base, const TMP4AtomHeader& atom) {
    return AtomBytes(bytes, base, atom).subspan(atom.HeaderSize);
}

TFourCC FourCCAt(std::span<const uint8_t> bytes, size_t offset) {
    TByteReader reader(bytes.data(), bytes.size());
    reader.Seek(offset);
    return reader.U32BE();
}

namespace {

TMetaLayout ParseMeta(std::span<const uint8_t> bytes, int64_t base, const TMP4AtomHeader& meta) {
    TMetaLayout layout;
    layout.Atom = meta;
    const auto body = AtomBody(bytes, base, meta);
    // A child's type where a full atom has its first child's size: no version and flags.
    layout.FullAtom = !(body.size() >= 8 && FourCCAt(body, 4) == mp4atom::kHdlr);
    // Children start right after meta's header, or four bytes later when a full atom's version and
    // flags come first.
    int64_t childrenStart = meta.BodyStart();
    if (layout.FullAtom) {
        if (body.size() < 4) throw EMP4Corrupted(mp4atom::kMeta);
        layout.Version = body[0];
        // The flags are the three big-endian bytes after the version byte.
        layout.Flags = static_cast<uint32_t>(body[1] << 16 | body[2] << 8 | body[3]);
        childrenStart += 4;
    }
    layout.Children = ChildAtoms(bytes, base, childrenStart, meta.End());
    for (const TMP4AtomHeader& child : layout.Children) {
        // The "!layout.Hdlr" and "!layout.Ilst" tests keep the first of any duplicates.
        if (child.Type == mp4atom::kHdlr && !layout.Hdlr) layout.Hdlr = child;
        if (child.Type == mp4atom::kIlst && !layout.Ilst) layout.Ilst = child;
    }
    return layout;
}

}  // namespace

TUdtaLayout ParseUdta(std::span<const uint8_t> bytes, int64_t base, const TMP4AtomHeader& udta) {
    TUdtaLayout layout;
    layout.Atom = udta;
    layout.Children = ChildAtoms(bytes, base, udta.BodyStart(), udta.End());
    for (const TMP4AtomHeader& child : layout.Children) {
        if (child.Type == mp4atom::kMeta && !layout.Meta) layout.Meta = ParseMeta(bytes, base, child);
        if (child.Type == mp4atom::kXtra && !layout.Xtra) layout.Xtra = child;
    }
    return layout;
}

}  // namespace velmora
