/*
 * Posts commands on the shared CommandBus and checks what MainWindowCommands makes of them. A test
 * prepares its records, and open writes them to the sandbox registry and builds the store, the
 * state over the store and the commands over the state. Effects are read from the state (page,
 * sheet) and the store (selection, runs) straight after posting, so the answer has to be complete
 * when post returns. Besides typed helpers such as postMoveSelection, the tests use the plain post
 * with a name and a QVariant, which can also carry a value of the wrong type.
 */
#include "MainWindowCommands.h"

#include "CommandBus.h"
#include "ContentViewState.h"
#include "Defaults.h"
#include "QuickOpenModel.h"
#include "RegistryStore.h"
#include "Timestamp.h"
#include "UuidText.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The window's state over a started store, with the commands answered as
// the main window answers them.
class MainWindowCommandsTest : public Sandbox
{
protected:
    // Goes against the order of open, because the commands were given a pointer to the state and
    // the state one to the store. Runs are ended while the store still exists, so that the
    // sleeping script of the primary action test is not left behind. The store is null if a test
    // stops before open.
    void TearDown() override
    {
        if (store)
            store->terminateAllRuns();
        commands.reset();
        state.reset();
        store.reset();
        Sandbox::TearDown();
    }

    void open(const QList<ProjectRecord> &records)
    {
        // The registry comes first, since the store is started from that file. Changing the
        // caller's list after this call does not reach the store.
        writeRegistry(records);
        store = startedStore(registryPath());
        state = std::make_unique<ContentViewState>();
        state->setStore(store.get());
        commands = std::make_unique<MainWindowCommands>();
        commands->setState(state.get());
    }

    // The folder is written under "~", as the user's own are: a search must
    // not find an imlet by the letters of the test's random home folder.
    ProjectRecord imlet(const QString &name)
    {
        // The folder is made at path(name), while the record names it as "~/" plus the name. Both
        // mean the same place as long as the sandbox is the home folder.
        QDir().mkpath(path(name));
        return ProjectRecord(QUuid::createUuid(), name, QString(), QStringLiteral("Codex"), QStringLiteral("~/") + name,
                             LaunchAction::none(), std::nullopt, std::nullopt, false, timestampNow(), timestampNow());
    }

    // Five imlets, "a" to "e" in the sidebar's order.
    QList<ProjectRecord> five()
    {
        QList<ProjectRecord> records;
        for (const char *name : {"a", "b", "c", "d", "e"})
            records << imlet(name);
        return records;
    }

    // A missing selection becomes a word that no test imlet has as its name, so it can be compared
    // like any other result.
    QString selectedName() const
    {
        const std::optional<ProjectRecord> selected = store->selectedRecord();
        return selected ? selected->name : QStringLiteral("(none)");
    }

    std::unique_ptr<RegistryStore> store;
    std::unique_ptr<ContentViewState> state;
    std::unique_ptr<MainWindowCommands> commands;
};

TEST_F(MainWindowCommandsTest, MovingTheSelectionStopsAtTheEnds)
{
    const QList<ProjectRecord> records = five();
    open(records);
    struct Row {
        const char *what;
        std::optional<int> selected;
        QVariant step;
        QString expected;
    };
    // Positions count from 0, so the third imlet is 2. From there a step of 10 aims at 12 and is
    // held at 4, the last; a step of -10 aims at -8 and is held at 0. The text "3" must move by
    // one, from a to b; read as a number it would reach d. The double -2.0 goes from 4 to 2, which
    // is c.
    const Row rows[] = {
        {"far down from the third", 2, 10, "e"},
        {"far up from the third", 2, -10, "a"},
        {"one down", 2, 1, "d"},
        {"up with nothing selected starts at the last", std::nullopt, -1, "e"},
        {"down with nothing selected starts at the first", std::nullopt, 1, "a"},
        {"a step that is no number counts as one", 0, QStringLiteral("3"), "b"},
        {"a missing step counts as one", 3, QVariant(), "e"},
        {"a step from QML, a whole double", 4, -2.0, "c"},
    };
    // Moves are answered on this page; the next test shows four others where they are ignored.
    state->setPage(ImletPage::projects);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        store->setSelectedID(row.selected ? std::optional<QUuid>(records[*row.selected].id) : std::nullopt);
        CommandBus::shared().post("Imlet.moveSelection", row.step);
        EXPECT_EQ(selectedName(), row.expected);
        EXPECT_EQ(state->page(), ImletPage::projects);
    }

    // A search that hides the selection starts again from an end.
    store->setSelectedID(records[4].id);
    // Of the five imlets this leaves b alone in view, while e was the one selected. With a single
    // match both ends are the same imlet, so the direction of the step does not matter here.
    state->setSearch("b");
    CommandBus::shared().postMoveSelection(1);
    EXPECT_EQ(selectedName(), "b");
}

