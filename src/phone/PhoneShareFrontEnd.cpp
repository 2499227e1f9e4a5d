// What a phone share does with each connection: read the first request
// head, then answer it (the gate page, a redirect, the gate's JSON or the
// locked page) and close, or relay the whole connection to the imlet.

#include "PhoneShare.h"

#include "PhoneHttp.h"
#include "Relay.h"
#include "SocketReset.h"

#include <QHash>
#include <QTimer>

#include <algorithm>

namespace {

// Bytes that end a request head.
const QByteArray headEnd = QByteArrayLiteral("\r\n\r\n");

} // namespace

int PhoneShare::relayCount() const
{
    int count = 0;
    for (const QPointer<QObject> &pipe : m_pipes)
        if (pipe)
            ++count;
    return count;
}

int PhoneShare::readingHeadCount(const QString &source) const
{
    return int(std::count_if(m_readingHeads.cbegin(), m_readingHeads.cend(),
                             [&](const ReadingHead &reading) { return reading.source == source; }));
}

bool PhoneShare::makeRoomFor(const QString &source)
{
    QHash<QString, int> held;
    for (const ReadingHead &reading : std::as_const(m_readingHeads))
        ++held[reading.source];
    const int mine = held.value(source);
    if (mine >= maxReadingHeadsPerSource)
        return false;
    if (m_readingHeads.size() < maxReadingHeads)
        return true;
    // Full: one address flooding the port must not keep everyone else out,
    // so a newcomer from an address holding fewer takes the place of the
    // oldest connection of an address holding the most. A newcomer from
    // such an address gains nothing by it and is turned away.
    const int most = *std::max_element(held.cbegin(), held.cend());
    if (mine >= most)
        return false;
    for (qsizetype i = 0; i < m_readingHeads.size(); ++i) {
        if (held.value(m_readingHeads[i].source) == most) {
            const std::function<void()> drop = m_readingHeads.takeAt(i).drop;
            drop();
            return true;
        }
    }
    return false;
}

void PhoneShare::forgetReadingHead(quint64 id)
{
    m_readingHeads.removeIf([id](const ReadingHead &reading) { return reading.id == id; });
}

void PhoneShare::accept(QTcpSocket *socket)
{
    const QString address = PhoneHttp::endpointText(socket->peerAddress());
    if (m_stopped || !makeRoomFor(address)) {
        socket->abort();
        socket->deleteLater();
        return;
    }

    // Shared by the handlers below; the first of them to end the wait for
    // the head decides, and the rest do nothing.
    struct Reading {
        QByteArray head;
        bool done = false;
    };
    auto reading = std::make_shared<Reading>();
    const quint64 id = m_nextReadingHead++;
    auto *timeout = new QTimer(socket);
    timeout->setSingleShot(true);

    const QPointer<PhoneShare> self(this);
    const QPointer<QTcpSocket> guard(socket);
    const QPointer<QTimer> timer(timeout);
    auto finish = [self, guard, reading, timer, id] {
        if (reading->done)
            return false;
        reading->done = true;
        if (timer)
            timer->stop();
        if (self)
            self->forgetReadingHead(id);
        if (guard) {
            if (self)
                QObject::disconnect(guard, nullptr, self, nullptr);
            QObject::disconnect(guard, &QTcpSocket::readyRead, nullptr, nullptr);
        }
        return true;
    };
    auto drop = [guard, finish] {
        if (finish() && guard) {
            guard->abort();
            guard->deleteLater();
        }
    };
    auto deliver = [self, guard, reading, finish, address] {
        if (!finish() || !self || !guard)
            return;
        if (reading->head.isEmpty() || self->m_stopped) {
            guard->abort();
            guard->deleteLater();
            return;
        }
        self->handle(reading->head, guard, address);
    };
    auto read = [guard, reading, deliver] {
        if (!guard || reading->done)
            return;
        while (guard->bytesAvailable() > 0 && reading->head.size() < PhoneHttp::headLimit)
            reading->head += guard->read(PhoneHttp::headLimit);
        if (reading->head.contains(headEnd) || reading->head.size() >= PhoneHttp::headLimit)
            deliver();
    };
    m_readingHeads.append({id, address, drop});
    connect(socket, &QTcpSocket::readyRead, this, read);
    connect(socket, &QTcpSocket::disconnected, this, deliver);
    connect(socket, &QTcpSocket::errorOccurred, this, deliver);
    // Counted from the connection, not from the last byte: a head that
    // trickles holds its place no longer than one that never comes.
    connect(timeout, &QTimer::timeout, this, drop);
    timeout->start(*m_setup.headTimeout);
    read();
}

