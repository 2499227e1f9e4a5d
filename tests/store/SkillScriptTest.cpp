/*
 * Runs the installed Python skill script as a real child process and reads its result back with
 * the app's own registry decoder, so that script and app are held to one file format. The fixture
 * finds the script, starts it with given arguments and turns its end into an Outcome; the tests
 * prepare a registry file, run the script and compare the file before and after. Some keep a live
 * store open or hold the app's file lock meanwhile, to check that the two sides notice and wait
 * for each other. The others cover consent, the terminal mark, the registry's location, links, and
 * input that must leave the file alone.
 */
#include "AITools.h"
#include "FileLock.h"
#include "RegistryCodec.h"
#include "RegistryFile.h"
#include "RegistryStore.h"
#include "Timestamp.h"

#include "support/Sandbox.h"
#include "support/StartedStore.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUuid>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sys/stat.h>

namespace {

// In UUID form, because the script turns down a Claude session id that is not a UUID. Codex ids
// need not be one, as "codex-project-0" further down shows.
const QString kSession = "0F6C3A52-7B1E-4D2A-9C8B-3E5F1A2B4C6D";

// What a run left behind. The tests expect status 0 for a session recorded, 1 for a registry that
// cannot be read, 2 for unusable arguments and 3 when consent is missing. The initial -1 stays
// when the process did not start, timed out or crashed, so it cannot be taken for one of these.
struct Outcome {
    int status = -1;
    QString output;
    QString errors;
};

// The skill's script as Imlet installs it, run the way an AI tool runs it:
// python3 with the folder, the session id and a summary.
class SkillScriptTest : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        // Asked of the app's own code and not spelled out here, so the tests follow the copy that
        // the tool would use.
        const std::optional<QString> copy = AITools().skillCopyFolder(AITools::Tool::claudeCode);
        ASSERT_TRUE(copy.has_value());
        m_script = *copy + "/scripts/imlet.py";
    }

    QString script() const { return m_script; }

    // Returns at once, so several scripts can run side by side. The fixture owns the process and
    // the caller only borrows the pointer. The child gets the environment as it is at this moment,
    // so variables must be set before the call.
    QProcess *start(const QStringList &arguments)
    {
        auto *process = new QProcess;
        m_processes.emplace_back(process);
        process->start("python3", QStringList{script()} + arguments);
        return process;
    }

    // Blocks for up to a minute. Call it once for a process: QProcess also answers false when the
    // process has already been seen to finish, and the outcome would then be -1.
    static Outcome finish(QProcess *process)
    {
        Outcome outcome;
        if (!process->waitForFinished(60000) || process->exitStatus() != QProcess::NormalExit)
            return outcome;
        outcome.status = process->exitCode();
        outcome.output = QString::fromUtf8(process->readAllStandardOutput());
        outcome.errors = QString::fromUtf8(process->readAllStandardError());
        return outcome;
    }

    Outcome run(const QStringList &arguments) { return finish(start(arguments)); }

    // Consent is given by default. Passing {} for the extra arguments leaves "--yes" out, which is
    // how the consent test asks without it.
    Outcome record(const QString &folder, const QString &summary, const QStringList &more = {"--yes"},
                   const QString &session = kSession)
    {
        return run(QStringList{"--provider", "claude", "--folder", folder, "--session-id", session, "--summary",
                               summary}
                   + more);
    }

    // A git work tree on branch "main" with one commit; its commit id.
    QString gitProject(const QString &folder)
    {
        // writeFile takes a path relative to the home, so the absolute folder is converted first.
        writeFile(QDir(home()).relativeFilePath(folder) + "/README.md", "# Tally\n");
        const auto git = [&](const QStringList &arguments) {
            QProcess process;
            process.setWorkingDirectory(folder);
            // Name and mail are given on the command line, since git refuses to commit without
            // them and the sandbox may have no git settings.
            process.start("git", QStringList{"-c", "user.name=Test", "-c", "user.email=test@example.com"} + arguments);
            EXPECT_TRUE(process.waitForFinished(30000));
            EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
            return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
        };
        // The branch is named here because git's default depends on its version and settings, and
        // a test compares it with "main".
        git({"init", "-q", "-b", "main"});
        // Only the README is committed. A file that a test adds afterwards stays untracked and
        // makes the work tree dirty.
        git({"add", "README.md"});
        git({"commit", "-q", "-m", "First"});
        return git({"rev-parse", "HEAD"});
    }

    // Reads the file afresh at each call, so it shows what is on disk and not what a store has in
    // memory. A file that does not decode fails the test and gives an empty registry.
    ProjectRegistry decodedRegistry()
    {
        const auto decoded = RegistryCodec::decode(readFile(registryPath()));
        EXPECT_TRUE(decoded) << decoded.error.toStdString();
        return decoded ? *decoded.registry : ProjectRegistry{};
    }

    // Compares the stored text exactly, so "~/work/tally/" would not be found by its absolute
    // path. The pointer leads into the caller's list and is good only while that list lives; null
    // means no record has the folder.
    static const ProjectRecord *recordAt(const QList<ProjectRecord> &records, const QString &folder)
    {
        for (const ProjectRecord &r : records) {
            if (r.projectPath == folder)
                return &r;
        }
        return nullptr;
    }

