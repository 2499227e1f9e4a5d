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
