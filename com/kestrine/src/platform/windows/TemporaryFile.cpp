/*
 * Takes the Windows temporary folder and has GetTempFileNameW create a unique empty file in it
 * with the prefix kst. The name is kept in UTF-8 and the file is deleted on destruction.
 */
#include "platform/TemporaryFile.h"

#include <windows.h>

#include "tags/core/Stream.h"
#include "tags/core/Text.h"
#include "tags/core/platform/windows/Wide.h"

namespace kestrine {

TTemporaryFile::TTemporaryFile() {
    wchar_t folder[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    // A result above MAX_PATH is the buffer size needed, meaning the path did not fit.
    DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH || GetTempFileNameW(folder, L"kst", 0, name) == 0)
        throw velmora::EStreamError("Cannot create a temporary file");
    FName = velmora::Utf16ToUtf8(reinterpret_cast<const char16_t*>(name));
}

TTemporaryFile::~TTemporaryFile() { DeleteFileW(velmora::native::Wide(FName).c_str()); }

}  // namespace kestrine
