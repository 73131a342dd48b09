/*
 * Searches the MusicBrainz web service for recordings, reads a release's album artist and year,
 * and applies a picked match to a tag record. Each public lookup builds a path and query. GetJSON
 * then checks the endpoint validated by the constructor, waits in Throttle for the spacing since
 * the previous request, and hands the reply to Transfer. Transfer runs a nested event loop until
 * the reply finishes, times out or grows too large. FReply and FWaiting point at whichever wait is
 * under way, so Cancel can end it from a slot that loop runs; FCancelled then stays set, and every
 * later request fails with "Cancelled."
 */
#include "app/services/AutoTagService.h"

#include <cmath>

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include "app/services/TagEditing.h"

namespace corvane {

namespace {

// A search answer of 25 recordings is a few hundred kilobytes at most.
constexpr qint64 kMaxResponseBytes = 16 * 1024 * 1024;
// Passed to setMaximumRedirectsAllowed, so a request needing a sixth redirect fails.
constexpr int kMaxRedirects = 5;
const QString kCancelled = QStringLiteral("Cancelled.");

// Backslashes are doubled before quotes are escaped; the other order would double the backslashes
// just added. For example, a"b\c becomes a\"b\\c.
QString InsidePhrase(const QString& value) {
    QString escaped = value;
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    escaped.replace(u'"', QStringLiteral("\\\""));
    return escaped;
}

bool IsBlank(const QString& text) { return text.trimmed().isEmpty(); }

}  // namespace

TAutoTagService::TAutoTagService(TAutoTagOptions options, QObject* parent)
    : QObject(parent), FOptions(std::move(options)), FHttp(new QNetworkAccessManager(this)) {
    // StrictMode makes a malformed address invalid instead of corrected. A bad endpoint does not
    // stop construction: the error is kept, and GetJSON fails every request with it.
    const QUrl endpoint(FOptions.Endpoint.trimmed(), QUrl::StrictMode);
    if (!endpoint.isValid() || endpoint.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) != 0 ||
        endpoint.host().isEmpty() || endpoint.hasQuery() || endpoint.hasFragment()) {
        FEndpointError = QStringLiteral("The MusicBrainz address \"%1\" is not an https address.").arg(FOptions.Endpoint);
    }
    FEndpoint = endpoint.toEncoded();
    while (FEndpoint.endsWith('/')) FEndpoint.chop(1);

    FTls = QSslConfiguration::defaultConfiguration();
    FTls.setProtocol(QSsl::TlsV1_2OrLater);
    // Without named certificates, the default configuration's trust stays as it is.
    if (!FOptions.TrustedCertificates.isEmpty()) {
        // Naming certificates replaces the system's on-demand list: both are kept.
        QList<QSslCertificate> trusted = QSslConfiguration::systemCaCertificates();
        trusted += FOptions.TrustedCertificates;
        FTls.setCaCertificates(trusted);
    }
}

// Cancelling here ends a request or spacing wait still under way before the object goes away.
TAutoTagService::~TAutoTagService() { Cancel(); }

void TAutoTagService::Cancel() {
    FCancelled = true;
    // abort() makes the reply emit finished, which quits the loop in Transfer.
    if (FReply != nullptr) FReply->abort();
    if (FWaiting != nullptr) FWaiting->quit();
}

QString TAutoTagService::SearchQuery(const QString& artist, const QString& title, const QString& album) {
    QString query = QStringLiteral("artist:\"%1\" AND recording:\"%2\"").arg(InsidePhrase(artist), InsidePhrase(title));
    // Artist and title are always present, even when blank (artist:"" AND recording:"x"); only the
    // album clause is optional.
    if (!IsBlank(album)) query += QStringLiteral(" AND release:\"%1\"").arg(InsidePhrase(album));
    return query;
}

QString TAutoTagService::JSONString(const QJsonObject& object, const QString& name) {
    const QJsonValue value = object.value(name);
    if (value.isString()) return value.toString();
    if (!value.isDouble()) return QString();
    const double number = value.toDouble();
    // Whole numbers below 1e15 are shown without an exponent, so 1987.0 gives "1987"; other
    // numbers use up to 15 significant digits, so 1.5 gives "1.5".
    if (std::floor(number) == number && std::fabs(number) < 1e15) return QString::number(static_cast<qint64>(number));
    return QString::number(number, 'g', 15);
}

