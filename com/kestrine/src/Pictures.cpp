// The picture list: records, files and bitmap handles.
#include <optional>

#include "Arguments.h"
#include "Instance.h"
#include "kestrine.h"
#include "platform/Bitmap.h"
#include "tags/core/FileUtil.h"
#include "tags/core/Text.h"

using namespace velmora;
using namespace kestrine;

namespace {

// Any valid tag type reaches the container's one picture list, so the index is checked against
// CoverArtCount whatever type is named.
bool IsPicture(const TTags& tags, int32_t tagType, int32_t index) {
    return IsTagType(tagType) && index >= 0 && index < tags.CoverArtCount();
}

// No bounds check: callers first pass IsPicture, or loop within CoverArtCount.
TCoverArt& PictureAt(TTags& tags, int32_t index) { return *tags.CoverArts[static_cast<size_t>(index)]; }

void FillRecord(TInstance& in, const TCoverArt& picture, VelmoraCoverArt& record) {
    const std::vector<uint8_t>& bytes = picture.Stream.Bytes();
    // Reset first so every field this function leaves alone reads as zero or null.
    record = VelmoraCoverArt{};
    record.Name = in.HandOut(picture.Name);
    // Data points into the picture's own byte vector, not a copy, so it stays valid only until
    // that picture is replaced or deleted or the vector changes.
    record.Data = bytes.data();
    record.DataSize = bytes.size();
    record.Description = in.HandOut(picture.Description);
    record.CoverType = picture.CoverType;
    record.MIMEType = in.HandOut(picture.MIMEType);
    record.PictureFormat = picture.PictureFormat;
    record.Width = picture.Width;
    record.Height = picture.Height;
    record.ColorDepth = picture.ColorDepth;
}

// A new picture's content and fields. Where the caller says nothing, the
// bytes decide the MIME type and the format.
struct TPictureRequest {
    std::vector<uint8_t> Bytes;
    std::u16string Name;
    // Unset when TextArg yields nothing, which lets FromFile substitute the file name and Apply
    // keep the picture's description.
    std::optional<std::u16string> Description;
    uint32_t CoverType = 0;
    std::u16string MIMEType;
    TTagPictureFormat PictureFormat = tpfUnknown;
    uint32_t Width = 0, Height = 0, ColorDepth = 0;
};

// The record's fields, its Data aside. A null record asks for nothing.
void ReadFields(const VelmoraCoverArt* record, TPictureRequest& request) {
    if (record == nullptr) return;
    request.Name = OptionalText(record->Name);
    request.Description = TextArg(record->Description);
    request.CoverType = record->CoverType;
    request.MIMEType = OptionalText(record->MIMEType);
    // A format outside tpfUnknown to tpfTIFF is ignored, leaving tpfUnknown so Apply detects it
    // from the bytes.
    if (record->PictureFormat >= tpfUnknown && record->PictureFormat <= tpfTIFF)
        request.PictureFormat = static_cast<TTagPictureFormat>(record->PictureFormat);
    request.Width = record->Width;
    request.Height = record->Height;
    request.ColorDepth = record->ColorDepth;
}

std::optional<TPictureRequest> FromRecord(const VelmoraCoverArt* record) {
    // Empty or missing data is refused, and so is a size that cannot fit in size_t.
    if (record == nullptr || record->Data == nullptr || record->DataSize == 0 || record->DataSize > SIZE_MAX)
        return std::nullopt;
    TPictureRequest request;
    const auto* data = static_cast<const uint8_t*>(record->Data);
    // The bytes are copied, so the caller's buffer is not needed after the call.
    request.Bytes.assign(data, data + record->DataSize);
    ReadFields(record, request);
    return request;
}

// The bytes of a picture file; the file's name is the description unless
// the caller gives one. nullopt when the file cannot be read or is empty.
std::optional<TPictureRequest> FromFile(const char16_t* fileName, const VelmoraCoverArt* record) {
    std::optional<std::string> name = FileNameArg(fileName);
    // A name that FileNameArg cannot convert and a file that does not exist both give nullopt.
    if (!name || !FileExists(*name)) return std::nullopt;
    TPictureRequest request;
    try {
        TFileStream file(*name, TFileMode::Read);
        // The whole file is read into memory in one call.
        request.Bytes = file.ReadBytes(file.GetSize());
    } catch (const EStreamError&) {
        return std::nullopt;
    }
    if (request.Bytes.empty()) return std::nullopt;
    ReadFields(record, request);
    // Only when no description was given: for "covers/front.jpg" it becomes "front.jpg".
    if (!request.Description) request.Description = Utf8ToUtf16(ExtractFileName(*name));
    return request;
}

void Apply(TPictureRequest request, TCoverArt& picture) {
    // An empty name keeps the picture's current one, which Add has already set.
    if (!request.Name.empty()) picture.Name = request.Name;
    if (request.Description) picture.Description = *request.Description;
    // Cover type, size and colour depth are always overwritten, zeros included.
    picture.CoverType = request.CoverType;
    // An empty MIME type is taken from the byte signature.
    picture.MIMEType = !request.MIMEType.empty()
                           ? request.MIMEType
                           : MIMETypeFromSignature(request.Bytes.data(), request.Bytes.size());
    picture.PictureFormat = request.PictureFormat != tpfUnknown
                                ? request.PictureFormat
                                : PicturePointerType(request.Bytes.data(), static_cast<int64_t>(request.Bytes.size()));
    picture.Width = request.Width;
    picture.Height = request.Height;
    picture.ColorDepth = request.ColorDepth;
    // The bytes move in last, because the MIME type and format detection above read them; after
    // the move request.Bytes is empty.
    picture.Stream.Bytes() = std::move(request.Bytes);
    // Rewinds the stream so later reads start at the first byte.
    picture.Stream.SetPosition(0);
}

int32_t Add(TTags& tags, std::optional<TPictureRequest> request) {
    if (!request) return -1;
    // The count before adding is the new picture's index; with two pictures it is 2, and an
    // unnamed picture is called "Cover art 3".
    const int32_t index = tags.CoverArtCount();
    std::u16string name = !request->Name.empty() ? request->Name : u"Cover art " + Ascii(std::to_string(index + 1));
    TCoverArt* picture = tags.AddCoverArt(name);
    if (picture == nullptr) return -1;
    Apply(std::move(*request), *picture);
    return index;
}

int32_t Replace(TTags& tags, int32_t index, std::optional<TPictureRequest> request) {
    // A request that could not be formed leaves the picture unchanged and gives 0.
    if (!request) return 0;
    Apply(std::move(*request), PictureAt(tags, index));
    return 1;
}

// Writes the picture into a new file, or over an existing one through a
// temporary file, so a failure never leaves half a picture behind.
bool WriteToFile(const TCoverArt& picture, const char16_t* fileName) {
    std::optional<std::string> name = FileNameArg(fileName);
    if (!name) return false;
    const std::vector<uint8_t>& bytes = picture.Stream.Bytes();
    auto write = [&](TFileStream& out) { out.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size())); };
    try {
        if (FileExists(*name)) {
            RewriteFileAtomically(*name, write);
            return true;
        }
        TFileStream out(*name, TFileMode::Create);
        try {
            write(out);
            // Sync runs before returning true, so a flush failure still takes the cleanup path.
            out.Sync();
        } catch (const EStreamError&) {
            // A failed write removes the partly written new file and rethrows, so the outer
            // handler returns false.
            RemoveFile(*name);
            throw;
        }
        return true;
    } catch (const EStreamError&) {
        return false;
    }
}

}  // namespace

