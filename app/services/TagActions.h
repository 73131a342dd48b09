// Quick actions: small text operations on one field of a record (trim,
// collapse white space, change case, replace text, copy another field), run
// in order as a preset. The names and captions are those of the presets file
// and of the editors.
#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "app/services/AudioTag.h"

namespace corvane {

enum TTagActionKind : quint8 {
    takTrimSpaces, takUpperCase, takLowerCase, takTitleCase, takReplaceText, takCopyField, takCollapseSpaces
};

// An action reads and writes one of the seven fields of the action table
// (Title, Artist, Album, Year, Track, Genre, Comment); any other field is
// outside it: it reads as empty and is never written.
struct TTagAction {
    TTagActionKind Kind = takTrimSpaces;
    TTagField TargetField = TTagField::Title;
    TTagField SourceField = TTagField::Title;  // "Copy field" only
    QString SearchText;                        // "Replace text" only
    QString ReplaceText;

    bool operator==(const TTagAction&) const = default;
};

// The kinds in the order the editor offers them, and the seven fields.
const QList<TTagActionKind>& EditorActionKinds();
const QList<TTagField>& ActionFields();
bool IsActionField(TTagField field);

// "TrimSpaces" ... in the file, "Trim spaces" ... in the editor.
QString ActionKindName(TTagActionKind kind);
QString ActionKindCaption(TTagActionKind kind);
// "Title" ... (the same in the file and in the editor).
QString ActionFieldName(TTagField field);
// From the file: trimmed, compared without regard to the case of A to Z.
// Unknown names read as "Trim spaces" and "Title".
TTagActionKind ActionKindFromName(const QString& name);
TTagField ActionFieldFromName(const QString& name);

// One line of the actions list: "Replace text -> Title (\"_\" => \" \")".
QString ActionCaption(const TTagAction& action);

QString GetFieldValue(const TAudioTag& tag, TTagField field);
void SetFieldValue(TAudioTag& tag, TTagField field, const QString& value);
// Runs the actions in order on the record's values (nothing is marked).
void ApplyActions(TAudioTag& tag, const QList<TTagAction>& actions);
// The actions' result as the user's edits: the fields whose values changed are
// marked for the next save. Returns whether any did.
bool ApplyActionsAsEdits(TAudioTag& tag, const QList<TTagAction>& actions);

// Each word (letters and decimal digits) starts upper-case and goes on
// lower-case, with the full Unicode case mapping: "it's o'NEIL-jones" gives
// "It'S O'Neil-Jones".
QString TitleCaseText(const QString& text);
// Every character up to U+0020 becomes a space, runs of spaces one, ends trimmed.
QString CollapseSpacesText(const QString& text);

}  // namespace corvane
