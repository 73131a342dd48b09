// The MusicBrainz client against a local HTTPS fake of the service.
#include <gtest/gtest.h>

#include <QUrlQuery>

#include "app/services/AutoTagService.h"
#include "tests/app/HttpsFake.h"

namespace corvane {
namespace {

using test::S;
using test::THttpsAnswer;
using test::THttpsFake;
using test::THttpsRequest;

// Each client talks to the local fake and trusts only the fake's own certificate.
TAutoTagOptions Trusting(const THttpsFake& fake) {
    TAutoTagOptions options;
    options.Endpoint = fake.Endpoint();
    options.TrustedCertificates = {THttpsFake::Certificate()};
    return options;
}

// The query text the service received, decoded.
QString QueryOf(const THttpsRequest& request) {
    // The fake records only the path and query, so a dummy scheme and host make the target
    // parseable as a URL.
    const QUrl url = QUrl::fromEncoded("https://h" + request.Target);
    return QUrlQuery(url).queryItemValue(QStringLiteral("query"), QUrl::FullyDecoded);
}

TEST(CorvaneAutoTagService, SearchSendsAnEscapedQueryAndReadsCandidatesInOrder) {
    THttpsFake fake([](const THttpsRequest&) {
        // The first recording's title carries JSON-escaped quotes. The second recording has no
        // release (nullptr), which exercises the empty album and release id.
        return THttpsAnswer{200, "OK",
                            test::RecordingsJson({{"rec-1", "Song \\\"One\\\"", "Band", 100, "rel-1", "Album One"},
                                                  {"rec-2", "Song", "Other", 57, nullptr, ""}})};
    });
    TAutoTagService client(Trusting(fake));
    // The artist holds quotes and a backslash, the title holds "OR" and "+", and the album is only
    // blanks.
    const TAutoTagResult result =
        client.SearchRecording(QStringLiteral("A \"B\" \\ C"), QStringLiteral("x OR y+z"), QStringLiteral("  "));
    EXPECT_EQ(S(client.LastError()), "");
    ASSERT_EQ(result.Candidates.size(), 2);
    const TMBReleaseCandidate& first = result.Candidates[0];
    EXPECT_EQ(S(first.RecordingId), "rec-1");
    EXPECT_EQ(S(first.Title), "Song \"One\"");
    EXPECT_EQ(S(first.Artist), "Band");
    EXPECT_EQ(first.Score, 100);
    EXPECT_EQ(S(first.ReleaseId), "rel-1");
    EXPECT_EQ(S(first.Album), "Album One");
    EXPECT_EQ(S(first.Year), "");
    // A recording without releases leaves album and release id empty.
    EXPECT_EQ(S(result.Candidates[1].ReleaseId), "");
    EXPECT_EQ(S(result.Candidates[1].Album), "");

    ASSERT_EQ(fake.Requests().size(), 1);
    const THttpsRequest& request = fake.Requests()[0];
    EXPECT_EQ(request.Method, "GET");
    // A single GET to the recording search, with JSON output and at most 25 results.
    EXPECT_TRUE(request.Target.startsWith("/ws/2/recording/?fmt=json&limit=25&query=")) << request.Target.toStdString();
    // "+" is escaped, or the service would read it as a blank.
    EXPECT_TRUE(request.Target.contains("y%2Bz")) << request.Target.toStdString();
    // A blank album adds no release term; quotes and backslashes stay inside their phrases.
    EXPECT_EQ(S(QueryOf(request)), R"(artist:"A \"B\" \\ C" AND recording:"x OR y+z")");
    EXPECT_EQ(request.UserAgent.toStdString(), S(kAutoTagUserAgent));
    EXPECT_TRUE(request.UserAgent.startsWith("Varnell/1.0 ("));
    EXPECT_EQ(request.Accept, "application/json");

    client.SearchRecording(QStringLiteral("Band"), QStringLiteral("Song"), QStringLiteral("Album"));
    ASSERT_EQ(fake.Requests().size(), 2);
    EXPECT_EQ(S(QueryOf(fake.Requests()[1])), R"(artist:"Band" AND recording:"Song" AND release:"Album")");
}

TEST(CorvaneAutoTagService, FailuresTellWhy) {
    struct TCase {
        THttpsAnswer Answer;
        const char* Error;
    };
    const TCase cases[] = {
        {{503, "Service Unavailable", "{}"}, "HTTP 503: Service Unavailable"},
        {{404, "Not Found", ""}, "HTTP 404: Not Found"},
        {{200, "OK", "{\"recordings\":["}, "Invalid JSON response"},
        {{200, "OK", "[{\"id\":1}]"}, "Invalid JSON response"},
    };
    for (const TCase& c : cases) {
        // The fake's handler captures the current case by reference, so each fake answers with its
        // own case while the loop body runs.
        THttpsFake fake([&](const THttpsRequest&) { return c.Answer; });
        TAutoTagService client(Trusting(fake));
        // Every failure leaves no candidates, and LastError names the cause: the HTTP code and
        // reason, or an invalid JSON body, including a body that is an array.
        EXPECT_TRUE(client.SearchRecording(QStringLiteral("a"), QStringLiteral("b"), QString()).Candidates.isEmpty());
        EXPECT_EQ(S(client.LastError()), c.Error);
    }
    // Nothing matched: no candidates and no error.
    THttpsFake empty([](const THttpsRequest&) { return THttpsAnswer{200, "OK", "{\"recordings\":[1,\"x\"]}"}; });
    TAutoTagService client(Trusting(empty));
    EXPECT_TRUE(client.SearchRecording(QStringLiteral("a"), QStringLiteral("b"), QString()).Candidates.isEmpty());
    EXPECT_EQ(S(client.LastError()), "");
}

TEST(CorvaneAutoTagService, CertificateIsCheckedAndAStalledServerTimesOut) {
    // The fourth answer field makes the fake hold its reply; the timeout case below relies on
    // this.
    THttpsFake fake([](const THttpsRequest&) { return THttpsAnswer{200, "OK", "{}", true}; });
    TAutoTagOptions untrusted;
    untrusted.Endpoint = fake.Endpoint();
    // Without the fake's certificate among the trusted ones, the TLS handshake fails before any
    // request is sent.
    TAutoTagService refusing(untrusted);
    refusing.SearchRecording(QStringLiteral("a"), QStringLiteral("b"), QString());
    EXPECT_FALSE(refusing.LastError().isEmpty());
    EXPECT_TRUE(fake.Requests().isEmpty());  // nothing was sent to a server it could not verify

    TAutoTagOptions impatient = Trusting(fake);
    // With a limit of 300 ms the message reports 0.3 seconds, and the fake confirms that the
    // request itself did arrive.
    impatient.ResponseTimeoutMs = 300;
    TAutoTagService client(impatient);
    client.SearchRecording(QStringLiteral("a"), QStringLiteral("b"), QString());
    EXPECT_EQ(S(client.LastError()), "The server did not answer within 0.3 seconds.");
    EXPECT_EQ(fake.Requests().size(), 1);

    TAutoTagOptions plain;
    // A plain http endpoint is refused by its scheme, before any connection is tried.
    plain.Endpoint = QStringLiteral("http://127.0.0.1:1");
    TAutoTagService http(plain);
    http.SearchRecording(QStringLiteral("a"), QStringLiteral("b"), QString());
    EXPECT_EQ(S(http.LastError()), "The MusicBrainz address \"http://127.0.0.1:1\" is not an https address.");
}

TEST(CorvaneAutoTagService, ReleaseDetailsAndRequestSpacing) {
    struct TDate {
        const char* Date;
        const char* Year;
    };
    // A year is taken only from a date of at least four characters: "198" gives an empty year, and
    // "1987-06-01" gives "1987".
    const TDate dates[] = {{"1987", "1987"}, {"198", ""}, {"1987-06-01", "1987"}};
    int next = 0;
    THttpsFake fake([&](const THttpsRequest&) {
        // The counter walks the dates in the same order as the loop below, so the nth request gets
        // the nth date.
        return THttpsAnswer{200, "OK", test::ReleaseJson("The Artist", dates[next++ % 3].Date)};
    });
    TAutoTagOptions options = Trusting(fake);
    TAutoTagService client(options);
    for (const TDate& date : dates) {
        QString albumArtist, year;
        // The id from an answer is one path segment, whatever it holds.
        ASSERT_TRUE(client.GetReleaseDetails(QStringLiteral("a/b?c d"), albumArtist, year)) << S(client.LastError());
        EXPECT_EQ(S(albumArtist), "The Artist");
        EXPECT_EQ(S(year), date.Year) << date.Date;
    }
    ASSERT_EQ(fake.Requests().size(), 3);
    // The id is escaped as a single path segment: "/" becomes %2F, "?" becomes %3F and the blank
    // becomes %20.
    EXPECT_EQ(fake.Requests()[0].Target, "/ws/2/release/a%2Fb%3Fc%20d?fmt=json");
    // Consecutive requests from one client are at least 1100 ms apart, as recorded by the fake.
    for (int i = 1; i < 3; ++i)
        EXPECT_GE(fake.Requests()[i].AtMs - fake.Requests()[i - 1].AtMs, 1100) << i;

    QString albumArtist = QStringLiteral("x"), year = QStringLiteral("y");
    // A blank release id fails without sending a request and clears both output strings.
    EXPECT_FALSE(client.GetReleaseDetails(QStringLiteral(" "), albumArtist, year));
    EXPECT_EQ(S(client.LastError()), "ReleaseId is empty");
    EXPECT_EQ(S(albumArtist + year), "");
    EXPECT_EQ(fake.Requests().size(), 3);
}

TEST(CorvaneAutoTagService, ApplyingACandidateChangesOnlyWhatItBrings) {
    TAudioTag tag;
    tag.Title = QStringLiteral("old title");
    tag.Album = QStringLiteral("old album");
    tag.Genre = QStringLiteral("Rock");
    tag.Year = QStringLiteral("1999");
    TMBReleaseCandidate pick;
    pick.Title = QStringLiteral("New Title");
    pick.Artist = QStringLiteral("New Artist");
    pick.Album = QStringLiteral(" ");
    // A blank album and an empty year in the candidate leave the tag's old values in place, while
    // the album artist passed in is applied.
    EXPECT_TRUE(ApplyCandidate(tag, pick, QStringLiteral("Album Artist"), QString()));
    EXPECT_EQ(S(tag.Title), "New Title");
    EXPECT_EQ(S(tag.Artist), "New Artist");
    EXPECT_EQ(S(tag.Album), "old album");
    EXPECT_EQ(S(tag.AlbumArtist), "Album Artist");
    EXPECT_EQ(S(tag.Year), "1999");
    EXPECT_EQ(S(tag.Genre), "Rock");
    // ChangedFields holds bits only for the three fields that were really set; Album, Year and
    // Genre stay unflagged.
    EXPECT_EQ(tag.ChangedFields,
              FieldBit(TTagField::Title) | FieldBit(TTagField::Artist) | FieldBit(TTagField::AlbumArtist));
}

}  // namespace
}  // namespace corvane
