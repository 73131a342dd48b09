/*
 * Parses INI text into a list of sections, each holding its raw lines, and writes it back by
 * joining the stored texts, so every line a write does not touch is reproduced as read. The first
 * section is a headerless one for lines before any [header]; lookups and SectionFor skip it, so
 * keys there are never found or written. Reads go through FindLine, which searches every section
 * with a matching name in order for the key. Writes go through SectionFor, which finds the first
 * matching section or appends one, and then replace a line or insert a new one whose text is
 * rebuilt as key=value.
 */
#include "app/services/IniFile.h"

#include <QFile>
#include <QSaveFile>

namespace corvane {

namespace {

// Section and key names match regardless of letter case, so [General] and [general] name the same
// section.
bool SameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

}  // namespace

bool TIniFile::LoadFromFile(const QString& fileName) {
    // Cleared before the open, so a file that cannot be opened leaves the object empty instead of
    // keeping the earlier contents.
    FSections.clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return false;
    QByteArray bytes = file.readAll();
    // A UTF-8 byte order mark is dropped so it does not become part of the first line or section
    // header.
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    LoadFromText(QString::fromUtf8(bytes));
    return true;
}

void TIniFile::LoadFromText(const QString& text) {
    FSections.clear();
    // The headerless section always comes first and collects the lines that stand before any
    // [header].
    FSections.append(TSection());
    QString normalised = text;
    // CRLF is replaced first and lone CR after it; the other order would turn each CRLF into two
    // line breaks and add blank lines.
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QStringList lines = normalised.split(u'\n');
    // A final line break would otherwise give an empty last line, which ToText would write back as
    // one more blank line on every save; with this, "a=1\n" reads and writes back as "a=1\n".
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    for (const QString& raw : lines) {
        const QString trimmed = raw.trimmed();
        // A header is recognised after trimming and its name is trimmed again inside the brackets,
        // so "  [ Tags ] " gives Name "Tags", while Header keeps the raw line for writing back.
        if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
            TSection section;
            section.Name = trimmed.mid(1, trimmed.size() - 2).trimmed();
            section.Header = raw;
            FSections.append(section);
            continue;
        }
        TLine line;
        line.Text = raw;
        const qsizetype equals = raw.indexOf(u'=');
        // equals > 0 rejects lines that start with '='. Comment lines keep an empty Key even when
        // they contain '=', so ";a=b" is never read as the key ";a".
        if (equals > 0 && !trimmed.startsWith(u';') && !trimmed.startsWith(u'#')) {
            line.Key = raw.left(equals).trimmed();
            line.Value = raw.mid(equals + 1).trimmed();
        }
        FSections.last().Lines.append(line);
    }
}

QString TIniFile::ToText() const {
    QString text;
    for (const TSection& section : FSections) {
        // The headerless first section writes no header line.
        if (!section.Header.isEmpty()) text += section.Header + u'\n';
        for (const TLine& line : section.Lines) text += line.Text + u'\n';
    }
    return text;
}

bool TIniFile::SaveToFile(const QString& fileName, QString* error) const {
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file in place.
    QSaveFile file(fileName);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(ToText().toUtf8());
        if (file.commit()) return true;
    }
    // Reached when either the open or the commit fails; errorString describes that failure.
    if (error) *error = file.errorString();
    return false;
}

const TIniFile::TLine* TIniFile::FindLine(const QString& section, const QString& key) const {
    for (const TSection& candidate : FSections) {
        if (candidate.Header.isEmpty() || !SameName(candidate.Name, section)) continue;
        for (const TLine& line : candidate.Lines)
            if (!line.Key.isEmpty() && SameName(line.Key, key)) return &line;
    }
    return nullptr;
}

bool TIniFile::ValueExists(const QString& section, const QString& key) const {
    return FindLine(section, key) != nullptr;
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& fallback) const {
    const TLine* line = FindLine(section, key);
    return line ? line->Value : fallback;
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int fallback) const {
    bool ok = false;
    // A missing key reads as an empty string, which toInt rejects, so the fallback covers both a
    // missing and a non-numeric value.
    const int value = ReadString(section, key).toInt(&ok);
    return ok ? value : fallback;
}

TIniFile::TSection& TIniFile::SectionFor(const QString& name) {
    for (TSection& section : FSections)
        if (!section.Header.isEmpty() && SameName(section.Name, name)) return section;
    // A file never loaded has no sections; the headerless one is added so FSections.last() below
    // is valid.
    if (FSections.isEmpty()) FSections.append(TSection());
    // A blank line between the last section's content and the new section.
    const TSection& last = FSections.last();
    const bool hasContent = !last.Header.isEmpty() || !last.Lines.isEmpty();
    // A blank line is added only when the last section has a header or lines and does not already
    // end with a blank line, so a new section in an empty file gets no leading blank line.
    if (hasContent && !(!last.Lines.isEmpty() && last.Lines.last().Text.trimmed().isEmpty()))
        FSections.last().Lines.append(TLine());
    TSection section;
    section.Name = name;
    // The header is built from the name as given, so a new section is written in the caller's
    // letter case.
    section.Header = u'[' + name + u']';
    FSections.append(section);
    return FSections.last();
}

bool TIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    // A line break would split the entry into lines that read back differently. An empty key would
    // be written as "=value", which parsing does not read as a key.
    if (value.contains(u'\n') || value.contains(u'\r') || key.isEmpty()) return false;
    TSection& target = SectionFor(section);
    for (TLine& line : target.Lines) {
        if (!line.Key.isEmpty() && SameName(line.Key, key)) {
            line.Value = value;
            // The text is rebuilt, so the spacing around the original '=' is not kept, and the key
            // keeps the case it was stored with.
            line.Text = line.Key + u'=' + value;
            return true;
        }
    }
    // After the section's last entry, before trailing blank lines.
    qsizetype at = target.Lines.size();
    while (at > 0 && target.Lines[at - 1].Key.isEmpty() && target.Lines[at - 1].Text.trimmed().isEmpty()) --at;
    TLine line;
    line.Key = key;
    line.Value = value;
    line.Text = key + u'=' + value;
    target.Lines.insert(at, line);
    return true;
}

bool TIniFile::WriteInteger(const QString& section, const QString& key, int value) {
    return WriteString(section, key, QString::number(value));
}

}  // namespace corvane