TEST_F(MainWindowCommandsTest, TheSelectionStaysWhileQuickOpenOrAnotherPageIsShown)
{
    const QList<ProjectRecord> records = five();
    open(records);
    store->setSelectedID(records[2].id);
    // Two commands are tried on each page: the move must leave c selected, and the removal must
    // bring up no confirmation although there is a selection to ask about.
    for (ImletPage page : {ImletPage::gallery, ImletPage::running, ImletPage::ports, ImletPage::network}) {
        SCOPED_TRACE(ImletPages::rawValue(page).toStdString());
        state->setPage(page);
        CommandBus::shared().postMoveSelection(1);
        CommandBus::shared().post("Imlet.removeSelection");
        EXPECT_EQ(selectedName(), "c");
        EXPECT_EQ(state->presentation(), QString());
    }
    state->setPage(ImletPage::projects);
    // The model is not handed to the state or the commands, so its hold on the selection has to
    // reach them through something shared. After closing, one step leads from c to d; a step saved
    // up from before would have led to e.
    QuickOpenModel quickOpen;
    quickOpen.show();
    CommandBus::shared().postMoveSelection(1);
    EXPECT_EQ(selectedName(), "c");
    quickOpen.close();
    CommandBus::shared().postMoveSelection(1);
    EXPECT_EQ(selectedName(), "d");
}

