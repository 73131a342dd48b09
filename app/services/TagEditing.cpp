/*
 * Builds the editor's view of a selection of records, reads a cover picture file, writes the
 * editor's values into a record as pending edits, and checks the numeric fields. The view shows a
 * field's text only when every record agrees and kKeepText otherwise; ApplyEditorValues skips
 * kKeepText, so such fields stay as each record has them. CheckEditorValues tests only the fields
 * whose text differs from what the view showed.
 */
#include "app/services/TagEditing.h"

#include <algorithm>

#include <QFile>

#include "app/services/TextRules.h"
#include "tags/core/TagItem.h"

namespace corvane {

TEditorView ViewOfRecords(const QList<TAudioTag>& records) {
    TEditorView view;
    // An empty selection gives the default view with no fields filled.
    if (records.isEmpty()) return view;
    view.Kind = records.size() == 1 ? TSelectionKind::Single : TSelectionKind::Multiple;
    for (TTagField field : kTagFields) {
        TFieldView& shown = view.Fields[static_cast<int>(field)];
        const QString& first = records.first().Field(field);
        bool allSame = true;
        for (const TAudioTag& tag : records) {
            const QString& value = tag.Field(field);
            if (!SameTextAscii(value, first)) allSame = false;
            // Choices collect each distinct non-empty value once, ignoring case and keeping the
            // first spelling: "Rock", "rock", "Pop" lists "Rock" and "Pop"; multi-line fields get
            // no choices.
            if (TagFieldInfo(field).MultiLine || value.isEmpty()) continue;
            bool listed = false;
            for (const QString& choice : shown.Choices)
                if (choice.compare(value, Qt::CaseInsensitive) == 0) listed = true;
            if (!listed) shown.Choices.append(value);
        }
        shown.Text = allSame ? first : kKeepText;
    }
    if (view.Kind == TSelectionKind::Single) {
        // A cover loaded by the user and not saved yet; otherwise the window
        // reads the file's own (the cache holds no picture bytes).
        view.CoverData = records.first().CoverData;
        view.CoverMime = records.first().CoverMime;
        view.CurrentFile = records.first().FileName;
    }
    return view;
}

bool ReadCoverFile(const QString& fileName, TCoverEdit& cover, QString& error) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    const QByteArray data = file.readAll();
    if (data.isEmpty()) {
        // An empty read means either a read error or a file of zero bytes, and the message tells
        // these two apart.
        error = file.error() != QFileDevice::NoError ? file.errorString() : QStringLiteral("The picture file is empty.");
        return false;
    }
    // The content decides, as it does for whoever reads the tag later: a
    // BMP stays "image/bmp" and a file that is no picture is refused.
    const QString mime = QString::fromStdU16String(velmora::MIMETypeFromSignature(
        reinterpret_cast<const uint8_t*>(data.constData()), static_cast<size_t>(data.size())));
    static const QString kShown[] = {QStringLiteral("image/jpeg"), QStringLiteral("image/png"),
                                     QStringLiteral("image/bmp"), QStringLiteral("image/gif")};
    // Any other detected type, including an unrecognised signature, is refused and the cover is
    // left unchanged.
    if (std::find(std::begin(kShown), std::end(kShown), mime) == std::end(kShown)) {
        error = QStringLiteral("Not a JPEG, PNG, BMP or GIF picture.");
        return false;
    }
    cover.Kind = TCoverEdit::Replaced;
    cover.Data = data;
    cover.Mime = mime;
    return true;
}

bool ApplyEditorValues(TAudioTag& tag, const TEditorValues& values, const TCoverEdit& cover) {
    for (TTagField field : kTagFields) {
        const QString& text = values[static_cast<int>(field)];
        if (text == kKeepText) continue;
        // Only a real change counts: a record that could not be read shows
        // empty editors, and those must not empty the file's fields.
        // Numbers are stored without the blanks around them.
        const bool numeric = field == TTagField::Year || field == TTagField::Track || field == TTagField::Disc ||
                             field == TTagField::BPM;
        // Year, track, disc and BPM are trimmed before storing; every other field is passed
        // exactly as typed.
        SetEditedField(tag, field, numeric ? TrimControl(text) : text);
    }
    if (cover.Kind == TCoverEdit::Replaced) {
        tag.CoverData = cover.Data;
        tag.CoverMime = cover.Mime;
        tag.CoverChanged = true;
    } else if (cover.Kind == TCoverEdit::Cleared) {
        tag.CoverData.clear();
        tag.CoverMime.clear();
        tag.CoverChanged = true;
    }
    // The result reflects every pending edit on the record, including ones made before this call.
    return tag.HasPendingEdits();
}

namespace {

bool AllDigits(const QString& text) {
    if (text.isEmpty()) return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// "n" or "n/m".
bool NumberWithTotal(const QString& text) {
    // "3/" fails because the part after the slash is empty, and "3/12/1" fails because its right
    // side "12/1" holds a slash.
    const qsizetype slash = text.indexOf(u'/');
    if (slash < 0) return AllDigits(text);
    return AllDigits(text.left(slash)) && AllDigits(text.mid(slash + 1));
}

struct TNumericRule {
    TTagField Field;
    bool (*Valid)(const QString& text);
    const char* Message;
};

// The year needs exactly four ASCII digits, so "99" and " 1999" before trimming behave
// differently: only the trimmed "1999" passes.
const TNumericRule kNumericRules[] = {
    {TTagField::Year, [](const QString& t) { return t.size() == 4 && AllDigits(t); },
     "The year must be a four-digit year, such as 1999."},
    {TTagField::Track, NumberWithTotal,
     "The track must be a number, or a number and the total, such as 3 or 3/12."},
    {TTagField::Disc, NumberWithTotal,
     "The disk must be a number, or a number and the total, such as 1 or 1/2."},
    {TTagField::BPM, AllDigits, "The BPM must be a whole number, such as 120."},
};

}  // namespace

QString NumericProblem(TTagField field, const QString& text) {
    for (const TNumericRule& rule : kNumericRules) {
        // kKeepText is never checked, and a value that is empty after trimming passes, since it
        // clears the field.
        if (rule.Field != field || text == kKeepText) continue;
        const QString value = TrimControl(text);
        if (!value.isEmpty() && !rule.Valid(value)) return QString::fromLatin1(rule.Message);
    }
    return QString();
}

std::optional<TFieldProblem> CheckEditorValues(const TEditorValues& values, const TEditorValues& shown) {
    for (const TNumericRule& rule : kNumericRules) {
        const int index = static_cast<int>(rule.Field);
        // An unchanged value is not checked, so a bad value already in the files does not block
        // saving other edits; the first problem in table order (Year, Track, Disc, BPM) is the one
        // returned.
        if (values[index] == shown[index]) continue;
        if (const QString problem = NumericProblem(rule.Field, values[index]); !problem.isEmpty())
            return TFieldProblem{rule.Field, problem};
    }
    return std::nullopt;
}

}  // namespace corvane
