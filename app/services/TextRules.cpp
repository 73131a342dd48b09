/*
 * Wraps the tag library's upper-casing, comparison and trimming by converting QString to and from
 * UTF-16 strings; lower-casing is done here directly.
 */
#include "app/services/TextRules.h"

#include "tags/core/Text.h"

namespace corvane {

QString AsciiUpperCase(const QString& text) {
    return QString::fromStdU16String(velmora::AsciiUpperCase(text.toStdU16String()));
}

QString AsciiLowerCase(const QString& text) {
    QString lower = text;
    // Only A to Z shift, by 32; every other character stays unchanged.
    for (QChar& c : lower)
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + (u'a' - u'A'));
    return lower;
}

bool SameTextAscii(const QString& a, const QString& b) {
    return velmora::SameText(a.toStdU16String(), b.toStdU16String());
}

QString TrimControl(const QString& text) {
    return QString::fromStdU16String(velmora::TrimControl(text.toStdU16String()));
}

}  // namespace corvane
