#include "RegistryStore.h"

#include "AskAI.h"
#include "ManagedRun.h"
#include "support/FakeApps.h"
#include "support/RecordingClipboard.h"
#include "support/RecordingLauncher.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace {

const QString kClaudeID = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
const QByteArray kLaunchKey = "sk-launch-0123456789";
const QByteArray kShortValue = "abc123";

class RegistryStoreFailureTest : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        qputenv("SHOP_API_KEY", kLaunchKey);
        qputenv("SHOP_SHORT", kShortValue);
    }

    void TearDown() override
    {
        if (store)
            store->terminateAllRuns();
        store.reset();
        qunsetenv("SHOP_API_KEY");
        qunsetenv("SHOP_SHORT");
        Sandbox::TearDown();
    }

    // A shop whose start script prints the key it was started with and one
    // from its .env file, then fails.
    ProjectRecord failingShop(const QList<SessionEntry> &sessions = {})
    {
        ProjectRecord record =
            commandImlet("shop", "echo \"Error: Stripe refused key $SHOP_API_KEY\"\n"
                                 "echo \"loaded $(cat .env)\"\n"
                                 "echo \"short one: $SHOP_SHORT\"\n"
                                 "exit 3\n");
        writeFile("projects/shop/.env", "OPENAI_KEY=sk-dotenv-abcdefgh\n");
        record.source = "Claude Code";
        if (!sessions.isEmpty())
            record.sessions = sessions;
        return record;
    }

    RegistryStore &storeWith(const QList<ProjectRecord> &records)
    {
        writeRegistry(records);
        store = startedStoreWithTools(registryPath(), path(".local/bin"));
        return *store;
    }

    ManagedRun *failedRun(RegistryStore &s, const ProjectRecord &record)
    {
        s.open(record, false);
        ManagedRun *run = s.run(record.id);
        if (!run || !waitUntil([&] { return !run->isRunning() && run->exitStatus().has_value(); }))
            return nullptr;
        return run;
    }

    // A stand-in for the tool that writes where it ran and each argument it
    // got, NUL-separated. In ~/.local/bin, searched before PATH, so it is
    // found whichever environment the store has captured by then.
    QString stubTool(const QString &name)
    {
        return writeFile(".local/bin/" + name,
                         "#!/bin/sh\nprintf '%s\\0' \"$(pwd -P)\" \"$@\" > '" + path(name + "-saw").toUtf8() + "'\n",
                         0755);
    }

    QStringList toolSaw(const QString &name)
    {
        QFile saw(path(name + "-saw"));
        if (!saw.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(saw.readAll()).split(QChar(0), Qt::SkipEmptyParts);
    }

    // What the terminal would do with the script it was handed: run it.
    void runWhatTheTerminalGot(const RecordingLauncher &launcher)
    {
        ASSERT_EQ(launcher.starts.size(), 1);
        const QString script = launcher.starts[0].arguments.last();
        QProcess run;
        run.setWorkingDirectory(home());
        // A terminal has the desktop's PATH, not the test's fake one.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PATH", "/usr/bin:/bin");
        run.setProcessEnvironment(environment);
        run.start("/bin/bash", {script});
        ASSERT_TRUE(run.waitForFinished(30000));
        EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    }

    std::unique_ptr<RegistryStore> store;
};

// The run's output holds a key from the environment it was started with and
// one from the project's .env; neither leaves in the prompt.
TEST_F(RegistryStoreFailureTest, TheFailurePromptMasksTheRunsSecrets)
{
    const ProjectRecord record = failingShop();
    RegistryStore &s = storeWith({record});
    ManagedRun *run = failedRun(s, record);
    ASSERT_TRUE(run);
    ASSERT_TRUE(run->output().contains(kLaunchKey)) << run->output().toStdString();

    const QString prompt =
        s.failurePrompt(record, run->output(), run->exitStatus(), run->detectedURL(), s.envReport(record), true);
    EXPECT_FALSE(prompt.contains(kLaunchKey)) << prompt.toStdString();
    EXPECT_FALSE(prompt.contains("sk-dotenv-abcdefgh")) << prompt.toStdString();
    EXPECT_TRUE(prompt.contains("Error: Stripe refused key «redacted SHOP_API_KEY»")) << prompt.toStdString();
    EXPECT_TRUE(prompt.contains("loaded OPENAI_KEY=«redacted OPENAI_KEY»")) << prompt.toStdString();
    EXPECT_TRUE(prompt.contains("short one: " + kShortValue)) << prompt.toStdString();
    EXPECT_TRUE(prompt.startsWith("shop, an imlet, stopped with an error (exit status 3).\n"));
}

