/*
 * Runs the life of one share, from start() through an optional question about open Wi-Fi to a
 * listening socket and a link, until stop() or the expiry ends it. Clock, random source, address
 * and watchers come from Setup, so the same steps run on replaced ones. Timer, wake-up and network
 * signals lead back into stopIfExpired() and recheck(), which act on the phase and the stopped
 * flag. Views follow through changed(), emitted after state is altered, while the waiting,
 * admitted and denied lists hold the owner's decisions.
 */
#include "PhoneShare.h"

#include "Crypto.h"
#include "Relay.h"
#include "SleepWatch.h"
#include "WifiSecurity.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace {

Q_LOGGING_CATEGORY(phoneLog, "imlet.phone")

// A laptop that sleeps stops the monotonic timers, so the hour is checked
// against the wall clock this often as well.
constexpr int expiryTickMs = 30000;

bool isPrivate(const QString &address)
{
    static const QRegularExpression range172(QStringLiteral("^172\\.(1[6-9]|2\\d|3[01])\\."));
    return address.startsWith(u"192.168.") || address.startsWith(u"10.") || range172.match(address).hasMatch();
}

// Linux's sysfs gives an interface a "device" entry when real hardware backs it; bridges and
// tunnels have none.
bool isPhysical(const QString &interface)
{
    return QFileInfo::exists(QStringLiteral("/sys/class/net/%1/device").arg(interface));
}

} // namespace

namespace NetworkSafety {

bool isOpenWiFi()
{
    // The interface name is empty when there is no address, and also when the address came from
    // IMLET_PHONE_ADDRESS.
    const std::optional<LocalAddress> address = localNetworkAddress();
    switch (WifiSecurity::current(address ? address->interface : QString())) {
    case WifiSecurity::Answer::open:
        return true;
    case WifiSecurity::Answer::unknown: {
        static bool logged = false;
        if (!logged) {
            logged = true;
            qCInfo(phoneLog, "Could not check the Wi-Fi's security without NetworkManager; counting it as secured.");
        }
        return false;
    }
    default:
        return false;
    }
}

// Returns a reference to one process-wide function, so assigning to check() replaces it for every
// share. Callers write check()(): the first call fetches the function, the second runs it.
Check &check()
{
    static Check current = isOpenWiFi;
    return current;
}

} // namespace NetworkSafety

