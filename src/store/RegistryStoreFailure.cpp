// The store's hand-offs to AI tools: the failure prompt of a run and the
// ways it reaches the tool (a resumed session, a new chat in a terminal, the
// clipboard), and the least of resuming a session they need.

#include "RegistryStore.h"

#include "AskAITerminal.h"
#include "AtomicFile.h"
#include "Clipboard.h"
#include "FailureContext.h"
#include "LaunchEnvironment.h"
#include "ManagedRun.h"
#include "PrivateFolder.h"
#include "ResumableSession.h"
#include "SecretMask.h"
#include "ShellQuote.h"
#include "UuidText.h"
#include "XdgPaths.h"

#include <QFile>
#include <QProcessEnvironment>

#include <memory>

namespace {

EnvironmentMap processEnvironment()
{
    EnvironmentMap map;
    const QProcessEnvironment process = QProcessEnvironment::systemEnvironment();
    for (const QString &key : process.keys())
        map.insert(key, process.value(key));
    return map;
}

QString copiedNotice(const QString &label, AskAI::Tool tool)
{
    return label + QStringLiteral(" copied. Paste it into ") + FailureContext::toolName(tool);
}

// The script that resumes a session in its folder and removes itself on the
// way. The folder is checked before the tool starts: an agent resumed in the
// wrong folder would change the wrong files. A failed resume waits for
// Return, since many terminals close as soon as the script ends and would
// take the tool's message with them.
QByteArray resumeScriptText(const QStringList &command, const QString &folder, const QString &scriptPath)
{
    QStringList words;
    for (const QString &word : command)
        words << shellQuoted(word);
    const QString quotedFolder = shellQuoted(folder);
    const QString text = QStringLiteral("#!/bin/bash -l\n")
        + QStringLiteral("cd -- ") + quotedFolder + QStringLiteral(" || { printf 'Imlet: folder not found: %s\\n' ")
        + quotedFolder + QStringLiteral("; read -r -p \"Press Enter to close\"; exit 1; }\n")
        + QStringLiteral("rm -f -- ") + shellQuoted(scriptPath) + QLatin1Char('\n')
        + words.join(QLatin1Char(' ')) + QLatin1Char('\n')
        + QStringLiteral("status=$?\n")
        + QStringLiteral("if [ \"$status\" -ne 0 ]; then printf 'Imlet: it ended with status %s\\n' \"$status\"; "
                         "read -r -p \"Press Enter to close\"; fi\n");
    return text.toUtf8();
}

// Written like the Ask-AI scripts: a fresh name in the private "Ask AI"
// folder, which nobody else may change between the writing and the run.
AskAI::Written writeResumeScript(const QStringList &command, const QString &folder, const QString &parent)
{
    for (const QString &word : command) {
        if (holdsNul(word))
            return {{}, QStringLiteral("The prompt holds a character a script cannot carry.")};
    }
    if (holdsNul(folder))
        return {{}, QStringLiteral("The folder holds a character a script cannot carry.")};
    const QString scripts = AskAI::scriptFolder(parent);
    if (const AtomicFile::Result made = AtomicFile::makePrivateFolder(scripts); !made)
        return {{}, made.error};
    if (!isPrivateFolder(scripts, OthersMay::read))
        return {{}, QStringLiteral("The folder “%1” is not yours alone, so Imlet won't put a script there.")
                        .arg(scripts)};
    const QString path = scripts + QStringLiteral("/Resume ")
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".command");
    if (const AtomicFile::Result written = AtomicFile::write(path, resumeScriptText(command, folder, path), 0700);
        !written)
        return {{}, written.error};
    return {path, {}};
}

}

AskAI::Tool RegistryStore::aiTool(const ProjectRecord &record) const
{
    return FailureContext::aiTool(record);
}

bool RegistryStore::canContinueSession(const ProjectRecord &record) const
{
    return FailureContext::continuableSession(record, aiTool(record)).has_value();
}

QString RegistryStore::continueLabel(const ProjectRecord &record, AskAI::Tool tool) const
{
    return FailureContext::continueLabel(record, tool);
}

