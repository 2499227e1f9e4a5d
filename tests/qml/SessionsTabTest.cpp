/*
 * Runs the Sessions tab in the application's real main window, with the history kept in a registry
 * file. A test builds its record, calls `openWindow` to write the registry and start the store,
 * engine, window and key filter, then `showSessions` to bring up the tab and get its model. Keys
 * and clicks go in through the window; results are read back from visible items, from the model,
 * or from the store after it has loaded the file again. The window and its state are borrowed
 * pointers, valid only while `AppWindows` keeps the window.
 */
#include "AppCommands.h"
#include "AppKeyFilter.h"
#include "AppWindows.h"
#include "ContentViewState.h"
#include "Defaults.h"
#include "DetailTab.h"
#include "MenuCommands.h"
#include "ProjectDetailState.h"
#include "QmlEngineSetup.h"
#include "RegistryStore.h"
#include "SessionsTabModel.h"
#include "SidebarSort.h"
#include "Theme.h"
#include "UuidText.h"
#include "support/FakeApps.h"
#include "support/GitRepo.h"
#include "support/ItemHost.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"
#include "support/MessageCatcher.h"
#include "support/WaitFor.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// The first eight characters, 0b1c2d3e, come back in the name of the script that resumes this
// session.
const QString kClaudeID = QStringLiteral("0b1c2d3e-4f5a-4b6c-8d7e-9f0a1b2c3d4e");
const QString kCodexID = QStringLiteral("0199a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b");

// Makes a session whose place in time is set by `day`, two digits of March 2025: "19" gives
// 2025-03-19T09:26:53.589Z. Added and updated times are equal, and the session id, commit, link
// and note are left for the caller to fill in.
SessionEntry entry(const QString &id, const QString &provider, const QString &day, const QString &summary)
{
    SessionEntry made;
    made.id = id;
    made.provider = provider;
    made.addedAt = made.updatedAt = QStringLiteral("2025-03-%1T09:26:53.589Z").arg(day);
    made.summary = summary;
    return made;
}

// The Sessions tab on the main window's page of an imlet, as the skill
// leaves its history: a current Claude Code session recorded in the
// project's repository two commits ago, a web chat, a Codex session with a
// note and one that recorded no id. The application's key filter routes
// the window's keys.
class SessionsTabTest : public Sandbox
{
protected:
    // Takes things down from the user's side inwards: the key filter, then the windows, which were
    // set up with a pointer to the store, and the store last. The messages are read after that, so
    // warnings from the shutdown count as well. The theme is shared by the whole process and goes
    // back to light for the next test.
    void TearDown() override
    {
        Theme::shared().setDark(false);
        filter.reset();
        AppWindows::shared().setUp(nullptr, nullptr);
        store.reset();
        Sandbox::TearDown();
        EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
    }

    // The list is stored as cur, web, codex, bare, but `allSessions` is expected to give web, cur,
    // codex, bare, which is newest day first: 20, 19, 18, 17. Tests that index into it rely on
    // that order, so a changed day here moves their indexes.
    ProjectRecord imletWithHistory()
    {
        ProjectRecord record = commandImlet("pricing", "exec sleep 60\n");
        GitRepo repository(record.projectPath);
        SessionEntry current = entry("cur", "claude", "19", "Added the checkout and its tests");
        current.sessionID = kClaudeID;
        // Records the id of the first commit; the two commits made further down are what the card
        // counts as 2.
        current.commit = repository.commit("checkout");
        current.branch = QStringLiteral("main");
        current.dirty = true;
        current.cwd = record.projectPath;
        repository.commit("tax rules");
        repository.commit("receipts");
        SessionEntry web = entry("web", SessionEntry::claudeWebProvider, "20", "Sketched the pricing page");
        web.link = QStringLiteral("https://claude.ai/chat/7f3e");
        SessionEntry codex = entry("codex", "codex", "18", "Moved prices to a table");
        codex.sessionID = kCodexID;
        codex.note = QStringLiteral("Demo for Sam");
        // With no session id, link or summary, this one covers both the "Untitled session" title
        // and the "Can't be resumed" text.
        SessionEntry bare = entry("bare", "claude", "17", "");
        record.sessions = QList<SessionEntry>{current, web, codex, bare};
        return record;
    }

