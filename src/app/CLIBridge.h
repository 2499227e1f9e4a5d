#pragma once

#include "SenderUidLookup.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class RegistryStore;

class QDBusMessage;

// The receiving end of the command-line helper's commands: a signal on the
// session bus whose one text argument is a command word, one space and an
// imlet's id ("start 5D0C…"). Only the user's own processes are heard; any
// process on the bus can send the signal, and a start runs a script.
class CLIBridge : public QObject
{
    Q_OBJECT

public:
    // Listens on `bus` for the life of the object and hands each accepted
    // command text to `received`, on the thread of the object.
    CLIBridge(const QDBusConnection &bus, std::unique_ptr<SenderUidLookup> uids,
              std::function<void(const QString &)> received, QObject *parent = nullptr);

    bool isListening() const { return m_listening; }
    // Who answers the question of a sender's uid; a test plays another user with it.
    void setSenderUidLookup(std::unique_ptr<SenderUidLookup> uids);

private slots:
    void deliver(const QDBusMessage &message);

private:
    QDBusConnection m_bus;
    std::unique_ptr<SenderUidLookup> m_uids;
    std::function<void(const QString &)> m_received;
    bool m_listening = false;
};

// Starts the bridge for the store, which carries out what it hears, and
// writes the first status file; the bridge lives as long as the store.
CLIBridge *startCLIBridge(RegistryStore &store);
