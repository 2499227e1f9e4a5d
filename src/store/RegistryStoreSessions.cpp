// The store's session actions: resuming a recorded AI session, a new chat
// handed the project's context, a session about a file imlet, and the
// terminal scripts all of them are.

#include "RegistryStore.h"

#include "AppInfoSource.h"
#include "Clipboard.h"
#include "DesktopOpener.h"
#include "ResumableSession.h"
#include "SessionActions.h"
#include "SessionChanges.h"
#include "ShellQuote.h"
#include "Timestamp.h"
#include "UuidText.h"
#include "XdgPaths.h"

#include <QDateTime>
#include <QFileInfo>
#include <QPointer>

#include <memory>

namespace {

// One sentence serves each way a reopening fails: no usable session ID, no usable link, or a link
// the desktop would not open.
QString reopenError(const SessionEntry &session)
{
    return QStringLiteral("Imlet can't reopen this ") + session.providerName()
        + QStringLiteral(". It didn't record a session ID or link.");
}

// On Linux a codex:// link opens only where a program registered for it.
bool codexLinksOpen()
{
    // Looked up anew on each call, so a program that registers for the scheme while Imlet is open
    // counts from the next resume on.
    return AppInfoSource::shared().defaultFor(AppInfoSource::schemeType(QStringLiteral("codex"))).has_value();
}

}

QString RegistryStore::terminalScriptsFolder() const
{
    // Derived from the registry folder. The message and context files are written here beside the
    // scripts that read them.
    return SessionActions::scriptsFolder(registryFolder());
}

QString RegistryStore::sessionFolder(const SessionEntry &session, const ProjectRecord &record) const
{
    return SessionChanges::sessionFolder(session, record);
}

// Without a primary session the chat link is the fallback. The result of resumeInTerminal() can be
// dropped because no prompt is passed, so there is nothing left to copy.
void RegistryStore::resume(const ProjectRecord &record)
{
    if (const std::optional<SessionEntry> session = record.primarySession())
        resumeInTerminal(*session, record);
    else
        openChatLink(record);
}

