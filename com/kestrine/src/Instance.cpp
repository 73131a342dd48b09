/*
 * Keeps each live TInstance in a process-wide table keyed by a counter, and sets up the tag
 * container's merge order before loads. Register, Find and Unregister share one mutex. Find also
 * starts a call on the instance, which rotates the texts it handed out so that the previous call's
 * texts stay valid. PrepareLoad either restores the caller's full priority list or narrows the
 * container to the one requested format.
 */
#include "Instance.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "kestrine_layout.h"

namespace kestrine {

using namespace velmora;

namespace {

// Handles are numbers that are never reused, so a stale handle finds nothing
// instead of someone else's instance.
struct TRegistry {
    std::mutex Lock;
    std::unordered_map<uintptr_t, std::unique_ptr<TInstance>> Live;
    uintptr_t Last = 0;
};

TRegistry& Registry() {
    static TRegistry registry;
    return registry;
}

}  // namespace

// The caller's order starts as a copy of the container's default order.
TInstance::TInstance() { std::copy(std::begin(Tags.TagLoadPriority), std::end(Tags.TagLoadPriority), Priority); }

void TInstance::PrepareLoad(TTagType scope, bool parseCoverArts) {
    // Stores ttNone as ttAutomatic, so SaveType and later reloads see a single value for "all
    // formats".
    LoadScope = scope == ttNone ? ttAutomatic : scope;
    FramesContext.clear();
    Tags.ParseCoverArts = parseCoverArts;
    if (LoadScope == ttAutomatic) {
        std::copy(std::begin(Priority), std::end(Priority), Tags.TagLoadPriority);
    } else {
        // Sets every slot to ttNone and names only the first slot. A load limited to ttID3v2, for
        // example, gives [ttID3v2, ttNone, ttNone, …].
        std::fill(std::begin(Tags.TagLoadPriority), std::end(Tags.TagLoadPriority), ttNone);
        Tags.TagLoadPriority[0] = LoadScope;
    }
}

TTagType TInstance::SaveType(TTagType requested) const {
    // An automatic save writes the format that the last load was limited to. After a full load it
    // stays automatic.
    return requested == ttAutomatic ? LoadScope : requested;
}

const char16_t* TInstance::HandOut(std::u16string text) {
    // std::deque's push_back leaves references to earlier elements valid, so texts handed out
    // earlier in the same call keep their addresses.
    FCurrent.push_back(std::move(text));
    return FCurrent.back().c_str();
}

TInstance* Find(VelmoraHandle handle) {
    TRegistry& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.Lock);
    auto found = registry.Live.find(reinterpret_cast<uintptr_t>(handle));
    if (found == registry.Live.end()) return nullptr;
    found->second->BeginCall();
    return found->second.get();
}

VelmoraHandle Register(std::unique_ptr<TInstance> instance) {
    TRegistry& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.Lock);
    // Pre-increment makes the first handle 1, so a registered handle is never null.
    uintptr_t token = ++registry.Last;
    registry.Live.emplace(token, std::move(instance));
    return reinterpret_cast<VelmoraHandle>(token);
}

bool Unregister(VelmoraHandle handle) {
    std::unique_ptr<TInstance> gone;
    {
        TRegistry& registry = Registry();
        std::lock_guard<std::mutex> guard(registry.Lock);
        auto found = registry.Live.find(reinterpret_cast<uintptr_t>(handle));
        if (found == registry.Live.end()) return false;
        gone = std::move(found->second);
        registry.Live.erase(found);
    }
    return true;  // the instance is freed here, outside the lock
}

}  // namespace kestrine
