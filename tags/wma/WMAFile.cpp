// Reading and writing the attribute list of an ASF file. The header is read
// whole and nothing after it; a save rebuilds only the attribute objects that
// changed, writes the header in place when padding takes up the difference,
// and otherwise replaces the file atomically with the data and index objects
// copied as they are. A save that changes nothing writes nothing.
#include <algorithm>
#include <exception>
#include <memory>
#include <set>

#include "tags/core/ByteReader.h"
#include "tags/core/FileUtil.h"
#include "tags/core/RewritePlan.h"
#include "tags/wma/AsfHeader.h"
#include "tags/wma/WMATag.h"

namespace velmora {

namespace {

constexpr size_t kPaddingWritten = 4096;
constexpr size_t kMaxValueInDescription = 0xFFFF;
const std::u16string kRating = u"WM/SharedUserRating";

bool IsContentDescriptionName(const std::u16string& name) {
    return std::any_of(std::begin(kContentDescriptionNames), std::end(kContentDescriptionNames),
                       [&](const char16_t* n) { return name == n; });
}

// Properties of the header offered as attributes, the way the platform's
// metadata editor reports them.
void AddHeaderProperties(TWMATag& tag, const TAsfHeader& header, int64_t fileSize) {
    auto add = [&](const char16_t* name, uint64_t value, TWMTAttrDataType type) {
        TWMATagFrame* frame = tag.AddFrame(name);
        frame->SetInteger(value, type);
        frame->HeaderProperty = true;
    };
    auto has = [&](const TAsfGuid& type) {
        return std::any_of(header.Streams.begin(), header.Streams.end(), [&](const TAsfStreamInfo& s) { return s.Type == type; });
    };
    const uint64_t preroll = header.Preroll * 10000;
    add(u"Duration", header.PlayDuration > preroll ? header.PlayDuration - preroll : 0, WMT_TYPE_QWORD);
    uint64_t bitrate = header.MaxBitrate;
    if (bitrate == 0)
        for (const TAsfStreamInfo& stream : header.Streams) bitrate += uint64_t(stream.AvgBytesPerSec) * 8;
    add(u"Bitrate", std::min<uint64_t>(bitrate, UINT32_MAX), WMT_TYPE_DWORD);
    add(u"FileSize", static_cast<uint64_t>(fileSize), WMT_TYPE_QWORD);
    add(u"Seekable", (header.Flags & 2) != 0, WMT_TYPE_BOOL);
    add(u"Broadcast", (header.Flags & 1) != 0, WMT_TYPE_BOOL);
    add(u"Is_Protected", header.Encrypted, WMT_TYPE_BOOL);
    add(u"HasAudio", has(asfguid::kAudioMedia), WMT_TYPE_BOOL);
    add(u"HasVideo", has(asfguid::kVideoMedia), WMT_TYPE_BOOL);
    add(u"HasImage", has(asfguid::kImageMedia), WMT_TYPE_BOOL);
    add(u"HasScript", has(asfguid::kCommandMedia), WMT_TYPE_BOOL);
    add(u"HasArbitraryDataStream", has(asfguid::kBinaryMedia), WMT_TYPE_BOOL);
    add(u"HasFileTransferStream", has(asfguid::kFileTransferMedia), WMT_TYPE_BOOL);
    const bool pictures = std::any_of(header.Attributes.begin(), header.Attributes.end(),
                                      [](const TAsfAttribute& a) { return a.Name == u"WM/Picture"; });
    add(u"HasAttachedImages", pictures, WMT_TYPE_BOOL);
}

// The object an attribute of the list is written into: where it was read
// from while it may stay there, else where the ASF rules put it (long values
// and GUIDs in the metadata library, the five content description fields in
// theirs, a name's first value in the extended content description, further
// values of that name in the metadata library). An attribute as read stays
// where the file had it, even where a writer would not have put it (a GUID in
// the extended content description), so that a save that changes nothing
// writes nothing.
TAsfPlace PlaceOf(const TWMATagFrame& frame, bool asRead, size_t fileValueSize, std::set<std::u16string>& inDescription,
                  std::set<std::u16string>& inExtended) {
    TAsfPlace place = frame.Place;
    if (!asRead || place == TAsfPlace::None) {
        const bool libraryOnly = fileValueSize > kMaxValueInDescription || frame.Format == WMT_TYPE_GUID;
        if (libraryOnly) return TAsfPlace::MetadataLibrary;
        const bool descriptionField = IsContentDescriptionName(frame.Name) && frame.Format == WMT_TYPE_STRING;
        if (place == TAsfPlace::ContentDescription && (!descriptionField || inDescription.count(frame.Name)))
            place = TAsfPlace::None;
        if (place == TAsfPlace::None) {
            if (descriptionField && !inDescription.count(frame.Name)) place = TAsfPlace::ContentDescription;
            else if (!inExtended.count(frame.Name)) place = TAsfPlace::ExtendedContent;
            else place = TAsfPlace::MetadataLibrary;
        }
    }
    if (place == TAsfPlace::ContentDescription) inDescription.insert(frame.Name);
    if (place == TAsfPlace::ExtendedContent) inExtended.insert(frame.Name);
    return place;
}

// The attributes to write, in the file's encoding and with their objects.
std::vector<TAsfAttribute> AttributesToWrite(const TWMATag& tag) {
    std::vector<TAsfAttribute> out;
    std::set<std::u16string> inDescription, inExtended;
    int newOrder = 1 << 30;
    for (const auto& owned : tag.Frames) {
        const TWMATagFrame& frame = *owned;
        if (frame.HeaderProperty || frame.Format > WMT_TYPE_GUID) continue;
        // Empty values are not written, unless the file had them so and
        // nothing changed them.
        const bool asRead = frame.FileOrder >= 0 && frame.Stream == frame.LoadedValue;
        const bool empty = frame.Stream.empty() || (frame.Format == WMT_TYPE_STRING && frame.GetText().empty());
        if (empty && !asRead) continue;
        // The rating goes back to the 0 to 99 scale; the frame keeps its own.
        TWMATagFrame rating(nullptr);
        if (tag.NormalizeRatingTo255 && frame.Name == kRating) {
            rating.Assign(frame);
            rating.SetInteger(frame.GetInteger() * 99 / 255, frame.Format);
        }
        const TWMATagFrame& written = rating.Name.empty() ? frame : rating;
        TAsfAttribute attribute;
        attribute.Name = frame.Name;
        attribute.AsfType = AsfTypeOf(frame.Format);
        // The place decides the BOOL width, so a first guess is refined once.
        attribute.Place = PlaceOf(written, asRead,
                                  FileValue(written.Name, written.Format, written.Stream, TAsfPlace::MetadataLibrary).size(),
                                  inDescription, inExtended);
        const bool unchanged = frame.Place == attribute.Place && frame.FileOrder >= 0 && written.Stream == frame.LoadedValue;
        attribute.Value = unchanged ? frame.FileBytes : FileValue(written.Name, written.Format, written.Stream, attribute.Place);
        attribute.FileOrder = frame.Place == attribute.Place && frame.FileOrder >= 0 ? frame.FileOrder : newOrder++;
        if (frame.MirrorOrder >= 0 && attribute.Place == TAsfPlace::ContentDescription) {
            TAsfAttribute mirror = attribute;
            mirror.Name = frame.MirrorName;
            if (unchanged) mirror.Value = frame.MirrorBytes;
            mirror.Place = TAsfPlace::ExtendedContent;
            mirror.FileOrder = frame.MirrorOrder;
            inExtended.insert(frame.MirrorName);
            out.push_back(std::move(mirror));
        }
        out.push_back(std::move(attribute));
    }
    for (const TAsfAttribute& other : tag.OtherAttributes) out.push_back(other);
    std::stable_sort(out.begin(), out.end(), [](const TAsfAttribute& a, const TAsfAttribute& b) { return a.FileOrder < b.FileOrder; });
    return out;
}

std::vector<const TAsfAttribute*> In(const std::vector<TAsfAttribute>& attributes, TAsfPlace place) {
    std::vector<const TAsfAttribute*> found;
    for (const TAsfAttribute& attribute : attributes)
        if (attribute.Place == place) found.push_back(&attribute);
    return found;
}

bool SameList(const std::vector<const TAsfAttribute*>& a, const std::vector<const TAsfAttribute*>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const TAsfAttribute* x, const TAsfAttribute* y) { return *x == *y; });
}

