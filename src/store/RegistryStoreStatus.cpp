// The status file for the command-line helper and the command bridge.
#include "RegistryStore.h"

#include "Timestamp.h"
#include "RunState.h"
#include "AtomicFile.h"
#include "CLICommand.h"
#include "ImletStatusFile.h"
#include "ManagedRun.h"
#include "StatusWord.h"
#include "UuidText.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>

namespace {

// The entry of an outside copy; nothing while the imlet runs in Imlet, whose
// own run then says all there is, or when no record has the id.
std::optional<ImletStatusFile::Run> outsideStatusRun(const RegistryStore &store, const QUuid &id,
                                                     const OutsideRun &run)
{
    if (const ManagedRun *managed = store.run(id); managed && managed->isRunning())
        return std::nullopt;
    const std::optional<ProjectRecord> record = store.record(id);
    if (!record)
        return std::nullopt;
    ImletStatusFile::Run entry;
    entry.id = id;
    entry.name = record->name;
    entry.state = StatusWord::kOutside;
    entry.processGroup = run.processGroup;
    entry.ports = {run.port};
    entry.url = run.url();
    // Imlet cannot know when a copy it did not start began.
    entry.startedAt = distantPast();
    return entry;
}

}

QString RegistryStore::statusFilePath() const
{
    return registryFolder() + QLatin1Char('/') + ImletStatusFile::kFileName;
}

void RegistryStore::writeStatusFile()
{
    QList<ImletStatusFile::Run> entries;
    for (auto it = m_runs.cbegin(); it != m_runs.cend(); ++it) {
        const ManagedRun *managed = it.value();
        const std::optional<ProjectRecord> found = record(managed->projectID());
        if (!found)
            continue;
        ImletStatusFile::Run entry;
        entry.id = found->id;
        entry.name = found->name;
        entry.state = statusWord(::runState(managed));
        entry.processGroup = managed->processGroup();
        for (const int port : managed->listeningPorts())
            entry.ports.append(port);
        if (const std::optional<QUrl> url = managed->detectedURL())
            entry.url = url->toString(QUrl::FullyEncoded);
        entry.startedAt = managed->startedAt();
        entry.exitStatus = managed->exitStatus();
        entry.log = managed->logURL().toLocalFile();
        entries.append(entry);
    }
    for (auto it = m_outsideRuns.cbegin(); it != m_outsideRuns.cend(); ++it) {
        if (std::optional<ImletStatusFile::Run> entry = outsideStatusRun(*this, it.key(), it.value()))
            entries.append(*entry);
    }
    ImletStatusFile::sortByName(entries);

    ImletStatusFile document;
    document.appPID = pid_t(QCoreApplication::applicationPid());
    document.updatedAt = QDateTime::currentDateTimeUtc();
    document.runs = entries;
    const std::optional<QByteArray> bytes = document.encode();
    if (!bytes)
        return;
    // Its addresses can carry a login token, so the file is the user's alone.
    // A failed write leaves the last file; the helper reads that one.
    AtomicFile::write(statusFilePath(), *bytes, 0600);
}

void RegistryStore::removeStatusFile()
{
    QFile::remove(statusFilePath());
}

void RegistryStore::receiveCLICommand(const QString &text)
{
    if (const std::optional<CLICommand> command = CLICommand::parse(text))
        handleCLICommand(command->word, command->id);
}

CLIOutcome RegistryStore::handleCLICommand(const QString &word, const QUuid &id)
{
    const std::optional<ProjectRecord> found = record(id);
    if (!found)
        return CLIOutcome::refused(QStringLiteral("No imlet has the id %1.").arg(uuidText(id)));
    const bool starts = word == QLatin1String("start") || word == QLatin1String("restart");
    if (!starts && word != QLatin1String("stop"))
        return CLIOutcome::refused(QStringLiteral("Imlet doesn't know the command \"%1\".").arg(word));

    // The helper hears what the window is shown: the error text the command
    // leaves last (a save that works clears it) and the port-conflict sheet
    // it raises.
    QString shown;
    bool conflict = false;
    const QMetaObject::Connection errors = connect(this, &RegistryStore::errorMessageChanged, this,
                                                   [this, &shown] { shown = m_errorMessage; });
    const QMetaObject::Connection conflicts = connect(this, &RegistryStore::portConflictChanged, this,
                                                      [this, &conflict, id] {
                                                          conflict = m_portConflict && m_portConflict->project.id == id;
                                                      });
    if (word == QLatin1String("start")) {
        handleImletURL(startURL(*found));
    } else if (word == QLatin1String("stop")) {
        if (const ManagedRun *managed = run(id); managed && managed->isRunning())
            stop(id);
        else if (m_outsideRuns.contains(id))
            stopOutsideRun(*found, false);
        else
            stop(id);
    } else {
        restart(*found);
    }
    disconnect(errors);
    disconnect(conflicts);

    // A run that goes on is the start carried out, whatever was said on the
    // way (a failed save of the opening time does not hold a start back); a
    // restart of a running imlet has begun its stop and starts it later.
    if (const ManagedRun *managed = run(id); starts && managed && managed->isRunning())
        return CLIOutcome::done();
    if (conflict && m_portConflict) {
        const PortConflict &held = *m_portConflict;
        const QString holder = portHolderDescription(held.port, id)
                                   .value_or(QStringLiteral("%1 (PID %2)").arg(held.holder.name).arg(held.holder.pid));
        return CLIOutcome::refused(QStringLiteral("Port %1 is in use by %2, so %3 wasn't started. Quit that program or "
                                                  "start %3 on another port.")
                                       .arg(held.port)
                                       .arg(holder, found->name));
    }
    if (!shown.isEmpty())
        return CLIOutcome::refused(shown);
    return CLIOutcome::done();
}