TEST_F(MainWindowCommandsTest, PagesAreChosenByTheirExactWord)
{
    const QList<ProjectRecord> records = five();
    open(records);
    struct Row {
        const char *what;
        QVariant object;
        ImletPage page;
        QString selected;
    };
    // An unknown word, another letter case or a number leads to the imlets page instead of being
    // ignored. Arriving there with nothing selected picks the first imlet, a, while the gallery
    // and the ports leave the selection empty.
    const Row rows[] = {
        {"the gallery", QStringLiteral("gallery"), ImletPage::gallery, "(none)"},
        {"the ports", QStringLiteral("ports"), ImletPage::ports, "(none)"},
        {"another letter case", QStringLiteral("Gallery"), ImletPage::projects, "a"},
        {"a page the command does not name", QStringLiteral("running"), ImletPage::projects, "a"},
        {"the imlets", QStringLiteral("imlets"), ImletPage::projects, "a"},
        {"no text", 2, ImletPage::projects, "a"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        store->setSelectedID(std::nullopt);
        // No row expects the network page, so a command that did nothing would be noticed.
        state->setPage(ImletPage::network);
        CommandBus::shared().post("Imlet.showPage", row.object);
        EXPECT_EQ(state->page(), row.page);
        EXPECT_EQ(selectedName(), row.selected);
    }
    // A selection already made is kept.
    store->setSelectedID(records[3].id);
    CommandBus::shared().postShowPage("imlets");
    EXPECT_EQ(selectedName(), "d");
}

TEST_F(MainWindowCommandsTest, CommandsOpenTheirSheetsAndPages)
{
    const QList<ProjectRecord> records = five();
    open(records);
    CommandBus &bus = CommandBus::shared();
    {
        SCOPED_TRACE("the editor, only for an imlet that is there");
        // Neither of these two may open the editor: the first id belongs to no record, and the
        // second is a good id passed as text instead of a QUuid.
        bus.postEditProject(QUuid::createUuid());
        bus.post("Imlet.editProject", uuidText(records[1].id));
        EXPECT_EQ(state->presentation(), QString());
        bus.postEditProject(records[1].id);
        EXPECT_EQ(state->presentation(), "editor");
        EXPECT_EQ(selectedName(), "b");
        state->dismiss("editor");
    }
    {
        SCOPED_TRACE("the network page, with or without sharing");
        bus.postShowConnection("someone");
        EXPECT_EQ(state->page(), ImletPage::network);
        // The network page is showing now, so this command has to change the page itself and not
        // merely select.
        bus.postShowProject(records[0].id);
        EXPECT_EQ(state->page(), ImletPage::projects);
    }
    {
        SCOPED_TRACE("adding from a folder and with an address");
        bus.post("Imlet.addFromFolder");
        EXPECT_EQ(state->presentation(), "bulkAdd");
        state->dismiss("bulkAdd");
        bus.post("Imlet.addWithURL", QStringLiteral("https://example.com/"));
        EXPECT_EQ(state->presentation(), QString()) << "a text is no address";
        bus.postAddWithURL(QUrl::fromLocalFile(path("c")));
        EXPECT_EQ(state->presentation(), "add");
        EXPECT_EQ(state->droppedURL(), QUrl::fromLocalFile(path("c")));
        state->dismiss("add");
    }
    {
        SCOPED_TRACE("removing asks about the selection");
        store->setSelectedID(records[2].id);
        bus.post("Imlet.removeSelection");
        EXPECT_EQ(state->presentation(), "removeConfirmation");
        EXPECT_EQ(state->presentedProject().toMap().value("name").toString(), "c");
        // Dismissing counts as declining: the record must still be there, so the command alone
        // removes nothing.
        state->dismiss("removeConfirmation");
        EXPECT_TRUE(store->record(records[2].id));
    }
}

// The welcome comes before the first add of a user with no imlets; closing
// it goes on to the add sheet, and the next add opens that directly.
TEST_F(MainWindowCommandsTest, NewImletWelcomesANewUserFirst)
{
    open({});
    CommandBus::shared().post("Imlet.newProject");
    EXPECT_EQ(state->presentation(), "firstRun");
    state->dismiss("firstRun");
    EXPECT_EQ(state->presentation(), "add");
    state->dismiss("add");
    // No imlet was added in between, so the store is as empty as the first time. The welcome must
    // therefore depend on having been shown before and not just on the number of imlets.
    CommandBus::shared().post("Imlet.newProject");
    EXPECT_EQ(state->presentation(), "add");
}

TEST_F(MainWindowCommandsTest, ThePrimaryActionStartsTheSelectedImletOnItsPage)
{
    ProjectRecord site = imlet("site");
    // The script leaves its mark first and then turns into a 30 second sleep, so the run is still
    // alive when the test asks about it. Mode 0700 makes it executable, and the space in its name
    // has to survive the launch.
    site.launch = LaunchAction{LaunchKind::command,
                               writeFile("site/Start site.command",
                                         "#!/bin/bash\ntouch \"$HOME/started\"\nexec sleep 30\n", 0700)};
    open({site});
    store->setSelectedID(site.id);

    // The gallery is tried first, while nothing is running, so a start from the wrong page cannot
    // be mistaken for the later one.
    state->setPage(ImletPage::gallery);
    CommandBus::shared().post("Imlet.primaryOnSelection");
    EXPECT_FALSE(store->isRunning(site.id));

    state->setPage(ImletPage::projects);
    CommandBus::shared().post("Imlet.primaryOnSelection");
    // The run must be known as soon as post returns, but the script works in its own process, so
    // its mark has to be waited for. Without a run that wait would be pointless, hence the
    // assertion.
    ASSERT_TRUE(store->isRunning(site.id)) << store->errorMessage().toStdString();
    EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(path("started")); }));
}

// Commands posted once the window's root is gone change nothing.
TEST_F(MainWindowCommandsTest, NothingAnswersOnceTheWindowIsGone)
{
    const QList<ProjectRecord> records = five();
    open(records);
    state->setPage(ImletPage::gallery);
    // The bus is shared and lives on, so destroying the commands must also end their answering.
    // State and store stay alive, which lets the test see that the posts below changed nothing.
    commands.reset();
    CommandBus::shared().postShowPage("ports");
    CommandBus::shared().post("Imlet.newProject");
    EXPECT_EQ(state->page(), ImletPage::gallery);
    EXPECT_EQ(state->presentation(), QString());
}

} // namespace
