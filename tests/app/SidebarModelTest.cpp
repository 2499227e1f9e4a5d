/*
 * Checks what the sidebar shows and does, with its model running on a real RegistryStore and
 * window state. The fixture's open() writes a registry, starts a store from it, hands the store to
 * the window state and the window state to the sidebar. A test then changes one of these and reads
 * the outcome from the sidebar. Records and runs belong to the store, search text and page to the
 * window state, and sort order and appearance to the shared Defaults. Shared imlets arrive through
 * setReceived() or through a SharingCenter set on the store.
 */
#include "SidebarModel.h"

#include "ConnectionStore.h"
#include "ContentViewState.h"
#include "Defaults.h"
#include "ReceivedImletRow.h"
#include "ReceivedImletRowsModel.h"
#include "SidebarRowsModel.h"
#include "RegistryStore.h"
#include "Symbols.h"
#include "UuidText.h"
#include "support/ReceivedFixture.h"
#include "support/RecordingOpener.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"
#include "support/ViewStandIn.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The store, window state and sidebar are made by open() and not in SetUp(), because each test
// first decides which records the registry holds.
class SidebarModelTest : public Sandbox
{
protected:
    void TearDown() override
    {
        // Ends the runs first, so that no sleeping script outlives its test. The store is null
        // when a test stopped before open().
        if (store)
            store->terminateAllRuns();
        // Users go before what they use: the sidebar was given a plain pointer to the window
        // state, and the window state one to the store.
        sidebar.reset();
        window.reset();
        store.reset();
        Sandbox::TearDown();
    }

    // A record that opens an address and starts no process. Every call makes a new id, so a test
    // that needs the imlet again has to keep the record.
    static ProjectRecord imlet(const QString &name, bool favorite = false)
    {
        return ProjectRecord(QUuid::createUuid(), name, QString(), QStringLiteral("Other"), QString(),
                             LaunchAction{LaunchKind::url, QStringLiteral("https://example.com/")}, std::nullopt,
                             std::nullopt, favorite, QStringLiteral("2025-03-01T09:00:00.000Z"),
                             QStringLiteral("2025-03-01T09:00:00.000Z"));
    }

    // A record with a command that stays alive for a minute, long enough to count as running until
    // the test ends it.
    ProjectRecord sleeper(const QString &name)
    {
        const QString folder = QStringLiteral("projects/") + name;
        QDir().mkpath(path(folder));
        // With exec, sleep takes the place of the shell, so the process that was started is the
        // one to end and no child is left behind. Mode 0700 lets the owner execute the script.
        const QString script = writeFile(folder + QStringLiteral("/Start.command"), "#!/bin/bash\nexec sleep 60\n", 0700);
        return ProjectRecord(QUuid::createUuid(), name, QString(), QStringLiteral("Codex"), path(folder),
                             LaunchAction{LaunchKind::command, script}, std::nullopt, std::nullopt, false,
                             QStringLiteral("2025-03-01T09:00:00.000Z"), QStringLiteral("2025-03-01T09:00:00.000Z"));
    }

    // The registry has to be on disk before the store starts from its path, and each object has to
    // exist before it is handed to the next.
    void open(const QList<ProjectRecord> &records)
    {
        writeRegistry(records);
        store = startedStore(registryPath());
        window = std::make_unique<ContentViewState>();
        window->setStore(store.get());
        sidebar = std::make_unique<SidebarModel>();
        sidebar->setState(window.get());
    }

    // The entries as "title running attention dimmed".
    QStringList pages() const
    {
        QStringList list;
        for (const QVariant &entry : sidebar->pages()) {
            const QVariantMap map = entry.toMap();
            list << QStringLiteral("%1 %2 %3 %4")
                        .arg(map.value("title").toString())
                        .arg(map.value("running").toInt())
                        .arg(map.value("attention").toInt())
                        .arg(map.value("dimmed").toBool() ? "dimmed" : "full");
        }
        return list;
    }

