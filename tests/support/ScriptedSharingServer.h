#pragma once

#include "SharingTLS.h"
#include "Wire.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include <functional>
#include <optional>

// A sharing server on 127.0.0.1 that follows a script instead of a
// connection store, so a test can make it greet with the wrong id or a
// chosen nonce, refuse, answer nonsense or say nothing at all. It speaks
// the real channel: TLS with the keys it was given, framed messages, and a
// tunnel to a local port after an "open" it answers with "ok".
class ScriptedSharingServer : public QObject
{
    Q_OBJECT

public:
    enum class Mode {
        // TLS, then "hello", then the script.
        greet,
        // Accepts the TCP connection and never says a word.
        silent,
        // Accepts the TCP connection and closes it at once.
        hangUp,
    };

    // The answer to one message, given the nonce this connection was
    // greeted with; nothing closes the connection without an answer.
    using Script = std::function<std::optional<Wire>(const Wire &message, const QString &nonce)>;

    explicit ScriptedSharingServer(Mode mode = Mode::greet, QObject *parent = nullptr);

    // The pre-shared keys it takes, by identity; an identity it does not
    // know fails the handshake.
    void addKey(const SharingTLS::KeyEntry &entry);

    quint16 port() const { return m_server.serverPort(); }
    // "127.0.0.1:<port>".
    QString address() const;

    // Who "hello" says is speaking.
    QString helloPeer;
    // The nonce of every "hello"; nothing: a fresh one each time; empty:
    // none at all.
    std::optional<QString> helloNonce;
    Script script;
    // Where an "open" answered with "ok" is tunnelled: this port on
    // 127.0.0.1.
    quint16 tunnelPort = 0;

    // Every message read, in order, over all connections.
    QList<Wire> received;
    // TCP connections accepted, in the order of a counter shared by every
    // scripted server, so a test can tell which one was tried first.
    QList<int> acceptedAt;
    // The PSK identity each handshake presented.
    QStringList identities;

    static int nextSequence();

private:
    void accept(qintptr descriptor);
    void serve(class WireChannel *channel, const QString &nonce);

    class Listener : public QTcpServer
    {
    public:
        std::function<void(qintptr)> onIncoming;

    protected:
        void incomingConnection(qintptr descriptor) override { onIncoming(descriptor); }
    };

    Mode m_mode;
    Listener m_server;
    QHash<QString, Crypto::SecretBytes> m_keys;
};
