/*
 * Checks which git command shows the changes of a session, and that the script built around that
 * command behaves in a real repository. The first tests compare strings only: records are built
 * from short specs, and the command picked depends on the commits of older sessions and on whether
 * work was left uncommitted. The fixture then writes such commands through SessionActions, runs
 * the scripts and reads their output and exit status. Those tests cover a normal run, a missing
 * folder, a failing git and the upkeep of the scripts folder.
 */
#include "SessionChanges.h"

#include "SessionActions.h"

#include "support/GitRepo.h"
#include "support/Sandbox.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

#include <utime.h>

namespace {

// The few session fields that decide the comparison; recordWith fills in the rest.
struct Spec {
    QString id;
    QString provider;
    std::optional<QString> commit;
    // Unset means that nothing was recorded about the work tree, which is distinct from false. The
    // default lets rows leave it out.
    std::optional<bool> dirty = std::nullopt;
};

// A record whose sessions are `specs`, newest first.
ProjectRecord recordWith(const QList<Spec> &specs)
{
    ProjectRecord record;
    record.id = QUuid::createUuid();
    record.name = "Notes";
    record.projectPath = "/nowhere/notes";
    QList<SessionEntry> sessions;
    // Counts down so that list order is also age order: the first spec gets 10:59, the second
    // 10:58. Padding to two digits keeps the timestamps well formed below minute 10, and the
    // scheme holds for at most 60 specs.
    int minute = 59;
    for (const Spec &spec : specs) {
        SessionEntry session;
        session.id = spec.id;
        session.provider = spec.provider;
        session.sessionID = spec.id;
        session.commit = spec.commit;
        session.dirty = spec.dirty;
        session.addedAt = session.updatedAt = QString("2026-03-01T10:%1:00.000Z").arg(minute--, 2, 10, QChar('0'));
        sessions << session;
    }
    record.sessions = sessions;
    return record;
}

SessionEntry sessionOf(const ProjectRecord &record, const QString &id)
{
    // Relies on the record having its session list set, as recordWith does even for an empty one.
    for (const SessionEntry &session : *record.sessions) {
        if (session.id == id)
            return session;
    }
    // ASSERT macros need a void function, so the failure is recorded here and an empty entry
    // handed back; the caller carries on with it.
    ADD_FAILURE() << "no session " << id.toStdString();
    return {};
}

TEST(SessionChangesCommandLine, PicksTheComparisonForEachCase)
{
    const QString web = SessionEntry::claudeWebProvider;
    struct Row {
        const char *name;
        QList<Spec> sessions;
        QString session;
        bool sinceThen;
        std::optional<QString> expected;
    };
    // Seen from "latest", the search for a base passes over "web" for being a web chat and "same"
    // for having the same commit, and ends at aaa1111.
    const QList<Spec> history{
        {"latest", "claude", "ccc3333", false},
        {"web", web, "bbb2222", std::nullopt},
        {"same", "codex", "ccc3333", true},
        {"older", "claude", "aaa1111", std::nullopt},
    };
    QList<Spec> dirtyHistory = history;
    // Only the newest session is changed, since uncommitted work counts just for the latest one;
    // "same" is already dirty in the plain history and still gets a comparison of two commits.
    dirtyHistory[0].dirty = true;
    // The commits follow --end-of-options, so git takes them as revisions even if they begin with
    // a hyphen. Values that are not plain commits, such as "--output=/tmp/x" or "aaa1111..HEAD",
    // are still dropped: as the session's own commit they leave no command, as an older one they
    // are passed over.
    const Row rows[] = {
        {"since then runs up to the work tree", history, "latest", true,
         "git diff --stat --patch --end-of-options 'ccc3333'"},
        {"this session against the next older other commit, web chats passed over", history, "latest", false,
         "git diff --stat --patch --end-of-options 'aaa1111' 'ccc3333'"},
        {"latest session left changes: its base against the work tree", dirtyHistory, "latest", false,
         "git diff --stat --patch --end-of-options 'aaa1111'"},
        {"uncommitted changes of an earlier session do not count", history, "same", false,
         "git diff --stat --patch --end-of-options 'aaa1111' 'ccc3333'"},
        {"the oldest session shows its commit", history, "older", false,
         "git show --stat --patch --end-of-options 'aaa1111'"},
        {"the only session, left dirty, shows its commit and the work tree",
         {{"only", "claude", "aaa1111", true}}, "only", false,
         "git show --stat --patch --end-of-options 'aaa1111'; git diff --stat --patch"},
        {"an older commit that is no commit is passed over",
         {{"latest", "claude", "ccc3333", false}, {"odd", "claude", "--output=/tmp/x", false}}, "latest", false,
         "git show --stat --patch --end-of-options 'ccc3333'"},
        {"a session without a commit shows nothing", {{"bare", "claude", std::nullopt, true}}, "bare", true,
         std::nullopt},
        {"an option for a commit shows nothing", {{"odd", "claude", "--output=/tmp/x", false}}, "odd", true,
         std::nullopt},
        {"a range for a commit shows nothing", {{"odd", "claude", "aaa1111..HEAD", false}}, "odd", false,
         std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const ProjectRecord record = recordWith(row.sessions);
        EXPECT_EQ(SessionChanges::commandLine(sessionOf(record, row.session), record, row.sinceThen), row.expected);
    }
}

TEST(SessionChangesPreviousCommit, IsTheRecordsOwnOlderSession)
{
    const ProjectRecord record = recordWith({{"a", "claude", "ccc3333"}, {"b", "claude", "aaa1111"}});
    // Keeps the commit and times of "a" and changes only the id, which shows that the session's
    // place in the record is found by id.
    SessionEntry stranger = sessionOf(record, "a");
    stranger.id = "not-here";
    EXPECT_EQ(SessionChanges::previousCommit(stranger, record), std::nullopt);
    EXPECT_EQ(SessionChanges::previousCommit(sessionOf(record, "a"), record), "aaa1111");
    // The oldest session has nothing before it, so there is no commit to compare with.
    EXPECT_EQ(SessionChanges::previousCommit(sessionOf(record, "b"), record), std::nullopt);
    // A session without a commit of its own compares with any older one.
    const ProjectRecord bare = recordWith({{"a", "claude", std::nullopt}, {"b", "claude", "aaa1111"}});
    EXPECT_EQ(SessionChanges::previousCommit(sessionOf(bare, "a"), bare), "aaa1111");
}

// The script as a terminal would run it, in a real repository, with output
// read back instead of paged.
class SessionChangesScript : public Sandbox
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the lines below already use the sandbox's folders.
        Sandbox::SetUp();
        // The folder name holds spaces, quotes and a command substitution, so a cd line with
        // faulty quoting would fail or leave a "pwned" file behind.
        repository = std::make_unique<GitRepo>(path("my 'repo' $(touch pwned)"));
        repo = repository->folder();
        c1 = repository->commit("first");
        c2 = repository->commit("second");
        // writeFile takes a path inside the home folder, hence the step from the absolute
        // repository path to a relative one.
        writeFile(QDir(home()).relativeFilePath(repo) + "/third.txt", "not yet committed\n");
        // Staged but not committed: git diff passes over untracked files, so without this step the
        // third file would not show up in the comparison with the work tree.
        repository->git({"add", "third.txt"});
        scripts = path("Imlet/Terminal Scripts");
    }