    // Has to run before any helper that uses `window` or `state`, as both are null until then. A
    // test calls it after its record and any fake programs are in place.
    void openWindow(const QList<ProjectRecord> &records)
    {
        // Both settings are stored before the window is made, so it is built with them.
        Defaults::shared().setValue("didShowFirstRun", true);
        Defaults::shared().setValue(QString(SidebarSorts::defaultsKey), QStringLiteral("name"));
        writeRegistry(records);
        store = startedStore(registryPath());
        setUpQmlEngine(engine);
        AppWindows::shared().setUp(&engine, store.get());
        AppWindows::shared().show("main");
        window = AppWindows::shared().existing("main");
        // A window that exists is not yet on screen; exposure is waited for so that pictures,
        // clicks and keys have something to act on.
        ASSERT_TRUE(window && waitUntil([&] { return window->isExposed(); }));
        state = window->findChild<ContentViewState *>("contentState");
        ASSERT_TRUE(state);
        filter = std::make_unique<AppKeyFilter>(nullptr, AppKeyFilter::Hooks{});
        filter->install();
        window->requestActivate();
    }

    // Several items can carry the same name, such as the title of each timeline row, so this
    // returns the first one that is visible, or null. An item inside a hidden parent counts as
    // hidden, because Qt Quick's `isVisible` takes the parents into account.
    QQuickItem *shown(const QString &name) const
    {
        for (QQuickItem *item : itemsNamed(window->contentItem(), name)) {
            if (item->isVisible())
                return item;
        }
        return nullptr;
    }

    // The imlet's page with its Sessions tab chosen; the tab's model.
    SessionsTabModel *showSessions(const ProjectRecord &record)
    {
        state->show(uuidText(record.id));
        QQuickItem *page = nullptr;
        waitUntil([&] {
            // The id is compared as well as the name, so a page that still shows another imlet is
            // not taken for this one.
            page = shown("projectDetail");
            return page && page->property("projectID").toString() == uuidText(record.id);
        });
        if (!page)
            return nullptr;
        // The tab is chosen through the page's state instead of a click, and its view is then
        // waited for. If the page or the view does not come, the caller gets null and has to
        // assert on it.
        page->property("pageState").value<ProjectDetailState *>()->setTab(DetailTab::sessions);
        QQuickItem *tab = nullptr;
        waitUntil([&] { return (tab = shown("sessionsTabView")) != nullptr; });
        return tab ? tab->property("tabModel").value<SessionsTabModel *>() : nullptr;
    }

    QString text(const QString &name) const
    {
        QQuickItem *item = shown(name);
        return item ? item->property("text").toString() : QStringLiteral("<not shown>");
    }

    void screenshot(const QString &name)
    {
        // Without the variable nothing is drawn or waited for, so an ordinary run skips the whole
        // step.
        const QByteArray dir = qgetenv("IMLET_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        // Once the window's first fade-in is over.
        const QList<QQuickItem *> items = window->findChildren<QQuickItem *>();
        // The engine adds a suffix of its own to the class name of a type written in QML, so only
        // the beginning can be compared.
        const auto content = std::find_if(items.begin(), items.end(), [](QQuickItem *each) {
            return QByteArray(each->metaObject()->className()).startsWith("ContentView");
        });
        // The fade begins with the first frame.
        window->grabWindow();
        // If no such item was found the wait ends at once and the picture is taken as things are.
        waitUntil([&] { return content == items.end() || (*content)->opacity() == 1; });
        window->grabWindow().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + name);
    }

    // Gives the ids in the order `allSessions` returns them. The record has to exist, as the
    // lookup is dereferenced without a test.
    QStringList storedIDs(const QUuid &id)
    {
        // Loading again makes the answer come from the file, so a change that was made only in
        // memory would not pass.
        store->load();
        QStringList ids;
        for (const SessionEntry &each : store->record(id)->allSessions())
            ids << each.id;
        return ids;
    }

    // Sends the key to the window and not to an item, so that the key filter and the focus decide
    // who gets it, as they would for a user.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(window, key, modifiers);
    }

    // Members are destroyed in reverse order, so the catcher outlives the engine, and the engine
    // outlives the filter and the store should `TearDown` not have reset them.
    MessageCatcher catcher;
    QQmlEngine engine;
    QQuickWindow *window = nullptr;
    ContentViewState *state = nullptr;
    std::unique_ptr<AppKeyFilter> filter;
    std::unique_ptr<RegistryStore> store;
};

