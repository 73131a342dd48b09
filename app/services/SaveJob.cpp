/*
 * Runs the save tasks one after another on a single worker thread started by Start, calling the
 * tag service once per task and posting each outcome, then one Finished signal, back to the job's
 * own thread through queued calls. The destructor sets the shared cancel flag and joins the
 * thread, so Run cannot outlive the object it captures.
 */
#include "app/services/SaveJob.h"

#include <exception>

namespace corvane {

TSaveJob::TSaveJob(const ITagService& service, QList<TSaveTask> tasks, QObject* parent)
    : QObject(parent), FService(service), FTasks(std::move(tasks)) {}

TSaveJob::~TSaveJob() {
    FCancelled = true;
    if (FWorker.joinable()) FWorker.join();
}

void TSaveJob::Start() {
    // The thread stays joinable until the destructor joins it, so any later call does nothing and
    // no second worker is started.
    if (FWorker.joinable()) return;
    FWorker = std::thread([this] { Run(); });
}

void TSaveJob::Run() {
    const int total = Total();
    int done = 0;
    for (const TSaveTask& task : FTasks) {
        // The flag is tested only between tasks; a write already begun always runs to its end.
        if (FCancelled) break;
        TSaveOutcome outcome;
        outcome.Task = task;
        const QString& path = task.Record.FileName;
        outcome.Before = FileIdentityOf(path);
        try {
            outcome.Result = task.Image ? FService.RestoreImage(path, *task.Image) : FService.SaveTag(task.Record, task.KeepImage);
        } catch (const std::exception& e) {
            outcome.Result = TSaveResult();
            outcome.Result.Error = QString::fromLocal8Bit(e.what());
        } catch (...) {
            outcome.Result = TSaveResult();
            outcome.Result.Error = QStringLiteral("Unexpected error while writing the tags.");
        }
        outcome.After = FileIdentityOf(path);
        ++done;
        // Queued to this object: dropped by Qt if the job is destroyed first.
        QMetaObject::invokeMethod(
            this, [this, outcome = std::move(outcome), done, total] { emit FileDone(outcome, done, total); },
            Qt::QueuedConnection);
    }
    // Every finished iteration increments done, so it falls short of total only when the loop
    // broke on the cancel flag: 3 of 10 written gives cancelled true.
    const bool cancelled = done < total;
    QMetaObject::invokeMethod(this, [this, cancelled] { emit Finished(cancelled); }, Qt::QueuedConnection);
}

}  // namespace corvane
