/*
 * Runs MenuCommands over a started RegistryStore, a ShortcutStore and a ContentViewState, and
 * checks the menu layout, the key bindings, which items are enabled and what a triggered item
 * does. A test first makes its records, then calls open(), which writes them and builds the
 * objects on top of each other. Effects are read from outside: posts on the shared CommandBus
 * through a QSignalSpy, opened and revealed places through RecordingOpener, held-back commands
 * through the beep count. The beeper and the session resumer are process-wide hooks, so TearDown
 * takes them off again. Runs end on their own time, which is why such checks go through waitUntil.
 */
#include "MenuCommands.h"

#include "CommandBus.h"
#include "ContentViewState.h"
#include "Defaults.h"
#include "ManagedRun.h"
#include "QuickOpenModel.h"
#include "RegistryStore.h"
#include "ShortcutStore.h"
#include "Timestamp.h"
#include "support/FreePort.h"
#include "support/RecordingOpener.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"
#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each menu as "Title" or "Title  Keys" lines, a separator as "—".
QStringList lines(const MenuCommands::Menu &menu)
{
    QStringList list;
    // One entry per item, so comparing with an expected list checks order and separators along
    // with the texts. Two spaces part title and keys: "Quit" with its shortcut gives "Quit
    // Ctrl+Q", while "Toggle Sidebar", which has none, stays the bare title.
    for (const MenuCommands::Item &item : menu.items) {
        if (item.isSeparator())
            list << QStringLiteral("—");
        else
            list << (item.shortcut ? item.title + "  " + item.shortcutText() : item.title);
    }
    return list;
}

// The menus over a started store, a shortcut store of their own and the
// window's state; the beep is counted instead of sounded.
class MenuCommandsTest : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        // The hook is static and its lambda holds this fixture, so it must be cleared before the
        // fixture goes: a later beep would otherwise count into a destroyed object.
        MenuCommands::setBeeper([this] { ++beeps; });
    }

    // The order matters. The hooks go first and the runs end while the store still exists. Then
    // commands goes before the state, store and shortcuts it works on, and state before the store
    // it was given. The base comes last, the reverse of SetUp.
    void TearDown() override
    {
        MenuCommands::setBeeper(nullptr);
        // One test sets a resumer that captures a local list by reference. That list is gone by
        // now, so the hook must not outlive the test either.
        MenuCommands::setSessionResumer(nullptr);
        // The store is null when a test ends before open(). Otherwise its runs are ended here so
        // that no server process stays behind.
        if (store)
            store->terminateAllRuns();
        commands.reset();
        state.reset();
        store.reset();
        shortcuts.reset();
        Sandbox::TearDown();
    }

    // Call it once the records are complete: the store is started from the registry file written
    // here, so a later change to the caller's copy does not reach it.
    void open(const QList<ProjectRecord> &records)
    {
        writeRegistry(records);
        store = startedStore(registryPath());
        state = std::make_unique<ContentViewState>();
        state->setStore(store.get());
        shortcuts = std::make_unique<ShortcutStore>(Defaults::shared());
        // The menus work on this same ShortcutStore, not a copy: tests change it through
        // `shortcuts` and expect the menus to follow. It therefore has to outlive commands.
        commands = std::make_unique<MenuCommands>(*shortcuts);
        commands->setStore(store.get());
        commands->setState(state.get());
        // Without updates the Help menu has no "Check for Updates…" item, so the expected menus
        // are the same whatever the build is set up for.
        commands->setUpdatesConfigured(false);
    }

    // Each call makes a new id, so records of one name stay distinct; copying a record copies its
    // id too. An empty projectPath gives an imlet without a folder.
    ProjectRecord imlet(const QString &name, LaunchAction launch, const QString &projectPath)
    {
        return ProjectRecord(QUuid::createUuid(), name, QString(), QStringLiteral("Codex"), projectPath, launch,
                             std::nullopt, std::nullopt, false, timestampNow(), timestampNow());
    }

    // A command imlet whose bash start script serves its folder on the port
    // Imlet hands it.
    ProjectRecord server(const QString &name)
    {
        // The script needs its executable bit, hence 0700. With exec, python takes over the
        // shell's process, so ending the run ends the server itself and leaves no child of a shell
        // behind.
        const QString script = writeFile(name + "/Start.command",
                                         "#!/bin/bash\nexec python3 -m http.server \"$PORT\" --bind 127.0.0.1\n", 0700);
        ProjectRecord record = imlet(name, LaunchAction{LaunchKind::command, script}, path(name));
        record.preferredPort = freeLoopbackPort();
        return record;
    }

    // Dereferences without a check, so the key must name an item that exists at the moment.
    // "checkForUpdates", for one, has none while updates are not configured.
    bool enabled(const QString &key) const { return commands->item(key)->enabled; }

    // Counts from SetUp on; a test that checks in rounds sets it back to 0 itself.
    int beeps = 0;
    // Members are destroyed from the bottom up, so even without TearDown commands would go before
    // the three objects it uses, and state before store.
    std::unique_ptr<RegistryStore> store;
    std::unique_ptr<ContentViewState> state;
    std::unique_ptr<ShortcutStore> shortcuts;
    std::unique_ptr<MenuCommands> commands;
};

