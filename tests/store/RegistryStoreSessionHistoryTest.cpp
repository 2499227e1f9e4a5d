/*
 * Edits the session history of an imlet through the store: sets notes, removes sessions and puts
 * them back. Each test writes a registry, starts a store on it, makes its edits with a copy of the
 * record that may be out of date, and decodes the file afresh to see what was saved. Two orders
 * matter throughout: the one in which sessions are stored and the one, newest first, in which
 * allSessions() shows them. Positions that are returned or passed in count in the shown order.
 */
#include "RegistryCodec.h"
#include "RegistryStore.h"

#include "support/Sandbox.h"
#include "support/StartedStore.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <optional>

// The sessions tab's note, removal and undo, read back from the registry
// file that the skill and the command-line helper write as well.

namespace {

// A fixed time in the past, so an edit that touched a record's updatedAt would show up at once.
const QString kStamp = QStringLiteral("2025-03-14T09:26:53.589Z");

// The one id fills both id fields. Tests also use such an entry as a handle: session("b", kStamp)
// carries another date than the listed b, yet the edit must find b by its id.
SessionEntry session(const QString &id, const QString &updatedAt)
{
    SessionEntry s;
    s.id = id;
    s.provider = QStringLiteral("claude");
    s.sessionID = id;
    s.addedAt = updatedAt;
    s.updatedAt = updatedAt;
    s.summary = QStringLiteral("Session ") + id;
    return s;
}

// No list and an empty list are different cases here, so the sessions are optional. The legacy
// reference is the single session a record can hold beside its list.
ProjectRecord imlet(const QString &name, std::optional<QList<SessionEntry>> sessions,
                    std::optional<SessionReference> legacy = std::nullopt)
{
    ProjectRecord r(QUuid::createUuid(), name, QString(), QStringLiteral("Claude Code"), QStringLiteral("~/") + name,
                    LaunchAction{LaunchKind::none, QString()}, legacy, std::nullopt, false, kStamp, kStamp);
    r.sessions = sessions;
    return r;
}

QStringList idsOf(const QList<SessionEntry> &sessions)
{
    QStringList ids;
    for (const SessionEntry &s : sessions)
        ids << s.id;
    return ids;
}

// Three sessions, newest first as allSessions() orders them: c, b, a.
QList<SessionEntry> threeSessions()
{
    // Stored as a, c, b on purpose, so stored and shown positions differ: b is at 2 in the list
    // but at 1 as shown. Code that mixes up the two fails.
    return {session("a", "2025-03-01T10:00:00.000Z"), session("c", "2025-03-03T10:00:00.000Z"),
            session("b", "2025-03-02T10:00:00.000Z")};
}

class RegistryStoreSessionHistoryTest : public Sandbox
{
protected:
    std::unique_ptr<RegistryStore> started(const QList<ProjectRecord> &records)
    {
        writeRegistry(records);
        return startedStore(registryPath());
    }

    // The record as the file holds it now.
    std::optional<ProjectRecord> inFile(const QUuid &id)
    {
        // Goes past the store to the bytes on disk, so a change that the store holds only in
        // memory is not taken for a saved one. A file that cannot be decoded fails the test and
        // gives no record.
        const auto decoded = RegistryCodec::decode(readFile(registryPath()));
        EXPECT_TRUE(decoded) << decoded.error.toStdString();
        if (decoded) {
            for (const ProjectRecord &r : decoded.registry->projects) {
                if (r.id == id)
                    return r;
            }
        }
        return std::nullopt;
    }

