#include "tags/id3v2/chapters/FrameWithSubFrames.h"

#include <exception>
#include <typeinfo>

#include "tags/core/Text.h"

namespace velmora {

namespace {

// Sets the tag's unsynchronisation flag for the lifetime of the object.
class TUnsynchronisationOverride {
public:
    TUnsynchronisationOverride(TID3v2Frames& root, bool value) : FRoot(root), FSaved(root.Unsynchronised) {
        root.Unsynchronised = value;
    }
    ~TUnsynchronisationOverride() { FRoot.Unsynchronised = FSaved; }
    TUnsynchronisationOverride(const TUnsynchronisationOverride&) = delete;
    TUnsynchronisationOverride& operator=(const TUnsynchronisationOverride&) = delete;

private:
    TID3v2Frames& FRoot;
    bool FSaved;
};

}  // namespace

TID3v2FrameWithSubFrames::TID3v2FrameWithSubFrames(TID3v2Frames* parent)
    : TID3v2Frame(parent), SubFrames(parent ? parent->Root : nullptr, this) {}

int TID3v2FrameWithSubFrames::NestingLevel() const {
    int level = 1;
    for (const TID3v2Frames* list = Parent; list;) {
        const auto* subFrames = dynamic_cast<const TID3v2SubFrames*>(list);
        if (!subFrames || !subFrames->Owner) break;
        ++level;
        list = subFrames->Owner->Parent;
    }
    return level;
}

bool TID3v2FrameWithSubFrames::Parse() {
    ClearFields();
    SubFrames.DeleteAllFrames();
    FRawSubFrames.clear();
    FKeptAsRead = false;
    FBuiltWhenUnread.clear();
    FDataVersion = SubFrames.Root->MajorVersion;
    bool readable = false;
    try {
        std::vector<uint8_t> plain;
        if (DecodedData(plain)) {
            TByteReader reader(plain);
            ReadFields(reader);
            LoadSubFrames(plain, reader.Position());
            readable = true;
        }
    } catch (const std::exception&) {
    }
    if (!readable) {
        SubFrames.DeleteAllFrames();
        FRawSubFrames.clear();
        FKeptAsRead = true;
        try {
            Build(FBuiltWhenUnread);
        } catch (const std::exception&) {
        }
    }
    Stream.SetPosition(0);
    return readable;
}

bool TID3v2FrameWithSubFrames::DecodedData(std::vector<uint8_t>& plain) const {
    if (Encrypted) return false;  // not decrypted here: the bytes mean nothing yet
    // Decoded on a copy: the frame keeps its data and flags as read, so that
    // the tag's own passes over all frames (unsynchronisation, compression)
    // still find them as they expect, and SetData writes them plain anyway.
    TID3v2Frame scratch(nullptr);
    scratch.Assign(*this);
    // In 2.4 the tag's flag marks every frame of the tag unsynchronised
    // (unless that was undone already).
    const TID3v2Frames& root = *SubFrames.Root;
    if (root.MajorVersion == 4 && root.Unsynchronised && !WasUnsynchronised()) scratch.Unsynchronised = true;
    scratch.RemoveUnsynchronisation();
    if (scratch.Compressed && !scratch.DeCompress()) return false;
    plain = scratch.Data();
    return true;
}

void TID3v2FrameWithSubFrames::LoadSubFrames(const std::vector<uint8_t>& data, size_t offset) {
    if (offset >= data.size()) return;
    if (NestingLevel() >= kMaxChapterNesting) {
        FRawSubFrames.assign(data.begin() + static_cast<std::ptrdiff_t>(offset), data.end());
        FRawVersion = SubFrames.Root->MajorVersion;
        return;
    }
    // The data is free of unsynchronisation by now, and so are the frames in
    // it; in 2.2 and 2.3 they would otherwise take over the tag's flag.
    TUnsynchronisationOverride plain(*SubFrames.Root, false);
    const int64_t size = static_cast<int64_t>(data.size() - offset);
    TReadMemoryStream stream(data.data() + offset, size);
    while (stream.Position() < size && SubFrames.LoadFrame(stream, size)) {
    }
}

bool TID3v2FrameWithSubFrames::Build(std::vector<uint8_t>& out) {
    out.clear();
    if (!WriteFields(out)) return false;
    if (SubFrames.FrameCount() > 0) {
        // 2.3 has no frame flag for unsynchronisation: such sub-frames (read
        // from a 2.4 tag) go in plain, as the tag does with its own frames.
        if (SubFrames.Root->MajorVersion == 3)
            for (const auto& frame : SubFrames.Frames) frame->RemoveUnsynchronisation();
        TMemoryStream frames;
        if (!SubFrames.WriteAllFrames(frames)) return false;
        out.insert(out.end(), frames.Bytes().begin(), frames.Bytes().end());
    }
    // Raw sub-frames carry headers of the version they were read in.
    if (FRawVersion == SubFrames.Root->MajorVersion)
        out.insert(out.end(), FRawSubFrames.begin(), FRawSubFrames.end());
    return true;
}

bool TID3v2FrameWithSubFrames::SetData() {
    std::vector<uint8_t> data;
    try {
        if (!Build(data)) return false;
    } catch (const std::exception&) {
        return false;
    }
    if (FKeptAsRead && data == FBuiltWhenUnread) {
        Stream.SetPosition(0);
        return true;
    }
    FKeptAsRead = false;
    FBuiltWhenUnread.clear();
    SetData(std::move(data));
    Compressed = Encrypted = Unsynchronised = DataLengthIndicator = false;
    FDataVersion = SubFrames.Root->MajorVersion;
    return true;
}

bool TID3v2FrameWithSubFrames::Assign(const TID3v2Frame& source) {
    if (&source == this) return true;
    TID3v2Frame::Assign(source);
    const auto* other = dynamic_cast<const TID3v2FrameWithSubFrames*>(&source);
    if (!other || typeid(*other) != typeid(*this)) {
        Parse();
        return true;
    }
    AssignFields(*other);
    SubFrames.AssignFrames(other->SubFrames);
    FKeptAsRead = other->FKeptAsRead;
    FBuiltWhenUnread = other->FBuiltWhenUnread;
    FRawSubFrames = other->FRawSubFrames;
    FRawVersion = other->FRawVersion;
    FDataVersion = other->FDataVersion;
    return true;
}

bool RebuildChaptersForVersion(TID3v2Frames& frames) {
    const uint8_t version = frames.Root->MajorVersion;
    bool all = true;
    for (const auto& frame : frames.Frames) {
        auto* chapter = dynamic_cast<TID3v2FrameWithSubFrames*>(frame.get());
        if (chapter && !chapter->Data().empty() && chapter->DataVersion() != version) all = chapter->SetData() && all;
    }
    return all;
}

std::u16string TID3v2FrameWithSubFrames::ReadElementID(TByteReader& reader) {
    std::vector<uint8_t> bytes;
    for (uint8_t c = reader.U8(); c != 0; c = reader.U8()) bytes.push_back(c);
    return Latin1ToUtf16(bytes.data(), bytes.size());
}

void TID3v2FrameWithSubFrames::PutElementID(std::vector<uint8_t>& out, const std::u16string& elementID) {
    // Written as read, one byte per character, so IDs keep matching the child
    // lists that name them. A zero would end the ID early and shift every
    // field after it, so the ID ends at one, and characters beyond one byte
    // become '?' rather than their low byte.
    for (char16_t c : elementID) {
        if (c == 0) break;
        out.push_back(c > 0xFF ? '?' : static_cast<uint8_t>(c));
    }
    out.push_back(0);
}

}  // namespace velmora
