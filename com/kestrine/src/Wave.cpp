// WAVE cart post timers, speech events and size repair.
#include <optional>
#include <string>

#include "Arguments.h"
#include "Instance.h"
#include "kestrine.h"
#include "tags/core/FileUtil.h"
#include "tags/core/Text.h"

using namespace velmora;
using namespace kestrine;

namespace {

constexpr int32_t kPostTimerCount = 8;
constexpr size_t kUsageLength = 4;

// Post timers travel as the items "CART PostTimer0" to "CART PostTimer7",
// whose text is the usage, a blank and the decimal value.
std::optional<std::u16string> PostTimerName(int32_t index) {
    if (index < 0 || index >= kPostTimerCount) return std::nullopt;
    return u"CART PostTimer" + Ascii(std::to_string(index));
}

}  // namespace

extern "C" {

int32_t VELMORA_CALL Velmora_GetCARTPostTimer(VelmoraHandle handle, int32_t index, VelmoraCartTimer* timer) {
    return WithInstance<int32_t>(handle, 0, [&](TInstance& in) -> int32_t {
        std::optional<std::u16string> name = PostTimerName(index);
        if (!name || timer == nullptr) return 0;
        *timer = VelmoraCartTimer{};
        std::u16string text = in.Tags.GetText(*name);
        size_t blank = text.find(u' ');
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
        if (usage.empty() || usage.size() > kUsageLength || usage.find(u' ') != std::u16string::npos) return 0;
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
    return ResultOf(handle, [&](TInstance&) -> int32_t {
        if (event == nullptr || index < 0) return VELMORA_INVALID_INPUT;
        *event = VelmoraWaveEvent{};
        // The library has no WAVE chunk reader yet, so no file brings events.
        return VELMORA_NO_TAG;
    });
}

int32_t VELMORA_CALL Velmora_FixWAVEFile(const char16_t* fileName) {
    return Guarded<int32_t>(-1, [&]() -> int32_t {
        std::optional<std::string> name = FileNameArg(fileName);
        if (!name || !FileExists(*name)) return -1;
        // The library has no WAVE chunk writer yet to repair sizes with.
        return VELMORA_FIX_UNSUPPORTED;
    });
}

}  // extern "C"
