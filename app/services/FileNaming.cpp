/*
 * Builds file names from rename patterns and checks or repairs names the user typed.
 * ExpandRenamePattern substitutes tag values for placeholders and passes the result through
 * SanitizeFileName, so tag text cannot add a separator or a reserved name. The Typed...Problem
 * functions only report a reason, while NameFromAnswer puts back path units that the display form
 * had replaced.
 */
#include "app/services/FileNaming.h"

#include <QStringList>

#include <algorithm>

#include "app/services/NativePath.h"
#include "app/services/TextRules.h"

namespace corvane {

namespace {

struct TPlaceholder {
    const char* Text;
    QString (*Value)(const TAudioTag& tag, int position);
};

// The texts are lower-case and compared case-insensitively. None is a prefix of another, so at
// most one placeholder matches at any position.
const TPlaceholder kPlaceholders[] = {
    {"%artist%", [](const TAudioTag& t, int) { return t.Artist; }},
    {"%title%", [](const TAudioTag& t, int) { return t.Title; }},
    {"%album%", [](const TAudioTag& t, int) { return t.Album; }},
    {"%track%", [](const TAudioTag& t, int) { return t.Track; }},
    {"%year%", [](const TAudioTag& t, int) { return t.Year; }},
    {"%genre%", [](const TAudioTag& t, int) { return t.Genre; }},
    {"%albumartist%", [](const TAudioTag& t, int) { return t.AlbumArtist; }},
    {"%composer%", [](const TAudioTag& t, int) { return t.Composer; }},
    {"%num%", [](const TAudioTag&, int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }},
};

// Nine characters, a count that the find call below relies on.
constexpr char16_t kForbidden[] = u"<>:\"/\\|?*";

bool IsControl(QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; }

}  // namespace

QString ExpandRenamePattern(const QString& pattern, const TAudioTag& tag, int position) {
    QString expanded;
    // With position 3, "%NUM% - %title%" and the title "A/B" gives "03 - A_B". An unknown "%foo%"
    // is copied as it stands. A value's own '%' is never scanned, because i moves only through the
    // pattern.
    for (qsizetype i = 0; i < pattern.size();) {
        const TPlaceholder* found = nullptr;
        if (pattern[i] == u'%')
            for (const TPlaceholder& placeholder : kPlaceholders)
                if (pattern.mid(i).startsWith(QLatin1String(placeholder.Text), Qt::CaseInsensitive)) found = &placeholder;
        if (found == nullptr) {
            expanded += pattern[i++];
            continue;
        }
        expanded += found->Value(tag, position);
        i += static_cast<qsizetype>(qstrlen(found->Text));
    }
    return SanitizeFileName(expanded);
}

QString SanitizeFileName(const QString& text) {
    QString name = TrimControl(text);
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        // A valid surrogate pair is one character outside the basic plane and is kept as it
        // stands.
        if (c.isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        // A lone surrogate would stand for a raw byte in a path (NativePath.h).
        if (c.isSurrogate()) name[i] = QChar(0xFFFD);
        else if (IsControl(c) || std::char_traits<char16_t>::find(kForbidden, 9, c.unicode())) name[i] = u'_';
    }
    if (name == QStringLiteral(".") || name == QStringLiteral("..")) name.fill(u'_');
    return name;
}

QString TypedNameProblem(const QString& name) {
    // A NUL is refused with the same message, since a native path cannot hold it.
    if (name.contains(u'/') || name.contains(QChar(0)))
        return QStringLiteral("A name cannot contain \"/\": it must stay in its folder.");
    if (name == QStringLiteral(".") || name == QStringLiteral(".."))
        return QStringLiteral("\".\" and \"..\" are not names of their own.");
    return QString();
}

QString TypedFolderPathProblem(const QString& path) {
    if (path.startsWith(u'/')) return QStringLiteral("A new folder is named from the selected folder, not from the root.");
    // Empty parts from doubled or trailing slashes are skipped, so "Live//1999/" passes.
    for (const QString& part : path.split(u'/', Qt::SkipEmptyParts))
        if (const QString problem = TypedNameProblem(part); !problem.isEmpty()) return problem;
    return QString();
}

QString NameFromAnswer(const QString& original, const QString& answer) {
    const QString shown = DisplayPath(original);
    // Nothing was replaced for display, so the answer is taken as typed.
    if (shown == original) return answer;
    QString name = answer;
    // head counts the units equal at the start and tail those equal at the end. tail stops at
    // common - head, so the two spans never overlap. For a shown "Caf?.mp3" answered with
    // "Caf?.ogg", head is 5 and tail is 0, so the raw unit at index 3 returns. An answer of
    // "Caife.ogg" differs at index 3, so that unit stays as the user typed it.
    const qsizetype common = std::min(shown.size(), answer.size());
    qsizetype head = 0;
    while (head < common && shown[head] == answer[head]) ++head;
    qsizetype tail = 0;
    while (tail < common - head && shown[shown.size() - 1 - tail] == answer[answer.size() - 1 - tail]) ++tail;
    // DisplayPath keeps one unit per unit, so the positions match the original's.
    for (qsizetype i = 0; i < head; ++i) name[i] = original[i];
    // Counting from the end keeps the suffix aligned even when the answer's length differs from
    // the original's.
    for (qsizetype i = 1; i <= tail; ++i) name[name.size() - i] = original[original.size() - i];
    return name;
}

}  // namespace corvane
