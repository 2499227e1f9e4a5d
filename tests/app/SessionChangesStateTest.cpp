/*
 * Checks what is shown about the commit a session was recorded at: its short form, the uncommitted
 * mark and a badge telling how far the project has moved on. The badge texts are tested alone
 * first, then against a real git repository with two commits. There the state follows the session
 * through the registry store and measures the distance in the background, so the tests wait for a
 * measurement before they read the badge.
 */
#include "SessionChangesState.h"

#include "RegistryStore.h"
#include "Timestamp.h"
#include "UuidText.h"
#include "support/GitRepo.h"
#include "support/RecordingClipboard.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"
#include "support/WaitFor.h"

#include <QFile>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(SessionChangesBadge, SaysHowFarTheProjectHasCome)
{
    struct Row {
        const char *name;
        // Two cases give the same empty text: a distance of zero, and no distance at all, as when
        // nothing has been measured.
        std::optional<CommitDistance> distance;
        QString text;
    };
    const Row rows[] = {
        {"one commit", CommitDistance::commitsSince(1), "1 commit since this session"},
        {"several commits", CommitDistance::commitsSince(3), "3 commits since this session"},
        {"up to date: no badge", CommitDistance::upToDate(), ""},
        {"no distance: no badge", std::nullopt, ""},
        {"other branch", CommitDistance::otherBranch(), "Its commit is on another branch than the one checked out"},
        {"gone", CommitDistance::missing(), "Its commit is no longer in this repository's history"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SessionChangesState::badge(row.distance), row.text);
    }
}

// A session of an imlet whose folder is a real repository with the commits
// "first" and "second".
class SessionChangesStateTest : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        repository = std::make_unique<GitRepo>(path("project"));
        first = repository->commit("first");
        second = repository->commit("second");
        record = ProjectRecord(QUuid::createUuid(), "Notes", "", "Claude Code", path("project"),
                               LaunchAction{LaunchKind::none, ""}, std::nullopt, std::nullopt, false, timestampNow(),
                               timestampNow());
    }

    void TearDown() override
    {
        // The state was given a plain pointer to the store, so it has to go first, and both go
        // before the sandbox that holds the registry.
        state.reset();
        store.reset();
        Sandbox::TearDown();
    }

    // Builds the chain from file to state: the session is written to the registry before the store
    // starts, then the state learns its store, imlet and session. Leaving out dirty stands for a
    // session that never recorded it.
    void start(const std::optional<QString> &commit, std::optional<bool> dirty = std::nullopt)
    {
        SessionEntry session;
        session.id = "session-1";
        session.provider = "claude";
        session.sessionID = "0b1c1a9e-2d7f-4a57-9c1e-3f0c8e5b7a21";
        session.addedAt = session.updatedAt = timestampNow();
        session.commit = commit;
        session.dirty = dirty;
        record.sessions = QList<SessionEntry>{session};
        writeRegistry({record});
        store = startedStore(registryPath());
        state = std::make_unique<SessionChangesState>();
        state->setStore(store.get());
        state->setImletId(uuidText(record.id));
        state->setSessionId("session-1");
    }

    // Changes the session's commit as another program would, in the file.
    void recordCommit(const QString &commit)
    {
        ASSERT_TRUE(store->saveChange(record.id, record.name, [&](ProjectRecord &r) {
            (*r.sessions)[0].commit = commit;
        }));
    }

    QString badgeOnceMeasured()
    {
        // A timeout fails the test but still returns the text, so the caller's own comparison is
        // reported too.
        EXPECT_TRUE(waitUntil([&] { return !state->measuring(); }, std::chrono::seconds(30)));
        return state->distanceText();
    }

    std::unique_ptr<GitRepo> repository;
    QString first, second;
    ProjectRecord record;
    std::unique_ptr<RegistryStore> store;
    std::unique_ptr<SessionChangesState> state;
};

TEST_F(SessionChangesStateTest, FollowsTheSessionsCommitInTheRegistry)
{
    start(first, true);
    EXPECT_TRUE(state->hasCommit());
    EXPECT_EQ(state->shortCommit(), first.left(7));
    EXPECT_EQ(state->commitTip(), "Copy commit " + first);
    EXPECT_TRUE(state->showsUncommitted());
    // HEAD is at "second", one commit after the session's.
    EXPECT_EQ(badgeOnceMeasured(), "1 commit since this session");

    struct Step {
        const char *name;
        QString commit;
        QString badge;
    };
    const Step steps[] = {
        {"moved to HEAD: no badge", second, ""},
        {"rewritten away", QString(40, QChar('0')).replace(0, 4, "dead"), "Its commit is no longer in this repository's history"},
        {"back at the first", first, "1 commit since this session"},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        recordCommit(step.commit);
        // Waits for the new commit to arrive before waiting for the measurement. Otherwise
        // measuring() could still be false from the step before, and the old badge would be read.
        EXPECT_TRUE(waitUntil([&] { return state->commit() == step.commit; }));
        EXPECT_EQ(badgeOnceMeasured(), step.badge);
    }
}

TEST_F(SessionChangesStateTest, AStoredOptionIsNoCommit)
{
    const QString planted = path("pwn");
    // Handed to git as it stands, this text would be taken for an option that names an output
    // file. The state has to treat it as no commit at all, so nothing is measured, copied or run,
    // and the planted path is never created.
    start("--output=" + planted, true);
    RecordingClipboard clipboard;
    EXPECT_FALSE(state->hasCommit());
    EXPECT_EQ(state->shortCommit(), "");
    EXPECT_EQ(state->commitTip(), "");
    EXPECT_FALSE(state->showsUncommitted());
    EXPECT_FALSE(state->measuring());
    state->showChanges(true);
    state->copyCommit();
    EXPECT_TRUE(clipboard.copied.isEmpty());
    // Not even the folder for scripts may appear, which shows that showChanges() stopped before
    // writing one.
    EXPECT_FALSE(QFile::exists(store->terminalScriptsFolder()));
    EXPECT_FALSE(QFile::exists(planted));
    EXPECT_EQ(state->distanceText(), "");
}

TEST_F(SessionChangesStateTest, CopiesTheWholeCommit)
{
    start(first);
    RecordingClipboard clipboard;
    state->copyCommit();
    // The full hash goes to the clipboard, not the seven characters shown.
    EXPECT_EQ(clipboard.copied, QStringList{first});
    EXPECT_EQ(store->notice(), "Copied");
    EXPECT_FALSE(state->showsUncommitted()) << "dirty absent";
}

}
