#include "tags/mp4/MP4SavePlan.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "tags/core/ByteReader.h"
#include "tags/mp4/MP4Reader.h"
#include "tags/mp4/MP4Tag.h"
#include "tags/mp4/MP4TagStructure.h"

namespace velmora {

namespace {

// The handler that iTunes-style item lists need: "mdir", made by "appl", no name.
constexpr uint8_t kHandler[] = {0, 0, 0, 0x21, 'h', 'd', 'l', 'r', 0, 0, 0, 0, 0,   0,   0,   0,   'm',
                                'd', 'i', 'r', 'a', 'p', 'p', 'l', 0,   0,   0, 0, 0, 0, 0, 0, 0};

// The tag as the new "meta" and "udta" carry it.
struct TNewTag {
    std::vector<uint8_t> Ilst;
    std::vector<uint8_t> Xtra;  // none when empty
    bool KeepOldXtra = false;   // the tag holds no fields of an Xtra atom it did not read
    uint8_t Version = 0;
};

// The old "moov", read whole, and where the tag sits in it.
struct TOldMoov {
    TMP4AtomHeader Atom;
    std::vector<uint8_t> Bytes;  // from Atom.Position on
    std::vector<TMP4AtomHeader> Children;
    std::optional<TUdtaLayout> Udta;

