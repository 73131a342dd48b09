// corvane_scan: how long Corvane takes to list a large folder, and how long
// its user-interface thread is kept from other work while it does.
//
// Makes a temporary folder of tagged files (copies of a small fixture, 100
// per sub-folder), then lists it twice: with the real scanner, tag service and
// file list model alone, and with the real main window (offscreen unless
// QT_QPA_PLATFORM says otherwise). For each it prints the time from the start
// of the scan to the last row, and the longest time the event loop did not
// run, seen by a 1 ms timer: a stall that long is what a click or a key would
// wait for. A measurement, never a test.
//
//   corvane_scan [--files N] [--fixture NAME] [--folder PATH]
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "app/services/MainController.h"
#include "app/ui/MainWindow.h"

namespace {

using corvane::TMainController;

// Watches the event loop: the longest interval between two ticks of a 1 ms
// timer, less the interval itself, is the longest stall.
class TStallProbe {
public:
    TStallProbe() {
        FTimer.setTimerType(Qt::PreciseTimer);
        FTimer.setInterval(1);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            const qint64 now = FClock.nsecsElapsed();
            FLongestNs = std::max(FLongestNs, now - FLastNs - 1000000);
            FLastNs = now;
        });
    }
    void Start() {
        FClock.start();
        FLastNs = 0;
        FLongestNs = 0;
        FTimer.start();
    }
    void Stop() { FTimer.stop(); }
    double LongestMs() const { return std::max<qint64>(FLongestNs, 0) / 1e6; }

private:
    QTimer FTimer;
    QElapsedTimer FClock;
    qint64 FLastNs = 0;
    qint64 FLongestNs = 0;
};

struct TResult {
    int Rows = 0;
    double LastRowMs = 0;
    double LongestStallMs = 0;
};

// Runs the event loop until the controller's scan has finished.
TResult Measure(TMainController& controller, const std::function<void()>& start) {
    TResult result;
    QElapsedTimer clock;
    TStallProbe probe;
    QEventLoop loop;
    QObject::connect(controller.Model(), &QAbstractItemModel::rowsInserted,
                     [&] { result.LastRowMs = clock.nsecsElapsed() / 1e6; });
    QObject::connect(&controller, &TMainController::ScanFinished, &loop, &QEventLoop::quit);
    probe.Start();
    clock.start();
    start();
    if (controller.IsScanning()) loop.exec();
    probe.Stop();
    result.Rows = controller.Model()->rowCount();
    result.LongestStallMs = probe.LongestMs();
    return result;
}

void Print(const char* what, const TResult& result) {
    std::printf("%-26s %6d rows   last row after %8.1f ms (%7.0f rows/s)   longest stall %6.1f ms\n", what,
                result.Rows, result.LastRowMs, result.LastRowMs > 0 ? result.Rows * 1000.0 / result.LastRowMs : 0.0,
                result.LongestStallMs);
}

bool MakeFolder(const QString& root, int files, const QString& fixture) {
    for (int i = 0; i < files; ++i) {
        const QString folder = QStringLiteral("%1/d%2").arg(root).arg(i / 100, 2, 10, QLatin1Char('0'));
        if (i % 100 == 0 && !QDir().mkpath(folder)) return false;
        if (!QFile::copy(fixture, QStringLiteral("%1/song%2.mp3").arg(folder).arg(i, 4, 10, QLatin1Char('0'))))
            return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("files"), QStringLiteral("Files in the generated folder (2000)."),
                      QStringLiteral("N"), QStringLiteral("2000")});
    parser.addOption({QStringLiteral("fixture"), QStringLiteral("Fixture copied into the folder."),
                      QStringLiteral("NAME"), QStringLiteral("id3v1-id3lib.mp3")});
    parser.addOption({QStringLiteral("folder"), QStringLiteral("List this folder instead of a generated one."),
                      QStringLiteral("PATH")});
    parser.process(application);

    QTemporaryDir temporary;
    QString root = parser.value(QStringLiteral("folder"));
    if (root.isEmpty()) {
        const int files = parser.value(QStringLiteral("files")).toInt();
        const QString fixture = QStringLiteral(VELMORA_SOURCE_DIR "/tests/fixtures/files/") + parser.value(QStringLiteral("fixture"));
        if (!temporary.isValid() || files <= 0 || !MakeFolder(temporary.path(), files, fixture)) {
            std::fprintf(stderr, "corvane_scan: could not make %d copies of %s\n", files, qPrintable(fixture));
            return 1;
        }
        root = temporary.path();
        std::printf("folder: %d copies of %s\n", files, qPrintable(parser.value(QStringLiteral("fixture"))));
    } else {
        std::printf("folder: %s\n", qPrintable(root));
    }

    {
        TMainController controller;
        Print("scanner + model:", Measure(controller, [&] { controller.StartScan(root); }));
    }
    {
        // Warm: the first pass has put the files in the page cache for both.
        QTemporaryDir settings;
        corvane::TMainWindowOptions options;
        options.SettingsFile = settings.filePath(QStringLiteral("set.ini"));
        QElapsedTimer created;
        created.start();
        corvane::TFrmMain window(std::move(options));
        window.show();
        const double createdMs = created.nsecsElapsed() / 1e6;
        Print("main window (offscreen):", Measure(window.Controller(), [&] { window.Controller().StartScan(root); }));
        std::printf("(window created and shown in %.1f ms)\n", createdMs);
    }
    return 0;
}
