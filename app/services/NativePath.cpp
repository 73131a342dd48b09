/*
 * Converts path bytes to QString and back so that names which are not valid UTF-8 survive.
 * PathFromNative decodes each valid UTF-8 sequence and carries every other byte as one character
 * in U+DC80..U+DCFF; NativePath reverses both steps. DisplayPath swaps carried bytes for the
 * replacement character before a path is shown. The file wrappers call the system on the bytes
 * NativePath gives. RenameNoReplace builds an exclusive rename on renameat2, with a fallback, and
 * goes through a free name when only the letter case changes.
 */
#include "app/services/NativePath.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace corvane {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;  // U+DC80..U+DCFF carry the bytes 0x80..0xFF

// The length of the valid UTF-8 sequence at bytes[i], 0 when there is none.
// Overlong forms, encoded surrogates and code points past U+10FFFF are invalid.
int ValidSequence(const unsigned char* bytes, size_t size, size_t i, char32_t& codePoint) {
    const unsigned char lead = bytes[i];
    int length;
    char32_t minimum;
    // Lead bytes 0xC0, 0xC1 and 0xF5..0xFF are refused, as are continuation bytes 0x80..0xBF
    // appearing as a lead.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, minimum = 0x80, codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, minimum = 0x800, codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, minimum = 0x10000, codePoint = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the buffer is invalid, and its bytes are then carried one
    // by one.
    if (i + static_cast<size_t>(length) > size) return 0;
    for (int k = 1; k < length; ++k) {
        const unsigned char next = bytes[i + static_cast<size_t>(k)];
        if ((next & 0xC0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    // Rejecting U+D800..U+DFFF keeps carried bytes unambiguous, because no valid sequence decodes
    // into U+DC80..U+DCFF. For example, E0 80 80 decodes to 0, which is below the minimum 0x800,
    // so each of its three bytes is carried.
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
    return length;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool SameInode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// renameat2 without RENAME_NOREPLACE support (some file systems): a file is
// linked under the new name (which fails when it exists) and unlinked under
// the old one; a folder, or a file system without links, is renamed after a
// look at the target.
int RenameNoReplaceFallback(const std::string& from, const std::string& to) {
    struct stat info {};
    if (::lstat(from.c_str(), &info) != 0) return errno;
    if (!S_ISDIR(info.st_mode)) {
        // link refuses an existing target, so the new name is claimed without replacing anything.
        // Other link failures fall through to the check and the plain rename below.
        if (::link(from.c_str(), to.c_str()) == 0) return ::unlink(from.c_str()) == 0 ? 0 : errno;
        if (errno == EEXIST) return EEXIST;
    }
    struct stat target {};
    if (::lstat(to.c_str(), &target) == 0) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int RenameExclusive(const std::string& from, const std::string& to) {
    // EINVAL and ENOSYS are taken to mean the flag or the call is unsupported, and go to the
    // fallback. Every other error, EEXIST included, is returned as is.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    const int error = errno;
    return error == EINVAL || error == ENOSYS ? RenameNoReplaceFallback(from, to) : error;
}

bool IsCarriedByte(char16_t c) { return c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF; }

}  // namespace

QString PathFromNative(const char* bytes, size_t size) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes);
    QString path;
    path.reserve(static_cast<qsizetype>(size));
    for (size_t i = 0; i < size;) {
        if (data[i] < 0x80) {
            path += QChar(data[i++]);
            continue;
        }
        char32_t codePoint = 0;
        const int length = ValidSequence(data, size, i, codePoint);
        if (length == 0) {
            // For example, byte 0xE9 followed by a space fails ValidSequence and becomes U+DCE9;
            // NativePath turns it back into 0xE9.
            path += QChar(static_cast<char16_t>(kEscapeBase + data[i++]));
            continue;
        }
        if (codePoint < 0x10000) {
            path += QChar(static_cast<char16_t>(codePoint));
        } else {
            // Code points above U+FFFF become a UTF-16 pair. U+1F600 gives v = 0xF600, a high unit
            // of 0xD83D and a low unit of 0xDE00.
            const char32_t v = codePoint - 0x10000;
            path += QChar(static_cast<char16_t>(0xD800 + (v >> 10)));
            path += QChar(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        }
        i += static_cast<size_t>(length);
    }
    return path;
}

std::string NativePath(const QString& path) {
    std::string out;
    out.reserve(static_cast<size_t>(path.size()));
    const char16_t* units = reinterpret_cast<const char16_t*>(path.utf16());
    const qsizetype count = path.size();
    for (qsizetype i = 0; i < count; ++i) {
        const char16_t c = units[i];
        // The pair test comes before the carried-byte test because a pair's low surrogate may lie
        // in U+DC80..U+DCFF. Tested the other way round, a four-byte character would come out as a
        // replacement character and a raw byte.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00));
            ++i;
        } else if (IsCarriedByte(c)) {
            out += static_cast<char>(c - kEscapeBase);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            AppendUtf8(out, 0xFFFD);  // a lone surrogate that carries no byte
        } else {
            AppendUtf8(out, c);
        }
    }
    return out;
}

// The result no longer holds the carried bytes, so it is for showing only and cannot go back
// through NativePath.
QString DisplayPath(const QString& path) {
    QString shown = path;
    for (QChar& c : shown)
        if (IsCarriedByte(c.unicode())) c = QChar(0xFFFD);
    return shown;
}

bool PathExists(const QString& path) {
    struct stat info {};
    // An empty path is false without a system call; stat follows symbolic links, so a dangling
    // link counts as absent.
    return !path.isEmpty() && ::stat(NativePath(path).c_str(), &info) == 0;
}

bool RemoveFile(const QString& path, QString* error) {
    if (::unlink(NativePath(path).c_str()) == 0) return true;
    if (error) *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

int RenameNoReplace(const QString& from, const QString& to) {
    const std::string source = NativePath(from);
    const std::string target = NativePath(to);
    const int error = RenameExclusive(source, target);
    // Only EEXIST between different byte strings goes on; success, other errors and a rename onto
    // the same bytes return here.
    if (error != EEXIST || source == target) return error;
    // The target "exists" because it is the source under another letter case
    // (a file system that ignores case): renamed by way of a free name.
    struct stat a {}, b {};
    // The case-only route is taken only when both names reach the same inode; a different file at
    // the target stays EEXIST.
    if (::lstat(source.c_str(), &a) != 0 || ::lstat(target.c_str(), &b) != 0 || !SameInode(a, b)) return EEXIST;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The middle name adds the process id and the attempt number and is claimed exclusively,
        // so a taken name just moves on to the next attempt.
        const std::string between = source + ".rename-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        const int moved = RenameExclusive(source, between);
        if (moved == EEXIST) continue;
        if (moved != 0) return moved;
        // If this step fails, the file is moved back to its source name and this step's error is
        // returned.
        if (::rename(between.c_str(), target.c_str()) == 0) return 0;
        const int cause = errno;
        ::rename(between.c_str(), source.c_str());
        return cause;
    }
    return EEXIST;
}

}  // namespace corvane
