// What a recorded session changed, and how far its project has come since.

#include "RegistryStore.h"

#include "SessionActions.h"
#include "SessionChanges.h"

void RegistryStore::commitDistance(const SessionEntry &session, const ProjectRecord &record, QObject *context,
                                   std::function<void(std::optional<CommitDistance>)> done) const
{
    // The folder is looked at only once there is a commit to measure.
    const std::optional<QString> commit = CommitDistance::usableCommit(session.commit);
    CommitDistance::measure(commit ? sessionFolder(session, record) : QString(), commit, context, std::move(done));
}

std::optional<QString> RegistryStore::previousCommit(const SessionEntry &session, const ProjectRecord &record)
{
    return SessionChanges::previousCommit(session, record);
}

void RegistryStore::showChanges(const SessionEntry &session, const ProjectRecord &record, bool sinceThen)
{
    const std::optional<QString> line = SessionChanges::commandLine(session, record, sinceThen);
    if (!line)
        return;
    const QString commit = *CommitDistance::usableCommit(session.commit);
    const ExternalApps::App terminal = sessionTerminal(session).value_or(ExternalApps::systemTerminal());
    writeTerminalScript(SessionChanges::scriptName(commit),
                        {SessionActions::cdLine(sessionFolder(session, record)), SessionActions::commandLine(*line)},
                        terminal);
}
