/*
 * Keeps this DLL's module handle, which DllMain stores once, and derives the DLL's full path and
 * folder from it. Keeps the count of LockServer locks that UnbindKestrineIfUnused checks.
 */
#include "Module.h"

#include <atomic>

namespace velmoracom {

namespace {

HMODULE gModule = nullptr;
// Atomic, because LockServer may be called without any other lock held.
std::atomic<long> gLocks{0};

}  // namespace

void SetThisModule(HMODULE module) { gModule = module; }

HMODULE ThisModule() { return gModule; }

std::wstring ThisModulePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        // GetModuleFileNameW returns the buffer size when the path was cut short. For example, a
        // 300-character path returns 260 in a 260-character buffer, and the next pass with 520
        // characters holds it.
        DWORD length = GetModuleFileNameW(gModule, path.data(), static_cast<DWORD>(path.size()));
        // A failed call yields an empty path, and from it an empty folder.
        if (length == 0) return std::wstring();
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);  // a long path: try again with room for it
    }
}

std::wstring ThisModuleFolder() {
    std::wstring path = ThisModulePath();
    size_t slash = path.find_last_of(L"\\/");
    // A path without any separator also yields an empty folder.
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

void LockModule(bool lock) {
    // Each lock must be matched by an unlock; the count only says whether any lock remains.
    if (lock) ++gLocks;
    else --gLocks;
}

bool ModuleLocked() { return gLocks.load() > 0; }

}  // namespace velmoracom