private:
    QString m_script;
    // Keeps the processes until the fixture goes, so the pointers from start stay good for a whole
    // test. Destroying a QProcess that still runs kills it, so a failed test leaves no script
    // behind.
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

// A registry as the app writes it, with keys a later version of the app
// added, at every level.
QByteArray appWrittenRegistry(const QString &otherFolder)
{
    // The unknown keys sit at different depths: "future" at the top, "window" in the launch,
    // "mood" in the session, and "future-reach" as an unknown value in a list. The folder is
    // pasted in without JSON escaping, so it must hold no quote or backslash.
    return R"({
    "future": {"kept": [1, 2.50, "x"]},
    "projects": [
        {
            "color": "teal",
            "createdAt": "2025-03-14T09:26:53.589Z",
            "id": "3B2F6C1E-8D4A-4C1B-9E7F-2A5D8C3B1F60",
            "isFavorite": true,
            "launch": {"kind": "url", "target": "https://example.com", "window": "new"},
            "name": "Other",
            "projectPath": ")" + otherFolder.toUtf8() + R"(",
            "reach": ["api-key", "future-reach"],
            "reachEdited": true,
            "sessions": [{"addedAt": "2025-03-14T09:26:53.589Z", "id": "S1", "provider": "claude",
                          "sessionID": "7C1D2E3F-0000-4000-8000-000000000001", "summary": "Made it",
                          "updatedAt": "2025-03-14T09:26:53.589Z", "mood": "good"}],
            "source": "Codex",
            "summary": "Counts things.",
            "updatedAt": "2025-03-14T09:26:53.589Z"
        }
    ],
    "version": 7
}
)";
}

