/*
 * Handles the stored bytes of one INFO field. Text goes through the WAV text codec and ends with
 * one zero byte. A list becomes name and value lines, each ended by CR LF, and GetList splits
 * those lines back into "name=value" entries. Index finds the frame's slot in its parent's Frames
 * by comparing pointers, so a frame without a parent, or not in that list, gives -1.
 */
#include <algorithm>

#include "tags/wav/WAVTag.h"
#include "tags/wav/WAVText.h"

namespace velmora {

int TWAVTagFrame::Index() const {
    if (Parent == nullptr) return -1;
    for (size_t i = 0; i < Parent->Frames.size(); ++i)
        if (Parent->Frames[i].get() == this) return static_cast<int>(i);
    return -1;
}

std::u16string TWAVTagFrame::GetText() const {
    if (Format != ffText) return {};
    return DecodeWAVText(Value.data(), Value.size());
}

void TWAVTagFrame::SetText(const std::u16string& text) {
    // The value is not rewritten when the stored bytes already decode to this text, so bytes read
    // in another encoding, or bytes after the first zero, are kept. The empty check still clears a
    // lone zero byte when the text is empty, since GetText also reads that as empty.
    if (Format == ffText && GetText() == text && (text.empty() == Value.empty())) return;
    Format = ffText;
    Value.clear();
    if (text.empty()) return;
    Value = EncodeWAVText(text);
    Value.push_back(0);
}

void TWAVTagFrame::SetList(const TStringList& list) {
    Format = ffText;
    Value.clear();
    for (const std::u16string& entry : list) {
        const size_t equals = entry.find(u'=');
        const std::u16string name = equals == std::u16string::npos ? entry : entry.substr(0, equals);
        const std::u16string value = equals == std::u16string::npos ? std::u16string() : entry.substr(equals + 1);
        // Each entry gives two lines. An entry without '=' uses its whole text as the name and an
        // empty value line, so "Genre" becomes Genre, CR LF, CR LF.
        for (const std::u16string* part : {&name, &value}) {
            std::vector<uint8_t> bytes = EncodeWAVText(*part);
            Value.insert(Value.end(), bytes.begin(), bytes.end());
            Value.push_back('\r');
            Value.push_back('\n');
        }
    }
    Value.push_back(0);
}

void TWAVTagFrame::GetList(TStringList& list) const {
    list.clear();
    if (Format != ffText) return;
    const std::u16string text = GetText();
    TStringList lines;
    size_t from = 0;
    while (true) {
        const size_t end = text.find(u"\r\n", from);
        if (end == std::u16string::npos) break;
        lines.push_back(text.substr(from, end - from));
        from = end + 2;
    }
    // Lines pair up as name and value. An odd last line and any text after the last CR LF are
    // dropped, so "a\r\nb\r\nc\r\n" gives only "a=b".
    for (size_t i = 0; i + 1 < lines.size(); i += 2) list.push_back(lines[i] + u"=" + lines[i + 1]);
}

void TWAVTagFrame::Clear() {
    Format = ffUnknown;
    Value.clear();
}

// Parent and AlreadyParsed are not copied, so the target stays attached to its own tag.
void TWAVTagFrame::Assign(const TWAVTagFrame& source) {
    Name = source.Name;
    Format = source.Format;
    Value = source.Value;
}

}  // namespace velmora