QString RegistryStore::continueLabel(const QString &id) const
{
    const std::optional<QUuid> uuid = parseUuid(id);
    const std::optional<ProjectRecord> found = uuid ? record(*uuid) : std::nullopt;
    return found ? continueLabel(*found, aiTool(*found)) : QString();
}

EnvironmentMap RegistryStore::toolEnvironment() const
{
    return m_launchEnvironment ? *m_launchEnvironment : processEnvironment();
}

QString RegistryStore::failurePrompt(const ProjectRecord &record, const QString &output,
                                     std::optional<int> exitStatus, const std::optional<QUrl> &address,
                                     const std::optional<EnvCheck::Report> &report, bool includeSessions) const
{
    // The environment a start gets, so that whatever the program could have
    // printed of it is masked.
    const SecretMask mask = SecretMask::forProject(XdgPaths::expandTilde(record.projectPath),
                                                   startEnvironment(m_launchEnvironment, std::nullopt));
    return FailureContext::failurePrompt(record, {output, exitStatus, address, report, includeSessions}, mask);
}

QString RegistryStore::continuationPrompt(const ProjectRecord &record) const
{
    return FailureContext::continuationPrompt(record);
}

void RegistryStore::fixWithAI(const ProjectRecord &record, bool resume)
{
    const ManagedRun *failed = run(record.id);
    if (!failed)
        return;
    const std::optional<EnvCheck::Report> report = envReport(record);
    const QString output = failed->output();
    const QString forSession =
        failurePrompt(record, output, failed->exitStatus(), failed->detectedURL(), report, false);
    const QString forNewChat = failurePrompt(record, output, failed->exitStatus(), failed->detectedURL(), report, true);
    askToolToFix(record, resume, QStringLiteral("Error"), forSession, forNewChat);
}

void RegistryStore::fixWithAI(const QString &id, bool resume)
{
    const std::optional<QUuid> uuid = parseUuid(id);
    if (const std::optional<ProjectRecord> found = uuid ? record(*uuid) : std::nullopt)
        fixWithAI(*found, resume);
}

void RegistryStore::askToolToFix(const ProjectRecord &record, bool resume, const QString &label,
                                 const QString &resumePrompt, const QString &newChatPrompt)
{
    const AskAI::Tool tool = aiTool(record);
    if (resume) {
        if (const std::optional<SessionEntry> session = FailureContext::continuableSession(record, tool)) {
            if (!resumeInTerminal(*session, record, resumePrompt)) {
                Clipboard::shared().setPlainText(resumePrompt);
                setNotice(copiedNotice(label, tool));
            }
            return;
        }
    }
    const std::optional<QString> folder = projectFolder(record);
    if (!folder)
        return;
    const AskAI::Route route = AskAI::route(tool, toolEnvironment());
    switch (route.kind) {
    case AskAI::Route::Kind::cli: {
        QPointer<RegistryStore> self(this);
        const auto start = [self, tool, route, folder, newChatPrompt](const ExternalApps::App &terminal) {
            if (!self)
                return;
            QString error;
            if (!AskAI::run(route.path, FailureContext::promptArgument(newChatPrompt), *folder,
                            self->registryFolder(), terminal, &error))
                self->setErrorMessage(QStringLiteral("Imlet couldn't start ") + FailureContext::toolName(tool)
                                      + QStringLiteral(". ") + error);
        };
        withSessionTerminal(std::nullopt, std::nullopt, start);
        return;
    }
    case AskAI::Route::Kind::app:
        AskAI::copyPromptAndOpen(route.url, newChatPrompt);
        setNotice(copiedNotice(label, tool));
        return;
    case AskAI::Route::Kind::unavailable:
        Clipboard::shared().setPlainText(newChatPrompt);
        setNotice(FailureContext::toolName(tool) + QStringLiteral(" isn't installed. It's on your clipboard"));
        return;
    }
}