// The store is opened before the script runs and is not told about the change, so the second
// project can only arrive through its own watching of the file.
TEST_F(SkillScriptTest, TheRunningAppShowsTheNewImletAndKeepsWhatItWrote)
{
    const QString other = path("work/other");
    QDir().mkpath(QFileInfo(registryPath()).path());
    {
        // The inner block closes the file, which flushes it, before the store reads it.
        QFile file(registryPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(appWrittenRegistry(other));
    }
    auto store = startedStore(registryPath());
    ASSERT_EQ(store->projects().size(), 1);

    const QString folder = path("work/tally-app");
    const QString commit = gitProject(folder);
    // Written after the commit and not added to git, which is what makes the session dirty below.
    // The returned path is compared with the launch target.
    const QString startScript = writeFile("work/tally-app/Start Tally App.command", "#!/bin/bash\necho hi\n", 0755);

    const Outcome outcome = record(folder, "Added the counter");
    ASSERT_EQ(outcome.status, 0) << outcome.errors.toStdString();

    // The app notices the file changing on its own.
    ASSERT_TRUE(waitUntil([&] { return store->projects().size() == 2; }));
    const ProjectRecord *added = recordAt(store->projects(), folder);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->name, "Tally App");
    EXPECT_EQ(added->source, "Claude Code");
    EXPECT_EQ(added->launch.kind, LaunchKind::command);
    EXPECT_EQ(added->launch.target, startScript);
    EXPECT_FALSE(added->id.isNull());
    // A new record has one time for both; only a later run moves updatedAt.
    EXPECT_EQ(added->createdAt, added->updatedAt);
    // The app's own date form, milliseconds and "Z".
    EXPECT_TRUE(timestampFormatter().date(added->createdAt).has_value()) << added->createdAt.toStdString();
    ASSERT_TRUE(added->sessions.has_value());
    ASSERT_EQ(added->sessions->size(), 1);
    const SessionEntry &session = added->sessions->first();
    EXPECT_EQ(session.provider, "claude");
    EXPECT_EQ(session.sessionID, kSession);
    EXPECT_EQ(session.summary, "Added the counter");
    EXPECT_EQ(session.cwd, folder);
    EXPECT_EQ(session.branch, "main");
    EXPECT_EQ(session.commit, commit);
    EXPECT_EQ(session.dirty, true) << "the start script is not committed";
    EXPECT_EQ(session.addedAt, session.updatedAt);
    // Nothing left over after decoding means that the script wrote no key the app does not know.
    EXPECT_TRUE(session.unknownKeys.members().isEmpty());
    EXPECT_TRUE(added->unreadJson.members().isEmpty());

    // What the app wrote comes back as the app reads it, unknown keys too.
    const ProjectRegistry written = decodedRegistry();
    // The script must carry the version over as it found it; writing a number of its own here
    // would change 7.
    EXPECT_EQ(written.version, 7);
    EXPECT_TRUE(written.unknownKeys.members().contains("future"));
    const ProjectRecord *kept = recordAt(written.projects, other);
    ASSERT_NE(kept, nullptr);
    // The same text decoded by the same codec gives the expected record. Comparing records and not
    // bytes leaves the script free to lay out the JSON differently.
    const ProjectRegistry before = *RegistryCodec::decode(appWrittenRegistry(other)).registry;
    EXPECT_EQ(*kept, before.projects.first());
    // The mask keeps the permission bits and drops the file type that a mode also carries. The
    // test wrote the registry without asking for 0600, so the script's run has to bring it about.
    EXPECT_EQ(modeOf(registryPath()) & 07777, 0600);
    EXPECT_EQ(modeOf(RegistryFile::lockFilePath(registryPath())) & 07777, 0600);
    // Only the registry and its lock: no temporary file is left behind.
    EXPECT_EQ(QDir(QFileInfo(registryPath()).path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"projects.json", "projects.lock"}));
}

