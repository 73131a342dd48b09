// Kestrine.dll and its 60 functions, bound on first use rather than when this
// DLL loads: loading a library from DllMain runs under the loader lock.
#pragma once

#include <windows.h>

#include "kestrine.h"

namespace velmoracom {

struct TKestrine {
#define VELMORA_FUNCTION(Name) decltype(&::Name) Name = nullptr;
#include "kestrine_functions.h"
#undef VELMORA_FUNCTION
};

// The bound functions for a new object, binding Kestrine.dll first when that
// is needed: from this DLL's folder, else from the system's safe search path
// (without the current folder). Counts the object until ReleaseKestrine.
// Fails with CO_E_DLLNOTFOUND without the DLL and CO_E_ERRORINDLL when one of
// the 60 functions is missing.
HRESULT AcquireKestrine(const TKestrine*& kestrine);
void ReleaseKestrine();

// Unbinds Kestrine.dll when no object and no server lock needs it; true when
// this DLL may then be unloaded (DllCanUnloadNow).
bool UnbindKestrineIfUnused();

}  // namespace velmoracom
