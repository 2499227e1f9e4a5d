#pragma once

#include "QuitAlert.h"
#include "QuitBehavior.h"

#include <QObject>
#include <QList>
#include <QPointer>

#include <functional>

class RegistryStore;

// The one road every quit takes: the Quit items of the menus and the tray,
// a completed hold of Ctrl+Q, the tray panel's button, and the end of the
// session. With imlets running it decides, by the user's choice, whether to
// stop them and quit, to go on in the background with only the tray icon,
// or to ask; the end of the session stops them and quits without asking. A
// quit that stops runs waits for them (4 seconds at most) before it leaves
// the event loop, so no run outlives Imlet.
class QuitController : public QObject
{
    Q_OBJECT

public:
    enum class Source {
        menu,
        tray,
        hold,
        // The tray panel's own button, which never offers the background.
        panel,
    };

    // What the hold of Ctrl+Q should expect of the quit it asks for.
    enum class HoldOutcome {
        quit,
        ask,
        background,
    };

    // How the controller reaches the rest of the application; each has a
    // default that acts on the real one.
    struct Hooks {
        // Hides every normal window.
        std::function<void()> hideWindows;
        // Leaves the event loop.
        std::function<void()> quit;
        // Whether a tray icon can be shown, without which Imlet in the
        // background could only be found by launching it again.
        std::function<bool()> trayAvailable;
    };

    static constexpr QLatin1StringView inBackgroundKey{"runningInBackground"};

    QuitController(RegistryStore &store, QuitAlert &alert, Hooks hooks, QObject *parent = nullptr);

    void requestQuit(Source source);
    // The session ends: every run is stopped and Imlet quits, with no
    // question. `stopped` is called once the runs are gone, just before the
    // quit, so a session manager waiting for Imlet can be told.
    void endSession(const std::function<void()> &stopped = {});

    // Hides the windows and goes on with only the tray icon.
    void runInBackground();
    // Ends the background mode; nothing when not in it.
    void returnToForeground();
    static bool inBackground();

    HoldOutcome quitHoldDecision() const;

    // A quit is stopping the runs and will end the process.
    bool isQuitting() const { return m_quitting; }

private:
    void stopAllAndQuit(const std::function<void()> &stopped = {});
    void answer(QuitAlert::Choice choice, bool remember, bool backgroundOffered);

    RegistryStore &m_store;
    QuitAlert &m_alert;
    Hooks m_hooks;
    QList<std::function<void()>> m_whenStopped;
    bool m_asking = false;
    bool m_quitting = false;
};
