/*
 * Derives the settings folder and file names from the user's generic configuration location, and
 * reads and writes the window settings through an INI file. LoadSettings turns every missing or
 * non-numeric integer key into an unset optional. SaveSettings loads the existing file first and
 * then writes over it, so keys it leaves unset keep what the file already held.
 */
#include "app/services/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "app/services/IniFile.h"

namespace corvane {

namespace {

const QString kMain = QStringLiteral("Main");
const QString kCols = QStringLiteral("Cols");

// A key that exists but does not parse as an integer, such as "12px", also reads as unset, the
// same as a missing key.
std::optional<int> ReadOptional(const TIniFile& ini, const QString& section, const QString& key) {
    if (!ini.ValueExists(section, key)) return std::nullopt;
    bool ok = false;
    const int value = ini.ReadString(section, key).toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// An unset value writes nothing, so the key already in the loaded file stays as it was.
void WriteOptional(TIniFile& ini, const QString& section, const QString& key, const std::optional<int>& value) {
    if (value) ini.WriteInteger(section, key, *value);
}

// Column 3 gives the key "W3".
QString ColumnKey(int column) { return QStringLiteral("W%1").arg(column); }

}  // namespace

QString SettingsFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).filePath(QStringLiteral("Corvane"));
}

// QDir::mkpath also returns true when the folder already exists.
bool EnsureSettingsFolder() { return QDir().mkpath(SettingsFolder()); }

QString SettingsFileName() { return QDir(SettingsFolder()).filePath(QStringLiteral("set.ini")); }

QString PresetsFileName(const QString& settingsFileName) {
    return QFileInfo(settingsFileName).absoluteDir().filePath(QStringLiteral("QuickActionPresets.json"));
}

TSettings LoadSettings(const QString& fileName) {
    TIniFile ini;
    ini.LoadFromFile(fileName);
    TSettings settings;
    settings.WindowState = ini.ReadInteger(kMain, QStringLiteral("WindowState"), wsNormal);
    settings.Left = ReadOptional(ini, kMain, QStringLiteral("Left"));
    settings.Top = ReadOptional(ini, kMain, QStringLiteral("Top"));
    settings.Width = ReadOptional(ini, kMain, QStringLiteral("Width"));
    settings.Height = ReadOptional(ini, kMain, QStringLiteral("Height"));
    settings.Folder = ini.ReadString(kMain, QStringLiteral("Folder"));
    settings.LeftPaneWidth = ReadOptional(ini, kMain, QStringLiteral("pnlLeftWidth"));
    settings.RightPaneWidth = ReadOptional(ini, kMain, QStringLiteral("pnlRightWidth"));
    // SaveSettings writes neither of these two keys.
    settings.MusicBrainzEndpoint = ini.ReadString(QStringLiteral("MusicBrainz"), QStringLiteral("Endpoint"));
    settings.MusicBrainzCertificate = ini.ReadString(QStringLiteral("MusicBrainz"), QStringLiteral("TrustedCertificate"));
    // Only W0 decides whether widths were stored at all; once it is there, each column is read on
    // its own, so a missing or bad W5 stays unset.
    settings.HasColumnWidths = ini.ValueExists(kCols, ColumnKey(0));
    if (settings.HasColumnWidths)
        for (int column = 0; column < kFileColumnCount; ++column)
            settings.ColumnWidths[column] = ReadOptional(ini, kCols, ColumnKey(column));
    return settings;
}

bool SaveSettings(const QString& fileName, const TSettings& settings, QString* error) {
    TIniFile ini;
    // Loading first is what lets keys this function does not write, such as the position saved
    // before the window was maximised, survive the save.
    ini.LoadFromFile(fileName);
    ini.WriteInteger(kMain, QStringLiteral("WindowState"), settings.WindowState);
    // In the maximised or minimised state the position keys are left untouched rather than
    // overwritten.
    if (settings.WindowState == wsNormal) {
        WriteOptional(ini, kMain, QStringLiteral("Left"), settings.Left);
        WriteOptional(ini, kMain, QStringLiteral("Top"), settings.Top);
        WriteOptional(ini, kMain, QStringLiteral("Width"), settings.Width);
        WriteOptional(ini, kMain, QStringLiteral("Height"), settings.Height);
    }
    ini.WriteString(kMain, QStringLiteral("Folder"), settings.Folder);
    for (int column = 0; column < kFileColumnCount; ++column)
        WriteOptional(ini, kCols, ColumnKey(column), settings.ColumnWidths[column]);
    WriteOptional(ini, kMain, QStringLiteral("pnlLeftWidth"), settings.LeftPaneWidth);
    WriteOptional(ini, kMain, QStringLiteral("pnlRightWidth"), settings.RightPaneWidth);
    return ini.SaveToFile(fileName, error);
}

}  // namespace corvane
