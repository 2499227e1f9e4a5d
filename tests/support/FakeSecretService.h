#pragma once

#include <QByteArray>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QThread>

#include <memory>

// A keyring daemon on the test's session bus, speaking as much of the
// freedesktop Secret Service as a client needs to find, read and store
// items: plain sessions, one unlocked "default" collection, searching,
// reading secrets and creating items (replacing one with the same
// attributes when asked to). It answers from a thread of its own, since the
// client blocks the main thread while it waits.
class FakeSecretService
{
public:
    struct Item {
        QMap<QString, QString> attributes;
        QString label;
        QByteArray secret;
        // A locked item is found but not read, and the fake never unlocks
        // it: the user dismissed the unlock prompt.
        bool locked = false;
    };

    FakeSecretService();
    ~FakeSecretService();
    bool isRunning() const;

    QList<Item> items() const;
    void addItem(const Item &item);
    // How many items were created without asking to replace an old one.
    int createsWithoutReplace() const;
    // Every item creation fails from now on, as a full disk would.
    void failCreating(bool fail);

    struct State;

private:
    std::shared_ptr<State> m_state;
    QThread m_thread;
    QObject *m_context = nullptr; // lives in m_thread
    bool m_running = false;
};
