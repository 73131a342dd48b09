#include "app/services/FileScanner.h"

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>

#include "app/services/NativePath.h"
#include "app/services/TextRules.h"
#include "tags/core/FormatBinding.h"
#include "tags/core/Tags.h"

namespace corvane {

namespace {

// Enough to keep every loader busy without holding a whole disk in memory.
constexpr size_t kMaxFound = 1024;
constexpr size_t kMaxReady = 4096;
// Records per hand-over: few enough that storing and listing them stays well
// within a frame, so the batch time bounds a turn of the event loop.
constexpr qsizetype kMaxBatch = 256;

// The extension with its dot, lower-cased over A to Z; empty when none.
std::string LowerExtension(const std::string& path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return std::string();
    std::string extension = path.substr(dot);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return extension;
}

// The audio types the program has always listed, and the others it lists as
// soon as the tag library can tag them (the library names the tag formats an
// extension calls for; a format counts once its binding is built in).
constexpr const char* kAlwaysListed[] = {".mp3", ".flac", ".ogg", ".ape", ".m4a", ".wma", ".wav"};
constexpr const char* kListedWhenTaggable[] = {
    ".mp2", ".mp1", ".mpa", ".aif", ".aiff", ".aifc", ".afc", ".dsf", ".dff", ".opus", ".oga", ".fla",
    ".wv",  ".mpc", ".ofr", ".m4b", ".mp4",  ".alac", ".asf", ".rf64", ".bwf", ".wave"};

// The walker and the loaders yield to the user-interface thread when the
// machine is busy: a click must not wait behind a file being read.
void LowerThisThreadsPriority() { ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 5); }

bool LibraryCanTag(const char* extension) {
    const velmora::TTagTypes types = velmora::TagTypesForExtension(std::string("file") + extension);
    for (const velmora::TFormatBinding* binding : velmora::FormatBindings())
        if (types & velmora::TagTypeBit(binding->Type())) return true;
    return false;
}

}  // namespace

const std::vector<std::string>& TFileScanner::SupportedExtensions() {
    static const std::vector<std::string> kExtensions = [] {
        std::vector<std::string> extensions(std::begin(kAlwaysListed), std::end(kAlwaysListed));
        for (const char* extension : kListedWhenTaggable)
            if (LibraryCanTag(extension)) extensions.emplace_back(extension);
        return extensions;
    }();
    return kExtensions;
}

bool TFileScanner::IsSupportedFile(const std::string& nativeName) {
    const std::string extension = LowerExtension(nativeName);
    if (extension.empty()) return false;
    const std::vector<std::string>& supported = SupportedExtensions();
    return std::find(supported.begin(), supported.end(), extension) != supported.end();
}

bool TFileScanner::IsSupportedFile(const QString& fileName) { return IsSupportedFile(NativePath(fileName)); }

bool TFileScanner::IsArchiveFolder(const QString& path) {
    const std::string extension = LowerExtension(NativePath(path));
    return extension == ".zip" || extension == ".rar";
}

TFileScanner::TFileScanner(const QString& root, TLoader loader, QObject* parent)
    : QObject(parent), FRoot(QDir::cleanPath(root)), FLoader(std::move(loader)) {}

TFileScanner::~TFileScanner() { Cancel(); }

void TFileScanner::Start() {
    if (FWalker.joinable() || FCancelled) return;
    const int loaders = FLoaderCount > 0 ? FLoaderCount : std::max(1, QThread::idealThreadCount());
    for (int i = 0; i < loaders; ++i)
        FLoaders.emplace_back([this] {
            LowerThisThreadsPriority();
            LoadFiles();
        });
    FWalker = std::thread([this] {
        LowerThisThreadsPriority();
        std::string root = NativePath(FRoot);
        Walk(root);
        WalkDone();
    });
}

void TFileScanner::Cancel() {
    {
        std::lock_guard lock(FMutex);
        FCancelled = true;
        FFound.clear();
        FReady.clear();
    }
    FFoundRoom.notify_all();
    FLoaderWake.notify_all();
    if (FWalker.joinable()) FWalker.join();
    for (std::thread& loader : FLoaders)
        if (loader.joinable()) loader.join();
    FLoaders.clear();
}

