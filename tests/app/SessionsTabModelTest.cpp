/*
 * Checks the tab that lists an imlet's sessions: the current one on a card, the earlier ones on a
 * timeline, with menus, keyboard commands, notes, resuming and removal with undo. Most tests build
 * a record, call tabFor() to write it to the registry and put a store and a model on top, then act
 * through the model or the shared command bus. Results are read back from the model, the registry
 * file, the scripts folder and the log of a fake terminal. That terminal runs as a process of its
 * own, so its log has to be waited for, while the scripts can be checked at once.
 */
#include "SessionsTabModel.h"

#include "AITools.h"
#include "AppCommands.h"
#include "CommandBus.h"
#include "ExternalApps.h"
#include "RegistryStore.h"
#include "UuidText.h"
#include "support/FakeApps.h"
#include "support/GitRepo.h"
#include "support/RecordingClipboard.h"
#include "support/RecordingOpener.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The first eight characters of a session ID end up in the name of its resume script, here "Resume
// 0b1c2d3e.command".
const QString kClaudeID = QStringLiteral("0b1c2d3e-4f5a-4b6c-8d7e-9f0a1b2c3d4e");
const QString kCodexID = QStringLiteral("0199a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b");

// Makes a session without a session ID, which therefore can't be resumed until withID() gives it
// one. The day goes into the date as text and has to have two digits: "19" gives 2025-03-19. The
// time of day is the same for all, so the day alone decides the order.
SessionEntry entry(const QString &id, const QString &provider, const QString &day, const QString &summary = {})
{
    SessionEntry made;
    made.id = id;
    made.provider = provider;
    made.addedAt = made.updatedAt = QStringLiteral("2025-03-%1T09:26:53.589Z").arg(day);
    made.summary = summary;
    return made;
}

SessionEntry withID(SessionEntry session, const QString &sessionID)
{
    session.sessionID = sessionID;
    return session;
}

// A web chat has a link and no session ID, so it can be opened but not resumed.
SessionEntry webChat(const QString &id, const QString &day, const QString &summary)
{
    SessionEntry made = entry(id, SessionEntry::claudeWebProvider, day, summary);
    made.link = QStringLiteral("https://claude.ai/chat/") + id;
    return made;
}

// Flattens a menu to its titles, with "-" for a divider, so that the expected lists below also fix
// where the dividers are.
QStringList titles(const QVariantList &menu)
{
    QStringList list;
    for (const QVariant &each : menu) {
        const QVariantMap item = each.toMap();
        list << (item.value("divider").toBool() ? QStringLiteral("-") : item.value("title").toString());
    }
    return list;
}

QStringList rowIDs(const SessionsTabModel &model)
{
    QStringList ids;
    for (const QVariant &each : model.earlierRows())
        ids << each.toMap().value("id").toString();
    return ids;
}

// The tab over a real store whose imlet lives in a real git repository, with
// one terminal installed, GNOME Terminal's program, that only logs what it
// was handed.
class SessionsTabModelTest : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        // The flag lives in a shared object and could still be set from an earlier test.
        AppCommands::shared().setSessionsFocused(false);
        apps = std::make_unique<FakeApps>(path("apps"));
        // Writes one argument per line and appends, so several launches add up in one log.
        apps->addProgram("gnome-terminal",
                         "#!/bin/bash\nprintf '%s\\n' \"$@\" >> '" + path("terminal-args").toUtf8() + "'\n");
        repository = std::make_unique<GitRepo>(path("pricing"));
        first = repository->commit("first");
    }

    void TearDown() override
    {
        // The model was given a plain pointer to the store, so it goes first. The sandbox goes
        // last because the others work on files inside it.
        model.reset();
        store.reset();
        apps.reset();
        Sandbox::TearDown();
    }

    ProjectRecord imletWith(const QList<SessionEntry> &sessions)
    {
        ProjectRecord record(QUuid::createUuid(), "Pricing", "", "Claude Code", path("pricing"),
                             LaunchAction{LaunchKind::none, ""}, std::nullopt, std::nullopt, false,
                             "2025-03-01T09:26:53.589Z", "2025-03-01T09:26:53.589Z");
        // With no sessions the field is left alone instead of being set to an empty list. The test
        // with the older single session builds on such a record.
        if (!sessions.isEmpty())
            record.sessions = sessions;
        return record;
    }

    // Writes the registry first, so the store finds the record when it starts. A test that calls
    // this twice has to reset the model before the store: assigning the new store destroys the old
    // one, which the old model still points to.
    SessionsTabModel &tabFor(const ProjectRecord &record, bool active = true)
    {
        writeRegistry({record});
        store = startedStore(registryPath());
        // Gives the store time to learn its launch environment before a test starts a terminal.
        // The result is not checked, so a timeout shows only in what the test does next.
        waitUntil([this] { return store->launchEnvironment().has_value(); });
        model = std::make_unique<SessionsTabModel>();
        model->setStore(store.get());
        model->setProjectID(uuidText(record.id));
        model->setUndoStack(&undo);
        model->setActive(active);
        imletID = record.id;
        return *model;
    }

    // The sessions as the registry file has them now.
    QList<SessionEntry> storedSessions()
    {
        store->load();
        const std::optional<ProjectRecord> record = store->record(imletID);
        // An imlet that is gone from the file and one without sessions both give an empty list.
        return record ? record->allSessions() : QList<SessionEntry>();
    }
    QStringList storedIDs()
    {
        QStringList ids;
        for (const SessionEntry &each : storedSessions())
            ids << each.id;
        return ids;
    }
    // A folder that does not exist lists as empty, so "no scripts" holds whether or not the folder
    // was ever made.
    QStringList scripts() { return QDir(store->terminalScriptsFolder()).entryList(QDir::Files); }
    QStringList terminalArguments()
    {
        // Skipping empty parts drops the piece after the last line break, and would also drop an
        // empty argument.
        return QString::fromUtf8(readFile(path("terminal-args"))).split('\n', Qt::SkipEmptyParts);
    }

    std::unique_ptr<FakeApps> apps;
    std::unique_ptr<GitRepo> repository;
    QString first;
    QUndoStack undo;
    QUuid imletID;
    std::unique_ptr<RegistryStore> store;
    std::unique_ptr<SessionsTabModel> model;
};