// One attribute object: its new bytes, or nothing when the file's stays.
struct TObjectEdit {
    TAsfPlace Place;
    const TAsfGuid* ID;
    bool Changed = false;
    std::vector<uint8_t> Object;  // empty: no object
};

std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, const TAsfObject& object) {
    return {bytes.begin() + static_cast<ptrdiff_t>(object.Offset), bytes.begin() + static_cast<ptrdiff_t>(object.End())};
}

void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

// The children of the header or of its extension with the edits applied and
// padding left out. Objects of the edits that the list lacks go right after
// the file properties (in the header), else at the end.
std::vector<uint8_t> Children(const TAsfHeader& header, const std::vector<TAsfObject>& objects,
                              const std::vector<TObjectEdit*>& edits, int& count, size_t* filePropertiesAt,
                              size_t base, const std::vector<uint8_t>* extension) {
    std::vector<TObjectEdit*> missing;
    for (TObjectEdit* edit : edits)
        if (edit->Changed && !edit->Object.empty() &&
            std::none_of(objects.begin(), objects.end(), [&](const TAsfObject& o) { return o.ID == *edit->ID; }))
            missing.push_back(edit);
    const bool anchored = std::any_of(objects.begin(), objects.end(),
                                      [](const TAsfObject& o) { return o.ID == asfguid::kFileProperties; });
    std::vector<uint8_t> out;
    auto addMissing = [&] {
        for (TObjectEdit* edit : missing) {
            Append(out, edit->Object);
            ++count;
        }
        missing.clear();
    };
    std::set<const TAsfGuid*> done;
    for (const TAsfObject& object : objects) {
        if (object.ID == asfguid::kPadding) continue;
        auto edit = std::find_if(edits.begin(), edits.end(), [&](TObjectEdit* e) { return *e->ID == object.ID; });
        if (edit != edits.end() && (*edit)->Changed && !done.count((*edit)->ID)) {
            // The first object of the kind takes the new content; others of it go.
            done.insert((*edit)->ID);
            if (!(*edit)->Object.empty()) {
                Append(out, (*edit)->Object);
                ++count;
            }
            continue;
        }
        if (edit != edits.end() && (*edit)->Changed) continue;
        if (object.ID == asfguid::kHeaderExtension && extension != nullptr) {
            Append(out, *extension);
        } else {
            if (object.ID == asfguid::kFileProperties && filePropertiesAt) *filePropertiesAt = base + out.size();
            Append(out, Slice(header.Bytes, object));
        }
        ++count;
        if (object.ID == asfguid::kFileProperties) addMissing();
    }
    if (!anchored || !missing.empty()) addMissing();
    return out;
}

