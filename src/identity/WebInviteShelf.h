#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

class Defaults;

// What fetching a sealed invite box gave.
struct InviteShelfFetch {
    enum class Outcome {
        box,
        gone,   // the service answered that there is no such box
        failed, // no answer, or one the service never gives: it counts as offline
    };
    Outcome outcome = Outcome::failed;
    QString box;
    QString error;
};

// Where sealed invite boxes are kept for short links. Every answer comes
// back later on the main thread, exactly once.
class InviteShelf
{
public:
    virtual ~InviteShelf() = default;
    // Stores `box` under `id`; `revokeHash` is what withdrawing it must match.
    virtual void put(const QString &id, const QString &box, const QString &revokeHash,
                     std::function<void(bool stored)> done) = 0;
    virtual void box(const QString &id, std::function<void(InviteShelfFetch)> done) = 0;
    // Withdraws a box; nobody waits for the outcome.
    virtual void revoke(const QString &id, const QString &token) = 0;
};

struct WebInviteShelfTimeouts {
    // Without a byte moving for this long, a request is given up.
    std::chrono::milliseconds transfer {6000};
    // No exchange takes longer than this in all.
    std::chrono::milliseconds resource {8000};
};

// The shelf on the maker's web service, spoken to over HTTPS with nothing
// kept on disk. Its address and the host of the links are build settings
// that the defaults `sharing.inviteAPI` and `sharing.inviteHost` override.
class WebInviteShelf : public QObject, public InviteShelf
{
    Q_OBJECT

public:
    using Timeouts = WebInviteShelfTimeouts;

    explicit WebInviteShelf(const QUrl &api, Timeouts timeouts = {}, QObject *parent = nullptr);

    // The shelf the settings name; none when they name no service or one
    // that may not be used (plain http to anything but this computer), so
    // that invites then go out as whole links.
    static std::unique_ptr<WebInviteShelf> fromSettings(Defaults &defaults);
    // The invite endpoint the settings name; an empty address when none.
    static QUrl apiAddress(Defaults &defaults);
    // The host of the invite links.
    static QString linkHost(Defaults &defaults);
    // Whether `api` may carry invites: https, or http to this computer.
    static bool isUsableAddress(const QUrl &api);

    QUrl api() const { return m_api; }

    void put(const QString &id, const QString &box, const QString &revokeHash,
             std::function<void(bool stored)> done) override;
    void box(const QString &id, std::function<void(InviteShelfFetch)> done) override;
    void revoke(const QString &id, const QString &token) override;

private:
    QNetworkRequest requestFor(const QUrl &url) const;
    QUrl boxAddress(const QString &id) const;
    // Calls `done` with the finished reply once, after the resource limit at
    // the latest.
    void whenFinished(QNetworkReply *reply, std::function<void(QNetworkReply *)> done);

    QUrl m_api;
    Timeouts m_timeouts;
    QNetworkAccessManager m_network;
};
