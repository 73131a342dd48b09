// WAVE cart post timers, speech events and size repair.
#include <algorithm>
#include <optional>
#include <string>

#include "Arguments.h"
#include "Instance.h"
#include "kestrine.h"
#include "tags/core/FileUtil.h"
#include "tags/core/Text.h"
#include "tags/wav/WAVTag.h"

using namespace velmora;
using namespace kestrine;

namespace {

constexpr int32_t kPostTimerCount = 8;
constexpr size_t kUsageLength = 4;

// Post timers travel as the items "CART PostTimer0" to "CART PostTimer7",
// whose text is the usage, a blank and the decimal value; the usage may end
// in a blank of its own ("MRK "), the value never holds one.
std::optional<std::u16string> PostTimerName(int32_t index) {
    if (index < 0 || index >= kPostTimerCount) return std::nullopt;
    return u"CART PostTimer" + Ascii(std::to_string(index));
}

// One to four printable ASCII characters: the cart chunk stores them as bytes.
bool IsUsage(const std::u16string& usage) {
    if (usage.empty() || usage.size() > kUsageLength) return false;
    return std::all_of(usage.begin(), usage.end(), [](char16_t c) { return c >= 0x20 && c <= 0x7E; });
}

// A buffer for the caller, or null for no bytes; false when out of memory.
bool HandOutBytes(const std::vector<uint8_t>& bytes, void*& buffer, uint32_t& size) {
    buffer = nullptr;
    size = 0;
    if (bytes.empty()) return true;
    buffer = HandOutBuffer(bytes.data(), bytes.size());
    size = static_cast<uint32_t>(bytes.size());
    return buffer != nullptr;
}

}  // namespace

extern "C" {

int32_t VELMORA_CALL Velmora_GetCARTPostTimer(VelmoraHandle handle, int32_t index, VelmoraCartTimer* timer) {
    return WithInstance<int32_t>(handle, 0, [&](TInstance& in) -> int32_t {
        std::optional<std::u16string> name = PostTimerName(index);
        if (!name || timer == nullptr) return 0;
        *timer = VelmoraCartTimer{};
        std::u16string text = in.Tags.GetText(*name);
        size_t blank = text.rfind(u' ');
        std::u16string usage = blank == std::u16string::npos ? std::u16string() : text.substr(0, blank);
        if (usage.empty()) return 0;  // an unused timer has no usage
        int64_t value = ParseDecimal(text.substr(blank + 1));
        timer->Usage = in.HandOut(usage);
        timer->Value = value >= 0 && value <= UINT32_MAX ? static_cast<uint32_t>(value) : 0;
        return 1;
    });
}

int32_t VELMORA_CALL Velmora_SetCARTPostTimer(VelmoraHandle handle, int32_t index, const VelmoraCartTimer* timer) {
    return WithInstance<int32_t>(handle, 0, [&](TInstance& in) -> int32_t {
        std::optional<std::u16string> name = PostTimerName(index);
        if (!name || timer == nullptr) return 0;
        std::u16string usage = OptionalText(timer->Usage);
        if (!IsUsage(usage)) return 0;
        in.Tags.SetText(*name, usage + u" " + Ascii(std::to_string(timer->Value)));
        return 1;
    });
}

int32_t VELMORA_CALL Velmora_ClearCARTPostTimer(VelmoraHandle handle, int32_t index) {
    return WithInstance<int32_t>(handle, 0, [&](TInstance& in) -> int32_t {
        std::optional<std::u16string> name = PostTimerName(index);
        if (!name) return 0;
        in.Tags.Clear(*name);  // deep deletion marks the native timer unused
        return 1;
    });
}

int32_t VELMORA_CALL Velmora_GetWAVEVNT(VelmoraHandle handle, int32_t index, VelmoraWaveEvent* event) {
    return ResultOf(handle, [&](TInstance& in) -> int32_t {
        if (event == nullptr || index < 0) return VELMORA_INVALID_INPUT;
        *event = VelmoraWaveEvent{};
        const TSPEVENT* read = in.Tags.Native<TWAVTag>().Event(index);
        if (read == nullptr) return VELMORA_NO_TAG;
        VelmoraWaveEvent filled{};
        filled.EventID = read->EventID;
        filled.ParamType = read->ParamType;
        filled.StreamNumber = read->StreamNumber;
        filled.AudioStreamOffset = read->AudioStreamOffset;
        filled.wParam = read->wParam;
        filled.lParam = read->lParam;
        if (!HandOutBytes(read->TokenData, filled.TokenData, filled.TokenDataSize) ||
            !HandOutBytes(read->Bookmark, filled.Bookmark, filled.BookmarkSize)) {
            ReleaseBuffer(filled.TokenData);
            return VELMORA_UNEXPECTED;
        }
        *event = filled;
        return VELMORA_OK;
    });
}

int32_t VELMORA_CALL Velmora_FixWAVEFile(const char16_t* fileName) {
    return Guarded<int32_t>(-1, [&]() -> int32_t {
        std::optional<std::string> name = FileNameArg(fileName);
        if (!name || !FileExists(*name)) return -1;
        return TWAVTag::RepairSizes(*name).Result;
    });
}

}  // extern "C"
