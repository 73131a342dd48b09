/*
 * Turns frame data into a TFrameFields and back by walking a layout of field kinds in order.
 * ReadFrameFields appends each text-like field to Texts and each number to Numbers, and keeps the
 * trailing bytes as a view in Rest. WriteFrameFields consumes Texts and Numbers with two cursors
 * in that same order, so one layout serves both directions. When the data ends inside a field, the
 * byte reader throws ETruncated; this becomes false, and the fields read before it are kept.
 */
#include "tags/id3v2/accessors/FrameFields.h"

#include <optional>

#include "tags/core/ByteReader.h"

namespace velmora {

namespace {

// The bytes up to a zero byte (skipped) or the end of the data.
std::pair<const uint8_t*, size_t> ZeroTerminated(TByteReader& reader) {
    // Counts bytes up to the first zero, which the loop consumes, so the reader ends past the
    // terminator. A copy then seeks back to take the counted bytes. For the bytes a, b, 0, c the
    // length is 2 and the reader is left at c. Without a zero, the rest of the data is the field.
    const size_t start = reader.Position();
    size_t length = 0;
    while (!reader.AtEnd() && reader.U8() != 0) ++length;
    TByteReader field = reader;
    field.Seek(start);
    return {field.Take(length), length};
}

// Fixed-width characters; zero bytes are padding and left out.
std::u16string FixedChars(TByteReader& reader, size_t count) {
    // Each byte becomes one UTF-16 unit as a Latin-1 code, and a zero is dropped wherever it
    // stands, not only at the end.
    std::u16string text;
    for (const uint8_t* at = reader.Take(count); count > 0; --count, ++at)
        if (*at != 0) text.push_back(*at);
    return text;
}

// Writes exactly count bytes, one low byte per character. Longer text is cut and shorter text is
// padded, so "en" with a count of 3 gives e, n, 0.
void PutFixedChars(std::vector<uint8_t>& out, const std::u16string& text, size_t count) {
    for (size_t i = 0; i < count; ++i) out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

void PutZeroTerminated(std::vector<uint8_t>& out, const std::string& bytes) {
    PutChars(out, bytes);
    out.push_back(0);
}

}  // namespace

bool ReadFrameFields(const std::vector<uint8_t>& data, TFrameLayout layout, TFrameFields& fields, bool nativeText) {
    fields = TFrameFields();
    TByteReader reader(data);
    // One text reader for the whole frame: UTF-16 fields without a byte order
    // mark keep the order of the field before them.
    std::optional<TID3v2TextReader> text;
    // Layouts without an Encoding field, such as UFID's, read their text as Latin-1.
    text.emplace(reader, id3v2enc::kLatin1, nativeText);
    try {
        for (TFieldKind kind : layout) {
            switch (kind) {
            case TFieldKind::Encoding:
                fields.Encoding = ReadEncodingByte(reader);
                // Recreated so that the text fields after the encoding byte use it.
                text.emplace(reader, fields.Encoding, nativeText);
                break;
            case TFieldKind::Text: fields.Texts.push_back(text->ReadField()); break;
            case TFieldKind::TextList:
                // While the field before ended with its terminator and data remains.
                do {
                    // Checked before each value, so data ending right after a terminator adds no
                    // empty last value: a, 0, b, 0 and a, 0, b both give two values.
                    if (reader.AtEnd()) break;
                    fields.Texts.push_back(text->ReadField());
                } while (text->Terminated());
                break;
            case TFieldKind::UserURL: {
                auto [bytes, length] = ZeroTerminated(reader);
                // The URL is read as UTF-8 only when the encoding byte read earlier says so.
                // Otherwise, or when no Encoding field came before it, it is read as Latin-1.
                fields.Texts.push_back(fields.Encoding == id3v2enc::kUtf8 ? Utf8ToUtf16(bytes, length)
                                                                          : Latin1ToUtf16(bytes, length));
                break;
            }
            case TFieldKind::Latin1: {
                auto [bytes, length] = ZeroTerminated(reader);
                fields.Texts.push_back(Latin1ToUtf16(bytes, length));
                break;
            }
            case TFieldKind::Ansi: {
                auto [bytes, length] = ZeroTerminated(reader);
                fields.Texts.push_back(AnsiFieldToUtf16(bytes, length));
                break;
            }
            case TFieldKind::Language: fields.Texts.push_back(FixedChars(reader, 3)); break;
            case TFieldKind::Date: fields.Texts.push_back(FixedChars(reader, 8)); break;
            case TFieldKind::Byte: fields.Numbers.push_back(reader.U8()); break;
            case TFieldKind::U16BE: fields.Numbers.push_back(reader.U16BE()); break;
            case TFieldKind::Rest: {
                const size_t length = reader.Left();
                fields.Rest = {reader.Take(length), length};
                break;
            }
            }
        }
    } catch (const ETruncated&) {
        return false;
    }
    return true;
}

std::vector<uint8_t> WriteFrameFields(TFrameLayout layout, const TFrameFields& fields, TID3v2TextEncoding encoding) {
    std::vector<uint8_t> out;
    size_t nextText = 0, nextNumber = 0;
    auto takeText = [&]() -> std::u16string {
        return nextText < fields.Texts.size() ? fields.Texts[nextText++] : std::u16string();
    };
    auto takeNumber = [&]() -> uint32_t {
        return nextNumber < fields.Numbers.size() ? fields.Numbers[nextNumber++] : 0;
    };
    for (TFieldKind kind : layout) {
        switch (kind) {
        // The byte written names the encoding passed in, not the one held in fields.Encoding.
        case TFieldKind::Encoding: out.push_back(EncodingByteOf(encoding)); break;
        case TFieldKind::Text: PutTextField(out, takeText(), encoding); break;
        case TFieldKind::TextList:
            // Every UTF-16 value carries its own byte order mark: readers that
            // require one (as the standard does) would otherwise drop the later values.
            while (nextText < fields.Texts.size()) PutTextField(out, takeText(), encoding);
            break;
        case TFieldKind::UserURL:
            // Under UTF-16 the URL goes out as Latin-1 with no terminator. Any other encoding
            // writes it as a text field in that encoding.
            if (encoding == teUnicode)
                PutChars(out, Utf16ToLatin1(takeText()));
            else
                PutTextField(out, takeText(), encoding);
            break;
        case TFieldKind::Latin1: PutZeroTerminated(out, Utf16ToLatin1(takeText())); break;
        case TFieldKind::Ansi: PutZeroTerminated(out, Utf16ToAnsi(takeText())); break;
        case TFieldKind::Language: PutFixedChars(out, takeText(), 3); break;
        case TFieldKind::Date: PutFixedChars(out, takeText(), 8); break;
        // Only the low byte is kept, so 300 is written as 44.
        case TFieldKind::Byte: out.push_back(static_cast<uint8_t>(takeNumber())); break;
        // Cut to 16 bits, so 70000 is written as 4464.
        case TFieldKind::U16BE: PutU16BE(out, static_cast<uint16_t>(takeNumber())); break;
        case TFieldKind::Rest: out.insert(out.end(), fields.Rest.begin(), fields.Rest.end()); break;
        }
    }
    return out;
}

}  // namespace velmora
