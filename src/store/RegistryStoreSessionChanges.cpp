// What a recorded session changed, and how far its project has come since.

#include "RegistryStore.h"

#include "SessionChanges.h"
#include "ShellQuote.h"

QString RegistryStore::terminalScriptsFolder() const
{
    return registryFolder() + QStringLiteral("/Terminal Scripts");
}

QString RegistryStore::sessionFolder(const SessionEntry &session, const ProjectRecord &record)
{
    return SessionChanges::sessionFolder(session, record);
}

void RegistryStore::commitDistance(const SessionEntry &session, const ProjectRecord &record, QObject *context,
                                   std::function<void(std::optional<CommitDistance>)> done) const
{
    // The folder is looked at only once there is a commit to measure.
    const std::optional<QString> commit = CommitDistance::usableCommit(session.commit);
    CommitDistance::measure(commit ? sessionFolder(session, record) : QString(), commit, context, std::move(done));
}

void RegistryStore::showChanges(const SessionEntry &session, const ProjectRecord &record, bool sinceThen)
{
    const std::optional<QString> line = SessionChanges::commandLine(session, record, sinceThen);
    if (!line)
        return;
    const QString commit = *CommitDistance::usableCommit(session.commit);
    const ExternalApps::App terminal = sessionTerminal(session).value_or(ExternalApps::systemTerminal());
    const QString failed = QStringLiteral("Imlet couldn't open ") + terminal.name + QStringLiteral(". ");
    const QString folder = sessionFolder(session, record);
    if (holdsNul(folder)) {
        setErrorMessage(failed + QStringLiteral("The folder holds a character a script cannot carry."));
        return;
    }
    std::optional<QString> path;
    if (m_launchEnvironment && m_launchEnvironment->contains(QStringLiteral("PATH")))
        path = m_launchEnvironment->value(QStringLiteral("PATH"));
    const SessionChanges::Written script = SessionChanges::writeTerminalScript(
        terminalScriptsFolder(), SessionChanges::scriptName(commit), SessionChanges::scriptText(folder, *line, path));
    if (!script) {
        setErrorMessage(failed + script.error);
        return;
    }
    QString error;
    if (!ExternalApps::run(script.path, terminal, &error))
        setErrorMessage(error);
}