// Three runs over one record: the first adds a session, the second has the same session id and
// must update that entry, the third has another id and must append. The result is one project with
// two sessions.
TEST_F(SkillScriptTest, RunningAgainUpdatesTheSessionOfTheSameFolder)
{
    const QString folder = path("work/tally");
    // The app stores the folder as the user gave it: "~" and a trailing
    // slash are the same folder.
    ProjectRecord mine(QUuid::createUuid(), "My Tally", "Mine.", "Other", "~/work/tally/", LaunchAction::none(),
                       std::nullopt, std::nullopt, false, "2025-03-14T09:26:53.589Z", "2025-03-14T09:26:53.589Z");
    writeRegistry({mine});
    QDir().mkpath(folder);

    // A third spelling of the same folder, with "." in the middle. Compared as plain text it would
    // match neither the stored path nor the next run's, and a second project would appear.
    ASSERT_EQ(record(path("work/./tally"), "First step").status, 0);
    // Copied out now, because the second run rewrites the file and must leave this time as it was.
    const QString firstAdded = decodedRegistry().projects.first().sessions->first().addedAt;
    ASSERT_EQ(record(folder, "Second step").status, 0);
    ASSERT_EQ(record(folder, "Another chat", {"--yes"}, "9A8B7C6D-0000-4000-8000-000000000002").status, 0);

    const ProjectRegistry written = decodedRegistry();
    ASSERT_EQ(written.projects.size(), 1);
    const ProjectRecord &updated = written.projects.first();
    EXPECT_EQ(updated.name, "My Tally");
    // Folders are compared in a resolved form, but the user's own spelling stays in the record.
    EXPECT_EQ(updated.projectPath, "~/work/tally/");
    ASSERT_EQ(updated.sessions->size(), 2);
    // The entry keeps its place at index 0 while its summary is replaced, so the order of the
    // sessions is that of their adding.
    EXPECT_EQ(updated.sessions->at(0).summary, "Second step");
    EXPECT_EQ(updated.sessions->at(0).addedAt, firstAdded);
    EXPECT_EQ(updated.sessions->at(1).summary, "Another chat");
    EXPECT_NE(updated.updatedAt, mine.updatedAt);
    // Not a git work tree: nothing is said about git.
    EXPECT_FALSE(updated.sessions->at(0).branch.has_value());
    EXPECT_FALSE(updated.sessions->at(0).dirty.has_value());
}

// The outer optional says whether a record exists, the inner one whether its setting was ever
// made.
struct AskRow {
    const char *what;
    std::optional<std::optional<bool>> existing; // none: no record; else its autoAddSessions
    bool writes;
};

TEST_F(SkillScriptTest, WithoutYesOnlyAnImletThatSaysSoTakesTheSession)
{
    // The second row has to spell out std::optional<bool>(). A bare nullopt would empty the outer
    // optional and repeat the first row, a folder without a record.
    const std::vector<AskRow> rows = {
        {"a folder without an imlet asks", std::nullopt, false},
        {"an imlet without the setting asks", std::optional<bool>(), false},
        {"an imlet with the setting off asks", std::optional<bool>(false), false},
        {"an imlet with the setting on takes it", std::optional<bool>(true), true},
    };
    const QString folder = path("work/tally");
    QDir().mkpath(folder);
    for (const AskRow &row : rows) {
        SCOPED_TRACE(row.what);
        QList<ProjectRecord> records;
        // Tests only the outer optional. An existing record whose setting is absent still gets in
        // here, and its empty inner value is copied to autoAddSessions.
        if (row.existing) {
            ProjectRecord r(QUuid::createUuid(), "Tally", "", "Other", folder, LaunchAction::none(), std::nullopt,
                            std::nullopt, false, "2025-03-14T09:26:53.589Z", "2025-03-14T09:26:53.589Z");
            r.autoAddSessions = *row.existing;
            records.append(r);
        }
        writeRegistry(records);
        // Taken as bytes, so that even a rewrite with equal content but another layout would be
        // noticed.
        const QByteArray before = readFile(registryPath());

        const Outcome outcome = record(folder, "A step", {});
        if (row.writes) {
            EXPECT_EQ(outcome.status, 0) << outcome.errors.toStdString();
            EXPECT_EQ(decodedRegistry().projects.first().sessions->size(), 1);
        } else {
            // Without consent the script must still say what it would record and which flag allows
            // it, so that the tool can put the question to the user.
            EXPECT_EQ(outcome.status, 3) << outcome.errors.toStdString();
            EXPECT_TRUE(outcome.output.contains("--yes")) << outcome.output.toStdString();
            EXPECT_TRUE(outcome.output.contains("A step"));
            EXPECT_EQ(readFile(registryPath()), before);
        }
    }
}

// One environment variable to set for a run, and the desktop entry expected in the session
// afterwards.
struct TerminalRow {
    const char *variable;
    const char *value;
    std::optional<QString> app; // none: the one recorded before stays
};

