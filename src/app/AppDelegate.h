#pragma once

#include <QObject>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

class AppKeyFilter;
class LinkRouter;
class QQmlEngine;
class QWindow;
class QuitAlert;
class QuitController;
class RegistryStore;
class SessionEndWatch;
class SingleInstance;
class SystemTray;
class ThemeController;
class TrayController;
class TerminationSignals;

// The application's own behaviour around its windows: it owns the one
// registry store for the life of the process, runs the launch sequence,
// routes the links it is asked to open, brings Imlet back from the
// background and hands every quit to the quit controller.
class AppDelegate : public QObject
{
    Q_OBJECT

public:
    explicit AppDelegate(QObject *parent = nullptr);
    ~AppDelegate() override;

    // Becomes the one running Imlet, or hands `arguments` to the one that
    // runs. Returns the exit status to leave with when this process is not
    // to go on, nothing when it is Imlet.
    std::optional<int> claimInstance(const QStringList &arguments);

    // Creates the store and the windows and starts every service, in order.
    // A login-item launch ("--autostart") shows no window and goes on in the
    // background.
    bool didFinishLaunching(const QStringList &arguments);

    RegistryStore *store() const { return m_store.get(); }
    QuitController *quitController() const { return m_quit.get(); }
    SystemTray *tray() const { return m_tray.get(); }

    // Shows the main window and brings the application to the front; ends
    // the background and the quiet start of a login-item launch.
    void reopen();

    // How long after a login-item launch a window that comes forward leaves
    // Imlet in the background.
    static constexpr std::chrono::milliseconds quietLaunchPeriod{1500};

private:
    // Shows the tray panel, or hides it when it is on screen.
    void togglePanel();
    void windowChanged(QWindow *window);
    void willTerminate();

    std::unique_ptr<SingleInstance> m_instance;
    std::unique_ptr<TerminationSignals> m_termination;
    std::unique_ptr<ThemeController> m_theme;
    std::unique_ptr<RegistryStore> m_store;
    std::unique_ptr<SystemTray> m_tray;
    std::unique_ptr<TrayController> m_trayController;
    std::unique_ptr<LinkRouter> m_router;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QuitAlert> m_quitAlert;
    std::unique_ptr<QuitController> m_quit;
    std::unique_ptr<AppKeyFilter> m_keys;
    std::unique_ptr<SessionEndWatch> m_sessionEnd;
    std::optional<std::chrono::steady_clock::time_point> m_quietLaunchUntil;
};