// As the skill and the chat-link sheet record them, out of order in the
// file: the newest session that is not a web chat is on the card, all the
// others on the timeline, newest first, the newer web chat included.
TEST_F(SessionsTabModelTest, TheCardAndTheTimelineComeFromTheRecordNewestFirst)
{
    // Dated the 19th, one day before the web chat. It is on the card all the same, because web
    // chats are passed over when the current session is chosen.
    SessionEntry current = withID(entry("cur", "claude", "19", "Added the checkout"), kClaudeID);
    current.commit = first;
    current.branch = QStringLiteral("main");
    current.dirty = true;
    SessionEntry codex = withID(entry("codex", "codex", "18"), kCodexID);
    codex.note = QStringLiteral("Demo for Sam");
    // Not a commit taken from the repository, yet the row is expected to have one: the text only
    // has to look like a hash.
    codex.commit = QStringLiteral("abc1234def");
    SessionEntry unnamed = entry("no-id", "claude", "17", "Tried a layout");
    SessionEntry optionLike = entry("evil", "claude", "16", "Odd commit");
    // Git would read this as an option. The row has to behave as if no commit had been recorded,
    // so it offers no changes to show.
    optionLike.commit = "--output=" + path("pwn");
    SessionsTabModel &tab = tabFor(
        imletWith({unnamed, current, optionLike, webChat("web", "20", "Sketched the page"), codex}));

    ASSERT_TRUE(tab.hasCurrent());
    const QVariantMap card = tab.currentValue();
    EXPECT_EQ(card.value("id"), "cur");
    EXPECT_EQ(card.value("title"), "Added the checkout");
    EXPECT_EQ(card.value("resumeTitle"), "Continue in Claude Code");
    EXPECT_EQ(card.value("resumeTip"), "Pick up this conversation where it left off. Opens in GNOME Terminal");
    EXPECT_EQ(card.value("branch"), "main");
    EXPECT_EQ(card.value("shortCommit"), first.left(7));
    EXPECT_EQ(card.value("commitTip"), "Copy commit " + first);
    EXPECT_TRUE(card.value("uncommitted").toBool());

    EXPECT_EQ(tab.sectionTitle(), "Earlier Sessions");
    // Five sessions less the one on the card.
    EXPECT_EQ(tab.earlierCount(), 4);
    EXPECT_EQ(tab.hiddenCount(), 0);
    EXPECT_EQ(rowIDs(tab), (QStringList{"web", "codex", "no-id", "evil"}));

    struct Row {
        const char *what;
        QString title;
        QString primary;
        bool cantResume;
        bool hasCommit;
    };
    const Row rows[] = {
        {"a web chat opens its chat", "Sketched the page", "Open Chat", false, false},
        {"a session with a commit shows its changes", "Untitled session", "Show Changes", false, true},
        {"a session without an id can't be resumed", "Tried a layout", "", true, false},
        {"a commit that reads as an option is no commit", "Odd commit", "", true, false},
    };
    const QVariantList shown = tab.earlierRows();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(rows[i].what);
        const QVariantMap row = shown[i].toMap();
        EXPECT_EQ(row.value("title"), rows[i].title);
        EXPECT_EQ(row.value("primaryTitle"), rows[i].primary);
        EXPECT_EQ(row.value("cantResume").toBool(), rows[i].cantResume);
        EXPECT_EQ(row.value("hasCommit").toBool(), rows[i].hasCommit);
        // The first and last rows are marked; with four rows these are 0 and 3.
        EXPECT_EQ(row.value("isFirst").toBool(), i == 0);
        EXPECT_EQ(row.value("isLast").toBool(), i == 3);
    }
    EXPECT_EQ(shown[1].toMap().value("note"), "Demo for Sam");
    EXPECT_EQ(shown[1].toMap().value("providerName"), "Codex");

    // The option-like commit never reaches git or a script.
    tab.showChanges("evil", true);
    tab.trigger("evil", "changesSince");
    EXPECT_TRUE(scripts().isEmpty());
    EXPECT_FALSE(QFile::exists(path("pwn")));
}