std::vector<uint8_t> HeaderExtensionObject(const TAsfHeader& header, const std::vector<uint8_t>& children) {
    std::vector<uint8_t> data;
    if (header.ExtensionIndex >= 0) {
        const TAsfObject& extension = header.Objects[static_cast<size_t>(header.ExtensionIndex)];
        data.assign(header.Bytes.begin() + static_cast<ptrdiff_t>(extension.Body()),
                    header.Bytes.begin() + static_cast<ptrdiff_t>(extension.Body() + 18));
    } else {
        data.assign(asfguid::kHeaderExtensionReserved.begin(), asfguid::kHeaderExtensionReserved.end());
        PutU16LE(data, 6);
    }
    PutU32LE(data, static_cast<uint32_t>(children.size()));
    Append(data, children);
    return AsfObject(asfguid::kHeaderExtension, data);
}

struct TNewHeader {
    std::vector<uint8_t> Bytes;
    size_t FilePropertiesAt = 0;  // 0: none
};

// The header with the attribute objects replaced, padded to `size` when it
// fits there, else with the usual padding.
TNewHeader BuildHeader(const TAsfHeader& header, std::vector<TObjectEdit>& edits) {
    TObjectEdit* description = &edits[0];
    TObjectEdit* extended = &edits[1];
    std::vector<TObjectEdit*> inExtension = {&edits[2], &edits[3]};
    int extensionCount = 0;
    const std::vector<uint8_t> extensionChildren =
        Children(header, header.Extension, inExtension, extensionCount, nullptr, 0, nullptr);
    const std::vector<uint8_t> extension = HeaderExtensionObject(header, extensionChildren);

    TNewHeader result;
    int count = 0;
    std::vector<uint8_t> children =
        Children(header, header.Objects, {description, extended}, count, &result.FilePropertiesAt,
                 kAsfHeaderObjectHead, &extension);
    if (header.ExtensionIndex < 0 && !extensionChildren.empty()) {
        Append(children, extension);
        ++count;
    }
    const size_t unpadded = kAsfHeaderObjectHead + children.size();
    size_t padding = 0;
    if (unpadded != header.Bytes.size())
        padding = unpadded + kAsfObjectHeaderSize <= header.Bytes.size() ? header.Bytes.size() - unpadded
                                                                          : kPaddingWritten;
    if (padding != 0) {
        Append(children, AsfObject(asfguid::kPadding, std::vector<uint8_t>(padding - kAsfObjectHeaderSize, 0)));
        ++count;
    }
    result.Bytes.assign(asfguid::kHeader.begin(), asfguid::kHeader.end());
    PutU64LE(result.Bytes, kAsfHeaderObjectHead + children.size());
    PutU32LE(result.Bytes, static_cast<uint32_t>(count));
    result.Bytes.push_back(header.Bytes[28]);
    result.Bytes.push_back(header.Bytes[29]);
    Append(result.Bytes, children);
    return result;
}

