#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSize>
#include <QString>

class QQuickWindow;
class QWindow;
class RegistryStore;

// The application's top-level windows, each made once, when it is first
// shown: the main window ("main"), the keyboard shortcuts ("shortcuts") and
// the settings ("settings") and the tray panel ("panel"). Windows are told apart by their object names,
// which begin with those words. Views reach it as the singleton App.
class AppWindows : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(App)
    QML_SINGLETON

public:
    static constexpr QSize defaultWindowSize{1180, 760};

    static AppWindows &shared();
    static AppWindows *create(QQmlEngine *, QJSEngine *);

    // Where the windows are made from; until then none can be shown.
    void setUp(QQmlEngine *engine, RegistryStore *store);

    // The window of that name, made now when it does not exist yet; nullptr
    // when it cannot be made.
    QQuickWindow *window(const QString &name);
    // The window when it was made, without making it.
    QQuickWindow *existing(const QString &name) const;

    // Shows the window and brings it to the front.
    Q_INVOKABLE void show(const QString &name);
    Q_INVOKABLE void showSettings(const QString &tab = QString());
    // Shows the tray panel beside the tray icon at `trayIcon` (at the
    // pointer when empty), or hides it when it is on screen. On Wayland the
    // compositor places it. The panel, or nullptr when it cannot be made.
    QQuickWindow *togglePanel(const QRect &trayIcon);
    // Hides every visible normal window: the application goes out of sight
    // with its windows as they are. Popups, tool windows and tooltips stay.
    Q_INVOKABLE void hideAll();
    // Asks to quit Imlet, as the Quit command of a menu does.
    Q_INVOKABLE void quit();

    // The main window back at its default size (as far as the screen
    // allows), centred on the screen's free area.
    Q_INVOKABLE void resetWindowSize();

    // Whether the window is one of ours and of the normal kind.
    static bool isNormalWindow(const QWindow *window);
    static bool isMainWindow(const QWindow *window);

    // The frame that resetWindowSize gives on a screen whose free area is
    // `available`.
    static QRect resetFrame(const QRect &available);

signals:
    void quitRequested();

private:
    AppWindows();

    QPointer<QQmlEngine> m_engine;
    QPointer<RegistryStore> m_store;
    QHash<QString, QPointer<QQuickWindow>> m_windows;
};
