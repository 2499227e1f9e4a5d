/*
 * Drives a RegistryStore through resuming, continuing and starting AI sessions, and checks the
 * script, folder, arguments, link or error that comes out. The fixture puts shell scripts in place
 * of the terminal and the two tools; each writes what it was given to a file in the sandbox, so a
 * test acts on the store, waits for the terminal's exit status and then reads those files back.
 * Tests that need no script to run put a recording launcher, opener or clipboard in place and look
 * at what was asked of it. The registry has to be on disk before the store starts, and the test's
 * own PATH goes in only after the store has captured one.
 */
#include "RegistryStore.h"

#include "SessionActions.h"
#include "ShellQuote.h"
#include "UuidText.h"
#include "support/FakeAppInfoSource.h"
#include "support/FakeApps.h"
#include "support/RecordingClipboard.h"
#include "support/RecordingLauncher.h"
#include "support/RecordingOpener.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using App = ExternalApps::App;

// Script and message files are named after the first eight characters of the session id, so
// expected names such as "Resume 0b1c2d3e.command" and "Resume 0199a1b2.command" follow from these
// two values and have to change with them.
const QString kClaudeID = QStringLiteral("0b1c2d3e-4f5a-4b6c-8d7e-9f0a1b2c3d4e");
const QString kCodexID = QStringLiteral("0199a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b");
const App kGnomeTerminal{"org.gnome.Terminal.desktop", "GNOME Terminal", true};

const QByteArray kShimLine =
    "[ -x \"$CMUX_CLAUDE_WRAPPER_SHIM\" ] && export PATH=\"${CMUX_CLAUDE_WRAPPER_SHIM%/*}:$PATH\"\n";

// An entry without a session id still gets an id of its own, "entry", while sessionID stays empty;
// that is how a web chat looks here. Both dates are the same fixed time, so a test about the
// latest session has to set updatedAt itself.
SessionEntry session(const QString &provider, const std::optional<QString> &id,
                     const std::optional<QString> &cwd = std::nullopt)
{
    SessionEntry entry;
    entry.id = id.value_or(QStringLiteral("entry"));
    entry.provider = provider;
    entry.sessionID = id;
    entry.cwd = cwd;
    entry.addedAt = entry.updatedAt = QStringLiteral("2025-03-14T09:26:53.589Z");
    return entry;
}

// The fakes end each argument with a NUL because an argument may hold spaces, quotes or line
// breaks. The last NUL would give one empty piece too many, which SkipEmptyParts drops; an
// argument that is itself empty is dropped with it and can't be seen through this helper.
QStringList nulSeparated(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes).split(QChar(0), Qt::SkipEmptyParts);
}