TEST_F(SessionsTabTest, ShowsTheCurrentSessionOnACardAndTheOthersOnATimeline)
{
    const ProjectRecord record = imletWithHistory();
    openWindow({record});
    // The web chat is a day newer than the Claude Code session, yet the card holds the latter: the
    // newest entry is not simply the current one.
    SessionsTabModel *tab = showSessions(record);
    ASSERT_TRUE(tab);

    EXPECT_EQ(text("sessionCardTitle"), "Added the checkout and its tests");
    // The number is waited for, as the card can be up before its commits are counted; on failure
    // the text last shown is printed.
    EXPECT_TRUE(waitUntil([&] { return text("sessionCardBadgeText") == "2 commits since this session"; }))
        << text("sessionCardBadgeText").toStdString();
    EXPECT_EQ(text("sessionBranch"), "main");
    EXPECT_TRUE(shown("sessionUncommitted"));
    EXPECT_EQ(text("sessionsSectionTitle"), "Earlier Sessions");
    // Four sessions, less the one on the card.
    EXPECT_EQ(text("sessionsEarlierCount"), "3");
    QStringList titles;
    for (QQuickItem *each : itemsNamed(window->contentItem(), "sessionRowTitle"))
        titles << each->property("text").toString();
    EXPECT_EQ(titles, (QStringList{"Sketched the pricing page", "Moved prices to a table", "Untitled session"}));
    EXPECT_EQ(text("sessionNote"), "Demo for Sam");
    EXPECT_EQ(text("sessionCantResume"), "Can't be resumed");
    EXPECT_EQ(text("sessionCardTitle"), "Added the checkout and its tests");
    EXPECT_TRUE(AppCommands::shared().sessionsFocused());

    Theme::shared().setDark(true);
    press(Qt::Key_Down);
    // One Down leads to web, the first row under the card; a second one would lead on to codex.
    EXPECT_EQ(tab->selectedID(), "web");
    screenshot("sessions-tab-dark.png");
    Theme::shared().setDark(false);
    screenshot("sessions-tab-light.png");

    // Another tab: the keys go back to the imlet list.
    shown("projectDetail")->property("pageState").value<ProjectDetailState *>()->setTab(DetailTab::overview);
    // Focus follows the change of tab with a delay, hence the wait.
    EXPECT_TRUE(waitUntil([&] { return !AppCommands::shared().sessionsFocused(); }));
}

