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

class CLIBridgeEndpoint;
class RegistryStore;

// The receiving end of the command-line helper's commands: a text of a
// command word, one space and an imlet's id ("start 5D0C…"), as a method
// call that is answered with what became of the command (CLIOutcome), or as
// a signal that gets no answer. Only the user's own processes are heard: any
// process on the bus can send either, and a start runs a script. The
// sender's uid is asked of the bus without holding up the event loop, and
// commands are carried out in the order they arrived.
class CLIBridge : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<CLIOutcome(const CLICommand &)>;

    // Serves and listens on `bus` for the life of the object and hands each
    // accepted command to `handler`, on the thread of the object.
    CLIBridge(const QDBusConnection &bus, std::unique_ptr<SenderUidLookup> uids, Handler handler,
              QObject *parent = nullptr);
    ~CLIBridge() override;

    // The signal is heard.
    bool isListening() const { return m_listening; }
    // The method answers.
    bool isServing() const { return m_serving; }
    // Who answers the question of a sender's uid; a test plays another user with it.
    void setSenderUidLookup(std::unique_ptr<SenderUidLookup> uids);

private slots:
    void hearSignal(const QDBusMessage &message);

private:
    friend class CLIBridgeEndpoint;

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
    void answer(const QDBusMessage &call, const QDBusMessage &reply);

    QDBusConnection m_bus;
    std::unique_ptr<SenderUidLookup> m_uids;
    Handler m_handler;
    CLIBridgeEndpoint *m_endpoint = nullptr;
    QList<Pending> m_pending;
    quint64 m_nextSerial = 0;
    bool m_carryingOut = false;
    bool m_listening = false;
    bool m_serving = false;
};

// Starts the bridge for the store, which carries out what it hears, and
// writes the first status file; the bridge lives as long as the store.
CLIBridge *startCLIBridge(RegistryStore &store);