// Depth first, each sub-folder where it is met, in the file system's order.
// Symbolic links to folders are not followed, so a link loop cannot trap the
// walk; a link to a file is a file.
void TFileScanner::Walk(std::string& folder) {
    if (FCancelled) return;
    DIR* entries = ::opendir(folder.c_str());
    if (entries == nullptr) return;
    const size_t length = folder.size();
    while (const dirent* entry = ::readdir(entries)) {
        if (FCancelled) break;
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        folder.resize(length);
        if (folder.empty() || folder.back() != '/') folder += '/';
        folder += name;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN || type == DT_LNK) {
            struct stat info {};
            if (::lstat(folder.c_str(), &info) != 0) continue;
            if (S_ISLNK(info.st_mode)) {
                if (::stat(folder.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;  // folder links and dangling ones
                type = DT_REG;
            } else {
                type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : DT_UNKNOWN;
            }
        }
        if (type == DT_DIR) Walk(folder);
        else if (type == DT_REG && IsSupportedFile(folder) && !Offer(folder)) break;
    }
    folder.resize(length);
    ::closedir(entries);
}

bool TFileScanner::Offer(const std::string& path) {
    std::unique_lock lock(FMutex);
    FFoundRoom.wait(lock, [this] { return FCancelled || FFound.size() < kMaxFound; });
    if (FCancelled) return false;
    FFound.push_back({FFoundCount++, PathFromNative(path)});
    FLoaderWake.notify_all();
    return true;
}

void TFileScanner::WalkDone() {
    std::lock_guard lock(FMutex);
    FWalkDone = true;
    FLoaderWake.notify_all();
    ScheduleDelivery();
}

void TFileScanner::LoadFiles() {
    for (;;) {
        TFound found;
        {
            std::unique_lock lock(FMutex);
            // Records are handed over in discovery order: a loader waits while
            // the owner has more than enough of them, unless its file is the
            // one the owner waits for.
            FLoaderWake.wait(lock, [this] {
                if (FCancelled) return true;
                if (FFound.empty()) return FWalkDone;
                return FReady.size() < kMaxReady || FFound.front().Number == FNextToDeliver;
            });
            if (FCancelled || FFound.empty()) return;
            found = std::move(FFound.front());
            FFound.pop_front();
        }
        FFoundRoom.notify_one();
        TAudioTag record;
        if (FLoader) {
            record = FLoader(found.Path);
        } else {
            record.FileName = found.Path;
        }
        std::lock_guard lock(FMutex);
        if (FCancelled) return;
        FReady.emplace(found.Number, std::move(record));
        if (found.Number == FNextToDeliver) ScheduleDelivery();
    }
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
        QList<TAudioTag> batch;
        bool finished = false;
        {
            std::lock_guard lock(FMutex);
            if (FCancelled || FFinished) return;
            for (auto next = FReady.begin();
                 next != FReady.end() && next->first == FNextToDeliver && batch.size() < kMaxBatch;
                 next = FReady.erase(next), ++FNextToDeliver)
                batch.append(std::move(next->second));
            if (batch.isEmpty() && FWalkDone && FNextToDeliver == FFoundCount) finished = FFinished = true;
        }
        FLoaderWake.notify_all();
        // A receiver may cancel or even delete the scanner: only the guard is
        // looked at after emitting.
        if (!batch.isEmpty()) emit FilesLoaded(batch);
        else if (finished) emit Finished();
        else return;  // a loader schedules a turn when the next record is read
        if (!alive || finished) return;

        std::lock_guard lock(FMutex);
        if (FCancelled) return;
        const bool more = (!FReady.empty() && FReady.begin()->first == FNextToDeliver) ||
                          (FWalkDone && FNextToDeliver == FFoundCount);
        if (!more) return;
        // More to hand over: within this turn while the batch time lasts, else in the next.
        if (clock.elapsed() >= FBatchMs) {
            ScheduleDelivery();
            return;
        }
    }
}

}  // namespace corvane