// The result answers one question: is the prompt taken care of? True means it was handed over, or
// that the terminal is still being chosen and a later failure will copy it. False means the caller
// should copy the prompt if it has one; it does not mean that resuming failed, since web chats,
// Codex sessions and calls without a prompt return false even when they open.
bool RegistryStore::resumeInTerminal(const SessionEntry &session, const ProjectRecord &record,
                                     const std::optional<QString> &prompt,
                                     const std::optional<ExternalApps::App> &terminal)
{
    const bool claude = session.provider == QLatin1String("claude");
    if (!claude && session.provider != QLatin1String("codex")) {
        // A web chat reopens through its link.
        const QUrl link(session.link.value_or(QString()), QUrl::StrictMode);
        // The tests run left to right, so the desktop is asked only about a present, valid link
        // with a scheme. A link such as "example.com/chat" parses but has no scheme, and so ends
        // in the error message.
        if (!session.link || !link.isValid() || link.scheme().isEmpty() || !DesktopOpener::shared().openUrl(link))
            setErrorMessage(reopenError(session));
        return false;
    }
    // Nothing from the registry reaches a command before it passes the check.
    const std::optional<QString> id = resumableSessionID(session);
    // Everything below builds a file name, link or command from *id, so this return has to stay
    // ahead of all of it.
    if (!id) {
        setErrorMessage(reopenError(session));
        return false;
    }
    const QString name = QStringLiteral("Resume ") + SessionActions::shortID(*id);
    const QString folder = sessionFolder(session, record);

    if (!claude) {
        // Codex takes no prompt with a resume: the caller copies it.
        if (codexLinksOpen()) {
            // With a handler registered, the link is the only attempt: if it fails, the error is
            // shown and no terminal opens as a second try.
            if (!DesktopOpener::shared().openUrl(SessionActions::codexLink(*id)))
                setErrorMessage(reopenError(session));
            return false;
        }
        const QStringList body{SessionActions::cdLine(folder),
                               SessionActions::commandLine(SessionActions::codexResumeLine(*id))};
        QPointer<RegistryStore> self(this);
        // The choice of terminal may come after this method has returned, so the callback holds
        // its own copies of the name and body, and a guarded pointer in case the store is gone by
        // then.
        withSessionTerminal(session, terminal, [self, name, body](const ExternalApps::App &chosen) {
            if (self)
                self->writeTerminalScript(name, body, chosen);
        });
        return false;
    }

    QString command = SessionActions::claudeResumeLine(*id);
    // The prompt travels in a file that the command names as its argument, not as text in the
    // command. The file is written before a terminal is chosen; if that fails nothing is launched,
    // and false leaves the prompt to the caller.
    if (prompt) {
        const SessionActions::Written message =
            SessionActions::writeFile(terminalScriptsFolder(), QStringLiteral("Message ") + SessionActions::shortID(*id)
                                          + QStringLiteral(".md"),
                                      SessionActions::promptText(*prompt));
        if (!message) {
            setErrorMessage(QStringLiteral("Imlet couldn't prepare the message. ") + message.error);
            return false;
        }
        command += QLatin1Char(' ') + SessionActions::fileArgument(message.path);
    }
    const QStringList body{SessionActions::cdLine(folder), SessionActions::commandLine(command)};

    // When the terminal is asked for first, the outcome is not known on
    // return; a hand-off that fails or is cancelled later copies the prompt
    // itself, as the caller would have.
    struct Outcome {
        // Shared between this call and the callback, which may outlive it. The first flag says
        // whether the caller already has its answer, the second whether a terminal was chosen, the
        // third whether the script was launched in it.
        bool returned = false;
        bool ran = false;
        bool started = false;
    };
    const auto outcome = std::make_shared<Outcome>();
    QPointer<RegistryStore> self(this);
    const auto copyPrompt = [prompt] {
        if (prompt)
            Clipboard::shared().setPlainText(*prompt);
    };
    withSessionTerminal(
        session, terminal,
        [self, outcome, name, body, copyPrompt](const ExternalApps::App &chosen) {
            outcome->ran = true;
            if (!self)
                return;
            outcome->started = self->writeTerminalScript(name, body, chosen);
            // Copies only after the method has returned. On a failure during the call, started is
            // still false when the result is worked out, so the caller is told to copy and a copy
            // here would be a second one.
            if (!outcome->started && outcome->returned)
                copyPrompt();
        },
        copyPrompt);
    // Must come after withSessionTerminal(): set earlier, a launch failing at once would be taken
    // for a late one.
    outcome->returned = true;
    if (!prompt)
        return false;
    // Terminal chosen at once and launched: ran and started are true, giving true. Chosen at once
    // but failed: ran is true and started false, giving false. Not chosen yet: ran is false,
    // giving true, and the callback looks after the prompt.
    return !outcome->ran || outcome->started;
}

std::optional<QString> RegistryStore::resumeCommand(const SessionEntry &session, const ProjectRecord &record) const
{
    return SessionActions::resumeCommand(session, sessionFolder(session, record));
}

void RegistryStore::startNewChat(const ProjectRecord &record)
{
    // Only a primary Codex session selects codex. No session at all, or one from any other
    // provider, web chats included, selects claude.
    const std::optional<SessionEntry> primary = record.primarySession();
    const QString tool = primary && primary->provider == QLatin1String("codex") ? QStringLiteral("codex")
                                                                                : QStringLiteral("claude");
    const QString folder = primary ? sessionFolder(*primary, record) : XdgPaths::expandTilde(record.projectPath);
    // Both the context file and the script take their names from the start of the imlet's ID, so
    // repeated new chats for one imlet use the same two names.
    const QString pid8 = uuidText(record.id).left(8);
    const SessionActions::Written context = SessionActions::writeFile(
        terminalScriptsFolder(), QStringLiteral("Context ") + pid8 + QStringLiteral(".md"), continuationPrompt(record));
    if (!context) {
        setErrorMessage(QStringLiteral("Imlet couldn't prepare the new chat. ") + context.error);
        return;
    }
    const QStringList body{SessionActions::cdLine(folder),
                           SessionActions::commandLine(QStringLiteral("/usr/bin/env ") + tool + QLatin1Char(' ')
                                                       + SessionActions::fileArgument(context.path))};
    const QString name = QStringLiteral("New chat ") + pid8;
    QPointer<RegistryStore> self(this);
    withSessionTerminal(primary, std::nullopt, [self, name, body](const ExternalApps::App &chosen) {
        if (self)
            self->writeTerminalScript(name, body, chosen);
    });
}

