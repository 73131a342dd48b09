// The sixteen field editors: editable drop-downs and two memos, named after
// their fields (edtTitle ... memLyrics). They show an editor view of the
// selection and hand back their texts; changes made by the user (not by
// ShowView) are signalled.
#pragma once

#include <array>

#include <QWidget>

#include "app/services/TagEditing.h"

class QComboBox;
class QPlainTextEdit;

namespace corvane {

class TTagEditors : public QWidget {
    Q_OBJECT

public:
    explicit TTagEditors(QWidget* parent = nullptr);

    void ShowView(const TEditorView& view);
    TEditorValues Values() const;
    QWidget* Editor(TTagField field) const { return FEditors[static_cast<int>(field)]; }

signals:
    void EditedByUser();

private:
    void Changed();
    void MarkProblems();

    std::array<QWidget*, kTagFieldCount> FEditors{};
    // The memos' texts as shown: a memo keeps line breaks as "\n" only, so an
    // untouched memo hands back the record's own text ("\r\n" included).
    std::array<QString, kTagFieldCount> FShownText;
    bool FUpdatingControls = false;
};

}  // namespace corvane
