/*
 * Works out which applications can open a launch target and offers them to QML as a menu. The free
 * functions turn a target into a content type and that into an ordered list of applications.
 * OpenerAppList takes kind and target from the project map, runs those functions on a worker
 * thread through refresh, and swaps in the answer when it arrives. open then launches the store's
 * record with the chosen entry.
 */
#include "OpenerApps.h"

#include "RegistryStore.h"
#include "XdgPaths.h"

#include <QFileInfo>
#include <QUuid>
#include <QtConcurrent>

namespace OpenerApps {

namespace {

// Any address of a reserved example domain stands for "a web page".
const QString kSampleAddressScheme = QStringLiteral("https");

}

std::optional<QString> contentType(const LaunchAction &launch, AppInfoSource &source)
{
    if (launch.kind == LaunchKind::url) {
        const QUrl url(launch.target.trimmed(), QUrl::StrictMode);
        if (!url.isValid() || launch.target.trimmed().isEmpty())
            return std::nullopt;
        const QString scheme = url.scheme().toLower();
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
            return AppInfoSource::schemeType(scheme);
        // An address without a scheme, such as example.com, is a valid relative URL with an empty
        // scheme, so it gets the https type just as a mailto link does.
        return AppInfoSource::schemeType(kSampleAddressScheme);
    }
    // No target names no file; made absolute it would be the working folder.
    if (launch.target.trimmed().isEmpty())
        return std::nullopt;
    const QString path = QFileInfo(XdgPaths::expandTilde(launch.target)).absoluteFilePath();
    if (QFileInfo(path).isDir())
        return QStringLiteral("inode/directory");
    return source.contentTypeOfFile(path);
}

QList<OpenerApp> openerApps(const LaunchAction &launch, AppInfoSource &source)
{
    const std::optional<QString> type = contentType(launch, source);
    if (!type)
        return {};
    QList<OpenerApp> listed = source.appsFor(*type);
    if (const std::optional<OpenerApp> preferred = source.defaultFor(*type)) {
        // The default may be in the list already, so it is taken out before it goes to the front:
        // A, B with B as default becomes B, A. A default missing from the list is still offered.
        listed.removeIf([&](const OpenerApp &app) { return app.entry == preferred->entry; });
        listed.prepend(*preferred);
    }
    QList<OpenerApp> apps;
    QSet<QString> seen;
    for (const OpenerApp &app : listed) {
        // The first of several equal entries wins, which keeps the default in front. An empty
        // entry is skipped, since open hands the entry to the store.
        if (app.entry.isEmpty() || seen.contains(app.entry))
            continue;
        seen.insert(app.entry);
        apps << app;
    }
    return apps;
}

QList<OpenerApp> openerApps(const ProjectRecord &record, AppInfoSource &source)
{
    return openerApps(record.launch, source);
}

} // namespace OpenerApps

OpenerAppList::OpenerAppList(QObject *parent)
    : QObject(parent)
{
}

OpenerAppList::~OpenerAppList()
{
    // A lookup still under way finishes on its own; its answer goes nowhere.
    if (m_watcher)
        m_watcher->disconnect(this);
}

void OpenerAppList::setStore(RegistryStore *store)
{
    if (m_store == store)
        return;
    m_store = store;
    emit storeChanged();
}

void OpenerAppList::setProject(const QVariantMap &project)
{
    if (m_project == project)
        return;
    m_project = project;
    const QVariantMap launch = project.value(QStringLiteral("launch")).toMap();
    LaunchAction next;
    next.kind = launchKindFromRaw(launch.value(QStringLiteral("kind")).toString()).value_or(LaunchKind::none);
    next.target = launch.value(QStringLiteral("target")).toString();
    // Compared before m_launch is replaced. A change to other fields of the map still emits the
    // signals but starts no new lookup.
    const bool targetChanged = next.kind != m_launch.kind || next.target != m_launch.target;
    m_launch = next;
    emit projectChanged();
    emit menuItemsChanged();
    if (targetChanged)
        refresh();
}

QVariantList OpenerAppList::apps() const
{
    QVariantList list;
    for (const OpenerApps::OpenerApp &app : m_apps)
        list << QVariantMap{
            {QStringLiteral("entry"), app.entry},
            {QStringLiteral("name"), app.name},
            {QStringLiteral("iconName"), app.icon.startsWith(QLatin1Char('/')) ? QString() : app.icon},
            {QStringLiteral("iconSource"),
             app.icon.startsWith(QLatin1Char('/')) ? QUrl::fromLocalFile(app.icon) : QUrl()},
        };
    return list;
}

QVariantList OpenerAppList::menuItems() const
{
    // The heading's -1 is outside the range open accepts, so choosing it launches nothing; the
    // first application gets 0, its place in m_apps.
    QVariantList items{QVariantMap{
        {QStringLiteral("title"), menuTitle()},
        {QStringLiteral("header"), true},
        {QStringLiteral("app"), -1},
        {QStringLiteral("iconName"), QString()},
        {QStringLiteral("iconSource"), QUrl()},
    }};
    int index = 0;
    for (const QVariant &app : apps()) {
        const QVariantMap fields = app.toMap();
        items << QVariantMap{
            {QStringLiteral("title"), fields.value(QStringLiteral("name"))},
            {QStringLiteral("header"), false},
            {QStringLiteral("app"), index++},
            {QStringLiteral("iconName"), fields.value(QStringLiteral("iconName"))},
            {QStringLiteral("iconSource"), fields.value(QStringLiteral("iconSource"))},
        };
    }
    return items;
}

QString OpenerAppList::menuTitle() const
{
    return isLink() ? QStringLiteral("Open in") : QStringLiteral("Open With");
}

QString OpenerAppList::help() const
{
    return isLink() ? QStringLiteral("Open ") + m_launch.target : QStringLiteral("Open the file");
}

void OpenerAppList::open(int index)
{
    if (!m_store || index < 0 || index >= m_apps.size())
        return;
    const QUuid id(m_project.value(QStringLiteral("id")).toString());
    // The record is fetched again by id, so the launch uses what the store holds now and not the
    // map QML handed over. If the store has none, nothing is launched.
    const std::optional<ProjectRecord> record = m_store->record(id);
    if (!record)
        return;
    m_store->launchURL(*record, m_apps[index].entry);
}

void OpenerAppList::refresh()
{
    // If the target changes twice, the two lookups hold 1 and 2. The answer to 1 then finds
    // m_generation at 2 and is dropped, whichever finishes first.
    const quint64 generation = ++m_generation;
    const LaunchAction launch = m_launch;
    auto *watcher = new QFutureWatcher<QList<OpenerApps::OpenerApp>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (m_watcher == watcher)
            m_watcher = nullptr;
        if (generation != m_generation)
            return;
        const QList<OpenerApps::OpenerApp> apps = watcher->result();
        if (apps == m_apps)
            return;
        m_apps = apps;
        emit appsChanged();
        emit menuItemsChanged();
    });
    m_watcher = watcher;
    AppInfoSource *source = &AppInfoSource::shared();
    // The future is set after finished is connected, so a quick answer is not missed. The worker
    // has its own copy of the launch action and touches no member of this object.
    watcher->setFuture(QtConcurrent::run([launch, source] { return OpenerApps::openerApps(launch, *source); }));
}
