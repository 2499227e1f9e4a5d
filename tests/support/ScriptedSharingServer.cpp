/*
 * Listens on loopback and plays the server side of a sharing connection from a test's script. The
 * listener hands each descriptor to accept(), which in greet mode starts TLS; once encrypted, it
 * sends "hello" and passes the channel to serve(), which answers one message and then calls itself
 * for the next. All of this runs from signals and callbacks, so the test has to keep the event
 * loop going. The script and hello fields are read when they are needed, so changes apply to later
 * connections and messages.
 */
#include "ScriptedSharingServer.h"

#include "Relay.h"
#include "WireChannel.h"

#include <QHostAddress>
#include <QPointer>
#include <QSslPreSharedKeyAuthenticator>
#include <QSslSocket>
#include <QTcpSocket>

ScriptedSharingServer::ScriptedSharingServer(Mode mode, QObject *parent)
    : QObject(parent)
    , m_mode(mode)
{
    // Set before listening, because incomingConnection() calls it without checking that it is
    // there.
    m_server.onIncoming = [this](qintptr descriptor) { accept(descriptor); };
    m_server.listen(QHostAddress::LocalHost, 0);
}

int ScriptedSharingServer::nextSequence()
{
    static int counter = 0;
    return ++counter;
}

void ScriptedSharingServer::addKey(const SharingTLS::KeyEntry &entry)
{
    m_keys.insert(entry.identity, entry.key);
}

QString ScriptedSharingServer::address() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port());
}

void ScriptedSharingServer::accept(qintptr descriptor)
{
    // Counted before the mode is looked at, so silent and hung-up connections are recorded too.
    acceptedAt.append(nextSequence());
    if (m_mode != Mode::greet) {
        // In silent mode the socket stays open as a child of this server.
        auto *socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
        if (m_mode == Mode::hangUp) {
            socket->abort();
            socket->deleteLater();
        }
        return;
    }

    auto *socket = new QSslSocket(this);
    socket->setSocketDescriptor(descriptor);
    socket->setSslConfiguration(SharingTLS::configuration());
    connect(socket, &QSslSocket::preSharedKeyAuthenticationRequired, this,
            [this](QSslPreSharedKeyAuthenticator *authenticator) {
                const QString identity = QString::fromUtf8(authenticator->identity());
                // Recorded before the lookup, so identities without a key show up as well. For
                // those no key is set and the handshake fails.
                identities.append(identity);
                const auto key = m_keys.constFind(identity);
                if (key != m_keys.constEnd())
                    authenticator->setPreSharedKey(key->bytes());
            });
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QSslSocket::encrypted, this, [this, socket] {
        auto *channel = new WireChannel(socket, socket);
        Wire hello = Wire::of(QStringLiteral("hello"));
        // The script gets this same nonce through serve(). An empty one is left out of "hello" and
        // reaches the script as an empty string.
        const QString nonce = helloNonce.value_or(SharingTLS::makeNonce());
        if (!nonce.isEmpty())
            hello.nonce = nonce;
        hello.peer = helloPeer;
        channel->send(hello);
        serve(channel, nonce);
    });
    // Started last, when the handlers for the key, the end of the handshake and the disconnect are
    // connected.
    socket->startServerEncryption();
}

void ScriptedSharingServer::serve(WireChannel *channel, const QString &nonce)
{
    channel->receive([this, channel, nonce](std::optional<Wire> message) {
        QTcpSocket *socket = channel->socket();
        if (!socket)
            return;
        if (!message) {
            socket->abort();
            return;
        }
        received.append(*message);
        // Without a script each message counts as unanswered, which closes the connection.
        const std::optional<Wire> answer = script ? script(*message, nonce) : std::nullopt;
        if (!answer) {
            socket->abort();
            return;
        }
        if (message->type == QLatin1String("open") && answer->type == QLatin1String("ok")) {
            // As the real server does: the imlet's port first, then "ok".
            auto *target = new QTcpSocket;
            // The peer may disconnect and be deleted while the target is still connecting; the
            // guard then turns null.
            QPointer<QTcpSocket> guard(socket);
            connect(target, &QAbstractSocket::errorOccurred, this, [guard, target] {
                if (guard)
                    guard->abort();
                target->deleteLater();
            });
            connect(target, &QAbstractSocket::connected, this, [this, guard, target, channel, answer] {
                // Also removes the error handler above, so a later error on the target no longer
                // aborts the peer or deletes the target from here.
                QObject::disconnect(target, nullptr, this, nullptr);
                if (!guard) {
                    target->deleteLater();
                    return;
                }
                channel->send(*answer);
                // The peer's first tunnel bytes may already sit in the channel's buffer. They are
                // taken out before the channel is deleted and passed on to the relay.
                const QByteArray pending = channel->takeBuffered();
                delete channel;
                // Ends both ways this server would delete the socket, as its child and on
                // disconnect, before the relay gets it.
                guard->setParent(nullptr);
                QObject::disconnect(guard, &QAbstractSocket::disconnected, guard, &QObject::deleteLater);
                Relay::join(guard, target, pending);
            });
            target->connectToHost(QHostAddress::LocalHost, tunnelPort);
            return;
        }
        channel->send(*answer);
        if (answer->type == QLatin1String("refused")) {
            // Unlike abort(), this sends what is still waiting to be written, so the peer gets the
            // refusal.
            socket->disconnectFromHost();
            return;
        }
        serve(channel, nonce);
    });
}
