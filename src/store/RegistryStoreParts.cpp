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
