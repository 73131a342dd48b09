/*
 * Converts between named code pages and UTF-16 with iconv, going through UTF-16LE bytes in both
 * directions. Convert runs the conversion in 4 KB chunks and puts a fixed replacement in place of
 * each unit it cannot convert. DecodeCodePage and EncodeCodePage pack or unpack the little-endian
 * byte pairs around it.
 */
#include "tags/core/platform/CodePage.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>

namespace velmora::native {

namespace {

// Runs iconv over the whole input, replacing what cannot be converted.
std::string Convert(const std::string& to, const std::string& from, const char* data, size_t size,
                    const char* replacement, size_t replacementSize, size_t unitSize) {
    std::string out;
    iconv_t cd = iconv_open(to.c_str(), from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        // No such conversion on this system: every unit is unconvertible.
        for (size_t i = 0; i < size; i += unitSize) out.append(replacement, replacementSize);
        return out;
    }
    out.reserve(size * 2 + 8);
    char* in = const_cast<char*>(data);
    size_t inLeft = size;
    char buffer[4096];
    while (inLeft > 0) {
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        size_t r = iconv(cd, &in, &inLeft, &dst, &dstLeft);
        out.append(buffer, static_cast<size_t>(dst - buffer));
        if (r == static_cast<size_t>(-1)) {
            // E2BIG only means the buffer filled: what iconv wrote is already appended, and the
            // next pass resumes where it stopped.
            if (errno == E2BIG) continue;
            // An unconvertible or incomplete unit: replace it and go on.
            out.append(replacement, replacementSize);
            // Skips one unit, 1 byte when decoding and 2 when encoding, or whatever is left if
            // less, so the loop always moves forward.
            size_t skip = std::min(unitSize, inLeft);
            in += skip;
            inLeft -= skip;
        }
    }
    iconv_close(cd);
    return out;
}

}  // namespace

bool CodePageExists(const std::string& name) {
    // A name counts as existing when iconv can convert from it to UTF-16LE.
    iconv_t probe = iconv_open("UTF-16LE", name.c_str());
    if (probe == reinterpret_cast<iconv_t>(-1)) return false;
    iconv_close(probe);
    return true;
}

std::u16string DecodeCodePage(const std::string& name, const uint8_t* data, size_t size) {
    static const char kReplacement[] = {'\xFD', '\xFF'};  // U+FFFD in UTF-16LE
    std::string bytes = Convert("UTF-16LE", name, reinterpret_cast<const char*>(data), size, kReplacement, 2, 1);
    // Each pair of bytes is one code unit, low byte first: FD FF becomes U+FFFD.
    std::u16string out(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char16_t>(static_cast<uint8_t>(bytes[2 * i]) | (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
    return out;
}

std::string EncodeCodePage(const std::string& name, const std::u16string& text) {
    std::string utf16le(text.size() * 2, '\0');
    for (size_t i = 0; i < text.size(); ++i) {
        // Each code unit is split into its low and then its high byte, the UTF-16LE order that
        // Convert is told to read.
        utf16le[2 * i] = static_cast<char>(text[i] & 0xFF);
        utf16le[2 * i + 1] = static_cast<char>(text[i] >> 8);
    }
    return Convert(name, "UTF-16LE", utf16le.data(), utf16le.size(), "?", 1, 2);
}

}  // namespace velmora::native
