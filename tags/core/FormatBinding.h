// How the container drives one native tag format. Each format folder defines
// one binding; the container walks them in its fixed orders, so loading,
// merging, saving, removal, deep deletion and copying are written once.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tags/core/NativeTag.h"
#include "tags/core/Results.h"
#include "tags/core/Stream.h"
#include "tags/core/TagTypes.h"

namespace velmora {

class TTags;
class TTag;

// The stream properties a format can report to TSourceAudioAttributes.
enum class TAudioAttribute { Channels, SamplesPerSec, BitsPerSample, SampleCount, BitRate, PlayTime };

class TFormatBinding {
public:
    virtual ~TFormatBinding() = default;

    virtual TTagType Type() const = 0;
    virtual const TResultTable& Results() const = 0;
    // A new, empty native object for one container (nullptr: the format keeps
    // its state elsewhere).
    virtual std::unique_ptr<TNativeTag> CreateNative() const { return nullptr; }

    virtual bool Loaded(const TTags& tags) const = 0;
    virtual void Clear(TTags& tags) const = 0;
    // Loads the native object; may raise, the container guards each format.
    virtual void LoadFromFile(TTags& tags, const std::string& fileName) const = 0;
    // The same from the file as the container has opened it for reading (at
    // position 0), so that the formats share one descriptor. By default the
    // format opens the file itself.
    virtual void LoadFromOpenedFile(TTags& tags, const std::string& fileName, TStream& /*file*/) const {
        LoadFromFile(tags, fileName);
    }
    virtual void LoadFromStream(TTags& tags, TStream& stream, bool buffered) const = 0;
    // The load mapping: native fields into universal items (Load<Format>Tags).
    virtual void Merge(TTags& tags) const = 0;
    // Prepares the native object from the universal items and writes it to the
    // stream when given, else to the file. Returns the format's native code.
    virtual int Save(TTags& tags, const std::string& fileName, TStream* stream, bool buffered) const = 0;
    // Strips the format's tag from a file. Returns the format's native code.
    virtual int RemoveFromFile(const std::string& fileName) const = 0;
    // Deletes the native fields that carry a universal item about to be deleted.
    virtual void DeepDelete(TTags& tags, const TTag& item) const = 0;
    virtual int64_t Size(const TTags& tags) const = 0;
    virtual void Assign(TTags& destination, const TTags& source) const = 0;

    // Fills the native object from "ID=text" lines handed over by an outside
    // audio library; false when the format takes none.
    virtual bool LoadFieldLines(TTags&, const std::vector<std::u16string>&) const { return false; }

    // Formats that carry text only are skipped by a merge that wants pictures only.
    virtual bool MergesTextOnly() const { return false; }
    // Whether a good save in the first pass of an automatic save counts as "saved".
    virtual bool MarksSaved() const { return true; }
    // Called before the save that the file's audio format calls for.
    virtual void BeforeNaturalSave(TTags&) const {}
    // The audio format of the stream whose content starts at `start` (behind
    // any ID3v2 tags), when this format's reader knows it and the container's
    // checks of magic bytes did not settle it: the codec of an Ogg stream, say.
    // Asked before the MPEG scan; afUnknown when not this format's. Must not
    // raise for bad data; the stream's position is left undefined.
    virtual TAudioFormat RecogniseStream(TStream&, int64_t /*start*/) const { return afUnknown; }
    // After this format's load from a file: its reader knew the file's audio
    // stream by its header as one of its kind, so a format loaded later need
    // not search the file for a stream of its own (ID3v2: MPEG frames).
    virtual bool RecognisedStream(const TTags&) const { return false; }
    // Before any format loads from a file: its first bytes (fewer in a short
    // file). A format that knows its stream by them alone, which no other
    // format's stream starts with, notes it in its native object so that
    // RecognisedStream says so while the formats before it load.
    virtual void NoteFileStart(TTags&, std::span<const uint8_t> /*head*/) const {}
    // A stream property, when this format knows one. A value (even 0) ends the
    // container's search; nullopt lets it go on to the next format.
    virtual std::optional<double> Attribute(const TTags&, TAudioAttribute) const { return std::nullopt; }
    // Play time is asked in a fixed order of sources, in which a format may
    // stand twice (ID3v2: an MPEG stream before WMA, a container after it).
    // True when this file's source belongs to the later place.
    virtual bool PlayTimeComesLate(const TTags&) const { return false; }
};

// The bindings in the container's fixed order APEv2, FLAC, ID3v1, ID3v2, MP4,
// Ogg, WAV, WMA; formats not built into the library are absent.
std::span<const TFormatBinding* const> FormatBindings();
const TFormatBinding* FormatBinding(TTagType type);
// The formats built into the library, whatever a test has put in their place:
// every container holds their native objects.
std::span<const TFormatBinding* const> BuiltInFormatBindings();
// Whether a loaded format other than `except` has recognised the stream of
// the file the container is loading.
bool StreamRecognisedByAnotherFormat(const TTags& tags, TTagType except);

}  // namespace velmora