// A store with one fake terminal, GNOME Terminal's program, that logs the
// arguments it got and runs the script as a terminal would: in a login
// bash of the desktop's PATH, here with nobody to press Return. The AI
// tools are fakes in a folder on the captured login PATH.
class RegistryStoreSessionsTest : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        apps = std::make_unique<FakeApps>(path("apps"));
        // The "shift" drops the leading "--", so what is left in "$@" is the script to run. PATH
        // is cut down to the system folders first, which means the tools are found only if the
        // script's own export line puts the captured PATH back. The status is written after the
        // script has ended, so by then the output and the tool's own record are complete.
        apps->addProgram("gnome-terminal", "#!/bin/bash\nprintf '%s\\0' \"$@\" > '" + path("terminal-args").toUtf8()
                                               + "'\nshift\nPATH=/usr/bin:/bin \"$@\" < /dev/null > '"
                                               + path("terminal-out").toUtf8() + "' 2>&1\necho $? > '"
                                               + path("terminal-done").toUtf8() + "'\n");
        for (const char *tool : {"claude", "codex"}) {
            // "pwd -P" prints the folder with links resolved, which is why tests compare it with
            // canonicalPath(). It is printed first, so toolSaw() gives the folder at index 0 and
            // the tool's arguments after it.
            writeFile(QStringLiteral("tools/") + tool,
                      "#!/bin/sh\nprintf '%s\\0' \"$(pwd -P)\" \"$@\" > '" + path(QString(tool) + "-saw").toUtf8()
                          + "'\n",
                      0755);
        }
        // The fakes' folder stands first, so they are found ahead of a real claude or codex
        // installed in a system folder.
        capturedPath = path("tools") + ":/usr/bin:/bin";
    }

    // The store goes before the fake programs and the sandbox folder it works with, and the base
    // class clears up last.
    void TearDown() override
    {
        store.reset();
        apps.reset();
        Sandbox::TearDown();
    }

    // The reference is good until the store is reset or this is called again, since both destroy
    // the store behind it. Tests that loop over rows therefore fetch a new one in each round.
    RegistryStore &storeWith(const QList<ProjectRecord> &records)
    {
        writeRegistry(records);
        store = startedStore(registryPath());
        // The capture's own answer would replace the PATH the test puts in.
        waitUntil([this] { return store->launchEnvironment().has_value(); });
        store->setLaunchEnvironment(QMap<QString, QString>{{"PATH", capturedPath}, {"HOME", home()}});
        return *store;
    }

    // With no sessions given, the record's optional list stays unset instead of being set to an
    // empty list.
    ProjectRecord imletWith(const QList<SessionEntry> &sessions)
    {
        ProjectRecord record = commandImlet("site", "exit 0\n");
        if (!sessions.isEmpty())
            record.sessions = sessions;
        return record;
    }

    // Waits for the fake terminal to finish the script; its exit status.
    int terminalStatus()
    {
        // A script that never ends gives -1, which no exit status can be, so a check for 0 or for
        // 1 fails instead of passing by chance.
        if (!waitUntil([this] { return QFile::exists(path("terminal-done")); }))
            return -1;
        return readFile(path("terminal-done")).trimmed().toInt();
    }

    QStringList terminalArguments() { return nulSeparated(readFile(path("terminal-args"))); }
    QStringList toolSaw(const QString &tool) { return nulSeparated(readFile(path(tool + "-saw"))); }
    // A folder that doesn't exist lists as empty, so an empty result covers both "no folder was
    // made" and "nothing was put in it".
    QStringList scriptFiles() { return QDir(store->terminalScriptsFolder()).entryList(QDir::Files); }

    std::unique_ptr<FakeApps> apps;
    FakeAppInfoSource appInfo;
    QString capturedPath;
    std::unique_ptr<RegistryStore> store;
};

