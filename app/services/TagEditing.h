// What the field editors show for a selection, and how their texts and the
// cover box are applied to the selected records.
#pragma once

#include <array>
#include <optional>

#include <QByteArray>
#include <QList>
#include <QStringList>

#include "app/services/AudioTag.h"

namespace corvane {

// Shown where the selected records differ; applying it leaves the field alone.
inline const QString kKeepText = QStringLiteral("<keep>");

struct TFieldView {
    QString Text;         // the shared value or "<keep>"
    QStringList Choices;  // the distinct non-empty values (not for memos)
};

enum class TSelectionKind { None, Single, Multiple };

struct TEditorView {
    TSelectionKind Kind = TSelectionKind::None;
    std::array<TFieldView, kTagFieldCount> Fields;
    QByteArray CoverData;  // single selection only: the picture to show
    QString CoverMime;
    QString CurrentFile;   // the single file shown, empty otherwise
};

// The editors for these records (in selection order). One record shows its
// values; several show a value where all agree (ignoring the case of a to z)
// and "<keep>" where they differ.
TEditorView ViewOfRecords(const QList<TAudioTag>& records);

using TEditorValues = std::array<QString, kTagFieldCount>;  // indexed by TTagField

// The cover box since the selection was shown: untouched, or a picture the
// user loaded, or cleared by the user.
struct TCoverEdit {
    enum TKind { Unchanged, Replaced, Cleared };
    TKind Kind = Unchanged;
    QByteArray Data;  // Replaced: the file's bytes as they are
    QString Mime;     // Replaced: the picture's true type
};

// Reads a picture file for the cover box: its bytes unchanged and its MIME type
// from its content (JPEG, PNG, BMP or GIF; anything else is refused).
bool ReadCoverFile(const QString& fileName, TCoverEdit& cover, QString& error);

// Applies the editors and the cover box to one record; marks changed fields.
// Returns true when the record now holds edits to save.
bool ApplyEditorValues(TAudioTag& tag, const TEditorValues& values, const TCoverEdit& cover);

// A value the user typed that a tag cannot hold as such.
struct TFieldProblem {
    TTagField Field;
    QString Message;  // for the user: what is wrong and what is expected
};

// Checks the numeric fields the user changed (those that differ from what the
// editors showed and are not "<keep>"): a Year is four digits, a Track or Disk
// "n" or "n/m", a BPM a whole number; empty is allowed (it removes the value).
std::optional<TFieldProblem> CheckEditorValues(const TEditorValues& values, const TEditorValues& shown);
// The same check for one typed value: what is wrong with it, empty when it is
// fine (or the field is no number).
QString NumericProblem(TTagField field, const QString& text);

}  // namespace corvane
