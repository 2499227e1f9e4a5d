#pragma once

#include "OutsideRun.h"
#include "PortScanner.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

// Finds copies of imlets that run outside Imlet: listeners whose working
// folder lies inside an imlet's project folder.
namespace OutsideRunFinder {

// What one scan looks for, gathered on the main thread and passed by value.
struct Search {
    // Process groups of Imlet's own running runs: never an outside copy.
    QSet<pid_t> excludingGroups;
    // Imlet id and project folder with "~" expanded, in registry order.
    QList<QPair<QUuid, QString>> folders;
    // The port each imlet is expected on, when it has one.
    QMap<QUuid, std::optional<int>> ports;
};

// Lower-case process names of editors, AI tools and Imlet itself. They work
// inside project folders all day and are never a copy of an imlet.
const QSet<QString> &ignoredProcessNames();
bool isIgnoredName(const QString &name);

// The choice among `listeners` (ascending by port): for each imlet the
// listener on its expected port, else its lowest. `startedFrom` names the
// application a chosen listener was started from.
QMap<QUuid, OutsideRun> match(const Search &search, const QList<PortScanner::Listener> &listeners,
                              const std::function<std::optional<QString>(const PortScanner::Listener &)> &startedFrom);

// The off-main half of a scan against this computer's listeners.
QMap<QUuid, OutsideRun> findOutsideRuns(const Search &search);

// What scans call off the main thread. A test puts a scripted one in place;
// an empty function restores findOutsideRuns. Set and read on the main
// thread only: each scan takes its own copy when it starts.
using Finder = std::function<QMap<QUuid, OutsideRun>(const Search &)>;
void setFinder(Finder finder);
Finder finder();

}
