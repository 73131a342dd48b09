// ID3v2 chapters (CHAP) and tables of contents (CTOC) of the frame list in use.
#include <optional>

#include "Arguments.h"
#include "Frames.h"
#include "Natives.h"
#include "kestrine.h"
#include "tags/core/Text.h"

using namespace velmora;
using namespace kestrine;

namespace {

// CHAP and CTOC frames are created with these IDs through AddFrameEx and then cast to their
// classes. TIT2 is the sub-frame that holds a chapter's title, for both reading and writing.
const TFrameID kChapterID("CHAP");
const TFrameID kTableID("CTOC");
const TFrameID kTitleID("TIT2");

// Gives the frame at an index of the list in use, only when it is of the asked class. It gives
// null when the context chapter is gone, when the index is negative, or when the frame is of
// another kind.
template <typename TFrame>
TFrame* FrameOfKind(TInstance& in, int32_t index) {
    TID3v2Frames* frames = ContextFrames(in);
    return frames != nullptr ? dynamic_cast<TFrame*>(FrameAt(*frames, index)) : nullptr;
}

// Collects the CTOC frames of the list's own frames, in list order, so the rename and delete calls
// can update each table's child entries.
std::vector<TID3v2FrameCTOC*> Tables(TID3v2Frames& frames) {
    std::vector<TID3v2FrameCTOC*> tables;
    for (auto& frame : frames.Frames)
        if (auto* table = dynamic_cast<TID3v2FrameCTOC*>(frame.get())) tables.push_back(table);
    return tables;
}

// An element ID to give a frame: not empty, and not in use in the list.
std::optional<std::u16string> NewElementID(TID3v2Frames& frames, const char16_t* text) {
    std::optional<std::u16string> id = TextArg(text);
    // A null pointer, an empty text, or an ID that a CHAP or CTOC of this list already holds gives
    // nullopt. IDs are compared exactly, by string equality.
    if (!id || id->empty() || FindElement(frames, *id) != nullptr) return std::nullopt;
    return id;
}

// A table of contents with that ID, made top level and ordered when missing.
TID3v2FrameCTOC* TableFor(TID3v2Frames& frames, const std::u16string& elementID) {
    // An element with this ID is returned only when it is a CTOC. A CHAP with the ID gives null,
    // so the caller fails instead of adding a second frame with the same ID.
    if (TID3v2FrameWithSubFrames* found = FindElement(frames, elementID))
        return dynamic_cast<TID3v2FrameCTOC*>(found);
    auto* table = dynamic_cast<TID3v2FrameCTOC*>(frames.AddFrameEx(kTableID));
    if (table == nullptr) return nullptr;
    table->ElementID = elementID;
    table->SetFlagBits(true, true);
    return table;
}

}  // namespace

