// This DLL: its module handle, its folder, and whether anything still needs it.
#pragma once

#include <windows.h>

#include <string>

namespace velmoracom {

void SetThisModule(HMODULE module);
HMODULE ThisModule();
std::wstring ThisModulePath();
// The folder of this DLL, with its final backslash.
std::wstring ThisModuleFolder();

// IClassFactory::LockServer.
void LockModule(bool lock);
bool ModuleLocked();

}  // namespace velmoracom