TEST_F(SkillScriptTest, TheSessionRemembersTheTerminalTheToolRunsIn)
{
    // The tests may themselves run inside one of these terminals, and the script would inherit its
    // mark. All of them are cleared first, so that a row's own variable is the only one set.
    const char *const marks[] = {"GNOME_TERMINAL_SCREEN", "KONSOLE_VERSION", "KITTY_WINDOW_ID",
                                 "ALACRITTY_WINDOW_ID",   "WEZTERM_EXECUTABLE", "GHOSTTY_RESOURCES_DIR",
                                 "TILIX_ID",              "TERMINATOR_UUID", "TERM_PROGRAM"};
    // The last two rows expect no match: "tmux" is not a known terminal, and a variable that is
    // set but empty does not count as a mark.
    const std::vector<TerminalRow> rows = {
        {"GNOME_TERMINAL_SCREEN", "/org/gnome/Terminal/screen/1", "org.gnome.Terminal.desktop"},
        {"KONSOLE_VERSION", "230805", "org.kde.konsole.desktop"},
        {"KITTY_WINDOW_ID", "1", "kitty.desktop"},
        {"ALACRITTY_WINDOW_ID", "94", "Alacritty.desktop"},
        {"WEZTERM_EXECUTABLE", "/usr/bin/wezterm-gui", "org.wezfurlong.wezterm.desktop"},
        {"GHOSTTY_RESOURCES_DIR", "/usr/share/ghostty", "com.mitchellh.ghostty.desktop"},
        {"TILIX_ID", "b6a5", "com.gexperts.Tilix.desktop"},
        {"TERMINATOR_UUID", "urn:uuid:1", "terminator.desktop"},
        {"TERM_PROGRAM", "WezTerm", "org.wezfurlong.wezterm.desktop"},
        {"TERM_PROGRAM", "ghostty", "com.mitchellh.ghostty.desktop"},
        // A multiplexer or an editor's panel is no terminal Imlet can open.
        {"TERM_PROGRAM", "tmux", std::nullopt},
        {"KITTY_WINDOW_ID", "", std::nullopt},
    };
    // Holds only the marks that were set, so that the loop at the end brings those back and leaves
    // the others unset.
    QHash<QString, QByteArray> saved;
    for (const char *mark : marks) {
        if (qEnvironmentVariableIsSet(mark))
            saved.insert(mark, qgetenv(mark));
        qunsetenv(mark);
    }
    const QString folder = path("work/tally");
    QDir().mkpath(folder);
    for (const TerminalRow &row : rows) {
        SCOPED_TRACE(std::string(row.variable) + "=" + row.value);
        ProjectRecord r(QUuid::createUuid(), "Tally", "", "Other", folder, LaunchAction::none(), std::nullopt,
                        std::nullopt, false, "2025-03-14T09:26:53.589Z", "2025-03-14T09:26:53.589Z");
        // An earlier entry with the same session id, so the run updates it and does not append.
        // Its terminal is one that no row sets, which shows whether the old value was kept or
        // replaced.
        SessionEntry before;
        before.id = "S1";
        before.provider = "claude";
        before.sessionID = kSession;
        before.app = "xfce4-terminal.desktop";
        before.addedAt = "2025-03-14T09:26:53.589Z";
        before.updatedAt = "2025-03-14T09:26:53.589Z";
        r.sessions = QList<SessionEntry>{before};
        writeRegistry({r});

        qputenv(row.variable, row.value);
        const Outcome outcome = record(folder, "A step");
        // Unset before the first ASSERT, so that a failing row does not leave its mark in the
        // environment.
        qunsetenv(row.variable);

        ASSERT_EQ(outcome.status, 0) << outcome.errors.toStdString();
        const ProjectRecord written = decodedRegistry().projects.first();
        ASSERT_EQ(written.sessions->size(), 1);
        // With "tmux" the row has no app and the entry must still say xfce4-terminal.desktop; with
        // a KONSOLE_VERSION it must say org.kde.konsole.desktop.
        EXPECT_EQ(written.sessions->first().app, row.app.value_or("xfce4-terminal.desktop"));
    }
    for (auto it = saved.cbegin(); it != saved.cend(); ++it)
        qputenv(it.key().toUtf8().constData(), it.value());
}