QString RegistryStore::newChatPrompt(const QString &fileName, const QString &path, const QString &skill)
{
    // A Linux file name may contain line breaks and other control characters, so both the name and
    // the path are stripped of them before they enter the prompt.
    return QStringLiteral("I'm working on ") + AskAI::withoutControls(fileName) + QStringLiteral(" (")
        + AskAI::withoutControls(path) + QStringLiteral("), which is saved in Imlet. When we're done, run ") + skill
        + QStringLiteral(" to record what changed.");
}

void RegistryStore::startSession(const ProjectRecord &record, AskAI::Tool tool)
{
    if (record.launch.kind != LaunchKind::file)
        return;
    if (!isInstalled(tool)) {
        setErrorMessage(AskAI::cliName(tool) + QStringLiteral(" isn't installed on this computer."));
        return;
    }
    const QFileInfo file(XdgPaths::expandTilde(record.launch.target));
    const QString path = file.filePath();
    const QString folder = file.path();
    const QString prompt = SessionActions::promptText(newChatPrompt(file.fileName(), path, AskAI::skillCommand(tool)));
    // The ID is made up before the start and handed to claude, so the history entry can name the
    // session without asking the tool. The codex command carries no such ID, which is why the
    // callback records nothing for it.
    const QString sessionID = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    const QString command = tool == AskAI::Tool::claude
        ? QStringLiteral("/usr/bin/env claude --session-id ") + sessionID + QLatin1Char(' ') + shellQuoted(prompt)
        : QStringLiteral("/usr/bin/env codex ") + shellQuoted(prompt);
    const QStringList body{SessionActions::cdLine(folder), SessionActions::commandLine(command)};
    const QString name = QStringLiteral("File session ") + SessionActions::shortID(sessionID);
    const QUuid id = record.id;
    const QString imletName = record.name;
    QPointer<RegistryStore> self(this);
    withSessionTerminal(std::nullopt, std::nullopt,
                        [self, name, body, tool, id, imletName, sessionID, folder](const ExternalApps::App &chosen) {
        if (!self || !self->writeTerminalScript(name, body, chosen))
            return;
        // Recorded only once it runs: a session that never started would
        // sit in the history and fail to resume.
        if (tool != AskAI::Tool::claude || !self->record(id))
            return;
        SessionEntry entry;
        entry.id = sessionID;
        entry.provider = QStringLiteral("claude");
        entry.sessionID = sessionID;
        entry.cwd = folder;
        entry.app = chosen.id;
        entry.addedAt = entry.updatedAt = timestampNow();
        entry.summary = QStringLiteral("Started from Imlet");
        self->saveChange(
            id, imletName,
            [entry](ProjectRecord &r) {
                // The list is read from the record passed to the change, not from the one
                // startSession() was given, so sessions added while the terminal was being chosen
                // are kept. The new entry goes to the front.
                QList<SessionEntry> sessions = r.allSessions();
                sessions.prepend(entry);
                r.sessions = sessions;
            },
            false, true);
    });
}

bool RegistryStore::isInstalled(AskAI::Tool tool) const
{
    // Any route other than the command-line one counts as not installed.
    return AskAI::route(tool, toolEnvironment()).kind == AskAI::Route::Kind::cli;
}

bool RegistryStore::writeTerminalScript(const QString &name, const QStringList &body,
                                        const ExternalApps::App &terminal)
{
    // Stays empty when there is no launch environment or it has no PATH, which is different from
    // passing an empty PATH.
    std::optional<QString> path;
    if (m_launchEnvironment && m_launchEnvironment->contains(QStringLiteral("PATH")))
        path = m_launchEnvironment->value(QStringLiteral("PATH"));
    const SessionActions::Written script = SessionActions::writeScript(terminalScriptsFolder(), name, body, path,
                                                                       QDateTime::currentDateTimeUtc());
    if (!script) {
        setErrorMessage(QStringLiteral("Imlet couldn't open ") + terminal.name + QStringLiteral(". ") + script.error);
        return false;
    }
    QString error;
    // The script has to be on disk before the terminal is told to run it. True means both steps
    // worked; on false the error message is already set, so callers add none.
    if (!ExternalApps::run(script.path, terminal, &error)) {
        setErrorMessage(error);
        return false;
    }
    return true;
}