TEST_F(SessionsTabModelTest, FiveEarlierSessionsShowUntilAllAreAskedFor)
{
    QList<SessionEntry> sessions{withID(entry("cur", "claude", "28"), kClaudeID)};
    // Days 10 to 15 make six earlier sessions, one more than the five shown at first. That leaves
    // one hidden, hence "Show 1 More".
    for (int day = 10; day < 16; ++day)
        sessions << entry(QStringLiteral("s%1").arg(day), "claude", QString::number(day));
    SessionsTabModel &tab = tabFor(imletWith(sessions));

    EXPECT_EQ(rowIDs(tab), (QStringList{"s15", "s14", "s13", "s12", "s11"}));
    EXPECT_EQ(tab.earlierCount(), 6);
    EXPECT_EQ(tab.showMoreTitle(), "Show 1 More");
    tab.setShowAll(true);
    EXPECT_EQ(rowIDs(tab).size(), 6);
    EXPECT_EQ(tab.hiddenCount(), 0);

    // One removed: five earlier sessions need no button.
    tab.remove("s10");
    // Showing fewer again now hides nothing, because exactly five earlier sessions are left.
    tab.setShowAll(false);
    EXPECT_EQ(tab.hiddenCount(), 0);
}

TEST_F(SessionsTabModelTest, OnlyWebChatsMakeNoCardAndPlainSessions)
{
    SessionsTabModel &tab = tabFor(imletWith({webChat("a", "12", "One"), webChat("b", "11", "Two")}));
    EXPECT_FALSE(tab.hasCurrent());
    // Without a current session the card's values are an empty map, not a map of empty texts.
    EXPECT_TRUE(tab.currentValue().isEmpty());
    EXPECT_EQ(tab.sectionTitle(), "Sessions");
    EXPECT_EQ(rowIDs(tab), (QStringList{"a", "b"}));
}

