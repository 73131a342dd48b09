// TAutoTagService: a small client of the MusicBrainz web service over HTTPS
// (TLS 1.2 or 1.3, the certificate always checked), for one "Auto-Tag..."
// run. It searches recordings by artist, title and album and reads a
// release's album artist and year.
//
// Requests are synchronous for the caller, but the thread's event loop keeps
// running while one is under way (the window repaints and its Cancel button
// works). Requests are spaced by at least 1100 ms on a monotonic clock, as
// the service asks of its clients, and time out: 15 s to connect, 30 s for
// the answer.
#pragma once

#include <optional>

#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslConfiguration>

#include "app/services/AudioTag.h"

class QEventLoop;
class QNetworkAccessManager;
class QNetworkReply;

namespace corvane {

inline const QString kProductWebsite = QStringLiteral("https://example.org/corvane");
inline const QString kMusicBrainzEndpoint = QStringLiteral("https://musicbrainz.org");
// The service asks every client to name itself and a contact for its operators.
inline const QString kAutoTagUserAgent = QStringLiteral("Varnell/1.0 ( %1 )").arg(kProductWebsite);

struct TMBReleaseCandidate {
    QString RecordingId;
    QString ReleaseId;
    QString Title;
    QString Artist;
    QString Album;
    QString Year;
    qint32 Score = 0;
};

struct TAutoTagResult {
    QList<TMBReleaseCandidate> Candidates;
};

struct TAutoTagOptions {
    QString Endpoint = kMusicBrainzEndpoint;  // https only
    // Trusted besides the system's certificates (a service of one's own).
    QList<QSslCertificate> TrustedCertificates;
    QString UserAgent = kAutoTagUserAgent;    // not sent when blank
    int ConnectTimeoutMs = 15000;
    int ResponseTimeoutMs = 30000;
    int MinIntervalMs = 1100;
};

class TAutoTagService : public QObject {
    Q_OBJECT

public:
    explicit TAutoTagService(TAutoTagOptions options = {}, QObject* parent = nullptr);
    ~TAutoTagService() override;

    // The candidates in the service's order; empty when nothing matched or
    // the request failed (LastError tells which).
    TAutoTagResult SearchRecording(const QString& artist, const QString& title, const QString& album);
    // The release's first credited artist and the year of its date; false
    // when the request failed.
    bool GetReleaseDetails(const QString& releaseId, QString& albumArtist, QString& year);
    // Why the last request failed; empty after one that succeeded.
    const QString& LastError() const { return FLastError; }

    // Stops the request or the wait under way; later requests fail at once.
    void Cancel();
    bool IsCancelled() const { return FCancelled; }

    // The search text: each value inside its quoted phrase, with quotes and
    // backslashes escaped, so a value can never add terms or operators.
    static QString SearchQuery(const QString& artist, const QString& title, const QString& album);
    // A member as text (a number in decimal form); empty when missing.
    static QString JSONString(const QJsonObject& object, const QString& name);
    static QString FirstArtistCreditName(const QJsonObject& object);
    static void FirstRelease(const QJsonObject& object, QString& releaseId, QString& title);

private:
    std::optional<QJsonObject> GetJSON(const QByteArray& pathAndQuery);
    bool Throttle();
    QString Transfer(QNetworkReply* reply, QByteArray& body);

    TAutoTagOptions FOptions;
    QByteArray FEndpoint;    // encoded, without a trailing "/"
    QString FEndpointError;  // why the endpoint cannot be used
    QSslConfiguration FTls;
    QNetworkAccessManager* FHttp;
    QElapsedTimer FLastRequest;  // since the last request ended; invalid before the first
    QString FLastError;
    bool FCancelled = false;
    QNetworkReply* FReply = nullptr;   // the request under way
    QEventLoop* FWaiting = nullptr;    // the spacing wait under way
};

// A picked candidate applied to a record as the user's edits: its title,
// artist and album, then the release's album artist and year, each only when
// not blank (and the year only when it is one). Returns whether a field changed.
bool ApplyCandidate(TAudioTag& tag, const TMBReleaseCandidate& pick, const QString& albumArtist, const QString& year);

}  // namespace corvane