// Nine writers change one file at about the same time. If any of them read the list, and wrote it
// back after another had written in between, that other's record would be gone and the count would
// fall below nine.
TEST_F(SkillScriptTest, EightToolsAtOnceAndTheAppBetweenThemLoseNothing)
{
    writeRegistry({});
    auto store = startedStore(registryPath());
    std::vector<QProcess *> running;
    QStringList folders;
    // The folders are made in a loop of their own, so that the starts after it follow one another
    // closely and the runs overlap as much as they can.
    for (int i = 0; i < 8; ++i) {
        const QString folder = path("work/project-" + QString::number(i));
        QDir().mkpath(folder);
        folders.append(folder);
    }
    for (const QString &folder : folders)
        running.push_back(start({"--provider", "codex", "--folder", folder, "--session-id",
                                 "codex-" + QFileInfo(folder).fileName(), "--summary", "Built it", "--yes"}));
    // The app changes the registry while the scripts do.
    ProjectRecord own(QUuid::createUuid(), "Own", "", "Other", path("work/own"), LaunchAction::none(), std::nullopt,
                      std::nullopt, false, "2025-03-14T09:26:53.589Z", "2025-03-14T09:26:53.589Z");
    // The store has seen an empty registry, while the scripts may have written already. Its save
    // has to add to what is on disk and not put its older list in place of it.
    EXPECT_TRUE(store->save([&](QList<ProjectRecord> &records) { records.append(own); }))
        << store->errorMessage().toStdString();
    // All eight must have ended before the file is read, or the count would depend on timing.
    for (QProcess *process : running) {
        const Outcome outcome = finish(process);
        EXPECT_EQ(outcome.status, 0) << outcome.errors.toStdString();
    }

    const ProjectRegistry written = decodedRegistry();
    // Eight from the scripts, project-0 to project-7, and the app's own.
    EXPECT_EQ(written.projects.size(), 9);
    for (const QString &folder : folders) {
        const ProjectRecord *r = recordAt(written.projects, folder);
        ASSERT_NE(r, nullptr) << folder.toStdString();
        EXPECT_EQ(r->sessions->first().sessionID, "codex-" + QFileInfo(folder).fileName());
        EXPECT_EQ(r->source, "Codex");
        // No start script in the folder: added without a start command.
        EXPECT_EQ(r->launch, LaunchAction::none());
    }
    EXPECT_NE(recordAt(written.projects, own.projectPath), nullptr);
    // The file is complete by now, but the store learns of the scripts' writes on its own, so its
    // list is waited for.
    EXPECT_TRUE(waitUntil([&] { return store->projects().size() == 9; }));
}

// The lock file is the app's own, taken through the app's own class, so this shows that the Python
// side honours the same kind of lock.
TEST_F(SkillScriptTest, TheScriptWaitsForTheLockTheAppHolds)
{
    writeRegistry({});
    const QString folder = path("work/tally");
    QDir().mkpath(folder);
    // The five seconds limit how long the test tries to get the lock, not how long it holds it.
    FileLock lock = FileLock::acquire(RegistryFile::lockFilePath(registryPath()), std::chrono::seconds(5));
    ASSERT_TRUE(lock);
    const QByteArray before = readFile(registryPath());
    QProcess *process = start({"--provider", "claude", "--folder", folder, "--session-id", kSession, "--summary",
                               "Waited", "--yes"});
    // Without this a script that failed to start would also be "not finished" below, or look as if
    // it had waited.
    ASSERT_TRUE(process->waitForStarted());
    // While the app holds the lock the script writes nothing.
    EXPECT_FALSE(process->waitForFinished(1500));
    EXPECT_EQ(readFile(registryPath()), before);
    // From here on the waiting script has to go on by itself and exit with 0, not give up because
    // the lock was taken when it came.
    lock.release();
    EXPECT_EQ(finish(process).status, 0);
    EXPECT_EQ(decodedRegistry().projects.size(), 1);
}

