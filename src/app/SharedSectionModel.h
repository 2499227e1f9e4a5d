#pragma once

#include "SharedState.h"
#include "SharingCenter.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

// The rows of the gallery's "Shared with me": for each received imlet the
// gallery hands over (in its order), who shares it, its state and action,
// its help text and its menu, read afresh from the center on each change.
// The section's views only lay these out and call back by the item's key.
class SharedSectionModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(SharingCenter *center READ center WRITE setCenter NOTIFY centerChanged)
    // SharingValues::received maps; only their "key" is read, the rest
    // comes from the center.
    Q_PROPERTY(QVariantList items READ items WRITE setItems NOTIFY itemsChanged)
    // {key, info, name, summary, owner, from, label, isLive, action,
    // hasAction, hue, help} maps, in the items' order.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)

public:
    static constexpr QLatin1StringView openKey{"open"};
    static constexpr QLatin1StringView showOwnerKey{"showOwner"};
    static constexpr QLatin1StringView removeKey{"remove"};

    struct Row {
        ReceivedImlet item;
        QString owner;
        SharedState state;
    };
    struct MenuItem {
        QString key; // empty for a divider
        QString title;
        bool operator==(const MenuItem &) const = default;
    };

    explicit SharedSectionModel(QObject *parent = nullptr);

    SharingCenter *center() const { return m_center; }
    void setCenter(SharingCenter *center);
    QVariantList items() const { return m_items; }
    void setItems(const QVariantList &items);

    // Whose computers answer now: the center's online set unless a test
    // says otherwise, since only a real peer puts anyone there.
    void setOnlineSource(std::function<QSet<QString>()> online);

    QList<Row> rowList() const;
    QVariantList rows() const;
    // The name of the connection with that id, else "Someone".
    static QString ownerName(const ConnectionStore &store, const QString &ownerID);
    static QList<MenuItem> menu(const QString &owner);
    // {key, title, separator} maps of the item's menu; empty for a key not
    // listed.
    Q_INVOKABLE QVariantList menuItems(const QString &key) const;

    Q_INVOKABLE void open(const QString &key);
    // Asks the main window for the owner's page in My Network.
    Q_INVOKABLE void showOwner(const QString &key);
    Q_INVOKABLE void remove(const QString &key);
    // A menu item by its key; false for one the item's menu does not hold.
    Q_INVOKABLE bool trigger(const QString &key, const QString &menuKey);

signals:
    void centerChanged();
    void itemsChanged();
    void rowsChanged();

private:
    std::optional<Row> row(const QString &key) const;
    std::optional<ReceivedImlet> find(const QString &key) const;

    QPointer<SharingCenter> m_center;
    QVariantList m_items;
    std::function<QSet<QString>()> m_online;
};
