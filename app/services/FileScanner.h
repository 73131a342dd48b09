// TFileScanner: lists a folder and its sub-folders and reads the tags of every
// supported audio file, off the thread that owns the scanner.
//
// One walker thread finds the files (by their exact byte names, see
// NativePath.h) and a pool of loader threads, one per core, reads them through
// the given loader. The owner's thread receives the records in batches, in
// the order the walk found the files: each turn of its event loop hands over
// what is ready for at most the batch time, so a window repaints once per
// batch and answers the user in between.
//
// No thread ever waits for the owner's thread: found files and read records
// wait in bounded queues (the threads pause while they are full), so
// cancelling and joining from the owner's thread cannot deadlock. After
// Cancel() returns, no FilesLoaded and no Finished is emitted any more, so a
// replaced scan never adds a stale row.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QList>
#include <QObject>
#include <QString>

#include "app/services/AudioTag.h"

namespace corvane {

class TFileScanner : public QObject {
    Q_OBJECT

public:
    // Reads one file; called on the loader threads, several at once.
    using TLoader = std::function<TAudioTag(const QString& fileName)>;

    // Without a loader the records carry the file name only.
    explicit TFileScanner(const QString& root, TLoader loader = nullptr, QObject* parent = nullptr);
    ~TFileScanner() override;  // cancels and joins

    const QString& Root() const { return FRoot; }
    // How long one turn of the owner's event loop may keep handing over
    // records (0: one batch of what is ready per turn). Set before Start.
    void SetBatchTime(int milliseconds) { FBatchMs = milliseconds; }
    // Loader threads; the number of cores when not set. Set before Start.
    void SetLoaderCount(int count) { FLoaderCount = count; }
    void Start();
    // Stops the walk and the loaders and waits for them; pending files are dropped.
    void Cancel();
    bool IsCancelled() const { return FCancelled.load(); }

    // Every file type the tag library can tag, by extension in any letter case.
    static bool IsSupportedFile(const QString& fileName);
    static bool IsSupportedFile(const std::string& nativeName);
    // The supported extensions, lower-case with their dot.
    static const std::vector<std::string>& SupportedExtensions();
    // Folders named like archives (".zip", ".rar") are not offered in the folder tree.
    static bool IsArchiveFolder(const QString& path);

signals:
    void FilesLoaded(const QList<corvane::TAudioTag>& records);
    void Finished();

private:
    struct TFound {
        quint64 Number;
        QString Path;
    };

    void Walk(std::string& folder);        // walker thread
    bool Offer(const std::string& path);   // walker thread; false once cancelled
    void WalkDone();                       // walker thread
    void LoadFiles();                      // loader threads
    void ScheduleDelivery();               // call with FMutex held
    void Deliver();                        // owner's thread

    const QString FRoot;
    TLoader FLoader;
    int FBatchMs = 0;
    int FLoaderCount = 0;
    std::thread FWalker;
    std::vector<std::thread> FLoaders;
    std::atomic<bool> FCancelled{false};
    std::mutex FMutex;
    std::condition_variable FFoundRoom;   // walker waits for room among the found files
    // Loaders wait for a found file, and for room among the read records.
    std::condition_variable FLoaderWake;
    std::deque<TFound> FFound;            // found, not yet being read
    std::map<quint64, TAudioTag> FReady;  // read, not yet handed over, by discovery number
    quint64 FFoundCount = 0;
    quint64 FNextToDeliver = 0;
    bool FWalkDone = false;
    bool FDeliveryScheduled = false;
    bool FFinished = false;
};

}  // namespace corvane
