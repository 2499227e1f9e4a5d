/*
 * Measures how far a project has moved on since a recorded session, and shows the changes in a
 * terminal. A real repository with two commits supplies the answers, while fake programs take the
 * place of the terminal and git, so their output and calls land in files the tests can read. The
 * session's own folder does not exist, so the project folder has to serve instead. Tests adjust
 * the record first and then start the store, which reads it from the registry.
 */
#include "RegistryStore.h"

#include "Defaults.h"
#include "Timestamp.h"
#include "support/FakeApps.h"
#include "support/GitRepo.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>

namespace {

// An imlet whose project folder is a real repository with the commits
// "first" and "second", and one session recorded at "first" in a folder
// that has gone since.
class RegistryStoreSessionChangesTest : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        // Defaults are shared and may hold a terminal chosen elsewhere; with the key removed the
        // store has no choice to go by.
        Defaults::shared().remove(ExternalApps::terminalKey);
        repository = std::make_unique<GitRepo>(path("project"));
        first = repository->commit("first");
        second = repository->commit("second");
        record = ProjectRecord(QUuid::createUuid(), "Notes", "", "Claude Code", path("project"),
                               LaunchAction{LaunchKind::none, ""}, std::nullopt, std::nullopt, false, timestampNow(),
                               timestampNow());
        record.sessions = QList<SessionEntry>{sessionAt(first)};
    }

    void TearDown() override
    {
        // The store is a member and would otherwise outlive the sandbox's tear-down, with its
        // files gone beneath it.
        store.reset();
        Sandbox::TearDown();
    }

    // Nothing creates the folder named in cwd, which is what forces the project folder to be used.
    // The commit may be missing or be any text at all; it is not checked here.
    SessionEntry sessionAt(const std::optional<QString> &commit)
    {
        SessionEntry session;
        session.id = "0b1c1a9e-2d7f-4a57-9c1e-3f0c8e5b7a21";
        session.provider = "claude";
        session.sessionID = session.id;
        session.cwd = path("gone");
        session.addedAt = session.updatedAt = timestampNow();
        session.summary = "Wrote the notes";
        session.commit = commit;
        return session;
    }

    // Writes the record as it is at this moment, so changes to it belong before the call. The
    // reference is good until TearDown.
    RegistryStore &started()
    {
        writeRegistry({record});
        store = startedStore(registryPath());
        return *store;
    }

    std::optional<CommitDistance> distance(const SessionEntry &session)
    {
        // A missing distance is a valid answer, so a separate flag tells "answered with nothing"
        // from "not answered yet". The context object lives as long as the locals that the
        // callback writes to.
        bool came = false;
        std::optional<CommitDistance> answer;
        QObject context;
        store->commitDistance(session, record, &context, [&](std::optional<CommitDistance> told) {
            came = true;
            answer = told;
        });
        EXPECT_TRUE(waitUntil([&] { return came; }, std::chrono::seconds(30)));
        return answer;
    }

    // Two terminals that run scripts and none chosen: a session action would
    // ask. The default one runs what it is handed, as a terminal would,
    // with its output into `out`.
    void installTerminals(FakeApps &apps, const QString &out)
    {
        // The shift drops the terminal's first argument, and what remains is run as the command.
        // Output goes to a ".part" file that is renamed at the end, so once `out` exists it is
        // complete. GIT_PAGER is cat so that git does not wait in a pager.
        apps.addProgram("x-terminal-emulator",
                        "#!/bin/sh\nshift\nPATH=/usr/bin:/bin\nexport GIT_PAGER=cat\n\"$@\" </dev/null > '"
                            + out.toUtf8() + ".part' 2>&1\nmv '" + out.toUtf8() + ".part' '" + out.toUtf8() + "'\n");
        apps.addProgram("kgx");
        apps.addProgram("git", "#!/bin/sh\nexec /usr/bin/git \"$@\"\n");
    }

    std::unique_ptr<GitRepo> repository;
    QString first, second;
    ProjectRecord record;
    std::unique_ptr<RegistryStore> store;
};