struct HandOffRow {
    const char *what;
    bool resume;
    // The primary session, when there is one.
    std::optional<QString> claudeSession;
    bool withSessions;
    QStringList toolArguments; // before the prompt
};

void PrintTo(const HandOffRow &row, std::ostream *os)
{
    *os << row.what;
}

class FailureHandOff : public RegistryStoreFailureTest, public ::testing::WithParamInterface<HandOffRow>
{
};

// The failure goes to a stand-in claude through a stand-in terminal, which
// gets exactly the prompt, as one argument, in the project folder.
TEST_P(FailureHandOff, TheToolGetsExactlyThePrompt)
{
    const HandOffRow &row = GetParam();
    QList<SessionEntry> sessions;
    if (row.claudeSession) {
        SessionEntry session;
        session.id = *row.claudeSession;
        session.provider = "claude";
        session.sessionID = row.claudeSession;
        session.summary = "Made the shop";
        session.addedAt = session.updatedAt = "2025-03-14T09:26:53.589Z";
        sessions << session;
    }
    const ProjectRecord record = failingShop(sessions);
    RegistryStore &s = storeWith({record});
    ManagedRun *run = failedRun(s, record);
    ASSERT_TRUE(run);

    FakeApps apps(path("apps"));
    apps.addProgram("gnome-terminal");
    stubTool("claude");
    RecordingLauncher launcher;
    RecordingClipboard clipboard;
    s.fixWithAI(record, row.resume);
    EXPECT_EQ(s.errorMessage(), "");
    ASSERT_NO_FATAL_FAILURE(runWhatTheTerminalGot(launcher));

    const QString prompt = s.failurePrompt(record, run->output(), run->exitStatus(), run->detectedURL(),
                                           s.envReport(record), row.withSessions);
    EXPECT_EQ(toolSaw("claude"), QStringList{QDir(record.projectPath).canonicalPath()} + row.toolArguments
                                     + QStringList{prompt});
    EXPECT_FALSE(prompt.contains(kLaunchKey));
    EXPECT_TRUE(clipboard.copied.isEmpty());
    EXPECT_TRUE(QDir(AskAI::scriptFolder(s.registryFolder())).entryList(QDir::Files).isEmpty())
        << "the script removes itself";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FailureHandOff,
    ::testing::Values(HandOffRow{"a new chat gets the prompt with the sessions", false, kClaudeID, true, {}},
                      HandOffRow{"a resumed session gets the prompt without them", true, kClaudeID, false,
                                 {"--resume", kClaudeID}},
                      HandOffRow{"without a session to resume, a new chat", true, std::nullopt, true, {}}));

// An id from the registry that is a command never reaches a shell: nothing
// is offered, written or started, and the prompt stays with the user.
TEST_F(RegistryStoreFailureTest, AHostileSessionIdNeverReachesAShell)
{
    for (const char *provider : {"claude", "codex"}) {
        SCOPED_TRACE(provider);
        SessionEntry session;
        session.id = "s";
        session.provider = provider;
        session.sessionID = "x; touch pwned";
        session.addedAt = session.updatedAt = "2025-03-14T09:26:53.589Z";
        ProjectRecord record = failingShop({session});
        RegistryStore &s = storeWith({record});
        EXPECT_FALSE(s.canContinueSession(record));

        FakeApps apps(path(QStringLiteral("apps-") + provider));
        apps.addProgram("gnome-terminal");
        stubTool(provider);
        RecordingLauncher launcher;
        RecordingClipboard clipboard;
        EXPECT_FALSE(s.resumeInTerminal(session, record, QStringLiteral("fix it")));
        EXPECT_TRUE(launcher.starts.isEmpty());
        EXPECT_TRUE(QDir(AskAI::scriptFolder(s.registryFolder())).entryList(QDir::Files).isEmpty());
        EXPECT_TRUE(QDir(s.terminalScriptsFolder()).entryList(QDir::Files).isEmpty());

        // The failure banner's "continue" goes to a new chat instead; run
        // whatever the terminal got, in the project folder.
        s.askToolToFix(record, true, "Error", "for the session", "for a new chat");
        ASSERT_NO_FATAL_FAILURE(runWhatTheTerminalGot(launcher));
        EXPECT_FALSE(toolSaw(provider).contains("x; touch pwned"));
        EXPECT_EQ(toolSaw(provider).last(), "for a new chat");
        EXPECT_FALSE(QFile::exists(path("pwned")));
        EXPECT_FALSE(QFile::exists(record.projectPath + "/pwned"));
        store.reset();
        QFile::remove(path(QStringLiteral(".local/bin/") + provider));
        QFile::remove(path(QString(provider) + "-saw"));
    }
}

