/*
 * Drives the session line in a small host window, over a real git repository and a registry file
 * in the sandbox. A test passes `line` the commit text to store; it writes the registry, starts a
 * store on it and adds the item, and `part` then finds the item's children by name for checks and
 * clicks. What the line should say follows from the repository: one commit comes after the
 * recorded one, so the badge reads 1. The item works on a raw pointer to the store, so tear-down
 * lets the host go first.
 */
#include "RegistryStore.h"
#include "Timestamp.h"
#include "UuidText.h"

#include "support/FakeApps.h"
#include "support/GitRepo.h"
#include "support/ItemHost.h"
#include "support/MessageCatcher.h"
#include "support/RecordingClipboard.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"
#include "support/WaitFor.h"

#include <QFile>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A session recorded at the first of two commits of a real repository, left
// with uncommitted changes.
class SessionChangesLineTest : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        repository = std::make_unique<GitRepo>(path("project"));
        // Keeps the id that `commit` returns, as the tests store it in the session and compare the
        // button, the clipboard and the script with it.
        first = repository->commit("first");
        repository->commit("second");
        record = ProjectRecord(QUuid::createUuid(), "Notes", "", "Claude Code", path("project"),
                               LaunchAction{LaunchKind::none, ""}, std::nullopt, std::nullopt, false, timestampNow(),
                               timestampNow());
        host = std::make_unique<ItemHost>(QSize(420, 120));
    }

    void TearDown() override
    {
        // The messages are checked only after the host and the store are gone, so a warning raised
        // while they are destroyed fails the test too.
        host.reset();
        store.reset();
        EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
        Sandbox::TearDown();
    }

    QQuickItem *line(const QString &commit)
    {
        SessionEntry session;
        session.id = "session-1";
        session.provider = "claude";
        session.addedAt = session.updatedAt = timestampNow();
        session.commit = commit;
        session.dirty = true;
        record.sessions = QList<SessionEntry>{session};
        writeRegistry({record});
        // The session is already in the file when the store starts on it, and the store exists
        // before the item that receives its pointer.
        store = startedStore(registryPath());
        QQuickItem *item = host->add(QStringLiteral("app/SessionChangesLine.qml"),
                                     {{"store", QVariant::fromValue(store.get())},
                                      {"imletID", uuidText(record.id)},
                                      {"sessionID", "session-1"}},
                                     QPointF(16, 16));
        EXPECT_TRUE(item) << host->errors().join('\n').toStdString();
        return item;
    }

    QQuickItem *part(const QString &name) { return itemNamed(host->window().contentItem(), name); }

    // Declared first, so it is built before the other members here and destroyed after them.
    MessageCatcher catcher;
    std::unique_ptr<GitRepo> repository;
    QString first;
    ProjectRecord record;
    std::unique_ptr<RegistryStore> store;
    std::unique_ptr<ItemHost> host;
};

TEST_F(SessionChangesLineTest, ShowsTheDistanceAndCopiesTheCommit)
{
    ASSERT_TRUE(line(first));
    QQuickItem *badge = part("sessionChangesBadgeText");
    ASSERT_TRUE(badge);
    // The badge is waited for, since the count need not be there when the item is; the checks
    // below read their items directly.
    EXPECT_TRUE(waitUntil([&] { return badge->isVisible(); }));
    EXPECT_EQ(badge->property("text").toString(), "1 commit since this session");
    QQuickItem *commit = part("sessionCommitButton");
    ASSERT_TRUE(commit);
    // The button shows the first seven characters, while a click copies the whole id.
    EXPECT_EQ(commit->property("text").toString(), first.left(7));
    EXPECT_TRUE(part("sessionUncommitted")->isVisible());
    EXPECT_TRUE(part("sessionShowChanges")->isVisible());
    host->saveScreenshot("session-changes-line.png");

    RecordingClipboard clipboard;
    clickCentre(host->window(), commit);
    EXPECT_EQ(clipboard.copied, QStringList{first});
    EXPECT_EQ(store->notice(), "Copied");
}

TEST_F(SessionChangesLineTest, ShowChangesOpensTheScriptInATerminal)
{
    FakeApps apps(path("apps"));
    const QString handed = path("handed");
    apps.addProgram("x-terminal-emulator", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + handed.toUtf8() + "'\n");
    ASSERT_TRUE(line(first));
    clickCentre(host->window(), part("sessionShowChanges"));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(handed); }));
    const QString script = store->terminalScriptsFolder() + "/Changes " + first + ".command";
    EXPECT_EQ(QString::fromUtf8(readFile(handed)), "-e\n/bin/bash\n-l\n" + script + "\n");
    // After `--end-of-options` git reads the commit as a revision, even if it begins with a dash.
    EXPECT_TRUE(QString::fromUtf8(readFile(script)).contains("\ngit show --stat --patch --end-of-options '" + first
                                                             + "'; git diff --stat --patch || {"));
}

TEST_F(SessionChangesLineTest, AStoredOptionShowsNothing)
{
    // Git would read this text as an option that names an output file. The session is still marked
    // dirty, so the uncommitted mark stays hidden because of the commit text alone.
    ASSERT_TRUE(line("--output=" + path("pwn")));
    EXPECT_FALSE(part("sessionChangesBadge")->isVisible());
    EXPECT_FALSE(part("sessionShowChanges")->isVisible());
    EXPECT_FALSE(part("sessionCommitButton")->isVisible());
    EXPECT_FALSE(part("sessionUncommitted")->isVisible());
}

}
