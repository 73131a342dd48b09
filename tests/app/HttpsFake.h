// A local stand-in for the MusicBrainz web service: an HTTPS server on
// 127.0.0.1 with a throw-away certificate made for the test run, answering
// each request with what the test's handler returns. Tests never reach the
// internet; the client is told to trust this certificate only.
#pragma once

#include <functional>

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QUrl>

#include "tests/app/AppTestSupport.h"

namespace corvane::test {

// One request as the fake parsed it: method and target from the request line, two headers, and
// when it came; any body is not read.
struct THttpsRequest {
    QByteArray Method;
    QByteArray Target;  // path and query as sent
    QByteArray UserAgent;
    QByteArray Accept;
    // Milliseconds since the constructor started FClock, so a test can measure the gap between two
    // requests.
    qint64 AtMs = 0;    // when it arrived, on the fake's monotonic clock
};

// The handler's reply to one request; the defaults give a 200 OK with an empty body.
struct THttpsAnswer {
    int Status = 200;
    QByteArray Reason = "OK";
    QByteArray Body;
    // The connection then stays open with nothing sent, so the client waits as on a stalled
    // server.
    bool Silent = false;  // never answers (a stalled server)
};

// The key and certificate, made once per test run with the openssl tool.
struct TThrowAwayCertificate {
    QSslKey Key;
    QSslCertificate Certificate;
    QString CertificateFile;  // PEM

    // A function-local static: the key and certificate are made on first use and shared by every
    // fake of the process.
    static const TThrowAwayCertificate& Get() {
        static const TThrowAwayCertificate made = Make();
        return made;
    }

private:
    static TThrowAwayCertificate Make() {
        // Static so the PEM files outlive Make: CertificateFile names a file in this folder for
        // the rest of the run.
        static velmora::test::TTempDir dir;
        const std::string key = dir.File("key.pem");
        const std::string certificate = dir.File("certificate.pem");
        const auto result = velmora::test::RunCommand(
            {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-keyout", key, "-out", certificate, "-days", "2", "-subj", "/CN=localhost", "-addext",
             "subjectAltName=DNS:localhost,IP:127.0.0.1"});
        // A failed command is reported but does not stop the test; Key and Certificate then stay
        // null.
        EXPECT_EQ(result.Exit, 0) << result.Stderr;
        TThrowAwayCertificate made;
        made.CertificateFile = Q(certificate);
        QFile keyFile(Q(key));
        if (keyFile.open(QIODevice::ReadOnly)) made.Key = QSslKey(&keyFile, QSsl::Ec);
        const QList<QSslCertificate> certificates = QSslCertificate::fromPath(Q(certificate));
        if (!certificates.isEmpty()) made.Certificate = certificates.first();
        return made;
    }
};

class THttpsFake {
public:
    using THandler = std::function<THttpsAnswer(const THttpsRequest&)>;

    explicit THttpsFake(THandler handler) : FHandler(std::move(handler)) {
        const TThrowAwayCertificate& tls = TThrowAwayCertificate::Get();
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(tls.Certificate);
        configuration.setPrivateKey(tls.Key);
        // The server asks no certificate of its clients.
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        FServer.setSslConfiguration(configuration);
        FClock.start();
        // Every queued connection is served in turn; the cast holds because a QSslServer hands out
        // QSslSocket objects.
        QObject::connect(&FServer, &QTcpServer::pendingConnectionAvailable, [this] {
            while (FServer.hasPendingConnections()) Serve(static_cast<QSslSocket*>(FServer.nextPendingConnection()));
        });
        // No port is given, so the system picks a free one, which Endpoint reads back.
        EXPECT_TRUE(FServer.listen(QHostAddress::LocalHost));
    }