// A way to spoil the registry. arrange runs inside the loop, after the file of the row before has
// been removed.
struct UnreadableRow {
    const char *what;
    std::function<void()> arrange;
};

TEST_F(SkillScriptTest, ARegistryTheAppCannotReadIsNeverWritten)
{
    // The rows go from text that is no JSON to JSON the app cannot accept. 1e400 lies above the
    // largest double, about 1.8e308, so a reader that uses doubles could not write the same number
    // back.
    const std::vector<UnreadableRow> rows = {
        {"not JSON", [this] { writeFile(".local/share/Imlet/projects.json", "{\"projects\": [,]}"); }},
        {"an empty file", [this] { writeFile(".local/share/Imlet/projects.json", ""); }},
        {"a launch kind the app does not know",
         [this] {
             writeFile(".local/share/Imlet/projects.json",
                         R"({"version": 1, "projects": [{"id": "3B2F6C1E-8D4A-4C1B-9E7F-2A5D8C3B1F60",
                         "name": "A", "summary": "", "source": "", "projectPath": "/a",
                         "launch": {"kind": "script", "target": ""}, "createdAt": "x", "updatedAt": "x"}]})");
         }},
        {"a version that is text",
         [this] {
             writeFile(".local/share/Imlet/projects.json", R"({"version": "1", "projects": []})");
         }},
        {"a number too large to write back",
         [this] {
             writeFile(".local/share/Imlet/projects.json", R"({"version": 1, "projects": [], "big": 1e400})");
         }},
        {"a FIFO in the registry's place",
         [this] {
             QDir().mkpath(QFileInfo(registryPath()).path());
             ASSERT_EQ(::mkfifo(QFile::encodeName(registryPath()).constData(), 0600), 0);
         }},
    };
    const QString folder = path("work/tally");
    QDir().mkpath(folder);
    for (const UnreadableRow &row : rows) {
        SCOPED_TRACE(row.what);
        QFile::remove(registryPath());
        row.arrange();
        // Told from the file on disk and not from the row: isFile is false for a FIFO and true for
        // what the other rows write.
        const bool isFifo = QFileInfo(registryPath()).isFile() == false;
        // Reading a FIFO that has no writer could block the test, so its content is left out and
        // only its kind is checked afterwards.
        const QByteArray before = isFifo ? QByteArray() : readFile(registryPath());

        const Outcome outcome = record(folder, "A step");
        // "--yes" was given and the arguments are fine, so status 1 speaks of the registry alone,
        // and the message must name the file.
        EXPECT_EQ(outcome.status, 1);
        EXPECT_TRUE(outcome.errors.contains("projects.json")) << outcome.errors.toStdString();
        // A script that wrote a new file and renamed it over the path would have turned the FIFO
        // into a regular file.
        if (isFifo)
            EXPECT_FALSE(QFileInfo(registryPath()).isFile());
        else
            EXPECT_EQ(readFile(registryPath()), before);
    }
}

// The environment for one run and the file that must appear. A dataHome of none stands for the
// sandbox's own data folder, an empty one for a variable that is unset, and other text for a
// folder below the home.
struct LocationRow {
    const char *what;
    std::optional<QString> imlet;      // IMLET_REGISTRY; relative to the home
    std::optional<QString> tillerbook; // TILLERBOOK_REGISTRY
    std::optional<QString> dataHome;   // XDG_DATA_HOME
    QString expected;                  // relative to the home
};

