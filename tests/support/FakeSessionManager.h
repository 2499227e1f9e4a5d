#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <memory>

class QDBusMessage;

// Plays the GNOME session manager on the test's session bus, on a bus
// connection of its own: it registers one client at clientPath, tells its
// clients what the test says (QueryEndSession, EndSession, Stop), and writes
// down every call that reaches it, in the order it came. Probe is a call of
// its own, so a test can show that nothing came before a given moment.
class FakeSessionManager : public QObject
{
    Q_OBJECT

public:
    struct Call {
        QString method;
        QVariantList arguments;
        QString sender; // the caller's unique bus name
        QString path;   // the object it was made on
    };

    enum class Leaving {
        ReleasesItsName, // the name goes, the connection stays
        DropsItsConnection,
    };

    static const QString clientPath;

    FakeSessionManager();
    ~FakeSessionManager() override;

    bool isServing() const { return m_serving; }
    const QList<Call> &calls() const { return m_calls; }
    QStringList methods() const;

    // Sends one of the client signals, to every client; `path` names the
    // client it is meant for.
    void send(const QString &signal, const QVariantList &arguments = {}, const QString &path = clientPath);

    // Calls Probe from `connection` and waits, running the event loop,
    // until the answer is handled: whatever `connection` sent before has
    // then reached this fake, and whatever this fake sent before has been
    // handled on `connection`'s side.
    bool probeFrom(const QDBusConnection &connection);

    void leaveBus(Leaving how);

    void record(const QString &method, const QVariantList &arguments, const QDBusMessage &message);

private:
    QString m_connectionName;
    std::unique_ptr<QDBusConnection> m_connection;
    std::unique_ptr<QObject> m_manager;
    std::unique_ptr<QObject> m_client;
    QList<Call> m_calls;
    bool m_serving = false;
};