TEST_F(SessionsTabModelTest, EachSessionsMenuOffersWhatItCanDo)
{
    SessionEntry current = withID(entry("cur", "claude", "20"), kClaudeID);
    current.commit = first;
    // Same conversation ID and commit as the current session, so the difference between their two
    // menus comes from being current alone.
    SessionEntry older = withID(entry("old", "claude", "19"), kClaudeID);
    older.commit = first;
    SessionEntry emptyNote = withID(entry("noted", "codex", "18"), kCodexID);
    // This sets the note to an empty text, which is not the same as having no note. The menu
    // therefore says "Edit Note…" and the row keeps its note mark.
    emptyNote.note = QString();
    SessionsTabModel &tab =
        tabFor(imletWith({current, older, emptyNote, webChat("web", "17", "Chat"), entry("bare", "claude", "16")}));

    struct Row {
        const char *what;
        QString id;
        bool isCurrent;
        QStringList menu;
    };
    const Row rows[] = {
        {"the current session is never offered to resume", "cur", true,
         {"Show Changes in This Session", "Show Changes Since Then", "Copy Commit Hash", "-", "Add Note…",
          "Remove from History"}},
        {"an older session with a commit", "old", false,
         {"Show Changes in This Session", "Show Changes Since Then", "Copy Commit Hash", "-", "Resume This Session…",
          "-", "Add Note…", "Remove from History"}},
        {"an empty note is still a note", "noted", false,
         {"Resume This Session…", "-", "Edit Note…", "Remove from History"}},
        {"a web chat opens and is never resumed", "web", false,
         {"Open Chat", "-", "Add Note…", "Remove from History"}},
        {"a session that can't be reopened", "bare", false, {"Add Note…", "Remove from History"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(titles(tab.rowMenu(row.id, row.isCurrent)), row.menu);
    }
    // Row 1 is "noted": the order by date is old, noted, web, bare.
    EXPECT_EQ(tab.earlierRows()[1].toMap().value("note"), QString()) << "a dot and an empty note";
    EXPECT_TRUE(tab.earlierRows()[1].toMap().value("hasNote").toBool());
}

// One terminal installed: nothing to choose, so no "Continue Once In".
TEST_F(SessionsTabModelTest, TheCardsFurtherWaysToContinueFollowTheSession)
{
    struct Row {
        const char *what;
        SessionEntry session;
        QStringList menu;
        QString resumeTitle;
        QString resumeTip;
    };
    // A link but no session ID: there is a command to copy, yet the session still can't be
    // reopened from the card.
    SessionEntry linked = entry("linked", "claude", "20");
    linked.link = QStringLiteral("https://example.org/s/1");
    const Row rows[] = {
        {"Claude Code without an id", entry("bare", "claude", "20"), {"Start New Chat with Context"},
         "Continue in Claude Code", "This session didn't record an ID, so it can't be reopened"},
        {"an id-less session's link is its resume command", linked,
         {"Start New Chat with Context", "Copy Resume Command"}, "Continue in Claude Code",
         "This session didn't record an ID, so it can't be reopened"},
        {"Codex opens in no terminal of its own choosing", withID(entry("codex", "codex", "20"), kCodexID),
         {"Start New Chat with Context", "Copy Resume Command"}, "Continue in Codex",
         "Pick up this conversation where it left off"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        SessionsTabModel &tab = tabFor(imletWith({row.session}));
        EXPECT_EQ(titles(tab.moreWaysMenu(row.session.id)), row.menu);
        EXPECT_EQ(tab.currentValue().value("resumeTitle"), row.resumeTitle);
        EXPECT_EQ(tab.currentValue().value("resumeTip"), row.resumeTip);
        // Each row gets a fresh tab. The model goes before the store it points to, and both before
        // tabFor() builds the next pair.
        model.reset();
        store.reset();
    }

    RecordingClipboard clipboard;
    SessionsTabModel &tab = tabFor(imletWith({withID(entry("codex", "codex", "20"), kCodexID)}));
    tab.trigger("codex", "copyResume");
    // The ID is put in single quotes, ready to paste into a shell.
    EXPECT_EQ(clipboard.copied, QStringList{"codex resume '" + kCodexID + "'"});
    EXPECT_EQ(store->notice(), "Copied");
}

// With a second terminal the card offers to continue once in either, the
// one the session was recorded in checked; the choice is not remembered.
TEST_F(SessionsTabModelTest, TheCardContinuesOnceInAnotherTerminal)
{
    // Konsole gets a log file of its own, so that file's absence at the end shows that the other
    // terminal was used.
    apps->addProgram("konsole", "#!/bin/bash\nprintf '%s\\n' \"$@\" >> '" + path("konsole-args").toUtf8() + "'\n");
    SessionEntry current = withID(entry("cur", "claude", "20"), kClaudeID);
    // The session remembers its terminal by desktop file name. That makes Konsole the checked
    // entry and the one named in the tip, although it is listed second.
    current.app = QStringLiteral("org.kde.konsole.desktop");
    SessionsTabModel &tab = tabFor(imletWith({current}));

    const QVariantList menu = tab.moreWaysMenu("cur");
    EXPECT_EQ(titles(menu),
              (QStringList{"Continue Once In", "Start New Chat with Context", "Copy Resume Command"}));
    const QVariantList terminals = menu[0].toMap().value("submenu").toList();
    EXPECT_EQ(titles(terminals), (QStringList{"GNOME Terminal", "Konsole"}));
    EXPECT_EQ(terminals[0].toMap().value("symbol"), QString());
    EXPECT_EQ(terminals[1].toMap().value("symbol"), "checkmark");
    EXPECT_EQ(tab.currentValue().value("resumeTip"), "Pick up this conversation where it left off. Opens in Konsole");

    // The action is taken from the menu itself, so the test covers the way from a menu entry to
    // the launch without fixing how the action is spelled.
    tab.trigger("cur", terminals[0].toMap().value("action").toString());
    ASSERT_TRUE(waitUntil([&] { return !terminalArguments().isEmpty(); }));
    // The terminal is handed "--" and then the script, which is named after the first eight
    // characters of the session ID.
    EXPECT_EQ(terminalArguments(), (QStringList{"--", store->terminalScriptsFolder() + "/Resume 0b1c2d3e.command"}));
    EXPECT_FALSE(QFile::exists(path("konsole-args")));
    EXPECT_EQ(ExternalApps::currentTerminal(), std::nullopt) << "the Terminal setting stays as it was";
}

TEST_F(SessionsTabModelTest, TheArrowsMoveThroughTheShownEarlierSessionsAndStopAtTheEnds)
{
    SessionsTabModel &tab = tabFor(imletWith({withID(entry("cur", "claude", "20"), kClaudeID),
                                              entry("a", "claude", "19"), entry("b", "claude", "18"),
                                              entry("c", "claude", "17")}));
    CommandBus &bus = CommandBus::shared();
    // The rest of the test needs this: the tab answers the move command only while it has the
    // keys.
    ASSERT_TRUE(AppCommands::shared().sessionsFocused());

    struct Step {
        const char *what;
        int step;
        QString selected;
    };
    // The steps build on each other, each starting from the selection the last one left: none, c,
    // c, b, a, a.
    const Step steps[] = {
        {"up with nothing selected takes the last", -1, "c"},
        {"down on the last stays", 1, "c"},
        {"up moves", -1, "b"},
        {"up again", -1, "a"},
        {"up on the first stays: the card is never selected", -1, "a"},
    };
    for (const Step &each : steps) {
        SCOPED_TRACE(each.what);
        bus.postMoveSessionSelection(each.step);
        EXPECT_EQ(tab.selectedID(), each.selected);
    }

    tab.setSelectedID(QString());
    bus.postMoveSessionSelection(1);
    EXPECT_EQ(tab.selectedID(), "a") << "down with nothing selected takes the first";
    // The selection was at "a". An object that can't be read as a number counts as one step down,
    // so it moves to "b".
    bus.post(QString(ImletCommand::moveSessionSelection), QStringLiteral("two"));
    EXPECT_EQ(tab.selectedID(), "b") << "an object that is no number steps down";

    // Off screen the keys belong to the imlet list.
    tab.setActive(false);
    EXPECT_FALSE(AppCommands::shared().sessionsFocused());
    bus.postMoveSessionSelection(1);
    // One step down would have led to "c"; staying at "b" shows that a tab that is not active
    // ignores the command.
    EXPECT_EQ(tab.selectedID(), "b");
}

TEST_F(SessionsTabModelTest, ReturnOpensAChatOrShowsChangesButNeverResumes)
{
    SessionEntry withCommit = withID(entry("commit", "codex", "18"), kCodexID);
    withCommit.commit = first;
    SessionsTabModel &tab =
        tabFor(imletWith({withID(entry("cur", "claude", "20"), kClaudeID), webChat("web", "19", "Chat"), withCommit,
                          withID(entry("plain", "claude", "17"), kClaudeID)}));
    RecordingOpener opener;
    CommandBus &bus = CommandBus::shared();

    // This session has an ID and could be resumed, yet Return must not do it, since the key only
    // opens chats and shows changes.
    tab.setSelectedID("plain");
    bus.post(QString(ImletCommand::primaryOnSession));
    EXPECT_TRUE(scripts().isEmpty()) << "a Claude Code session without a commit: nothing";
    EXPECT_TRUE(opener.opened.isEmpty());

    tab.setSelectedID("web");
    bus.post(QString(ImletCommand::primaryOnSession));
    EXPECT_EQ(opener.opened, QList<QUrl>{QUrl("https://claude.ai/chat/web")});

    tab.setSelectedID("commit");
    bus.post(QString(ImletCommand::primaryOnSession));
    // The script's name carries the full commit. It is written by the time post() returns, while
    // the terminal's log follows later.
    EXPECT_EQ(scripts(), QStringList{"Changes " + first + ".command"});
    ASSERT_TRUE(waitUntil([&] { return !terminalArguments().isEmpty(); }));
    EXPECT_EQ(terminalArguments().last(), store->terminalScriptsFolder() + "/Changes " + first + ".command");

    // The card's session can be set as the selection by its ID, but neither Return nor the remove
    // key may act on it. All four sessions have to remain in the file.
    tab.setSelectedID("cur");
    bus.post(QString(ImletCommand::primaryOnSession));
    bus.post(QString(ImletCommand::removeSession));
    EXPECT_EQ(storedIDs().size(), 4) << "the current session is not in the selection's reach";
}

// Removed with the key, saved without it; the window's undo puts it back at
// its place with its note, once.
TEST_F(SessionsTabModelTest, RemovingWithTheKeyIsUndoneAtItsPlace)
{
    SessionEntry noted = entry("b", "claude", "18", "Second");
    noted.note = QStringLiteral("Demo for Sam");
    SessionsTabModel &tab = tabFor(imletWith({withID(entry("cur", "claude", "20"), kClaudeID),
                                              entry("a", "claude", "19"), noted, entry("c", "claude", "17")}));
    tab.setSelectedID("b");

    // Sent over the bus, as the key would do it, so that the selection decides what is removed.
    CommandBus::shared().post(QString(ImletCommand::removeSession));

    EXPECT_EQ(storedIDs(), (QStringList{"cur", "a", "c"}));
    EXPECT_EQ(store->notice(), "Removed from history. Press Ctrl+Z to undo.");
    ASSERT_TRUE(undo.canUndo());
    EXPECT_EQ(undo.undoText(), "Remove Session");

    undo.undo();

    const QList<SessionEntry> back = storedSessions();
    ASSERT_EQ(back.size(), 4);
    // Index 2 lies between "a" and "c", where the session was before. Adding it at the end would
    // make it index 3.
    EXPECT_EQ(back[2].id, "b");
    EXPECT_EQ(back[2].note, QStringLiteral("Demo for Sam"));
    // Undoing uses the entry up in both directions, so a second Ctrl+Z can't insert the session
    // twice.
    EXPECT_FALSE(undo.canUndo());
    EXPECT_FALSE(undo.canRedo()) << "a removal has no redo";
    EXPECT_EQ(rowIDs(tab), (QStringList{"a", "b", "c"}));
}

TEST_F(SessionsTabModelTest, AnUndoAfterTheImletWentDoesNothing)
{
    SessionsTabModel &tab =
        tabFor(imletWith({withID(entry("cur", "claude", "20"), kClaudeID), entry("a", "claude", "19")}));
    tab.remove("a");
    ASSERT_TRUE(undo.canUndo());
    // Empties the whole registry while the removal is still on the undo stack, so the undo finds
    // no imlet to put the session into.
    store->save([&](QList<ProjectRecord> &records) { records.clear(); });

    undo.undo();

    store->load();
    EXPECT_TRUE(store->projects().isEmpty()) << "the imlet is not brought back";
    // A missing imlet is an expected case here and must not be reported as an error.
    EXPECT_EQ(store->errorMessage(), "");
}

// A session gone already (the skill rewrote the history meanwhile) is
// removed silently: no undo, no notice.
TEST_F(SessionsTabModelTest, RemovingASessionThatIsGoneDoesNothing)
{
    SessionsTabModel &tab =
        tabFor(imletWith({withID(entry("cur", "claude", "20"), kClaudeID), entry("a", "claude", "19")}));
    // No session has this ID, so the history stays as it is. An undo entry would offer to bring
    // back something that was never removed.
    tab.remove("nothing-like-it");
    EXPECT_FALSE(undo.canUndo());
    EXPECT_EQ(store->notice(), "");
}

// The imlet's only history is the record's older single session: removing
// it leaves the tab empty, and the keys go back to the imlet list.
TEST_F(SessionsTabModelTest, RemovingTheLastSessionEmptiesTheTabAndFreesTheKeys)
{
    // The record carries no list of sessions, only the older single field set below, which the tab
    // shows as its one session.
    ProjectRecord record = imletWith({});
    record.session = SessionReference{SessionProvider::claude, kClaudeID, SessionLaunchKind::url, "https://claude.ai"};
    SessionsTabModel &tab = tabFor(record);
    ASSERT_TRUE(tab.hasCurrent());
    ASSERT_TRUE(AppCommands::shared().sessionsFocused());

    // A session from the older field has no entry ID of its own, so its conversation ID serves as
    // one.
    tab.remove(kClaudeID);

    EXPECT_FALSE(tab.hasSessions());
    EXPECT_TRUE(storedSessions().isEmpty());
    EXPECT_FALSE(AppCommands::shared().sessionsFocused());

    // Putting the session back gives the tab something to select again, so it takes the keys back
    // too.
    undo.undo();
    EXPECT_EQ(storedIDs(), QStringList{kClaudeID});
    EXPECT_TRUE(AppCommands::shared().sessionsFocused());
    // Destroying the model has to clear the shared flag; otherwise the arrow keys would go on
    // being meant for a tab that no longer exists.
    model.reset();
    EXPECT_FALSE(AppCommands::shared().sessionsFocused()) << "the tab went";
}

TEST_F(SessionsTabModelTest, TheConfirmationCountsTheNewerSessions)
{
    // The dates run down from the 20th to the 17th in this order, so the number of newer sessions
    // equals a session's place in the list: 1 for "cur", 2 for "second" and 3 for "third".
    SessionsTabModel &tab =
        tabFor(imletWith({webChat("web", "20", "Chat"), withID(entry("cur", "claude", "19"), kClaudeID),
                          withID(entry("second", "claude", "18"), kClaudeID),
                          withID(entry("third", "claude", "17"), kClaudeID)}));
    struct Row {
        const char *what;
        QString id;
        QString count;
    };
    const Row rows[] = {
        {"the web chat counts too", "second", "2 sessions"},
        {"three newer", "third", "3 sessions"},
        {"one newer, singular", "cur", "1 session"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // Asking only marks the session and makes the message. Nothing starts until
        // confirmResume(), so cancelling has nothing to take back.
        tab.askToResume(row.id);
        EXPECT_EQ(tab.resumeTargetID(), row.id);
        EXPECT_EQ(tab.resumeMessage(), "This conversation doesn't know about the " + row.count
                                           + " after it, so it may work from older code. Continuing the current "
                                             "version is usually safer.");
        tab.cancelResume();
        EXPECT_EQ(tab.resumeTargetID(), QString());
    }
    EXPECT_TRUE(scripts().isEmpty()) << "cancelled, nothing resumed";
}

// The store's own operations run: the scripts they write reach the terminal.
TEST_F(SessionsTabModelTest, ResumeConfirmedAndANewChatGoToTheTerminal)
{
    // Differs from the other ID in its first eight characters, so the two resume scripts get
    // different names.
    const QString older = QStringLiteral("7e57ab1e-4f5a-4b6c-8d7e-9f0a1b2c3d4e");
    const ProjectRecord record =
        imletWith({withID(entry("cur", "claude", "19"), kClaudeID), withID(entry("old", "claude", "18"), older)});
    SessionsTabModel &tab = tabFor(record);

    // The current session resumes directly, while the older one goes through the question first.
    // Confirming clears the target as cancelling does.
    tab.resume("cur");
    tab.askToResume("old");
    tab.confirmResume();
    EXPECT_EQ(tab.resumeTargetID(), QString());
    tab.trigger("cur", "newChat");

    const QString folder = store->terminalScriptsFolder();
    const QString pid8 = uuidText(record.id).left(8);
    // Three launches with two arguments each, "--" and a script, make six lines. Waiting for the
    // full number keeps the comparison from running on a half-written log.
    ASSERT_TRUE(waitUntil([&] { return terminalArguments().size() == 6; })) << terminalArguments().join('\n').toStdString();
    EXPECT_EQ(terminalArguments(),
              (QStringList{"--", folder + "/Resume 0b1c2d3e.command", "--", folder + "/Resume 7e57ab1e.command", "--",
                           folder + "/New chat " + pid8 + ".command"}));
    // Checks the script's content as well, since its name shows only the first eight characters of
    // the ID it resumes.
    EXPECT_TRUE(readFile(folder + "/Resume 7e57ab1e.command").contains("claude --resume '" + older.toUtf8() + "'"));
    EXPECT_EQ(store->errorMessage(), "");
}

TEST_F(SessionsTabModelTest, TheNoteEditorSavesTrimsAndCancels)
{
    SessionEntry noted = entry("a", "codex", "19");
    noted.note = QStringLiteral("Demo for Sam");
    SessionsTabModel &tab = tabFor(imletWith({withID(entry("cur", "claude", "20"), kClaudeID), noted}));

    tab.trigger("a", "editNote");
    EXPECT_EQ(tab.noteTargetID(), "a");
    EXPECT_EQ(tab.noteText(), "Demo for Sam");
    EXPECT_EQ(tab.noteSubtitle(), "Codex") << "no summary: the provider";
    // This changes only the editor's text. The file is untouched until saveNote(), so cancelling
    // has nothing to restore.
    tab.setNoteText("Something else");
    tab.cancelNote();
    EXPECT_EQ(storedSessions()[1].note, QStringLiteral("Demo for Sam")) << "Escape keeps the old note";

    tab.editNote("cur");
    EXPECT_EQ(tab.noteText(), "");
    // Spaces and line breaks around the text are dropped on saving, so "For the launch" is stored.
    tab.setNoteText("  For the launch \n");
    tab.saveNote();
    EXPECT_EQ(storedSessions()[0].note, QStringLiteral("For the launch"));

    tab.editNote("a");
    tab.setNoteText(" \n\t ");
    tab.saveNote();
    // Trimmed to nothing, the note is removed altogether and not stored as an empty text, which
    // would still count as a note.
    EXPECT_EQ(storedSessions()[1].note, std::nullopt) << "only spaces remove the note";
    EXPECT_EQ(tab.noteTargetID(), QString());
}

// HEAD two commits past the session's commit, then at it.
TEST_F(SessionsTabModelTest, TheCardTellsHowFarTheProjectHasComeSinceTheSession)
{
    SessionEntry current = withID(entry("cur", "claude", "20"), kClaudeID);
    current.commit = first;
    // The history is now first, second, third. From "first" to HEAD that makes two commits.
    repository->commit("second");
    const QString third = repository->commit("third");
    // git from the machine's PATH, which the fake applications replace.
    apps.reset();
    SessionsTabModel &tab = tabFor(imletWith({current}));

    ASSERT_TRUE(waitUntil([&] { return !tab.distanceText().isEmpty(); }));
    EXPECT_EQ(tab.distanceText(), "2 commits since this session");

    // The skill records a newer session at HEAD: the badge goes.
    SessionEntry newer = withID(entry("newer", "claude", "21"), kClaudeID);
    newer.commit = third;
    // The list exists because the record was made with a session; on a record without one it could
    // not be reached this way.
    store->saveChange(imletID, "Pricing", [&](ProjectRecord &record) { record.sessions->prepend(newer); });
    // First the card has to change to the newer session, then the badge has to go. Checking the
    // badge alone would not show which session it belongs to.
    ASSERT_TRUE(waitUntil([&] { return tab.currentValue().value("id") == "newer"; }));
    EXPECT_TRUE(waitUntil([&] { return tab.distanceText().isEmpty(); }));
}

// The whole road: the installed skill's script, run the way Claude Code and
// Codex run it in a terminal, records two sessions in a project that has no
// imlet yet; a chat link joins them; the project moves on by two commits.
TEST_F(SessionsTabModelTest, SessionsTheSkillRecordedShowOnTheTab)
{
    // git and python3 from the machine's PATH.
    apps.reset();
    writeRegistry({});
    const std::optional<QString> copy = AITools().skillCopyFolder(AITools::Tool::claudeCode);
    ASSERT_TRUE(copy.has_value());
    // Runs the script as a process of its own and waits for it to end, so the second session is
    // recorded after the first and is the newer one.
    const auto skill = [&](const QString &provider, const QString &sessionID, const QString &summary) {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Makes the script believe it runs in GNOME Terminal, which is the app expected in both
        // sessions below.
        environment.insert("GNOME_TERMINAL_SCREEN", "/org/gnome/Terminal/screen/1");
        tool.setProcessEnvironment(environment);
        tool.setWorkingDirectory(repository->folder());
        tool.start("python3", {*copy + "/scripts/imlet.py", "--provider", provider, "--folder",
                               repository->folder(), "--session-id", sessionID, "--summary", summary, "--yes"});
        EXPECT_TRUE(tool.waitForFinished(60000));
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    };
    // A file that git doesn't know yet makes the working folder count as changed, hence dirty is
    // true in both sessions.
    writeFile("pricing/draft.txt", "not committed yet\n");
    skill("claude", kClaudeID, "Drafted the pricing page");
    skill("codex", kCodexID, "Moved prices to a table");

    // Started only after both runs, so the store reads a finished registry. tabFor() can't be used
    // here: it would write its own record over what the script recorded.
    store = startedStore(registryPath());
    waitUntil([this] { return store->launchEnvironment().has_value(); });
    ASSERT_EQ(store->projects().size(), 1);
    const ProjectRecord added = store->projects().first();
    imletID = added.id;
    const QList<SessionEntry> recorded = added.allSessions();
    ASSERT_EQ(recorded.size(), 2);
    for (const SessionEntry &each : recorded) {
        SCOPED_TRACE(each.provider.toStdString());
        // Both runs took place before the two later commits, so they share the first one.
        EXPECT_EQ(each.commit, first);
        EXPECT_EQ(each.dirty, true);
        EXPECT_EQ(each.branch, "main");
        EXPECT_EQ(each.app, "org.gnome.Terminal.desktop");
    }

    repository->commit("second");
    repository->commit("third");
    // An empty optional is the answer when the link was added; its row turns up on the timeline
    // below.
    EXPECT_FALSE(store->addChatLink("https://claude.ai/chat/5f1d2c3b-0000-4000-8000-000000000001",
                                    "Asked about tiers", added)
                     .has_value());

    model = std::make_unique<SessionsTabModel>();
    model->setStore(store.get());
    model->setProjectID(uuidText(added.id));
    model->setUndoStack(&undo);
    model->setActive(true);
    // The Codex session ran second and is on the card. The chat link was added later still, but as
    // a web chat it goes to the top of the timeline.
    EXPECT_EQ(model->currentValue().value("title"), "Moved prices to a table");
    EXPECT_EQ(model->currentValue().value("resumeTitle"), "Continue in Codex");
    QStringList earlier;
    for (const QVariant &row : model->earlierRows())
        earlier << row.toMap().value("title").toString();
    EXPECT_EQ(earlier, (QStringList{"Asked about tiers", "Drafted the pricing page"}));
    ASSERT_TRUE(waitUntil([&] { return !model->distanceText().isEmpty(); }));
    EXPECT_EQ(model->distanceText(), "2 commits since this session");
}

TEST_F(SessionsTabModelTest, TheEmptyStateOffersTheCommandOfTheToolThatIsThere)
{
    struct Row {
        const char *what;
        QStringList folders;
        QString command;
        QString hint;
    };
    const Row rows[] = {
        {"neither", {}, "",
         "Sessions from Claude Code and Codex show up here, so you can pick up where you left off."},
        {"Codex", {".codex"}, "$imlet",
         "Type $imlet in Codex while you work on this project. Each session shows up here so you can pick it up "
         "later."},
        {"both: Claude Code first", {".codex", ".claude"}, "/imlet",
         "Type /imlet in Claude Code while you work on this project. Each session shows up here so you can pick it "
         "up later."},
    };
    // Keeps apart a variable that was not set and one set to an empty text, so that the end of the
    // test can restore either.
    const std::optional<QByteArray> saved =
        qEnvironmentVariableIsSet("IMLET_TOOLS_HOME") ? std::optional(qgetenv("IMLET_TOOLS_HOME")) : std::nullopt;
    SessionsTabModel &tab = tabFor(imletWith({}));
    EXPECT_FALSE(tab.hasSessions());
    EXPECT_FALSE(AppCommands::shared().sessionsFocused()) << "the empty state takes no keys";
    // One tab serves all rows, so the command has to be read anew each time after the variable has
    // changed.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // A folder of its own for each row, so that ".codex" from one row is not found again in
        // another.
        const QString tools = path(QString("tools-") + row.what);
        QDir().mkpath(tools);
        // The mere presence of a tool's folder is what counts; they are left empty.
        for (const QString &folder : row.folders)
            QDir().mkpath(tools + "/" + folder);
        qputenv("IMLET_TOOLS_HOME", tools.toUtf8());
        tab.readEmptyCommand();
        EXPECT_EQ(tab.emptyCommand(), row.command);
        EXPECT_EQ(tab.emptyHint(), row.hint);
    }
    // The variable belongs to the process and would otherwise reach later tests. The loop uses no
    // assertion that returns early, so a failed check still gets here.
    if (saved)
        qputenv("IMLET_TOOLS_HOME", *saved);
    else
        qunsetenv("IMLET_TOOLS_HOME");

    RecordingClipboard clipboard;
    tab.copy("/imlet");
    EXPECT_EQ(clipboard.copied, QStringList{"/imlet"});
    EXPECT_EQ(store->notice(), "Copied");
}

} // namespace
