// Options of an instance and the process-wide defaults, the vendor string,
// and the audio stream's properties.
#include <string>

#include "Arguments.h"
#include "Instance.h"
#include "kestrine.h"
#include "tags/core/TagsDefaults.h"
#include "tags/core/Text.h"
#include "tags/vorbis/flac/FlacTag.h"
#include "tags/vorbis/oggtag/OpusTag.h"

using namespace velmora;
using namespace kestrine;

namespace {

// The switches, as members of an instance's container and of the defaults.
struct TSwitch {
    // The public option code that Velmora_GetConfig and Velmora_SetConfig receive.
    int32_t Option;
    // The bool member of an instance's container that the switch reads and writes.
    bool TTags::*Instance;
    bool TTagsDefaults::*Default;  // null: per instance only
};

// FindSwitch takes the first entry whose code matches; codes handled ahead of it in AccessOption
// (code page, padding) are not in this table.
constexpr TSwitch kSwitches[] = {
    {VELMORA_CONFIG_UPPER_CASE_FIELD_NAMES, &TTags::UpperCaseFieldNamesToWrite, &TTagsDefaults::UpperCaseFieldNamesToWrite},
    {VELMORA_CONFIG_MP4_KEEP_PADDING, &TTags::MP4KeepPadding, &TTagsDefaults::MP4KeepPadding},
    {VELMORA_CONFIG_PARSE_WAVPACK_ATTRIBUTES, &TTags::ParseWavPackAudioAttributes,
     &TTagsDefaults::ParseWavPackAudioAttributes},
    {VELMORA_CONFIG_PARSE_MUSEPACK_ATTRIBUTES, &TTags::ParseMusePackAudioAttributes,
     &TTagsDefaults::ParseMusePackAudioAttributes},
    {VELMORA_CONFIG_PARSE_MONKEY_ATTRIBUTES, &TTags::ParseMonkeyAudioAttributes,
     &TTagsDefaults::ParseMonkeyAudioAttributes},
    {VELMORA_CONFIG_PARSE_AUDIO_ATTRIBUTES, &TTags::ParseAudioAttributes, &TTagsDefaults::ParseAudioAttributes},
    {VELMORA_CONFIG_PARSE_COVER_ARTS, &TTags::ParseCoverArts, &TTagsDefaults::ParseCoverArts},
    {VELMORA_CONFIG_PRESERVE_FILE_DATE_TIME, &TTags::PreserveFileDateTime, &TTagsDefaults::PreserveFileDateTime},
    {VELMORA_CONFIG_ID3V2_WRITE_UTF8, &TTags::ID3v2WriteUTF8Text, &TTagsDefaults::ID3v2WriteUTF8Text},
    {VELMORA_CONFIG_ONLY_PARSE_COVER_ARTS, &TTags::OnlyParseCoverArts, nullptr},
};

const TSwitch* FindSwitch(int32_t option) {
    for (const TSwitch& item : kSwitches)
        if (item.Option == option) return &item;
    return nullptr;
}

// The code page of the ANSI conversions as a number ("CP1252": 1252); -1 for other names.
int32_t AnsiCodePageNumber() {
    // For example "CP1252" passes the prefix check and parses to 1252; "CP" alone fails the length
    // check, and a name without the prefix gives -1; a parsed 0 or anything above 65535 also gives
    // -1.
    std::string name = AnsiCodePage();
    if (name.size() < 3 || name.compare(0, 2, "CP") != 0) return -1;
    int64_t number = ParseDecimal(Ascii(name.substr(2)));
    return number > 0 && number <= 65535 ? static_cast<int32_t>(number) : -1;
}

bool SetAnsiCodePageNumber(int32_t number) {
    if (number <= 0 || number > 65535) return false;
    SetAnsiCodePage("CP" + std::to_string(number));
    // Reads the code page back, so the call reports failure when the name it set does not come
    // back as the same number.
    return AnsiCodePageNumber() == number;
}

// Reads (value non-null) or writes an option of the instance, or of the
// defaults when there is none.
bool AccessOption(TTags* tags, int32_t option, int32_t* read, int32_t write) {
    // The code page is process-wide: the instance is not consulted, so a handle and a null handle
    // reach the same setting.
    if (option == VELMORA_CONFIG_ANSI_CODE_PAGE) {
        if (read == nullptr) return SetAnsiCodePageNumber(write);
        *read = AnsiCodePageNumber();
        return *read > 0;
    }
    if (option == VELMORA_CONFIG_PADDING_TO_WRITE) {
        uint32_t& padding = tags != nullptr ? tags->PaddingToWrite : TagsDefaults().PaddingToWrite;
        // Reading clamps the unsigned padding, e.g. 3,000,000,000 reads back as 2,147,483,647; a
        // negative write is refused rather than wrapped.
        if (read != nullptr) {
            *read = padding > INT32_MAX ? INT32_MAX : static_cast<int32_t>(padding);
        } else {
            if (write < 0) return false;
            padding = static_cast<uint32_t>(write);
        }
        return true;
    }
    const TSwitch* item = FindSwitch(option);
    // An option without a default member, such as VELMORA_CONFIG_ONLY_PARSE_COVER_ARTS, fails for
    // a null handle; an unknown code fails either way.
    if (item == nullptr || (tags == nullptr && item->Default == nullptr)) return false;
    // Any non-zero write turns the switch on; reads give exactly 0 or 1.
    bool& value = tags != nullptr ? tags->*(item->Instance) : TagsDefaults().*(item->Default);
    if (read != nullptr) *read = value ? 1 : 0;
    else value = write != 0;
    return true;
}

// The instance of a handle, or the defaults for a null handle.
template <typename TBody>
int32_t WithOptions(VelmoraHandle handle, TBody&& body) noexcept {
    // The body receives null for the defaults or the instance's container; its bool becomes 1 or
    // 0, and 0 is the fallback result both wrappers are given.
    if (handle == nullptr) return Guarded<int32_t>(0, [&] { return body(nullptr) ? 1 : 0; });
    return WithInstance<int32_t>(handle, 0, [&](TInstance& in) { return body(&in.Tags) ? 1 : 0; });
}

}  // namespace

