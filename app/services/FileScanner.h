// TFileScanner: walks a folder and its sub-folders on a worker thread and hands
// every supported audio file to the thread that owns the scanner, one file per
// turn of its event loop by default, so the user interface stays responsive.
// A window that repaints after every turn sets a batch time instead: files
// found follow each other within one turn for that long, so it repaints once
// per batch rather than once per file.
//
// The worker never waits for the owner's thread: found files go into a short
// queue (the worker pauses while it is full), so cancelling and joining from
// the owner's thread cannot deadlock. After Cancel() returns, no FileFound and
// no Finished is emitted any more, so a replaced scan never adds a stale row.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <QObject>
#include <QString>

namespace corvane {

class TFileScanner : public QObject {
    Q_OBJECT

public:
    explicit TFileScanner(const QString& root, QObject* parent = nullptr);
    ~TFileScanner() override;  // cancels and joins

    const QString& Root() const { return FRoot; }
    // How long one turn of the owner's event loop may keep handing over files
    // (0: one file per turn). Set before Start.
    void SetBatchTime(int milliseconds) { FBatchMs = milliseconds; }
    void Start();
    // Stops the walk and waits for the worker; pending files are dropped.
    void Cancel();
    bool IsCancelled() const { return FCancelled.load(); }

    // ".mp3", ".flac", ".ogg", ".ape", ".m4a", ".wma" and ".wav", in any letter case.
    static bool IsSupportedFile(const QString& fileName);
    // Folders named like archives (".zip", ".rar") are not offered in the folder tree.
    static bool IsArchiveFolder(const QString& path);

signals:
    void FileFound(const QString& fileName);
    void Finished();

private:
    void Walk(const QString& folder);      // worker thread
    bool Offer(const QString& fileName);   // worker thread; false once cancelled
    void WalkDone();                       // worker thread
    void ScheduleDelivery();               // call with FMutex held
    void Deliver();                        // owner's thread

    const QString FRoot;
    int FBatchMs = 0;
    std::thread FWorker;
    std::atomic<bool> FCancelled{false};
    std::mutex FMutex;
    std::condition_variable FRoom;
    std::deque<QString> FPending;  // found, not yet handed over
    bool FWalkDone = false;
    bool FDeliveryScheduled = false;
    bool FFinished = false;
};

}  // namespace corvane
