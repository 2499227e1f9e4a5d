#pragma once

#include "ShortcutAction.h"
#include "ShortcutCombo.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

class ContentViewState;
class ProjectRecord;
class QQuickItem;
class QUndoStack;
class RegistryStore;
class ShortcutStore;

// The main window's menu bar: File, Edit, View, Actions and Help, each an
// ordered list of items with a title, a shortcut and whether it can be chosen
// now, and what choosing it does. The bar only draws these lists and hands
// every choice (a click or a key) to `trigger`.
//
// Most commands stand still while something is in front of the window: a
// sheet or an alert of the main window, a modal window, or quick open. Such
// a command then beeps and does nothing. Resetting the window size, the
// feedback page, the shortcut reference, the update check and the standard
// items (text editing, settings, quit, about) always act.
class MenuCommands : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(RegistryStore *store READ store WRITE setStore NOTIFY storeChanged)
    // The main window's state: its sheets hold commands back, its selection
    // and page are what the commands act on.
    Q_PROPERTY(ContentViewState *state READ state WRITE setState NOTIFY stateChanged)
    // The window whose focused text field the Edit items act on.
    Q_PROPERTY(QQuickWindow *window READ window WRITE setWindow NOTIFY windowChanged)
    // Each menu {title, items}; an item {key, title, separator}.
    Q_PROPERTY(QVariantList menus READ menus NOTIFY menusChanged)
    // Item key -> whether it can be chosen, and -> its shortcut as shown.
    Q_PROPERTY(QVariantMap enabledItems READ enabledItems NOTIFY statesChanged)
    Q_PROPERTY(QVariantMap shortcutTexts READ shortcutTexts NOTIFY statesChanged)
    // The keys the window answers: {key, sequence, everywhere}, `everywhere`
    // for the few that also work in Imlet's other windows.
    Q_PROPERTY(QVariantList keyBindings READ keyBindings NOTIFY statesChanged)

public:
    // One entry of a menu; an empty key is a separator.
    struct Item
    {
        QString key;
        QString title;
        std::optional<KeyCombo> shortcut;
        bool enabled = true;
        // Held back behind a sheet, a modal window or quick open.
        bool gated = true;
        // The window takes the shortcut as its own key. Not for the text
        // editing keys, which the text fields answer themselves.
        bool bindsKey = true;
        bool everywhere = false;

        bool isSeparator() const { return key.isEmpty(); }
        QString shortcutText() const { return shortcut ? shortcut->displayText() : QString(); }
    };
    struct Menu
    {
        QString title;
        QList<Item> items;
    };

    // What "Continue Latest Session" does with the selected record: resume
    // its primary session in the user's terminal, unless a test puts another
    // in place (nullptr goes back to it).
    using SessionResumer = std::function<void(RegistryStore &, const ProjectRecord &)>;
    static void setSessionResumer(SessionResumer resumer);

    // Sounds when a held-back command is chosen; the desktop's beep unless a
    // test puts another in place (nullptr goes back to it).
    static void setBeeper(std::function<void()> beeper);

    // The page the Help menu's "Send Feedback…" opens for a version: the
    // web service's feedback page with the version percent-encoded, only
    // letters, digits, ".", "-" and "+" kept. None when it is no address.
    static std::optional<QUrl> feedbackURL(const QString &version, const QString &site = webService());
    // The maker's web service; a setting of the build.
    static QString webService();

    explicit MenuCommands(QObject *parent = nullptr);
    // Over the given shortcut store instead of the shared one.
    explicit MenuCommands(ShortcutStore &shortcuts, QObject *parent = nullptr);

    RegistryStore *store() const { return m_store; }
    void setStore(RegistryStore *store);
    ContentViewState *state() const { return m_state; }
    void setState(ContentViewState *state);
    QQuickWindow *window() const { return m_window; }
    void setWindow(QQuickWindow *window);

    // Whether the updater has a feed; decides whether "Check for Updates…"
    // is there. The build's answer unless set.
    bool updatesConfigured() const { return m_updatesConfigured; }
    void setUpdatesConfigured(bool configured);

    // The menus as they stand now.
    QList<Menu> layout() const;
    std::optional<Item> item(const QString &key) const;

    // Whether a command that waits for the window would be held back now.
    bool isBlocked() const;

    // Carries out the item `key` as it stands now: false, with nothing done,
    // for a key no menu holds or an item that cannot be chosen now; a
    // held-back command beeps and returns false.
    Q_INVOKABLE bool trigger(const QString &key);
    // Reads the states again, as a menu does before it opens.
    Q_INVOKABLE void refresh();

    QVariantList menus() const;
    QVariantMap enabledItems() const;
    QVariantMap shortcutTexts() const;
    QVariantList keyBindings() const;

signals:
    void storeChanged();
    void stateChanged();
    void windowChanged();
    void menusChanged();
    void statesChanged();

protected:
    // Behind a modal sheet Qt Quick keeps the window's shortcuts from firing;
    // the menus' keys that reach the window then are answered here, so those
    // that wait still beep and the ones that always act still act.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchFocus();
    QQuickItem *textTarget() const;
    // The window's undo history while it has a change to undo and no text
    // field takes the Edit items.
    QUndoStack *windowUndo() const;
    bool textEnabled(const QString &key) const;
    void perform(const QString &key);
    Item stored(ShortcutAction action, bool enabled) const;

    ShortcutStore &m_shortcuts;
    QPointer<RegistryStore> m_store;
    QPointer<ContentViewState> m_state;
    QPointer<QQuickWindow> m_window;
    // The text field last focused: a menu that opens takes the focus from
    // it, and the Edit items still act on it.
    QPointer<QQuickItem> m_textTarget;
    QList<QMetaObject::Connection> m_storeLinks;
    QMetaObject::Connection m_focusLink;
    QMetaObject::Connection m_undoLink;
    bool m_updatesConfigured;
};
