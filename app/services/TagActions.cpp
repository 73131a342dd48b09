/*
 * Maps quick-action kinds and fields to their file names and captions through two constant tables,
 * and runs actions on a record. ApplyActions reads each target or source field through
 * GetFieldValue, transforms the text and writes it back through SetFieldValue; both of these
 * ignore fields outside the table. ApplyActionsAsEdits runs the actions on a copy and hands every
 * action field's result to SetEditedField. The title-case and space-collapsing helpers work
 * directly on QString.
 */
#include "app/services/TagActions.h"

#include "app/services/TextRules.h"

namespace corvane {

namespace {

struct TKindInfo {
    TTagActionKind Kind;
    const char* Name;
    const char* Caption;
};

// In the order of their numbers.
constexpr TKindInfo kKinds[] = {
    {takTrimSpaces, "TrimSpaces", "Trim spaces"},     {takUpperCase, "UpperCase", "Upper case"},
    {takLowerCase, "LowerCase", "Lower case"},        {takTitleCase, "TitleCase", "Title case"},
    {takReplaceText, "ReplaceText", "Replace text"},  {takCopyField, "CopyField", "Copy field"},
    {takCollapseSpaces, "CollapseSpaces", "Collapse spaces"},
};

// Returns null for a kind number outside the table; ApplyActions then skips the action, and the
// name and caption functions return an empty string.
const TKindInfo* KindInfo(TTagActionKind kind) {
    for (const TKindInfo& info : kKinds)
        if (info.Kind == kind) return &info;
    return nullptr;
}

// The fields an action may use, in the order of their numbers in the file's
// field table (0 Title ... 6 Comment).
struct TFieldName {
    TTagField Field;
    const char* Name;
};

constexpr TFieldName kFieldNames[] = {
    {TTagField::Title, "Title"}, {TTagField::Artist, "Artist"}, {TTagField::Album, "Album"},
    {TTagField::Year, "Year"},   {TTagField::Track, "Track"},   {TTagField::Genre, "Genre"},
    {TTagField::Comment, "Comment"},
};

const char* FieldName(TTagField field) {
    for (const TFieldName& entry : kFieldNames)
        if (entry.Field == field) return entry.Name;
    return nullptr;
}

// Letters of every category and decimal digits count; apostrophes, hyphens and other characters
// end a word, which is why "it's" becomes "It'S".
bool IsWordCharacter(char32_t c) {
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
        return true;
    default:
        return false;
    }
}

QString ChangeAsciiCase(const QString& text, bool upper) { return upper ? AsciiUpperCase(text) : AsciiLowerCase(text); }

QString Transformed(const TTagAction& action, const QString& value) {
    switch (action.Kind) {
    case takTrimSpaces: return TrimControl(value);
    case takUpperCase: return ChangeAsciiCase(value, true);
    case takLowerCase: return ChangeAsciiCase(value, false);
    case takTitleCase: return TitleCaseText(value);
    case takReplaceText:
        return action.SearchText.isEmpty() ? value : QString(value).replace(action.SearchText, action.ReplaceText);
    case takCollapseSpaces: return CollapseSpacesText(value);
    // Copy field is no transformation of the target; ApplyActions handles it before it would ever
    // reach this switch.
    case takCopyField: break;
    }
    return value;
}

}  // namespace

const QList<TTagActionKind>& EditorActionKinds() {
    static const QList<TTagActionKind> kOrder = {takTrimSpaces, takCollapseSpaces, takUpperCase, takLowerCase,
                                                 takTitleCase,  takReplaceText,    takCopyField};
    return kOrder;
}

const QList<TTagField>& ActionFields() {
    static const QList<TTagField> kFields = [] {
        QList<TTagField> fields;
        for (const TFieldName& entry : kFieldNames) fields.append(entry.Field);
        return fields;
    }();
    return kFields;
}

bool IsActionField(TTagField field) { return FieldName(field) != nullptr; }

QString ActionKindName(TTagActionKind kind) {
    const TKindInfo* info = KindInfo(kind);
    return info ? QString::fromLatin1(info->Name) : QString();
}

QString ActionKindCaption(TTagActionKind kind) {
    const TKindInfo* info = KindInfo(kind);
    return info ? QString::fromLatin1(info->Caption) : QString();
}