TEST_F(MenuCommandsTest, TheMenusAreLaidOutTheLinuxWay)
{
    open({});
    const QList<MenuCommands::Menu> menus = commands->layout();
    // Fatal on a mismatch, because the loop below indexes five menus.
    ASSERT_EQ(menus.size(), 5);
    struct Row {
        const char *title;
        QStringList lines;
    };
    const Row rows[] = {
        {"File",
         {"New Imlet…  Ctrl+N", "Add from Folder…  Ctrl+Shift+N", "—", "Quick Open  Ctrl+K", "—", "Settings…  Ctrl+,",
          "—", "Quit  Ctrl+Q"}},
        {"Edit",
         {"Undo  Ctrl+Z", "Redo  Ctrl+Shift+Z", "—", "Cut  Ctrl+X", "Copy  Ctrl+C", "Paste  Ctrl+V",
          "Select All  Ctrl+A", "—", "Find Imlet  Ctrl+F"}},
        {"View",
         {"Show Imlets  Ctrl+1", "Show Gallery  Ctrl+2", "—", "Previous Tab  Ctrl+Shift+[", "Next Tab  Ctrl+Shift+]",
          "—", "Toggle Sidebar", "Reset Window Size"}},
        {"Actions",
         {"Stop  Ctrl+.", "Restart  Ctrl+R", "—", "Continue Latest Session  Ctrl+Shift+C", "—",
          "Open in Editor  Ctrl+Shift+E", "Open in Terminal  Ctrl+Shift+T", "Show in Files  Ctrl+Shift+R", "—",
          "Edit Imlet  Ctrl+I"}},
        {"Help", {"Keyboard Shortcuts  Ctrl+/", "Send Feedback…", "—", "About Imlet"}},
    };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(rows[i].title);
        EXPECT_EQ(menus[i].title, rows[i].title);
        EXPECT_EQ(lines(menus[i]), rows[i].lines);
    }

    // Only a build with an update feed offers the check, and its menu says so
    // at once.
    QSignalSpy reshaped(commands.get(), &MenuCommands::menusChanged);
    // The spy is in place before the switch, and exactly one signal is expected by the time the
    // setter returns.
    commands->setUpdatesConfigured(true);
    EXPECT_EQ(reshaped.size(), 1);
    // Index 4 is Help. The check goes in above the separator, so the menu grows from four lines to
    // five.
    EXPECT_EQ(lines(commands->layout()[4]),
              (QStringList{"Keyboard Shortcuts  Ctrl+/", "Send Feedback…", "Check for Updates…", "—", "About Imlet"}));
    EXPECT_TRUE(commands->trigger("checkForUpdates"));
    // Switched off, the item is gone and not merely disabled: item() finds nothing, and triggering
    // its key is refused.
    commands->setUpdatesConfigured(false);
    EXPECT_FALSE(commands->item("checkForUpdates"));
    EXPECT_FALSE(commands->trigger("checkForUpdates"));
}