TEST_F(RegistryStoreSessionChangesTest, MeasuresInTheProjectFolderWhenTheSessionsFolderIsGone)
{
    started();
    // One commit, "second", follows "first", so the distance is 1. From "second" itself nothing
    // follows, and a session without a commit has no distance.
    EXPECT_EQ(distance(record.sessions->first()), CommitDistance::commitsSince(1));
    EXPECT_EQ(distance(sessionAt(second)), CommitDistance::upToDate());
    EXPECT_EQ(distance(sessionAt(std::nullopt)), std::nullopt);
}

TEST_F(RegistryStoreSessionChangesTest, ShowsChangesInTheDefaultTerminalWithoutAsking)
{
    FakeApps apps(path("apps"));
    const QString out = path("terminal-output");
    installTerminals(apps, out);
    RegistryStore &s = started();

    // With true the changes are those made since the session's commit, with false those of the
    // commit itself.
    s.showChanges(record.sessions->first(), record, true);
    EXPECT_EQ(s.errorMessage(), "");
    EXPECT_FALSE(s.terminalQuestion().has_value());
    const QString script = s.terminalScriptsFolder() + "/Changes " + first + ".command";
    EXPECT_TRUE(QFile::exists(script));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(out); }));
    const QString shown = QString::fromUtf8(readFile(out));
    // Since the session's commit, in the project folder.
    EXPECT_TRUE(shown.contains("second.txt")) << shown.toStdString();
    // The file first.txt came with the session's own commit, so it does not belong to what changed
    // since.
    EXPECT_FALSE(shown.contains("first.txt")) << shown.toStdString();
    EXPECT_FALSE(shown.contains("folder not found")) << shown.toStdString();
}

// The recorded commit is text that git would read as an option: --output makes it write to the
// named file. Such a value must be dropped quietly, before a script is written or git is started.
TEST_F(RegistryStoreSessionChangesTest, AStoredOptionNeverReachesGitOrAScript)
{
    FakeApps apps(path("apps"));
    const QString out = path("terminal-output");
    installTerminals(apps, out);
    const QString calls = path("git-calls");
    // This git notes its arguments before handing them on, so a missing log means that it was not
    // called once.
    apps.addProgram("git", "#!/bin/sh\necho \"$*\" >> '" + calls.toUtf8() + "'\nexec /usr/bin/git \"$@\"\n");
    const QString planted = path("pwn");
    const SessionEntry odd = sessionAt("--output=" + planted);
    record.sessions = QList<SessionEntry>{odd};
    RegistryStore &s = started();

    // Both kinds of change are asked for, as each one puts the commit into a command.
    for (const bool sinceThen : {true, false})
        s.showChanges(odd, record, sinceThen);
    EXPECT_EQ(distance(odd), std::nullopt);
    EXPECT_EQ(s.errorMessage(), "");
    EXPECT_FALSE(QFile::exists(s.terminalScriptsFolder()));
    EXPECT_FALSE(QFile::exists(calls));
    EXPECT_FALSE(QFile::exists(out));
    EXPECT_FALSE(QFile::exists(planted));
}

TEST_F(RegistryStoreSessionChangesTest, AScriptFolderThatIsNotPrivateIsReported)
{
    FakeApps apps(path("apps"));
    const QString out = path("terminal-output");
    installTerminals(apps, out);
    RegistryStore &s = started();
    const QString elsewhere = path("elsewhere");
    QDir().mkpath(elsewhere);
    // The link must be in place before the first script is written. It leads to an ordinary
    // folder, and the store must refuse it rather than write through it.
    ASSERT_TRUE(QFile::link(elsewhere, s.terminalScriptsFolder()));

    s.showChanges(record.sessions->first(), record, false);
    EXPECT_TRUE(s.errorMessage().startsWith("Imlet couldn't open Terminal. ")) << s.errorMessage().toStdString();
    // An empty folder shows that no script went through the link, and the missing output that no
    // terminal was started.
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
    EXPECT_FALSE(QFile::exists(out));
}

}
