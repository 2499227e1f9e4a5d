#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QUrl>

#include <chrono>
#include <memory>

// What the server sends for one path.
struct CannedAnswer {
    enum class Pace {
        AtOnce,
        // Accepts the request and never says a word.
        Silent,
        // Head at once, then the body one byte every 100 ms.
        Trickle,
    };

    // Everything before the body, sent as written (so it can be no HTTP at
    // all); page() and redirect() make the usual ones.
    QByteArray head;
    QByteArray body;
    Pace pace = Pace::AtOnce;
    std::chrono::milliseconds delay{0};
    // When set, `body` is sent over and over up to this many bytes, without
    // the whole being held in memory.
    qint64 repeatTo = 0;

    static CannedAnswer page(int status, const QByteArray &body, const QByteArray &moreHeaders = {});
    static CannedAnswer redirect(int status, const QByteArray &location, const QByteArray &moreHeaders = {});
};

struct CannedRequest {
    QByteArray path;
    // Header names in lower case.
    QHash<QByteArray, QByteArray> headers;
};

// A small HTTP/1.1 server on a loopback address for fetch tests: canned
// answers by path, every request recorded, one request per connection.
class CannedHttpServer : public QObject
{
    Q_OBJECT

public:
    explicit CannedHttpServer(const QHostAddress &address = QHostAddress(QStringLiteral("127.0.0.2")));
    // The same over TLS with `tls`'s certificate and key; url() gives https.
    CannedHttpServer(const QHostAddress &address, const QSslConfiguration &tls);

    bool isListening() const { return m_server->isListening(); }
    QUrl url(const QByteArray &path) const;
    void answer(const QByteArray &path, const CannedAnswer &answer) { m_answers.insert(path, answer); }

    const QList<CannedRequest> &requests() const { return m_requests; }
    int connections() const { return m_connections; }
    // Connections the client closed before the whole answer was sent.
    int closedEarly() const { return m_closedEarly; }
    qint64 bytesSent() const { return m_bytesSent; }

private:
    void serve(QTcpSocket *socket);

    void listen();

    std::unique_ptr<QTcpServer> m_server;
    QHostAddress m_address;
    bool m_tls = false;
    QHash<QByteArray, CannedAnswer> m_answers;
    QList<CannedRequest> m_requests;
    int m_connections = 0;
    int m_closedEarly = 0;
    qint64 m_bytesSent = 0;
};
