// Reading TMP4Tag: the media attributes, then moov/udta/meta/ilst and udta/Xtra.
#include <memory>
#include <optional>

#include "tags/core/ByteReader.h"
#include "tags/mp4/MP4Reader.h"
#include "tags/mp4/MP4Tag.h"
#include "tags/mp4/MP4TagStructure.h"

namespace velmora {

namespace {

constexpr TFourCC kCovr = FourCC("covr");

// The top-level atoms up to the first "moov" and the first "mdat". A damaged
// header after the "moov" only ends the walk: the tag is already in reach.
std::vector<TMP4AtomHeader> TopLevelAtoms(TMP4Reader& reader) {
    std::vector<TMP4AtomHeader> atoms;
    bool moov = false, mdat = false;
    for (int64_t at = 0; !(moov && mdat);) {
        std::optional<TMP4AtomHeader> header;
        try {
            header = reader.TopLevelHeader(at);
        } catch (const EMP4Corrupted&) {
            if (!moov) throw;
        }
        if (!header) break;
        atoms.push_back(*header);
        moov = moov || header->Type == mp4atom::kMoov;
        mdat = mdat || header->Type == mp4atom::kMdat;
        at = header->End();
    }
    return atoms;
}

}  // namespace

int TMP4Tag::LoadFromFile(const std::string& fileName) {
    Clear();
    std::unique_ptr<TFileStream> file;
    try {
        file = std::make_unique<TFileStream>(fileName, TFileMode::Read);
    } catch (const EStreamError&) {
        return mp4result::kCannotOpen;
    }
    return LoadFromFile(fileName, *file);
}

int TMP4Tag::LoadFromFile(const std::string& fileName, TStream& file) {
    file.SetPosition(0);
    const int result = LoadFromStream(file, true);
    FileName = fileName;
    return result;
}

// The reader fetches header windows itself, so `buffered` changes nothing.
int TMP4Tag::LoadFromStream(TStream& stream, bool) {
    Clear();
    try {
        TMP4Reader reader(stream);
        const auto first = reader.Peek(0, 8, 8);
        if (first.size() < 8 || FourCCAt(first, 4) != mp4atom::kFtyp) return mp4result::kNotMP4;
        FValid = true;
        FFileSize = reader.Size();

        const std::vector<TMP4AtomHeader> topLevel = TopLevelAtoms(reader);
        std::optional<TMP4AtomHeader> udta;
        // One walk through each "moov": the movie header and the tag of the
        // first, the tracks of all. A damaged track costs only its values.
        for (const TMP4AtomHeader& moov : topLevel) {
            if (moov.Type != mp4atom::kMoov) continue;
            const bool first = FAtommoov.Position < 0;
            if (first) FAtommoov = {moov.Position, moov.Size};
            // Header by header, so that each child is handled while its bytes are at hand.
            for (auto child = reader.Header(moov.BodyStart(), moov.End(), moov.End()); child;
                 child = reader.Header(child->End(), moov.End(), moov.End())) {
                if (first && child->Type == mp4atom::kMvhd && FMedia.Playtime == 0) {
                    try {
                        FMedia.Playtime = MovieHeaderPlaytime(reader, *child);
                    } catch (const std::exception&) {
                    }
                } else if (ParseMediaAttributes && child->Type == mp4atom::kTrak) {
                    try {
                        ReadTrackAttributes(reader, *child, FMedia);
                    } catch (const std::exception&) {
                    }
                } else if (first && child->Type == mp4atom::kUdta && !udta) {
                    udta = *child;
                }
            }
        }
        for (const TMP4AtomHeader& atom : topLevel)
            if (atom.Type == mp4atom::kMdat) {
                FAtommdat = {atom.Position, atom.Size};
                FMedia.BitRate = BitRateOf(atom.Size, FMedia.Playtime);
                break;
            }
        if (FAtommoov.Position < 0 || !udta) return mp4result::kNoTag;
        FAtomudta = {udta->Position, udta->Size};

        // The whole of udta: the tag's bytes, pictures included.
        const std::vector<uint8_t> bytes = reader.Read(udta->Position, udta->Size);
        const TUdtaLayout layout = ParseUdta(bytes, udta->Position, *udta);
        if (layout.Meta) {
            FAtommeta = {layout.Meta->Atom.Position, layout.Meta->Atom.Size};
            Version = layout.Meta->Version;
            Flags = layout.Meta->Flags;
            if (layout.Meta->Ilst) {
                const TMP4AtomHeader& ilst = *layout.Meta->Ilst;
                FAtomilst = {ilst.Position, ilst.Size};
                for (const TMP4AtomHeader& item : ChildAtoms(bytes, udta->Position, ilst.BodyStart(), ilst.End())) {
                    const bool values = ParseCoverArts || item.Type != kCovr;
                    FPicturesSkipped = FPicturesSkipped || !values;
                    Atoms.push_back(std::make_unique<TMP4Atom>(this));
                    Atoms.back()->Read(bytes, udta->Position, item, values);
                }
                FLoaded = true;
            }
        }
        if (ParseXtra && layout.Xtra) {
            try {
                Xtras = ReadXtraFields(AtomBody(bytes, udta->Position, *layout.Xtra), this);
            } catch (const EMP4Corrupted&) {
                // Kept as it is by a save, unless fields are added.
                FXtraDamaged = true;
            }
        }
        return FLoaded ? mp4result::kSuccess : mp4result::kNoTag;
    } catch (const std::exception&) {
        Atoms.clear();
        Xtras.clear();
        FLoaded = false;
        return mp4result::kCorrupted;
    }
}

}  // namespace velmora
