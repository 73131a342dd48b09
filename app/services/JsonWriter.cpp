/*
 * Builds the JSON text in one byte array by appending tokens. FFirst holds one flag per open
 * object or array, and BeforeValue uses it to put a comma before every element but the first.
 * FAfterKey keeps the comma away from the value that follows a key. Every End call must match an
 * open Begin call.
 */
#include "app/services/JsonWriter.h"

namespace corvane {

QByteArray TJsonWriter::Quoted(const QString& value) {
    static const char kHex[] = "0123456789abcdef";
    QByteArray text;
    text.reserve(value.size() + 2);
    text += '"';
    for (QChar c : value) {
        const char16_t unit = c.unicode();
        if (unit == u'"' || unit == u'\\') {
            text += '\\';
            // Only the quote and the backslash take a backslash escape; other printable ASCII, '/'
            // included, is written as is.
            text += static_cast<char>(unit);
        } else if (unit < 0x20 || unit > 0x7F) {
            text += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4) text += kHex[(unit >> shift) & 0xF];
        } else {
            text += static_cast<char>(unit);
        }
    }
    text += '"';
    return text;
}

void TJsonWriter::BeforeValue() {
    if (FAfterKey) {
        // A value right after its key takes no comma, because the key already placed one if it was
        // needed.
        FAfterKey = false;
        return;
    }
    // At top level, with no open object or array, no comma is ever written.
    if (!FFirst.isEmpty()) {
        if (!FFirst.last()) FText += ',';
        FFirst.last() = false;
    }
}

void TJsonWriter::BeginObject() {
    BeforeValue();
    FText += '{';
    FFirst.append(true);
}

void TJsonWriter::EndObject() {
    FText += '}';
    FFirst.removeLast();
}

void TJsonWriter::BeginArray() {
    BeforeValue();
    FText += '[';
    FFirst.append(true);
}

void TJsonWriter::EndArray() {
    FText += ']';
    FFirst.removeLast();
}

void TJsonWriter::Key(const QString& name) {
    BeforeValue();
    FText += Quoted(name);
    FText += ':';
    FAfterKey = true;
}

void TJsonWriter::String(const QString& value) {
    BeforeValue();
    FText += Quoted(value);
}

}  // namespace corvane
