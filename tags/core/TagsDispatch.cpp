// Loading every format at once, merging by priority, and the save and removal passes.
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "tags/core/BlockReader.h"
#include "tags/core/FileUtil.h"
#include "tags/core/FormatBinding.h"
#include "tags/core/Tags.h"

namespace velmora {

namespace {

// Runs one format's step so that its failure leaves the other formats unaffected.
void Guarded(const std::function<void()>& step) {
    try {
        step();
    } catch (const std::exception&) {
        // A damaged tag leaves its format not loaded; the others go on.
    }
}

// Collects the codes of several saves or removals. The first real failure is
// what the caller hears about: a later success must not hide it.
class TOutcome {
public:
    void Add(int code) {
        FLast = code;
        FAny = true;
        if (code == result::kSuccess) FSucceeded = true;
        if (IsFailure(code) && FFirstFailure < 0) FFirstFailure = code;
    }
    int Result() const {
        if (FFirstFailure >= 0) return FFirstFailure;
        if (FSucceeded) return result::kSuccess;
        return FAny ? FLast : result::kUnexpected;
    }

private:
    int FLast = result::kUnexpected;
    int FFirstFailure = -1;
    bool FAny = false;
    bool FSucceeded = false;
};

// The tag types that an audio format naturally carries.
TTagTypes NaturalTagTypes(TAudioFormat format) {
    switch (format) {
    case afMonkeysAudio:
    case afOptimFROG:
    case afMusepack:
    case afWavPack: return TagTypeBit(ttAPEv2);
    case afFLAC:
    case afOggFLAC: return TagTypeBit(ttFlac);
    case afOpus:
    case afVorbis:
    case afTheora: return TagTypeBit(ttOpusVorbis);
    case afMP4: return TagTypeBit(ttMP4);
    case afMPEG:
    case afAIFF:
    case afAIFC:
    case afDFF:
    case afDSF: return TagTypeBit(ttID3v2);
    case afWAV:
    case afRF64: return TagTypeBit(ttID3v2) | TagTypeBit(ttWAV);
    default: return 0;
    }
}

// The formats that a file's content calls for and that the library has, or
// why there are none.
struct TNaturalSave {
    TAudioFormat Format = afUnknown;
    std::vector<const TFormatBinding*> Bindings;  // in the container's order
    int Refusal = result::kSuccess;                // set when Bindings is empty
};

TNaturalSave NaturalSaveOf(TStream& stream) {
    TNaturalSave natural;
    if (stream.GetSize() == 0) {
        natural.Refusal = result::kEmptyFile;
        return natural;
    }
    natural.Format = GetAudioFormatFromStream(stream);
    const TTagTypes types = NaturalTagTypes(natural.Format);
    for (const TFormatBinding* binding : FormatBindings())
        if (types & TagTypeBit(binding->Type())) natural.Bindings.push_back(binding);
    if (natural.Bindings.empty())
        natural.Refusal = types == 0 ? result::kUnknownFormat : result::kFormatNotSupported;
    return natural;
}

TNaturalSave NaturalSaveOf(const std::string& fileName) {
    try {
        TFileStream file(fileName, TFileMode::Read);
        return NaturalSaveOf(file);
    } catch (const std::exception&) {
        TNaturalSave unreadable;
        unreadable.Refusal = result::kCannotOpen;
        return unreadable;
    }
}

// The tag types that name a format of their own (ttLyrics2: ID3v1) rather
// than nothing, a choice or a format that is never written.
bool IsFormatType(TTagType type) { return (type >= ttAPEv2 && type <= ttWMA) || type == ttLyrics2; }

bool IsLoaded(const TTags& tags, TTagType type) {
    const TFormatBinding* binding = FormatBinding(type);
    return binding != nullptr && binding->Loaded(tags);
}

// ASF is tried last, and only on files that no other reader claims: its
// reader would otherwise be run on every MP3, WAV, FLAC and Ogg file.
bool MayLoadWMA(const TTags& tags, const TFormatBinding& wma, TStream& file) {
    for (TTagType claimed : {ttID3v2, ttWAV, ttFlac, ttOpusVorbis})
        if (IsLoaded(tags, claimed)) return false;
    // A file that starts with the ASF header needs no search for other streams.
    return wma.RecognisedStream(tags) || GetAudioFormatFromStream(file) == afUnknown;
}

// Offers the file's first bytes to every format before any of them loads.
void NoteFileStart(TTags& tags, TStream& file) {
    uint8_t head[16];
    int32_t got = 0;
    try {
        got = file.Read(head, sizeof head);
    } catch (const std::exception&) {
        return;  // each format's load meets the error itself
    }
    const std::span<const uint8_t> start(head, static_cast<size_t>(std::max(got, 0)));
    for (const TFormatBinding* binding : FormatBindings()) binding->NoteFileStart(tags, start);
}

}  // namespace

void TTags::Clear() {
    DeleteAllTags();
    DeleteAllCoverArts();
    for (const TFormatBinding* binding : FormatBindings()) binding->Clear(*this);
    SourceAudioAttributes.StreamHeader.reset();
    FileName.clear();
    Loaded = false;
    ID3v2FramesContext = nullptr;
}

int TTags::LoadFromFile(const std::string& fileName) {
    Clear();
    // Only a regular file is opened (a pipe's open would wait for a writer).
    if (!FileExists(fileName)) return result::kCannotOpen;
    // Each format's load is guarded, so a file that nobody may read would pass
    // for one without tags: say that it cannot be opened instead.
    std::unique_ptr<TFileStream> file;
    std::unique_ptr<TBlockCachedStream> shared;
    try {
        file = std::make_unique<TFileStream>(fileName, TFileMode::Read);
        // Every format reads this one descriptor, and the blocks that several
        // of them look at (the file's start and end) are read once.
        shared = std::make_unique<TBlockCachedStream>(*file);
    } catch (const EStreamError&) {
        return result::kCannotOpen;
    }
    NoteFileStart(*this, *shared);
    for (const TFormatBinding* binding : FormatBindings()) {
        if (binding->Type() == ttWMA && !MayLoadWMA(*this, *binding, *shared)) continue;
        Guarded([&] {
            shared->SetPosition(0);
            binding->LoadFromOpenedFile(*this, fileName, *shared);
        });
    }
    FileName = fileName;
    for (const TFormatBinding* binding : FormatBindings())
        if (binding->Loaded(*this)) Loaded = true;
    LoadTags();
    return result::kSuccess;
}

int TTags::LoadFromStream(TStream& stream, bool buffered) {
    Clear();
    int64_t size = 0;
    try {
        size = stream.GetSize();
    } catch (const std::exception&) {
        return result::kCannotOpen;
    }
    if (size == 0) return result::kCannotOpen;
    for (const TFormatBinding* binding : FormatBindings()) {
        if (binding->Type() == ttWMA) continue;  // ASF attributes are read from files only
        Guarded([&] {
            stream.SetPosition(0);
            binding->LoadFromStream(*this, stream, buffered);
        });
    }
    for (const TFormatBinding* binding : FormatBindings())
        if (binding->Loaded(*this)) Loaded = true;
    LoadTags();
    return result::kSuccess;
}

int TTags::LoadFromMemory(const void* address, int64_t size) {
    if (address == nullptr || size <= 0) return result::kInvalidInput;
    TReadMemoryStream stream(address, size);
    return LoadFromStream(stream, true);
}

int TTags::LoadFromBASS(uint32_t) {
    Clear();
    // There is no such audio library on this platform, so it is never loaded.
    return result::kNoAudioLibrary;
}

void TTags::LoadNullTerminatedWAVRIFFINFOStrings(const TStringList& lines) {
    const TFormatBinding* binding = FormatBinding(ttWAV);
    if (binding != nullptr && binding->LoadFieldLines(*this, lines)) Loaded = true;
}

void TTags::LoadTags() {
    for (int i = kTagPriorityCount - 1; i >= 0; --i) {
        const TFormatBinding* binding = FormatBinding(TagLoadPriority[i]);
        if (binding == nullptr || !binding->Loaded(*this)) continue;
        if (OnlyParseCoverArts && binding->MergesTextOnly()) continue;
        binding->Merge(*this);
    }
}

int TTags::SaveFormat(TTagType type, const std::string& fileName, TStream* stream, bool buffered) {
    const TFormatBinding* binding = FormatBinding(type == ttLyrics2 ? ttID3v1 : type);
    if (binding == nullptr) return result::kFormatNotSupported;
    int native;
    try {
        if (stream != nullptr) stream->SetPosition(0);
        native = binding->Save(*this, fileName, stream, buffered);
    } catch (const std::exception&) {
        return result::kUnexpected;
    }
    return binding->Results().Translate(native);
}

int TTags::SaveToFile(const std::string& fileName, TTagType tagType) {
    TPreservedFileTime keepTime(fileName, PreserveFileDateTime);
    const TFileStatus status = FileStatus(fileName);
    if (status.Exists && !MakeWritable(fileName, status)) return result::kReadOnly;
    if (tagType != ttAutomatic) {
        if (!IsFormatType(tagType)) return result::kUnexpected;
        return SaveFormat(tagType, fileName, nullptr, true);
    }

    // Pass one writes the formats loaded from this very file (file names are
    // case-sensitive here, so only the same name is the same file). Unless one
    // of them counts as the file's tag, the format its content calls for is
    // written too; a file that calls for none that we have gets nothing at
    // all, not even an ID3v1 trailer that its players would ignore.
    std::vector<const TFormatBinding*> loaded;
    bool loadedMarksSaved = false;
    if (!FileName.empty() && fileName == FileName)
        for (const TFormatBinding* binding : FormatBindings())
            if (binding->Loaded(*this)) {
                loaded.push_back(binding);
                loadedMarksSaved = loadedMarksSaved || binding->MarksSaved();
            }
    const bool exists = status.Exists;
    TNaturalSave natural;
    if (exists && !loadedMarksSaved) {
        natural = NaturalSaveOf(fileName);
        if (natural.Refusal != result::kSuccess) return natural.Refusal;
    }

    TOutcome outcome;
    bool saved = false;
    for (const TFormatBinding* binding : loaded) {
        int code = SaveFormat(binding->Type(), fileName, nullptr, true);
        outcome.Add(code);
        if (code == result::kSuccess && binding->MarksSaved()) saved = true;
    }
    // Pass two: what the file's content calls for.
    if (!saved && exists) {
        if (loadedMarksSaved) natural = NaturalSaveOf(fileName);
        if (natural.Refusal != result::kSuccess) outcome.Add(natural.Refusal);
        for (const TFormatBinding* binding : natural.Bindings) {
            binding->BeforeNaturalSave(*this);
            int code = SaveFormat(binding->Type(), fileName, nullptr, true);
            outcome.Add(code);
            if (code == result::kSuccess) saved = true;
        }
    }
    // Pass three: a file yet to be made gets what its extension calls for.
    if (!saved && !exists) {
        TTagTypes byExtension = TagTypesForExtension(fileName);
        for (const TFormatBinding* binding : FormatBindings())
            if (byExtension & TagTypeBit(binding->Type()))
                outcome.Add(SaveFormat(binding->Type(), fileName, nullptr, true));
    }
    return outcome.Result();
}

int TTags::SaveToStream(TStream& stream, bool buffered, TTagType tagType) {
    if (tagType == ttWMA) return result::kWrongKind;
    if (tagType != ttAutomatic) {
        if (!IsFormatType(tagType)) return result::kUnexpected;
        return SaveFormat(tagType, std::string(), &stream, buffered);
    }
    TNaturalSave natural;
    try {
        natural = NaturalSaveOf(stream);
    } catch (const std::exception&) {
        return result::kUnexpected;
    }
    if (natural.Format == afTheora) return result::kUnexpected;  // Theora is rewritten only in files
    if (natural.Refusal != result::kSuccess) return natural.Refusal;
    TOutcome outcome;
    for (const TFormatBinding* binding : natural.Bindings)
        outcome.Add(SaveFormat(binding->Type(), std::string(), &stream, buffered));
    return outcome.Result();
}

int TTags::RemoveTagFromFile(const std::string& fileName, TTagType tagType) {
    if (!FileExists(fileName)) return result::kInvalidInput;
    if (tagType != ttAutomatic && (tagType < ttAPEv2 || tagType > ttWMA)) return result::kUnexpected;
    // Refused before any format is asked: their answers for a file without
    // their tag would make a refusal look like nothing to remove.
    if (!MakeWritable(fileName)) return result::kReadOnly;
    auto removeOne = [&](const TFormatBinding& binding) {
        try {
            return binding.Results().Translate(binding.RemoveFromFile(fileName));
        } catch (const std::exception&) {
            return result::kUnexpected;
        }
    };
    if (tagType == ttAutomatic) {
        // Every format is asked; a file rarely carries them all, so "no tag"
        // answers are expected, and so are "not a file of this kind" (10) from
        // the formats that rewrite whole files and 0xFFFF from the ones that
        // could not load the file. A real failure is reported.
        TOutcome outcome;
        bool asfByName = (TagTypesForExtension(fileName) & TagTypeBit(ttWMA)) != 0;
        for (const TFormatBinding* binding : FormatBindings()) {
            if (binding->Type() == ttWMA && !asfByName) continue;
            int code = removeOne(*binding);
            if (code != result::kUnexpected && code != result::kWrongKind) outcome.Add(code);
        }
        // Nothing recorded means no format had anything to strip: success.
        int code = outcome.Result();
        return code != result::kUnexpected && IsFailure(code) ? code : result::kSuccess;
    }
    const TFormatBinding* binding = FormatBinding(tagType);
    return binding ? removeOne(*binding) : result::kFormatNotSupported;
}

int64_t TTags::GetSize() const {
    int64_t size = 0;
    for (const TFormatBinding* binding : FormatBindings())
        if (binding->Loaded(*this)) size += binding->Size(*this);
    return size;
}

}  // namespace velmora
