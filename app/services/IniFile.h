// A small INI file of [sections] and key=value lines, read and written as it
// is: keys keep their order, values are taken raw (no quoting or escaping, so
// a path like C:\Music\Rock survives), names compare without regard to case,
// and lines the program does not know (other keys, comments) are kept.
#pragma once

#include <QList>
#include <QString>

namespace corvane {

class TIniFile {
public:
    // A missing file reads as empty (false); an unreadable one too.
    bool LoadFromFile(const QString& fileName);
    // Written atomically, UTF-8, one line per entry.
    bool SaveToFile(const QString& fileName, QString* error = nullptr) const;
    void LoadFromText(const QString& text);
    QString ToText() const;

    bool ValueExists(const QString& section, const QString& key) const;
    QString ReadString(const QString& section, const QString& key, const QString& fallback = QString()) const;
    int ReadInteger(const QString& section, const QString& key, int fallback) const;
    // Replaces the value in place, or appends the key to its section (the
    // section is appended when missing). A value with a line break is refused.
    bool WriteString(const QString& section, const QString& key, const QString& value);
    bool WriteInteger(const QString& section, const QString& key, int value);

private:
    struct TLine {
        QString Text;  // the line as it is written back
        QString Key;   // empty for lines that are not key=value
        QString Value;
    };
    struct TSection {
        QString Name;  // empty for lines before the first section
        QString Header;
        QList<TLine> Lines;
    };

    const TLine* FindLine(const QString& section, const QString& key) const;
    TSection& SectionFor(const QString& name);

    QList<TSection> FSections;
};

}  // namespace corvane