QString TAutoTagService::FirstArtistCreditName(const QJsonObject& object) {
    const QJsonArray credits = object.value(QStringLiteral("artist-credit")).toArray();
    // Only the first credit counts; a missing or malformed first entry gives empty text.
    if (credits.isEmpty() || !credits.first().isObject()) return QString();
    const QJsonValue artist = credits.first().toObject().value(QStringLiteral("artist"));
    return artist.isObject() ? JSONString(artist.toObject(), QStringLiteral("name")) : QString();
}

void TAutoTagService::FirstRelease(const QJsonObject& object, QString& releaseId, QString& title) {
    // Both outputs are cleared first, so a missing release leaves them empty rather than holding
    // the caller's earlier values.
    releaseId.clear();
    title.clear();
    const QJsonArray releases = object.value(QStringLiteral("releases")).toArray();
    if (releases.isEmpty() || !releases.first().isObject()) return;
    const QJsonObject release = releases.first().toObject();
    releaseId = JSONString(release, QStringLiteral("id"));
    title = JSONString(release, QStringLiteral("title"));
}

TAutoTagResult TAutoTagService::SearchRecording(const QString& artist, const QString& title, const QString& album) {
    TAutoTagResult result;
    const std::optional<QJsonObject> answer =
        GetJSON("/ws/2/recording/?fmt=json&limit=25&query=" + QUrl::toPercentEncoding(SearchQuery(artist, title, album)));
    // On failure Candidates stays empty, just as when nothing matched; only LastError tells the
    // two apart.
    if (!answer) return result;
    for (const QJsonValue& element : answer->value(QStringLiteral("recordings")).toArray()) {
        if (!element.isObject()) continue;
        const QJsonObject recording = element.toObject();
        TMBReleaseCandidate candidate;
        candidate.RecordingId = JSONString(recording, QStringLiteral("id"));
        candidate.Title = JSONString(recording, QStringLiteral("title"));
        candidate.Artist = FirstArtistCreditName(recording);
        const QJsonValue score = recording.value(QStringLiteral("score"));
        // A score that is missing or not a number counts as 0.
        candidate.Score = score.isDouble() ? score.toInt() : 0;
        FirstRelease(recording, candidate.ReleaseId, candidate.Album);
        result.Candidates.append(candidate);
    }
    return result;
}

bool TAutoTagService::GetReleaseDetails(const QString& releaseId, QString& albumArtist, QString& year) {
    albumArtist.clear();
    year.clear();
    if (IsBlank(releaseId)) {
        FLastError = QStringLiteral("ReleaseId is empty");
        return false;
    }
    // The id comes from the service's answer: one path segment, whatever it holds.
    const std::optional<QJsonObject> release = GetJSON("/ws/2/release/" + QUrl::toPercentEncoding(releaseId) + "?fmt=json");
    if (!release) return false;
    albumArtist = FirstArtistCreditName(*release);
    const QString date = JSONString(*release, QStringLiteral("date"));
    // The year is the first four characters of the date, so "1997-05-12" gives "1997"; a date of
    // three characters or fewer leaves the year empty, and the call still returns true.
    if (date.size() > 3) year = date.left(4);
    return true;
}

bool TAutoTagService::Throttle() {
    // Until the interval has passed on the monotonic clock: a timer may wake early.
    while (!FCancelled && FLastRequest.isValid() && FLastRequest.elapsed() < FOptions.MinIntervalMs) {
        QEventLoop wait;
        // FWaiting is pointed at this loop while it runs, so Cancel can quit it, and it is cleared
        // before the loop goes out of scope.
        FWaiting = &wait;
        // The wait is recomputed on each pass: with an interval of 1100 ms and 400 ms elapsed, it
        // is 700 ms.
        QTimer::singleShot(static_cast<int>(FOptions.MinIntervalMs - FLastRequest.elapsed()), Qt::PreciseTimer, &wait,
                           &QEventLoop::quit);
        wait.exec();
        FWaiting = nullptr;
    }
    return !FCancelled;
}

