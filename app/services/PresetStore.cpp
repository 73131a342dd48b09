/*
 * Keeps named lists of tag actions in a JSON file. Load resets the store, reads the file, drops a
 * leading byte order mark and builds presets from the "presets" array. A missing file, an
 * unparsable one, or one with no named preset leads to the built-in defaults. An unreadable file
 * is first renamed aside, and the defaults are written only when that worked or when there was no
 * file. Save writes FileText through QSaveFile, and after Load FLastPresetName always names a
 * stored preset.
 */
#include "app/services/PresetStore.h"

#include <cerrno>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include "app/services/FailureText.h"
#include "app/services/JsonWriter.h"
#include "app/services/NativePath.h"
#include "app/services/TextRules.h"

namespace corvane {

namespace {

const QByteArray kByteOrderMark("\xEF\xBB\xBF");

// A missing or null member, or one that is no text, reads as empty.
QString Text(const QJsonObject& object, const char* key) { return object.value(QLatin1String(key)).toString(); }

// An absent or empty member stands for the title; other names go through ActionFieldFromName.
TTagField Field(const QJsonObject& object, const char* key) {
    const QString name = Text(object, key);
    return name.isEmpty() ? TTagField::Title : ActionFieldFromName(name);
}

// Missing members read as empty text, so an omitted search or replace is empty and an omitted
// target or source is the title.
TTagAction ReadAction(const QJsonValue& value) {
    TTagAction action;  // an element that is no object keeps its place as "Trim spaces" on the title
    if (!value.isObject()) return action;
    const QJsonObject object = value.toObject();
    action.Kind = ActionKindFromName(Text(object, "kind"));
    action.TargetField = Field(object, "target");
    action.SourceField = Field(object, "source");
    action.SearchText = Text(object, "search");
    action.ReplaceText = Text(object, "replace");
    return action;
}

// Elements that are not objects and presets without a name are dropped. A missing or non-array
// "presets" reads as an empty list, which Load treats like an unreadable file. Duplicate names are
// kept.
QList<TActionPreset> ReadPresets(const QJsonObject& root) {
    QList<TActionPreset> presets;
    for (const QJsonValue& element : root.value(QLatin1String("presets")).toArray()) {
        if (!element.isObject()) continue;
        const QJsonObject object = element.toObject();
        TActionPreset preset;
        preset.Name = Text(object, "name");
        if (preset.Name.isEmpty()) continue;
        for (const QJsonValue& action : object.value(QLatin1String("actions")).toArray())
            preset.Actions.append(ReadAction(action));
        presets.append(preset);
    }
    return presets;
}

TTagAction Action(TTagActionKind kind, TTagField target, const QString& search = QString(),
                  const QString& replace = QString()) {
    TTagAction action;
    action.Kind = kind;
    action.TargetField = target;
    action.SearchText = search;
    action.ReplaceText = replace;
    return action;
}

// A free name beside the file for keeping an unreadable one: ".unreadable",
// then ".unreadable.2" and on; an earlier kept file is never replaced.
bool KeepAside(const QString& fileName, QString& keptAs, QString& error) {
    // Attempt 1 tries the name plus ".unreadable", attempt 2 adds ".2", and so on up to attempt
    // 999. Only EEXIST moves on to the next name; any other error ends the search with its text.
    for (int attempt = 1; attempt < 1000; ++attempt) {
        keptAs = fileName + QStringLiteral(".unreadable");
        if (attempt > 1) keptAs += u'.' + QString::number(attempt);
        const int cause = RenameNoReplace(fileName, keptAs);
        if (cause == 0) return true;
        if (cause != EEXIST) {
            error = SystemErrorText(cause);
            break;
        }
    }
    // On failure keptAs is emptied, and when every name was taken the error is the text for
    // EEXIST.
    keptAs.clear();
    if (error.isEmpty()) error = SystemErrorText(EEXIST);
    return false;
}

}  // namespace

TActionPreset* TActionPresetStore::PresetByIndex(int index) {
    return index >= 0 && index < FPresets.size() ? &FPresets[index] : nullptr;
}

const TActionPreset* TActionPresetStore::PresetByIndex(int index) const {
    return index >= 0 && index < FPresets.size() ? &FPresets[index] : nullptr;
}

// Names are compared with SameTextAscii and the first match wins. The -1 for no match makes
// PresetByIndex and FindByName return null.
int TActionPresetStore::IndexOf(const QString& name) const {
    for (int i = 0; i < FPresets.size(); ++i)
        if (SameTextAscii(FPresets[i].Name, name)) return i;
    return -1;
}

TActionPreset* TActionPresetStore::FindByName(const QString& name) { return PresetByIndex(IndexOf(name)); }

void TActionPresetStore::AddPreset(TActionPreset preset) { FPresets.append(std::move(preset)); }

void TActionPresetStore::DeletePresetByIndex(int index) {
    if (index >= 0 && index < FPresets.size()) FPresets.removeAt(index);
}

void TActionPresetStore::CreateDefaultPresets() {
    FPresets.clear();
    TActionPreset clean{QStringLiteral("Quick Clean"), {}};
    // Quick Clean gets a trim and then a collapse of spaces for each field of ActionFields.
    for (TTagField field : ActionFields()) {
        clean.Actions.append(Action(takTrimSpaces, field));
        clean.Actions.append(Action(takCollapseSpaces, field));
    }
    FPresets.append(clean);
    FPresets.append({QStringLiteral("Title Case (Title/Artist/Album)"),
                     {Action(takTitleCase, TTagField::Title), Action(takTitleCase, TTagField::Artist),
                      Action(takTitleCase, TTagField::Album)}});
    FPresets.append({QStringLiteral("Scene Cleanup (_ . to space)"),
                     {Action(takReplaceText, TTagField::Title, QStringLiteral("_"), QStringLiteral(" ")),
                      Action(takReplaceText, TTagField::Title, QStringLiteral("."), QStringLiteral(" "))}});
    FLastPresetName = FPresets.first().Name;
}

void TActionPresetStore::Load() {
    // Everything from an earlier load is reset, so FKeptAside and FLoadError describe only this
    // load.
    FPresets.clear();
    FLastPresetName.clear();
    FKeptAside.clear();
    FLoadError.clear();
    if (!PathExists(FFileName)) {
        // With no file at all, the defaults are written without keeping anything aside.
        ReplaceByDefaults(false);
        return;
    }
    QFile file(FFileName);
    QJsonParseError parsed{};
    QJsonDocument document;
    if (file.open(QIODevice::ReadOnly)) {
        QByteArray bytes = file.readAll();
        if (bytes.startsWith(kByteOrderMark)) bytes.remove(0, kByteOrderMark.size());
        // A read error leaves the document null, and the object test below treats that like
        // unparsable text.
        if (file.error() == QFileDevice::NoError) document = QJsonDocument::fromJson(bytes, &parsed);
    }
    if (!document.isObject()) {
        ReplaceByDefaults(true);
        return;
    }
    const QJsonObject root = document.object();
    FPresets = ReadPresets(root);
    if (FPresets.isEmpty()) {
        ReplaceByDefaults(true);
        return;
    }
    FLastPresetName = Text(root, "lastPreset");
    // A remembered name that is empty or matches no loaded preset falls back to the first preset.
    if (FLastPresetName.isEmpty() || IndexOf(FLastPresetName) < 0) FLastPresetName = FPresets.first().Name;
}

void TActionPresetStore::ReplaceByDefaults(bool keepFile) {
    CreateDefaultPresets();
    // The defaults are only written where nothing would be lost.
    if (keepFile && !KeepAside(FFileName, FKeptAside, FLoadError)) {
        FLoadError = QStringLiteral("The presets file \"%1\" could not be read, nor kept aside (%2); it was left as it "
                                    "is and the default presets are used.")
                         .arg(DisplayPath(FFileName), FLoadError);
        return;
    }
    QString error;
    // After a successful keep aside FLoadError is still empty, so a failed write leaves only its
    // own message.
    if (!Save(&error))
        FLoadError = QStringLiteral("The default presets could not be written to \"%1\": %2")
                         .arg(DisplayPath(FFileName), error);
}

QByteArray TActionPresetStore::FileText() const {
    TJsonWriter json;
    // Every action is written with all five members, whichever of them its kind uses.
    json.BeginObject();
    json.Key(QStringLiteral("lastPreset"));
    json.String(FLastPresetName);
    json.Key(QStringLiteral("presets"));
    json.BeginArray();
    for (const TActionPreset& preset : FPresets) {
        json.BeginObject();
        json.Key(QStringLiteral("name"));
        json.String(preset.Name);
        json.Key(QStringLiteral("actions"));
        json.BeginArray();
        for (const TTagAction& action : preset.Actions) {
            json.BeginObject();
            json.Key(QStringLiteral("kind"));
            json.String(ActionKindName(action.Kind));
            json.Key(QStringLiteral("target"));
            json.String(ActionFieldName(action.TargetField));
            json.Key(QStringLiteral("source"));
            json.String(ActionFieldName(action.SourceField));
            json.Key(QStringLiteral("search"));
            json.String(action.SearchText);
            json.Key(QStringLiteral("replace"));
            json.String(action.ReplaceText);
            json.EndObject();
        }
        json.EndArray();
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    // The byte order mark comes first, and Load strips it again before parsing.
    return kByteOrderMark + json.Text();
}

bool TActionPresetStore::Save(QString* error) const {
    // Written beside the file and renamed over it: never half a file.
    QSaveFile file(FFileName);
    if (file.open(QIODevice::WriteOnly) && file.write(FileText()) >= 0 && file.commit()) return true;
    // The error is QSaveFile's own text for whichever of open, write or commit failed.
    if (error) *error = file.errorString();
    return false;
}

}  // namespace corvane
