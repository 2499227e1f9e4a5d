#pragma once

#include "ShortcutAction.h"
#include "ShortcutCombo.h"

#include <QKeySequence>
#include <QMap>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

class Defaults;

// The user's shortcut overrides, kept in the settings under
// "customShortcuts" as compact JSON of combinations keyed by action name.
// No entry: the default applies; an entry with an empty key: no shortcut.
// Entries under names that are no action are kept and written back.
//
// The menus ask it for each command's key sequence and title and follow
// `changed`; the shortcut views show and edit it. Views reach the one
// instance as the singleton ShortcutStore. Main thread only.
class ShortcutStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // Action name -> the shortcut as Qt's portable text ("Ctrl+Shift+["),
    // empty when the action has none: what an Action's `shortcut` takes.
    Q_PROPERTY(QVariantMap sequences READ sequences NOTIFY changed)
    // Action name -> the shortcut as the user reads it, empty for none.
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
    // The lists' groups in order, each {name, rows}; a row is {title, keys,
    // action, tip}: `action` names a customisable command (its keys then come
    // from `texts`), empty for a fixed shortcut, whose `keys` are given; `tip`
    // says why a standard shortcut cannot be changed.
    Q_PROPERTY(QVariantList layout READ layout CONSTANT)
    // The same groups with every row's keys as they stand now, each row
    // {title, keys, none}: "None" (and `none` true) for a cleared command.
    Q_PROPERTY(QVariantList reference READ reference NOTIFY changed)

public:
    static constexpr QLatin1StringView defaultsKey{"customShortcuts"};

    static ShortcutStore &shared();
    static ShortcutStore *create(QQmlEngine *, QJSEngine *);

    // Reads the overrides once; changes made by another process are not seen.
    explicit ShortcutStore(Defaults &defaults, QObject *parent = nullptr);

    const QMap<QString, KeyCombo> &custom() const { return m_custom; }

    // The combination that applies, or nothing when the action has none.
    std::optional<KeyCombo> combo(ShortcutAction action) const;
    std::optional<QKeySequence> keyboardShortcut(ShortcutAction action) const;
    bool isDefault(ShortcutAction action) const;
    // The first other action, in list order, that has `combo` now.
    std::optional<ShortcutAction> conflict(const KeyCombo &combo, ShortcutAction except) const;

    // Nothing clears the shortcut. Each change is saved at once.
    void set(const std::optional<KeyCombo> &combo, ShortcutAction action);
    void reset(ShortcutAction action);
    Q_INVOKABLE void restoreDefaults();
    void save();

    // For menus: the key sequence (empty for none) and the text of an action
    // named by its raw value; empty for a name that is no action.
    Q_INVOKABLE QKeySequence sequence(const QString &action) const;
    Q_INVOKABLE QString displayText(const QString &action) const;
    Q_INVOKABLE static QString title(const QString &action);

    QVariantMap sequences() const;
    QVariantMap texts() const;
    static QVariantList layout();
    QVariantList reference() const;

signals:
    // Any override changed: every shortcut may read differently now.
    void changed();

private:
    void read();

    Defaults &m_defaults;
    QMap<QString, KeyCombo> m_custom;
};