    // The status starts at -1, so a result that was not filled in cannot pass for success.
    struct Ran {
        int status = -1;
        QString output;
    };
    Ran run(const QString &script)
    {
        QProcess bash;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Without this git could hand its output to an interactive pager.
        environment.insert("GIT_PAGER", "cat");
        bash.setProcessEnvironment(environment);
        // Git's errors and the script's own messages may go to different channels; merging them
        // lets a test search one text.
        bash.setProcessChannelMode(QProcess::MergedChannels);
        // An empty input ends the wait that follows a failed command, which would otherwise last
        // until the timeout.
        bash.setStandardInputFile(QProcess::nullDevice());
        // Started directly and not through bash, so the execute bits and the script's first line
        // are put to the test as well.
        bash.start(script, {});
        EXPECT_TRUE(bash.waitForFinished(30000));
        return {bash.exitCode(), QString::fromUtf8(bash.readAll())};
    }

    // The script the store writes to show changes: into `folder`, then
    // `line`, in the scripts folder.
    SessionActions::Written script(const QString &name, const QString &folder, const QString &line,
                                   const std::optional<QString> &searchPath = std::nullopt)
    {
        // The cd line has to come first, since the git command works on whatever folder is
        // current.
        return SessionActions::writeScript(scripts, name,
                                           {SessionActions::cdLine(folder), SessionActions::commandLine(line)},
                                           searchPath, QDateTime::currentDateTimeUtc());
    }

    std::unique_ptr<GitRepo> repository;
    QString repo, c1, c2, scripts;
};