// The script byte for byte, as written and as a terminal runs it.
TEST_F(RegistryStoreSessionsTest, AResumeScriptStartsTheToolInTheSessionsFolder)
{
    struct Row {
        const char *what;
        QString provider;
        QString id;
        QString name;
        QByteArray command;
        QStringList toolArguments;
    };
    const Row rows[] = {
        {"Claude Code", "claude", kClaudeID, "Resume 0b1c2d3e.command",
         "/usr/bin/env claude --resume '" + kClaudeID.toUtf8() + "'", {"--resume", kClaudeID}},
        {"Codex without a handler for its links", "codex", kCodexID, "Resume 0199a1b2.command",
         "/usr/bin/env codex resume '" + kCodexID.toUtf8() + "'", {"resume", kCodexID}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // The space and the single quote make the script fail unless the folder is quoted properly
        // both in the cd and in the message after it.
        const QString folder = home() + "/x y/it's";
        QDir().mkpath(folder);
        const ProjectRecord record = imletWith({session(row.provider, row.id, folder)});
        RegistryStore &s = storeWith({record});

        // The result tells whether the store took charge of a prompt. None is given here, so it is
        // false although the session does start; success shows in the empty error message and the
        // script.
        EXPECT_FALSE(s.resumeInTerminal(record.sessions->first(), record));
        EXPECT_EQ(s.errorMessage(), "");
        const QString script = s.terminalScriptsFolder() + "/" + row.name;
        // Inside single quotes a shell can't escape a quote, so the string is closed, an escaped
        // quote added and the string opened again: it's becomes 'it'\''s'.
        const QByteArray quoted = "'" + home().toUtf8() + "/x y/it'\\''s'";
        // The order inside the script matters. A failed cd must end it with status 1 before the
        // tool's line, or the tool would run in the wrong folder. The tool's status is kept in "s"
        // at once, because the printf that follows would replace "$?".
        EXPECT_EQ(readFile(script).toStdString(),
                  ("#!/bin/bash -l\n"
                   "export PATH='" + capturedPath.toUtf8() + "'\n" + kShimLine +
                   "cd -- " + quoted + " || { printf 'Imlet: folder not found: %s\\n' " + quoted +
                   "; read -r -p \"Press Enter to close\"; exit 1; }\n" + row.command +
                   " || { s=$?; printf 'Imlet: exited with status %s\\n' \"$s\"; read -r -p \"Press Enter to "
                   "close\"; exit \"$s\"; }\n")
                      .toStdString());
        EXPECT_EQ(modeOf(script) & 07777, 0755u);
        EXPECT_EQ(modeOf(s.terminalScriptsFolder()) & 07777, 0700u);

        ASSERT_EQ(terminalStatus(), 0) << readFile(path("terminal-out")).toStdString();
        EXPECT_EQ(terminalArguments(), (QStringList{"--", script}));
        EXPECT_EQ(toolSaw(row.provider), QStringList{QDir(folder).canonicalPath()} + row.toolArguments);

        // What one row leaves behind would answer for the next: an old "terminal-done" makes
        // terminalStatus() return at once with the earlier status, and an old "-saw" file passes
        // for a new run of the tool.
        QDir(store->terminalScriptsFolder()).removeRecursively();
        store.reset();
        for (const char *file : {"terminal-done", "terminal-args", "claude-saw", "codex-saw"})
            QFile::remove(path(file));
    }
}

TEST_F(RegistryStoreSessionsTest, ACodexLinkOpensOnlyWhereAHandlerIsRegistered)
{
    const ProjectRecord record = imletWith({session("codex", kCodexID)});
    RegistryStore &s = storeWith({record});
    const auto handler = FakeAppInfoSource::app("codex-handler.desktop", "Codex");
    // The handler is registered after the store has started, so the test also needs the store to
    // look for it when it resumes and not just once at the start.
    appInfo.setApps(AppInfoSource::schemeType("codex"), {handler}, handler);
    RecordingOpener opener;
    RecordingClipboard clipboard;

    EXPECT_FALSE(s.resumeInTerminal(record.sessions->first(), record, QStringLiteral("fix it")))
        << "Codex takes no prompt: the caller copies it";
    // The entry has an id but no link of its own, so the link that is opened has to be built from
    // the id.
    EXPECT_EQ(opener.opened, QList<QUrl>{QUrl("codex://threads/" + kCodexID)});
    EXPECT_TRUE(scriptFiles().isEmpty());
    EXPECT_TRUE(clipboard.copied.isEmpty());
    EXPECT_EQ(s.errorMessage(), "");

    opener.succeeds = false;
    s.resumeInTerminal(record.sessions->first(), record);
    EXPECT_EQ(s.errorMessage(), "Imlet can't reopen this Codex. It didn't record a session ID or link.");
}

// The prompt goes through a file, so nothing in it is expanded, and one
// that begins with "-" is not read as an option.
TEST_F(RegistryStoreSessionsTest, APromptReachesTheResumedSessionAsItsText)
{
    const ProjectRecord record = imletWith({session("claude", kClaudeID)});
    RegistryStore &s = storeWith({record});
    // Each special form has its witness. An expanded $HOME would change the text, and either form
    // of command substitution would create a file "pwned", looked for below in the sandbox and in
    // the project's folder.
    const QString prompt = "--fix it: $HOME, $(touch pwned) and `touch pwned`\nthen 'stop'";

    // True means the store now answers for the prompt, so the caller has nothing to copy.
    EXPECT_TRUE(s.resumeInTerminal(record.sessions->first(), record, prompt));
    ASSERT_EQ(terminalStatus(), 0) << readFile(path("terminal-out")).toStdString();
    // The prompt arrives as one argument with a single space in front. That space keeps "--fix it"
    // from standing at the start of the argument, and the rest, line break included, is unchanged.
    EXPECT_EQ(toolSaw("claude"),
              (QStringList{QDir(record.projectPath).canonicalPath(), "--resume", kClaudeID, " " + prompt}));
    EXPECT_TRUE(QFile::exists(s.terminalScriptsFolder() + "/Message 0b1c2d3e.md"));
    EXPECT_FALSE(QFile::exists(path("pwned")));
    EXPECT_FALSE(QFile::exists(record.projectPath + "/pwned"));
}

TEST_F(RegistryStoreSessionsTest, TheSessionRunsInItsFolderOrTheProjectsOrNotAtAll)
{
    struct Row {
        const char *what;
        bool cwdThere;
        bool projectThere;
    };
    const Row rows[] = {
        {"the recorded folder", true, true},
        {"a recorded folder that is gone: the project's", false, true},
        {"both gone: the tool never starts", false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const QString cwd = path("sessions/here");
        if (row.cwdThere)
            QDir().mkpath(cwd);
        ProjectRecord record = imletWith({session("claude", kClaudeID, cwd)});
        // The record's own project folder was made by the sandbox, so it is pointed at one that
        // never existed.
        if (!row.projectThere)
            record.projectPath = path("projects/gone");
        RegistryStore &s = storeWith({record});
        // The project's folder is the fallback even when it is gone too. The store doesn't refuse
        // at this point; the script's cd finds out, and the script ends with status 1 before the
        // tool.
        EXPECT_EQ(s.sessionFolder(record.sessions->first(), record), row.cwdThere ? cwd : record.projectPath);

        s.resumeInTerminal(record.sessions->first(), record);
        const int status = terminalStatus();
        if (row.projectThere) {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(toolSaw("claude").value(0), QDir(row.cwdThere ? cwd : record.projectPath).canonicalPath());
        } else {
            EXPECT_EQ(status, 1);
            EXPECT_FALSE(QFile::exists(path("claude-saw")));
            // After bash's own word on the cd.
            const QByteArray out = readFile(path("terminal-out"));
            EXPECT_TRUE(out.endsWith("\nImlet: folder not found: " + record.projectPath.toUtf8() + "\n"))
                << out.toStdString();
        }
        // The first row creates the sessions folder, and the later rows need it gone, so it is
        // removed here with the files that record a run.
        store.reset();
        QDir(path("sessions")).removeRecursively();
        for (const char *file : {"terminal-done", "terminal-out", "claude-saw"})
            QFile::remove(path(file));
    }
}

// An id from the registry that a tool would read as an option, or that is
// not the id of a session, never reaches a script.
TEST_F(RegistryStoreSessionsTest, AnIdThatFailsTheCheckOpensNothing)
{
    struct Row {
        const char *what;
        QString provider;
        std::optional<QString> id;
        std::optional<QString> link;
        QString message;
    };
    const QString codexError = "Imlet can't reopen this Codex. It didn't record a session ID or link.";
    const QString claudeError = "Imlet can't reopen this Claude Code. It didn't record a session ID or link.";
    // The Claude row starts with the right eight characters and then closes the quote the script
    // puts around an id, so a check of the beginning alone would let it through. In the last two
    // rows a link without an id is not enough for Codex or Claude Code, while a ChatGPT chat,
    // tested next, reopens through its link.
    const Row rows[] = {
        {"a Codex id read as an option", "codex", "--dangerous", std::nullopt, codexError},
        {"a Codex id with a space", "codex", "a b", std::nullopt, codexError},
        {"a Codex id with a line break", "codex", "a\nb", std::nullopt, codexError},
        {"a Claude id that is no UUID", "claude", "0b1c2d3e'; touch pwned; '", std::nullopt, claudeError},
        {"a Codex session with only a link", "codex", std::nullopt, "codex://threads/1", codexError},
        {"a Claude session with only a link", "claude", std::nullopt, "https://claude.ai/chat/1", claudeError},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        SessionEntry entry = session(row.provider, row.id);
        entry.link = row.link;
        const ProjectRecord record = imletWith({entry});
        RegistryStore &s = storeWith({record});
        RecordingOpener opener;
        RecordingClipboard clipboard;

        EXPECT_FALSE(s.resumeInTerminal(entry, record, QStringLiteral("fix it")));
        EXPECT_EQ(s.errorMessage(), row.message);
        EXPECT_TRUE(scriptFiles().isEmpty()) << "no script, no message file";
        EXPECT_TRUE(clipboard.copied.isEmpty());
        EXPECT_TRUE(opener.opened.isEmpty());
        // The fake terminal writes this file before anything else, so its absence shows that no
        // terminal was started at all.
        EXPECT_FALSE(QFile::exists(path("terminal-args")));
        if (row.id) {
            EXPECT_EQ(s.resumeCommand(entry, record), std::nullopt);
        }
        store.reset();
    }
}

TEST_F(RegistryStoreSessionsTest, AWebChatReopensThroughItsLink)
{
    SessionEntry chat = session(SessionEntry::chatGPTProvider, std::nullopt);
    chat.link = "https://chatgpt.com/c/1";
    // This entry has neither an id nor a link and is not in the registry. The store judges the
    // entry it is handed, so that is enough to get the error.
    SessionEntry bare = session(SessionEntry::chatGPTProvider, std::nullopt);
    const ProjectRecord record = imletWith({chat});
    RegistryStore &s = storeWith({record});
    RecordingOpener opener;

    EXPECT_FALSE(s.resumeInTerminal(chat, record, QStringLiteral("fix it")));
    EXPECT_EQ(opener.opened, QList<QUrl>{QUrl("https://chatgpt.com/c/1")});
    EXPECT_EQ(s.errorMessage(), "");
    s.resumeInTerminal(bare, record);
    EXPECT_EQ(s.errorMessage(), "Imlet can't reopen this ChatGPT chat. It didn't record a session ID or link.");
    EXPECT_TRUE(scriptFiles().isEmpty());
}

// A prompt handed to a resume is never lost: where the outcome is known at
// once the caller copies it on false; where the user is asked first, the
// store copies it when the question goes unanswered or the terminal fails.
TEST_F(RegistryStoreSessionsTest, AResumeWithAPromptKeepsItWhenTheHandOffFails)
{
    // With a second terminal installed the store can't choose by itself and asks. The rows below
    // differ only in how that question ends.
    apps->addProgram("konsole");
    const ProjectRecord record = imletWith({session("claude", kClaudeID)});
    // "then" ends or replaces the open question. "scripts" is the number expected both for
    // launches tried and for ".command" files, so a launch that fails still counts as 1.
    struct Row {
        const char *what;
        std::function<void(RegistryStore &)> then;
        bool terminalStarts;
        QStringList copied;
        int scripts;
    };
    const Row rows[] = {
        {"answered", [](RegistryStore &s) { s.answerTerminalQuestion(kGnomeTerminal); }, true, {}, 1},
        {"answered, but the terminal does not start",
         [](RegistryStore &s) { s.answerTerminalQuestion(kGnomeTerminal); }, false, {"fix it"}, 1},
        {"dismissed", [](RegistryStore &s) { s.setTerminalQuestion(std::nullopt); }, true, {"fix it"}, 0},
        {"replaced by another question",
         [](RegistryStore &s) { s.withSessionTerminal(std::nullopt, std::nullopt, [](const App &) {}); }, true,
         {"fix it"}, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        RegistryStore &s = storeWith({record});
        RecordingLauncher launcher;
        launcher.succeeds = row.terminalStarts;
        RecordingClipboard clipboard;

        EXPECT_TRUE(s.resumeInTerminal(record.sessions->first(), record, QStringLiteral("fix it")))
            << "not known yet while the user is asked";
        ASSERT_TRUE(s.terminalQuestion());
        // The message file is written before the question is put, but the resume script only once
        // a terminal is chosen. That is why the two rows without an answer end with no script.
        EXPECT_EQ(scriptFiles(), QStringList{"Message 0b1c2d3e.md"});
        row.then(s);
        EXPECT_EQ(clipboard.copied, row.copied);
        EXPECT_EQ(launcher.starts.size(), row.scripts);
        EXPECT_EQ(scriptFiles().filter(".command").size(), row.scripts);
        QDir(store->terminalScriptsFolder()).removeRecursively();
        store.reset();
    }

    // With the terminal at hand the answer is known at once: false, and the
    // copy is the caller's.
    RegistryStore &s = storeWith({record});
    RecordingLauncher failing;
    failing.succeeds = false;
    RecordingClipboard clipboard;
    EXPECT_FALSE(s.resumeInTerminal(record.sessions->first(), record, QStringLiteral("fix it"), kGnomeTerminal));
    EXPECT_EQ(s.errorMessage(), "Imlet couldn't open GNOME Terminal. It would not start.");
    EXPECT_TRUE(clipboard.copied.isEmpty());
}

TEST_F(RegistryStoreSessionsTest, ANewChatIsHandedTheProjectsContext)
{
    const ProjectRecord record = imletWith({});
    RegistryStore &s = storeWith({record});
    s.startNewChat(record);
    EXPECT_EQ(s.errorMessage(), "");
    const QString pid8 = uuidText(record.id).left(8);
    EXPECT_TRUE(QFile::exists(s.terminalScriptsFolder() + "/New chat " + pid8 + ".command"));
    ASSERT_EQ(terminalStatus(), 0) << readFile(path("terminal-out")).toStdString();
    // The context is the tool's only argument, with no option before it, and the folder is the
    // project's because a new chat has no recorded one.
    EXPECT_EQ(toolSaw("claude"),
              (QStringList{QDir(record.projectPath).canonicalPath(), s.continuationPrompt(record)}));
}

// A file session is recorded only once its terminal started: one that never
// ran would sit in the history and fail to resume.
TEST_F(RegistryStoreSessionsTest, AFileSessionIsRecordedOnlyOnceItsTerminalStarted)
{
    struct Row {
        const char *what;
        AskAI::Tool tool;
        bool terminalStarts;
        bool recorded;
        QString error;
    };
    const Row rows[] = {
        {"Claude Code, started", AskAI::Tool::claude, true, true, ""},
        {"Claude Code, the terminal fails", AskAI::Tool::claude, false, false,
         "Imlet couldn't open GNOME Terminal. It would not start."},
        {"Codex records nothing", AskAI::Tool::codex, true, false, ""},
    };
    const QString document = writeFile("Docs/it's notes.md", "# notes\n");
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        ProjectRecord record = imletWith({});
        // The document's name holds a quote, so the prompt built from it has to pass through shell
        // quoting before it can stand in the script.
        record.launch = LaunchAction{LaunchKind::file, document};
        RegistryStore &s = storeWith({record});
        RecordingLauncher launcher;
        launcher.succeeds = row.terminalStarts;

        s.startSession(record, row.tool);
        EXPECT_EQ(s.errorMessage(), row.error);
        ASSERT_EQ(launcher.starts.size(), 1);
        // The terminal is given "--" and then the script, so the last argument is the script's
        // path.
        const QString script = launcher.starts[0].arguments.last();
        const QString body = QString::fromUtf8(readFile(script));
        const QString prompt = "I'm working on it's notes.md (" + document + "), which is saved in Imlet. When "
                               "we're done, run " + AskAI::skillCommand(row.tool) + " to record what changed.";
        EXPECT_TRUE(body.contains(shellQuoted(prompt))) << body.toStdString();

        // Reading the registry again makes the check below about what was saved in the file, not
        // about what the store holds in memory.
        s.load();
        const QList<SessionEntry> sessions = s.record(record.id)->allSessions();
        ASSERT_EQ(sessions.size(), row.recorded ? 1 : 0);
        if (row.recorded) {
            const SessionEntry &entry = sessions.first();
            EXPECT_TRUE(QFileInfo(script).fileName() == "File session " + entry.id.left(8) + ".command");
            // The store picks the id itself and hands it to the tool with --session-id. The tool's
            // session and the recorded entry then share one id, which is what makes the entry
            // resumable later.
            EXPECT_TRUE(body.contains("claude --session-id " + entry.id + " '"));
            EXPECT_EQ(entry.sessionID, entry.id);
            EXPECT_EQ(entry.cwd, path("Docs"));
            EXPECT_EQ(entry.app, kGnomeTerminal.id);
            EXPECT_EQ(entry.summary, "Started from Imlet");
        }
        store.reset();
    }

    // A line break in the file's name would begin an instruction of its own
    // in the prompt, so the name and path go in without it.
    {
        const QString broken = writeFile("Docs/two\nlines.md", "# notes\n");
        ProjectRecord record = imletWith({});
        record.launch = LaunchAction{LaunchKind::file, broken};
        RegistryStore &s = storeWith({record});
        RecordingLauncher launcher;
        s.startSession(record, AskAI::Tool::claude);
        ASSERT_EQ(launcher.starts.size(), 1);
        const QString body = QString::fromUtf8(readFile(launcher.starts[0].arguments.last()));
        // The break is dropped and nothing is put in its place, so "two\nlines.md" reads
        // "twolines.md".
        EXPECT_TRUE(body.contains("working on twolines.md (" + path("Docs") + "/twolines.md)")) << body.toStdString();
        store.reset();
    }

    // An imlet that opens no file starts nothing; nor does a tool whose
    // program is not on the login PATH.
    const ProjectRecord command = imletWith({});
    ProjectRecord file = imletWith({});
    file.launch = LaunchAction{LaunchKind::file, document};
    RegistryStore &s = storeWith({command, file});
    RecordingLauncher launcher;
    s.startSession(command, AskAI::Tool::claude);
    EXPECT_TRUE(launcher.starts.isEmpty());
    EXPECT_EQ(s.errorMessage(), "");
    EXPECT_TRUE(s.isInstalled(AskAI::Tool::codex));
    // Removing the program changes the answer for a store that is already running, so the lookup
    // must not be remembered from the first call.
    QFile::remove(path("tools/codex"));
    EXPECT_FALSE(s.isInstalled(AskAI::Tool::codex));
    s.startSession(file, AskAI::Tool::codex);
    EXPECT_EQ(s.errorMessage(), "Codex CLI isn't installed on this computer.");
    EXPECT_TRUE(launcher.starts.isEmpty());
}

// "Continue Latest Session": the newest session that is no web chat, else
// the older single session reference.
TEST_F(RegistryStoreSessionsTest, ContinuingTakesTheLatestSessionElseTheOlderReference)
{
    SessionEntry web = session(SessionEntry::chatGPTProvider, std::nullopt);
    web.link = "https://chatgpt.com/c/1";
    // The web chat is made newer than the Claude session. Taking simply the latest entry would
    // open the chat's link, and the empty opener below would catch it.
    web.updatedAt = "2026-01-01T00:00:00.000Z";
    ProjectRecord withSession = imletWith({web, session("claude", kClaudeID)});
    ProjectRecord legacy = imletWith({web});
    legacy.session = SessionReference{SessionProvider::claude, kClaudeID, SessionLaunchKind::url,
                                      "https://claude.ai/chat/2"};
    RegistryStore &s = storeWith({withSession, legacy});
    RecordingLauncher launcher;
    RecordingOpener opener;

    s.resume(withSession);
    ASSERT_EQ(launcher.starts.size(), 1);
    EXPECT_EQ(QFileInfo(launcher.starts[0].arguments.last()).fileName(), "Resume 0b1c2d3e.command");
    EXPECT_TRUE(opener.opened.isEmpty());

    s.resume(legacy);
    EXPECT_EQ(opener.opened, QList<QUrl>{QUrl("https://claude.ai/chat/2")});
    // Still the one start from the first resume: the older reference was opened as a link, without
    // a terminal.
    EXPECT_EQ(launcher.starts.size(), 1);
}

}
