#pragma once

#include "CLICommand.h"
#include "CLIOutcome.h"
#include "SenderUidLookup.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class RegistryStore;

// The receiving end of the command-line helper's commands: a signal on the
// session bus whose one text argument is a command word, one space and an
// imlet's id ("start 5D0C…"). Only the user's own processes are heard; any
// process on the bus can send the signal, and a start runs a script. The
// sender's uid is asked of the bus without holding up the event loop, and
// commands are carried out in the order they arrived.
class CLIBridge : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<CLIOutcome(const CLICommand &)>;

    // Listens on `bus` for the life of the object and hands each accepted
    // command to `handler`, on the thread of the object.
    CLIBridge(const QDBusConnection &bus, std::unique_ptr<SenderUidLookup> uids, Handler handler,
              QObject *parent = nullptr);

    bool isListening() const { return m_listening; }
    // Who answers the question of a sender's uid; a test plays another user with it.
    void setSenderUidLookup(std::unique_ptr<SenderUidLookup> uids);

private slots:
    void hearSignal(const QDBusMessage &message);

private:
    // A command whose sender is being asked about, or that waits for an
    // earlier one.
    struct Pending {
        quint64 serial = 0;
        QDBusMessage message;
        // Whether the sender runs as this user; none while the bus has not said.
        std::optional<bool> ours;
    };

    void take(const QDBusMessage &message);
    void decide(quint64 serial, bool ours);
    void carryOutDecided();
    void carryOut(const Pending &pending);

    QDBusConnection m_bus;
    std::unique_ptr<SenderUidLookup> m_uids;
    Handler m_handler;
    QList<Pending> m_pending;
    quint64 m_nextSerial = 0;
    bool m_carryingOut = false;
    bool m_listening = false;
};

// Starts the bridge for the store, which carries out what it hears, and
// writes the first status file; the bridge lives as long as the store.
CLIBridge *startCLIBridge(RegistryStore &store);
