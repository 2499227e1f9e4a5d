/*
 * Makes the application's QML windows on demand and keeps one for each name. setUp must supply the
 * engine and the store first; after that show and togglePanel go through window(), which returns
 * the window it holds or loads a new one from the resource that sourceOf gives. The table holds
 * weak pointers, so a window destroyed elsewhere reads as absent and is made anew at the next
 * request. Placing the panel and resetting the main window's frame work from a screen's free area.
 */
#include "AppWindows.h"

#include "RegistryStore.h"
#include "Defaults.h"
#include "TrayPanelPlacement.h"

#include <QCursor>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QScreen>

namespace {

// An unknown name gives an empty string, which window() treats as a window that cannot be made.
QString sourceOf(const QString &name)
{
    if (name == QLatin1String("main"))
        return QStringLiteral("qrc:/Imlet/app/MainWindow.qml");
    if (name == QLatin1String("shortcuts"))
        return QStringLiteral("qrc:/Imlet/app/ShortcutsWindow.qml");
    if (name == QLatin1String("settings"))
        return QStringLiteral("qrc:/Imlet/app/SettingsWindow.qml");
    if (name == QLatin1String("panel"))
        return QStringLiteral("qrc:/Imlet/app/TrayPanel.qml");
    return {};
}

} // namespace

AppWindows::AppWindows() = default;

AppWindows &AppWindows::shared()
{
    // Created at the first call and not deleted, so its child windows are not torn down by static
    // destruction after the application object has gone.
    static AppWindows *instance = new AppWindows;
    return *instance;
}

AppWindows *AppWindows::create(QQmlEngine *, QJSEngine *)
{
    // Without this the QML engine would take the singleton as its own and delete it when the
    // engine goes, leaving shared() with a dangling pointer.
    QQmlEngine::setObjectOwnership(&shared(), QQmlEngine::CppOwnership);
    return &shared();
}

// The table is emptied before the first delete, so a lookup made while a window is being destroyed
// finds nothing instead of a half-destroyed one.
void AppWindows::setUp(QQmlEngine *engine, RegistryStore *store)
{
    // Windows of another engine go with it.
    for (const QPointer<QQuickWindow> &window : std::exchange(m_windows, {}))
        delete window.data();
    m_engine = engine;
    m_store = store;
}

QQuickWindow *AppWindows::existing(const QString &name) const
{
    return m_windows.value(name);
}

QQuickWindow *AppWindows::window(const QString &name)
{
    if (QQuickWindow *made = existing(name))
        return made;
    const QString source = sourceOf(name);
    if (!m_engine || !m_store || source.isEmpty())
        return nullptr;
    QQmlComponent component(m_engine, QUrl(source));
    if (component.isError()) {
        qWarning("Imlet: the %s window could not be made: %s", qPrintable(name), qPrintable(component.errorString()));
        return nullptr;
    }
    // As an initial property, the store is in place before the window's bindings are first
    // evaluated.
    QObject *object = component.createWithInitialProperties({{QStringLiteral("store"), QVariant::fromValue(m_store.data())}});
    auto *made = qobject_cast<QQuickWindow *>(object);
    if (!made) {
        qWarning("Imlet: the %s window could not be made: %s", qPrintable(name), qPrintable(component.errorString()));
        delete object;
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(made, QQmlEngine::CppOwnership);
    // The cast is needed because QWindow::setParent hides QObject's and would nest native windows;
    // this sets plain object ownership.
    static_cast<QObject *>(made)->setParent(this);
    m_windows.insert(name, made);
    return made;
}

void AppWindows::show(const QString &name)
{
    QQuickWindow *shown = window(name);
    if (!shown)
        return;
    if (shown->isVisible())
        shown->raise();
    else
        shown->show();
    shown->requestActivate();
}

void AppWindows::showSettings(const QString &tab)
{
    if (!tab.isEmpty())
        Defaults::shared().setValue(QStringLiteral("settingsTab"), tab);
    show(QStringLiteral("settings"));
}

// The panel is returned after closing it too, so a non-null result does not mean that it is on
// screen.
QQuickWindow *AppWindows::togglePanel(const QRect &trayIcon)
{
    QQuickWindow *panel = window(QStringLiteral("panel"));
    if (!panel)
        return nullptr;
    if (panel->isVisible()) {
        panel->close();
        return panel;
    }
    // A Wayland client cannot place its windows; the compositor does.
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        const QPoint pointer = QCursor::pos();
        // screenAt gives null for a point that lies on no screen, hence the fallback to the
        // primary one.
        const QScreen *screen = QGuiApplication::screenAt(trayIcon.isEmpty() ? pointer : trayIcon.center());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen)
            panel->setPosition(trayPanelPosition(trayIcon, pointer, panel->size(), screen->availableGeometry()));
    }
    panel->show();
    panel->requestActivate();
    return panel;
}

bool AppWindows::isNormalWindow(const QWindow *window)
{
    if (!window)
        return false;
    switch (window->type()) {
    case Qt::Window:
    case Qt::Dialog:
        return true;
    default:
        return false;
    }
}

// Matches by prefix and case: "main-2" counts as a main window, "Main" does not.
bool AppWindows::isMainWindow(const QWindow *window)
{
    return window && window->objectName().startsWith(QLatin1String("main"));
}

void AppWindows::hideAll()
{
    // Only the views' own windows: a message box or a menu of Qt Widgets
    // keeps its own state and goes with its widget.
    for (QWindow *each : QGuiApplication::topLevelWindows()) {
        if (qobject_cast<QQuickWindow *>(each) && each->isVisible() && isNormalWindow(each))
            each->hide();
    }
}

void AppWindows::quit()
{
    emit quitRequested();
}

// On a free area of 1920 x 1080 at the origin the frame is 1180 x 760 at (370, 160); on one of
// 1024 x 700 it fills the area.
QRect AppWindows::resetFrame(const QRect &available)
{
    const QSize size(std::min(available.width(), defaultWindowSize.width()),
                     std::min(available.height(), defaultWindowSize.height()));
    QRect frame(QPoint(0, 0), size);
    frame.moveCenter(available.center());
    return frame;
}

void AppWindows::resetWindowSize()
{
    QQuickWindow *main = existing(QStringLiteral("main"));
    if (!main)
        return;
    const QScreen *screen = main->screen() ? main->screen() : QGuiApplication::primaryScreen();
    const QRect frame = resetFrame(screen ? screen->availableGeometry() : QRect());
    // On Wayland a window cannot place itself; the size still applies.
    main->setGeometry(frame);
}
