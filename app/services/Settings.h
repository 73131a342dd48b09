// The window's settings in set.ini: its state and position, the last folder,
// the list's column widths and the side panes' widths. Kept in the folder
// "Corvane" of the user's configuration folder (XDG), beside the presets.
#pragma once

#include <array>
#include <optional>

#include <QString>

#include "app/services/FileListModel.h"

namespace corvane {

enum TWindowState { wsNormal = 0, wsMinimized = 1, wsMaximized = 2 };

struct TSettings {
    int WindowState = wsNormal;  // as stored; a stored wsMinimized is not applied
    std::optional<int> Left, Top, Width, Height;
    QString Folder;
    // False when set.ini has no "Cols"/"W0": the first run then opens
    // maximised and computes the widths from the list's width.
    bool HasColumnWidths = false;
    std::array<std::optional<int>, kFileColumnCount> ColumnWidths;
    std::optional<int> LeftPaneWidth, RightPaneWidth;
    // [MusicBrainz] Endpoint and TrustedCertificate: the web service's address
    // (https) and a certificate file trusted besides the system's, for a
    // service of one's own. Read only: the program never writes them.
    QString MusicBrainzEndpoint;
    QString MusicBrainzCertificate;

    bool OpensMaximized() const { return WindowState == wsMaximized || !HasColumnWidths; }
    // The stored position applies to a window that opens in the normal state.
    bool RestoresPosition() const { return WindowState != wsMaximized; }
};

QString SettingsFolder();
// Creates the settings folder when it is missing; false when that fails.
bool EnsureSettingsFolder();
QString SettingsFileName();  // set.ini in the settings folder
// The presets file beside a settings file.
QString PresetsFileName(const QString& settingsFileName);

// Missing keys stay unset (the window keeps its current value).
TSettings LoadSettings(const QString& fileName);
// Writes the keys in their fixed order over the existing file, so keys the
// program does not write (other programs', or the position while maximised)
// are kept. The position is written only in the normal state.
bool SaveSettings(const QString& fileName, const TSettings& settings, QString* error = nullptr);

}  // namespace corvane
