// The operations of the store that belong to a part it owns: each hands on
// to its part, so callers keep one face.
#include "RegistryStore.h"

// ---- run logs, the record of live runs, leftovers ----

QString RegistryStore::logsDirectory() const
{
    return m_runRecords.logsDirectory();
}

QString RegistryStore::makeLogFile(const ProjectRecord &record, QString *error)
{
    return m_runRecords.makeLogFile(record, error);
}

QString RegistryStore::runningRecordPath() const
{
    return m_runRecords.runningRecordPath();
}

void RegistryStore::recordRuns()
{
    // This one call refreshes both records: first the status file, then the record of live runs,
    // which gets whatever runningRuns() returns at this moment. writeStatusFile() on its own
    // leaves the run record as it was.
    writeStatusFile();
    m_runRecords.recordRuns(runningRuns());
}

RegistryStore::RecordedRun RegistryStore::recordedRun(const ManagedRun &run) const
{
    return m_runRecords.recordedRun(run);
}

QList<RegistryStore::Leftover> RegistryStore::leftoversFromLastSession()
{
    return m_runRecords.leftoversFromLastSession();
}

void RegistryStore::stopLeftovers(const QList<Leftover> &leftovers)
{
    m_runRecords.stopLeftovers(leftovers);
}

void RegistryStore::stopLeftovers()
{
    // Works on the list held in m_leftovers and does no new search. leftoversFromLastSession()
    // hands its result to the caller without filling that member here, so a caller holding a list
    // of its own passes it to the other overload.
    stopLeftovers(m_leftovers);
}

// ---- app-menu launchers, session launchers, icons ----

std::optional<QString> RegistryStore::addToDock(const ProjectRecord &record, bool showGuide)
{
    QString error;
    // Failure is reported twice over: the text goes to the store's error message and the caller
    // gets an empty result. A caller therefore needs no error text of its own, unlike with
    // writeSessionLauncher() and importIcon(), which fill the caller's error pointer.
    const std::optional<QString> launcher = m_launchers.addToDock(record, &error);
    if (!launcher) {
        setErrorMessage(error);
        return std::nullopt;
    }
    // Reached only once a launcher exists, so the guide always has one to refer to. With showGuide
    // false the launcher is still added and returned, and a guide set earlier stays as it is.
    if (showGuide)
        setDockGuide(DockGuide{record, *launcher});
    return launcher;
}

void RegistryStore::removeDockShortcuts(const QUuid &id)
{
    m_launchers.removeDockShortcuts(id);
}

QUrl RegistryStore::startURL(const ProjectRecord &record)
{
    // Asked of the class and not of m_launchers, so the URL follows from the record and not from
    // the state of this store's launcher object.
    return LauncherFiles::startURL(record);
}

std::optional<SessionReference> RegistryStore::writeSessionLauncher(const ProjectRecord &record, QString *error)
{
    return m_launchers.writeSessionLauncher(record, error);
}

std::optional<QString> RegistryStore::importIcon(const ProjectRecord &record, QString *error)
{
    return m_launchers.importIcon(record, error);
}

// ---- the status file and the helper's commands ----

QString RegistryStore::statusFilePath() const
{
    return m_status.statusFilePath();
}

void RegistryStore::writeStatusFile()
{
    // Also the first step of recordRuns(), so a change to what this does reaches each recording of
    // the live runs too.
    m_status.writeStatusFile();
}

void RegistryStore::removeStatusFile()
{
    m_status.removeStatusFile();
}

CLIOutcome RegistryStore::handleCLICommand(const QString &word, const QUuid &id)
{
    return m_status.handleCLICommand(word, id);
}

// ---- copies of imlets running outside Imlet ----

void RegistryStore::startOutsideWatch(int seconds)
{
    m_outsideWatch.startOutsideWatch(seconds);
}

void RegistryStore::scanOutsideRuns()
{
    m_outsideWatch.scanOutsideRuns();
}

void RegistryStore::stopOutsideRun(const ProjectRecord &record, bool thenStart)
{
    m_outsideWatch.stopOutsideRun(record, thenStart);
}

// ---- port conflicts and remembered ports ----

std::optional<RegistryStore::PortConflict> RegistryStore::portConflict(const ProjectRecord &record) const
{
    return m_ports.portConflict(record);
}

std::optional<ProjectRecord> RegistryStore::imlet(const QString &atFolder) const
{
    return m_ports.imlet(atFolder);
}

void RegistryStore::stopHolderAndStart(const PortConflict &conflict)
{
    m_ports.stopHolderAndStart(conflict);
}

void RegistryStore::start(const ProjectRecord &record, int onPort, bool remember)
{
    m_ports.startOnPort(record, onPort, remember);
}

void RegistryStore::rememberPort(const ManagedRun &run)
{
    m_ports.rememberPort(run);
}

std::optional<int> RegistryStore::rememberedPort(const ProjectRecord &record) const
{
    return m_ports.rememberedPort(record);
}

std::optional<QString> RegistryStore::portHolderDescription(int port, const QUuid &id) const
{
    return m_ports.portHolderDescription(port, id);
}

std::optional<int> RegistryStore::freePort(const ProjectRecord &record, int port, bool fromCurrent) const
{
    return m_ports.freePort(record, port, fromCurrent);
}

void RegistryStore::setOneTimePort(const QUuid &id, int port)
{
    m_ports.setOneTimePort(id, port);
}

bool RegistryStore::hasOneTimePort(const QUuid &id) const
{
    return m_ports.hasOneTimePort(id);
}
