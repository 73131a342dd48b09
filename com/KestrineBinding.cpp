/*
 * Loads Kestrine.dll at most once at a time and resolves its functions into one shared table. A
 * single SRW lock guards the library handle, the table and a count of users. AcquireKestrine binds
 * on first need and counts the caller, and ReleaseKestrine uncounts it. UnbindKestrineIfUnused
 * frees the library only when the count is zero and no server lock is held, so the table's
 * pointers stay valid while any object holds them.
 */
#include "KestrineBinding.h"

#include <string>

#include "Module.h"

namespace velmoracom {

namespace {

const wchar_t kKestrineName[] = L"Kestrine.dll";

// The four globals are touched only while this lock is held.
SRWLOCK gLock = SRWLOCK_INIT;
HMODULE gLibrary = nullptr;
TKestrine gFunctions;
long gUsers = 0;

// Tries the library beside this DLL first. It then tries the default safe search directories, and
// plain LoadLibraryW only when the system rejects that flag.
HMODULE LoadKestrine() {
    // Beside this DLL first: the server and its library are installed together.
    const std::wstring besideUs = ThisModuleFolder() + kKestrineName;
    // With a full path, LOAD_WITH_ALTERED_SEARCH_PATH also resolves the library's own dependencies
    // from its folder.
    if (HMODULE library = LoadLibraryExW(besideUs.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)) return library;
    if (HMODULE library = LoadLibraryExW(kKestrineName, nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS)) return library;
    // Systems without the safe search flags refuse them as a bad parameter.
    if (GetLastError() == ERROR_INVALID_PARAMETER) return LoadLibraryW(kKestrineName);
    return nullptr;
}

// Resolves every function in the interface's order; false at the first missing one.
bool Resolve(HMODULE library, TKestrine& functions) {
// kestrine_functions.h lists each function as VELMORA_FUNCTION(Name), and each entry here becomes
// a GetProcAddress lookup into the member of the same name.
#define VELMORA_FUNCTION(Name)                                                                      \
    functions.Name = reinterpret_cast<decltype(functions.Name)>(                                     \
        reinterpret_cast<void*>(GetProcAddress(library, #Name)));                                    \
    if (functions.Name == nullptr) return false;
#include "kestrine_functions.h"
#undef VELMORA_FUNCTION
    return true;
}

// Must be called with gLock held. On failure the globals are left untouched, so the next call
// tries again.
HRESULT Bind() {
    if (gLibrary != nullptr) return S_OK;
    HMODULE library = LoadKestrine();
    if (library == nullptr) return CO_E_DLLNOTFOUND;
    // Resolving into a local table keeps a partial resolve from ever reaching gFunctions.
    TKestrine functions;
    if (!Resolve(library, functions)) {
        FreeLibrary(library);
        return CO_E_ERRORINDLL;
    }
    gLibrary = library;
    gFunctions = functions;
    return S_OK;
}

}  // namespace

HRESULT AcquireKestrine(const TKestrine*& kestrine) {
    AcquireSRWLockExclusive(&gLock);
    HRESULT result = Bind();
    if (SUCCEEDED(result)) {
        // Counting happens only on success, so each successful AcquireKestrine needs exactly one
        // ReleaseKestrine.
        ++gUsers;
        kestrine = &gFunctions;
    }
    ReleaseSRWLockExclusive(&gLock);
    return result;
}

void ReleaseKestrine() {
    AcquireSRWLockExclusive(&gLock);
    --gUsers;
    ReleaseSRWLockExclusive(&gLock);
}

bool UnbindKestrineIfUnused() {
    AcquireSRWLockExclusive(&gLock);
    // Unused means no counted object and no LockServer lock. Only then may the library go and the
    // DLL answer S_OK to DllCanUnloadNow.
    const bool unused = gUsers == 0 && !ModuleLocked();
    if (unused && gLibrary != nullptr) {
        FreeLibrary(gLibrary);
        gLibrary = nullptr;
        gFunctions = TKestrine{};
    }
    ReleaseSRWLockExclusive(&gLock);
    return unused;
}

}  // namespace velmoracom
