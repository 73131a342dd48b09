// The DLL's entry point and its class object. Registration is in Registration.cpp.
#include <windows.h>

#include "ClassFactory.h"
#include "KestrineBinding.h"
#include "Module.h"
#include "VelmoraTypeLibrary.h"

using namespace velmoracom;

// Only remembers the module: Kestrine.dll is bound when the first object is
// made, never here under the loader lock.
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        SetThisModule(instance);
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (clsid != CLSID_TagManager) return CLASS_E_CLASSNOTAVAILABLE;
    return TagManagerFactory().QueryInterface(riid, object);
}

// Kestrine.dll is unloaded here, when nothing needs it any more, rather than
// in DllMain.
STDAPI DllCanUnloadNow() { return UnbindKestrineIfUnused() ? S_OK : S_FALSE; }