// The content description frame that an extended content description
// attribute repeats, value for value, if there is one without a twin yet.
TWMATagFrame* DescriptionTwin(TWMATag& tag, const TAsfAttribute& attribute, TWMTAttrDataType type,
                              const std::vector<uint8_t>& value) {
    if (attribute.Place != TAsfPlace::ExtendedContent || type != WMT_TYPE_STRING) return nullptr;
    for (const auto& frame : tag.Frames)
        if (frame->Place == TAsfPlace::ContentDescription && frame->MirrorOrder < 0 &&
            SameText(frame->Name, attribute.Name) && frame->Stream == value)
            return frame.get();
    return nullptr;
}

}  // namespace

int TWMATag::LoadFromFile(const std::string& fileName) {
    Clear();
    if (!FileExists(fileName)) return wmaresult::kFileMissing;
    std::unique_ptr<TFileStream> file;
    try {
        file = std::make_unique<TFileStream>(fileName, TFileMode::Read);
    } catch (const std::exception&) {
        FileName = fileName;
        return wmaresult::kCannotOpen;
    }
    return LoadFromFile(fileName, *file);
}

int TWMATag::LoadFromFile(const std::string& fileName, TStream& file) {
    Clear();
    FileName = fileName;
    try {
        FileSize = file.GetSize();
        TAsfHeader header;
        if (!ReadAsfHeader(file, header)) return wmaresult::kNotAsf;
        Frames.reserve(header.Attributes.size() + 16);  // the attributes and the header's properties
        AddHeaderProperties(*this, header, FileSize);
        // The list puts a name's first value where the writer puts it: the
        // content descriptions before the metadata objects, whatever the
        // order of the objects in the header.
        // The header's attributes are not used again: their values move.
        std::vector<TAsfAttribute> attributes = std::move(header.Attributes);
        std::stable_sort(attributes.begin(), attributes.end(), [](const TAsfAttribute& a, const TAsfAttribute& b) {
            return static_cast<int>(a.Place) < static_cast<int>(b.Place);
        });
        for (TAsfAttribute& attribute : attributes) {
            const TWMTAttrDataType type = WMTTypeOf(attribute.AsfType);
            if (attribute.Stream != 0 || attribute.Language != 0 || type == WMT_TYPE_UNKNOWN) {
                OtherAttributes.push_back(std::move(attribute));
                continue;
            }
            std::vector<uint8_t> value = FrameValue(attribute.Name, attribute.AsfType, attribute.Value);
            if (TWMATagFrame* twin = DescriptionTwin(*this, attribute, type, value)) {
                twin->MirrorOrder = attribute.FileOrder;
                twin->MirrorName = std::move(attribute.Name);
                twin->MirrorBytes = std::move(attribute.Value);
                continue;
            }
            TWMATagFrame* frame = AddFrame(attribute.Name);
            frame->Format = type;
            frame->Stream = std::move(value);
            frame->Place = attribute.Place;
            frame->FileOrder = attribute.FileOrder;
            frame->LoadedValue = frame->Stream;
            frame->FileBytes = std::move(attribute.Value);
            if (NormalizeRatingTo255 && frame->Name == kRating) {
                frame->SetInteger(frame->GetInteger() * 255 / 99, frame->Format);
                frame->LoadedValue.clear();  // written back from the converted value
            }
        }
        for (const TAsfStreamInfo& stream : header.Streams) {
            if (stream.Type != asfguid::kAudioMedia) continue;
            Channels = stream.Channels;
            SamplesPerSec = stream.SamplesPerSec;
            BitsPerSample = stream.BitsPerSample;
            break;
        }
        CodecInfo = header.CodecName;
        CodecDescription = header.CodecDescription;
        // Every ASF file counts as loaded: its header properties are attributes.
        Loaded = true;
        return wmaresult::kSuccess;
    } catch (const std::exception&) {
        return wmaresult::kUnexpected;
    }
}

