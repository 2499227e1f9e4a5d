/*
 * Turns the received imlets handed to it into rows and menus for a view, and stores nothing it
 * derives: each read looks the keys up again in the center's connection store. The setters keep
 * their input and emit rowsChanged; the work happens when the view then reads rows, through
 * rowList, row and find. A menu choice comes back through trigger as an item key and a menu key. A
 * key that no longer resolves gives no row, an empty menu and no action.
 */
#include "SharedSectionModel.h"

#include "CommandBus.h"
#include "ConnectionStore.h"
#include "SharingValues.h"

#include <QVariantMap>

#include <algorithm>

namespace {

const QString keyField = QStringLiteral("key");

} // namespace

SharedSectionModel::SharedSectionModel(QObject *parent)
    : QObject(parent)
{
}

void SharedSectionModel::setCenter(SharingCenter *center)
{
    if (center == m_center)
        return;
    // The old center is let go before the pointer is replaced, or its changes would go on emitting
    // rowsChanged here.
    if (m_center)
        disconnect(m_center, nullptr, this, nullptr);
    m_center = center;
    if (center)
        connect(center, &SharingCenter::changed, this, &SharedSectionModel::rowsChanged);
    emit centerChanged();
    emit rowsChanged();
}

void SharedSectionModel::setOnlineSource(std::function<QSet<QString>()> online)
{
    // An empty function is a valid value: row() then falls back to the center's online set.
    // Functions can't be compared, so rowsChanged goes out on every call.
    m_online = std::move(online);
    emit rowsChanged();
}

void SharedSectionModel::setItems(const QVariantList &items)
{
    if (items == m_items)
        return;
    m_items = items;
    emit itemsChanged();
    emit rowsChanged();
}

QString SharedSectionModel::ownerName(const ConnectionStore &store, const QString &ownerID)
{
    const std::optional<Connection> connection = store.connection(ownerID);
    return connection ? connection->name : QStringLiteral("Someone");
}

std::optional<ReceivedImlet> SharedSectionModel::find(const QString &key) const
{
    // A result from find implies that both the center and its store exist, which row, open and
    // remove rely on when they dereference them without a check.
    if (!m_center || !m_center->connections())
        return std::nullopt;
    for (const ReceivedImlet &item : m_center->connections()->received()) {
        // The first match is returned as a copy, so remove() passes on its own record and not an
        // element of the list being changed.
        if (item.id() == key)
            return item;
    }
    return std::nullopt;
}

std::optional<SharedSectionModel::Row> SharedSectionModel::row(const QString &key) const
{
    const std::optional<ReceivedImlet> item = find(key);
    if (!item)
        return std::nullopt;
    const ConnectionStore &store = *m_center->connections();
    const bool online = (m_online ? m_online() : m_center->online()).contains(item->ownerID);
    const bool pending = store.pendingJoin(item->ownerID).has_value();
    return Row{*item, ownerName(store, item->ownerID), SharedState::of(*item, online, pending)};
}

QList<SharedSectionModel::Row> SharedSectionModel::rowList() const
{
    QList<Row> list;
    for (const QVariant &each : m_items) {
        // Unresolved keys are skipped: of items a, b and c with b gone from the store, the rows
        // are a and c.
        if (const std::optional<Row> found = row(each.toMap().value(keyField).toString()))
            list.append(*found);
    }
    return list;
}

QVariantList SharedSectionModel::rows() const
{
    QVariantList list;
    for (const Row &each : rowList()) {
        const QString name = each.item.info.name;
        // A missing action becomes an empty text, with hasAction to tell it apart. For "Clock"
        // shared by "Ana" and not yet approved, help reads "Clock, from Ana · Waiting for
        // approval".
        list.append(QVariantMap{
            {keyField, each.item.id()},
            {QStringLiteral("info"), SharingValues::info(each.item.info)},
            {QStringLiteral("name"), name},
            {QStringLiteral("summary"), each.item.info.summary},
            {QStringLiteral("owner"), each.owner},
            {QStringLiteral("from"), QStringLiteral("From ") + each.owner},
            {QStringLiteral("label"), each.state.label},
            {QStringLiteral("isLive"), each.state.isLive},
            {QStringLiteral("action"), each.state.action.value_or(QString())},
            {QStringLiteral("hasAction"), each.state.action.has_value()},
            {QStringLiteral("hue"), SharingCenter::record(each.item.info).hue()},
            {QStringLiteral("help"),
             name + QStringLiteral(", from ") + each.owner + QStringLiteral(" \u00B7 ") + each.state.label},
        });
    }
    return list;
}

QList<SharedSectionModel::MenuItem> SharedSectionModel::menu(const QString &owner)
{
    // The entry without key or title is the divider. menuItems recognises it by the empty key, and
    // trigger refuses that key.
    return {{QString(openKey), QStringLiteral("Open")},
            {QString(showOwnerKey), QStringLiteral("Show ") + owner + QStringLiteral(" in My Network")},
            {},
            {QString(removeKey), QStringLiteral("Remove from My List")}};
}

QVariantList SharedSectionModel::menuItems(const QString &key) const
{
    const std::optional<Row> found = row(key);
    if (!found)
        return {};
    QVariantList list;
    for (const MenuItem &item : menu(found->owner)) {
        list.append(QVariantMap{{QStringLiteral("key"), item.key},
                                {QStringLiteral("title"), item.title},
                                {QStringLiteral("separator"), item.key.isEmpty()}});
    }
    return list;
}

void SharedSectionModel::open(const QString &key)
{
    if (const std::optional<ReceivedImlet> item = find(key))
        m_center->openReceived(*item);
}

void SharedSectionModel::showOwner(const QString &key)
{
    if (const std::optional<ReceivedImlet> item = find(key))
        CommandBus::shared().postShowConnection(item->ownerID);
}

void SharedSectionModel::remove(const QString &key)
{
    if (const std::optional<ReceivedImlet> item = find(key))
        m_center->connections()->removeReceived(*item);
}

bool SharedSectionModel::trigger(const QString &key, const QString &menuKey)
{
    // The item is looked up first so that a stale key reports false, not true with nothing done.
    if (!find(key) || menuKey.isEmpty())
        return false;
    if (menuKey == openKey)
        open(key);
    else if (menuKey == showOwnerKey)
        showOwner(key);
    else if (menuKey == removeKey)
        remove(key);
    else
        return false;
    return true;
}
