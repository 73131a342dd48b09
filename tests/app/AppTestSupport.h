// Small helpers for Corvane's tests: Qt strings over the shared test support,
// and running the event loop until the scanner has delivered.
#pragma once

#include <functional>
#include <string>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QEventLoop>
#include <QString>
#include <QThread>

#include "tests/support/TestSupport.h"

namespace corvane::test {

inline QString Q(const std::string& text) { return QString::fromStdString(text); }
inline std::string S(const QString& text) { return text.toStdString(); }

// Runs the event loop, one pass at a time, until done() holds; false when it
// never did (a generous limit that only keeps a broken build from hanging).
// One pass hands over at most one found file, so a test can act between files.
inline bool ProcessEventsUntil(const std::function<bool()>& done, int limitMs = 60000) {
    QDeadlineTimer deadline(limitMs);
    QEventLoop loop;
    while (!done()) {
        if (deadline.hasExpired()) return false;
        if (!loop.processEvents(QEventLoop::AllEvents)) QThread::msleep(1);
    }
    return true;
}

inline void WriteText(const QString& path, const QByteArray& content = QByteArray()) {
    QDir().mkpath(path.left(path.lastIndexOf(u'/')));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << S(path);
    file.write(content);
}

inline QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace corvane::test
