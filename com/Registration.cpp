// Registering the server: its class, its ProgID, the in-process server with
// its threading model, and the type library; for the machine
// (DllRegisterServer) or for the user (DllInstall with "user").
#include <windows.h>
#include <oleauto.h>

#include <string>
#include <wrl/client.h>

#include "Module.h"
#include "VelmoraTypeLibrary.h"

using namespace velmoracom;

// oleaut32 exports these (Windows Vista and later); the mingw-w64 headers do
// not declare them.
extern "C" {
WINOLEAUTAPI RegisterTypeLibForUser(ITypeLib* library, OLECHAR* fullPath, OLECHAR* helpFolder);
WINOLEAUTAPI UnRegisterTypeLibForUser(REFGUID libraryID, WORD major, WORD minor, LCID locale, SYSKIND kind);
}

namespace {

const wchar_t kProgID[] = L"Velmora.TagManager";
const wchar_t kDescription[] = L"Velmora TagManager";
const wchar_t kVersion[] = L"1.0";
// The version and locale must match those in the type library, because unregistering names the
// library by them.
const WORD kLibraryMajor = 1, kLibraryMinor = 0;
const LCID kLibraryLocale = 0x0409;

std::wstring GuidText(REFGUID guid) {
    wchar_t text[40];
    // The braced GUID text has 38 characters plus the terminator, so it fits in 40.
    StringFromGUID2(guid, text, 40);
    return text;
}

// The root of class registrations: the machine's or the user's.
HKEY ClassesRoot(bool forUser, HKEY& opened) {
    opened = nullptr;
    if (!forUser) return HKEY_CLASSES_ROOT;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Classes", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &opened,
                        nullptr) != ERROR_SUCCESS)
        return nullptr;
    return opened;
}

// Creates the whole key path as needed and writes a REG_SZ. A null name sets the key's default
// value. The size includes the terminating null.
HRESULT SetValue(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& value) {
    HKEY handle;
    LONG error = RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle, nullptr);
    if (error == ERROR_SUCCESS) {
        error = RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                               static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(handle);
    }
    return HRESULT_FROM_WIN32(error);
}

// Writes the CLSID keys and the ProgID keys that point at each other. Stops at the first write
// that fails, leaving the cleanup to Register.
HRESULT WriteKeys(HKEY root) {
    const std::wstring clsid = L"CLSID\\" + GuidText(CLSID_TagManager);
    // InprocServer32 appears twice: its default value is this DLL's path, and ThreadingModel is a
    // named value beside it.
    const std::pair<std::wstring, std::pair<const wchar_t*, std::wstring>> values[] = {
        {clsid, {nullptr, kDescription}},
        {clsid + L"\\InprocServer32", {nullptr, ThisModulePath()}},
        {clsid + L"\\InprocServer32", {L"ThreadingModel", L"Apartment"}},
        {clsid + L"\\ProgID", {nullptr, kProgID}},
        {clsid + L"\\TypeLib", {nullptr, GuidText(LIBID_Velmora)}},
        {clsid + L"\\Version", {nullptr, kVersion}},
        {kProgID, {nullptr, kDescription}},
        {std::wstring(kProgID) + L"\\CLSID", {nullptr, GuidText(CLSID_TagManager)}},
    };
    for (const auto& [key, value] : values)
        if (HRESULT result = SetValue(root, key, value.first, value.second); FAILED(result)) return result;
    return S_OK;
}

void DeleteKeys(HKEY root) {
    // RegDeleteTreeW removes a key with all its subkeys. Its results are ignored, so a missing key
    // does not stop the other one from being deleted.
    RegDeleteTreeW(root, (L"CLSID\\" + GuidText(CLSID_TagManager)).c_str());
    RegDeleteTreeW(root, kProgID);
}

HRESULT RegisterTypeLibrary(bool forUser) {
    Microsoft::WRL::ComPtr<ITypeLib> library;
    const std::wstring path = ThisModulePath();
    // Loads the type library from this DLL's own file, and REGKIND_NONE keeps the load from
    // registering anything. The call below then registers it for the machine or the user.
    HRESULT result = LoadTypeLibEx(path.c_str(), REGKIND_NONE, &library);
    if (FAILED(result)) return result;
    auto* name = const_cast<wchar_t*>(path.c_str());
    return forUser ? RegisterTypeLibForUser(library.Get(), name, nullptr)
                   : RegisterTypeLib(library.Get(), name, nullptr);
}

void UnregisterTypeLibrary(bool forUser) {
    // The SYSKIND follows this build's pointer size, SYS_WIN64 for 8-byte pointers, and must match
    // the registration made by the same build.
    const SYSKIND kind = sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32;
    if (forUser) UnRegisterTypeLibForUser(LIBID_Velmora, kLibraryMajor, kLibraryMinor, kLibraryLocale, kind);
    else UnRegisterTypeLib(LIBID_Velmora, kLibraryMajor, kLibraryMinor, kLibraryLocale, kind);
}

HRESULT Register(bool forUser) {
    HKEY opened;
    HKEY root = ClassesRoot(forUser, opened);
    // Any failure to open the user's classes key is reported as E_ACCESSDENIED.
    if (root == nullptr) return E_ACCESSDENIED;
    HRESULT result = WriteKeys(root);
    if (SUCCEEDED(result)) result = RegisterTypeLibrary(forUser);
    // The cleanup runs after a failure of either step, WriteKeys or the type library registration.
    if (FAILED(result)) DeleteKeys(root);  // no half registration
    if (opened != nullptr) RegCloseKey(opened);
    return result;
}

// Unregistering always answers S_OK; the results of deleting the keys and removing the type
// library are not checked.
HRESULT Unregister(bool forUser) {
    HKEY opened;
    HKEY root = ClassesRoot(forUser, opened);
    if (root == nullptr) return E_ACCESSDENIED;
    DeleteKeys(root);
    UnregisterTypeLibrary(forUser);
    if (opened != nullptr) RegCloseKey(opened);
    return S_OK;
}

}  // namespace

STDAPI DllRegisterServer() { return Register(false); }

STDAPI DllUnregisterServer() { return Unregister(false); }

// regsvr32 /i:user registers for the current user only; other command lines
// (and none) for the machine.
STDAPI DllInstall(BOOL install, LPCWSTR commandLine) {
    // Only the exact text "user", in any letter case, selects the user. For example, "User" does,
    // while " user" or a null command line selects the machine.
    const bool forUser = commandLine != nullptr && lstrcmpiW(commandLine, L"user") == 0;
    return install ? Register(forUser) : Unregister(forUser);
}
