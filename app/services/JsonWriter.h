// A compact JSON writer for the files the program keeps: no white space
// between tokens, object keys in the order they are written, and only ASCII
// in the output (every UTF-16 unit below U+0020 or above U+007F as a \uXXXX
// escape), so the text reads the same in any tool and any code page.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace corvane {

class TJsonWriter {
public:
    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    // Inside an object: the next value's key.
    void Key(const QString& name);
    void String(const QString& value);

    const QByteArray& Text() const { return FText; }

    // A JSON string literal with its quotes.
    static QByteArray Quoted(const QString& value);

private:
    void BeforeValue();

    QByteArray FText;
    QList<bool> FFirst;  // per open object or array: nothing written in it yet
    bool FAfterKey = false;
};

}  // namespace corvane