    // Gives the values of the marked choices as a list, so that a menu with no mark or with two
    // marks fails a comparison as clearly as one with the wrong mark.
    static QStringList checked(const QVariantList &choices)
    {
        QStringList list;
        for (const QVariant &choice : choices) {
            if (choice.toMap().value("checked").toBool())
                list << choice.toMap().value("value").toString();
        }
        return list;
    }

    // Collects the addresses that imlets open, for a test to compare.
    RecordingOpener opener;
    // Declared in the order they depend on each other, so that destruction in reverse also takes
    // the sidebar first and the store last.
    std::unique_ptr<RegistryStore> store;
    std::unique_ptr<ContentViewState> window;
    std::unique_ptr<SidebarModel> sidebar;
};

// Only the Running entry follows the runs: it is dimmed at zero and full with its count otherwise.
// Gallery and Ports stay full at a count of zero.
TEST_F(SidebarModelTest, ThePagesCountTheRunningImlets)
{
    const ProjectRecord one = sleeper("one");
    const ProjectRecord two = sleeper("two");
    open({one, two});
    // Without a sharing center there is no network page.
    EXPECT_EQ(pages(), (QStringList{"Gallery 0 0 full", "Running 0 0 dimmed", "Ports 0 0 full"}));
    for (const QVariant &entry : sidebar->pages())
        EXPECT_TRUE(Symbols::contains(entry.toMap().value("symbol").toString()));

    QSignalSpy changed(sidebar.get(), &SidebarModel::pagesChanged);
    store->open(one, true);
    store->open(two, true);
    // Stops here with the store's own message if a script did not start, since the counts below
    // would mean nothing.
    ASSERT_TRUE(store->isRunning(one.id) && store->isRunning(two.id)) << store->errorMessage().toStdString();
    EXPECT_EQ(pages(), (QStringList{"Gallery 0 0 full", "Running 2 0 full", "Ports 0 0 full"}));
    // At least one signal for each start. How many a single start sends is left open.
    EXPECT_GE(changed.count(), 2);

    store->terminateAllRuns();
    // The runs may not have ended yet when terminateAllRuns() returns, so the page is read only
    // after the store lists no more active launches.
    ASSERT_TRUE(waitUntil([&] { return store->activeLaunchIDs().isEmpty(); }));
    EXPECT_EQ(pages()[1], "Running 0 0 dimmed");
}

