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

// ---- app-menu launchers, session launchers, icons ----

std::optional<QString> RegistryStore::addToDock(const ProjectRecord &record, bool showGuide)
{
    QString error;
    const std::optional<QString> launcher = m_launchers.addToDock(record, &error);
    if (!launcher) {
        setErrorMessage(error);
        return std::nullopt;
    }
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
    m_status.writeStatusFile();
}

void RegistryStore::removeStatusFile()
{
    m_status.removeStatusFile();
}

void RegistryStore::receiveCLICommand(const QString &text)
{
    m_status.receiveCLICommand(text);
}

void RegistryStore::handleCLICommand(const QString &word, const QUuid &id)
{
    m_status.handleCLICommand(word, id);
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
