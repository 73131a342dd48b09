// Instances, loading, saving and removal: files and file images in memory.
#include <algorithm>
#include <memory>

#include "Arguments.h"
#include "Instance.h"
#include "Natives.h"
#include "kestrine.h"
#include "platform/TemporaryFile.h"
#include "tags/core/FormatBinding.h"
#include "tags/core/Stream.h"

using namespace velmora;
using namespace kestrine;

namespace {

// Reads the whole file into memory. Stream errors are thrown to the caller: SaveToMemoryEx turns
// EStreamError into VELMORA_CANNOT_OPEN, and elsewhere the guard turns them into its failure code.
std::vector<uint8_t> ReadWholeFile(const std::string& fileName) {
    TFileStream file(fileName, TFileMode::Read);
    return file.ReadBytes(file.GetSize());
}

// Create mode is used so the file holds exactly these bytes.
void WriteWholeFile(const std::string& fileName, const std::vector<uint8_t>& bytes) {
    TFileStream file(fileName, TFileMode::Create);
    file.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

// A file image given by the caller: null only when empty.
bool IsImage(const void* memory, int64_t size) { return size >= 0 && (memory != nullptr || size == 0); }

// Hands a result image out, or reports that it could not.
int32_t HandOutImage(const std::vector<uint8_t>& bytes, void** result, int64_t* resultSize) {
    void* buffer = HandOutBuffer(bytes.data(), bytes.size());
    // On failure the outputs keep the null and 0 that ResetOutputs wrote.
    if (buffer == nullptr) return VELMORA_UNEXPECTED;
    *result = buffer;
    *resultSize = static_cast<int64_t>(bytes.size());
    return VELMORA_OK;
}

// Loads the caller's audio into a memory stream and writes the tags into it as it would into a
// file. The save type follows SaveType. The resulting bytes are handed out only when the save
// gives VELMORA_OK. Otherwise its code is returned.
int32_t SaveImage(TInstance& in, std::vector<uint8_t> image, int32_t tagType, void** result, int64_t* resultSize) {
    TMemoryStream stream(std::move(image));
    int32_t code = in.Tags.SaveToStream(stream, true, in.SaveType(static_cast<TTagType>(tagType)));
    return code == VELMORA_OK ? HandOutImage(stream.Bytes(), result, resultSize) : code;
}

// Clears the outputs of a call that hands out an image; false when missing.
bool ResetOutputs(void** result, int64_t* resultSize) {
    // Runs before the other checks in each caller, so every later failure leaves the outputs at
    // null and 0.
    if (result == nullptr || resultSize == nullptr) return false;
    *result = nullptr;
    *resultSize = 0;
    return true;
}

}  // namespace

extern "C" {

VelmoraHandle VELMORA_CALL Velmora_Create(void) {
    // Gives the new handle, or null when anything throws, for example when allocation fails.
    return Guarded<VelmoraHandle>(nullptr, [] { return Register(std::make_unique<TInstance>()); });
}

int32_t VELMORA_CALL Velmora_Free(VelmoraHandle handle) {
    // Gives 0 for an unknown or already freed handle, since numbers are never reused.
    return Guarded<int32_t>(0, [&] { return Unregister(handle) ? 1 : 0; });
}

int32_t VELMORA_CALL Velmora_Load(VelmoraHandle handle, const char16_t* fileName, int32_t tagType,
                                  int32_t parseCoverArts) {
    return ResultOf(handle, [&](TInstance& in) -> int32_t {
        auto name = FileNameArg(fileName);
        // Arguments are checked before PrepareLoad, so a refused call keeps the previous scope and
        // frames context.
        if (!name || !IsLoadTagType(tagType)) return VELMORA_INVALID_INPUT;
        in.PrepareLoad(static_cast<TTagType>(tagType), parseCoverArts != 0);
        return in.Tags.LoadFromFile(*name);
    });
}

int32_t VELMORA_CALL Velmora_LoadFromMemory(VelmoraHandle handle, const void* memory, int64_t size, int32_t tagType,
                                            int32_t parseCoverArts) {
    return ResultOf(handle, [&](TInstance& in) -> int32_t {
        // Only tagType is checked here. The image is passed to the container as given.
        if (!IsLoadTagType(tagType)) return VELMORA_INVALID_INPUT;
        in.PrepareLoad(static_cast<TTagType>(tagType), parseCoverArts != 0);
        return in.Tags.LoadFromMemory(memory, size);
    });
}

int32_t VELMORA_CALL Velmora_LoadFromBASS(VelmoraHandle handle, uint32_t channel) {
    // Calls no PrepareLoad, so the previous load's scope, picture setting and frames context carry
    // over.
    return ResultOf(handle, [&](TInstance& in) -> int32_t { return in.Tags.LoadFromBASS(channel); });
}

int32_t VELMORA_CALL Velmora_Loaded(VelmoraHandle handle, int32_t tagType) {
    return WithInstance<int32_t>(handle, 0, [&](TInstance& in) -> int32_t {
        // Gives 1 only when the type is valid and FormatLoaded reports that format loaded.
        return IsTagType(tagType) && FormatLoaded(in.Tags, static_cast<TTagType>(tagType)) ? 1 : 0;
    });
}

int32_t VELMORA_CALL Velmora_Save(VelmoraHandle handle, const char16_t* fileName, int32_t tagType) {
    return ResultOf(handle, [&](TInstance& in) -> int32_t {
        auto name = FileNameArg(fileName);
        if (!name || !IsTagType(tagType)) return VELMORA_INVALID_INPUT;
        // With ttAutomatic, SaveType writes the format the last load was limited to.
        return in.Tags.SaveToFile(*name, in.SaveType(static_cast<TTagType>(tagType)));
    });
}

// After a successful save, reloads the file with the same scope and picture setting, so the
// instance holds what was written. PrepareLoad also clears the frames context. A failed save
// returns its code without reloading.
int32_t VELMORA_CALL Velmora_SaveEx(VelmoraHandle handle, const char16_t* fileName, int32_t tagType) {
    return ResultOf(handle, [&](TInstance& in) -> int32_t {
        auto name = FileNameArg(fileName);
        if (!name || !IsTagType(tagType)) return VELMORA_INVALID_INPUT;
        int32_t saved = in.Tags.SaveToFile(*name, in.SaveType(static_cast<TTagType>(tagType)));
        if (saved != VELMORA_OK) return saved;
        in.PrepareLoad(in.LoadScope, in.Tags.ParseCoverArts);
        return in.Tags.LoadFromFile(*name);
    });
}

int32_t VELMORA_CALL Velmora_SaveToMemory(VelmoraHandle handle, const void* audio, int64_t audioSize, int32_t tagType,
                                          void** result, int64_t* resultSize) {
    return ResultOf(handle, [&](TInstance& in) -> int32_t {
        if (!ResetOutputs(result, resultSize) || !IsImage(audio, audioSize) || !IsTagType(tagType))
            return VELMORA_INVALID_INPUT;
        const auto* bytes = static_cast<const uint8_t*>(audio);
        // Copies the caller's audio into a vector, so the caller's memory is only read. A size of
        // 0 with null audio gives an empty image.
        return SaveImage(in, std::vector<uint8_t>(bytes, bytes + audioSize), tagType, result, resultSize);
    });
}

int32_t VELMORA_CALL Velmora_SaveToMemoryEx(VelmoraHandle handle, const char16_t* fileName, int32_t tagType,
                                            void** result, int64_t* resultSize) {
    return ResultOf(handle, [&](TInstance& in) -> int32_t {
        auto name = FileNameArg(fileName);
        // Checks run after ResetOutputs, so even a refused name leaves the outputs cleared.
        if (!ResetOutputs(result, resultSize) || !name || !IsTagType(tagType)) return VELMORA_INVALID_INPUT;
        std::vector<uint8_t> image;
        try {
            // Only reads the named file. The saved result goes to the caller's buffer, and the
            // file on disk is left as it was.
            image = ReadWholeFile(*name);
        } catch (const EStreamError&) {
            return VELMORA_CANNOT_OPEN;
        }
        return SaveImage(in, std::move(image), tagType, result, resultSize);
    });
}

int32_t VELMORA_CALL Velmora_FreeSaveHandle(void* buffer) {
    // Gives 1 when ReleaseBuffer accepts the buffer, and 0 otherwise or when anything throws.
    return Guarded<int32_t>(0, [&] { return ReleaseBuffer(buffer) ? 1 : 0; });
}

// Needs no handle. A fresh container removes the tag of that type directly from the file.
int32_t VELMORA_CALL Velmora_RemoveTag(const char16_t* fileName, int32_t tagType) {
    return Guarded<int32_t>(VELMORA_UNEXPECTED, [&]() -> int32_t {
        auto name = FileNameArg(fileName);
        if (!name || !IsTagType(tagType)) return VELMORA_INVALID_INPUT;
        TTags tags;
        return tags.RemoveTagFromFile(*name, static_cast<TTagType>(tagType));
    });
}

int32_t VELMORA_CALL Velmora_RemoveTagFromMemory(const void* audio, int64_t audioSize, int32_t tagType, void** result,
                                                 int64_t* resultSize) {
    return Guarded<int32_t>(VELMORA_UNEXPECTED, [&]() -> int32_t {
        // Unlike SaveToMemory, an empty image is refused here.
        if (!ResetOutputs(result, resultSize) || !IsImage(audio, audioSize) || audioSize == 0 || !IsTagType(tagType))
            return VELMORA_INVALID_INPUT;
        // Removal works on files: the image goes through a file of our own.
        TTemporaryFile file;
        const auto* bytes = static_cast<const uint8_t*>(audio);
        WriteWholeFile(file.Name(), std::vector<uint8_t>(bytes, bytes + audioSize));
        TTags tags;
        // Removes the tag from the temporary copy in place. The copy is then read back whole and
        // handed out. Its read errors become VELMORA_UNEXPECTED through the guard.
        int32_t code = tags.RemoveTagFromFile(file.Name(), static_cast<TTagType>(tagType));
        return code == VELMORA_OK ? HandOutImage(ReadWholeFile(file.Name()), result, resultSize) : code;
    });
}

int32_t VELMORA_CALL Velmora_SetTagLoadPriority(VelmoraHandle handle, const int32_t* priority, int32_t count) {
    return WithInstance<int32_t>(handle, 0, [&](TInstance& in) -> int32_t {
        // count must lie in 1..kTagPriorityCount, and every entry must be a valid tag type, or
        // nothing changes.
        if (priority == nullptr || count < 1 || count > kTagPriorityCount) return 0;
        if (!std::all_of(priority, priority + count, IsTagType)) return 0;
        // Unused slots become ttNone. For example, count 2 with [ttID3v2, ttAPE] gives [ttID3v2,
        // ttAPE, ttNone, …].
        std::fill(std::begin(in.Priority), std::end(in.Priority), ttNone);
        std::transform(priority, priority + count, in.Priority, [](int32_t t) { return static_cast<TTagType>(t); });
        if (in.LoadScope != ttAutomatic) return 1;  // a load of one format merges that format alone
        // After a full load, the new order takes effect at once: the container's order is
        // replaced, the list and cover arts are cleared, and LoadTags runs with that order. Edits
        // made to the list since the load are replaced.
        std::copy(std::begin(in.Priority), std::end(in.Priority), in.Tags.TagLoadPriority);
        in.Tags.DeleteAllTags();
        in.Tags.DeleteAllCoverArts();
        in.Tags.LoadTags();
        return 1;
    });
}

int64_t VELMORA_CALL Velmora_GetTagSize(VelmoraHandle handle, int32_t tagType) {
    // ttNone and ttAutomatic give the container's size. Any other type gives its format's size, or
    // 0 when there is no binding or the format is not loaded. Only a bad handle or tag type gives
    // -1.
    return WithInstance<int64_t>(handle, -1, [&](TInstance& in) -> int64_t {
        if (!IsTagType(tagType)) return -1;
        TTagType type = static_cast<TTagType>(tagType);
        if (type == ttNone || type == ttAutomatic) return in.Tags.GetSize();
        // ttLyrics2 is looked up under ttID3v1's binding, and ttMP4Xtra under ttMP4's.
        if (type == ttLyrics2) type = ttID3v1;
        if (type == ttMP4Xtra) type = ttMP4;
        const TFormatBinding* binding = FormatBinding(type);
        return binding != nullptr && binding->Loaded(in.Tags) ? binding->Size(in.Tags) : 0;
    });
}

int32_t VELMORA_CALL Velmora_GetAudioFormat(const char16_t* fileName) {
    return Guarded<int32_t>(-1, [&]() -> int32_t {
        auto name = FileNameArg(fileName);
        // Gives -1 for a null or empty name, or when detection throws.
        return name ? GetAudioFormat(*name) : -1;
    });
}

int32_t VELMORA_CALL Velmora_GetAudioFormatMemory(const void* memory, int64_t size) {
    return Guarded<int32_t>(-1, [&]() -> int32_t {
        // Needs a non-null pointer and a positive size. The stream only reads the caller's memory.
        if (memory == nullptr || size <= 0) return -1;
        TReadMemoryStream stream(memory, size);
        return GetAudioFormatFromStream(stream);
    });
}

}  // extern "C"
