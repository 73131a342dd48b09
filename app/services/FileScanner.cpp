#include "app/services/FileScanner.h"

#include <algorithm>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>

#include "app/services/TextRules.h"

namespace corvane {

namespace {

// Enough to keep the owner busy without holding a whole disk in memory.
constexpr size_t kMaxPending = 64;

// The extension with its dot, lower-cased over A to Z; empty when none.
QString LowerExtension(const QString& path) {
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot < 0 || path.indexOf(u'/', dot) >= 0) return QString();
    return AsciiLowerCase(path.mid(dot));
}

}  // namespace

TFileScanner::TFileScanner(const QString& root, QObject* parent) : QObject(parent), FRoot(QDir::cleanPath(root)) {}

TFileScanner::~TFileScanner() { Cancel(); }

bool TFileScanner::IsSupportedFile(const QString& fileName) {
    static const QString kExtensions[] = {QStringLiteral(".mp3"), QStringLiteral(".flac"), QStringLiteral(".ogg"),
                                          QStringLiteral(".ape"), QStringLiteral(".m4a"),  QStringLiteral(".wma"),
                                          QStringLiteral(".wav")};
    const QString extension = LowerExtension(fileName);
    return std::find(std::begin(kExtensions), std::end(kExtensions), extension) != std::end(kExtensions);
}

bool TFileScanner::IsArchiveFolder(const QString& path) {
    const QString extension = LowerExtension(path);
    return extension == u".zip" || extension == u".rar";
}

void TFileScanner::Start() {
    if (FWorker.joinable() || FCancelled) return;
    FWorker = std::thread([this] {
        Walk(FRoot);
        WalkDone();
    });
}

void TFileScanner::Cancel() {
    {
        std::lock_guard lock(FMutex);
        FCancelled = true;
        FPending.clear();
    }
    FRoom.notify_all();
    if (FWorker.joinable()) FWorker.join();
}

// Depth first, each sub-folder where it is met, in the file system's order.
// Symbolic links to folders are not followed, so a link loop cannot trap the walk.
void TFileScanner::Walk(const QString& folder) {
    if (FCancelled) return;
    QDirIterator entries(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (entries.hasNext()) {
        if (FCancelled) return;
        const QString path = entries.next();
        const QFileInfo info = entries.fileInfo();
        if (info.isDir()) {
            if (!info.isSymLink()) Walk(path);
        } else if (info.isFile() && IsSupportedFile(info.fileName())) {
            if (!Offer(path)) return;
        }
    }
}

bool TFileScanner::Offer(const QString& fileName) {
    std::unique_lock lock(FMutex);
    FRoom.wait(lock, [this] { return FCancelled || FPending.size() < kMaxPending; });
    if (FCancelled) return false;
    FPending.push_back(fileName);
    ScheduleDelivery();
    return true;
}

void TFileScanner::WalkDone() {
    std::lock_guard lock(FMutex);
    FWalkDone = true;
    ScheduleDelivery();
}

void TFileScanner::ScheduleDelivery() {
    if (FDeliveryScheduled || FCancelled) return;
    FDeliveryScheduled = true;
    // Queued to this object: dropped by Qt if the scanner is destroyed first.
    QMetaObject::invokeMethod(this, &TFileScanner::Deliver, Qt::QueuedConnection);
}

void TFileScanner::Deliver() {
    const QPointer<TFileScanner> alive(this);
    QElapsedTimer clock;
    clock.start();
    {
        std::lock_guard lock(FMutex);
        FDeliveryScheduled = false;
    }
    for (;;) {
        QString fileName;
        bool finished = false;
        {
            std::lock_guard lock(FMutex);
            if (FCancelled || FFinished) return;
            if (!FPending.empty()) {
                fileName = FPending.front();
                FPending.pop_front();
            } else if (FWalkDone) {
                finished = FFinished = true;
            } else {
                return;  // the worker schedules a turn when it finds the next file
            }
        }
        FRoom.notify_one();
        // A receiver may cancel or even delete the scanner: only the guard is
        // looked at after emitting.
        if (!fileName.isNull()) emit FileFound(fileName);
        else if (finished) emit Finished();
        if (!alive || finished) return;

        std::lock_guard lock(FMutex);
        if (FCancelled || (FPending.empty() && !FWalkDone)) return;
        // More to hand over: within this turn while the batch time lasts, else in the next.
        if (clock.elapsed() >= FBatchMs) {
            ScheduleDelivery();
            return;
        }
    }
}

}  // namespace corvane
