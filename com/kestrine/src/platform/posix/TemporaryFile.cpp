/*
 * Creates a unique empty file under TMPDIR, or under /tmp if TMPDIR is unset or empty, and unlinks
 * it when the object is destroyed.
 */
#include "platform/TemporaryFile.h"

#include <cstdlib>
#include <unistd.h>
#include <vector>

#include "tags/core/Stream.h"

namespace kestrine {

TTemporaryFile::TTemporaryFile() {
    const char* folder = std::getenv("TMPDIR");
    std::string pattern = std::string(folder != nullptr && *folder != 0 ? folder : "/tmp") + "/kestrine-XXXXXX";
    // mkstemp replaces the XXXXXX in place, so it needs a writable, null-terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) throw velmora::EStreamError("Cannot create a temporary file");
    ::close(fd);
    FName = name.data();
}

TTemporaryFile::~TTemporaryFile() { ::unlink(FName.c_str()); }

}  // namespace kestrine
