#include "app/services/FileCopy.h"

#include <exception>

#include <QFile>
#include <QFileInfo>

#include "app/services/FileIdentity.h"
#include "tags/core/FileUtil.h"
#include "tags/core/Stream.h"

namespace corvane {

bool CopyFileReplacing(const QString& source, const QString& target, QString* error) {
    auto fail = [error](const QString& message) {
        if (error) *error = message;
        return false;
    };
    const TFileIdentity from = FileIdentityOf(source);
    if (!from.Known()) return fail(QStringLiteral("Cannot read \"%1\".").arg(source));
    if (!QFileInfo::exists(target)) {
        QFile file(source);
        return file.copy(target) || fail(file.errorString());
    }
    if (FileIdentityOf(target) == from) return fail(QStringLiteral("\"%1\" and \"%2\" are the same file.").arg(source, target));
    try {
        const std::string sourceName = QFile::encodeName(source).toStdString();
        velmora::RewriteFileAtomically(QFile::encodeName(target).toStdString(), [&](velmora::TFileStream& out) {
            velmora::TFileStream in(sourceName, velmora::TFileMode::Read);
            out.CopyFrom(in, -1);
        });
        return true;
    } catch (const std::exception& e) {
        return fail(QString::fromLocal8Bit(e.what()));
    }
}

bool SameFileContent(const QString& a, const QString& b) {
    QFile first(a), second(b);
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly)) return false;
    if (first.size() != second.size()) return false;
    constexpr qint64 kChunk = 1 << 16;
    while (!first.atEnd()) {
        const QByteArray left = first.read(kChunk);
        const QByteArray right = second.read(kChunk);
        if (left.isEmpty() || left != right) return false;
    }
    return second.atEnd();
}

}  // namespace corvane
