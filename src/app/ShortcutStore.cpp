/*
 * Keeps a map of overrides by action name and answers each question about an action's shortcut
 * from it, falling back on the built-in default. The constructor fills the map from the settings;
 * after that set, reset and restoreDefaults change it, and each ends in save, which writes the
 * whole map and then emits changed. The lookups meet in combo, so menus, lists and the conflict
 * check agree on what applies. The calls that take a name turn it into an action first and answer
 * with something empty for an unknown one.
 */
#include "ShortcutStore.h"

#include "Defaults.h"

#include <QJsonDocument>
#include <QJsonObject>

ShortcutStore &ShortcutStore::shared()
{
    // Created on the first call and never deleted, so no destructor runs at exit while other
    // objects may still use it.
    static ShortcutStore *instance = new ShortcutStore(Defaults::shared());
    return *instance;
}

ShortcutStore *ShortcutStore::create(QQmlEngine *, QJSEngine *)
{
    // A QML engine takes ownership of what a singleton's create function returns unless told
    // otherwise; without this it would delete the shared instance along with itself.
    QQmlEngine::setObjectOwnership(&shared(), QQmlEngine::CppOwnership);
    return &shared();
}

ShortcutStore::ShortcutStore(Defaults &defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
{
    read();
}

void ShortcutStore::read()
{
    // Anything unreadable counts as no overrides at all, and stays stored
    // until the next change writes over it.
    const QVariant stored = m_defaults.value(QString(defaultsKey));
    // save writes a byte array, so a value of another type is not one of its own.
    if (stored.typeId() != QMetaType::QByteArray)
        return;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(stored.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return;
    // Decoded aside and taken over only once the whole object has been read: one bad entry among
    // five leaves no overrides, not the ones that came before it.
    QMap<QString, KeyCombo> decoded;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::optional<KeyCombo> combo = KeyCombo::fromJson(it.value());
        if (!combo)
            return;
        decoded.insert(it.key(), *combo);
    }
    m_custom = decoded;
}

std::optional<KeyCombo> ShortcutStore::combo(ShortcutAction action) const
{
    // Three outcomes: no entry gives the default, an entry with an empty combination gives
    // nothing, and another entry gives itself. A cleared action therefore does not fall back on
    // its default.
    const auto found = m_custom.constFind(ShortcutActions::rawValue(action));
    if (found == m_custom.cend())
        return ShortcutActions::defaultCombo(action);
    if (found->isEmpty())
        return std::nullopt;
    return *found;
}

std::optional<QKeySequence> ShortcutStore::keyboardShortcut(ShortcutAction action) const
{
    const std::optional<KeyCombo> effective = combo(action);
    // Nothing comes back in two cases: the action has no combination, or its combination yields no
    // key sequence.
    return effective ? effective->keyboardShortcut() : std::nullopt;
}

bool ShortcutStore::isDefault(ShortcutAction action) const
{
    return !m_custom.contains(ShortcutActions::rawValue(action));
}

std::optional<ShortcutAction> ShortcutStore::conflict(const KeyCombo &wanted, ShortcutAction except) const
{
    for (ShortcutAction action : ShortcutActions::allCases()) {
        if (action == except)
            continue;
        // Compares what applies now, defaults included. A cleared action gives nothing, which
        // equals no combination, so its former keys are free for others.
        if (combo(action) == wanted)
            return action;
    }
    return std::nullopt;
}

void ShortcutStore::set(const std::optional<KeyCombo> &combo, ShortcutAction action)
{
    // Clearing stores an empty combination instead of removing the entry, since a missing entry
    // means the default. Setting the default's own combination also leaves an entry, so isDefault
    // is false until reset.
    m_custom.insert(ShortcutActions::rawValue(action), combo.value_or(KeyCombo{}));
    save();
}

void ShortcutStore::reset(ShortcutAction action)
{
    m_custom.remove(ShortcutActions::rawValue(action));
    save();
}

void ShortcutStore::restoreDefaults()
{
    m_custom.clear();
    save();
}

void ShortcutStore::save()
{
    QJsonObject object;
    for (auto it = m_custom.cbegin(); it != m_custom.cend(); ++it)
        object.insert(it.key(), it->toJson());
    // Written before the signal, so a listener that reads the settings finds the new value.
    m_defaults.setValue(QString(defaultsKey), QJsonDocument(object).toJson(QJsonDocument::Compact));
    emit changed();
}

QKeySequence ShortcutStore::sequence(const QString &action) const
{
    const std::optional<ShortcutAction> known = ShortcutActions::fromRawValue(action);
    return known ? keyboardShortcut(*known).value_or(QKeySequence()) : QKeySequence();
}

QString ShortcutStore::displayText(const QString &action) const
{
    const std::optional<ShortcutAction> known = ShortcutActions::fromRawValue(action);
    if (!known)
        return {};
    const std::optional<KeyCombo> effective = combo(*known);
    return effective ? effective->displayText() : QString();
}

QString ShortcutStore::title(const QString &action)
{
    const std::optional<ShortcutAction> known = ShortcutActions::fromRawValue(action);
    return known ? ShortcutActions::title(*known) : QString();
}

QVariantMap ShortcutStore::sequences() const
{
    QVariantMap result;
    for (ShortcutAction action : ShortcutActions::allCases()) {
        const QString raw = ShortcutActions::rawValue(action);
        result.insert(raw, sequence(raw).toString(QKeySequence::PortableText));
    }
    return result;
}

QVariantMap ShortcutStore::texts() const
{
    QVariantMap result;
    for (ShortcutAction action : ShortcutActions::allCases()) {
        const QString raw = ShortcutActions::rawValue(action);
        result.insert(raw, displayText(raw));
    }
    return result;
}

QVariantList ShortcutStore::layout()
{
    const auto rowOf = [](const QString &title, const QString &keys, const QString &action, bool standard = false) {
        return QVariantMap{{"title", title},
                           {"keys", keys},
                           {"action", action},
                           {"tip", standard ? QStringLiteral("A standard Linux shortcut; it can't be changed") : QString()}};
    };
    QVariantList groups;
    for (const QString &group : ShortcutActions::listedGroups()) {
        QVariantList rows;
        // This row goes ahead of the group's actions and, unlike the standard ones added after
        // them, carries no tip.
        if (group == FixedShortcut::newImlet().group)
            rows << rowOf(FixedShortcut::newImlet().title, FixedShortcut::newImlet().keys, QString());
        for (ShortcutAction action : ShortcutActions::allCases()) {
            if (ShortcutActions::group(action) == group)
                rows << rowOf(ShortcutActions::title(action), QString(), ShortcutActions::rawValue(action));
        }
        for (const FixedShortcut &fixed : FixedShortcut::all()) {
            if (fixed.group == group)
                rows << rowOf(fixed.title, fixed.keys, QString(), true);
        }
        groups << QVariantMap{{"name", group}, {"rows", rows}};
    }
    return groups;
}

QVariantList ShortcutStore::reference() const
{
    QVariantList groups = layout();
    for (QVariant &group : groups) {
        QVariantMap map = group.toMap();
        QVariantList rows = map.value("rows").toList();
        for (QVariant &row : rows) {
            QVariantMap each = row.toMap();
            const QString action = each.value("action").toString();
            // A row with an action name takes the keys that apply now; a fixed row keeps those
            // from layout.
            const QString keys = action.isEmpty() ? each.value("keys").toString() : displayText(action);
            row = QVariantMap{{"title", each.value("title")},
                              {"keys", keys.isEmpty() ? QStringLiteral("None") : keys},
                              {"none", keys.isEmpty()}};
        }
        map.insert("rows", rows);
        group = map;
    }
    return groups;
}
