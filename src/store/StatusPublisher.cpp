#include "StatusPublisher.h"

#include "RegistryStore.h"

#include "Timestamp.h"
#include "RunState.h"
#include "AtomicFile.h"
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

StatusPublisher::StatusPublisher(RegistryStore &store)
    : m_store(store)
{
}

QString StatusPublisher::statusFilePath() const
{
    return m_store.registryFolder() + QLatin1Char('/') + ImletStatusFile::kFileName;
}

void StatusPublisher::writeStatusFile() const
{
    QList<ImletStatusFile::Run> entries;
    const QMap<QUuid, ManagedRun *> &runs = m_store.runs();
    for (auto it = runs.cbegin(); it != runs.cend(); ++it) {
        const ManagedRun *managed = it.value();
        const std::optional<ProjectRecord> found = m_store.record(managed->projectID());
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
    const QMap<QUuid, OutsideRun> &outside = m_store.outsideRuns();
    for (auto it = outside.cbegin(); it != outside.cend(); ++it) {
        if (std::optional<ImletStatusFile::Run> entry = outsideStatusRun(m_store, it.key(), it.value()))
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

void StatusPublisher::removeStatusFile() const
{
    QFile::remove(statusFilePath());
}

CLIOutcome StatusPublisher::handleCLICommand(const QString &word, const QUuid &id)
{
    const std::optional<ProjectRecord> found = m_store.record(id);
    if (!found)
        return CLIOutcome::refused(QStringLiteral("No imlet has the id %1.").arg(uuidText(id)));
    const bool starts = word == QLatin1String("start") || word == QLatin1String("restart");
    if (!starts && word != QLatin1String("stop"))
        return CLIOutcome::refused(QStringLiteral("Imlet doesn't know the command \"%1\".").arg(word));

    // The helper hears what the window is shown: the error text the command
    // leaves last (a save that works clears it) and the port-conflict sheet
    // it raises.
    // The same text or sheet again changes nothing the window shows, so
    // the store's counts say whether this command reported one.
    const quint64 errorsBefore = m_store.errorReports();
    const quint64 conflictsBefore = m_store.portConflictReports();
    if (word == QLatin1String("start")) {
        m_store.handleImletURL(RegistryStore::startURL(*found));
    } else if (word == QLatin1String("stop")) {
        if (const ManagedRun *managed = m_store.run(id); managed && managed->isRunning())
            m_store.stop(id);
        else if (m_store.outsideRuns().contains(id))
            m_store.stopOutsideRun(*found, false);
        else
            m_store.stop(id);
    } else {
        m_store.restart(*found);
    }
    const QString shown = m_store.errorReports() != errorsBefore ? m_store.errorMessage() : QString();
    const bool conflict = m_store.portConflictReports() != conflictsBefore && m_store.portConflict()
                          && m_store.portConflict()->project.id == id;

    // A run that goes on is the start carried out, whatever was said on the
    // way (a failed save of the opening time does not hold a start back); a
    // restart of a running imlet has begun its stop and starts it later.
    if (const ManagedRun *managed = m_store.run(id); starts && managed && managed->isRunning())
        return CLIOutcome::done();
    if (const auto &raised = m_store.portConflict(); conflict && raised) {
        const QString holder = m_store.portHolderDescription(raised->port, id)
                                   .value_or(QStringLiteral("%1 (PID %2)").arg(raised->holder.name).arg(raised->holder.pid));
        return CLIOutcome::refused(QStringLiteral("Port %1 is in use by %2, so %3 wasn't started. Quit that program or "
                                                  "start %3 on another port.")
                                       .arg(raised->port)
                                       .arg(holder, found->name));
    }
    if (!shown.isEmpty())
        return CLIOutcome::refused(shown);
    return CLIOutcome::done();
}
