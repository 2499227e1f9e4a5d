#pragma once

#include <QMutex>
#include <QObject>
#include <QString>
#include <QThread>

#include <memory>

// Plays NetworkManager on the test's session bus, from a thread of its own
// so the code under test may call it synchronously. It holds one Wi-Fi
// device and, optionally, one wired device; the Wi-Fi's access point carries
// the flags a test sets.
class FakeNetworkManager
{
public:
    struct Wifi {
        bool enabled = true;
        bool activated = true;
        QString interface = QStringLiteral("wlp2s0");
        bool joined = true; // an active access point
        uint flags = 0;     // 0x1: privacy (WEP)
        uint wpaFlags = 0;
        uint rsnFlags = 0;
    };

    FakeNetworkManager();
    ~FakeNetworkManager();

    bool isServing() const { return m_serving; }
    void setWifi(const Wifi &wifi);
    // Emits PropertiesChanged on the Wi-Fi device, as NetworkManager does
    // when the access point changes.
    void announceChange();

    struct State;

private:
    std::shared_ptr<State> m_state;
    std::unique_ptr<class QDBusVirtualObject> m_objects;
    QThread m_thread;
    QObject *m_context = nullptr;
    bool m_serving = false;
};
