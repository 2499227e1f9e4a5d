/*
 * Pairs project folders with the processes that listen on ports from inside them. A scan reads the
 * listeners once, drops excluded groups and ignored names, then chooses one listener for each
 * folder; a folder without a match gets no entry in the result. The costlier question of where a
 * process was started from is asked only for chosen listeners.
 */
#include "OutsideRunFinder.h"

#include <QHash>

namespace OutsideRunFinder {

namespace {

Finder &installedFinder()
{
    // It starts out empty, which finder() takes as a sign to use findOutsideRuns.
    static Finder finder;
    return finder;
}

bool inside(const std::optional<QString> &folder, const QString &projectFolder)
{
    // An empty project folder has to be refused here: its prefix would be just "/", which every
    // absolute path starts with.
    if (!folder || projectFolder.isEmpty())
        return false;
    // Texts as they are: "/code/application" is not inside "/code/app".
    return *folder == projectFolder || folder->startsWith(projectFolder + QLatin1Char('/'));
}

}

const QSet<QString> &ignoredProcessNames()
{
    // A function-local static is made once, safely, whichever thread asks first.
    static const QSet<QString> names{
        QStringLiteral("claude"),        QStringLiteral("codex"),
        QStringLiteral("cursor"),        QStringLiteral("code"),
        QStringLiteral("code helper"),   QStringLiteral("code helper (plugin)"),
        QStringLiteral("cursor helper"), QStringLiteral("cursor helper (plugin)"),
        QStringLiteral("electron"),      QStringLiteral("zed"),
        QStringLiteral("windsurf"),      QStringLiteral("imlet"),
        QStringLiteral("imlet-app"),
    };
    return names;
}

bool isIgnoredName(const QString &name)
{
    // The whole name has to match, apart from its case: "Code" is ignored, "code-runner" is not.
    return ignoredProcessNames().contains(name.toLower());
}

QMap<QUuid, OutsideRun> match(const Search &search, const QList<PortScanner::Listener> &listeners,
                              const std::function<std::optional<QString>(const PortScanner::Listener &)> &startedFrom)
{
    QList<PortScanner::Listener> candidates;
    for (const PortScanner::Listener &listener : listeners) {
        if (search.excludingGroups.contains(listener.processGroup) || isIgnoredName(listener.name))
            continue;
        candidates.append(listener);
    }

    QMap<QUuid, OutsideRun> found;
    for (const auto &[id, folder] : search.folders) {
        // Points into candidates, which must not change while this loop runs.
        const PortScanner::Listener *chosen = nullptr;
        const std::optional<int> expected = search.ports.value(id);
        for (const PortScanner::Listener &listener : candidates) {
            if (!inside(listener.folder, folder))
                continue;
            // Listeners come in ascending order of port, so the first match has the lowest one.
            // With 3000 and 5173 listening and 5173 expected, 3000 is taken first and then
            // replaced; with no expected port, 3000 stays.
            if (!chosen)
                chosen = &listener;
            if (expected && listener.port == *expected) {
                chosen = &listener;
                break;
            }
        }
        if (!chosen)
            continue;
        found.insert(id, OutsideRun{chosen->pid, chosen->processGroup, chosen->port, chosen->name,
                                    startedFrom ? startedFrom(*chosen) : std::nullopt});
    }
    return found;
}

QMap<QUuid, OutsideRun> findOutsideRuns(const Search &search)
{
    // Nested project folders can share one listener; its details are read once.
    QHash<QString, std::optional<QString>> known;
    return match(search, PortScanner::listeners(), [&known](const PortScanner::Listener &listener) {
        const QString key = listener.id();
        // An empty answer is remembered like any other, so a lookup that found nothing is not
        // repeated for the same listener.
        if (const auto it = known.constFind(key); it != known.constEnd())
            return *it;
        const PortScanner::Holder holder{listener.pid, listener.processGroup, listener.name, false};
        const std::optional<QString> from = PortScanner::details(holder, listener.port, listener.name).startedFrom;
        known.insert(key, from);
        return from;
    });
}

void setFinder(Finder finder)
{
    installedFinder() = std::move(finder);
}

Finder finder()
{
    if (const Finder &installed = installedFinder())
        return installed;
    return findOutsideRuns;
}

}