TEST_F(SkillScriptTest, TheRegistryIsFoundWhereTheAppLooks)
{
    // The first row sets both registry variables to different files, so it also shows which of the
    // two wins.
    const std::vector<LocationRow> rows = {
        {"IMLET_REGISTRY first", "~/a/projects.json", "~/b/projects.json", std::nullopt, "a/projects.json"},
        {"an empty IMLET_REGISTRY is unset", "", "~/b/projects.json", std::nullopt, "b/projects.json"},
        {"then the data folder", std::nullopt, std::nullopt, "data", "data/Imlet/projects.json"},
        {"without XDG_DATA_HOME the usual one", std::nullopt, std::nullopt, "",
         ".local/share/Imlet/projects.json"},
    };
    const QString folder = path("work/tally");
    QDir().mkpath(folder);
    for (const LocationRow &row : rows) {
        SCOPED_TRACE(row.what);
        // Tells a variable that is unset from one that is set to nothing; the row with the empty
        // IMLET_REGISTRY needs the second.
        const auto set = [](const char *name, const std::optional<QString> &value) {
            if (value)
                qputenv(name, value->toUtf8());
            else
                qunsetenv(name);
        };
        set("IMLET_REGISTRY", row.imlet);
        set("TILLERBOOK_REGISTRY", row.tillerbook);
        set("XDG_DATA_HOME", !row.dataHome             ? std::optional<QString>(path(".local/share"))
                             : row.dataHome->isEmpty() ? std::optional<QString>()
                                                       : std::optional<QString>(path(*row.dataHome)));
        const Outcome outcome = record(folder, "A step");
        EXPECT_EQ(outcome.status, 0) << outcome.errors.toStdString();
        EXPECT_TRUE(QFileInfo(path(row.expected)).isFile()) << row.expected.toStdString();
        // The sandbox is shared by all rows, so the file is removed to keep a later run from
        // finding a registry that an earlier one made.
        QFile::remove(path(row.expected));
    }
}

TEST_F(SkillScriptTest, ARegistryThatIsALinkStaysOne)
{
    const QString elsewhere = path("sync/projects.json");
    QDir().mkpath(QFileInfo(elsewhere).path());
    QDir().mkpath(QFileInfo(registryPath()).path());
    // The link is made before its target exists, which a symbolic link allows; the target is
    // written next, under its own path.
    ASSERT_TRUE(QFile::link(elsewhere, registryPath()));
    {
        QFile file(elsewhere);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(RegistryCodec::encode(ProjectRegistry::empty()));
    }
    const QString folder = path("work/tally");
    QDir().mkpath(folder);
    ASSERT_EQ(record(folder, "A step").status, 0);
    // Renaming a finished temporary file over the registry path would replace the link by a plain
    // file and leave the synced copy behind. The write has to go to the link's target, which the
    // line after this one confirms.
    EXPECT_TRUE(QFileInfo(registryPath()).isSymLink());
    EXPECT_EQ(RegistryCodec::decode(readFile(elsewhere)).registry->projects.size(), 1);
}

// A complete command line, passed to run as it is, since record would fix the provider and could
// not express the unknown one.
struct ArgumentRow {
    const char *what;
    QStringList arguments;
};

TEST_F(SkillScriptTest, ArgumentsAnImletCouldNotUseWriteNothing)
{
    const QString folder = path("work/tally");
    QDir().mkpath(folder);
    // Each row spoils one argument and keeps the others usable, so a refusal has one cause. The
    // summary of two spaces shows that blank text counts as empty.
    const std::vector<ArgumentRow> rows = {
        {"a Claude session id that is no UUID",
         {"--provider", "claude", "--folder", folder, "--session-id", "x; rm -rf ~", "--summary", "s", "--yes"}},
        {"a Codex session id with a space",
         {"--provider", "codex", "--folder", folder, "--session-id", "a b", "--summary", "s", "--yes"}},
        {"an empty summary",
         {"--provider", "claude", "--folder", folder, "--session-id", kSession, "--summary", "  ", "--yes"}},
        {"a folder that does not exist",
         {"--provider", "claude", "--folder", path("nowhere"), "--session-id", kSession, "--summary", "s", "--yes"}},
        {"an unknown provider",
         {"--provider", "cursor", "--folder", folder, "--session-id", kSession, "--summary", "s", "--yes"}},
    };
    for (const ArgumentRow &row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(run(row.arguments).status, 2);
        // No registry exists when the test begins, so even an empty one would show that the script
        // had touched the disk before it checked its arguments.
        EXPECT_FALSE(QFileInfo::exists(registryPath()));
    }
}

} // namespace