// Ctrl+Backspace and Delete remove the selected session at once; Ctrl+Z,
// the window's undo, puts each back where it was.
TEST_F(SessionsTabTest, TheKeysRemoveTheSelectedSessionAndCtrlZPutsItBack)
{
    const ProjectRecord record = imletWithHistory();
    openWindow({record});
    SessionsTabModel *tab = showSessions(record);
    ASSERT_TRUE(tab);

    // Two steps down, past web to codex, which lies between two others; a session put back at
    // either end of the list would therefore be noticed.
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    ASSERT_EQ(tab->selectedID(), "codex");
    press(Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(storedIDs(record.id), (QStringList{"web", "cur", "bare"}));
    EXPECT_EQ(store->notice(), "Removed from history. Press Ctrl+Z to undo.");
    // Ctrl+Backspace must act on the session alone. If it also reached the imlet list, the imlet's
    // selection could change.
    EXPECT_EQ(store->selectedID(), record.id) << "the imlet itself stays";

    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(storedIDs(record.id), (QStringList{"web", "cur", "codex", "bare"}));
    // Index 2 is codex again. Its note shows that the whole entry came back and not just its id.
    EXPECT_EQ(store->record(record.id)->allSessions()[2].note, QStringLiteral("Demo for Sam"));

    // Delete too; this time Edit ▸ Undo, which names what it undoes.
    tab->setSelectedID("bare");
    // The last session is removed this time, so undo has to put one back at the end of the list as
    // well as in the middle.
    press(Qt::Key_Delete);
    EXPECT_EQ(storedIDs(record.id), (QStringList{"web", "cur", "codex"}));
    auto *menus = window->findChild<MenuCommands *>();
    ASSERT_TRUE(menus);
    ASSERT_TRUE(menus->item("undo"));
    EXPECT_EQ(menus->item("undo")->title, "Undo Remove Session");
    EXPECT_TRUE(menus->trigger("undo"));
    EXPECT_EQ(storedIDs(record.id), (QStringList{"web", "cur", "codex", "bare"}));
    // Two removals and two undos, one by key and one by menu, leave the item disabled.
    EXPECT_FALSE(menus->item("undo")->enabled) << "nothing left to undo";
    EXPECT_EQ(store->projects().size(), 1);
}

// The note editor over the window: typed into and saved with Return, or
// left with Escape; and the question before an older session is resumed.
TEST_F(SessionsTabTest, TheNoteEditorAndTheResumeQuestionComeOverTheWindow)
{
    const ProjectRecord record = imletWithHistory();
    openWindow({record});
    SessionsTabModel *tab = showSessions(record);
    ASSERT_TRUE(tab);

    tab->trigger("codex", "editNote");
    QQuickItem *field = nullptr;
    // Being visible is not enough: keys go to the item with the focus, so typing waits until the
    // field has it.
    ASSERT_TRUE(waitUntil([&] { return (field = shown("sessionsNoteField")) && field->hasActiveFocus(); }));
    EXPECT_EQ(field->property("text").toString(), "Demo for Sam");
    EXPECT_EQ(text("sessionsNoteSubtitle"), "Moved prices to a table");
    screenshot("sessions-note-editor.png");
    // Selects the old note, so the typed text replaces it instead of joining it.
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    // Each event carries its character as text, with no key code, so the field receives exactly
    // these characters, spaces and capitals included.
    for (const QChar c : QStringLiteral("For the launch"))
        QTest::sendKeyEvent(QTest::Click, window, Qt::Key_unknown, QString(c), Qt::NoModifier);
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return shown("sessionsNoteField") == nullptr; }));
    store->load();
    // Read from the reloaded store, so the note has to have reached the file before this passes.
    EXPECT_EQ(store->record(record.id)->allSessions()[2].note, QStringLiteral("For the launch"));

    tab->editNote("codex");
    ASSERT_TRUE(waitUntil([&] { return (field = shown("sessionsNoteField")) && field->hasActiveFocus(); }));
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    // Empties the field before Escape. Had leaving saved the text, the stored note would now be
    // empty instead of "For the launch".
    QTest::keyClick(window, Qt::Key_Backspace);
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return shown("sessionsNoteField") == nullptr; }));
    // An empty target means that the editor is closed for the model too, and not merely hidden.
    EXPECT_EQ(tab->noteTargetID(), QString());
    store->load();
    EXPECT_EQ(store->record(record.id)->allSessions()[2].note, QStringLiteral("For the launch"));

    tab->trigger("codex", "askResume");
    ASSERT_TRUE(waitUntil([&] { return shown("sessionsResumeMessage") != nullptr; }));
    // The 2 counts the sessions newer than codex, which is of the 18th: cur of the 19th and web of
    // the 20th. The older bare session is left out.
    EXPECT_EQ(text("sessionsResumeMessage"),
              "This conversation doesn't know about the 2 sessions after it, so it may work from older code. "
              "Continuing the current version is usually safer.");
    screenshot("sessions-resume-question.png");
    clickCentre(*window, shown("sessionsResumeCancel"));
    EXPECT_TRUE(waitUntil([&] { return shown("sessionsResumeMessage") == nullptr; }));
    // Cancel has to clear the target as well as hide the question.
    EXPECT_EQ(tab->resumeTargetID(), QString());
}

// "Add Chat Link…" opens the window's chat-link sheet for this imlet; the
// link added there shows on the timeline at once.
TEST_F(SessionsTabTest, AddChatLinkOpensTheSheetAndTheChatJoinsTheHistory)
{
    const ProjectRecord record = imletWithHistory();
    openWindow({record});
    ASSERT_TRUE(showSessions(record));

    clickCentre(*window, shown("sessionsAddChatLink"));
    ASSERT_TRUE(waitUntil([&] { return shown("chatLinkSheet") != nullptr; }));
    EXPECT_EQ(state->presentation(), "chatLink");
    EXPECT_EQ(text("explanation"), "A claude.ai or ChatGPT conversation that worked on pricing.");
    // The click gives the field the focus that the typed characters need.
    clickCentre(*window, shown("linkField"));
    for (const QChar c : QStringLiteral("https://chatgpt.com/c/42"))
        QTest::sendKeyEvent(QTest::Click, window, Qt::Key_unknown, QString(c), Qt::NoModifier);
    screenshot("sessions-chat-link-sheet.png");
    press(Qt::Key_Return);

    ASSERT_TRUE(waitUntil([&] { return shown("chatLinkSheet") == nullptr; }));
    EXPECT_EQ(state->presentation(), QString());
    // The four sessions of the history and the new chat.
    EXPECT_EQ(storedIDs(record.id).size(), 5);
    // The link was added just now, so it comes before the sessions dated March 2025.
    EXPECT_EQ(store->record(record.id)->allSessions().first().link, QStringLiteral("https://chatgpt.com/c/42"));
    // Five sessions less the one on the card. The row count is waited for, while the stored list
    // above was read straight away.
    EXPECT_TRUE(waitUntil([&] { return text("sessionsEarlierCount") == "4"; }));
    // With the sheet closed the keys have to work the list again, without a click on it.
    EXPECT_TRUE(AppCommands::shared().sessionsFocused()) << "back on the list";
}

