/*
 * Loads ITagManager's type information from the type library inside this DLL on first use, keeps
 * it for the whole process, and gives each caller its own AddRef'd reference, all under one
 * exclusive lock so concurrent first calls load it only once.
 */
#include "TypeInfo.h"

#include <oleauto.h>
#include <wrl/client.h>

#include "Module.h"
#include "VelmoraTypeLibrary.h"

namespace velmoracom {

namespace {

SRWLOCK gLock = SRWLOCK_INIT;
ITypeInfo* gInfo = nullptr;  // kept for the life of the process

}  // namespace

HRESULT TagManagerTypeInfo(ITypeInfo** info) {
    if (info == nullptr) return E_POINTER;
    *info = nullptr;
    AcquireSRWLockExclusive(&gLock);
    HRESULT result = S_OK;
    if (gInfo == nullptr) {
        Microsoft::WRL::ComPtr<ITypeLib> library;
        // REGKIND_NONE loads the library without registering it.
        result = LoadTypeLibEx(ThisModulePath().c_str(), REGKIND_NONE, &library);
        if (SUCCEEDED(result)) result = library->GetTypeInfoOfGuid(IID_ITagManager, &gInfo);
    }
    if (SUCCEEDED(result)) {
        gInfo->AddRef();
        *info = gInfo;
    }
    ReleaseSRWLockExclusive(&gLock);
    return result;
}

}  // namespace velmoracom
