// The folder scanner: every supported file of a nested folder and only those,
// without following folder links, handed over on the owner's thread.
#include <dirent.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QThread>

#include <set>
#include <sys/stat.h>

#include "app/services/FileScanner.h"
#include "app/services/NativePath.h"
#include "tests/app/AppTestSupport.h"

namespace corvane {
namespace {

using test::Q;
using test::S;
namespace vt = velmora::test;

// Collects what a scanner hands over.
struct TCollected {
    QStringList Paths;
    int Batches = 0;
    int Finished = 0;
    bool OnOwnerThread = true;

    void Connect(TFileScanner& scanner) {
        QObject::connect(&scanner, &TFileScanner::FilesLoaded, [this](const QList<TAudioTag>& records) {
            ++Batches;
            for (const TAudioTag& record : records) Paths.append(record.FileName);
            if (QThread::currentThread() != QCoreApplication::instance()->thread()) OnOwnerThread = false;
        });
        QObject::connect(&scanner, &TFileScanner::Finished, [this] { ++Finished; });
    }
};

TEST(CorvaneFileScanner, ListsEverySupportedFileOnceAndFollowsNoFolderLink) {
    vt::TTempDir temp, outside;
    const QString root = Q(temp.Path());
    const QStringList expected = {
        root + "/Song.MP3",              root + "/.hidden.flac",          root + "/a/b/c/deep.wav",
        root + "/a/one.ogg",             root + "/a/b/two.ape",           root + "/a/b/three.m4a",
        root + "/a/b/c/four.wma",        root + "/linked.mp3",            root + "/a/five.aiff",
        root + "/a/six.AIF",             root + "/a/seven.dsf",           root + "/a/eight.dff",
    };
    for (const QString& file : expected)
        if (!file.endsWith("linked.mp3")) test::WriteText(file);
    for (const char* ignored : {"/clip.txt", "/a/notes.txt", "/a/b/archive.zip", "/a/noextension", "/a/song.mp3.bak"})
        test::WriteText(root + ignored);
    test::WriteText(Q(outside.Path()) + "/elsewhere.mp3");
    ASSERT_EQ(::symlink("..", S(root + "/a/b/loop").c_str()), 0);                  // a loop back up
    ASSERT_EQ(::symlink(outside.Path().c_str(), S(root + "/a/away").c_str()), 0);  // a folder elsewhere
    ASSERT_EQ(::symlink(S(root + "/Song.MP3").c_str(), S(root + "/linked.mp3").c_str()), 0);  // a file link is a file
    ASSERT_EQ(::symlink("missing.mp3", S(root + "/broken.mp3").c_str()), 0);

    TFileScanner scanner(root);
    TCollected got;
    got.Connect(scanner);
    scanner.Start();
    ASSERT_TRUE(test::ProcessEventsUntil([&] { return got.Finished > 0; }));

    EXPECT_TRUE(got.OnOwnerThread);
    got.Paths.sort();
    QStringList want = expected;
    want.sort();
    EXPECT_EQ(got.Paths, want);
    QCoreApplication::processEvents();
    EXPECT_EQ(got.Finished, 1);

    EXPECT_TRUE(TFileScanner::IsArchiveFolder("/music/Box.ZIP"));
    EXPECT_TRUE(TFileScanner::IsArchiveFolder("/music/set.rar"));
    EXPECT_FALSE(TFileScanner::IsArchiveFolder("/music.zip/Rock"));
}

// Linux names are bytes: a name that is not valid UTF-8 is listed, and its
// path gives back exactly those bytes for every file operation.
TEST(CorvaneFileScanner, NamesThatAreNotUtf8AreListedWithTheirExactBytes) {
    vt::TTempDir temp;
    const std::string latin1 = temp.Path() + "/Caf\xe9 \xff.mp3";      // Latin-1 bytes
    const std::string folder = temp.Path() + "/Ordner \xdc";          // a folder too
    const std::string inside = folder + "/Lied.mp3";
    const std::string utf8 = temp.Path() + "/Caf\xc3\xa9.mp3";       // the same look in UTF-8
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    for (const std::string& name : {latin1, inside, utf8}) vt::WriteFileBytes(name, {'x'});

    TFileScanner scanner(Q(temp.Path()));
    TCollected got;
    got.Connect(scanner);
    scanner.Start();
    ASSERT_TRUE(test::ProcessEventsUntil([&] { return got.Finished > 0; }));
    ASSERT_EQ(got.Paths.size(), 3);
    std::vector<std::string> native;
    for (const QString& path : got.Paths) {
        native.push_back(NativePath(path));
        EXPECT_TRUE(PathExists(path)) << S(DisplayPath(path));
        EXPECT_EQ(PathFromNative(NativePath(path)), path);
    }
    std::sort(native.begin(), native.end());
    std::vector<std::string> want = {latin1, inside, utf8};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(native, want);
    // Shown with a replacement character where a byte is not text.
    EXPECT_EQ(S(DisplayPath(PathFromNative(std::string("Caf\xe9.mp3")))), "Caf\xef\xbf\xbd.mp3");
}

TEST(CorvaneFileScanner, CancelledScanDeliversNothingMore) {
    vt::TTempDir temp;
    const QString root = Q(temp.Path());
    for (int i = 0; i < 300; ++i) test::WriteText(root + QStringLiteral("/f%1.mp3").arg(i));

    for (const bool destroy : {false, true}) {
        auto* scanner = new TFileScanner(root, [](const QString& path) {
            QThread::usleep(200);  // slow enough that the scan is still running
            TAudioTag tag;
            tag.FileName = path;
            return tag;
        });
        int batches = 0;
        bool finished = false;
        QObject::connect(scanner, &TFileScanner::FilesLoaded, [&](const QList<TAudioTag>&) {
            if (++batches != 2) return;
            if (destroy) delete scanner;  // from inside a hand-off
            else scanner->Cancel();
        });
        QObject::connect(scanner, &TFileScanner::Finished, [&] { finished = true; });
        scanner->Start();
        ASSERT_TRUE(test::ProcessEventsUntil([&] { return batches >= 2; }));
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
        EXPECT_EQ(batches, 2) << (destroy ? "deleted" : "cancelled");
        EXPECT_FALSE(finished);
        if (!destroy) delete scanner;
    }

    // Destroying a running scanner joins its threads without waiting for the owner's thread.
    auto* running = new TFileScanner(root);
    running->Start();
    delete running;
    QCoreApplication::processEvents();  // the dropped hand-offs must not reach freed objects
}

// Several loaders read at once; every file still arrives once, in the order
// the walk found it (the loaders' order does not show), and Finished once.
// The names of a folder in the order the file system lists them.
QStringList ListedNames(const QString& folder) {
    QStringList names;
    DIR* entries = ::opendir(folder.toLocal8Bit().constData());
    if (entries == nullptr) return names;
    while (const dirent* entry = ::readdir(entries)) {
        const QString name = QString::fromLocal8Bit(entry->d_name);
        if (name != "." && name != "..") names.append(name);
    }
    ::closedir(entries);
    return names;
}

TEST(CorvaneFileScanner, LoadersReadInParallelAndRecordsArriveInDiscoveryOrder) {
    vt::TTempDir temp;
    const QString root = Q(temp.Path());
    for (int i = 0; i < 300; ++i) test::WriteText(root + QStringLiteral("/d%1/f%2.mp3").arg(i % 7).arg(i, 3, 10, QChar('0')));

    std::mutex lock;
    std::set<std::thread::id> threads;
    QStringList finishOrder;
    TFileScanner scanner(root, [&](const QString& path) {
        {
            std::lock_guard guard(lock);
            threads.insert(std::this_thread::get_id());
        }
        // Later files of a batch come back sooner, so the loaders finish out of order.
        QThread::usleep(static_cast<unsigned long>(path.endsWith("0.mp3") ? 3000 : 100));
        {
            std::lock_guard guard(lock);
            finishOrder.append(path);
        }
        TAudioTag tag;
        tag.FileName = path;
        return tag;
    });
    scanner.SetLoaderCount(4);
    scanner.SetBatchTime(5);
    TCollected got;
    got.Connect(scanner);
    scanner.Start();
    ASSERT_TRUE(test::ProcessEventsUntil([&] { return got.Finished > 0; }));
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(got.Finished, 1);
    EXPECT_EQ(got.Paths.size(), 300);
    // Discovery follows the file system's listing: each folder of the root in
    // turn, its files in their listed order. Loaders finish out of that order;
    // delivery restores it.
    QStringList discovered;
    for (const QString& folder : ListedNames(root))
        for (const QString& file : ListedNames(root + '/' + folder)) discovered.append(root + '/' + folder + '/' + file);
    EXPECT_EQ(got.Paths, discovered);
    EXPECT_NE(finishOrder, discovered);  // the loaders did finish out of order
    QStringList unique = got.Paths;
    unique.removeDuplicates();
    EXPECT_EQ(unique.size(), 300);
    EXPECT_GT(threads.size(), 1u);
    EXPECT_GT(got.Batches, 1);
}

}  // namespace
}  // namespace corvane