std::optional<QJsonObject> TAutoTagService::GetJSON(const QByteArray& pathAndQuery) {
    // Cleared at the start, so a request that succeeds leaves LastError empty.
    FLastError.clear();
    if (!FEndpointError.isEmpty()) {
        FLastError = FEndpointError;
        return std::nullopt;
    }
    if (!Throttle()) {
        FLastError = kCancelled;
        return std::nullopt;
    }
    QNetworkRequest request(QUrl::fromEncoded(FEndpoint + pathAndQuery, QUrl::StrictMode));
    if (!IsBlank(FOptions.UserAgent)) request.setHeader(QNetworkRequest::UserAgentHeader, FOptions.UserAgent);
    request.setRawHeader("Accept", "application/json");
    request.setSslConfiguration(FTls);
    // Over HTTP/2 there is no status text to show.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // This policy refuses a redirect from https to plain http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);

    QByteArray body;
    QNetworkReply* reply = FHttp->get(request);
    FLastError = Transfer(reply, body);
    // Restarted when each transfer ends, failed or not, so the spacing counts from the end of the
    // last request. Requests refused before sending leave it untouched.
    FLastRequest.start();
    if (!FLastError.isEmpty()) return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    // An array, a bare value or unparsable text all end here.
    if (!document.isObject()) {
        FLastError = QStringLiteral("Invalid JSON response");
        return std::nullopt;
    }
    return document.object();
}

// Runs one request to its end: the body of a 2xx answer, or why there is none.
QString TAutoTagService::Transfer(QNetworkReply* reply, QByteArray& body) {
    // Set for the length of the transfer, so Cancel can abort this reply.
    FReply = reply;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    QString stopped;
    bool sent = false;
    // The deadline first limits connecting; once the request is sent, it restarts with the
    // response limit, so the two timeouts apply one after the other.
    connect(reply, &QNetworkReply::requestSent, &loop, [&] {
        sent = true;
        deadline.start(FOptions.ResponseTimeoutMs);
    });
    connect(&deadline, &QTimer::timeout, &loop, [&] {
        // The phase decides the words: a 30000 ms response limit reads "30 seconds".
        stopped = sent ? QStringLiteral("The server did not answer within %1 seconds.").arg(FOptions.ResponseTimeoutMs / 1000.0)
                       : QStringLiteral("No connection to the server within %1 seconds.").arg(FOptions.ConnectTimeoutMs / 1000.0);
        reply->abort();
    });
    connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64) {
        // The limit is checked against the running byte count; once a reason is recorded, later
        // progress signals change nothing.
        if (received <= kMaxResponseBytes || !stopped.isEmpty()) return;
        stopped = QStringLiteral("The server's answer is too large.");
        reply->abort();
    });
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    deadline.start(FOptions.ConnectTimeoutMs);
    // A reply that finished already would never emit finished again, so the loop is not entered.
    if (!reply->isFinished()) loop.exec();
    FReply = nullptr;
    // Deletion is deferred to the event loop, so the reply's attributes and body can still be read
    // below.
    reply->deleteLater();

    // Cancellation and this method's own reasons come first, because an aborted reply carries only
    // a generic error text.
    if (FCancelled) return kCancelled;
    if (!stopped.isEmpty()) return stopped;
    // A 503 also sets an error: the status is read first.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A reply with no HTTP status, such as a failed connection, skips this check and reports the
    // network error below.
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299))
        return QStringLiteral("HTTP %1: %2")
            .arg(status.toInt())
            .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    if (reply->error() != QNetworkReply::NoError) return reply->errorString();
    body = reply->readAll();
    return QString();
}

bool ApplyCandidate(TAudioTag& tag, const TMBReleaseCandidate& pick, const QString& albumArtist, const QString& year) {
    bool changed = false;
    // Blank values are skipped, so applying a candidate never clears a field.
    const auto apply = [&](TTagField field, const QString& value) {
        if (!IsBlank(value)) changed |= SetEditedField(tag, field, value);
    };
    apply(TTagField::Title, pick.Title);
    apply(TTagField::Artist, pick.Artist);
    apply(TTagField::Album, pick.Album);
    apply(TTagField::AlbumArtist, albumArtist);
    // The year is applied only when NumericProblem finds nothing wrong with it.
    if (NumericProblem(TTagField::Year, year).isEmpty()) apply(TTagField::Year, year);
    return changed;
}

}  // namespace corvane
