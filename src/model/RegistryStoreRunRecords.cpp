// Run logs, the record of live runs and leftovers of the registry store.
#include "RegistryStore.h"

#include "UuidText.h"
#include "platform/AtomicFile.h"
#include "platform/XdgPaths.h"
#include "runner/ManagedRun.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

QString RegistryStore::logsDirectory() const
{
    return registryFolder() + QStringLiteral("/Logs");
}

// Returns the path of a log file, or an empty string with `error` filled in when its folder cannot
// be made. On success `error` is left untouched.
QString RegistryStore::makeLogFile(const ProjectRecord &record, QString *error)
{
    // The start of the id keeps imlets of the same name apart: "Shop" with an id beginning
    // 1a2b3c4d logs into "Shop (1a2b3c4d)".
    const QString folder = logsDirectory() + QLatin1Char('/') + record.name + QStringLiteral(" (")
        + uuidText(record.id).left(8) + QLatin1Char(')');
    if (const auto made = AtomicFile::makePrivateFolder(folder); !made) {
        *error = made.error;
        return {};
    }
    // The C locale keeps the name the same under any user locale, and year-first order makes names
    // sort by time.
    const QString path = folder + QLatin1Char('/')
        + QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("yyyy-MM-dd HH-mm-ss")) + QStringLiteral(".log");
    AtomicFile::write(path, {});
    return path;
}

QString RegistryStore::runningRecordPath() const
{
    return registryFolder() + QStringLiteral("/Running.json");
}

void RegistryStore::recordRuns()
{
}

RegistryStore::RecordedRun RegistryStore::recordedRun(const ManagedRun &run) const
{
    RecordedRun recorded;
    recorded.projectID = run.projectID();
    recorded.processGroup = run.processGroup();
    // The record may have left the registry while its run lives on, hence the general name.
    const auto found = record(run.projectID());
    recorded.name = found ? found->name : QStringLiteral("An imlet");
    return recorded;
}

QList<RegistryStore::Leftover> RegistryStore::leftoversFromLastSession()
{
    return {};
}

void RegistryStore::stopLeftovers(const QList<Leftover> &)
{
}

QList<ManagedRun *> RegistryStore::runningRuns() const
{
    QList<ManagedRun *> running;
    for (ManagedRun *run : m_runs) {
        if (run->isRunning())
            running << run;
    }
    return running;
}

void RegistryStore::stopAll(const std::function<void()> &then)
{
    // runningRuns() returns a list of its own, so a stop() that alters m_runs cannot upset this
    // loop.
    for (ManagedRun *run : runningRuns())
        run->stop();
    // Called directly after the stop requests, and also when nothing was running; `then` must hold
    // a function.
    then();
}
