/*
 * Stores, fetches and withdraws invite boxes over HTTP. fromSettings() reads the address, has
 * isUsableAddress() judge it and makes a shelf only if it passes. Requests are built with
 * requestFor(), started on the shared m_network, and their replies given to whenFinished(), which
 * limits their time, deletes them and passes them on. put() and box() then turn status and body
 * into a result for their caller.
 */
#include "WebInviteShelf.h"

#include "Defaults.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#ifndef IMLET_INVITE_API
#define IMLET_INVITE_API "https://imlet.app/api/invite"
#endif
#ifndef IMLET_INVITE_HOST
#define IMLET_INVITE_HOST "imlet.app"
#endif

namespace {

const char apiKey[] = "sharing.inviteAPI";
const char hostKey[] = "sharing.inviteHost";

// Gives 0 when the reply has no HTTP status, as when no connection came about.
int statusOf(QNetworkReply *reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() ? status.toInt() : 0;
}

}

WebInviteShelf::WebInviteShelf(const QUrl &api, Timeouts timeouts, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_timeouts(timeouts)
{
    // Nothing of an invite exchange is worth keeping.
    m_network.setCache(nullptr);
}

QUrl WebInviteShelf::apiAddress(Defaults &defaults)
{
    // The built-in address steps in only when there is no value. A blank text is kept and makes an
    // invalid QUrl, which isUsableAddress() refuses, so fromSettings() then gives no shelf.
    const QString address = defaults.stringValue(QLatin1String(apiKey)).value_or(QString::fromUtf8(IMLET_INVITE_API));
    return QUrl(address.trimmed(), QUrl::StrictMode);
}

QString WebInviteShelf::linkHost(Defaults &defaults)
{
    const QString host = defaults.stringValue(QLatin1String(hostKey)).value_or(QString()).trimmed();
    // Unlike the address above, a blank host falls back to the built-in one.
    return host.isEmpty() ? QString::fromUtf8(IMLET_INVITE_HOST) : host;
}

bool WebInviteShelf::isUsableAddress(const QUrl &api)
{
    if (!api.isValid() || api.host().isEmpty())
        return false;
    if (api.scheme() == QLatin1String("https"))
        return true;
    // Plain http only where nothing leaves the computer: a local test stand-in.
    if (api.scheme() != QLatin1String("http"))
        return false;
    if (api.host() == QLatin1String("localhost"))
        return true;
    const QHostAddress address(api.host());
    return !address.isNull() && address.isLoopback();
}

std::unique_ptr<WebInviteShelf> WebInviteShelf::fromSettings(Defaults &defaults)
{
    const QUrl api = apiAddress(defaults);
    if (!isUsableAddress(api))
        return nullptr;
    return std::make_unique<WebInviteShelf>(api);
}

QNetworkRequest WebInviteShelf::requestFor(const QUrl &url) const
{
    QNetworkRequest request(url);
    request.setTransferTimeout(int(m_timeouts.transfer.count()));
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    return request;
}

QUrl WebInviteShelf::boxAddress(const QString &id) const
{
    QUrl url = m_api;
    QString path = url.path(QUrl::FullyEncoded);
    if (!path.endsWith(u'/'))
        path += u'/';
    // The id is encoded so that a "/" in it cannot start a new path segment: "a/b" is appended as
    // "a%2Fb". StrictMode keeps that text as it is; the default mode would encode the "%" again.
    url.setPath(path + QString::fromLatin1(QUrl::toPercentEncoding(id)), QUrl::StrictMode);
    return url;
}

void WebInviteShelf::whenFinished(QNetworkReply *reply, std::function<void(QNetworkReply *)> done)
{
    // This limit runs from here on whatever arrives, so it also ends a reply that trickles in and
    // keeps escaping the transfer timeout. As a child of the reply, the timer goes away with it.
    auto *limit = new QTimer(reply);
    limit->setSingleShot(true);
    // abort() makes the reply emit finished, so a timeout reaches `done` by the same path as an
    // answer.
    connect(limit, &QTimer::timeout, reply, &QNetworkReply::abort);
    limit->start(m_timeouts.resource);
    connect(reply, &QNetworkReply::finished, this, [reply, done = std::move(done)] {
        // Deletion waits for the event loop, so `done` can still read the reply, but must not keep
        // the pointer.
        reply->deleteLater();
        // Empty when revoke() calls.
        if (done)
            done(reply);
    });
}

void WebInviteShelf::put(const QString &id, const QString &box, const QString &revokeHash,
                         std::function<void(bool stored)> done)
{
    QNetworkRequest request = requestFor(m_api);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    const QJsonObject body {{QStringLiteral("id"), id}, {QStringLiteral("box"), box}, {QStringLiteral("revoke"), revokeHash}};
    QNetworkReply *reply = m_network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    whenFinished(reply, [done = std::move(done)](QNetworkReply *finished) {
        // Only "created" counts: a service that answers anything else did
        // not keep the box, and the invite goes out whole.
        done(finished->error() == QNetworkReply::NoError && statusOf(finished) == 201);
    });
}

void WebInviteShelf::box(const QString &id, std::function<void(InviteShelfFetch)> done)
{
    QNetworkReply *reply = m_network.get(requestFor(boxAddress(id)));
    whenFinished(reply, [done = std::move(done)](QNetworkReply *finished) {
        InviteShelfFetch fetch;
        const int status = statusOf(finished);
        // Checked before error(), because Qt reports a 404 as an error too, and here it is a
        // definite answer.
        if (status == 404) {
            fetch.outcome = InviteShelfFetch::Outcome::gone;
        } else if (status == 200 && finished->error() == QNetworkReply::NoError) {
            QJsonParseError error {};
            const QJsonDocument document = QJsonDocument::fromJson(finished->readAll(), &error);
            // One value that is no text spoils the whole answer: {"box": "x", "n": 1} counts as
            // failed. An empty object passes the loop and, having no "box", ends as gone.
            bool allText = document.isObject();
            const QJsonObject object = document.object();
            for (auto it = object.constBegin(); allText && it != object.constEnd(); ++it)
                allText = it.value().isString();
            if (error.error != QJsonParseError::NoError || !allText) {
                fetch.error = QStringLiteral("The invite service sent an answer that is not a box.");
            } else if (object.contains(QLatin1String("box"))) {
                fetch.outcome = InviteShelfFetch::Outcome::box;
                fetch.box = object.value(QLatin1String("box")).toString();
            } else {
                fetch.outcome = InviteShelfFetch::Outcome::gone;
            }
        } else {
            fetch.error = status ? QStringLiteral("The invite service answered %1.").arg(status) : finished->errorString();
        }
        done(fetch);
    });
}

void WebInviteShelf::revoke(const QString &id, const QString &token)
{
    QNetworkRequest request = requestFor(boxAddress(id));
    request.setRawHeader("X-Revoke-Token", token.toUtf8());
    whenFinished(m_network.deleteResource(request), {});
}
