// The quick-action presets and their file, QuickActionPresets.json in the
// settings folder: UTF-8 with a byte order mark, one compact JSON text
// (TJsonWriter), replaced atomically on every save. Reading is tolerant:
// missing members read as empty, unknown kinds and fields as "Trim spaces"
// and "Title". A file that cannot be read, or holds no usable preset, is kept
// aside under another name before the default presets replace it.
#pragma once

#include <QList>
#include <QString>

#include "app/services/TagActions.h"

namespace corvane {

struct TActionPreset {
    QString Name;  // not empty; unique among presets, ignoring the case of a to z
    QList<TTagAction> Actions;
};

class TActionPresetStore {
public:
    explicit TActionPresetStore(const QString& fileName) : FFileName(fileName) {}

    const QString& FileName() const { return FFileName; }
    // Reads the file, falling back to the defaults as described above.
    void Load();
    // Writes every preset and the default name, replacing the file.
    bool Save(QString* error = nullptr) const;

    int PresetCount() const { return static_cast<int>(FPresets.size()); }
    TActionPreset* PresetByIndex(int index);
    const TActionPreset* PresetByIndex(int index) const;
    // The first preset of that name, ignoring the case of a to z; null when none.
    TActionPreset* FindByName(const QString& name);
    int IndexOf(const QString& name) const;  // -1 when none
    void AddPreset(TActionPreset preset);
    void DeletePresetByIndex(int index);  // an index out of range is ignored
    // Replaces every preset by the three defaults; the first is the default.
    void CreateDefaultPresets();

    // The default preset (run by a click on the tool button).
    const QString& LastPresetName() const { return FLastPresetName; }
    void SetLastPresetName(const QString& name) { FLastPresetName = name; }

    // After Load: where an unreadable file was kept, and what went wrong
    // while replacing it (both empty when nothing did).
    const QString& KeptAside() const { return FKeptAside; }
    const QString& LoadError() const { return FLoadError; }

    // The file's content for these presets (with the byte order mark).
    QByteArray FileText() const;

private:
    void ReplaceByDefaults(bool keepFile);

    QString FFileName;
    QList<TActionPreset> FPresets;
    QString FLastPresetName;
    QString FKeptAside;
    QString FLoadError;
};

}  // namespace corvane