extern "C" {

int32_t VELMORA_CALL Velmora_GetConfig(VelmoraHandle handle, int32_t option, int32_t* value) {
    // A null value pointer fails before AccessOption runs; the write argument 0 is ignored because
    // read is non-null.
    return WithOptions(handle, [&](TTags* tags) { return value != nullptr && AccessOption(tags, option, value, 0); });
}

int32_t VELMORA_CALL Velmora_SetConfig(VelmoraHandle handle, int32_t option, int32_t value) {
    // A null read pointer is what makes AccessOption write.
    return WithOptions(handle, [&](TTags* tags) { return AccessOption(tags, option, nullptr, value); });
}

namespace {

// The comment block a vendor call addresses: FLAC's or Ogg's, or for
// AUTOMATIC the one the last load found (FLAC first). Null for other types.
TVorbisCommentList* CommentBlock(TTags& tags, int32_t tagType) {
    // Only FLAC and Opus/Vorbis have a comment block here; for automatic, FLAC wins when both are
    // loaded, and neither loaded gives null.
    switch (tagType) {
        case VELMORA_TT_FLAC: return &tags.Native<TFlacTag>();
        case VELMORA_TT_OPUS_VORBIS: return &tags.Native<TOpusTag>();
        case VELMORA_TT_AUTOMATIC:
            if (tags.Native<TFlacTag>().Loaded) return &tags.Native<TFlacTag>();
            if (tags.Native<TOpusTag>().Loaded) return &tags.Native<TOpusTag>();
            return nullptr;
        default: return nullptr;
    }
}

}  // namespace

const char16_t* VELMORA_CALL Velmora_GetVendor(VelmoraHandle handle, int32_t tagType) {
    return WithInstance<const char16_t*>(handle, nullptr, [&](TInstance& in) -> const char16_t* {
        const TVorbisCommentList* block = CommentBlock(in.Tags, tagType);
        // An empty vendor is reported as null, the same as a type without a block.
        if (block == nullptr || block->GetVendor().empty()) return nullptr;
        return in.HandOut(block->GetVendor());
    });
}

// An empty vendor gives the file's own vendor back to the next save.
int32_t VELMORA_CALL Velmora_SetVendor(VelmoraHandle handle, int32_t tagType, const char16_t* vendor) {
    return WithInstance<int32_t>(handle, 0, [&](TInstance& in) -> int32_t {
        TVorbisCommentList* block = CommentBlock(in.Tags, tagType);
        // Only a null vendor pointer is refused; the empty string is passed on.
        if (block == nullptr || vendor == nullptr) return 0;
        block->SetVendor(vendor);
        return 1;
    });
}

int32_t VELMORA_CALL Velmora_GetAudioAttributes(VelmoraHandle handle, VelmoraAudioAttributes* attributes) {
    return WithInstance<int32_t>(handle, 0, [&](TInstance& in) -> int32_t {
        if (attributes == nullptr) return 0;
        const TSourceAudioAttributes& source = in.Tags.SourceAudioAttributes;
        *attributes = VelmoraAudioAttributes{source.Channels(), source.SamplesPerSec(), source.BitsPerSample(),
                                             source.BitRate(),  source.SampleCount(),   source.PlayTime()};
        // The six values are copied with no check of what the load found; 0 comes only from a null
        // record or the wrapper's fallback.
        return 1;
    });
}

double VELMORA_CALL Velmora_GetAudioAttribute(VelmoraHandle handle, int32_t attribute) {
    return WithInstance<double>(handle, -1.0, [&](TInstance& in) -> double {
        const TSourceAudioAttributes& source = in.Tags.SourceAudioAttributes;
        switch (attribute) {
        case VELMORA_ATTRIBUTE_CHANNELS: return source.Channels();
        case VELMORA_ATTRIBUTE_SAMPLES_PER_SEC: return source.SamplesPerSec();
        case VELMORA_ATTRIBUTE_BITS_PER_SAMPLE: return source.BitsPerSample();
        // The sample count is converted explicitly to the double result.
        case VELMORA_ATTRIBUTE_SAMPLE_COUNT: return static_cast<double>(source.SampleCount());
        case VELMORA_ATTRIBUTE_BIT_RATE: return source.BitRate();
        case VELMORA_ATTRIBUTE_PLAY_TIME: return source.PlayTime();
        // An unknown attribute gives -1.0, the same value the wrapper is given as fallback.
        default: return -1.0;
        }
    });
}

}  // extern "C"
