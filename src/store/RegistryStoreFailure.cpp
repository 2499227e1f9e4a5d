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

// A snapshot of the variables at the moment of the call; later changes to the process environment
// do not reach a map already handed out.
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

// Judged with the same tool and the same lookup as askToolToFix, so the offer to continue matches
// what a click then finds, as long as the record stays the same.
bool RegistryStore::canContinueSession(const ProjectRecord &record) const
{
    return FailureContext::continuableSession(record, aiTool(record)).has_value();
}

QString RegistryStore::continueLabel(const ProjectRecord &record, AskAI::Tool tool) const
{
    return FailureContext::continueLabel(record, tool);
}

// Takes the ID as text. One that does not parse and one that no record has both give an empty
// label.
QString RegistryStore::continueLabel(const QString &id) const
{
    const std::optional<QUuid> uuid = parseUuid(id);
    const std::optional<ProjectRecord> found = uuid ? record(*uuid) : std::nullopt;
    return found ? continueLabel(*found, aiTool(*found)) : QString();
}

// A launch environment set on the store replaces that of the process entirely; the two are not
// merged.
EnvironmentMap RegistryStore::toolEnvironment() const
{
    return m_launchEnvironment ? *m_launchEnvironment : processEnvironment();
}

// Desktop IDs set on the store take the place of the tool's own list. The result says whether the
// tool is reached as a command, as an app or not at all, and the callers switch on that.
AskAI::Route RegistryStore::toolRoute(AskAI::Tool tool) const
{
    return AskAI::route(tool, toolEnvironment(), m_toolDesktopIDs.value_or(AskAI::desktopIds(tool)));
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

// Needs a run to report on and does nothing without one. The run may already have ended, since its
// output and exit status are read from it.
void RegistryStore::fixWithAI(const ProjectRecord &record, bool resume)
{
    const ManagedRun *failed = run(record.id);
    if (!failed)
        return;
    // The report and the output are read once and shared, so both prompts below describe the same
    // failure. They differ only in the last argument, whether the imlet's sessions are included.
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

// True means that the prompt was handed over, was copied, or will be one of these once the
// terminal question is settled. False means that neither happened: the folder is missing, or the
// tool failed to start while this method was still running.
bool RegistryStore::askToolToFix(const ProjectRecord &record, bool resume, const QString &label,
                                 const QString &resumePrompt, const QString &newChatPrompt)
{
    const AskAI::Tool tool = aiTool(record);
    // Resuming is a wish, not a condition: without a session to continue, the code goes on to a
    // new chat. A resume also comes before the folder check, so a missing folder is not reported
    // from here.
    if (resume) {
        if (const std::optional<SessionEntry> session = FailureContext::continuableSession(record, tool)) {
            // A resume that cannot take the prompt leaves it on the
            // clipboard, so this way always hands over or copies.
            if (!resumeInTerminal(*session, record, resumePrompt)) {
                Clipboard::shared().setPlainText(resumePrompt);
                setNotice(copiedNotice(label, tool));
            }
            return true;
        }
    }
    const std::optional<QString> folder = projectFolder(record);
    if (!folder)
        return false;
    const AskAI::Route route = toolRoute(tool);
    switch (route.kind) {
    case AskAI::Route::Kind::cli: {
        // With the terminal still to be asked for, the outcome comes later:
        // the prompt then goes to the clipboard whenever the tool does not
        // get it, so that a caller told "handed over" loses nothing.
        struct Outcome {
            bool returned = false;
            bool ran = false;
            bool started = false;
        };
        // Shared, because the start callback may run after this method has returned and its locals
        // are gone.
        const auto outcome = std::make_shared<Outcome>();
        // The callbacks can wait in a terminal question for a long time. The guarded pointer turns
        // null when the store is destroyed, where a plain "this" would dangle.
        QPointer<RegistryStore> self(this);
        // The clipboard does not depend on the store, so the prompt is copied even when the store
        // is gone; only the notice needs it.
        const auto copyPrompt = [self, label, tool, newChatPrompt] {
            Clipboard::shared().setPlainText(newChatPrompt);
            if (self)
                self->setNotice(copiedNotice(label, tool));
        };
        const auto start = [self, outcome, tool, route, folder, newChatPrompt,
                            copyPrompt](const ExternalApps::App &terminal) {
            outcome->ran = true;
            if (!self)
                return;
            QString error;
            outcome->started = AskAI::run(route.path, FailureContext::promptArgument(newChatPrompt), *folder,
                                          self->registryFolder(), terminal, &error);
            if (outcome->started)
                return;
            self->setErrorMessage(QStringLiteral("Imlet couldn't start ") + FailureContext::toolName(tool)
                                  + QStringLiteral(". ") + error);
            // Copies only after the method has returned true. In a failure during the call the
            // caller gets false instead and can decide for itself.
            if (outcome->returned)
                copyPrompt();
        };
        withSessionTerminal(std::nullopt, std::nullopt, start, copyPrompt);
        // Must come after the call above. If the terminal is known, start has already run with
        // this flag still false: a failed start gives ran = true and started = false, so the
        // result is false and nothing is copied. If the question is open, ran is false and the
        // result is true; a later failure then finds the flag set and copies the prompt.
        outcome->returned = true;
        return !outcome->ran || outcome->started;
    }
    case AskAI::Route::Kind::app:
        AskAI::copyPromptAndOpen(route.url, newChatPrompt);
        setNotice(copiedNotice(label, tool));
        return true;
    // A missing tool still counts as success here, because the user has the prompt to paste
    // elsewhere. newChatWithContext shows an error in the same case and copies nothing.
    case AskAI::Route::Kind::unavailable:
        Clipboard::shared().setPlainText(newChatPrompt);
        setNotice(FailureContext::toolName(tool) + QStringLiteral(" isn't installed. It's on your clipboard"));
        return true;
    }
    return false;
}

// Uses the tool the caller names, not the one aiTool would pick for the record. Despite the name,
// a session that can be continued is resumed, without any prompt; the context is sent only when
// there is none.
void RegistryStore::newChatWithContext(const ProjectRecord &record, AskAI::Tool tool)
{
    if (const std::optional<SessionEntry> session = FailureContext::continuableSession(record, tool)) {
        resumeInTerminal(*session, record);
        return;
    }
    const std::optional<QString> folder = projectFolder(record);
    if (!folder)
        return;
    // Built before the terminal is known, so a start that waits for the question sends the context
    // as it was at the click.
    const QString prompt = continuationPrompt(record);
    const AskAI::Route route = toolRoute(tool);
    switch (route.kind) {
    case AskAI::Route::Kind::cli: {
        QPointer<RegistryStore> self(this);
        // Everything is captured by value, as the terminal may be chosen only after this method
        // has returned. If the store is gone by then, nothing is started.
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

// The result and the error message say the same thing, so a caller that has no other way to go,
// like newChatWithContext, can ignore the result.
bool RegistryStore::startTool(const ExternalApps::App &terminal, AskAI::Tool tool, const QString &executable,
                              const QString &folder, const QString &prompt)
{
    QString error;
    if (AskAI::run(executable, FailureContext::promptArgument(prompt), folder, registryFolder(), terminal, &error))
        return true;
    setErrorMessage(QStringLiteral("Imlet couldn't start ") + AskAI::cliName(tool) + QStringLiteral(". ") + error);
    return false;
}
