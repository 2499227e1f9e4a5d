// App-menu launchers, session launchers and imlet links of the registry store.
#include "RegistryStore.h"

#include "UuidText.h"

std::optional<QString> RegistryStore::addToDock(const ProjectRecord &, bool)
{
    return std::nullopt;
}

void RegistryStore::removeDockShortcuts(const QUuid &)
{
}

QUrl RegistryStore::startURL(const ProjectRecord &record)
{
    return QUrl(QStringLiteral("imlet://start/") + uuidText(record.id));
}

// Links have the form startURL() builds, where the host names the action and the path holds the
// id. Any other scheme, host, malformed id or id without a record is ignored silently.
void RegistryStore::handleImletURL(const QUrl &url)
{
    if (url.scheme() != QLatin1String("imlet"))
        return;
    const auto id = parseUuid(url.path().mid(1));
    if (!id)
        return;
    const auto found = record(*id);
    if (!found)
        return;
    if (url.host() == QLatin1String("start"))
        open(*found, true);
    else if (url.host() == QLatin1String("open"))
        show(*found);
}

void RegistryStore::show(const ProjectRecord &record)
{
    // The selection is set first, so slots reacting to the signal already see this imlet selected.
    setSelectedID(record.id);
    emit activationRequested();
}

std::optional<SessionReference> RegistryStore::writeSessionLauncher(const ProjectRecord &record, QString *)
{
    return record.session;
}

std::optional<QString> RegistryStore::importIcon(const ProjectRecord &record, QString *)
{
    return record.iconPath;
}