    // The address is the IP, matching the IP alternative name of the certificate.
    QString Endpoint() const { return QStringLiteral("https://127.0.0.1:%1").arg(FServer.serverPort()); }
    static QSslCertificate Certificate() { return TThrowAwayCertificate::Get().Certificate; }
    static QString CertificateFile() { return TThrowAwayCertificate::Get().CertificateFile; }
    const QList<THttpsRequest>& Requests() const { return FRequests; }

private:
    // The socket is parented to the server so sockets still open go with the fake; its receive
    // buffer is on the heap and freed when the socket is destroyed.
    void Serve(QSslSocket* socket) {
        socket->setParent(&FServer);
        auto* received = new QByteArray;
        QObject::connect(socket, &QObject::destroyed, [received] { delete received; });
        QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        // Data may arrive in pieces, so bytes collect until the blank line that ends the headers
        // has come.
        QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket, received] {
            *received += socket->readAll();
            const qsizetype end = received->indexOf("\r\n\r\n");
            if (end < 0) return;
            THttpsRequest request;
            request.AtMs = FClock.elapsed();
            // Lines are split on '\n' only; trimmed() removes the '\r' left at the end of each.
            const QList<QByteArray> lines = received->left(end).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.Method = first.value(0);
            request.Target = first.value(1);
            for (const QByteArray& line : lines.mid(1)) {
                const qsizetype colon = line.indexOf(':');
                // Header names are compared lower-cased, since HTTP header names ignore case.
                const QByteArray name = line.left(colon).trimmed().toLower();
                if (name == "user-agent") request.UserAgent = line.mid(colon + 1).trimmed();
                if (name == "accept") request.Accept = line.mid(colon + 1).trimmed();
            }
            // Cleared once the headers are parsed; bytes after the blank line in the same buffer
            // are dropped with them.
            received->clear();
            // Recorded before the handler runs, so a Silent answer still counts as a request.
            FRequests.append(request);
            const THttpsAnswer answer = FHandler(request);
            if (answer.Silent) return;
            // The reply states its exact Content-Length and "Connection: close", and the socket
            // disconnects after writing, so each connection carries one request.
            QByteArray response = "HTTP/1.1 " + QByteArray::number(answer.Status) + ' ' + answer.Reason + "\r\n" +
                                  "Content-Type: application/json\r\nContent-Length: " +
                                  QByteArray::number(answer.Body.size()) + "\r\nConnection: close\r\n\r\n" + answer.Body;
            socket->write(response);
            socket->disconnectFromHost();
        });
    }

    THandler FHandler;
    QSslServer FServer;
    QElapsedTimer FClock;
    QList<THttpsRequest> FRequests;
};

// A search answer of the service, from (id, title, artist, score, release id, album).
struct TFakeRecording {
    const char* Id;
    const char* Title;
    const char* Artist;
    int Score;
    const char* ReleaseId;  // none when null
    const char* Album;
};

// The JSON is built by plain concatenation without escaping, so the strings must hold no quote or
// backslash. For one recording ("a", "T", "A", 90, nullptr, nullptr) it gives
// {"count":1,"recordings":[{"id":"a","title":"T","score":90,"artist-credit":[{"name":"x","artist":{"name":"A"}}]}]}.
inline QByteArray RecordingsJson(const QList<TFakeRecording>& recordings) {
    QByteArray json = "{\"count\":" + QByteArray::number(recordings.size()) + ",\"recordings\":[";
    for (qsizetype i = 0; i < recordings.size(); ++i) {
        const TFakeRecording& r = recordings[i];
        if (i > 0) json += ',';
        json += QByteArray("{\"id\":\"") + r.Id + "\",\"title\":\"" + r.Title + "\",\"score\":" +
                QByteArray::number(r.Score) + ",\"artist-credit\":[{\"name\":\"x\",\"artist\":{\"name\":\"" + r.Artist +
                "\"}}]";
        // Without a release id no "releases" array is written and Album is not read.
        if (r.ReleaseId) json += QByteArray(",\"releases\":[{\"id\":\"") + r.ReleaseId + "\",\"title\":\"" + r.Album + "\"}]";
        json += '}';
    }
    return json + "]}";
}

// A release with the fixed id "r", its date, and one credited artist, built the same unescaped
// way.
inline QByteArray ReleaseJson(const char* albumArtist, const char* date) {
    return QByteArray("{\"id\":\"r\",\"date\":\"") + date + "\",\"artist-credit\":[{\"artist\":{\"name\":\"" +
           albumArtist + "\"}}]}";
}

}  // namespace corvane::test