std::optional<QString> randomToken(int byteCount)
{
    std::optional<QByteArray> bytes = Crypto::tryRandomBytes(byteCount);
    if (!bytes)
        return std::nullopt;
    const QString token =
        QString::fromLatin1(bytes->toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    Crypto::cleanse(*bytes);
    return token;
}

std::optional<LocalAddress> localNetworkAddress(const QList<NetworkInterfaces::Interface> &interfaces,
                                                const std::function<bool(const QString &)> &physical)
{
    QList<LocalAddress> kept;
    for (const NetworkInterfaces::Interface &interface : interfaces) {
        if (!interface.up || interface.loopback || !physical(interface.name))
            continue;
        for (const QHostAddress &address : interface.addresses)
            if (address.protocol() == QAbstractSocket::IPv4Protocol)
                kept.append({address.toString(), interface.name});
    }
    const auto preferred =
        std::find_if(kept.cbegin(), kept.cend(), [](const LocalAddress &entry) { return isPrivate(entry.address); });
    if (preferred != kept.cend())
        return *preferred;
    if (!kept.isEmpty())
        return kept.constFirst();
    return std::nullopt;
}

std::optional<LocalAddress> localNetworkAddress()
{
    const QString given = qEnvironmentVariable("IMLET_PHONE_ADDRESS");
    if (!given.isEmpty()) {
        // A value that is not IPv4 gives no address at all; it does not fall back to the real
        // interfaces.
        if (QHostAddress(given).protocol() != QAbstractSocket::IPv4Protocol)
            return std::nullopt;
        return LocalAddress{given, QString()};
    }
    const std::optional<QList<NetworkInterfaces::Interface>> interfaces = NetworkInterfaces::list();
    if (!interfaces)
        return std::nullopt;
    return localNetworkAddress(*interfaces, isPhysical);
}

PhoneShare::PhoneShare(const QUuid &projectID, quint16 targetPort, Setup setup, QObject *parent)
    : QObject(parent)
    , m_projectID(projectID)
    , m_targetPort(targetPort)
    , m_setup(std::move(setup))
{
    // Each empty member gets its default here, so later code calls them without checking. This has
    // to come before the expiry and the key, which already use now and random.
    if (!m_setup.now)
        m_setup.now = [] { return QDateTime::currentDateTimeUtc(); };
    if (!m_setup.random)
        m_setup.random = randomToken;
    if (!m_setup.address)
        m_setup.address = [] { return localNetworkAddress(); };
    if (!m_setup.watch)
        m_setup.watch = [] { return std::make_unique<NetworkChangeWatch>(); };
    if (!m_setup.sleepWatch)
        m_setup.sleepWatch = [] { return std::make_unique<SleepWatch>(); };
    if (!m_setup.headTimeout)
        m_setup.headTimeout = std::chrono::milliseconds(headTimeoutMs);
    if (!m_setup.answeredTimeout)
        m_setup.answeredTimeout = std::chrono::milliseconds(answeredTimeoutMs);
    // The hour counts from construction, not from start(). A failed random source leaves the key
    // empty, which listen() turns into a problem.
    m_expiresAt = m_setup.now().addSecs(lifetimeSeconds);
    m_key = m_setup.random(12).value_or(QString());
}

PhoneShare::~PhoneShare()
{
    // Whoever destroys a share ends it; onEnd is the owner's to clear first.
    if (m_listener)
        m_listener->close();
}

bool PhoneShare::hasExpired() const
{
    return m_setup.now() >= m_expiresAt;
}

std::optional<QString> PhoneShare::addressText() const
{
    if (!m_link || m_link->host().isEmpty() || m_link->port() < 0)
        return std::nullopt;
    return QStringLiteral("http://%1:%2/").arg(m_link->host()).arg(m_link->port());
}

QString PhoneShare::cookieName() const
{
    // Browsers share cookies between all ports of a host, so part of the key in the name keeps the
    // cookies of two shares on one address apart.
    return QStringLiteral("imlet_") + m_key.left(8);
}

void PhoneShare::start()
{
    if (m_stopped)
        return;
    m_expiry = new QTimer(this);
    // Waits for the time left, but at most 30 s: with an hour left the interval is 30000 ms, with
    // 12 s left 12000, and past the end 0. Each tick works it out again, so the last one lands
    // close to the expiry.
    m_expiry->setInterval(int(std::clamp<qint64>(m_setup.now().msecsTo(m_expiresAt), 0, expiryTickMs)));
    connect(m_expiry, &QTimer::timeout, this, [this] {
        m_expiry->setInterval(int(std::clamp<qint64>(m_setup.now().msecsTo(m_expiresAt), 0, expiryTickMs)));
        stopIfExpired();
    });
    m_expiry->start();
    // The timer does not count the time asleep; the hour does.
    m_sleepWatch = m_setup.sleepWatch();
    if (m_sleepWatch)
        connect(m_sleepWatch.get(), &SleepWatch::resumed, this, &PhoneShare::stopIfExpired);

    m_watch = m_setup.watch();
    if (m_watch)
        connect(m_watch.get(), &NetworkChangeWatch::changed, this, &PhoneShare::networkChanged);

    // Comes after the timer and both watchers are set up, because this branch returns early and a
    // share still waiting for the owner's answer must also expire and notice network changes.
    if (NetworkSafety::check()()) {
        m_phase = Phase::askOpenWiFi;
        emit changed();
        return;
    }
    listen();
}

bool PhoneShare::stopIfExpired()
{
    if (m_stopped || !hasExpired())
        return false;
    stop();
    return true;
}

bool PhoneShare::isReusable() const
{
    if (m_stopped || m_problem)
        return false;
    if (!m_address)
        return true;
    // Asked afresh rather than read from the stored problem, since recheck() runs only some time
    // after a change.
    const std::optional<LocalAddress> now = m_setup.address();
    return now && now->address == m_address->address;
}

// Reached from start(), from the owner's consent and from recheck() once the network is no longer
// open. The phase becomes running before anything can fail, so a failure shows as running with a
// problem and no link.
void PhoneShare::listen()
{
    m_phase = Phase::running;
    emit changed();

    if (m_key.isEmpty()) {
        setProblem(QStringLiteral("Imlet couldn't make a safe link."));
        return;
    }
    m_address = m_setup.address();
    if (!m_address) {
        setProblem(QStringLiteral("This computer isn't on a Wi\u2011Fi or wired network."));
        return;
    }
    auto *listener = new QTcpServer(this);
    // Only the chosen address: nothing else on this computer's networks
    // reaches the share.
    if (!listener->listen(QHostAddress(m_address->address), 0)) {
        delete listener;
        setProblem(QStringLiteral("Imlet couldn't open a port for your phone."));
        return;
    }
    delete m_listener;
    m_listener = listener;
    connect(listener, &QTcpServer::newConnection, this, [this, listener] {
        // One signal may stand for several connections, so the queue is drained until it gives
        // null. If the share expires here, stop() releases the listener with deleteLater(), which
        // keeps it valid for the rest of this loop.
        while (QTcpSocket *socket = listener->nextPendingConnection()) {
            if (stopIfExpired()) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            accept(socket);
        }
    });
    QUrl link;
    link.setScheme(QStringLiteral("http"));
    link.setHost(m_address->address);
    link.setPort(listener->serverPort());
    link.setPath(QStringLiteral("/"));
    // The key goes in unescaped: the URL-safe base64 that randomToken() makes has no character a
    // query would need encoded.
    link.setQuery(QStringLiteral("imlet_key=") + m_key);
    m_link = link;
    emit changed();
}

void PhoneShare::networkChanged()
{
    QPointer<PhoneShare> self(this);
    // Leaves the network 1.5 s to settle before looking. Changes in a quick burst each schedule a
    // recheck of their own.
    QTimer::singleShot(recheckDelayMs, this, [self] {
        if (self)
            self->recheck();
    });
}

void PhoneShare::recheck()
{
    if (m_stopped)
        return;
    // A paused share starts by itself once the check no longer reports open Wi-Fi. One still in
    // askOpenWiFi is left alone until the owner answers.
    if (m_phase == Phase::pausedForOpenWiFi) {
        if (!NetworkSafety::check()())
            listen();
        return;
    }
    // A listener does not fail when its address goes away; the phone just
    // can no longer reach it.
    if (m_phase == Phase::running && m_listener && m_address) {
        const std::optional<LocalAddress> now = m_setup.address();
        if (!now || now->address != m_address->address)
            setProblem(QStringLiteral("Your phone can't reach this computer right now."));
    }
}

void PhoneShare::continueOnOpenWiFi()
{
    // Consent counts both while the question is open and after a pause, whereas pauseForOpenWiFi()
    // works only from the question.
    if (m_stopped || (m_phase != Phase::askOpenWiFi && m_phase != Phase::pausedForOpenWiFi))
        return;
    listen();
}

void PhoneShare::pauseForOpenWiFi()
{
    if (m_stopped || m_phase != Phase::askOpenWiFi)
        return;
    m_phase = Phase::pausedForOpenWiFi;
    emit changed();
}

void PhoneShare::stop()
{
    if (m_expiry)
        m_expiry->stop();
    m_watch.reset();
    m_sleepWatch.reset();
    // The member is emptied before the walk, so a callback that changes m_readingHeads cannot
    // disturb the loop. The pipes below are handled the same way.
    for (const ReadingHead &reading : std::exchange(m_readingHeads, {}))
        reading.drop();
    if (m_listener) {
        m_listener->close();
        // Deleted later because stop() can run inside this listener's own newConnection handler,
        // through stopIfExpired().
        m_listener->deleteLater();
        m_listener = nullptr;
    }
    for (const QPointer<QObject> &pipe : std::exchange(m_pipes, {})) {
        if (auto *tunnel = qobject_cast<Relay *>(pipe.data()))
            tunnel->cancel();
        else if (pipe)
            pipe->deleteLater(); // still reaching the imlet, the phone with it
    }
    // Remembered so that a second stop() does not emit stopped() again. The flag is set before any
    // signal goes out, so a slot that calls back finds the share already stopped.
    const bool wasRunning = !m_stopped;
    m_stopped = true;
    if (m_link) {
        m_link.reset();
        emit changed();
    }
    if (wasRunning)
        emit stopped();
    // Taken out of the member before it is called, so it runs at most once even if it calls stop()
    // itself.
    if (std::function<void()> end = std::exchange(onEnd, nullptr))
        end();
}

void PhoneShare::allow(const QString &deviceID)
{
    for (qsizetype i = 0; i < m_waiting.size(); ++i) {
        if (m_waiting[i].id == deviceID) {
            // Moves the entry from one list to the other and returns at once, since the indexes
            // have shifted. An id that is not waiting changes nothing and emits nothing.
            m_devices.append(m_waiting.takeAt(i));
            emit changed();
            return;
        }
    }
}

void PhoneShare::deny(const QString &deviceID)
{
    for (qsizetype i = 0; i < m_waiting.size(); ++i) {
        if (m_waiting[i].id == deviceID) {
            m_waiting.removeAt(i);
            // The id is kept after the entry is gone, so isDenied() can still recognise the device
            // when it comes back.
            m_denied.insert(deviceID);
            emit changed();
            return;
        }
    }
}

bool PhoneShare::addWaiting(const PhoneDevice &device)
{
    // With five waiting, a sixth is refused without a signal and without asking the owner.
    if (m_waiting.size() >= maxWaiting)
        return false;
    m_waiting.append(device);
    emit changed();
    // Called after the device is listed and announced, so the owner's side finds it in waiting().
    if (onAsk)
        onAsk(device);
    return true;
}

void PhoneShare::admit(const PhoneDevice &device)
{
    m_devices.append(device);
    emit changed();
}

void PhoneShare::setProblem(const QString &problem)
{
    // Repeating the same problem emits nothing. With no problem set yet the comparison is false,
    // so the first one goes through.
    if (m_problem == problem)
        return;
    m_problem = problem;
    emit changed();
}
