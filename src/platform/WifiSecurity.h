#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

// What NetworkManager says about the Wi-Fi this computer is on, read over
// the system bus (tests hand in a bus of their own).
namespace WifiSecurity {

enum class Answer {
    open,      // joined to a network without a password, or with only WEP
    secured,   // any WPA kind, 802.1X, SAE or OWE
    off,       // Wi-Fi is switched off
    notOnWifi, // no activated Wi-Fi device
    unknown,   // NetworkManager did not answer
};

// The activated Wi-Fi device on `preferredInterface` counts first, else the
// first activated one.
Answer current(const QString &preferredInterface, const QDBusConnection &bus = QDBusConnection::systemBus());

} // namespace WifiSecurity

// Announces that the network may have changed: NetworkManager's own
// properties or its devices' changed. Nothing is announced without
// NetworkManager.
class NetworkChangeWatch : public QObject
{
    Q_OBJECT

public:
    explicit NetworkChangeWatch(const QDBusConnection &bus = QDBusConnection::systemBus(), QObject *parent = nullptr);

signals:
    void changed();

private slots:
    void propertiesChanged();

private:
    QDBusConnection m_bus;
};
