// Loading, saving and removing the APEv2 tag. A save or a removal is planned
// on the stream as it is (where the old tag starts, the new bytes behind that
// point) before anything is written: a tag whose footer does not bear
// checking is never cut, and a file is replaced through a temporary copy.
#include <cstring>
#include <functional>
#include <optional>

#include "tags/ape/APEv2Layout.h"
#include "tags/ape/APEv2Tag.h"
#include "tags/ape/TailWindowStream.h"
#include "tags/core/FileUtil.h"
#include "tags/id3v1/TrailingTags.h"

namespace velmora {

using namespace apev2layout;

namespace {

// What a save or a removal writes: the stream keeps its bytes in front of
// Cut and gets Bytes behind it.
// What a load reads from the end of a file at once: an ID3v1 trailer, the
// footers of a Lyrics3 block and of an APEv2 tag, and a small tag whole. Every
// file is asked for an APEv2 tag, so the window stays small.
constexpr int64_t kTailWindow = 512;

struct TEdit {
    int Code = apev2result::kUnexpected;
    int64_t Cut = 0;
    std::vector<uint8_t> Bytes;
    bool Unchanged = false;
};

// The new end of the stream: the tag (none when tag is nullptr), then the
// Lyrics3 block and ID3v1 trailer that followed the old one.
TEdit PlanEdit(TStream& stream, const std::vector<uint8_t>* tag, bool removal) {
    TEdit edit;
    TLocation location;
    const int found = Locate(stream, location);
    if (found == apev2result::kNoTag) {
        if (removal) {
            edit.Code = apev2result::kNoTag;
            return edit;
        }
    } else if (found != apev2result::kSuccess) {
        edit.Code = found;
        return edit;
    } else if (removal && !location.ReservedZero) {
        edit.Code = apev2result::kFooterUnreadable;
        return edit;
    } else {
        // Every item must fit where the footer says the tag is; otherwise the
        // footer's size is not to be trusted with the bytes in front of it.
        if (ParseItems(location.Items, location.ItemCount, [](const TItemView&) {}) !=
            apev2result::kSuccess) {
            edit.Code = apev2result::kDamaged;
            return edit;
        }
    }
    edit.Cut = location.Found ? location.TagStart : location.TailStart;
    if (tag != nullptr) edit.Bytes = *tag;
    const int64_t size = stream.GetSize();
    std::vector<uint8_t> tail = id3v1tail::ReadAt(stream, location.TailStart, size - location.TailStart);
    edit.Bytes.insert(edit.Bytes.end(), tail.begin(), tail.end());
    edit.Unchanged = size - edit.Cut == static_cast<int64_t>(edit.Bytes.size()) &&
                     id3v1tail::ReadAt(stream, edit.Cut, size - edit.Cut) == edit.Bytes;
    edit.Code = apev2result::kSuccess;
    return edit;
}

int ApplyToStream(TStream& stream, const TEdit& edit) {
    if (edit.Code != apev2result::kSuccess || edit.Unchanged) return edit.Code;
    id3v1tail::ReplaceTail(stream, edit.Cut, edit.Bytes);
    return apev2result::kSuccess;
}

// Replaces the file by a copy of its first Cut bytes and the new end.
int ApplyToFile(const std::string& fileName, TFileStream& original, const TEdit& edit) {
    try {
        RewriteFileAtomically(fileName, [&](TFileStream& out) {
            original.SetPosition(0);
            out.CopyFrom(original, edit.Cut);
            out.WriteBuffer(edit.Bytes.data(), static_cast<int64_t>(edit.Bytes.size()));
        });
    } catch (const std::exception&) {
        return apev2result::kWriteError;
    }
    return apev2result::kSuccess;
}

// Plans a save or a removal on an existing file and carries it out. Only a
// file that is to change needs to be writable.
int EditFile(const std::string& fileName, bool preserveTime, const std::function<TEdit(TStream&)>& plan) {
    TPreservedFileTime keepTime(fileName, preserveTime);
    std::optional<TFileStream> file;
    try {
        file.emplace(fileName, TFileMode::Read);
    } catch (const std::exception&) {
        return apev2result::kCannotOpen;
    }
    try {
        TEdit edit = plan(*file);
        if (edit.Code != apev2result::kSuccess || edit.Unchanged) return edit.Code;
        if (!MakeWritable(fileName)) return apev2result::kReadOnly;
        return ApplyToFile(fileName, *file, edit);
    } catch (const std::exception&) {
        return apev2result::kUnexpected;
    }
}

}  // namespace

int TAPEv2Tag::LoadFromStream(TStream& stream) {
    Clear();
    int result = apev2result::kUnexpected;
    int64_t entry = 0;
    try {
        entry = stream.Position();
        FFileSize = stream.GetSize();
        TLocation location;
        result = Locate(stream, location);
        FTrailingTagsSize = FFileSize - (result == apev2result::kSuccess ? location.TagStart : location.TailStart);
        if (location.Found) {
            Version = location.Version;
            Flags = location.Flags;
            Size = location.Size;
        }
        if (result == apev2result::kSuccess) {
            result = ParseItems(location.Items, location.ItemCount, [this](const TItemView& item) {
                const uint32_t type = (item.Flags >> 1) & 3;
                TAPEv2Frame* frame = AddFrame(APEv2DecodeText(reinterpret_cast<const uint8_t*>(item.Key.data()),
                                                              item.Key.size()));
                frame->Format = type == 0 ? ffText : type == 1 ? ffBinary : ffExternal;
                frame->SetValue(std::vector<uint8_t>(item.Value, item.Value + item.ValueSize));
                frame->SetLoadedKey(item.Key, item.Flags);
                Loaded = true;
            });
            // APEv1 texts are in the ANSI code page; the object holds UTF-8.
            if (Version == kVersion1)
                for (auto& frame : Frames)
                    if (frame->Format == ffText) frame->SetText(frame->GetTextANSI());
        }
        stream.SetPosition(entry);
    } catch (const std::exception&) {
        if (result == apev2result::kSuccess) result = apev2result::kUnexpected;
    }
    return result;
}

int TAPEv2Tag::LoadFromFile(const std::string& fileName, const std::function<void(TStream& file)>& thenRead) {
    Clear();
    std::optional<TFileStream> file;
    try {
        file.emplace(fileName, TFileMode::Read);  // a missing file cannot be opened either
    } catch (const std::exception&) {
        return apev2result::kCannotOpen;
    }
    return LoadFromFile(fileName, *file, thenRead);
}

int TAPEv2Tag::LoadFromFile(const std::string& fileName, TStream& file,
                            const std::function<void(TStream& file)>& thenRead) {
    Clear();
    int result = apev2result::kUnexpected;
    try {
        // The tags at the end are found by many small reads: one read serves them.
        TTailWindowStream tail(file, kTailWindow);
        result = LoadFromStream(tail);
    } catch (const std::exception&) {
        result = apev2result::kUnexpected;
    }
    if (result == apev2result::kSuccess || result == apev2result::kBadVersion) FileName = fileName;
    if (thenRead) thenRead(file);
    return result;
}

int TAPEv2Tag::SaveToStream(TStream& stream) {
    RemoveEmptyFrames();
    if (Frames.empty()) return APEv2RemoveFromStream(stream);
    try {
        if (CalculateTagSize() > UINT32_MAX) return apev2result::kUnexpected;
        const std::vector<uint8_t> tag = Render();
        return ApplyToStream(stream, PlanEdit(stream, &tag, false));
    } catch (const std::exception&) {
        return apev2result::kUnexpected;
    }
}

int TAPEv2Tag::SaveToFile(const std::string& fileName) {
    RemoveEmptyFrames();
    if (Frames.empty()) return APEv2RemoveFromFile(fileName, PreserveFileDateTime);
    if (CalculateTagSize() > UINT32_MAX) return apev2result::kUnexpected;
    const std::vector<uint8_t> tag = Render();
    if (!FileExists(fileName)) {
        // A new file holds the tag alone.
        try {
            TFileStream file(fileName, TFileMode::Create);
            file.WriteBuffer(tag.data(), static_cast<int64_t>(tag.size()));
            return apev2result::kSuccess;
        } catch (const std::exception&) {
            return apev2result::kCannotOpen;
        }
    }
    return EditFile(fileName, PreserveFileDateTime, [&](TStream& file) { return PlanEdit(file, &tag, false); });
}

int APEv2RemoveFromStream(TStream& stream) {
    try {
        if (stream.GetSize() == 0) return apev2result::kSuccess;
        return ApplyToStream(stream, PlanEdit(stream, nullptr, true));
    } catch (const std::exception&) {
        return apev2result::kUnexpected;
    }
}

int APEv2RemoveFromFile(const std::string& fileName, bool preserveFileDateTime) {
    if (!FileExists(fileName)) return apev2result::kCannotOpen;
    return EditFile(fileName, preserveFileDateTime, [](TStream& file) { return PlanEdit(file, nullptr, true); });
}

}  // namespace velmora