extern "C" {

int32_t VELMORA_CALL Velmora_CoverArtCount(VelmoraHandle handle, int32_t tagType) {
    return WithInstance<int32_t>(handle, -1, [&](TInstance& in) -> int32_t {
        // The count is the same for every valid tag type; -1 marks an invalid one.
        return IsTagType(tagType) ? in.Tags.CoverArtCount() : -1;
    });
}

int32_t VELMORA_CALL Velmora_GetCoverArt(VelmoraHandle handle, int32_t tagType, int32_t index,
                                         VelmoraCoverArt* record) {
    return WithInstance<int32_t>(handle, 0, [&](TInstance& in) -> int32_t {
        if (record == nullptr || !IsPicture(in.Tags, tagType, index)) return 0;
        FillRecord(in, PictureAt(in.Tags, index), *record);
        return 1;
    });
}

int32_t VELMORA_CALL Velmora_GetCoverArtToFile(VelmoraHandle handle, int32_t tagType, int32_t index,
                                               const char16_t* fileName) {
    return WithInstance<int32_t>(handle, 0, [&](TInstance& in) -> int32_t {
        if (!IsPicture(in.Tags, tagType, index)) return 0;
        return WriteToFile(PictureAt(in.Tags, index), fileName) ? 1 : 0;
    });
}

int32_t VELMORA_CALL Velmora_GetCoverArtToFileEx(VelmoraHandle handle, int32_t tagType, int32_t index,
                                                 const char16_t* fileName, VelmoraCoverArt* record) {
    return WithInstance<int32_t>(handle, 0, [&](TInstance& in) -> int32_t {
        if (record == nullptr || !IsPicture(in.Tags, tagType, index)) return 0;
        const TCoverArt& picture = PictureAt(in.Tags, index);
        // The file is written before the record is filled, so on failure the record is left as the
        // caller passed it.
        if (!WriteToFile(picture, fileName)) return 0;
        FillRecord(in, picture, *record);
        return 1;
    });
}

int32_t VELMORA_CALL Velmora_DeleteCoverArt(VelmoraHandle handle, int32_t tagType, int32_t index) {
    return WithInstance<int32_t>(handle, 0, [&](TInstance& in) -> int32_t {
        // The index check runs first, so DeleteCoverArt only ever gets an index in range.
        return IsPicture(in.Tags, tagType, index) && in.Tags.DeleteCoverArt(index) ? 1 : 0;
    });
}

int32_t VELMORA_CALL Velmora_AddCoverArt(VelmoraHandle handle, int32_t tagType, const VelmoraCoverArt* record) {
    return WithInstance<int32_t>(handle, -1, [&](TInstance& in) -> int32_t {
        // Returns the new index, or -1 for an invalid type or a record without usable data.
        return IsTagType(tagType) ? Add(in.Tags, FromRecord(record)) : -1;
    });
}

int32_t VELMORA_CALL Velmora_SetCoverArt(VelmoraHandle handle, int32_t tagType, int32_t index,
                                         const VelmoraCoverArt* record) {
    return WithInstance<int32_t>(handle, 0, [&](TInstance& in) -> int32_t {
        return IsPicture(in.Tags, tagType, index) ? Replace(in.Tags, index, FromRecord(record)) : 0;
    });
}

int32_t VELMORA_CALL Velmora_AddCoverArtFromFile(VelmoraHandle handle, int32_t tagType, const char16_t* fileName,
                                                 const VelmoraCoverArt* record) {
    return WithInstance<int32_t>(handle, -1, [&](TInstance& in) -> int32_t {
        return IsTagType(tagType) ? Add(in.Tags, FromFile(fileName, record)) : -1;
    });
}

int32_t VELMORA_CALL Velmora_SetCoverArtFromFile(VelmoraHandle handle, int32_t tagType, int32_t index,
                                                 const char16_t* fileName, const VelmoraCoverArt* record) {
    return WithInstance<int32_t>(handle, 0, [&](TInstance& in) -> int32_t {
        return IsPicture(in.Tags, tagType, index) ? Replace(in.Tags, index, FromFile(fileName, record)) : 0;
    });
}

int32_t VELMORA_CALL Velmora_AddCoverArtFromFileAutomatic(VelmoraHandle handle, int32_t tagType,
                                                          const char16_t* fileName, const char16_t* name,
                                                          const char16_t* description, uint32_t coverType,
                                                          int32_t replaceSameType) {
    return WithInstance<int32_t>(handle, -1, [&](TInstance& in) -> int32_t {
        if (!IsTagType(tagType)) return -1;
        // A zeroed record leaves the MIME type empty, so FromFile and Apply take it from the
        // bytes.
        VelmoraCoverArt fields{};
        fields.Name = name;
        fields.Description = description;
        fields.CoverType = coverType;
        // The file is read before anything is deleted, so an unreadable file leaves the existing
        // pictures in place.
        std::optional<TPictureRequest> request = FromFile(fileName, &fields);
        if (!request) return -1;
        // Walks backward so each deletion only shifts pictures already visited; every picture of
        // the same cover type goes, not just the first.
        if (replaceSameType != 0)
            for (int32_t i = in.Tags.CoverArtCount() - 1; i >= 0; --i)
                if (PictureAt(in.Tags, i).CoverType == coverType) in.Tags.DeleteCoverArt(i);
        // The new picture goes to the end of the list after the deletions, so its index reflects
        // them.
        return Add(in.Tags, std::move(request));
    });
}

void* VELMORA_CALL Velmora_GetCoverArtBitmapHandle(VelmoraHandle handle, int32_t tagType, int32_t index) {
    return WithInstance<void*>(handle, nullptr, [&](TInstance& in) -> void* {
        if (!IsPicture(in.Tags, tagType, index)) return nullptr;
        // Decodes the stored bytes for the platform bitmap call; an invalid index gives null
        // without decoding.
        return DecodeToBitmapHandle(PictureAt(in.Tags, index).Stream.Bytes());
    });
}

}  // extern "C"
