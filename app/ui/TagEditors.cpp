/*
 * Builds one editor per tag field, a plain-text memo for multi-line fields and an editable
 * drop-down otherwise, then lays them out with each caption above its editor. ShowView fills every
 * editor from a view while holding back the change signal, and remembers each field's text as
 * given. Values reads the editors back, returning the remembered text for an untouched memo. Typed
 * numbers in the numeric fields are checked by NumericProblem whenever they differ from what was
 * shown.
 */
#include "app/ui/TagEditors.h"

#include <optional>

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace corvane {

namespace {

// The window's layout: rows of one or two fields, top to bottom.
struct TEditorRow {
    TTagField First;
    std::optional<TTagField> Second;
};
// Each entry takes two grid rows, caption then editor; an entry with no second field spans both
// columns.
const TEditorRow kLayout[] = {
    {TTagField::Title, {}},         {TTagField::Artist, {}},     {TTagField::Album, {}},
    {TTagField::AlbumArtist, {}},   {TTagField::Year, TTagField::Track},
    {TTagField::Genre, {}},         {TTagField::Disc, TTagField::BPM},
    {TTagField::Composer, {}},      {TTagField::OrigArtist, {}}, {TTagField::Copyright, {}},
    {TTagField::URL, {}},           {TTagField::EncodedBy, {}},  {TTagField::Comment, {}},
    {TTagField::Lyrics, {}},
};

// Null for a memo, which is how the methods below tell the two kinds of editor apart.
QComboBox* DropDown(QWidget* editor) { return qobject_cast<QComboBox*>(editor); }

// For example "a\r\nb\rc" becomes "a\nb\nc"; "\r\n" is replaced first so it yields one break, not
// two.
QString UnixLineBreaks(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

}  // namespace

TTagEditors::TTagEditors(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pnlEditors"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 6, 8, 6);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(1);

    // Editors are all made before the layout pass, so the captions below can take them as buddies
    // through Editor(field).
    for (TTagField field : kTagFields) {
        const TTagFieldInfo& info = TagFieldInfo(field);
        QWidget* editor;
        if (info.MultiLine) {
            auto* memo = new QPlainTextEdit(this);
            memo->setTabChangesFocus(true);
            memo->setMinimumHeight(56);
            connect(memo, &QPlainTextEdit::textChanged, this, &TTagEditors::Changed);
            editor = memo;
        } else {
            auto* combo = new QComboBox(this);
            combo->setEditable(true);
            // Text the user types is never added to the list of choices.
            combo->setInsertPolicy(QComboBox::NoInsert);
            combo->setMinimumContentsLength(4);
            combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            connect(combo, &QComboBox::editTextChanged, this, &TTagEditors::Changed);
            editor = combo;
        }
        editor->setObjectName(QString::fromLatin1(info.EditorName));
        FEditors[static_cast<int>(field)] = editor;
    }

    int row = 0;
    for (const TEditorRow& line : kLayout) {
        // For the fifth entry (Year, Track) row is 8: both captions go in grid row 8, both editors
        // in row 9, Year in column 0 and Track in column 1.
        const auto place = [&](TTagField field, int column, int span) {
            auto* label = new QLabel(QString::fromLatin1(TagFieldInfo(field).Caption), this);
            label->setBuddy(Editor(field));
            grid->addWidget(label, row, column, 1, span);
            grid->addWidget(Editor(field), row + 1, column, 1, span);
            // Extra height goes to the memo rows, not the one-line rows.
            if (TagFieldInfo(field).MultiLine) grid->setRowStretch(row + 1, 1);
        };
        if (line.Second) {
            place(line.First, 0, 1);
            place(*line.Second, 1, 1);
        } else {
            place(line.First, 0, 2);
        }
        grid->setRowMinimumHeight(row, 0);
        row += 2;
    }
}

void TTagEditors::ShowView(const TEditorView& view) {
    // Clearing and refilling the editors fires their change signals; the flag keeps Changed from
    // treating them as user edits.
    FUpdatingControls = true;
    for (TTagField field : kTagFields) {
        const TFieldView& shown = view.Fields[static_cast<int>(field)];
        if (QComboBox* combo = DropDown(Editor(field))) {
            combo->clear();
            combo->addItems(shown.Choices);
            combo->setEditText(shown.Text);
        } else {
            static_cast<QPlainTextEdit*>(Editor(field))->setPlainText(shown.Text);
        }
        // The view's own text, kept before a memo turns its line breaks into "\n".
        FShownText[static_cast<int>(field)] = shown.Text;
    }
    FUpdatingControls = false;
    // Every numeric field now matches its shown text, so this clears any earlier marks.
    MarkProblems();
}

TEditorValues TTagEditors::Values() const {
    TEditorValues values;
    for (TTagField field : kTagFields) {
        QWidget* editor = Editor(field);
        QString& value = values[static_cast<int>(field)];
        if (QComboBox* combo = DropDown(editor)) {
            value = combo->currentText();
            continue;
        }
        value = static_cast<QPlainTextEdit*>(editor)->toPlainText();
        const QString& shown = FShownText[static_cast<int>(field)];
        // If the record held "x\r\ny" and the memo shows "x\ny" unchanged, the record's "x\r\ny"
        // is handed back, so an untouched memo is not seen as edited.
        if (value == UnixLineBreaks(shown)) value = shown;
    }
    return values;
}

// A number the user typed that a tag cannot hold is marked at once; saving
// refuses it with the same words.
void TTagEditors::MarkProblems() {
    for (TTagField field : {TTagField::Year, TTagField::Track, TTagField::Disc, TTagField::BPM}) {
        auto* combo = DropDown(Editor(field));
        const QString text = combo->currentText();
        // Text still equal to what was shown is never marked, even if NumericProblem would object
        // to it.
        const QString problem = text == FShownText[static_cast<int>(field)] ? QString() : NumericProblem(field, text);
        combo->setToolTip(problem);
        combo->setStyleSheet(problem.isEmpty() ? QString() : QStringLiteral("QComboBox { border: 1px solid #dc2626; }"));
    }
}

void TTagEditors::Changed() {
    if (FUpdatingControls) return;
    MarkProblems();
    emit EditedByUser();
}

}  // namespace corvane