int TWMATag::SaveToFile(const std::string& fileName) {
    if (!FileExists(fileName)) return wmaresult::kFileMissing;
    TPreservedFileTime keepTime(fileName, PreserveFileDateTime);
    if (!MakeWritable(fileName)) return wmaresult::kReadOnly;
    std::unique_ptr<TFileStream> file;
    try {
        file = std::make_unique<TFileStream>(fileName, TFileMode::Read);
    } catch (const std::exception&) {
        return wmaresult::kCannotOpen;
    }
    try {
        const int64_t fileSize = file->GetSize();
        TAsfHeader header;
        if (!ReadAsfHeader(*file, header)) return wmaresult::kNotAsf;
        // What cannot be read whole cannot be written back faithfully.
        if (!header.Whole || !header.AttributesWhole) return wmaresult::kDamagedAttributes;

        const std::vector<TAsfAttribute> attributes = AttributesToWrite(*this);
        std::vector<TObjectEdit> edits = {
            {TAsfPlace::ContentDescription, &asfguid::kContentDescription, false, {}},
            {TAsfPlace::ExtendedContent, &asfguid::kExtendedContentDescription, false, {}},
            {TAsfPlace::Metadata, &asfguid::kMetadata, false, {}},
            {TAsfPlace::MetadataLibrary, &asfguid::kMetadataLibrary, false, {}},
        };
        bool changed = false;
        for (TObjectEdit& edit : edits) {
            const std::vector<const TAsfAttribute*> wanted = In(attributes, edit.Place);
            if (SameList(wanted, In(header.Attributes, edit.Place))) continue;
            edit.Changed = changed = true;
            if (wanted.empty()) continue;
            switch (edit.Place) {
            case TAsfPlace::ContentDescription: edit.Object = AsfObject(*edit.ID, ContentDescriptionData(wanted)); break;
            case TAsfPlace::ExtendedContent: edit.Object = AsfObject(*edit.ID, ExtendedContentData(wanted)); break;
            default: edit.Object = AsfObject(*edit.ID, MetadataData(wanted)); break;
            }
        }
        if (!changed) return wmaresult::kSuccess;
        // The content description holds one value of each field: a file with
        // two such objects cannot take a change to them without losing one.
        if (edits[0].Changed && std::count_if(header.Objects.begin(), header.Objects.end(), [](const TAsfObject& o) {
                return o.ID == asfguid::kContentDescription;
            }) > 1)
            return wmaresult::kDamagedAttributes;

        TNewHeader built = BuildHeader(header, edits);
        if (built.Bytes.size() == header.Bytes.size()) {
            file.reset();
            TFileStream out(fileName, TFileMode::ReadWrite);
            out.WriteBuffer(built.Bytes.data(), static_cast<int64_t>(built.Bytes.size()));
            out.Sync();
            return wmaresult::kSuccess;
        }
        const int64_t newSize = fileSize - static_cast<int64_t>(header.Bytes.size()) + static_cast<int64_t>(built.Bytes.size());
        if (built.FilePropertiesAt != 0 && header.FileSizeField == static_cast<uint64_t>(fileSize)) {
            std::vector<uint8_t> size;
            PutU64LE(size, static_cast<uint64_t>(newSize));
            std::copy(size.begin(), size.end(), built.Bytes.begin() + static_cast<ptrdiff_t>(built.FilePropertiesAt + 40));
        }
        TRewritePlan plan;
        plan.Insert(std::move(built.Bytes));
        plan.Copy(static_cast<int64_t>(header.Bytes.size()), fileSize - static_cast<int64_t>(header.Bytes.size()));
        RewriteFileAtomically(fileName, [&](TFileStream& out) { plan.WriteTo(*file, out); });
        return wmaresult::kSuccess;
    } catch (const std::exception&) {
        return wmaresult::kUnexpected;
    }
}

int WMARemoveFromFile(const std::string& fileName, bool preserveFileDateTime) {
    TWMATag tag;
    tag.PreserveFileDateTime = preserveFileDateTime;
    const int loaded = tag.LoadFromFile(fileName);
    if (loaded != wmaresult::kSuccess) return loaded;
    tag.DeleteAllFrames();
    return tag.SaveToFile(fileName);
}

}  // namespace velmora