void RegistryStore::newChatWithContext(const ProjectRecord &record, AskAI::Tool tool)
{
    if (const std::optional<SessionEntry> session = FailureContext::continuableSession(record, tool)) {
        resumeInTerminal(*session, record);
        return;
    }
    const std::optional<QString> folder = projectFolder(record);
    if (!folder)
        return;
    const QString prompt = continuationPrompt(record);
    const AskAI::Route route = AskAI::route(tool, toolEnvironment());
    switch (route.kind) {
    case AskAI::Route::Kind::cli: {
        QPointer<RegistryStore> self(this);
        const auto start = [self, tool, route, folder, prompt](const ExternalApps::App &terminal) {
            if (self)
                self->startTool(terminal, tool, route.path, *folder, prompt);
        };
        withSessionTerminal(std::nullopt, std::nullopt, start);
        return;
    }
    case AskAI::Route::Kind::app:
        AskAI::copyPromptAndOpen(route.url, prompt);
        setNotice(QStringLiteral("Context copied. Paste it into ") + AskAI::displayName(tool));
        return;
    case AskAI::Route::Kind::unavailable:
        setErrorMessage(AskAI::displayName(tool) + QStringLiteral(" isn't installed on this computer."));
        return;
    }
}

bool RegistryStore::startTool(const ExternalApps::App &terminal, AskAI::Tool tool, const QString &executable,
                              const QString &folder, const QString &prompt)
{
    QString error;
    if (AskAI::run(executable, FailureContext::promptArgument(prompt), folder, registryFolder(), terminal, &error))
        return true;
    setErrorMessage(QStringLiteral("Imlet couldn't start ") + AskAI::cliName(tool) + QStringLiteral(". ") + error);
    return false;
}

bool RegistryStore::resumeInTerminal(const SessionEntry &session, const ProjectRecord &record,
                                     const std::optional<QString> &prompt,
                                     const std::optional<ExternalApps::App> &chosenTerminal)
{
    // Nothing from the registry reaches a command before it passes the check.
    const std::optional<QString> id = resumableSessionID(session);
    if (!id) {
        setErrorMessage(QStringLiteral("Imlet can't reopen this session."));
        return false;
    }
    const AskAI::Tool tool = session.provider == QLatin1String("codex") ? AskAI::Tool::codex : AskAI::Tool::claude;
    const AskAI::Route route = AskAI::route(tool, toolEnvironment());
    if (route.kind != AskAI::Route::Kind::cli) {
        setErrorMessage(AskAI::cliName(tool) + QStringLiteral(" isn't installed on this computer."));
        return false;
    }
    QStringList command{route.path};
    // Codex takes no prompt with a resume: the caller copies it instead.
    const bool deliversPrompt = prompt && tool == AskAI::Tool::claude;
    if (tool == AskAI::Tool::claude)
        command << QStringLiteral("--resume") << *id;
    else
        command << QStringLiteral("resume") << *id;
    if (deliversPrompt)
        command << FailureContext::promptArgument(*prompt);
    const QString folder = XdgPaths::expandTilde(session.cwd.value_or(record.projectPath));

    // The terminal may be asked for first; then the outcome is not known
    // here, and a hand-off that fails later keeps the prompt on the
    // clipboard itself.
    auto returned = std::make_shared<bool>(false);
    auto ran = std::make_shared<bool>(false);
    auto started = std::make_shared<bool>(false);
    QPointer<RegistryStore> self(this);
    withSessionTerminal(session, chosenTerminal,
                        [self, returned, ran, started, command, folder, prompt](const ExternalApps::App &terminal) {
                            *ran = true;
                            if (!self)
                                return;
                            QString error;
                            const AskAI::Written script = writeResumeScript(command, folder, self->registryFolder());
                            if (script && ExternalApps::run(script.path, terminal, &error)) {
                                *started = true;
                                return;
                            }
                            if (script)
                                QFile::remove(script.path);
                            self->setErrorMessage(script ? error : script.error);
                            if (*returned && prompt)
                                Clipboard::shared().setPlainText(*prompt);
                        });
    *returned = true;
    if (!*ran)
        return deliversPrompt;
    return *started && deliversPrompt;
}
