// "Auto-Tag..." through the real window and its pick dialog, against a local
// HTTPS fake of the MusicBrainz service.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTreeWidget>
#include <QUrlQuery>

#include "app/ui/AutoTagPickDialog.h"
#include "tests/app/DialogTestSupport.h"
#include "tests/app/HttpsFake.h"
#include "tests/app/WindowTestSupport.h"

namespace corvane {
namespace {

using test::DialogButton;
using test::OnDisk;
using test::Q;
using test::S;
using test::THttpsAnswer;
using test::THttpsFake;
using test::THttpsRequest;
using test::TWindowFixture;
using test::WhenShown;
namespace vt = velmora::test;

// A copy of a fixture with these artist and title.
QString Song(TWindowFixture& f, const char* fixture, const std::string& as, const QString& artist,
             const QString& title) {
    // The fixture is copied first so the tag edits below land on a scratch file inside the test
    // folder, and the returned path is that copy's path.
    const QString path = f.Copy(fixture, as);
    TTagService service;
    TAudioTag tag;
    service.LoadTag(path, tag);
    tag.Artist = artist;
    tag.Title = title;
    // Exactly the two assigned fields are marked as changed before the save; an empty title, as
    // for the untitled song, is written this way too.
    tag.ChangedFields = FieldBit(TTagField::Artist) | FieldBit(TTagField::Title);
    EXPECT_TRUE(service.SaveTag(tag, false).Ok);
    return path;
}

// The service: each artist names an outcome.
THttpsAnswer Service(const THttpsRequest& request) {
    // Release lookups are answered before any query parsing, because their target carries no query
    // parameter; every release reports the same album artist and date, which later show up in the
    // saved tags as TPE2 and the year 1987.
    if (request.Target.startsWith("/ws/2/release/"))
        return {200, "OK", test::ReleaseJson("The Album Artist", "1987-06-01")};
    const QString query = QUrlQuery(QUrl::fromEncoded("https://h" + request.Target))
                              .queryItemValue(QStringLiteral("query"), QUrl::FullyDecoded);
    // Each special artist gets one failure: HTTP 503, a body that is not JSON, or an empty
    // recordings array; the expected message list has one entry for each of these, in this order.
    if (query.startsWith(QStringLiteral("artist:\"Down\""))) return {503, "Service Unavailable", "{}"};
    if (query.startsWith(QStringLiteral("artist:\"Broken\""))) return {200, "OK", "<html>"};
    if (query.startsWith(QStringLiteral("artist:\"Nobody\""))) return {200, "OK", "{\"recordings\":[]}"};
    // Any other artist gets two recordings; the second one (score 85, release rel-2) is the one
    // the test picks, so the next request fetches rel-2.
    return {200, "OK",
            test::RecordingsJson({{"rec-1", "Wrong One", "Someone", 90, "rel-0", "Other Album"},
                                  {"rec-2", "Right Title", "Right Artist", 85, "rel-2", "Right Album"}})};
}

// Six songs in one run: the first is picked, the second cancelled, the third has no title, and the
// last three hit the service's failure answers; the pacing and the undo count are only meaningful
// across the whole run.
TEST(CorvaneAutoTagWindow, PickCancelFailuresAndSpacing) {
    THttpsFake fake(Service);
    TWindowFixture f;
    // The settings aim the MusicBrainz client at the fake's endpoint and name the fake's
    // certificate file as the one to trust, with CRLF line ends.
    test::WriteText(f.SettingsFile, "[MusicBrainz]\r\nEndpoint=" + fake.Endpoint().toUtf8() +
                                        "\r\nTrustedCertificate=" + THttpsFake::CertificateFile().toUtf8() + "\r\n");
    // The numbers 1 to 6 at the start of the file names make the sort by file name fix the order
    // in which the run visits the songs.
    const QString picked = Song(f, "id3v24-mutagen.mp3", "music/1 picked.mp3", "Band", "Song");
    const QString cancelled = Song(f, "id3v23-id3lib.mp3", "music/2 cancelled.mp3", "Band", "Other Song");
    // Its empty title makes this song the one the expected messages report as lacking Artist and
    // Title.
    const QString untitled = Song(f, "plain.mp3", "music/3 untitled.mp3", "Band", "");
    const QString down = Song(f, "plain.mp3", "music/4 down.mp3", "Down", "X");
    const QString broken = Song(f, "plain.mp3", "music/5 broken.mp3", "Broken", "X");
    const QString nothing = Song(f, "plain.mp3", "music/6 nothing.mp3", "Nobody", "X");
    f.Open(Q(f.Dir.File("music")));
    const QStringList all = {picked, cancelled, untitled, down, broken, nothing};
    f.List()->sortByColumn(fcFile, Qt::AscendingOrder);  // files are searched in list order
    f.Select(all);
    // This pins the visiting order; without it, the dialog checks (picked first, cancelled second)
    // would not line up.
    ASSERT_EQ(f.Window->GetSelectedFiles(), all);

    // These baselines are taken before the run: the audio checksum shows that only tags change,
    // the peer tags hold the fields auto-tag must leave alone, the raw bytes show that the
    // cancelled file is untouched, and the undo count shows a single snapshot.
    const std::string audio = vt::AudioMd5(S(picked));
    const vt::TPeerTags peerBefore = vt::PeerTags(S(picked));
    const std::vector<uint8_t> cancelledBytes = vt::ReadFileBytes(S(cancelled));
    const int undoBefore = f.Window->Controller().UndoCount();

    int dialogs = 0;
    // The handler is armed before the click because the dialog's exec() blocks; WhenShown polls
    // for the modal dialog and runs this once, from inside that dialog's event loop.
    WhenShown<TFrmAutoTagPick>([&](TFrmAutoTagPick* pick) {
        ++dialogs;
        // While the run is under way the window takes no other command.
        EXPECT_FALSE(f.Window->findChild<QAction*>("ActionRescan")->isEnabled());
        EXPECT_FALSE(f.Window->findChild<QAction*>("ActionSave")->isEnabled());
        EXPECT_FALSE(f.Child<QToolButton>("btnQuickActions")->isEnabled());
        EXPECT_EQ(S(pick->windowTitle()), "Results from Online Database");
        EXPECT_EQ(S(pick->findChild<QLabel*>("Label1")->text()), "Results for " + S(picked));
        auto* list = pick->findChild<QTreeWidget*>("lv");
        // There are two rows, one for each recording the fake returns: row 0 is the score-90 decoy
        // and row 1 is the "Right Album" candidate.
        ASSERT_EQ(list->topLevelItemCount(), 2);
        EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("Score"));
        EXPECT_EQ(list->columnWidth(1), 250);
        EXPECT_EQ(S(list->topLevelItem(1)->text(0)), "85");
        EXPECT_EQ(S(list->topLevelItem(1)->text(3)), "Right Album");
        EXPECT_TRUE(DialogButton(pick, QDialogButtonBox::Ok)->isEnabled());
        // Making row 1 current before pressing OK picks the score-85 candidate over the
        // higher-scored first row.
        list->setCurrentItem(list->topLevelItem(1));
        // After OK the run moves on to the next file; the nested handler is armed after this
        // click, and its timer keeps polling until the second dialog is the active modal widget.
        QTest::mouseClick(DialogButton(pick, QDialogButtonBox::Ok), Qt::LeftButton);
        // The next file's dialog is cancelled.
        WhenShown<TFrmAutoTagPick>([&](TFrmAutoTagPick* next) {
            ++dialogs;
            EXPECT_EQ(S(next->findChild<QLabel*>("Label1")->text()), "Results for " + S(cancelled));
            // Cancelling must leave this file byte for byte as it was, which is checked against
            // cancelledBytes.
            QTest::mouseClick(DialogButton(next, QDialogButtonBox::Cancel), Qt::LeftButton);
        });
    });
    // Settle lets the requests, dialogs and messages of the run finish before anything is counted.
    f.Click("ToolButton1");
    f.Settle();
    // Only the first two songs got results to choose from; every other song ends in a message
    // instead of a dialog.
    EXPECT_EQ(dialogs, 2);
    EXPECT_TRUE(f.Window->findChild<QAction*>("ActionRescan")->isEnabled());
    EXPECT_TRUE(f.Child<QToolButton>("btnQuickActions")->isEnabled());
    // One message for each song that got no dialog, in list order: the untitled song, the 503, the
    // non-JSON body and the empty result.
    EXPECT_EQ(f.Services->Messages,
              (QStringList{"information: Need at least Artist and Title to auto-tag:\r\n3 untitled.mp3",
                           "warning: MusicBrainz service is currently unavailable. Try again in a minute.\r\n"
                           "HTTP 503: Service Unavailable",
                           "warning: MusicBrainz service is currently unavailable. Try again in a minute.\r\n"
                           "Invalid JSON response",
                           "information: No matches found for:\r\nNobody - X"}));

