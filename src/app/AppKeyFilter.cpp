#include "AppKeyFilter.h"

#include "AppWindows.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWindow>

AppKeyFilter::AppKeyFilter(QObject *parent)
    : QObject(parent)
{
}

void AppKeyFilter::install()
{
    QCoreApplication::instance()->installEventFilter(this);
}

bool AppKeyFilter::isHideKey(const QKeyEvent &event)
{
    // Exactly Ctrl: Ctrl+Shift+W and Ctrl+Alt+W are other commands.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    return event.key() == Qt::Key_W && modifiers == Qt::ControlModifier;
}

AppKeyFilter::KeyGrab &AppKeyFilter::keyGrab()
{
    static KeyGrab current;
    return current;
}

void AppKeyFilter::setKeyGrabber(QObject *owner, std::function<void(const QKeyEvent &)> grab)
{
    keyGrab() = KeyGrab{owner, std::move(grab)};
}

void AppKeyFilter::releaseKeyGrabber(const QObject *owner)
{
    if (keyGrab().owner == owner)
        keyGrab() = KeyGrab{};
}

bool AppKeyFilter::isGrabbing()
{
    return keyGrab().owner && keyGrab().grab;
}

bool AppKeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    // Qt asks the focused item whether it wants a key before it tries the
    // shortcuts of menus and actions; accepting that question while grabbing
    // keeps Ctrl+Q and the like from firing, and the key press follows.
    if (event->type() == QEvent::ShortcutOverride && isGrabbing()) {
        event->accept();
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    // A key reaches the window first and then its items; it is decided once,
    // at the window.
    auto *window = qobject_cast<QWindow *>(watched);
    if (!window)
        return false;
    const auto &key = static_cast<const QKeyEvent &>(*event);
    if (AppWindows::isMainWindow(window) && isHideKey(key)) {
        emit hideRequested();
        return true;
    }
    if (isGrabbing()) {
        // The grab may end inside the call; keep it alive until it returns.
        const std::function<void(const QKeyEvent &)> grab = keyGrab().grab;
        grab(key);
        return true;
    }
    return false;
}
