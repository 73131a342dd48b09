// One library instance behind a handle, the handle registry, and the guard
// every exported function runs its body in.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>

#include "kestrine.h"
#include "tags/core/Tags.h"

namespace kestrine {

class TInstance {
public:
    TInstance();

    velmora::TTags Tags;
    // The merge order the caller chose; a load limited to one format merges
    // that format alone without forgetting this.
    velmora::TTagType Priority[velmora::kTagPriorityCount];
    // The format the last load was limited to; ttAutomatic when it took all.
    velmora::TTagType LoadScope = velmora::ttAutomatic;
    // Element ID of the chapter frame whose sub-frames the frame functions
    // address; empty for the tag's own frames. Kept as an ID, not a pointer,
    // so a deleted or reloaded chapter cannot leave it dangling.
    std::u16string FramesContext;

    // Sets the container up for a load of Velmora_Load's tag type (ttNone and
    // ttAutomatic: every format) and picture setting.
    void PrepareLoad(velmora::TTagType scope, bool parseCoverArts);
    // The tag type an automatic save of this instance writes.
    velmora::TTagType SaveType(velmora::TTagType requested) const;

    // Keeps text for the caller until the next call with this handle has
    // returned: a caller may pass what it got into that call.
    const char16_t* HandOut(std::u16string text);
    // A call begins: what the call before handed out stays readable during it.
    void BeginCall() {
        FPrevious.swap(FCurrent);
        FCurrent.clear();
    }

private:
    std::deque<std::u16string> FCurrent, FPrevious;
};

// The live instance of a handle, or null; begins a call on it.
TInstance* Find(VelmoraHandle handle);
VelmoraHandle Register(std::unique_ptr<TInstance> instance);
bool Unregister(VelmoraHandle handle);

// Runs an exported function's body: nothing thrown crosses the C boundary.
template <typename TResult, typename TBody>
TResult Guarded(TResult failure, TBody&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return failure;
    }
}

// Guarded, with the instance of a live handle; failure for any other handle.
template <typename TResult, typename TBody>
TResult WithInstance(VelmoraHandle handle, TResult failure, TBody&& body) noexcept {
    return Guarded(failure, [&]() -> TResult {
        TInstance* instance = Find(handle);
        return instance != nullptr ? body(*instance) : failure;
    });
}

// Guarded, for functions that return a result code: 2 for a handle that is
// not live, 0xFFFF for anything unexpected.
template <typename TBody>
int32_t ResultOf(VelmoraHandle handle, TBody&& body) noexcept {
    try {
        TInstance* instance = Find(handle);
        return instance != nullptr ? body(*instance) : int32_t{VELMORA_INVALID_INPUT};
    } catch (...) {
        return VELMORA_UNEXPECTED;
    }
}

}  // namespace kestrine