    // The pick and its release, saved; what auto-tagging does not fill stays.
    const vt::TPeerTags peer = vt::PeerTags(S(picked));
    // Title, artist and album come from the picked recording; the album artist and the year come
    // from the rel-2 release, with "1987-06-01" reduced to "1987".
    EXPECT_EQ(peer.Get("id3v2.TIT2"), "Right Title");
    EXPECT_EQ(peer.Get("id3v2.TPE1"), "Right Artist");
    EXPECT_EQ(peer.Get("id3v2.TALB"), "Right Album");
    EXPECT_EQ(peer.Get("id3v2.TPE2"), "The Album Artist");
    EXPECT_EQ(peer.Get("id3v2.TDRC"), "1987");
    // Genre, track, comment and both pictures are not filled by auto-tagging, so they must equal
    // what was read before the run.
    for (const char* kept : {"id3v2.TCON", "id3v2.TRCK", "id3v2.COMM:Note:deu", "id3v2.APIC:Cover", "id3v2.APIC:Back"})
        EXPECT_EQ(peer.GetAll(kept), peerBefore.GetAll(kept)) << kept;
    // An unchanged audio checksum means the save rewrote tags only.
    EXPECT_EQ(vt::AudioMd5(S(picked)), audio);
    EXPECT_EQ(vt::ReadFileBytes(S(cancelled)), cancelledBytes);
    // One undo snapshot for the whole run.
    EXPECT_EQ(f.Window->Controller().UndoCount(), undoBefore + 1);