    std::span<const uint8_t> Of(const TMP4AtomHeader& atom) const { return AtomBytes(Bytes, Atom.Position, atom); }
    // Appends a child as it is; one sized "to the end of its parent" gets its
    // size written out, since more may follow it in the new parent.
    void AppendChild(std::vector<uint8_t>& out, const TMP4AtomHeader& child) const {
        if (!child.ToEnd) {
            const auto bytes = Of(child);
            out.insert(out.end(), bytes.begin(), bytes.end());
            return;
        }
        const auto body = AtomBody(Bytes, Atom.Position, child);
        PutAtomHeader(out, child.Type, body.size() + AtomHeaderSizeFor(body.size()));
        out.insert(out.end(), body.begin(), body.end());
    }
    // The bytes after a container's last child (QuickTime ends some lists with zeros).
    std::span<const uint8_t> Tail(const TMP4AtomHeader& parent, const std::vector<TMP4AtomHeader>& children,
                                  int64_t childrenStart) const {
        const int64_t from = children.empty() ? childrenStart : children.back().End();
        return std::span<const uint8_t>(Bytes).subspan(static_cast<size_t>(from - Atom.Position),
                                                       static_cast<size_t>(parent.End() - from));
    }
};

void Append(std::vector<uint8_t>& out, std::span<const uint8_t> bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

std::vector<uint8_t> WithHeader(TFourCC type, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> atom;
    PutAtomHeader(atom, type, body.size() + AtomHeaderSizeFor(body.size()));
    Append(atom, body);
    return atom;
}

// A "free" atom of `size` bytes (at least 8), header included.
void AppendFree(std::vector<uint8_t>& out, uint64_t size) {
    if (size == 0) return;
    PutAtomHeader(out, mp4atom::kFree, size);
    out.resize(out.size() + static_cast<size_t>(size - (size > 0xFFFFFFFFu ? 16 : 8)), 0);
}

std::vector<uint8_t> BuildMeta(const TOldMoov* old, const TNewTag& tag, uint64_t padding) {
    const TMetaLayout* meta = old && old->Udta && old->Udta->Meta ? &*old->Udta->Meta : nullptr;
    std::vector<uint8_t> body;
    if (meta == nullptr || meta->FullAtom) PutU32BE(body, static_cast<uint32_t>(tag.Version) << 24);  // flags 0
    if (meta == nullptr || !meta->Hdlr) body.insert(body.end(), std::begin(kHandler), std::end(kHandler));
    bool ilstWritten = false;
    auto writeIlst = [&] {
        Append(body, tag.Ilst);
        AppendFree(body, padding);
        ilstWritten = true;
    };
    if (meta != nullptr) {
        for (const TMP4AtomHeader& child : meta->Children) {
            if (child.Type == mp4atom::kIlst && !ilstWritten) writeIlst();
            else if (child.Type != mp4atom::kIlst && !IsPaddingAtom(child.Type)) old->AppendChild(body, child);
        }
    }
    if (!ilstWritten) writeIlst();
    if (meta != nullptr) Append(body, old->Tail(meta->Atom, meta->Children, meta->Atom.BodyStart() + (meta->FullAtom ? 4 : 0)));
    return WithHeader(mp4atom::kMeta, body);
}

std::vector<uint8_t> BuildUdta(const TOldMoov* old, const TNewTag& tag, uint64_t padding) {
    const TUdtaLayout* udta = old && old->Udta ? &*old->Udta : nullptr;
    std::vector<uint8_t> body;
    bool metaWritten = false, xtraWritten = false;
    auto writeXtra = [&] {
        if (!tag.Xtra.empty()) Append(body, tag.Xtra);
        else if (tag.KeepOldXtra && udta && udta->Xtra) old->AppendChild(body, *udta->Xtra);
        xtraWritten = true;
    };
    if (udta != nullptr) {
        for (const TMP4AtomHeader& child : udta->Children) {
            if (child.Type == mp4atom::kMeta && !metaWritten) {
                Append(body, BuildMeta(old, tag, padding));
                metaWritten = true;
            } else if (child.Type == mp4atom::kXtra) {
                if (!xtraWritten) writeXtra();
            } else if (!IsPaddingAtom(child.Type)) {
                old->AppendChild(body, child);
            }
        }
    }
    if (!metaWritten) Append(body, BuildMeta(old, tag, padding));
    if (!xtraWritten) writeXtra();
    if (udta != nullptr) Append(body, old->Tail(udta->Atom, udta->Children, udta->Atom.BodyStart()));
    return WithHeader(mp4atom::kUdta, body);
}

std::vector<uint8_t> BuildMoov(const TOldMoov* old, const TNewTag& tag, uint64_t padding) {
    std::vector<uint8_t> body;
    bool udtaWritten = false;
    if (old != nullptr) {
        for (const TMP4AtomHeader& child : old->Children) {
            if (child.Type == mp4atom::kUdta && !udtaWritten) {
                Append(body, BuildUdta(old, tag, padding));
                udtaWritten = true;
            } else if (!IsPaddingAtom(child.Type)) {
                old->AppendChild(body, child);
            }
        }
    }
    if (!udtaWritten) Append(body, BuildUdta(old, tag, padding));
    if (old != nullptr) Append(body, old->Tail(old->Atom, old->Children, old->Atom.BodyStart()));
    return WithHeader(mp4atom::kMoov, body);
}

bool Same(std::span<const uint8_t> a, const std::vector<uint8_t>& b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

// Whether the file already holds exactly this tag, so that a save changes nothing.
bool AlreadyHolds(const TOldMoov* old, const TNewTag& tag, const TMP4Tag& source) {
    const TUdtaLayout* udta = old && old->Udta ? &*old->Udta : nullptr;
    const TMetaLayout* meta = udta && udta->Meta ? &*udta->Meta : nullptr;
    bool items;
    if (meta != nullptr && meta->Ilst)
        items = meta->Hdlr && (!meta->FullAtom || (meta->Version == tag.Version && meta->Flags == 0)) &&
                Same(old->Of(*meta->Ilst), tag.Ilst);
    else
        items = source.Atoms.empty();
    const bool xtra = udta && udta->Xtra ? tag.KeepOldXtra || Same(old->Of(*udta->Xtra), tag.Xtra) : tag.Xtra.empty();
    return items && xtra;
}

TOldMoov ReadOldMoov(TMP4Reader& reader, const TMP4AtomHeader& moov) {
    TOldMoov old;
    old.Atom = moov;
    old.Bytes = reader.Read(moov.Position, moov.Size);
    old.Children = ChildAtoms(old.Bytes, moov.Position, moov.BodyStart(), moov.End());
    for (const TMP4AtomHeader& child : old.Children)
        if (child.Type == mp4atom::kUdta) {
            old.Udta = ParseUdta(old.Bytes, moov.Position, child);
            break;
        }
    // The item list is replaced; still, a damaged one marks a damaged file.
    if (old.Udta && old.Udta->Meta && old.Udta->Meta->Ilst) {
        const TMP4AtomHeader& ilst = *old.Udta->Meta->Ilst;
        for (const TMP4AtomHeader& item : ChildAtoms(old.Bytes, moov.Position, ilst.BodyStart(), ilst.End()))
            ChildAtoms(old.Bytes, moov.Position, item.BodyStart(), item.End());
    }
    return old;
}

// The top-level atoms; a header that does not fit the file marks it damaged.
std::vector<TMP4AtomHeader> AllTopLevelAtoms(TMP4Reader& reader) {
    std::vector<TMP4AtomHeader> atoms;
    for (int64_t at = 0;;) {
        auto header = reader.TopLevelHeader(at);
        if (!header) break;
        atoms.push_back(*header);
        at = header->End();
    }
    return atoms;
}

uint64_t PaddingOfRewrite(uint32_t paddingToWrite) { return paddingToWrite == 0 ? 0 : std::max<uint32_t>(paddingToWrite, 8); }

// Offsets in fragments behind a moved region: track fragment base offsets and the fragment index.
int PlanFragmentPatches(TMP4Reader& reader, const std::vector<TMP4AtomHeader>& topLevel, TMP4SavePlan& plan) {
    const TMP4Move move = plan.Move();
    if (move.Delta == 0) return mp4result::kSuccess;
    for (const TMP4AtomHeader& atom : topLevel) {
        // A segment index in front of the region measures across it.
        if (atom.Type == mp4atom::kSidx && atom.Position < plan.RegionStart) return mp4result::kUnsupportedLayout;
        if (atom.Type != mp4atom::kMoof && atom.Type != mp4atom::kMfra) continue;
        std::vector<uint8_t> bytes = reader.Read(atom.Position, atom.Size);
        bool changed = false;
        if (int code = FixFragmentOffsets(bytes, move, changed); code != mp4result::kSuccess) return code;
        if (changed) plan.Patches.push_back({atom.Position, std::move(bytes)});
    }
    return mp4result::kSuccess;
}

}  // namespace

TMP4Move TMP4SavePlan::Move() const {
    return {RegionStart, RegionEnd, static_cast<int64_t>(NewRegion.size()) - (RegionEnd - RegionStart)};
}

bool TMP4SavePlan::InPlace() const {
    return static_cast<int64_t>(NewRegion.size()) == RegionEnd - RegionStart && Patches.empty();
}

TMP4SavePlan PlanMP4Save(TStream& source, const TMP4Tag& tag, bool keepPadding) {
    TMP4SavePlan plan;
    TNewTag newTag;
    try {
        newTag.Ilst = tag.IlstAtomBytes();
    } catch (const std::length_error&) {
        plan.Error = mp4result::kTooLarge;
        return plan;
    }
    newTag.Xtra = tag.XtraBytes();
    newTag.KeepOldXtra = tag.Xtras.empty() && (tag.XtraDamaged() || !tag.ParseXtra);
    newTag.Version = tag.Version;

    try {
        TMP4Reader reader(source);
        plan.SourceSize = reader.Size();
        std::vector<uint8_t> prefix;  // what an empty stream needs in front of the "moov"
        std::vector<TMP4AtomHeader> topLevel;
        if (plan.SourceSize == 0) {
            PutAtomHeader(prefix, mp4atom::kFtyp, 8);
        } else {
            const auto first = reader.Peek(0, 8, 8);
            if (first.size() < 8 || FourCCAt(first, 4) != mp4atom::kFtyp) {
                plan.Error = mp4result::kNotMP4;
                return plan;
            }
            topLevel = AllTopLevelAtoms(reader);
        }

        auto moov = std::find_if(topLevel.begin(), topLevel.end(),
                                 [](const TMP4AtomHeader& atom) { return atom.Type == mp4atom::kMoov; });
        std::optional<TOldMoov> old;
        if (moov != topLevel.end()) old = ReadOldMoov(reader, *moov);
        const TOldMoov* oldMoov = old ? &*old : nullptr;
        if (AlreadyHolds(oldMoov, newTag, tag)) {
            plan.NothingToWrite = true;
            return plan;
        }

        // The region: the old "moov" with the padding atoms right before and
        // after it; without one, the end of the file (where a few stray bytes
        // behind the last atom would spoil the new "moov"'s place).
        plan.RegionStart = topLevel.empty() ? 0 : topLevel.back().End();
        plan.RegionEnd = plan.SourceSize;
        if (moov == topLevel.end() && !topLevel.empty() && topLevel.back().ToEnd) {
            // A last atom sized "to the end of the file" would take in a "moov" put behind it.
            const TMP4AtomHeader& last = topLevel.back();
            if (last.Size > 0xFFFFFFFF) {
                plan.Error = mp4result::kUnsupportedLayout;
                return plan;
            }
            std::vector<uint8_t> size;
            PutU32BE(size, static_cast<uint32_t>(last.Size));
            plan.Patches.push_back({last.Position, std::move(size)});
        }
        if (moov != topLevel.end()) {
            auto first = moov, last = moov;
            while (first != topLevel.begin() && IsPaddingAtom((first - 1)->Type)) --first;
            while (last + 1 != topLevel.end() && IsPaddingAtom((last + 1)->Type)) ++last;
            plan.RegionStart = first->Position;
            plan.RegionEnd = last->End();
        }
        const uint64_t room = static_cast<uint64_t>(plan.RegionEnd - plan.RegionStart);

        std::vector<uint8_t> newMoov = BuildMoov(oldMoov, newTag, 0);
        const uint64_t bare = newMoov.size();
        bool fits = keepPadding && prefix.empty() && bare == room;
        if (keepPadding && prefix.empty() && room >= bare + 10) {
            newMoov = BuildMoov(oldMoov, newTag, room - bare);
            fits = newMoov.size() == room;  // false only when a size grew past 32 bits
        }
        if (!fits) newMoov = BuildMoov(oldMoov, newTag, PaddingOfRewrite(tag.PaddingToWrite));

        // The tables of the new "moov" are corrected before it joins the region.
        plan.NewRegion = std::move(prefix);
        TMP4Move move = plan.Move();
        move.Delta += static_cast<int64_t>(newMoov.size());
        if (int code = FixChunkOffsets(newMoov, move); code != mp4result::kSuccess) {
            plan.Error = code;
            return plan;
        }
        Append(plan.NewRegion, newMoov);
        if (int code = PlanFragmentPatches(reader, topLevel, plan); code != mp4result::kSuccess) plan.Error = code;
    } catch (const std::exception&) {
        plan.Error = mp4result::kCorrupted;
    }
    return plan;
}

// Applying a plan

namespace {

// Copies [from, to) of the source, with the patches that fall in it.
void CopyPatched(const TMP4SavePlan& plan, TStream& source, TStream& out, int64_t from, int64_t to) {
    for (const TMP4SavePlan::TPatch& patch : plan.Patches) {
        if (patch.Offset < from || patch.Offset >= to) continue;
        source.SetPosition(from);
        out.CopyFrom(source, patch.Offset - from);
        out.WriteBuffer(patch.Bytes.data(), static_cast<int64_t>(patch.Bytes.size()));
        from = patch.Offset + static_cast<int64_t>(patch.Bytes.size());
    }
    source.SetPosition(from);
    out.CopyFrom(source, to - from);
}

// Moves [from, end) of a stream by delta, in blocks, in the direction that
// never overwrites bytes still to be moved.
void MoveBytes(TStream& stream, int64_t from, int64_t end, int64_t delta) {
    constexpr int64_t kBlock = 1 << 20;
    std::vector<uint8_t> block;
    for (int64_t done = 0; done < end - from;) {
        const int64_t count = std::min(kBlock, end - from - done);
        const int64_t at = delta > 0 ? end - done - count : from + done;
        block.resize(static_cast<size_t>(count));
        stream.SetPosition(at);
        stream.ReadBuffer(block.data(), count);
        stream.SetPosition(at + delta);
        stream.WriteBuffer(block.data(), count);
        done += count;
    }
}

}  // namespace

void WritePlannedFile(const TMP4SavePlan& plan, TStream& source, TStream& out) {
    CopyPatched(plan, source, out, 0, plan.RegionStart);
    out.WriteBuffer(plan.NewRegion.data(), static_cast<int64_t>(plan.NewRegion.size()));
    CopyPatched(plan, source, out, plan.RegionEnd, plan.SourceSize);
}

void ApplyPlanToStream(const TMP4SavePlan& plan, TStream& stream) {
    const TMP4Move move = plan.Move();
    if (move.Delta != 0) MoveBytes(stream, plan.RegionEnd, plan.SourceSize, move.Delta);
    for (const TMP4SavePlan::TPatch& patch : plan.Patches) {
        stream.SetPosition(*move.Moved(patch.Offset));
        stream.WriteBuffer(patch.Bytes.data(), static_cast<int64_t>(patch.Bytes.size()));
    }
    stream.SetPosition(plan.RegionStart);
    stream.WriteBuffer(plan.NewRegion.data(), static_cast<int64_t>(plan.NewRegion.size()));
    if (move.Delta < 0) stream.SetSize(plan.SourceSize + move.Delta);
}

}  // namespace velmora
