// corvane_scan: how long Corvane takes to list a large folder, how long its
// user-interface thread is kept from other work meanwhile, and how much
// memory the listing takes.
//
// Makes a folder of real encoder output at run time: ffmpeg encodes a few
// short MP3 files (LAME) and tags them with a cover picture of a realistic
// size (ID3v2.3 and 2.4, one with an ID3v1 trailer too); the folder holds
// them under many names (hard links where the file system allows, else
// copies), 100 per sub-folder. Then for each size it lists the folder with the
// real main window (offscreen unless QT_QPA_PLATFORM says otherwise) and
// prints the time from the start of the scan to the last row, the longest
// time the event loop did not run (seen by a 1 ms timer: what a click or a
// key would wait for), and the process's peak resident memory during the
// listing. After each size it lists a small folder and prints how long that
// switch stalled the window and the memory the process still holds. A
// measurement, never a test.
//
//   corvane_scan [--files 2000,20000,100000] [--folder PATH] [--keep DIR]
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include "app/services/MainController.h"
#include "app/ui/MainWindow.h"

namespace {

using corvane::TMainController;

// Processor time of the whole process (every thread), user and system.
double ProcessCpuMs() {
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

qint64 ThreadCpuNs() {
    timespec now {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<qint64>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Watches the event loop: the longest interval between two ticks of a 1 ms
// timer, less the interval itself, is the longest stall. On a busy machine
// part of it is other programs' time; the processor time the thread itself
// spent between two ticks is the part the program is to blame for.
class TStallProbe {
public:
    TStallProbe() {
        FTimer.setTimerType(Qt::PreciseTimer);
        FTimer.setInterval(1);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            const qint64 now = FClock.nsecsElapsed();
            const qint64 cpu = ThreadCpuNs();
            FLongestNs = std::max(FLongestNs, now - FLastNs - 1000000);
            FLongestCpuNs = std::max(FLongestCpuNs, cpu - FLastCpuNs);
            FLastNs = now;
            FLastCpuNs = cpu;
        });
    }
    void Start() {
        FClock.start();
        FLastNs = 0;
        FLongestNs = 0;
        FLastCpuNs = ThreadCpuNs();
        FLongestCpuNs = 0;
        FTimer.start();
    }
    void Stop() { FTimer.stop(); }
    double LongestMs() const { return std::max<qint64>(FLongestNs, 0) / 1e6; }
    double LongestCpuMs() const { return FLongestCpuNs / 1e6; }

private:
    QTimer FTimer;
    QElapsedTimer FClock;
    qint64 FLastNs = 0;
    qint64 FLongestNs = 0;
    qint64 FLastCpuNs = 0;
    qint64 FLongestCpuNs = 0;
};

// A line of /proc/self/status in megabytes ("VmHWM", "VmRSS").
double StatusMB(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0) return std::stod(line.substr(prefix.size())) / 1024.0;
    return 0;
}

std::string LoadAverage() {
    std::ifstream loadavg("/proc/loadavg");
    std::string one, five;
    loadavg >> one >> five;
    return one + " (1 min), " + five + " (5 min)";
}

// The peak resident size starts again from the current one.
void ResetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

struct TResult {
    int Rows = 0;
    double LastRowMs = 0;
    double LongestStallMs = 0;
    double LongestWorkMs = 0;  // of it, the thread's own processor time
    double WindowCpuMs = 0;    // processor time of the window's thread in all
    double ProcessCpuMs = 0;   // and of every thread
    double PeakMB = 0;
};

// Runs the event loop until the controller's scan has finished.
TResult Measure(TMainController& controller, const QString& root) {
    TResult result;
    QElapsedTimer clock;
    TStallProbe probe;
    QEventLoop loop;
    const auto rows = QObject::connect(controller.Model(), &QAbstractItemModel::rowsInserted,
                                       [&] { result.LastRowMs = clock.nsecsElapsed() / 1e6; });
    const auto done = QObject::connect(&controller, &TMainController::ScanFinished, &loop, &QEventLoop::quit);
    ResetPeak();
    const qint64 cpuBefore = ThreadCpuNs();
    const double processBefore = ProcessCpuMs();
    probe.Start();
    clock.start();
    controller.StartScan(root);
    if (controller.IsScanning()) loop.exec();
    probe.Stop();
    QObject::disconnect(rows);
    QObject::disconnect(done);
    result.Rows = controller.Model()->rowCount();
    result.LongestStallMs = probe.LongestMs();
    result.LongestWorkMs = probe.LongestCpuMs();
    result.WindowCpuMs = (ThreadCpuNs() - cpuBefore) / 1e6;
    result.ProcessCpuMs = ProcessCpuMs() - processBefore;
    result.PeakMB = StatusMB("VmHWM");
    return result;
}

void Print(const char* what, const TResult& result) {
    std::printf("%-12s %7d rows   last row after %6.0f ms (%6.0f rows/s)   longest stall %5.1f ms (own work %5.1f ms)"
                "   peak memory %5.0f MB\n",
                what, result.Rows, result.LastRowMs, result.LastRowMs > 0 ? result.Rows * 1000.0 / result.LastRowMs : 0.0,
                result.LongestStallMs, result.LongestWorkMs, result.PeakMB);
    std::printf("%-12s processor time %.0f ms (window thread %.0f ms); load average %s\n", "", result.ProcessCpuMs,
                result.WindowCpuMs, LoadAverage().c_str());
    std::fflush(stdout);
}

bool Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A few short MP3 files as encoders and taggers make them, each with a cover.
QStringList MakeSources(const QString& folder) {
    struct TVariant {
        const char* Name;
        int CoverSide;
        const char* Id3Version;
        bool Id3v1;
    };
    const TVariant variants[] = {{"a", 500, "3", false}, {"b", 700, "4", false}, {"c", 600, "3", true}};
    QStringList sources;
    for (const TVariant& v : variants) {
        const QString cover = folder + QStringLiteral("/%1.jpg").arg(v.Name);
        const QString audio = folder + QStringLiteral("/%1-raw.mp3").arg(v.Name);
        const QString tagged = folder + QStringLiteral("/%1.mp3").arg(v.Name);
        const QStringList quiet = {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")};
        if (!Run(QStringLiteral("ffmpeg"), quiet + QStringList{"-f", "lavfi", "-i",
                                                                QStringLiteral("testsrc2=size=%1x%1:duration=1").arg(v.CoverSide),
                                                                "-frames:v", "1", "-q:v", "4", cover}) ||
            !Run(QStringLiteral("ffmpeg"), quiet + QStringList{"-f", "lavfi", "-i", "sine=frequency=440:duration=3", "-ac", "2",
                                                                "-c:a", "libmp3lame", "-b:a", "128k", audio}) ||
            !Run(QStringLiteral("ffmpeg"),
                 quiet + QStringList{"-i", audio, "-i", cover, "-map", "0:a", "-map", "1:v", "-c", "copy",
                                     "-id3v2_version", v.Id3Version, "-write_id3v1", v.Id3v1 ? "1" : "0",
                                     "-metadata", QStringLiteral("title=Bench Song %1").arg(v.Name), "-metadata",
                                     "artist=Bench Artist", "-metadata", "album=Bench Album", "-metadata", "date=2024",
                                     "-metadata", "track=3/12", "-metadata", "genre=Ambient", "-metadata:s:v",
                                     "title=Cover", "-metadata:s:v", "comment=Cover (front)", tagged}))
            return {};
        sources.append(tagged);
    }
    return sources;
}

// The sources under many names: hard links where possible, else copies.
bool MakeFolder(const QString& root, int files, const QStringList& sources) {
    for (int i = 0; i < files; ++i) {
        const QString folder = QStringLiteral("%1/d%2").arg(root).arg(i / 100, 4, 10, QLatin1Char('0'));
        if (i % 100 == 0 && !QDir().mkpath(folder)) return false;
        const QString source = sources[i % sources.size()];
        const QString name = QStringLiteral("%1/song%2.mp3").arg(folder).arg(i, 6, 10, QLatin1Char('0'));
        if (::link(QFile::encodeName(source).constData(), QFile::encodeName(name).constData()) != 0 &&
            !QFile::copy(source, name))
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
    parser.addOption({QStringLiteral("files"), QStringLiteral("Sizes of the generated folders (2000,20000)."),
                      QStringLiteral("N,N..."), QStringLiteral("2000,20000")});
    parser.addOption({QStringLiteral("folder"), QStringLiteral("List this folder instead of generated ones."),
                      QStringLiteral("PATH")});
    parser.process(application);

    QTemporaryDir settings;
    corvane::TMainWindowOptions options;
    options.SettingsFile = settings.filePath(QStringLiteral("set.ini"));
    options.StartFolder = settings.path();  // an empty folder to start on
    corvane::TFrmMain window(std::move(options));
    window.resize(1342, 691);
    window.show();
    QCoreApplication::processEvents();
    TMainController& controller = window.Controller();
    std::printf("cores: %d; memory before listing: %.0f MB\n", QThread::idealThreadCount(), StatusMB("VmRSS"));

    if (parser.isSet(QStringLiteral("folder"))) {
        Print("folder:", Measure(controller, parser.value(QStringLiteral("folder"))));
        return 0;
    }

    QTemporaryDir work;
    QElapsedTimer clock;
    clock.start();
    const QStringList sources = MakeSources(work.path());
    if (!work.isValid() || sources.isEmpty()) {
        std::fprintf(stderr, "corvane_scan: could not encode the source files (is ffmpeg installed?)\n");
        return 1;
    }
    qint64 bytes = 0;
    for (const QString& source : sources) bytes += QFileInfo(source).size();
    std::printf("sources: %d MP3 files (LAME, ID3v2 with a JPEG cover), %lld bytes on average, made in %.1f s\n",
                static_cast<int>(sources.size()), bytes / sources.size(), clock.nsecsElapsed() / 1e9);

    const QString small = work.path() + QStringLiteral("/small");
    MakeFolder(small, 10, sources);
    for (const QString& size : parser.value(QStringLiteral("files")).split(u',', Qt::SkipEmptyParts)) {
        const int files = size.toInt();
        const QString root = work.path() + QStringLiteral("/n%1").arg(files);
        clock.restart();
        if (files <= 0 || !MakeFolder(root, files, sources)) {
            std::fprintf(stderr, "corvane_scan: could not make a folder of %s files\n", qPrintable(size));
            return 1;
        }
        std::printf("folder of %d files made in %.1f s\n", files, clock.nsecsElapsed() / 1e9);
        Print(qPrintable(QStringLiteral("%1 files:").arg(files)), Measure(controller, root));
        const TResult next = Measure(controller, small);
        QThread::sleep(2);  // the records of the large folder are freed beside the window
        std::printf("%-12s then a folder of 10 files: longest stall %.1f ms (own work %.1f ms), %.0f MB resident\n", "",
                    next.LongestStallMs, next.LongestWorkMs, StatusMB("VmRSS"));
        QDir(root).removeRecursively();
    }
    return 0;
}
