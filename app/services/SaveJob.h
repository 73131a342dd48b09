// TSaveJob: writes a list of records (or undo images) into their files on a
// worker thread, one file after the other, so the window stays responsive
// while many files are saved. Each outcome is handed to the owner's thread as
// soon as its file is done; Cancel stops before the next file (a file being
// written is always finished, never cut off).
#pragma once

#include <atomic>
#include <thread>

#include <QList>
#include <QObject>

#include "app/services/FileIdentity.h"
#include "app/services/TagService.h"

namespace corvane {

struct TSaveTask {
    TAudioTag Record;     // the record to write (its pending edits), or the file to restore
    TTagImagePtr Image;   // when set: this image is put back instead
    bool KeepImage = false;  // take the file's whole tags before writing (for undo)
};

struct TSaveOutcome {
    TSaveTask Task;
    TSaveResult Result;
    TFileIdentity Before;  // the file just before and just after the write
    TFileIdentity After;
};

class TSaveJob : public QObject {
    Q_OBJECT

public:
    // The service must outlive the job; it is called on the worker thread.
    TSaveJob(const ITagService& service, QList<TSaveTask> tasks, QObject* parent = nullptr);
    ~TSaveJob() override;  // cancels and joins

    int Total() const { return static_cast<int>(FTasks.size()); }
    void Start();
    // Stops before the next file; outcomes of files already written still arrive.
    void Cancel() { FCancelled = true; }
    bool IsCancelled() const { return FCancelled; }

signals:
    void FileDone(const corvane::TSaveOutcome& outcome, int done, int total);
    // After the last outcome; cancelled when files were left unwritten.
    void Finished(bool cancelled);

private:
    void Run();  // worker thread

    const ITagService& FService;
    const QList<TSaveTask> FTasks;
    std::thread FWorker;
    std::atomic<bool> FCancelled{false};
};

}  // namespace corvane
