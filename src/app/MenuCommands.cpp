/*
 * Builds the menu bar's contents on demand and carries out what is chosen from them. layout() is
 * the single source: it derives the items from the selection, the window's state, the text field
 * in use and the shortcut store, and the list and map properties, item() and the key filter all
 * read it. Layouts are not cached, so statesChanged only tells readers to ask again. A choice goes
 * through trigger(), which looks the item up anew and may hold it back, then to perform(), which
 * turns its key into a bus command, a window, a text edit or a store call.
 */
#include "MenuCommands.h"

#include "AppWindows.h"
#include "CommandBus.h"
#include "ContentViewState.h"
#include "DesktopOpener.h"
#include "ProjectRecord.h"
#include "QuickOpenModel.h"
#include "RegistryStore.h"
#include "ShortcutStore.h"
#include "Updates.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QQuickItem>

#ifndef IMLET_WEB_SERVICE
// Used when the build defines none. A definition has to be a quoted literal, since webService()
// puts it into QStringLiteral.
#define IMLET_WEB_SERVICE "https://imlet.app"
#endif

namespace {

// Resumes the record's latest session in the user's terminal.
void resumeInTerminal(RegistryStore &store, const ProjectRecord &record)
{
    store.resume(record);
}

MenuCommands::SessionResumer &sessionResumer()
{
    static MenuCommands::SessionResumer resumer = resumeInTerminal;
    return resumer;
}

std::function<void()> &beeper()
{
    static std::function<void()> beep;
    return beep;
}

void beep()
{
    if (beeper())
        beeper()();
    else
        QApplication::beep();
}

KeyCombo ctrl(const char *key, bool shift = false)
{
    return KeyCombo{QString::fromLatin1(key), true, shift, false, false};
}

MenuCommands::Item separator()
{
    return MenuCommands::Item{};
}

// A standard item: always acts, never held back.
MenuCommands::Item standard(const char *key, const char *title, std::optional<KeyCombo> shortcut, bool enabled = true)
{
    MenuCommands::Item item{QString::fromLatin1(key), QString::fromUtf8(title), std::move(shortcut), enabled};
    // Item::gated starts out true, so it is cleared here for trigger() to skip the isBlocked()
    // test.
    item.gated = false;
    return item;
}

MenuCommands::Item gated(const char *key, const char *title, std::optional<KeyCombo> shortcut)
{
    return MenuCommands::Item{QString::fromLatin1(key), QString::fromUtf8(title), std::move(shortcut)};
}

const QStringList &textKeys()
{
    // The order matters, as layout() pairs these by index with its titles and combos. The words
    // matter too: perform() invokes them as method names on the text item.
    static const QStringList keys{"undo", "redo", "cut", "copy", "paste", "selectAll"};
    return keys;
}

bool isTextItem(const QObject *item)
{
    // Testing by class name needs no private Qt headers and also takes in derived types such as
    // the TextField and TextArea of Qt Quick Controls.
    return item && (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"));
}

// Whether the item lies in a menu's popup, which takes the focus while it is
// open and gives it back when it closes.
bool isInMenu(const QQuickItem *item)
{
    for (const QQuickItem *each = item; each; each = each->parentItem()) {
        if (each->inherits("QQuickMenuBar"))
            return true;
        // A menu is a popup object and not a visual item, so parentItem() never leads to it; the
        // QObject owners of each visual ancestor are searched instead. The menu bar is an item and
        // is found by the outer loop.
        for (const QObject *owner = each->parent(); owner; owner = owner->parent()) {
            if (owner->inherits("QQuickMenu"))
                return true;
        }
    }
    return false;
}

} // namespace

void MenuCommands::setSessionResumer(SessionResumer resumer)
{
    // Calling an empty function would throw, so it is swapped for the default here and perform()
    // can call the result unchecked.
    sessionResumer() = resumer ? std::move(resumer) : SessionResumer(resumeInTerminal);
}

void MenuCommands::setBeeper(std::function<void()> replacement)
{
    beeper() = std::move(replacement);
}

QString MenuCommands::webService()
{
    return QStringLiteral(IMLET_WEB_SERVICE);
}

std::optional<QUrl> MenuCommands::feedbackURL(const QString &version, const QString &site)
{
    // toPercentEncoding keeps "-._~" of itself and "+" joins them. ("_" and
    // "~" may stay, since an address reads them the same plain or encoded.)
    // Letters beyond ASCII are sent encoded, which any server reads back as
    // the same text.
    const QByteArray encoded = QUrl::toPercentEncoding(version, "+");
    // A version "1.2+3 b" ends up as "1.2+3%20b".
    const QUrl url(site + QStringLiteral("/feedback/?v=") + QString::fromLatin1(encoded), QUrl::StrictMode);
    // A site without a scheme parses as a relative address, which QUrl counts as valid, so scheme
    // and host are tested on their own.
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

MenuCommands::MenuCommands(QObject *parent)
    : MenuCommands(ShortcutStore::shared(), parent)
{
}

// Keeps a reference to the shortcut store, which therefore has to outlive this object. A changed
// shortcut alters shortcutTexts and keyBindings, hence the link to statesChanged.
MenuCommands::MenuCommands(ShortcutStore &shortcuts, QObject *parent)
    : QObject(parent)
    , m_shortcuts(shortcuts)
    , m_updatesConfigured(Updates::isConfigured())
{
    connect(&m_shortcuts, &ShortcutStore::changed, this, &MenuCommands::statesChanged);
}

void MenuCommands::setStore(RegistryStore *store)
{
    if (m_store == store)
        return;
    // Cutting the links by their handles also works when the old store is already destroyed and
    // m_store reads null. A replaced store left connected would go on refreshing these menus.
    for (const QMetaObject::Connection &link : std::as_const(m_storeLinks))
        disconnect(link);
    m_storeLinks.clear();
    m_store = store;
    if (store) {
        // The Actions items follow the selection, the records and the runs.
        m_storeLinks << connect(store, &RegistryStore::selectedIDChanged, this, &MenuCommands::statesChanged)
                     << connect(store, &RegistryStore::projectsChanged, this, &MenuCommands::statesChanged)
                     << connect(store, &RegistryStore::runsChanged, this, &MenuCommands::statesChanged)
                     << connect(store, &RegistryStore::runChanged, this, &MenuCommands::statesChanged);
    }
    emit storeChanged();
    emit statesChanged();
}

void MenuCommands::setState(ContentViewState *state)
{
    if (m_state == state)
        return;
    // The link belongs to the old state's undo stack and has to go before its handle is
    // overwritten below.
    disconnect(m_undoLink);
    m_state = state;
    if (state)
        m_undoLink = connect(state->undoStack(), &QUndoStack::indexChanged, this, &MenuCommands::statesChanged);
    emit stateChanged();
}

void MenuCommands::setWindow(QQuickWindow *window)
{
    if (m_window == window)
        return;
    disconnect(m_focusLink);
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    // Dropped before watchFocus() runs, because with the focus in a menu that method keeps the
    // target, which would then be a field of the previous window.
    m_textTarget = nullptr;
    if (window) {
        m_focusLink = connect(window, &QQuickWindow::activeFocusItemChanged, this, &MenuCommands::watchFocus);
        window->installEventFilter(this);
    }
    watchFocus();
    emit windowChanged();
}

void MenuCommands::setUpdatesConfigured(bool configured)
{
    if (m_updatesConfigured == configured)
        return;
    m_updatesConfigured = configured;
    // This flag decides whether an item exists at all, so the menu lists are announced as changed
    // and not just the states.
    emit menusChanged();
    emit statesChanged();
}

bool MenuCommands::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || event->type() != QEvent::KeyPress || !m_state || !m_state->isSheetShown())
        return QObject::eventFilter(watched, event);
    const std::optional<KeyCombo> pressed = KeyCombo::fromKeyEvent(*static_cast<QKeyEvent *>(event));
    if (!pressed)
        return QObject::eventFilter(watched, event);
    for (const Menu &menu : layout()) {
        for (const Item &each : menu.items) {
            // `pressed` holds a value here, so an item without a shortcut cannot match. If two
            // items share a combo, the first in menu order wins.
            if (each.bindsKey && each.shortcut == pressed) {
                // The key is swallowed whatever trigger() returns. Behind a sheet Ctrl+N beeps and
                // goes no further, while Ctrl+Q still quits.
                trigger(each.key);
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void MenuCommands::watchFocus()
{
    QQuickItem *focused = m_window ? m_window->activeFocusItem() : nullptr;
    // There are three outcomes: a text item becomes the target, focus inside a menu leaves the
    // target alone, and no focus or any other item clears it. Opening the Edit menu from a field
    // thus keeps Copy on that field, while focusing a button ends it.
    if (isTextItem(focused))
        m_textTarget = focused;
    else if (!focused || !isInMenu(focused))
        m_textTarget = nullptr;
}

QUndoStack *MenuCommands::windowUndo() const
{
    // A text field takes precedence: while one is the target, the window's history stays out of
    // reach even if the field has nothing to undo.
    if (textTarget() || !m_state || !m_state->undoStack()->canUndo())
        return nullptr;
    return m_state->undoStack();
}

QQuickItem *MenuCommands::textTarget() const
{
    return m_textTarget;
}

bool MenuCommands::textEnabled(const QString &key) const
{
    const QQuickItem *target = textTarget();
    // Without a field undo is the only edit that can be on, and only through the window's history.
    if (!target)
        return key == u"undo" && windowUndo();
    // The item is known only as a QQuickItem, so its state is read by property name. A property it
    // lacks would read as false or as empty text.
    const bool readOnly = target->property("readOnly").toBool();
    const bool selected = !target->property("selectedText").toString().isEmpty();
    if (key == u"undo")
        return target->property("canUndo").toBool();
    if (key == u"redo")
        return target->property("canRedo").toBool();
    if (key == u"cut")
        return selected && !readOnly;
    if (key == u"copy")
        return selected;
    if (key == u"paste")
        return target->property("canPaste").toBool();
    return !target->property("text").toString().isEmpty();
}

MenuCommands::Item MenuCommands::stored(ShortcutAction action, bool enabled) const
{
    // The raw value becomes the item's key, so perform() has to test for the same word. The combo
    // is read on each call, so a changed shortcut shows in the next layout.
    return Item{ShortcutActions::rawValue(action), ShortcutActions::title(action), m_shortcuts.combo(action), enabled};
}

QList<MenuCommands::Menu> MenuCommands::layout() const
{
    // `selected` can hold a value only when m_store is set, which is why m_store is used unchecked
    // behind `selected &&` below.
    const std::optional<ProjectRecord> selected = m_store ? m_store->selectedRecord() : std::nullopt;
    const bool hasFolder = selected && !selected->projectPath.isEmpty();
    const std::optional<SessionEntry> session = selected ? selected->primarySession() : std::nullopt;

    QList<Menu> menus;
    menus << Menu{QStringLiteral("File"),
                  {gated("newImlet", "New Imlet…", ctrl("n")),
                   stored(ShortcutAction::addFromFolder, true),
                   separator(),
                   stored(ShortcutAction::quickOpen, true),
                   separator(),
                   standard("settings", "Settings…", ctrl(",")),
                   separator(),
                   standard("quit", "Quit", ctrl("q"))}};

    Menu edit{QStringLiteral("Edit"), {}};
    const char *const textTitles[] = {"Undo", "Redo", "Cut", "Copy", "Paste", "Select All"};
    const KeyCombo textKeysCombos[] = {ctrl("z"), ctrl("z", true), ctrl("x"), ctrl("c"), ctrl("v"), ctrl("a")};
    for (int i = 0; i < textKeys().size(); ++i) {
        // standard() copies the characters into a QString, so the temporary byte array may end
        // with this statement.
        Item item = standard(textKeys()[i].toLatin1().constData(), textTitles[i], textKeysCombos[i],
                             textEnabled(textKeys()[i]));
        // Without a text field in use it names the window's change it undoes.
        if (i == 0 && windowUndo())
            item.title += QLatin1Char(' ') + windowUndo()->undoText();
        // The text fields answer these keys themselves.
        item.bindsKey = false;
        edit.items << item;
        if (i == 1)
            edit.items << separator();
    }
    edit.items << separator() << gated("findImlet", "Find Imlet", ctrl("f"));
    menus << edit;

    menus << Menu{QStringLiteral("View"),
                  {stored(ShortcutAction::showImlets, true),
                   stored(ShortcutAction::showGallery, true),
                   separator(),
                   stored(ShortcutAction::previousTab, true),
                   stored(ShortcutAction::nextTab, true),
                   separator(),
                   standard("toggleSidebar", "Toggle Sidebar", std::nullopt),
                   standard("resetWindowSize", "Reset Window Size", std::nullopt)}};

    menus << Menu{QStringLiteral("Actions"),
                  {stored(ShortcutAction::stop, selected && m_store->isRunning(selected->id)),
                   stored(ShortcutAction::restart, selected && selected->isCommand()),
                   separator(),
                   stored(ShortcutAction::continueSession,
                          session && session->canReopen()),
                   separator(),
                   stored(ShortcutAction::openInEditor, hasFolder),
                   stored(ShortcutAction::openInTerminal, hasFolder),
                   stored(ShortcutAction::showInFinder, selected.has_value()),
                   separator(),
                   stored(ShortcutAction::edit, selected.has_value())}};

    Menu help{QStringLiteral("Help"),
              {standard("keyboardShortcuts", "Keyboard Shortcuts", ctrl("/")),
               standard("sendFeedback", "Send Feedback…", std::nullopt)}};
    // The item is left out, not disabled, so without a feed item() finds nothing and trigger()
    // returns false.
    if (m_updatesConfigured)
        help.items << standard("checkForUpdates", "Check for Updates…", std::nullopt);
    help.items << separator() << standard("about", "About Imlet", std::nullopt);
    menus << help;

    // Settings, Quit and the shortcut reference also answer in the settings
    // and shortcuts windows, which have no menus of their own.
    for (Menu &menu : menus) {
        for (Item &each : menu.items)
            each.everywhere = each.key == u"settings" || each.key == u"quit" || each.key == u"keyboardShortcuts";
    }
    return menus;
}

std::optional<MenuCommands::Item> MenuCommands::item(const QString &key) const
{
    // Separators share the empty key, so without this an empty argument would match the first of
    // them and trigger() would take it for a real item.
    if (key.isEmpty())
        return std::nullopt;
    for (const Menu &menu : layout()) {
        for (const Item &each : menu.items) {
            if (each.key == key)
                return each;
        }
    }
    return std::nullopt;
}

bool MenuCommands::isBlocked() const
{
    if (QuickOpenModel::anyShown())
        return true;
    if (QGuiApplication::modalWindow())
        return true;
    return m_state && m_state->isSheetShown();
}

bool MenuCommands::trigger(const QString &key)
{
    const std::optional<Item> chosen = item(key);
    // This test comes before the blocking one, so a disabled item is refused silently and does not
    // beep. As the item is looked up afresh, a menu drawn earlier cannot start what is no longer
    // possible.
    if (!chosen || !chosen->enabled)
        return false;
    if (chosen->gated && isBlocked()) {
        beep();
        return false;
    }
    perform(key);
    return true;
}

void MenuCommands::refresh()
{
    // The target is brought up to date first, since enabledItems depends on it and is read again
    // on the signal.
    watchFocus();
    emit statesChanged();
}

// Tests neither enabled nor blocked, so it relies on trigger() having done so. A key that no
// branch knows falls through to the last one and does nothing.
void MenuCommands::perform(const QString &key)
{
    CommandBus &bus = CommandBus::shared();
    if (key == u"newImlet")
        bus.post(QString(ImletCommand::newProject));
    else if (key == u"addFromFolder")
        bus.post(QString(ImletCommand::addFromFolder));
    else if (key == u"quickOpen")
        bus.post(QString(ImletCommand::quickOpen));
    else if (key == u"settings")
        AppWindows::shared().showSettings();
    else if (key == u"quit")
        AppWindows::shared().quit();
    else if (textKeys().contains(key)) {
        // The key doubles as the method's name, so "selectAll" calls selectAll() on the field.
        // Undo reaches the window's stack only when there is no field.
        if (QQuickItem *target = textTarget())
            QMetaObject::invokeMethod(target, key.toLatin1().constData());
        else if (key == u"undo" && windowUndo())
            windowUndo()->undo();
    } else if (key == u"findImlet")
        bus.post(QString(ImletCommand::focusSearch));
    else if (key == u"showImlets")
        bus.postShowPage(QStringLiteral("imlets"));
    else if (key == u"showGallery")
        bus.postShowPage(QStringLiteral("gallery"));
    else if (key == u"previousTab")
        bus.postSwitchTab(-1);
    else if (key == u"nextTab")
        bus.postSwitchTab(1);
    else if (key == u"toggleSidebar") {
        // The header keeps whether the sidebar shows; its button is the one
        // way to change that.
        if (QObject *button = m_window ? m_window->findChild<QObject *>(QStringLiteral("toggleSidebar")) : nullptr)
            QMetaObject::invokeMethod(button, "clicked");
    } else if (key == u"resetWindowSize")
        bus.post(QString(ImletCommand::resetWindowSize));
    else if (key == u"keyboardShortcuts")
        AppWindows::shared().show(QStringLiteral("shortcuts"));
    else if (key == u"sendFeedback") {
        if (const std::optional<QUrl> url = feedbackURL(QCoreApplication::applicationVersion()))
            DesktopOpener::shared().openUrl(*url);
    } else if (key == u"checkForUpdates")
        Updates::shared().checkNow();
    else if (key == u"about") {
        auto *box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("About Imlet"),
                                    QStringLiteral("Imlet ") + QCoreApplication::applicationVersion());
        // open() returns at once, so the box lives on the heap and deletes itself when closed.
        // While it shows it counts as a modal window, and isBlocked() holds gated items back.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    } else {
        // The Actions items: on the selection as it is at this moment.
        const std::optional<ProjectRecord> record = m_store ? m_store->selectedRecord() : std::nullopt;
        // `record` is a copy, so it stays valid even if the call below changes the store's own
        // records. Past this test m_store is known to be set.
        if (!record)
            return;
        if (key == u"stop")
            m_store->stop(record->id);
        else if (key == u"restart")
            m_store->restart(*record);
        else if (key == u"continueSession")
            sessionResumer()(*m_store, *record);
        else if (key == u"openInEditor")
            m_store->openInEditor(*record);
        else if (key == u"openInTerminal")
            m_store->openInTerminal(*record);
        else if (key == u"showInFinder")
            m_store->revealInFinder(*record);
        else if (key == u"edit")
            bus.postEditProject(record->id);
    }
}

QVariantList MenuCommands::menus() const
{
    QVariantList list;
    for (const Menu &menu : layout()) {
        QVariantList items;
        // Separators stay in this list to keep the groups apart. Enabled states and shortcuts are
        // left to the two maps, which are looked up by the same key.
        for (const Item &each : menu.items)
            items << QVariantMap{{"key", each.key}, {"title", each.title}, {"separator", each.isSeparator()}};
        list << QVariantMap{{"title", menu.title}, {"items", items}};
    }
    return list;
}

QVariantMap MenuCommands::enabledItems() const
{
    QVariantMap map;
    for (const Menu &menu : layout()) {
        for (const Item &each : menu.items) {
            // Separators are skipped, as they would all land on one empty key.
            if (!each.isSeparator())
                map.insert(each.key, each.enabled);
        }
    }
    return map;
}

QVariantMap MenuCommands::shortcutTexts() const
{
    QVariantMap map;
    for (const Menu &menu : layout()) {
        for (const Item &each : menu.items) {
            if (!each.isSeparator())
                map.insert(each.key, each.shortcutText());
        }
    }
    return map;
}

QVariantList MenuCommands::keyBindings() const
{
    QVariantList list;
    for (const Menu &menu : layout()) {
        for (const Item &each : menu.items) {
            if (!each.bindsKey || !each.shortcut)
                continue;
            // A combo that has no QKeySequence form gets no binding, though shortcutTexts still
            // lists the item. PortableText spells a sequence the same on every platform, such as
            // "Ctrl+N", and can be parsed back.
            if (const std::optional<QKeySequence> sequence = each.shortcut->keyboardShortcut()) {
                list << QVariantMap{{"key", each.key},
                                    {"sequence", sequence->toString(QKeySequence::PortableText)},
                                    {"everywhere", each.everywhere}};
            }
        }
    }
    return list;
}
