/*
 * Copies what the store knows of one record into a plain value, then works out the row's texts,
 * dot and button from that copy. Only make asks the store, so a finished row does not follow later
 * changes and has to be made again to show them. Where several conditions hold at once, the order
 * of the checks decides which one the row tells.
 */
#include "ProjectRow.h"

#include "ManagedRun.h"
#include "RegistryStore.h"
#include "RelativeTime.h"
#include "RunStateStyle.h"
#include "UuidText.h"

ProjectRow ProjectRow::make(const ProjectRecord &record, const RegistryStore &store, bool onProjectsPage,
                            SidebarSort sort)
{
    ProjectRow row;
    row.project = record;
    row.isSelected = onProjectsPage && store.selectedID() == record.id;
    row.state = store.runState(record.id);
    if (const ManagedRun *run = store.run(record.id)) {
        // QUrl::port() gives -1 when the address names no port, so such an address falls through
        // to the listening ports: with 3000 and 3001 listening, the row shows 3000.
        if (const std::optional<QUrl> address = run->detectedURL(); address && address->port() >= 0)
            row.port = address->port();
        else if (!run->listeningPorts().isEmpty())
            row.port = run->listeningPorts().first();
    }
    row.folderMissing = store.isFolderMissing(record);
    row.showsLastOpened = sort == SidebarSort::lastOpened;
    if (const auto outside = store.outsideRuns().constFind(record.id); outside != store.outsideRuns().cend())
        row.outside = *outside;
    return row;
}

std::optional<QString> ProjectRow::subtitle(const QDateTime &now) const
{
    // A missing folder outranks the run state, so even a live imlet reads "Folder missing".
    if (folderMissing)
        return QStringLiteral("Folder missing");
    switch (state) {
    case RunState::stopped:
        // An outside copy goes before the last opening, whatever the sort.
        if (outside)
            return QStringLiteral("Outside Imlet \u00B7 :%1").arg(outside->port);
        if (!showsLastOpened)
            return std::nullopt;
        if (const std::optional<QDateTime> opened = project.lastOpenedDate())
            return QStringLiteral("Opened ") + relativeTimeText(*opened, now);
        return QStringLiteral("Never opened");
    case RunState::live:
        if (port)
            return QStringLiteral("Running \u00B7 :%1").arg(*port);
        return QStringLiteral("Running");
    case RunState::failed:
        return QStringLiteral("Last run failed");
    case RunState::starting:
    case RunState::unhealthy:
    case RunState::stopping:
        return title(state);
    }
    // Reached only by a state the switch does not name; the row then shows the name alone.
    return std::nullopt;
}

bool ProjectRow::subtitleWarns() const
{
    return folderMissing || state == RunState::failed;
}

std::optional<RunState> ProjectRow::dotState() const
{
    if (state != RunState::stopped)
        return state;
    if (outside)
        return RunState::live;
    return std::nullopt;
}

double ProjectRow::dotOpacity() const
{
    // Fades exactly the case in which dotState borrows the live state for an outside copy.
    return state == RunState::stopped && outside ? 0.45 : 1.0;
}

std::optional<ProjectRow::LaunchButton> ProjectRow::launchButton() const
{
    if (project.launch.kind == LaunchKind::none)
        return std::nullopt;
    const QString &name = project.name;
    if (isActive(state)) {
        const QString stop = QStringLiteral("Stop ") + name;
        // While the run is stopping the button stays in view but disabled, so this row cannot ask
        // for a second stop.
        return LaunchButton{QStringLiteral("stop.fill"), true, stop, stop, state != RunState::stopping};
    }
    const QString action = project.primaryActionTitle() + QLatin1Char(' ') + name;
    if (state == RunState::failed) {
        // Only the help text mentions the failure; the accessibility label remains the plain
        // action and name.
        return LaunchButton{project.primaryActionSymbol(), false,
                            QStringLiteral("Last run failed \u2014 run ") + name + QStringLiteral(" again"), action,
                            true};
    }
    return LaunchButton{project.primaryActionSymbol(), false, action, action, true};
}

QString ProjectRow::favoriteHelp() const
{
    return project.isFavorite ? QStringLiteral("Remove from favorites") : QStringLiteral("Add to favorites");
}

QString ProjectRow::identity() const
{
    return uuidText(project.id) + (project.isFavorite ? QStringLiteral("-true") : QStringLiteral("-false"));
}
