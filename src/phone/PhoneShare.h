#pragma once

#include "GatePage.h"
#include "NetworkInterfaces.h"
#include "PhoneDevice.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class NetworkChangeWatch;
class QTimer;
class SleepWatch;

// Whether this computer sits on a Wi-Fi without a password, asked through
// one replaceable check so tests decide the answer.
namespace NetworkSafety {
using Check = std::function<bool()>;
Check &check();
// NetworkManager's answer; without NetworkManager the Wi-Fi counts as not
// open, and that is logged once.
bool isOpenWiFi();
} // namespace NetworkSafety

// Cryptographically random bytes as URL-safe base64 without padding: 12
// bytes give a share's 16-character key, 16 bytes a device's 22-character
// id. None when the random source fails.
std::optional<QString> randomToken(int byteCount);

// The computer's address on the local network and the interface it is on.
struct LocalAddress {
    QString address;
    QString interface;
};
// The first private IPv4 address of an up, physical, non-loopback
// interface, else the first such address at all. IMLET_PHONE_ADDRESS stands
// in for the whole rule, and only it may name a loopback address.
std::optional<LocalAddress> localNetworkAddress();
// The rule over a given list; `physical` tells whether an interface is a
// real device (docker, bridges, tunnels and VPNs are not).
std::optional<LocalAddress> localNetworkAddress(const QList<NetworkInterfaces::Interface> &interfaces,
                                                const std::function<bool(const QString &)> &physical);

// One imlet opened on a phone: a listener of its own on this computer's
// local address, a link with a random key, the phones let in and those
// waiting for the owner, for at most an hour. What happens on each
// connection is the front end's; the share keeps the lists it decides by.
class PhoneShare : public QObject
{
    Q_OBJECT

public:
    enum class Phase { starting, askOpenWiFi, pausedForOpenWiFi, running };

    static constexpr qint64 lifetimeSeconds = 3600;
    static constexpr int maxWaiting = 5;
    static constexpr int recheckDelayMs = 1500;
    // What a listener on the local network may cost: a head must come
    // within 10 s of the connection, however slowly it trickles; at most 16
    // connections from one address and 32 in all wait for theirs; an
    // answered connection is let go 10 s after its answer, read or not; and
    // at most 128 phone connections are relayed at once.
    static constexpr int headTimeoutMs = 10000;
    static constexpr int answeredTimeoutMs = 10000;
    static constexpr int maxReadingHeads = 32;
    static constexpr int maxReadingHeadsPerSource = 16;
    static constexpr int maxRelays = 128;

    // What the share is built with besides the imlet; real ones by default.
    struct Setup {
        std::function<QDateTime()> now;
        std::function<std::optional<QString>(int)> random;
        std::function<std::optional<LocalAddress>()> address;
        // Made when the share starts watching the network.
        std::function<std::unique_ptr<NetworkChangeWatch>()> watch;
        // Made when the share starts: tells it the computer woke up.
        std::function<std::unique_ptr<SleepWatch>()> sleepWatch;
        // None for the limits above.
        std::optional<std::chrono::milliseconds> headTimeout;
        std::optional<std::chrono::milliseconds> answeredTimeout;
    };

    PhoneShare(const QUuid &projectID, quint16 targetPort, Setup setup = {}, QObject *parent = nullptr);
    ~PhoneShare() override;

    QUuid projectID() const { return m_projectID; }
    quint16 targetPort() const { return m_targetPort; }
    // Never shown except inside the link; empty when no safe key could be
    // made.
    QString key() const { return m_key; }
    QDateTime expiresAt() const { return m_expiresAt; }
    bool hasExpired() const;
    Phase phase() const { return m_phase; }
    std::optional<QUrl> link() const { return m_link; }
    // "http://<address>:<port>/", without the key; none without a link.
    std::optional<QString> addressText() const;
    std::optional<QString> problem() const { return m_problem; }
    QList<PhoneDevice> devices() const { return m_devices; }
    QList<PhoneDevice> waiting() const { return m_waiting; }
    bool isDenied(const QString &deviceID) const { return m_denied.contains(deviceID); }
    QString cookieName() const;
    QTcpServer *listener() const { return m_listener; }

    GatePage gate;
    std::function<void()> onEnd;
    std::function<void(const PhoneDevice &)> onVisit;
    std::function<void(const PhoneDevice &)> onAsk;

    void start();
    void stop();
    void continueOnOpenWiFi();
    void pauseForOpenWiFi();
    void allow(const QString &deviceID);
    void deny(const QString &deviceID);
    // Stops a share whose hour is over by the wall clock; true when it did.
    bool stopIfExpired();
    // Whether opening the share again may show this one: not stopped, no
    // problem, and, once listening, on an address this computer still has.
    // A link to an address that left leads nowhere even before anything
    // noticed.
    bool isReusable() const;

    // A phone starts waiting (at most five at once; false when it is turned
    // away), or is let in without asking.
    bool addWaiting(const PhoneDevice &device);
    void admit(const PhoneDevice &device);

    // A new connection from the listener: its first request head decides
    // whether the share answers it or relays it to the imlet.
    void accept(QTcpSocket *socket);
    // The decision for one head (with what came after it) from `address`.
    void handle(const QByteArray &head, QTcpSocket *socket, const QString &address);
    // The gate's JSON answer for a device, naming it on the way when asked.
    QByteArray gateAPI(const QString &target, const std::optional<QString> &deviceID);
    int relayCount() const;
    // Connections still waiting for their first head, in all and from one
    // peer address.
    int readingHeadCount() const { return int(m_readingHeads.size()); }
    int readingHeadCount(const QString &source) const;

signals:
    void changed();
    void stopped();

private:
    void listen();
    void networkChanged();
    void recheck();
    void setProblem(const QString &problem);
    void answer(QTcpSocket *socket, const QByteArray &bytes);
    void relay(QTcpSocket *phone, const QByteArray &initial);
    bool makeRoomFor(const QString &source);
    void forgetReadingHead(quint64 id);

    // A connection whose head has not come yet, and how to let it go
    // unanswered.
    struct ReadingHead {
        quint64 id = 0;
        QString source;
        std::function<void()> drop;
    };

    QUuid m_projectID;
    quint16 m_targetPort = 0;
    Setup m_setup;
    QString m_key;
    QDateTime m_expiresAt;
    Phase m_phase = Phase::starting;
    std::optional<QUrl> m_link;
    std::optional<QString> m_problem;
    QList<PhoneDevice> m_devices;
    QList<PhoneDevice> m_waiting;
    QSet<QString> m_denied;
    std::optional<LocalAddress> m_address;
    QPointer<QTcpServer> m_listener;
    QTimer *m_expiry = nullptr;
    std::unique_ptr<NetworkChangeWatch> m_watch;
    std::unique_ptr<SleepWatch> m_sleepWatch;
    QList<QPointer<QObject>> m_pipes;
    QList<ReadingHead> m_readingHeads; // oldest first
    quint64 m_nextReadingHead = 0;
    bool m_stopped = false;
};