// The window answers the menus' keys; the text-editing keys stay with the
// text fields, which would lose them otherwise.
TEST_F(MenuCommandsTest, AChangedShortcutShowsAndBindsAtOnce)
{
    open({});
    // Looks the key up among the bindings the window gets. "(none)" means that there is no entry
    // at all, which an entry with an empty sequence would not give.
    const auto binding = [&](const QString &key) -> QString {
        for (const QVariant &each : commands->keyBindings()) {
            if (each.toMap().value("key") == key)
                return each.toMap().value("sequence").toString();
        }
        return QStringLiteral("(none)");
    };
    EXPECT_EQ(binding("stop"), "Ctrl+.");
    EXPECT_EQ(binding("previousTab"), "Ctrl+Shift+[");
    EXPECT_EQ(binding("newImlet"), "Ctrl+N");
    // The Edit menu still shows keys for these, such as "Undo  Ctrl+Z"; it is just the window's
    // binding that is left out.
    for (const char *text : {"undo", "redo", "cut", "copy", "paste", "selectAll"})
        EXPECT_EQ(binding(text), "(none)") << text;

    QSignalSpy changed(commands.get(), &MenuCommands::statesChanged);
    // Setting nullopt takes the shortcut away instead of restoring the default. Three views must
    // agree on it: the item has no shortcut, its text is empty and its binding is gone.
    shortcuts->set(std::nullopt, ShortcutAction::stop);
    EXPECT_GE(changed.size(), 1);
    EXPECT_FALSE(commands->item("stop")->shortcut);
    EXPECT_EQ(commands->shortcutTexts().value("stop").toString(), QString());
    EXPECT_EQ(binding("stop"), "(none)");

    // The key is given in lower case and shown in upper case: "j" with the first and third flags
    // on reads "Ctrl+Alt+J".
    shortcuts->set(KeyCombo{"j", true, false, true, false}, ShortcutAction::stop);
    EXPECT_EQ(commands->shortcutTexts().value("stop").toString(), "Ctrl+Alt+J");
    EXPECT_EQ(binding("stop"), "Ctrl+Alt+J");

    // Unlike setting nullopt, a reset brings the default back.
    shortcuts->reset(ShortcutAction::stop);
    EXPECT_EQ(commands->shortcutTexts().value("stop").toString(), "Ctrl+.");
}

