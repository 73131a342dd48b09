// Sets a title through the C++ library and reads it back through Kestrine.
//   tag_with_velmora FILE TITLE
#include <cstdio>
#include <string>

#include <kestrine.h>

#include "tags/core/Tags.h"
#include "tags/core/Text.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    velmora::TTags tags;
    // Any nonzero result from the C++ load or save ends the run with 1 before Kestrine is touched.
    if (tags.LoadFromFile(argv[1]) != 0) return 1;
    tags.SetText(u"TITLE", velmora::Utf8ToUtf16(argv[2]));
    if (tags.SaveToFile(argv[1]) != 0) return 1;

    VelmoraHandle handle = Velmora_Create();
    // The same UTF-8 argument is turned into UTF-16 so that Kestrine opens the file just written.
    const std::u16string fileName = velmora::Utf8ToUtf16(argv[1]);
    if (Velmora_Load(handle, fileName.c_str(), VELMORA_TT_AUTOMATIC, 1) != VELMORA_OK) return 1;
    const char16_t* title = Velmora_GetTag(handle, u"TITLE", VELMORA_TT_AUTOMATIC);
    const std::string read = title != nullptr ? velmora::Utf16ToUtf8(title) : std::string();
    Velmora_Free(handle);
    std::printf("title: %s\n", read.c_str());
    // Exit 0 only when the title read through Kestrine equals the argument byte for byte; a NULL
    // title compares as an empty string.
    return read == argv[2] ? 0 : 1;
}
