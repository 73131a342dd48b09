// The folder scanner: every supported file of a nested folder and only those,
// without following folder links, handed over on the owner's thread.
#include <unistd.h>

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QThread>

#include "app/services/FileScanner.h"
#include "tests/app/AppTestSupport.h"

namespace corvane {
namespace {

using test::Q;
using test::S;
namespace vt = velmora::test;

TEST(CorvaneFileScanner, ListsEverySupportedFileOnceAndFollowsNoFolderLink) {
    vt::TTempDir temp, outside;
    const QString root = Q(temp.Path());
    const QStringList expected = {
        root + "/Song.MP3",              root + "/.hidden.flac",          root + "/a/b/c/deep.wav",
        root + "/a/one.ogg",             root + "/a/b/two.ape",           root + "/a/b/three.m4a",
        root + "/a/b/c/four.wma",        root + "/linked.mp3",
    };
    for (const QString& file : expected)
        if (!file.endsWith("linked.mp3")) test::WriteText(file);
    for (const char* ignored : {"/clip.mp4", "/a/notes.txt", "/a/b/archive.zip", "/a/noextension", "/a/song.mp3.bak"})
        test::WriteText(root + ignored);
    test::WriteText(Q(outside.Path()) + "/elsewhere.mp3");
    ASSERT_EQ(::symlink("..", S(root + "/a/b/loop").c_str()), 0);                  // a loop back up
    ASSERT_EQ(::symlink(outside.Path().c_str(), S(root + "/a/away").c_str()), 0);  // a folder elsewhere
    ASSERT_EQ(::symlink(S(root + "/Song.MP3").c_str(), S(root + "/linked.mp3").c_str()), 0);  // a file link is a file
    ASSERT_EQ(::symlink("missing.mp3", S(root + "/broken.mp3").c_str()), 0);

    TFileScanner scanner(root);
    QStringList found;
    Qt::HANDLE deliveredOn = nullptr;
    QObject::connect(&scanner, &TFileScanner::FileFound, [&](const QString& file) {
        found.append(file);
        deliveredOn = QThread::currentThreadId();
    });
    QSignalSpy finished(&scanner, &TFileScanner::Finished);
    scanner.Start();
    ASSERT_TRUE(test::ProcessEventsUntil([&] { return finished.count() > 0; }));

    EXPECT_EQ(deliveredOn, QThread::currentThreadId());
    found.sort();
    QStringList want = expected;
    want.sort();
    EXPECT_EQ(found, want);
    QCoreApplication::processEvents();
    EXPECT_EQ(finished.count(), 1);

    EXPECT_TRUE(TFileScanner::IsArchiveFolder("/music/Box.ZIP"));
    EXPECT_TRUE(TFileScanner::IsArchiveFolder("/music/set.rar"));
    EXPECT_FALSE(TFileScanner::IsArchiveFolder("/music.zip/Rock"));
}

TEST(CorvaneFileScanner, CancelledScanDeliversNothingMore) {
    vt::TTempDir temp;
    const QString root = Q(temp.Path());
    for (int i = 0; i < 300; ++i) test::WriteText(root + QStringLiteral("/f%1.mp3").arg(i));

    auto* scanner = new TFileScanner(root);
    int delivered = 0;
    bool finished = false;
    QObject::connect(scanner, &TFileScanner::FileFound, [&](const QString&) {
        if (++delivered == 5) scanner->Cancel();  // from inside a hand-off
    });
    QObject::connect(scanner, &TFileScanner::Finished, [&] { finished = true; });
    scanner->Start();
    ASSERT_TRUE(test::ProcessEventsUntil([&] { return delivered >= 5; }));
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(delivered, 5);
    EXPECT_FALSE(finished);

    // Destroying a running scanner joins its worker without waiting for the owner's thread.
    auto* running = new TFileScanner(root);
    running->Start();
    delete running;
    delete scanner;
    QCoreApplication::processEvents();  // the dropped hand-offs must not reach freed objects
}

// With a batch time, files follow each other within one turn of the event
// loop; every file still arrives once, Finished once, and a receiver that
// cancels or deletes the scanner in the middle of a batch ends it there.
TEST(CorvaneFileScanner, BatchedHandOffsDeliverEachFileOnceAndStopWhenTheReceiverSaysSo) {
    vt::TTempDir temp;
    const QString root = Q(temp.Path());
    for (int i = 0; i < 300; ++i) test::WriteText(root + QStringLiteral("/d%1/f%2.mp3").arg(i % 7).arg(i));

    {
        TFileScanner scanner(root);
        scanner.SetBatchTime(60000);  // everything found so far in one turn
        QStringList found;
        QObject::connect(&scanner, &TFileScanner::FileFound, [&](const QString& file) { found.append(file); });
        QSignalSpy finished(&scanner, &TFileScanner::Finished);
        scanner.Start();
        ASSERT_TRUE(test::ProcessEventsUntil([&] { return finished.count() > 0; }));
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
        EXPECT_EQ(finished.count(), 1);
        EXPECT_EQ(found.size(), 300);
        found.removeDuplicates();
        EXPECT_EQ(found.size(), 300);
    }

    for (const bool destroy : {false, true}) {
        auto* scanner = new TFileScanner(root);
        scanner->SetBatchTime(60000);
        int delivered = 0;
        bool finished = false;
        QObject::connect(scanner, &TFileScanner::FileFound, [&](const QString&) {
            if (++delivered != 5) return;
            if (destroy) delete scanner;  // from inside a hand-off, in the middle of a batch
            else scanner->Cancel();
        });
        QObject::connect(scanner, &TFileScanner::Finished, [&] { finished = true; });
        scanner->Start();
        ASSERT_TRUE(test::ProcessEventsUntil([&] { return delivered >= 5; }));
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
        EXPECT_EQ(delivered, 5) << (destroy ? "deleted" : "cancelled");
        EXPECT_FALSE(finished);
        if (!destroy) delete scanner;
    }
}

}  // namespace
}  // namespace corvane
