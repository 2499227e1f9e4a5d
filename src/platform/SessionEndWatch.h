#pragma once

#include <QDBusConnection>
#include <QObject>

class GnomeSessionClient;
class LogindShutdownDelay;

// The end of the user's session (logout, restart, shutdown), which Linux
// announces on several roads, each on some desktops only: the GNOME session
// manager's client protocol, logind's shutdown announcement and the X11
// session protocol (XSMP, which Qt turns into the application's
// commitDataRequest). Whichever comes first, the application hears of it
// once, through `sessionEnding`, stops its runs without asking, calls
// `letGo` and quits. Until `letGo` the roads that can wait are held: the
// GNOME session manager's answer and logind's delay inhibitor. SIGTERM and
// its kin come through TerminationSignals.
//
// Only commitDataRequest is used of Qt's session management: Imlet keeps no
// state to save (saveStateRequest stays unconnected), and Qt 6 no longer has
// a fallback session management that closes the windows on its own, so
// nothing needs switching off. A commit request without a session end (a
// session saved by hand) is not told apart: Qt does not say which it is.
class SessionEndWatch : public QObject
{
    Q_OBJECT

public:
    // Watches the desktop's own session and system buses.
    explicit SessionEndWatch(QObject *parent = nullptr);
    SessionEndWatch(const QDBusConnection &sessionBus, const QDBusConnection &systemBus, QObject *parent = nullptr);
    ~SessionEndWatch() override;

    // Starts watching: registers with the GNOME session manager, takes
    // logind's inhibitor and follows the application's commit requests.
    // Nothing here waits for an answer; a road that is not there stays
    // silent. Called once.
    void start();

    // The application has stopped its runs: every road that waits is
    // answered or released. Safe to call at any time, more than once.
    void letGo();

    bool isEnding() const { return m_ending; }

signals:
    // The session ends; emitted once.
    void sessionEnding();

private:
    void end();

    GnomeSessionClient *m_gnome = nullptr;
    LogindShutdownDelay *m_logind = nullptr;
    bool m_ending = false;
};
