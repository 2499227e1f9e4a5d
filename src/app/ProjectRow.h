#pragma once

#include "OutsideRun.h"
#include "ProjectRecord.h"
#include "RunState.h"
#include "SidebarSort.h"

#include <QDateTime>
#include <QString>

#include <optional>

class RegistryStore;

// One imlet as its row in the sidebar shows it: the line under its name,
// the dot over its icon, its favourite star and its launch button. Only the
// rules live here; the row's view draws what they say.
struct ProjectRow {
    // The small circular button that starts, stops or opens the imlet.
    struct LaunchButton {
        QString symbol;
        // Drawn in the busy colour (a stop), else in the accent colour.
        bool stops = false;
        QString help;
        QString accessibilityLabel;
        bool enabled = true;

        bool operator==(const LaunchButton &) const = default;
    };

    ProjectRecord project;
    bool isSelected = false;
    RunState state = RunState::stopped;
    // The port shown beside "Running".
    std::optional<int> port;
    bool folderMissing = false;
    bool showsLastOpened = false;
    // A copy of the imlet running outside Imlet.
    std::optional<OutsideRun> outside;

    // The row of `record` as the store and the window stand now: selected
    // only on the projects page, the port of the run's address or else its
    // first listening port, the last opening told only under that sort.
    static ProjectRow make(const ProjectRecord &record, const RegistryStore &store, bool onProjectsPage,
                           SidebarSort sort);

    // The line under the name; none when the row shows the name alone.
    // `now` is what the last opening is told against.
    std::optional<QString> subtitle(const QDateTime &now) const;
    // The line reads as a warning: the folder is gone or the run failed.
    bool subtitleWarns() const;

    // The state the dot over the icon shows; none when there is no dot.
    // A copy running outside shows as live, faded.
    std::optional<RunState> dotState() const;
    double dotOpacity() const;

    // None for an imlet that has nothing to launch; its row keeps the
    // button's room empty.
    std::optional<LaunchButton> launchButton() const;

    // Help text and accessibility label of the star.
    QString favoriteHelp() const;
    // The row's identity in its list: the id's text, a hyphen and whether it
    // is a favourite, so a flipped mark makes it another row.
    QString identity() const;
};