    // Searches, the release and the next searches, each at least 1100 ms after the one before.
    const QList<THttpsRequest>& requests = fake.Requests();
    // The six requests are: the first song's search, release rel-2, then the searches for the
    // cancelled, down, broken and nobody songs; the untitled song sends none.
    ASSERT_EQ(requests.size(), 6);
    // Index 1 is the release lookup, which comes right after the first search and before the next
    // file's search.
    EXPECT_EQ(requests[1].Target, "/ws/2/release/rel-2?fmt=json");
    for (qsizetype i = 1; i < requests.size(); ++i) {
        // The gap is measured between each pair of consecutive requests, so the pacing holds for
        // searches and release lookups alike.
        EXPECT_GE(requests[i].AtMs - requests[i - 1].AtMs, 1100) << i;
        EXPECT_TRUE(requests[i].UserAgent.startsWith("Varnell/1.0 (")) << requests[i].UserAgent.toStdString();
    }
}

TEST(CorvaneAutoTagWindow, PickDialogWithoutRowsOffersNoOkAndADoubleClickPicks) {
    TMBReleaseCandidate pick;
    WhenShown<TFrmAutoTagPick>([](TFrmAutoTagPick* dialog) {
        // With no rows there is nothing to pick, so OK starts disabled and Cancel is the only way
        // out; ExecutePick then returns false.
        EXPECT_FALSE(DialogButton(dialog, QDialogButtonBox::Ok)->isEnabled());
        QTest::mouseClick(DialogButton(dialog, QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    EXPECT_FALSE(TFrmAutoTagPick::ExecutePick(nullptr, QStringLiteral("/x.mp3"), {}, pick));

    // Only the titles are set, so the title read back from pick shows which row was chosen.
    TMBReleaseCandidate first, second;
    first.Title = QStringLiteral("First");
    second.Title = QStringLiteral("Second");
    WhenShown<TFrmAutoTagPick>([](TFrmAutoTagPick* dialog) {
        auto* list = dialog->findChild<QTreeWidget*>("lv");
        // The row is made current and clicked once first, so the double click lands on a selected
        // row at its centre.
        list->setCurrentItem(list->topLevelItem(1));
        const QRect row = list->visualItemRect(list->topLevelItem(1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
        // If the dialog is still open, rejecting it lets ExecutePick return, so the test fails
        // instead of hanging in exec().
        if (dialog->isVisible()) {
            ADD_FAILURE() << "a double click did not close the dialog";
            dialog->reject();
        }
    });
    // The double-clicked row is index 1, so ExecutePick reports success and fills pick with
    // "Second".
    ASSERT_TRUE(TFrmAutoTagPick::ExecutePick(nullptr, QStringLiteral("/x.mp3"), {first, second}, pick));
    EXPECT_EQ(S(pick.Title), "Second");
}

}  // namespace
}  // namespace corvane