// Without the tool's program, the failure stays on the clipboard and the
// notice says where.
TEST_F(RegistryStoreFailureTest, WithoutTheToolThePromptIsCopied)
{
    const ProjectRecord record = failingShop();
    RegistryStore &s = storeWith({record});
    ManagedRun *run = failedRun(s, record);
    ASSERT_TRUE(run);
    FakeApps apps(path("apps"));
    RecordingLauncher launcher;
    RecordingClipboard clipboard;
    s.fixWithAI(record, false);
    EXPECT_EQ(s.notice(), "Claude Code isn't installed. It's on your clipboard");
    ASSERT_EQ(clipboard.copied.size(), 1);
    EXPECT_EQ(clipboard.copied[0], s.failurePrompt(record, run->output(), run->exitStatus(), run->detectedURL(),
                                                   s.envReport(record), true));
    EXPECT_TRUE(launcher.starts.isEmpty());
}


// With several terminals and none chosen the user is asked first, so the
// hand-off counts as made; if the terminal then cannot start, the prompt is
// not lost but put on the clipboard.
TEST_F(RegistryStoreFailureTest, AResumeAfterTheTerminalQuestionKeepsThePromptWhenItFails)
{
    for (const bool terminalStarts : {true, false}) {
        SCOPED_TRACE(terminalStarts ? "the terminal starts" : "the terminal fails");
        SessionEntry session;
        session.id = kClaudeID;
        session.provider = "claude";
        session.sessionID = kClaudeID;
        session.addedAt = session.updatedAt = "2025-03-14T09:26:53.589Z";
        const ProjectRecord record = failingShop({session});
        RegistryStore &s = storeWith({record});
        FakeApps apps(path(terminalStarts ? "apps-1" : "apps-2"));
        apps.addProgram("gnome-terminal");
        apps.addProgram("konsole");
        stubTool("claude");
        RecordingLauncher launcher;
        launcher.succeeds = terminalStarts;
        RecordingClipboard clipboard;

        EXPECT_TRUE(s.resumeInTerminal(session, record, QStringLiteral("fix it")));
        ASSERT_TRUE(s.terminalQuestion().has_value());
        EXPECT_TRUE(launcher.starts.isEmpty());
        s.answerTerminalQuestion(ExternalApps::App{"org.gnome.Terminal.desktop", "GNOME Terminal", true});

        EXPECT_EQ(launcher.starts.size(), 1);
        EXPECT_EQ(clipboard.copied, terminalStarts ? QStringList{} : QStringList{"fix it"});
        EXPECT_EQ(s.errorMessage().isEmpty(), terminalStarts) << s.errorMessage().toStdString();
        EXPECT_EQ(QDir(s.terminalScriptsFolder()).entryList({"*.command"}, QDir::Files).size(), 1);
        QDir(s.terminalScriptsFolder()).removeRecursively();
        store.reset();
    }
}


// Codex resumes a session without a prompt: the session opens, and the
// failure waits on the clipboard, as the notice says.
TEST_F(RegistryStoreFailureTest, AResumedCodexSessionLeavesThePromptOnTheClipboard)
{
    SessionEntry session;
    session.id = "thread-7";
    session.provider = "codex";
    session.sessionID = "thread-7";
    session.addedAt = session.updatedAt = "2025-03-14T09:26:53.589Z";
    const ProjectRecord record = failingShop({session});
    RegistryStore &s = storeWith({record});
    ManagedRun *run = failedRun(s, record);
    ASSERT_TRUE(run);
    FakeApps apps(path("apps"));
    apps.addProgram("gnome-terminal");
    stubTool("codex");
    RecordingLauncher launcher;
    RecordingClipboard clipboard;

    s.fixWithAI(record, true);
    ASSERT_NO_FATAL_FAILURE(runWhatTheTerminalGot(launcher));
    EXPECT_EQ(toolSaw("codex"), (QStringList{QDir(record.projectPath).canonicalPath(), "resume", "thread-7"}));
    EXPECT_EQ(clipboard.copied, QStringList{s.failurePrompt(record, run->output(), run->exitStatus(),
                                                            run->detectedURL(), s.envReport(record), false)});
    EXPECT_EQ(s.notice(), "Error copied. Paste it into Codex");
}

}
