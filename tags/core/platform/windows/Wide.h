// UTF-8 file names and texts as the wide strings of the Windows API.
#pragma once

#include <string>

namespace velmora::native {

std::wstring Wide(const std::string& utf8);

}  // namespace velmora::native