void PhoneShare::handle(const QByteArray &head, QTcpSocket *socket, const QString &address)
{
    const QString text = PhoneHttp::headText(head);
    const std::optional<QString> target = PhoneHttp::requestTarget(text);
    if (!target) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // Only "/path?query": any other form could send a phone elsewhere.
    if (!PhoneHttp::isOriginForm(*target)) {
        answer(socket, PhoneHttp::page(GatePage::lockedPage(), "403 Forbidden"));
        return;
    }
    const std::optional<QString> deviceID = PhoneHttp::cookieValue(cookieName(), text);
    const bool keyed = PhoneHttp::carriesKey(*target, m_key);

    if (target->startsWith(QLatin1String(PhoneHttp::gatePrefix))) {
        answer(socket, gateAPI(*target, deviceID));
        return;
    }
    const auto find = [&](const QList<PhoneDevice> &list) -> const PhoneDevice * {
        if (!deviceID)
            return nullptr;
        for (const PhoneDevice &device : list)
            if (device.id == *deviceID)
                return &device;
        return nullptr;
    };
    if (const PhoneDevice *admitted = find(m_devices)) {
        if (keyed) {
            // Takes the key out of the phone's address bar.
            answer(socket, PhoneHttp::redirect(PhoneHttp::pathWithoutKey(*target)));
            return;
        }
        if (relayCount() >= maxRelays) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        const PhoneDevice visitor = *admitted;
        if (onVisit)
            onVisit(visitor);
        relay(socket, PhoneHttp::withoutCookie(head, cookieName()));
        return;
    }
    if (find(m_waiting)) {
        answer(socket, PhoneHttp::page(gate.html(GatePage::State::waiting), "200 OK"));
        return;
    }
    if (deviceID && m_denied.contains(*deviceID)) {
        answer(socket, PhoneHttp::page(gate.html(GatePage::State::denied), "200 OK"));
        return;
    }
    if (keyed) {
        const std::optional<QString> id = randomToken(16);
        if (!id) {
            answer(socket, PhoneHttp::page(GatePage::lockedPage(), "403 Forbidden"));
            return;
        }
        PhoneDevice device;
        device.id = *id;
        device.address = address;
        device.userAgent = PhoneHttp::headerValue(u"User-Agent", text).value_or(QString());
        device.askedAt = m_setup.now();
        device.returnPath = PhoneHttp::pathWithoutKey(*target);
        const QByteArray cookie = "Set-Cookie: " + cookieName().toUtf8() + '=' + id->toUtf8()
                                + "; Path=/; HttpOnly; SameSite=Lax; Max-Age=" + QByteArray::number(lifetimeSeconds);
        if (m_devices.isEmpty() && m_waiting.isEmpty() && m_denied.isEmpty()) {
            // The first phone with the key is the owner's own.
            admit(device);
            answer(socket, PhoneHttp::redirect(device.returnPath, {cookie}));
            return;
        }
        if (!addWaiting(device)) {
            answer(socket, PhoneHttp::page(GatePage::lockedPage(), "403 Forbidden"));
            return;
        }
        answer(socket, PhoneHttp::page(gate.html(GatePage::State::waiting), "200 OK", {cookie}));
        return;
    }
    answer(socket, PhoneHttp::page(GatePage::lockedPage(), "403 Forbidden"));
}

QByteArray PhoneShare::gateAPI(const QString &target, const std::optional<QString> &deviceID)
{
    QString state = QStringLiteral("unknown");
    QString to = QStringLiteral("/");
    if (deviceID) {
        bool known = false;
        for (const PhoneDevice &device : std::as_const(m_devices)) {
            if (device.id == *deviceID) {
                state = QStringLiteral("allowed");
                to = device.returnPath;
                known = true;
                break;
            }
        }
        if (!known && m_denied.contains(*deviceID)) {
            state = QStringLiteral("denied");
            known = true;
        }
        for (qsizetype i = 0; !known && i < m_waiting.size(); ++i) {
            if (m_waiting[i].id != *deviceID)
                continue;
            known = true;
            state = QStringLiteral("waiting");
            const qsizetype mark = target.indexOf(u'?');
            if (QStringView(target).left(mark < 0 ? target.size() : mark) == u"/__imlet/name") {
                const QString name = PhoneHttp::cleanName(PhoneHttp::queryValue(target, u"n").value_or(QString()));
                if (!name.isEmpty() && m_waiting[i].name != name) {
                    m_waiting[i].name = name;
                    emit changed();
                }
            }
        }
    }
    return PhoneHttp::gateAnswer(state, to);
}

void PhoneShare::answer(QTcpSocket *socket, const QByteArray &bytes)
{
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // A phone that never reads its answer would keep the connection, and
    // what is left to send, for good.
    QTimer::singleShot(*m_setup.answeredTimeout, socket, [socket] {
        resetConnection(*socket);
        socket->deleteLater();
    });
    socket->write(bytes);
    // Closes once what was written has gone out.
    socket->disconnectFromHost();
}

void PhoneShare::relay(QTcpSocket *phone, const QByteArray &initial)
{
    const QPointer<PhoneShare> self(this);
    const QPointer<QTcpSocket> guard(phone);
    auto *app = new QTcpSocket(this);
    auto hosts = std::make_shared<QList<QHostAddress>>(QList<QHostAddress>{QHostAddress::LocalHost,
                                                                           QHostAddress::LocalHostIPv6});
    // Counts as a pipe from the start, so stop() ends one still connecting.
    m_pipes.append(app);
    phone->setParent(app);

    auto next = std::make_shared<std::function<void()>>();
    *next = [self, app, hosts, guard] {
        if (!self || !guard || hosts->isEmpty() || self->m_targetPort == 0) {
            if (guard)
                guard->abort();
            app->deleteLater();
            return;
        }
        app->connectToHost(hosts->takeFirst(), self->m_targetPort);
    };
    connect(app, &QTcpSocket::errorOccurred, this, [app, next] {
        // Refused on 127.0.0.1: the imlet may listen on ::1 alone.
        if (app->state() != QAbstractSocket::ConnectedState) {
            app->abort();
            QTimer::singleShot(0, app, [next] { (*next)(); });
        }
    });
    connect(app, &QTcpSocket::connected, this, [self, app, guard, initial] {
        QObject::disconnect(app, nullptr, self, nullptr);
        if (!self || !guard) {
            app->deleteLater();
            return;
        }
        guard->setParent(nullptr);
        app->setParent(nullptr);
        Relay *tunnel = Relay::join(guard, app, initial);
        self->m_pipes.removeAll(QPointer<QObject>(app));
        self->m_pipes.append(tunnel);
        connect(tunnel, &Relay::ended, self, [self, tunnel] {
            if (self)
                self->m_pipes.removeAll(QPointer<QObject>(tunnel));
        });
    });
    (*next)();
}