    // Another program rewrites the registry, as the helper or the skill would.
    void otherProgram(const QByteArray &script)
    {
        const QString path = writeFile(QStringLiteral("bin/other-program"), "#!/bin/bash\nset -e\n" + script, 0755);
        QProcess process;
        process.start(path, {registryPath()});
        ASSERT_TRUE(process.waitForFinished(60000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }
};

// Each edit works on a copy the caller holds from before another program
// renamed a neighbouring record; the rename survives every edit.
TEST_F(RegistryStoreSessionHistoryTest, EditsReadBackAndKeepAnotherProgramsChange)
{
    const ProjectRecord site = imlet("site", threeSessions());
    const ProjectRecord other = imlet("bravo", std::nullopt);
    auto store = started({site, other});

    otherProgram("sed -i 's/\"name\": \"bravo\"/\"name\": \"omega\"/' \"$1\"\n");

    // Spaces and line breaks at both ends are cut off before the note is saved.
    store->setNote(QStringLiteral("  Priced the plans \n"), session("b", kStamp), site);
    ASSERT_TRUE(store->errorMessage().isEmpty()) << store->errorMessage().toStdString();
    auto stored = inFile(site.id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(idsOf(stored->allSessions()), QStringList({"c", "b", "a"}));
    EXPECT_EQ(stored->allSessions()[1].note, QStringLiteral("Priced the plans"));
    // Editing a session does not count as changing the imlet, so its own date stays. The edit does
    // select the imlet, as the next check shows.
    EXPECT_EQ(stored->updatedAt, kStamp);
    EXPECT_EQ(store->selectedID(), site.id);

    const auto removedAt = store->removeSession(session("b", kStamp), site);
    // Shown as c, b, a, the session b stands at 1; in the stored order it would have been 2. The
    // assertion also guards the use of the value below.
    ASSERT_EQ(removedAt, 1);
    EXPECT_EQ(idsOf(inFile(site.id)->allSessions()), QStringList({"c", "a"}));

    // The undo puts it back where it was, its note and all.
    SessionEntry removed = threeSessions()[2];
    // threeSessions() builds b without a note, so the note saved above is added by hand to match
    // what was removed.
    removed.note = QStringLiteral("Priced the plans");
    // Putting b at 1 into the remaining c, a gives c, b, a again.
    store->insertSession(removed, *removedAt, site);
    stored = inFile(site.id);
    EXPECT_EQ(idsOf(stored->allSessions()), QStringList({"c", "b", "a"}));
    EXPECT_EQ(stored->allSessions()[1], removed);
    EXPECT_EQ(stored->updatedAt, kStamp);

    // The rename was made before three separate saves, and each of them could have written the old
    // name back.
    EXPECT_EQ(inFile(other.id)->name, QStringLiteral("omega"));
    EXPECT_EQ(store->record(other.id)->name, QStringLiteral("omega"));
}

TEST_F(RegistryStoreSessionHistoryTest, ANoteOfOnlySpacesAndLineBreaksRemovesIt)
{
    QList<SessionEntry> sessions = threeSessions();
    sessions[0].note = QStringLiteral("Old note");
    const ProjectRecord site = imlet("site", sessions);
    auto store = started({site});

    // Nothing is left once the blanks are cut off, so the note is dropped and not stored as an
    // empty text.
    store->setNote(QStringLiteral(" \n\t \n"), sessions[0], site);

    const auto stored = inFile(site.id);
    // The edited session is a, the first as stored but the oldest, so it is shown last, at 2.
    EXPECT_EQ(stored->allSessions()[2].id, QStringLiteral("a"));
    EXPECT_FALSE(stored->allSessions()[2].note);
    EXPECT_FALSE(readFile(registryPath()).contains("Old note"));
}

// An emptied list would let the legacy session show again in its place,
// and the undo would then find it listed and add nothing.
TEST_F(RegistryStoreSessionHistoryTest, RemovingTheLastSessionKeepsTheHistoryEmptyUntilUndone)
{
    // The listed session in the third row has this same id, so the two count as one session and
    // each row starts with a single one shown.
    const SessionReference legacy{SessionProvider::codex, QStringLiteral("019a-legacy"), SessionLaunchKind::url,
                                  QStringLiteral("codex://threads/019a-legacy")};
    struct Row {
        const char *what;
        std::optional<QList<SessionEntry>> sessions;
    };
    const Row rows[] = {
        {"only the legacy session", std::nullopt},
        {"the legacy session and an empty list", QList<SessionEntry>{}},
        {"one listed session beside the legacy one", QList<SessionEntry>{session("019a-legacy", kStamp)}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const ProjectRecord site = imlet("site", row.sessions, legacy);
        auto store = started({site});
        // In the first two rows this entry is made from the legacy reference, as nothing is
        // listed.
        const SessionEntry shown = site.allSessions().first();

        const auto removedAt = store->removeSession(shown, site);

        EXPECT_EQ(removedAt, 0);
        auto stored = inFile(site.id);
        EXPECT_TRUE(stored->allSessions().isEmpty());
        // The legacy reference has to go along with the list entry, or it would be shown again
        // after the next load.
        EXPECT_FALSE(stored->session);
        store->load();
        EXPECT_TRUE(store->record(site.id)->allSessions().isEmpty());

        store->insertSession(shown, 0, site);
        stored = inFile(site.id);
        // After the undo the entry is equal to the one first shown, although it may have begun as
        // a legacy reference and not as a list entry.
        EXPECT_EQ(stored->allSessions(), QList<SessionEntry>{shown});
    }
}

// Positions outside the list are pulled to its nearest end: with three sessions, -3 becomes 0 and
// 1000 becomes 3.
TEST_F(RegistryStoreSessionHistoryTest, InsertClampsItsPositionAndNeverListsAnIdTwice)
{
    struct Row {
        const char *what;
        QString id;
        qsizetype position;
        QStringList order;
    };
    const Row rows[] = {
        {"a negative position puts it first", "new", -3, {"new", "c", "b", "a"}},
        {"the first position", "new", 0, {"new", "c", "b", "a"}},
        {"between two", "new", 2, {"c", "b", "new", "a"}},
        {"the end", "new", 3, {"c", "b", "a", "new"}},
        {"far past the end puts it last", "new", 1000, {"c", "b", "a", "new"}},
        {"an id already listed adds nothing", "b", 0, {"c", "b", "a"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const ProjectRecord site = imlet("site", threeSessions());
        auto store = started({site});

        // The stored list as inserted into; allSessions() would sort it by date.
        store->insertSession(session(row.id, "2025-03-02T10:00:00.000Z"), row.position, site);

        const auto stored = inFile(site.id);
        ASSERT_TRUE(stored->sessions);
        // The list began as a, c, b, but each row expects it stored in shown order. Position 2 in
        // c, b, a therefore falls between b and a.
        EXPECT_EQ(idsOf(*stored->sessions), row.order);
        EXPECT_TRUE(store->errorMessage().isEmpty());
    }
}

// The sessions tab may still show an imlet that another program removed;
// its edits then write nothing.
TEST_F(RegistryStoreSessionHistoryTest, AnEditForARemovedImletWritesNothing)
{
    const ProjectRecord site = imlet("site", threeSessions());
    const ProjectRecord other = imlet("other", std::nullopt);
    auto store = started({site, other});
    // The file loses the record while the test keeps its copy, which is what a tab that has not
    // been refreshed would pass on.
    writeRegistry({other});
    store->load();
    ASSERT_FALSE(store->record(site.id));
    // Taken after the load, so the comparison at the end covers the three edits and nothing else.
    const QByteArray before = readFile(registryPath());

    // No position comes back, so a caller has nothing to undo.
    EXPECT_FALSE(store->removeSession(session("b", kStamp), site));
    store->insertSession(session("new", kStamp), 0, site);
    store->setNote(QStringLiteral("note"), session("b", kStamp), site);

    // Whole bytes are compared, so a change in the layout alone would be caught too. The insert
    // must not bring the removed imlet back either.
    EXPECT_EQ(readFile(registryPath()), before);
    EXPECT_FALSE(inFile(site.id));
}

}
