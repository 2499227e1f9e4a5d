#pragma once

#include "AddressPolicy.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

struct PageFetchOptions {
    AddressPolicy policy;
    // Without a byte arriving for this long the transfer stops.
    std::chrono::milliseconds transferTimeout{8000};
    // The whole fetch, name lookups and redirects included.
    std::chrono::milliseconds overallTimeout{12000};
    // Only this much of the body is read; the rest is not downloaded.
    qint64 byteLimit = 600000;
    // For pictures: a body that reaches `byteLimit`, or announces that many
    // bytes, gives nothing, and the transfer stops at once.
    bool refuseAtLimit = false;
    // Trusted besides the system's authorities, for a test server's own
    // certificate.
    QList<QSslCertificate> extraTrust;
};

struct FetchedPage {
    QUrl requestedURL;
    // Where the page was finally served from, after redirects.
    QUrl finalURL;
    int status = 0;
    // The first `byteLimit` bytes of the body.
    QByteArray body;
};

// One GET of a web page the way link previews fetch: a browser's identity,
// no cookies kept or sent, no cache, the address policy on the first address
// and on every redirect hop, limited in time and in size. An answer is an
// HTTP response of any status; a transport failure, a time-out, a refused
// address or hop, or an answer that is not HTTP gives nothing.
class PageFetch : public QObject
{
    Q_OBJECT

public:
    // The browser identity and language every link request sends.
    static const QByteArray userAgent;
    static const QByteArray acceptLanguage;

    // Starts at once; emits `finished` exactly once unless cancelled, then
    // deletes itself. Lives on the calling thread, which needs an event loop.
    static PageFetch *start(const QUrl &url, const PageFetchOptions &options);

    // Stops the fetch without an answer.
    void cancel();

signals:
    void finished(std::optional<FetchedPage> page);

private:
    PageFetch(const QUrl &url, const PageFetchOptions &options);

    void send(const QUrl &url);
    // Takes the next hop when the answer is a redirect; true when the reply
    // is done with (followed, refused, or the fetch already answered).
    bool followRedirect();
    void readBody();
    // True when the answer is already known to be too large.
    bool overLimit();
    void replyFinished();
    void answer(std::optional<FetchedPage> page);

    QUrl m_url;
    PageFetchOptions m_options;
    QNetworkAccessManager *m_manager = nullptr;
    QPointer<QNetworkReply> m_reply;
    QTimer m_deadline;
    QByteArray m_body;
    int m_hops = 0;
    bool m_answered = false;
};
