#include "StatusPublisher.h"

#include "RegistryStore.h"

#include "Timestamp.h"
#include "RunState.h"
#include "AtomicFile.h"
#include "CLICommand.h"
#include "ImletStatusFile.h"
#include "ManagedRun.h"
#include "StatusWord.h"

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

void StatusPublisher::receiveCLICommand(const QString &text)
{
    if (const std::optional<CLICommand> command = CLICommand::parse(text))
        handleCLICommand(command->word, command->id);
}

void StatusPublisher::handleCLICommand(const QString &word, const QUuid &id)
{
    const std::optional<ProjectRecord> found = m_store.record(id);
    if (!found)
        return;
    if (word == QLatin1String("start")) {
        m_store.handleImletURL(RegistryStore::startURL(*found));
    } else if (word == QLatin1String("stop")) {
        if (const ManagedRun *managed = m_store.run(id); managed && managed->isRunning())
            m_store.stop(id);
        else if (m_store.outsideRuns().contains(id))
            m_store.stopOutsideRun(*found, false);
        else
            m_store.stop(id);
    } else if (word == QLatin1String("restart")) {
        m_store.restart(*found);
    }
}
