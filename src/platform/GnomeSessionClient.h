#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

class QDBusMessage;

// Imlet as a client of the GNOME session manager, which tells its clients
// when the user logs out, restarts or shuts down. Asked whether the session
// may end, it always agrees: the runs are stopped, never a reason to stay.
// When the session does end it reports that, and holds the manager's answer
// back until the application has stopped its runs, since the manager waits
// for that answer (about ten seconds) before it goes on. With no session
// manager on the bus nothing happens, and nothing is printed.
class GnomeSessionClient : public QObject
{
    Q_OBJECT

public:
    explicit GnomeSessionClient(const QDBusConnection &sessionBus, QObject *parent = nullptr);
    // Leaves the manager's list of clients, answering an end that still waits.
    ~GnomeSessionClient() override;

    // Registers as "imlet" with the startup id the session gave this launch,
    // if it was started by the session's autostart.
    void start();

    // The runs are stopped: an end of the session that waits for the answer
    // gets it now, and one that comes later gets it at once.
    void letGo();

signals:
    // The session ends (the manager's EndSession or Stop); may come twice.
    void sessionEnding();

private slots:
    void handleQueryEndSession(const QDBusMessage &message);
    void handleEndSession(const QDBusMessage &message);
    void handleStop(const QDBusMessage &message);

private:
    bool isForThisClient(const QDBusMessage &message) const;
    void answerEndSession();

    QDBusConnection m_bus;
    QString m_clientPath;
    bool m_endWaiting = false;
    bool m_letGo = false;
};
