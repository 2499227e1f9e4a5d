/*
 * Watches the application's key events before windows and items get them and turns some into
 * commands. eventFilter() gives each one to decide(), which tries the hold-to-quit handler, the
 * hide key, the main window's routes and the key grabber in that order; what they leave goes to
 * the key panels. A shortcut offer is only claimed, and the key press that follows does the work.
 * The panel list, the installed filter and the grabber are process-wide, and panels filter by
 * themselves while no AppKeyFilter is installed.
 */
#include "AppKeyFilter.h"

#include "AppCommands.h"
#include "AppWindows.h"
#include "CommandBus.h"
#include "ContentViewState.h"
#include "HoldToQuit.h"
#include "QuickOpenModel.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUndoStack>
#include <QWindow>

namespace {

// The window a key is for: the window itself as it receives the key, or
// the item the key is first offered to as a possible shortcut.
QWindow *windowOf(QObject *watched)
{
    if (auto *window = qobject_cast<QWindow *>(watched))
        return window;
    if (auto *item = qobject_cast<QQuickItem *>(watched))
        return item->window();
    return nullptr;
}

ContentViewState *viewStateOf(QQuickWindow *window)
{
    return window ? window->findChild<ContentViewState *>() : nullptr;
}

// Starts at the item itself and climbs its visual parents. The class is matched by name, derived
// classes included, so Qt Quick's private types need no header here; a null item is within
// nothing.
bool isWithin(const QQuickItem *item, const char *className)
{
    for (; item; item = item->parentItem()) {
        if (item->inherits(className))
            return true;
    }
    return false;
}

// The input method query catches items that accept typing without being one of Qt Quick's two text
// classes. `item` must not be null.
bool takesText(QQuickItem *item)
{
    return item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit")
        || item->inputMethodQuery(Qt::ImEnabled).toBool();
}

bool isList(const QQuickItem *item)
{
    return isWithin(item, "QQuickItemView") || isWithin(item, "QQuickTableView");
}

} // namespace

AppKeyFilter::AppKeyFilter(QObject *parent)
    : AppKeyFilter(nullptr, Hooks{}, parent)
{
}

AppKeyFilter::AppKeyFilter(HoldToQuit *hold, Hooks hooks, QObject *parent)
    : QObject(parent)
    , m_hold(hold)
    , m_hooks(std::move(hooks))
{
    // Hooks left empty get their defaults here, so the rest of the class calls them without
    // checking; calling an empty std::function would throw.
    if (!m_hooks.sessionsFocused)
        m_hooks.sessionsFocused = [] { return AppCommands::shared().sessionsFocused(); };
    if (!m_hooks.paste) {
        m_hooks.paste = [](QQuickWindow *window) {
            ContentViewState *state = viewStateOf(window);
            return state && state->pasteToAdd();
        };
    }
    if (!m_hooks.beep)
        m_hooks.beep = [] { QApplication::beep(); };
}

AppKeyFilter::~AppKeyFilter()
{
    // A filter that is not the installed one has nothing to hand back, and the panels must stay as
    // they are.
    if (installed() != this)
        return;
    installed() = nullptr;
    // The panels shown meanwhile go on filtering by themselves.
    for (const QPointer<QObject> &panel : std::as_const(panels())) {
        if (panel)
            QCoreApplication::instance()->installEventFilter(panel);
    }
}

void AppKeyFilter::install()
{
    QCoreApplication::instance()->installEventFilter(this);
    installed() = this;
    // A panel filtering by itself would see the keys before this filter.
    for (const QPointer<QObject> &panel : std::as_const(panels())) {
        if (panel)
            QCoreApplication::instance()->removeEventFilter(panel);
    }
}

QList<QPointer<QObject>> &AppKeyFilter::panels()
{
    // Weak pointers: a panel deleted without being removed reads as null, which is why the loops
    // over this list test each entry.
    static QList<QPointer<QObject>> shown;
    return shown;
}

QPointer<AppKeyFilter> &AppKeyFilter::installed()
{
    static QPointer<AppKeyFilter> filter;
    return filter;
}

void AppKeyFilter::addKeyPanel(QObject *panel)
{
    if (!panel || panels().contains(panel))
        return;
    panels() << panel;
    // An installed filter already passes keys on to the panels; filtering by itself as well, a
    // panel would get the same key twice.
    if (!installed())
        QCoreApplication::instance()->installEventFilter(panel);
}

void AppKeyFilter::removeKeyPanel(QObject *panel)
{
    panels().removeAll(panel);
    // Also drops the entries of panels deleted in the meantime.
    panels().removeAll(nullptr);
    QCoreApplication::instance()->removeEventFilter(panel);
}

bool AppKeyFilter::isHideKey(const QKeyEvent &event)
{
    // Exactly Ctrl: Ctrl+Shift+W and Ctrl+Alt+W are other commands.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    return event.key() == Qt::Key_W && modifiers == Qt::ControlModifier;
}