QString ActionFieldName(TTagField field) {
    const char* name = FieldName(field);
    return name ? QString::fromLatin1(name) : QString();
}

TTagActionKind ActionKindFromName(const QString& name) {
    // Both sides are lower-cased in ASCII, so " titlecase " finds "TitleCase", while an unknown
    // name such as "Reverse" falls through to takTrimSpaces.
    const QString wanted = AsciiLowerCase(name.trimmed());
    for (const TKindInfo& info : kKinds)
        if (AsciiLowerCase(QString::fromLatin1(info.Name)) == wanted) return info.Kind;
    return takTrimSpaces;
}

TTagField ActionFieldFromName(const QString& name) {
    const QString wanted = AsciiLowerCase(name.trimmed());
    for (TTagField field : ActionFields())
        if (AsciiLowerCase(ActionFieldName(field)) == wanted) return field;
    return TTagField::Title;
}

QString ActionCaption(const TTagAction& action) {
    QString caption = ActionKindCaption(action.Kind) + QStringLiteral(" -> ") + ActionFieldName(action.TargetField);
    // A copy action reads "Copy field -> Artist (from Title)"; every other kind except Replace
    // text ends after the field name.
    if (action.Kind == takCopyField)
        caption += QStringLiteral(" (from ") + ActionFieldName(action.SourceField) + u')';
    else if (action.Kind == takReplaceText)
        caption += QStringLiteral(" (\"") + action.SearchText + QStringLiteral("\" => \"") + action.ReplaceText +
                   QStringLiteral("\")");
    return caption;
}

QString GetFieldValue(const TAudioTag& tag, TTagField field) {
    return IsActionField(field) ? tag.Field(field) : QString();
}

void SetFieldValue(TAudioTag& tag, TTagField field, const QString& value) {
    if (IsActionField(field)) tag.Field(field) = value;
}

// Each action sees the results of the ones before it, so copying Title into Artist and then
// upper-casing Artist upper-cases the copied text.
void ApplyActions(TAudioTag& tag, const QList<TTagAction>& actions) {
    for (const TTagAction& action : actions) {
        if (KindInfo(action.Kind) == nullptr) continue;
        if (action.Kind == takCopyField) SetFieldValue(tag, action.TargetField, GetFieldValue(tag, action.SourceField));
        else SetFieldValue(tag, action.TargetField, Transformed(action, GetFieldValue(tag, action.TargetField)));
    }
}

bool ApplyActionsAsEdits(TAudioTag& tag, const QList<TTagAction>& actions) {
    TAudioTag result = tag;
    ApplyActions(result, actions);
    bool changed = false;
    // Every action field is passed, not only the changed ones; the result is true as soon as any
    // SetEditedField call reports true.
    for (TTagField field : ActionFields()) changed |= SetEditedField(tag, field, result.Field(field));
    return changed;
}

QString TitleCaseText(const QString& text) {
    QString result;
    result.reserve(text.size());
    bool inWord = false;
    for (qsizetype i = 0; i < text.size();) {
        // One code point: a surrogate pair is one letter.
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        const QString unit = text.mid(i, length);
        const char32_t c = length == 2 ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
        if (IsWordCharacter(c)) {
            // The case mapping can change the length (for example one letter becoming two), so the
            // reserve is only a hint.
            result += inWord ? unit.toLower() : unit.toUpper();
            inWord = true;
        } else {
            result += unit;
            inWord = false;
        }
        i += length;
    }
    return result;
}

QString CollapseSpacesText(const QString& text) {
    QString result;
    result.reserve(text.size());
    for (QChar c : text) {
        // Tabs, line breaks and other controls become spaces, and a space is dropped at the start
        // or after another space: "\tA  b\n" gives "A b" after the final chop.
        const QChar shown = c.unicode() <= 0x20 ? QChar(u' ') : c;
        if (shown == u' ' && (result.isEmpty() || result.back() == u' ')) continue;
        result += shown;
    }
    // The loop never adds two spaces in a row, so at most one trailing space remains and one chop
    // removes it.
    if (!result.isEmpty() && result.back() == u' ') result.chop(1);
    return result;
}

}  // namespace corvane