TEST_F(MenuCommandsTest, TheActionsFollowTheSelection)
{
    // This test never starts it, so it stands for a command that can be restarted but not stopped.
    const ProjectRecord site = server("site");
    const ProjectRecord link = imlet("link", LaunchAction{LaunchKind::url, "https://example.com/"}, QString());
    ProjectRecord withSession = imlet("chat", LaunchAction::none(), path("chat"));
    SessionEntry session;
    session.id = QStringLiteral("one");
    session.provider = QStringLiteral("claude");
    session.sessionID = QStringLiteral("0F8C3C56-7D3B-4E8A-9C55-1B2D3E4F5A6B");
    withSession.sessions = QList<SessionEntry>{session};
    ProjectRecord lostSession = withSession;
    // Selection goes by id, so the copy needs one of its own to be told apart from the record it
    // came from.
    lostSession.id = QUuid::createUuid();
    lostSession.name = QStringLiteral("lost");
    // A non-const first() detaches the implicitly shared list, so withSession keeps its session
    // id. The optional holds a list here because it was set before the copy was made.
    lostSession.sessions->first().sessionID.reset();
    open({site, link, withSession, lostSession});
    // Does nothing while the enabled states are read; a recording one replaces it further down.
    MenuCommands::setSessionResumer([](RegistryStore &, const ProjectRecord &) {});

    // The order matters: each row's list of seven flags follows it, so the third flag is
    // "continueSession" and the last is "edit".
    const QStringList keys{"stop", "restart", "continueSession", "openInEditor", "openInTerminal", "showInFinder",
                           "edit"};
    struct Row {
        const char *what;
        std::optional<QUuid> selected;
        QList<bool> enabled;
    };
    // Stop and restart go with a command to run, continuing with a session that has its id, editor
    // and terminal with a folder. Showing in Files and editing need no more than a selection, as
    // the web address shows.
    const Row rows[] = {
        {"nothing selected", std::nullopt, {false, false, false, false, false, false, false}},
        {"a stopped command", site.id, {false, true, false, true, true, true, true}},
        {"a web address without a folder", link.id, {false, false, false, false, false, true, true}},
        {"a session that can be reopened", withSession.id, {false, false, true, true, true, true, true}},
        {"a session without its id", lostSession.id, {false, false, false, true, true, true, true}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // The flags are read right after the selection changes, with no event loop in between, so
        // they have to follow it at once.
        store->setSelectedID(row.selected);
        QList<bool> got;
        for (const QString &key : keys)
            got << enabled(key);
        EXPECT_EQ(got, row.enabled);
    }

    // Choosing it hands the selected record over, read again as it runs.
    QList<QUuid> resumed;
    MenuCommands::setSessionResumer(
        [&resumed](RegistryStore &, const ProjectRecord &record) { resumed << record.id; });
    // The loop ended on the record whose session cannot be reopened, so the command would be
    // disabled without this.
    store->setSelectedID(withSession.id);
    commands->trigger(QStringLiteral("continueSession"));
    // The whole list is compared, so a second call or another record would fail, as would a call
    // that came after trigger() returned.
    EXPECT_EQ(resumed, QList<QUuid>{withSession.id});
}

// The Actions items reach the store with the imlet selected when they are
// chosen, and only what can be chosen acts.
TEST_F(MenuCommandsTest, TheActionsActOnTheSelectedImlet)
{
    // Each server gets its own port, as both run side by side below.
    const ProjectRecord site = server("site");
    const ProjectRecord other = server("other");
    RecordingOpener opener;
    open({site, other});
    QSignalSpy posted(&CommandBus::shared(), &CommandBus::command);

    store->setSelectedID(site.id);
    EXPECT_FALSE(commands->trigger("stop")) << "nothing runs yet";
    // Opens the store's own copy of the record. The running state is checked with no wait, so
    // open() must have the run registered when it returns.
    store->open(*store->record(site.id), false);
    ASSERT_TRUE(store->isRunning(site.id)) << store->errorMessage().toStdString();
    EXPECT_TRUE(enabled("stop"));

    // The selection moves before the click: the click acts on the new one.
    store->setSelectedID(other.id);
    // The first imlet still runs, yet stop is off: the item looks at the selected imlet, not at
    // whether something runs.
    EXPECT_FALSE(enabled("stop"));
    // Restart also starts an imlet that is stopped. The new run may come up after trigger()
    // returns, hence the wait.
    EXPECT_TRUE(commands->trigger("restart"));
    ASSERT_TRUE(waitUntil([&] { return store->isRunning(other.id); })) << store->errorMessage().toStdString();
    EXPECT_TRUE(store->isRunning(site.id));

    store->setSelectedID(site.id);
    // True means that the command was taken; the process ends later.
    EXPECT_TRUE(commands->trigger("stop"));
    ASSERT_TRUE(waitUntil([&] { return !store->isRunning(site.id); }));
    EXPECT_TRUE(store->isRunning(other.id));

    EXPECT_TRUE(commands->trigger("showInFinder"));
    // The folder is revealed, not the start script inside it, and only once.
    EXPECT_EQ(opener.revealed, QStringList{path("site")});

    EXPECT_TRUE(commands->trigger("edit"));
    ASSERT_FALSE(posted.isEmpty());
    // Editing is a post on the bus that carries the imlet's id. The last post is read because
    // earlier commands in this test may have posted too.
    EXPECT_EQ(posted.last().at(0).toString(), "Imlet.editProject");
    EXPECT_EQ(posted.last().at(1).value<QUuid>(), site.id);
    // The refused stop at the start counts here as well: a disabled item refuses silently, while a
    // command held back by a sheet beeps.
    EXPECT_EQ(beeps, 0);
}

// What stands in front of the window holds the commands that wait for it;
// the few that concern no imlet and no sheet still act.
TEST_F(MenuCommandsTest, CommandsWaitBehindASheetAModalWindowOrQuickOpen)
{
    const ProjectRecord site = server("site");
    open({site});
    // Without a selection, restart, showInFinder and edit would be disabled, and the test could
    // not tell that from being held back.
    store->setSelectedID(site.id);
    RecordingOpener opener;
    QSignalSpy posted(&CommandBus::shared(), &CommandBus::command);
    QuickOpenModel quickOpen;
    QWindow modal;
    // Set before the window is shown, since Qt does not apply a change of modality to a visible
    // window.
    modal.setModality(Qt::ApplicationModal);

    struct Row {
        const char *what;
        // A failed ASSERT inside such a function leaves just that function, not the test, so the
        // checks after the call still run. ASSERT also needs the function to return void.
        std::function<void()> bringForward;
        std::function<void()> putAway;
    };
    // Each row puts one thing in front and takes the same thing away, so each must block by
    // itself. The modal window is waited for, because Qt may report it only after show() returns.
    const Row rows[] = {
        {"the add sheet", [&] { state->beginAdd(); ASSERT_EQ(state->presentation(), "add"); },
         [&] { state->dismiss("add"); }},
        {"quick open", [&] { quickOpen.show(); ASSERT_TRUE(QuickOpenModel::anyShown()); },
         [&] { quickOpen.close(); }},
        {"a modal window", [&] { modal.show(); ASSERT_TRUE(waitUntil([] { return QGuiApplication::modalWindow() != nullptr; })); },
         [&] { modal.hide(); }},
    };
    // Shown once so that the add sheet comes without the welcome before it.
    Defaults::shared().setValue(QString(ContentViewState::didShowFirstRunKey), true);
    // These are enabled with the stopped site selected. "stop" is not among them: with nothing
    // running it would be refused as disabled, without a beep, and the count below would be off.
    const QStringList waiting{"newImlet", "addFromFolder", "quickOpen", "findImlet", "showImlets", "showGallery",
                              "previousTab", "nextTab", "restart", "showInFinder", "edit"};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        row.bringForward();
        EXPECT_TRUE(commands->isBlocked());
        // Cleared after the thing is in front, so a post made while bringing it up does not count
        // against the commands.
        posted.clear();
        beeps = 0;
        for (const QString &key : waiting) {
            EXPECT_TRUE(enabled(key)) << key.toStdString() << ": held back, not disabled";
            EXPECT_FALSE(commands->trigger(key)) << key.toStdString();
        }
        // One beep for each command held back: eleven keys, eleven beeps.
        EXPECT_EQ(beeps, waiting.size());
        EXPECT_TRUE(posted.isEmpty());
        EXPECT_TRUE(opener.revealed.isEmpty());
        // A restart that slipped through would have started the site.
        EXPECT_FALSE(store->isRunning(site.id));

        // These go through.
        EXPECT_TRUE(commands->trigger("resetWindowSize"));
        // The list was empty just above, so this one post comes from the reset.
        ASSERT_EQ(posted.size(), 1);
        EXPECT_EQ(posted.last().at(0).toString(), "Imlet.resetWindowSize");
        // The opener lives through all the rows and keeps earlier feedback pages, so the count is
        // compared with the one just before.
        const qsizetype opened = opener.opened.size();
        EXPECT_TRUE(commands->trigger("sendFeedback"));
        EXPECT_EQ(opener.opened.size(), opened + 1);
        // The two commands that went through added no beep.
        EXPECT_EQ(beeps, waiting.size());
        row.putAway();
        EXPECT_FALSE(commands->isBlocked());
    }

    // With nothing in front they post what they stand for.
    posted.clear();
    // The order matters, as the posts are checked by index below.
    for (const QString &key : QStringList{"newImlet", "showGallery", "nextTab"})
        EXPECT_TRUE(commands->trigger(key));
    ASSERT_EQ(posted.size(), 3);
    EXPECT_EQ(posted[0].at(0).toString(), "Imlet.newProject");
    EXPECT_EQ(posted[1].at(0).toString(), "Imlet.showPage");
    EXPECT_EQ(posted[1].at(1).toString(), "gallery");
    EXPECT_EQ(posted[2].at(0).toString(), "Imlet.switchTab");
    EXPECT_EQ(posted[2].at(1).toInt(), 1);
}

