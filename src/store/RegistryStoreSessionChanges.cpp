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

std::optional<QString> RegistryStore::previousCommit(const SessionEntry &session, const ProjectRecord &record)
{
    return SessionChanges::previousCommit(session, record);
}

bool RegistryStore::writeTerminalScript(const QString &name, const QString &folder, const QString &commandLine,
                                        const ExternalApps::App &terminal)
{
    const QString failed = QStringLiteral("Imlet couldn't open ") + terminal.name + QStringLiteral(". ");
    if (holdsNul(folder) || holdsNul(commandLine)) {
        setErrorMessage(failed + QStringLiteral("The folder or the command holds a character a script cannot carry."));
        return false;
    }
    // The login environment's PATH, since a login bash on Debian reads no
    // ~/.bashrc, where tools installed per user are often put on it.
    std::optional<QString> path;
    if (m_launchEnvironment && m_launchEnvironment->contains(QStringLiteral("PATH")))
        path = m_launchEnvironment->value(QStringLiteral("PATH"));
    const SessionChanges::Written script = SessionChanges::writeTerminalScript(
        terminalScriptsFolder(), name, SessionChanges::scriptText(folder, commandLine, path));
    if (!script) {
        setErrorMessage(failed + script.error);
        return false;
    }
    QString error;
    if (!ExternalApps::run(script.path, terminal, &error)) {
        setErrorMessage(error);
        return false;
    }
    return true;
}

void RegistryStore::showChanges(const SessionEntry &session, const ProjectRecord &record, bool sinceThen)
{
    const std::optional<QString> line = SessionChanges::commandLine(session, record, sinceThen);
    if (!line)
        return;
    const QString commit = *CommitDistance::usableCommit(session.commit);
    const ExternalApps::App terminal = sessionTerminal(session).value_or(ExternalApps::systemTerminal());
    writeTerminalScript(SessionChanges::scriptName(commit), sessionFolder(session, record), *line, terminal);
}