// Only decides and changes nothing, because decide() asks once for the shortcut offer and again
// for the key press. The early returns leave the key to whatever is in front: quick open, another
// or a modal window, a sheet, a popup or a text field.
AppKeyFilter::Route AppKeyFilter::mainWindowRoute(const QKeyEvent &event, QWindow *window, bool sessionsFocused)
{
    if (QuickOpenModel::anyShown())
        return Route::none;
    auto *quick = qobject_cast<QQuickWindow *>(window);
    if (!quick || !AppWindows::isMainWindow(quick) || QGuiApplication::modalWindow())
        return Route::none;
    ContentViewState *state = viewStateOf(quick);
    if (state && state->isSheetShown())
        return Route::none;
    QQuickItem *focus = quick->activeFocusItem();
    // A menu or dialog open in the window keeps its own keys.
    if (focus && (isWithin(focus, "QQuickPopupItem") || takesText(focus)))
        return Route::none;

    // Enter on the keypad carries the keypad modifier; left in, it would fail the test for no
    // modifiers below.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    // A list moves its own selection, except the sessions list, whose
    // selection the page keeps.
    const bool arrowsFree = !(focus && isList(focus)) || sessionsFocused;
    switch (event.key()) {
    case Qt::Key_V:
        return modifiers == Qt::ControlModifier ? Route::paste : Route::none;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return modifiers == Qt::NoModifier ? Route::primary : Route::none;
    case Qt::Key_Backspace:
        return modifiers == Qt::ControlModifier ? Route::remove : Route::none;
    // Plain Delete removes sessions only; for the main selection it takes Ctrl+Backspace.
    case Qt::Key_Delete:
        return modifiers == Qt::NoModifier && sessionsFocused ? Route::remove : Route::none;
    case Qt::Key_Z:
        // Only with something to undo, so the key stays free otherwise.
        return modifiers == Qt::ControlModifier && state && state->undoStack()->canUndo() ? Route::undo
                                                                                         : Route::none;
    case Qt::Key_Down:
        return modifiers == Qt::NoModifier && arrowsFree ? Route::moveDown : Route::none;
    case Qt::Key_Up:
        return modifiers == Qt::NoModifier && arrowsFree ? Route::moveUp : Route::none;
    default:
        return Route::none;
    }
}

// Carries out a route on the key press. The sessions flag picks the target: Ctrl+Backspace posts
// removeSession while the sessions list has the focus and removeSelection otherwise.
void AppKeyFilter::act(Route route, QWindow *window)
{
    const bool sessions = m_hooks.sessionsFocused();
    CommandBus &bus = CommandBus::shared();
    switch (route) {
    case Route::none:
        return;
    case Route::undo:
        if (ContentViewState *state = viewStateOf(qobject_cast<QQuickWindow *>(window)))
            state->undoStack()->undo();
        return;
    case Route::paste:
        if (!m_hooks.paste(qobject_cast<QQuickWindow *>(window)))
            m_hooks.beep();
        return;
    case Route::primary:
        bus.post(sessions ? ImletCommand::primaryOnSession : ImletCommand::primaryOnSelection);
        return;
    case Route::remove:
        bus.post(sessions ? ImletCommand::removeSession : ImletCommand::removeSelection);
        return;
    case Route::moveDown:
    case Route::moveUp: {
        const int step = route == Route::moveDown ? 1 : -1;
        if (sessions)
            bus.postMoveSessionSelection(step);
        else
            bus.postMoveSelection(step);
        return;
    }
    }
}

AppKeyFilter::KeyGrab &AppKeyFilter::keyGrab()
{
    static KeyGrab current;
    return current;
}

void AppKeyFilter::setKeyGrabber(QObject *owner, std::function<void(const QKeyEvent &)> grab)
{
    // There is one grab at a time; a new one replaces the last, whoever owned it.
    keyGrab() = KeyGrab{owner, std::move(grab)};
}

void AppKeyFilter::releaseKeyGrabber(const QObject *owner)
{
    // A late release by a former owner leaves the present grab alone.
    if (keyGrab().owner == owner)
        keyGrab() = KeyGrab{};
}

bool AppKeyFilter::isGrabbing()
{
    return keyGrab().owner && keyGrab().grab;
}

bool AppKeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    // Returning true ends the event's delivery, so panels see only the keys that decide() left.
    if (decide(watched, event))
        return true;
    // The panel is handed the event as it came, offers to items included.
    const QList<QPointer<QObject>> shown = panels();
    // Walks a copy of the list, since a panel may add or remove panels while it handles the key.
    for (const QPointer<QObject> &panel : shown) {
        if (panel && panel->eventFilter(watched, event))
            return true;
    }
    return false;
}

bool AppKeyFilter::decide(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    QWindow *window = windowOf(watched);
    if (!window)
        return false;
    // The offer to the shortcuts goes to the focused item; the key itself
    // reaches the window first and then its items, and is decided once, at
    // the window.
    const bool offer = type == QEvent::ShortcutOverride;
    if (!offer && !qobject_cast<QWindow *>(watched))
        return false;
    // The cast holds because eventFilter() lets through just the three event types that are key
    // events.
    const auto &key = static_cast<const QKeyEvent &>(*event);
    const auto take = [&] {
        // Accepting the offer keeps a shortcut from firing on this key, so it arrives as an
        // ordinary key press and is acted on there.
        if (offer)
            event->accept();
        return true;
    };

    if (m_hold && m_hold->handle(key, window))
        return take();
    // Releases matter to the hold handler alone; the steps below would otherwise act a second time
    // when the key goes up.
    if (type == QEvent::KeyRelease)
        return false;

    // Checked ahead of the routes, so Ctrl+W hides even while a text field has the focus or a
    // sheet is shown, where mainWindowRoute() gives none.
    if (AppWindows::isMainWindow(window) && isHideKey(key)) {
        if (!offer)
            emit hideRequested();
        return take();
    }
    if (const Route route = mainWindowRoute(key, window, m_hooks.sessionsFocused()); route != Route::none) {
        if (!offer)
            act(route, window);
        return take();
    }

    // The grab gets what the steps above did not take, from whichever window, and swallows it.
    // Return in the main window with no text field focused, for example, is usually routed as
    // primary and does not get here.
    if (isGrabbing()) {
        if (!offer) {
            // The grab may end inside the call; keep it alive until it returns.
            const std::function<void(const QKeyEvent &)> grab = keyGrab().grab;
            grab(key);
        }
        return take();
    }
    return false;
}
