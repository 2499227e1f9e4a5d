#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class HoldToQuit;
class QKeyEvent;
class QQuickWindow;
class QWindow;

// Sees every key of every window before the window does, as the one filter
// of the application, so the keys that act on the whole application are
// decided in one place and in one order: the hold of Ctrl+Q first; then the
// main window's own keys (Ctrl+W hides the application; Enter, Ctrl+Backspace,
// Up, Down and Ctrl+V act on the imlets, or on the sessions list while it
// is on screen, where Delete removes too; Ctrl+Z undoes the window's last
// undoable change when no text field takes it); then, while a shortcut is being
// recorded, every other key press goes to the recorder and nowhere else;
// last, a shown quick-open panel gets the keys nobody took.
//
// Qt offers a key to the menus' and actions' shortcuts before it delivers
// it, so for each key it takes the filter also answers that offer, and no
// shortcut fires for it.
class AppKeyFilter : public QObject
{
    Q_OBJECT

public:
    // What a key typed in the main window does there.
    enum class Route {
        none,
        paste,
        primary,
        remove,
        moveDown,
        moveUp,
        undo,
    };

    // How the filter reaches the rest of the application; each has a
    // default that acts on the real one.
    struct Hooks {
        // Whether the sessions list of the imlet page has the focus, which
        // turns the main window's keys to the sessions;
        // AppCommands::sessionsFocused unless set.
        std::function<bool()> sessionsFocused;
        // Adds what the clipboard holds from the main window; false when
        // it holds nothing that can be added.
        std::function<bool(QQuickWindow *)> paste;
        std::function<void()> beep;
    };

    explicit AppKeyFilter(QObject *parent = nullptr);
    AppKeyFilter(HoldToQuit *hold, Hooks hooks, QObject *parent = nullptr);
    ~AppKeyFilter() override;

    // Installs the filter on the application.
    void install();

    // Whether a key press asks to hide the application.
    static bool isHideKey(const QKeyEvent &event);

    // What a key press typed in `window` does as a main-window key: nothing
    // unless the window is the main window with no sheet, popup or modal
    // window over it, no quick open shown and no text field taking keys.
    static Route mainWindowRoute(const QKeyEvent &event, QWindow *window, bool sessionsFocused);

    // Hands every key press of the application to `grab` until released,
    // and keeps each one from every window, menu and shortcut meanwhile. One
    // owner at a time: a new one replaces the last. Releasing is ignored
    // unless `owner` holds the grab.
    static void setKeyGrabber(QObject *owner, std::function<void(const QKeyEvent &)> grab);
    static void releaseKeyGrabber(const QObject *owner);
    static bool isGrabbing();

    // A panel whose own filter sees the keys after every other rule, for as
    // long as it is added. With no filter installed the panel filters the
    // application's events itself.
    static void addKeyPanel(QObject *panel);
    static void removeKeyPanel(QObject *panel);

signals:
    void hideRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct KeyGrab
    {
        QPointer<QObject> owner;
        std::function<void(const QKeyEvent &)> grab;
    };
    static KeyGrab &keyGrab();
    static QList<QPointer<QObject>> &panels();
    static QPointer<AppKeyFilter> &installed();
    bool decide(QObject *watched, QEvent *event);
    void act(Route route, QWindow *window);

    QPointer<HoldToQuit> m_hold;
    Hooks m_hooks;
};