TEST_F(SidebarModelTest, TheFooterCountsEveryImletWhateverTheSearch)
{
    struct Case {
        QList<ProjectRecord> records;
        QString text;
    };
    // One is the only count written in the singular; zero takes the plural.
    const Case cases[] = {
        {{}, "0 imlets"},
        {{imlet("solo")}, "1 imlet"},
        {{imlet("one"), imlet("two")}, "2 imlets"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        open(c.records);
        EXPECT_EQ(sidebar->footerText(), c.text);
        window->setSearch(QStringLiteral("nothing like it"));
        EXPECT_EQ(sidebar->footerText(), c.text);
        // The rows do follow the search, unlike the footer: with two imlets and no match, the
        // footer still says 2 imlets while the list is empty.
        EXPECT_FALSE(sidebar->hasRows());
    }
}

// The heading says All imlets only while favourites are shown above it, and plain Imlets
// otherwise. The two later steps reach the second wording in different ways.
TEST_F(SidebarModelTest, TheOthersHeaderNamesItselfAfterTheFavourites)
{
    const ProjectRecord star = imlet("star", true);
    open({star, imlet("plain")});
    EXPECT_EQ(sidebar->othersTitle(), "All imlets");
    EXPECT_TRUE(sidebar->hasRows());

    QSignalSpy changed(sidebar.get(), &SidebarModel::sectionsChanged);
    // The search hides star, so no favourite is shown although there still is one.
    window->setSearch(QStringLiteral("plain"));
    EXPECT_EQ(sidebar->othersTitle(), "Imlets");
    EXPECT_GE(changed.count(), 1);

    window->setSearch(QString());
    // Now the search is empty again, but star stops being a favourite, so none is left.
    store->toggleFavorite(star);
    EXPECT_EQ(sidebar->othersTitle(), "Imlets");
    // One heading and the two imlets.
    EXPECT_EQ(sidebar->rows()->rowCount(), 3);
}

TEST_F(SidebarModelTest, TheSortMenuShowsAndStoresTheChoice)
{
    open({imlet("one")});
    // With nothing stored, the order is by name.
    EXPECT_EQ(sidebar->sortHelp(), "Sort by name");
    EXPECT_EQ(checked(sidebar->sortChoices()), QStringList{"name"});

    sidebar->chooseSort(QStringLiteral("lastOpened"));
    EXPECT_EQ(Defaults::shared().stringValue(QString(SidebarSorts::defaultsKey)), QStringLiteral("lastOpened"));
    EXPECT_EQ(sidebar->sortHelp(), "Sort by last opened");
    EXPECT_EQ(checked(sidebar->sortChoices()), QStringList{"lastOpened"});

    // Not one of the sort orders, so the choice is ignored and the earlier one stays stored.
    sidebar->chooseSort(QStringLiteral("size"));
    EXPECT_EQ(Defaults::shared().stringValue(QString(SidebarSorts::defaultsKey)), QStringLiteral("lastOpened"));

    // A stored text that is no order sorts and reads as name.
    Defaults::shared().setValue(QString(SidebarSorts::defaultsKey), QStringLiteral("LastOpened"));
    // Letter case counts: LastOpened is not lastOpened. The value was written past chooseSort(),
    // and the sidebar has to show it all the same.
    EXPECT_EQ(sidebar->sortHelp(), "Sort by name");
    EXPECT_EQ(checked(sidebar->sortChoices()), QStringList{"name"});
}

// A choice is marked only if the stored text is exactly its value, so nothing stored marks
// nothing, not even System.
TEST_F(SidebarModelTest, TheAppearanceMenuShowsTheStoredText)
{
    open({});
    struct Case {
        const char *what;
        // With nullopt the key is removed from the settings, which differs from storing a text.
        std::optional<QString> stored;
        QString symbol;
        QStringList checked;
    };
    // Only the exact text dark gives the moon. Dark with a capital marks no choice and falls back
    // to the symbol that light and system have.
    const Case cases[] = {
        {"nothing stored", std::nullopt, "circle.lefthalf.filled", {}},
        {"dark", QStringLiteral("dark"), "moon.fill", {"dark"}},
        {"light", QStringLiteral("light"), "circle.lefthalf.filled", {"light"}},
        {"system", QStringLiteral("system"), "circle.lefthalf.filled", {"system"}},
        {"another letter case", QStringLiteral("Dark"), "circle.lefthalf.filled", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.stored)
            Defaults::shared().setValue(QString(SidebarModel::appearanceKey), *c.stored);
        else
            Defaults::shared().remove(QString(SidebarModel::appearanceKey));
        EXPECT_EQ(sidebar->appearanceSymbol(), c.symbol);
        EXPECT_EQ(checked(sidebar->appearanceChoices()), c.checked);
    }
    QStringList titles;
    for (const QVariant &choice : sidebar->appearanceChoices())
        titles << choice.toMap().value("title").toString();
    EXPECT_EQ(titles, (QStringList{"System", "Light", "Dark"}));

    QSignalSpy changed(sidebar.get(), &SidebarModel::appearanceChanged);
    // The last case left Dark in the settings, so this is a real change and is told once.
    sidebar->chooseAppearance(QStringLiteral("system"));
    EXPECT_EQ(Defaults::shared().stringValue(QString(SidebarModel::appearanceKey)), QStringLiteral("system"));
    EXPECT_EQ(changed.count(), 1);
    // None of the three values, so system stays stored.
    sidebar->chooseAppearance(QStringLiteral("sepia"));
    EXPECT_EQ(Defaults::shared().stringValue(QString(SidebarModel::appearanceKey)), QStringLiteral("system"));
}

// A row is named by the text of its id. Text that is no id and an id without a record both have to
// do nothing.
TEST_F(SidebarModelTest, TheRowActionsGoByIdAndIgnoreUnknownOnes)
{
    const ProjectRecord one = imlet("one");
    open({one});
    // Starts away from the imlets, so that the change of page shows which select() had an effect.
    window->setPage(ImletPage::gallery);
    const QString id = uuidText(one.id);

    sidebar->select(QStringLiteral("not an id"));
    sidebar->select(uuidText(QUuid::createUuid()));
    EXPECT_EQ(window->page(), ImletPage::gallery);
    EXPECT_TRUE(sidebar->menuItems(uuidText(QUuid::createUuid())).isEmpty());
    // The result tells whether the action was carried out, so an unknown id gives false.
    EXPECT_FALSE(sidebar->trigger(uuidText(QUuid::createUuid()), QStringLiteral("favorite")));

    sidebar->select(id);
    EXPECT_EQ(window->page(), ImletPage::projects);
    EXPECT_EQ(store->selectedID(), one.id);

    sidebar->toggleFavorite(id);
    // Asked from the store again, because one is a copy made before the change and keeps its old
    // value.
    EXPECT_TRUE(store->record(one.id)->isFavorite);
    // The title follows the record's current state and offers the opposite, while the value to
    // trigger stays favorite.
    EXPECT_EQ(sidebar->menuItems(id).last().toMap().value("title"), "Remove from Favorites");
    EXPECT_TRUE(sidebar->trigger(id, QStringLiteral("favorite")));
    EXPECT_FALSE(store->record(one.id)->isFavorite);

    sidebar->launch(id);
    // The list holds this one address, which also shows that selecting and marking as favourite
    // opened nothing.
    EXPECT_EQ(opener.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.com/"))});
}

// The whole list as the sidebar's view reads it: "[section]" for a header,
// an imlet's or a shared imlet's name for a row.
static QStringList wholeList(QAbstractItemModel *rows)
{
    // Roles are looked up by their names, so the test does not depend on their numbers. As
    // roleNames() goes from number to name, key() searches it the other way round.
    const QHash<int, QByteArray> names = rows->roleNames();
    QStringList list;
    for (int row = 0; row < rows->rowCount(); ++row) {
        const QModelIndex at = rows->index(row, 0);
        const QString section = at.data(names.key("section")).toString();
        // A header carries the section it stands over, so its kind has to be tested before the
        // section. Otherwise the shared header would be read as a shared imlet.
        if (at.data(names.key("rowKind")).toString() == u"header")
            list << QStringLiteral("[%1]").arg(section);
        else if (section == u"shared")
            list << at.data(names.key("receivedName")).toString();
        else
            list << at.data(names.key("name")).toString();
    }
    return list;
}

// Favourites come first, then the other own imlets, then the shared ones, and a section without
// rows loses its header too.
TEST_F(SidebarModelTest, SharedImletsFollowTheOwnOnesByNameAndMatchTheSearchAsTyped)
{
    using namespace ReceivedImletRow;
    open({imlet("Atlas"), imlet("Notebook", true)});
    const auto shared = [](const QString &name) {
        return Entry{QStringLiteral("owner/") + name, Input{name, State::available, true, false, {}, {}, true}};
    };
    // Sorting ignores letter case and reads digits as numbers: atlas board comes before Notes, and
    // zeta 2 before zeta 10, where plain text order would put zeta 10 first.
    sidebar->setReceived({shared("zeta 2"), shared("Notes"), shared("zeta 10"), shared("atlas board")});
    EXPECT_EQ(wholeList(sidebar->rows()),
              (QStringList{"[favorites]", "Notebook", "[others]", "Atlas", "[shared]", "atlas board", "Notes",
                           "zeta 2", "zeta 10"}));

    struct Case {
        const char *what;
        QString search;
        QStringList list;
        bool hasRows;
    };
    // The search text is not trimmed. With its trailing space, "zeta " is found in zeta 2 and zeta
    // 10, but "notes " is not found in Notes, which ends at the s.
    const Case cases[] = {
        {"small letters find capitals", "note", {"[favorites]", "Notebook", "[shared]", "Notes"}, true},
        {"only a shared name holds it", "board", {"[shared]", "atlas board"}, true},
        {"a trailing space must be in the name", "zeta ", {"[shared]", "zeta 2", "zeta 10"}, true},
        {"nothing holds it", "notes ", {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        window->setSearch(c.search);
        EXPECT_EQ(wholeList(sidebar->rows()), c.list);
        // Shared rows count here as well: for board, the only match is a shared imlet and the
        // result is still true.
        EXPECT_EQ(sidebar->hasRows(), c.hasRows);
    }
    window->setSearch(QString());
    // An empty list takes the shared header away along with the rows.
    sidebar->setReceived({});
    EXPECT_EQ(wholeList(sidebar->rows()), (QStringList{"[favorites]", "Notebook", "[others]", "Atlas"}));
}

TEST_F(SidebarModelTest, ASharedImletsMenuDoesOnlyWhatItHolds)
{
    using namespace ReceivedImletRow;
    // Has to come before the local variable named open below, which hides this method for the rest
    // of the test.
    open({});
    window->setPage(ImletPage::projects);
    const Input open{QStringLiteral("notes"), State::available, true, true, true, QStringLiteral("Ana"), true};
    const Input gone{QStringLiteral("board"), State::unshared, true, false, true, QStringLiteral("Ben"), false};
    sidebar->setReceived({{QStringLiteral("a"), open}, {QStringLiteral("b"), gone}});
    QSignalSpy opened(sidebar.get(), &SidebarModel::receivedOpenRequested);
    QSignalSpy feedback(sidebar.get(), &SidebarModel::feedbackRequested);
    QSignalSpy removed(sidebar.get(), &SidebarModel::receivedRemoveRequested);

    // Returns true only for an item that the menu of that row holds. Opening, feedback and removal
    // are passed on as signals, which the spies count.
    EXPECT_TRUE(sidebar->triggerReceived("a", "sendFeedback"));
    EXPECT_FALSE(sidebar->triggerReceived("b", "sendFeedback")) << "no longer shared: nobody to write to";
    EXPECT_FALSE(sidebar->triggerReceived("a", QString())) << "a separator is no item";
    EXPECT_FALSE(sidebar->triggerReceived("gone", "open"));
    EXPECT_TRUE(sidebar->triggerReceived("b", "open"));
    // Opens without going through the menu. An id that is not in the list is ignored and sends no
    // signal.
    sidebar->openReceived("a");
    sidebar->openReceived("gone");
    EXPECT_TRUE(sidebar->triggerReceived("b", "removeFromList"));
    EXPECT_EQ(feedback.count(), 1);
    // One from the menu for b and one opened directly for a; the two attempts with the unknown id
    // add nothing.
    ASSERT_EQ(opened.count(), 2);
    EXPECT_EQ(opened.at(0).at(0).toString(), "b");
    EXPECT_EQ(opened.at(1).at(0).toString(), "a");
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(window->page(), ImletPage::projects);
    // Acts on the window state instead of sending a request, so the page, unchanged up to here,
    // moves to the network.
    EXPECT_TRUE(sidebar->triggerReceived("b", "showInNetwork"));
    EXPECT_EQ(window->page(), ImletPage::network);
}

// The shared rows come from the store's sharing center: every received
// imlet whatever its state, with what its icon draws, and the row's menu
// acts on the center.
TEST_F(SidebarModelTest, SharedRowsComeFromTheSharingCenter)
{
    open({imlet(QStringLiteral("Atlas"))});
    const QString ann = QStringLiteral("0123456789abcdef0123456789abcdef");
    // Only has to come through unchanged, as the role is compared with these same bytes below.
    const QByteArray icon("\xFF\xD8\xFF\xE0 not decoded here", 22);
    SharingFile file;
    // The name contains markup, and the subtitle below has to hold it exactly as written.
    file.connections = {ReceivedFixture::person(ann, QStringLiteral("<b>Ann</b>"))};
    file.received = {ReceivedFixture::item({ann, QStringLiteral("notes"), ReceivedImlet::State::available, true, true}),
                     ReceivedFixture::item({ann, QStringLiteral("Board"), ReceivedImlet::State::unshared, true, false,
                                            false, QString(), icon})};
    ReceivedFixture fixture(path(QStringLiteral("Imlet")));
    SharingCenter &center = fixture.center(file);
    EXPECT_EQ(wholeList(sidebar->rows()), (QStringList{"[others]", "Atlas"})) << "no center, no shared rows";
    store->setSharing(&center);
    // Board is listed although it is no longer shared, and the rows are in order of name, not in
    // that of the file.
    EXPECT_EQ(wholeList(sidebar->rows()), (QStringList{"[others]", "Atlas", "[shared]", "Board", "notes"}));

    ReceivedImletRowsModel *rows = sidebar->received();
    const QHash<int, QByteArray> names = rows->roleNames();
    // This model holds the shared rows alone, without a header, so Board is row 0 here while it
    // comes later in the whole list.
    const QModelIndex board = rows->index(0, 0);
    EXPECT_EQ(board.data(names.key("receivedSubtitle")).toString(), QStringLiteral("No longer shared"));
    EXPECT_EQ(board.data(names.key("receivedInfo")).toMap().value("icon").toByteArray(), icon);
    const QModelIndex notes = rows->index(1, 0);
    EXPECT_EQ(notes.data(names.key("receivedSubtitle")).toString(),
              QStringLiteral("<b>Ann</b> \u00B7 can't reach computer"));
    // Without a picture the entry is missing altogether, not present and empty.
    EXPECT_FALSE(notes.data(names.key("receivedInfo")).toMap().contains("icon"));

    // Removing goes to the center's store, and the row follows its change.
    EXPECT_TRUE(sidebar->triggerReceived(file.received[1].id(), "removeFromList"));
    EXPECT_EQ(center.connections()->received().size(), 1);
    EXPECT_EQ(wholeList(sidebar->rows()), (QStringList{"[others]", "Atlas", "[shared]", "notes"}));

    // The fixture is local and is destroyed before TearDown() resets the store, so the store must
    // let go of the center first. Without a center the shared rows disappear as well.
    store->setSharing(nullptr);
    EXPECT_EQ(wholeList(sidebar->rows()), (QStringList{"[others]", "Atlas"}));
}

// The sidebar's list is told each change of the shared rows as that change,
// so the rows around them stay as they are on screen.
TEST_F(SidebarModelTest, SharedRowsChangeRowByRow)
{
    using namespace ReceivedImletRow;
    using Kind = ViewStandIn::Kind;
    open({imlet("Atlas")});
    const auto shared = [](const QString &name, bool reachable) {
        return Entry{QStringLiteral("owner/") + name, Input{name, State::available, true, false, {}, {}, reachable}};
    };
    sidebar->setReceived({shared("board", true), shared("notes", false), shared("notebook", true)});
    struct Case {
        const char *what;
        std::function<void()> change;
        QList<Kind> kinds;
    };
    // The cases run on one model, each starting from the rows the last one left. A changed
    // reachability under the same key is a change in place. In the last case notebook goes and
    // atlas map comes, and the removal has to be told before the insertion.
    const Case cases[] = {
        {"a search narrows them", [&] { window->setSearch(QStringLiteral("note")); }, {Kind::removed}},
        {"the search is cleared", [&] { window->setSearch(QString()); }, {Kind::inserted}},
        {"an owner comes online",
         [&] { sidebar->setReceived({shared("board", true), shared("notes", true), shared("notebook", true)}); },
         {Kind::changed}},
        {"one goes and another comes",
         [&] { sidebar->setReceived({shared("atlas map", true), shared("board", true), shared("notes", true)}); },
         {Kind::removed, Kind::inserted}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew before each change, so it starts from the rows as they are and sees only what
        // this change sends.
        ViewStandIn view(*sidebar->rows());
        c.change();
        EXPECT_TRUE(view.matchesModel());
        EXPECT_TRUE(view.faults.isEmpty()) << view.faults.join('\n').toStdString();
        // The right rows at the end are not enough: rebuilding the whole list would give those
        // too, but not these kinds in this order.
        EXPECT_EQ(view.kindsSeen(), c.kinds);
    }
}

} // namespace
