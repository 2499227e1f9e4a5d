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

bool AppKeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    // A key reaches the window first and then its items; it is decided once,
    // at the window.
    auto *window = qobject_cast<QWindow *>(watched);
    if (!window || !AppWindows::isMainWindow(window))
        return false;
    const auto &key = static_cast<const QKeyEvent &>(*event);
    if (!isHideKey(key))
        return false;
    emit hideRequested();
    return true;
}