TEST_F(SessionChangesScript, ShowsTheSessionsChangesInItsFolder)
{
    // The latest session is dirty and has an older one with another commit, so the command
    // compares c1 with the work tree instead of naming two commits.
    const ProjectRecord record = recordWith({{"latest", "claude", c2, true}, {"older", "claude", c1}});
    SessionEntry session = sessionOf(record, "latest");
    session.cwd = repo;
    // Dereferenced unchecked: both commits come from the real repository, so a command is expected
    // to exist.
    const QString line = *SessionChanges::commandLine(session, record, false);
    const SessionActions::Written written = script(SessionChanges::scriptName(c2), repo, line);
    ASSERT_TRUE(written) << written.error.toStdString();
    EXPECT_EQ(written.path, scripts + "/Changes " + c2 + ".command");
    EXPECT_EQ(modeOf(written.path) & 07777, 0755u);
    EXPECT_EQ(modeOf(scripts) & 07777, 0700u);

    const QStringList lines = QString::fromUtf8(readFile(written.path)).split('\n');
    EXPECT_EQ(lines.first(), "#!/bin/bash -l");
    // Compares whole lines, so the git command has to stand in the script exactly as commandLine
    // wraps it.
    EXPECT_TRUE(lines.contains(SessionActions::commandLine(line)));

    const Ran ran = run(written.path);
    EXPECT_EQ(ran.status, 0) << ran.output.toStdString();
    // From the older session's commit up to the work tree: the second
    // commit and the staged third file, not the first.
    EXPECT_TRUE(ran.output.contains("second.txt")) << ran.output.toStdString();
    EXPECT_TRUE(ran.output.contains("third.txt")) << ran.output.toStdString();
    EXPECT_FALSE(ran.output.contains("first.txt")) << ran.output.toStdString();
    // The substitution in the folder name could run inside the repository or in the home folder,
    // so both are checked.
    EXPECT_FALSE(QFile::exists(repo + "/pwned"));
    EXPECT_FALSE(QFile::exists(home() + "/pwned"));
}

TEST_F(SessionChangesScript, StopsWhenTheFolderIsGone)
{
    const QString calls = path("git-calls");
    writeFile("bin/git", "#!/bin/bash\necho \"$*\" >> '" + calls.toUtf8() + "'\n", 0755);
    // Never created, which makes the cd fail; the odd name also has to come back unexpanded in the
    // error message.
    const QString gone = path("gone $(touch pwned)");
    const SessionActions::Written written =
        script("Changes aaa1111", gone, "git diff --stat --patch --end-of-options 'aaa1111'", path("bin"));
    ASSERT_TRUE(written);
    const Ran ran = run(written.path);
    EXPECT_EQ(ran.status, 1);
    EXPECT_TRUE(ran.output.contains("Imlet: folder not found: " + gone)) << ran.output.toStdString();
    // Going on after a failed cd would run git in whatever folder the script was started from.
    EXPECT_FALSE(QFile::exists(calls)) << "git ran elsewhere";
    EXPECT_FALSE(QFile::exists(home() + "/pwned"));
}

TEST_F(SessionChangesScript, AFailedGitKeepsItsMessageOnScreen)
{
    // "dead" followed by 36 zeros has the length of a full commit hash but names no commit in this
    // repository, so git itself fails with its fatal status 128.
    const QString missing = QString(40, QChar('0')).replace(0, 4, "dead");
    const SessionActions::Written written =
        script("Changes " + missing, repo, "git diff --stat --patch --end-of-options '" + missing + "'");
    ASSERT_TRUE(written);
    const Ran ran = run(written.path);
    // The script passes on git's status in a line of its own, which stays readable after the
    // command has ended.
    EXPECT_TRUE(ran.output.contains("Imlet: exited with status 128")) << ran.output.toStdString();
}

TEST_F(SessionChangesScript, ScriptFolderKeepsADayAndRefusesALink)
{
    QDir().mkpath(scripts);
    const QString old = writeFile("Imlet/Terminal Scripts/Resume 1234abcd.command", "old\n");
    const QString recent = writeFile("Imlet/Terminal Scripts/Message 1234abcd.md", "recent\n");
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Sets access and modification time alike, in whole seconds. The explicit `when` keeps the
    // ages tied to the `now` that writeScript receives.
    const auto age = [](const QString &file, const QDateTime &when) {
        const utimbuf times{when.toSecsSinceEpoch(), when.toSecsSinceEpoch()};
        ASSERT_EQ(::utime(QFile::encodeName(file).constData(), &times), 0);
    };
    // A day is 86400 seconds: the first file is one second past it and has to go, the second is
    // 400 seconds short of it and stays.
    age(old, now.addSecs(-86401));
    age(recent, now.addSecs(-86000));

    const SessionActions::Written written =
        SessionActions::writeScript(scripts, "Changes a/b", {QStringLiteral("true")}, std::nullopt, now);
    ASSERT_TRUE(written);
    // The slash becomes a hyphen, so the script lands in the scripts folder and not in a subfolder
    // "Changes a".
    EXPECT_EQ(QFileInfo(written.path).fileName(), "Changes a-b.command");
    EXPECT_FALSE(QFile::exists(old));
    EXPECT_TRUE(QFile::exists(recent));

    // A folder that is a link to another is another's to change.
    const QString elsewhere = path("elsewhere");
    QDir().mkpath(elsewhere);
    const QString linked = path("Linked/Terminal Scripts");
    QDir().mkpath(path("Linked"));
    // Only the last part of the path is a link; its parent is a real folder.
    ASSERT_TRUE(QFile::link(elsewhere, linked));
    const SessionActions::Written refused = SessionActions::writeScript(
        linked, "Changes aaa1111", {QStringLiteral("true")}, std::nullopt, QDateTime::currentDateTimeUtc());
    EXPECT_FALSE(refused);
    EXPECT_FALSE(refused.error.isEmpty());
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
}

}