extern "C" {

// Clears the context first, so a failed lookup leaves the caller on the tag's own frames and not
// on the chapter chosen before. A null or empty ID selects the tag's own frames and gives 1. The
// ID is looked for among the tag's top-level frames only, so a chapter nested in another chapter's
// sub-frames gives 0.
int32_t VELMORA_CALL Velmora_SetFramesContext(VelmoraHandle handle, const char16_t* elementID) {
    return WithInstance<int32_t>(handle, 0, [&](TInstance& in) -> int32_t {
        in.FramesContext.clear();
        std::u16string id = OptionalText(elementID);
        if (id.empty()) return 1;
        if (FindElement(ID3v2Of(in.Tags), id) == nullptr) return 0;
        in.FramesContext = id;
        return 1;
    });
}

// Scans forward from startIndex and returns the first index whose frame ID matches, so a caller
// can pass the last result plus one to find the next. A negative start counts as 0. It gives -1
// when there is no match, when the ID is null or empty, or when the context chapter is gone.
int32_t VELMORA_CALL Velmora_FindFrame(VelmoraHandle handle, const char16_t* frameID, int32_t startIndex) {
    return WithInstance<int32_t>(handle, -1, [&](TInstance& in) -> int32_t {
        TID3v2Frames* frames = ContextFrames(in);
        if (frames == nullptr || frameID == nullptr || *frameID == 0) return -1;
        const TFrameID id(frameID);
        for (int32_t i = startIndex < 0 ? 0 : startIndex; i < frames->FrameCount(); ++i)
            if (frames->Frame(i)->ID == id) return i;
        return -1;
    });
}

// The list's own chapter search gives the index. It gives -1 when the context chapter is gone or
// the ID is null.
int32_t VELMORA_CALL Velmora_FindChapterElementID(VelmoraHandle handle, const char16_t* elementID) {
    return WithInstance<int32_t>(handle, -1, [&](TInstance& in) -> int32_t {
        TID3v2Frames* frames = ContextFrames(in);
        if (frames == nullptr || elementID == nullptr) return -1;
        return frames->FindChapterElementID(elementID);
    });
}

// Times and offsets are copied as they are. The element ID and the TIT2 title go out through
// HandOut, so they stay readable until the next call on this handle has returned.
int32_t VELMORA_CALL Velmora_GetChapter(VelmoraHandle handle, int32_t frameIndex, VelmoraChapter* record) {
    return WithInstance<int32_t>(handle, 0, [&](TInstance& in) -> int32_t {
        auto* chapter = FrameOfKind<TID3v2FrameCHAP>(in, frameIndex);
        if (chapter == nullptr || record == nullptr) return 0;
        *record = VelmoraChapter{in.HandOut(chapter->ElementID),
                                 chapter->StartTime,
                                 chapter->EndTime,
                                 chapter->StartOffset,
                                 chapter->EndOffset,
                                 in.HandOut(chapter->SubFrames.GetText(kTitleID))};
        return 1;
    });
}

// Returns the index of the new CHAP frame in the list in use, or -1.
int32_t VELMORA_CALL Velmora_AddChapter(VelmoraHandle handle, const char16_t* tocElementID,
                                        const VelmoraChapter* record) {
    return WithInstance<int32_t>(handle, -1, [&](TInstance& in) -> int32_t {
        TID3v2Frames* frames = ContextFrames(in);
        if (frames == nullptr || record == nullptr) return -1;
        std::optional<std::u16string> id = NewElementID(*frames, record->ElementID);
        std::u16string tableID = OptionalText(tocElementID);
        // Refuses a missing or already used chapter ID, and a table ID equal to the new chapter's
        // own ID, since a chapter may not list itself.
        if (!id || tableID == *id) return -1;
        TID3v2FrameCTOC* table = nullptr;
        // With a table ID, the chapter is entered into that CTOC before the CHAP frame is made,
        // and the CTOC is created when missing. With no table ID, the chapter joins no table.
        if (!tableID.empty()) {
            table = TableFor(*frames, tableID);
            if (table == nullptr || !table->AddChapter(*id)) return -1;  // not a table, or a full one
            // Calls SetData after the change, as every edit of a frame's fields in this file does.
            table->SetData();
        }
        auto* chapter = dynamic_cast<TID3v2FrameCHAP*>(frames->AddFrameEx(kChapterID));
        if (chapter == nullptr) return -1;
        chapter->ElementID = *id;
        chapter->StartTime = record->StartTime;
        chapter->EndTime = record->EndTime;
        chapter->StartOffset = record->StartOffset;
        chapter->EndOffset = record->EndOffset;
        std::u16string title = OptionalText(record->Title);
        // An empty or null title adds no TIT2 sub-frame. A given title is written with the
        // teUnicode encoding.
        if (!title.empty()) chapter->SubFrames.SetText(kTitleID, title, teUnicode);
        chapter->SetData();
        return chapter->Index();
    });
}

// Finds the chapter through the list's chapter search and deletes that frame. Then each table of
// the list drops the ID from its children, so no CTOC keeps naming a deleted chapter. It gives 0
// for a null or unknown ID.
int32_t VELMORA_CALL Velmora_DeleteChapter(VelmoraHandle handle, const char16_t* elementID) {
    return WithInstance<int32_t>(handle, 0, [&](TInstance& in) -> int32_t {
        TID3v2Frames* frames = ContextFrames(in);
        if (frames == nullptr || elementID == nullptr) return 0;
        const std::u16string id(elementID);
        int index = frames->FindChapterElementID(id);
        if (index < 0) return 0;
        frames->DeleteFrame(index);
        for (TID3v2FrameCTOC* table : Tables(*frames))
            if (table->DeleteChapter(id)) table->SetData();
        return 1;
    });
}

// The new ID must not be used by any CHAP or CTOC of the list. Renaming a CTOC changes only that
// frame. Renaming a CHAP also rewrites every child entry that names its old ID, so tables keep
// pointing at it. For example, renaming "c1" to "c2" turns a table's children ["c1","c3"] into
// ["c2","c3"].
int32_t VELMORA_CALL Velmora_SetChapterElementID(VelmoraHandle handle, int32_t frameIndex,
                                                 const char16_t* elementID) {
    return WithInstance<int32_t>(handle, 0, [&](TInstance& in) -> int32_t {
        TID3v2Frames* frames = ContextFrames(in);
        if (frames == nullptr) return 0;
        std::optional<std::u16string> id = NewElementID(*frames, elementID);
        TID3v2Frame* frame = FrameAt(*frames, frameIndex);
        if (!id || frame == nullptr) return 0;
        if (auto* table = dynamic_cast<TID3v2FrameCTOC*>(frame)) {
            table->ElementID = *id;
            table->SetData();
            return 1;
        }
        auto* chapter = dynamic_cast<TID3v2FrameCHAP*>(frame);
        if (chapter == nullptr) return 0;
        for (TID3v2FrameCTOC* table : Tables(*frames)) {
            bool named = false;
            for (std::u16string& child : table->ChildElementIDs)
                if (child == chapter->ElementID) child = *id, named = true;
            if (named) table->SetData();
        }
        // The chapter's own ID is set after the tables, because the loop above compares against
        // the old ID.
        chapter->ElementID = *id;
        chapter->SetData();
        return 1;
    });
}

// Only a CTOC carries these bits, and any nonzero input sets a bit. Any other frame kind or index
// gives 0.
int32_t VELMORA_CALL Velmora_SetChapterFrameBits(VelmoraHandle handle, int32_t frameIndex, int32_t topLevel,
                                                 int32_t ordered) {
    return WithInstance<int32_t>(handle, 0, [&](TInstance& in) -> int32_t {
        auto* table = FrameOfKind<TID3v2FrameCTOC>(in, frameIndex);
        if (table == nullptr) return 0;
        table->SetFlagBits(topLevel != 0, ordered != 0);
        table->SetData();
        return 1;
    });
}

// Writes 1 or 0 to each output. Both output pointers are required, and the frame must be a CTOC.
int32_t VELMORA_CALL Velmora_GetChapterFrameBits(VelmoraHandle handle, int32_t frameIndex, int32_t* topLevel,
                                                 int32_t* ordered) {
    return WithInstance<int32_t>(handle, 0, [&](TInstance& in) -> int32_t {
        auto* table = FrameOfKind<TID3v2FrameCTOC>(in, frameIndex);
        if (table == nullptr || topLevel == nullptr || ordered == nullptr) return 0;
        *topLevel = table->TopLevelBit() ? 1 : 0;
        *ordered = table->OrderedBit() ? 1 : 0;
        return 1;
    });
}

}  // extern "C"
