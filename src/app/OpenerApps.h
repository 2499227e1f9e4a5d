#pragma once

#include "AppInfoSource.h"
#include "LaunchAction.h"
#include "ProjectRecord.h"

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

class RegistryStore;

// The applications an imlet's "Open" button offers for its file or link:
// the default one first, then the others the desktop lists, each once.
// A link of a scheme other than the web's lists the web browsers, so the
// menu still offers something sensible.
namespace OpenerApps {

using OpenerApp = AppInfoSource::App;

// The content type to ask about; nothing for a link that is no address.
std::optional<QString> contentType(const LaunchAction &launch, AppInfoSource &source);
QList<OpenerApp> openerApps(const LaunchAction &launch, AppInfoSource &source);
QList<OpenerApp> openerApps(const ProjectRecord &record, AppInfoSource &source);

} // namespace OpenerApps

// The "Open" button's list for views. The list is worked out away from the
// main thread each time the launch target changes; the old list stays until
// the new one is known, and a late answer for an earlier target is dropped.
class OpenerAppList : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(RegistryStore *store READ store WRITE setStore NOTIFY storeChanged)
    // The record as QML reads it from the store.
    Q_PROPERTY(QVariantMap project READ project WRITE setProject NOTIFY projectChanged)
    // Each {entry, name, iconName, iconSource}, in menu order: the icon
    // is a theme icon name or a picture's address.
    Q_PROPERTY(QVariantList apps READ apps NOTIFY appsChanged)
    // The menu's items: the heading, then each application with its place
    // in `apps` as "app" ({title, header, app, iconName, iconSource}).
    Q_PROPERTY(QVariantList menuItems READ menuItems NOTIFY menuItemsChanged)
    Q_PROPERTY(bool isLink READ isLink NOTIFY projectChanged)
    Q_PROPERTY(QString menuTitle READ menuTitle NOTIFY projectChanged)
    Q_PROPERTY(QString help READ help NOTIFY projectChanged)

public:
    explicit OpenerAppList(QObject *parent = nullptr);
    ~OpenerAppList() override;

    RegistryStore *store() const { return m_store; }
    void setStore(RegistryStore *store);
    QVariantMap project() const { return m_project; }
    void setProject(const QVariantMap &project);
    QVariantList apps() const;
    QVariantList menuItems() const;
    bool isLink() const { return m_launch.kind == LaunchKind::url; }
    QString menuTitle() const;
    QString help() const;

    // Opens the imlet's file or link with the application at `index` of
    // `apps`, through the store, which stamps the opening.
    Q_INVOKABLE void open(int index);

signals:
    void storeChanged();
    void projectChanged();
    void appsChanged();
    void menuItemsChanged();

private:
    void refresh();

    QPointer<RegistryStore> m_store;
    QVariantMap m_project;
    LaunchAction m_launch;
    QList<OpenerApps::OpenerApp> m_apps;
    QFutureWatcher<QList<OpenerApps::OpenerApp>> *m_watcher = nullptr;
    quint64 m_generation = 0;
};