// Two terminals installed: the card's further ways to continue hold the
// "Continue Once In" submenu, and its choice opens the session there.
TEST_F(SessionsTabTest, TheCardsMenuContinuesOnceInAnotherTerminal)
{
    const ProjectRecord record = imletWithHistory();
    // The programs are put in place before the window opens, so the menu is built with both
    // terminals to be found.
    FakeApps apps(path("apps"));
    // Writes one argument to a line and appends, so a second start would add to the file and not
    // replace it.
    apps.addProgram("gnome-terminal", "#!/bin/bash\nprintf '%s\\n' \"$@\" >> '" + path("gnome-args").toUtf8() + "'\n");
    apps.addProgram("konsole", "#!/bin/bash\nexit 0\n");
    openWindow({record});
    ASSERT_TRUE(showSessions(record));

    clickCentre(*window, shown("sessionMoreWays"));
    auto *menu = window->findChild<QObject *>("sessionMoreWaysMenu");
    ASSERT_TRUE(menu);
    ASSERT_TRUE(waitUntil([&] { return menu->property("opened").toBool(); }));
    EXPECT_EQ(menu->property("count").toInt(), 3);
    QObject *onceIn = nullptr;
    for (QObject *each : menu->findChildren<QObject *>()) {
        // The submenu is told from its siblings by the start of its class name.
        if (QByteArray(each->metaObject()->className()).startsWith("SessionRowSubmenu"))
            onceIn = each;
    }
    ASSERT_TRUE(onceIn);
    EXPECT_EQ(onceIn->property("title").toString(), "Continue Once In");
    screenshot("sessions-more-ways-menu.png");

    QQuickItem *gnome = nullptr;
    // `itemAt` belongs to a menu type known only to QML, so it is called by name. The return type
    // has to be given as declared, or the call fails and `gnome` stays null, which the next
    // assertion catches.
    QMetaObject::invokeMethod(onceIn, "itemAt", Q_RETURN_ARG(QQuickItem *, gnome), Q_ARG(int, 0));
    ASSERT_TRUE(gnome);
    EXPECT_EQ(gnome->property("text").toString(), "GNOME Terminal");
    // Emits the item's signal directly, which saves opening the submenu and finding its place on
    // screen.
    QMetaObject::invokeMethod(gnome, "triggered");
    // Waits for content and not just for the file, as the shell creates the file before `printf`
    // fills it.
    ASSERT_TRUE(waitUntil([&] { return !readFile(path("gnome-args")).isEmpty(); }));
    EXPECT_TRUE(readFile(path("gnome-args")).contains("Resume 0b1c2d3e.command"));
    EXPECT_TRUE(waitUntil([&] { return !menu->property("opened").toBool(); }));
}

TEST_F(SessionsTabTest, AnImletWithoutSessionsTellsHowTheyGetThere)
{
    const ProjectRecord record = commandImlet("fresh", "exec sleep 60\n");
    openWindow({record});
    ASSERT_TRUE(showSessions(record));

    EXPECT_TRUE(shown("sessionsEmptyState"));
    EXPECT_FALSE(shown("sessionsList"));
    // With no sessions there is no list to hold the keys, and that is the state in which Delete is
    // tried next.
    EXPECT_FALSE(AppCommands::shared().sessionsFocused());
    // Delete is the sessions list's key only: it never asks to remove the imlet.
    press(Qt::Key_Delete);
    // An empty presentation means that no sheet or question has opened over the window.
    EXPECT_EQ(state->presentation(), QString());
    screenshot("sessions-tab-empty.png");
    Theme::shared().setDark(true);
    screenshot("sessions-tab-empty-dark.png");

    // The empty page has its own button, with a different name from the one on the timeline, and
    // both lead to the same sheet.
    clickCentre(*window, shown("sessionsEmptyAddChatLink"));
    EXPECT_TRUE(waitUntil([&] { return state->presentation() == "chatLink"; }));
}

} // namespace