TEST(MenuCommandsFeedback, TheVersionIsSentEncodedKeepingDotsDashesAndPluses)
{
    struct Row {
        const char *what;
        QString version;
        QString url;
    };
    // The version must stay one value of the query. Left plain, the "&" in "1&v=2#top" would start
    // another parameter and the "#" the fragment, so "v" would arrive as "1". Letters beyond ASCII
    // are encoded by their UTF-8 bytes: "é" becomes "%C3%A9".
    const Row rows[] = {
        {"a plain version", "1.2.3", "https://example.org/feedback/?v=1.2.3"},
        {"a space", "1.0 beta", "https://example.org/feedback/?v=1.0%20beta"},
        // An address writes "_" and "~" plain whichever way they are given:
        // to a server both forms are the same.
        {"kept marks", "1.0-rc+build_7~x", "https://example.org/feedback/?v=1.0-rc+build_7~x"},
        {"marks that are encoded", "1/2:3?4@5!6'7(8)9*", "https://example.org/feedback/?v=1%2F2%3A3%3F4%405%216%277%288%299%2A"},
        {"what would end the query", "1&v=2#top", "https://example.org/feedback/?v=1%26v%3D2%23top"},
        {"letters beyond ASCII", "1.0é", "https://example.org/feedback/?v=1.0%C3%A9"},
        {"no version", "", "https://example.org/feedback/?v="},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const std::optional<QUrl> url = MenuCommands::feedbackURL(row.version, "https://example.org");
        ASSERT_TRUE(url);
        // FullyEncoded is needed: the default form would turn "%20" back into a blank and hide
        // what is tested. Standard strings print readably when a row fails.
        EXPECT_EQ(url->toString(QUrl::FullyEncoded).toStdString(), row.url.toStdString());
    }
    // A base that is no address gives no URL at all, not a broken one.
    EXPECT_FALSE(MenuCommands::feedbackURL("1.0", "not an address"));
}

TEST_F(MenuCommandsTest, SendFeedbackOpensThePageForThisVersion)
{
    open({});
    RecordingOpener opener;
    // The version belongs to the whole process. It is put back right after the trigger, before an
    // ASSERT could leave the test with the changed value in place.
    const QString version = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion("2.1 beta");
    EXPECT_TRUE(commands->trigger("sendFeedback"));
    QCoreApplication::setApplicationVersion(version);
    ASSERT_EQ(opener.opened.size(), 1);
    // Called without a base, as the default one applies to both sides. That comparison alone would
    // not show the encoding, so the end of the address is checked as text too.
    EXPECT_EQ(opener.opened[0], *MenuCommands::feedbackURL("2.1 beta"));
    EXPECT_TRUE(opener.opened[0].toString(QUrl::FullyEncoded).endsWith("/feedback/?v=2.1%20beta"));
}

} // namespace
