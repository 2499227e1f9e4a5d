/*
 * Runs the sidebar over a started store and checks what it lists, what its menus offer, and how
 * clicks and typing change the store and the window's state. Each test calls open first: it writes
 * the records, starts the store, makes the window state, loads the QML with both and waits for the
 * rows. The helpers then read the item tree, not the model, so changes are mostly polled with
 * waitUntil until they reach the screen. TearDown ends the runs, destroys these parts in the order
 * of their dependence and fails the test if any message was caught.
 */
#include "AppWindows.h"
#include "CommandBus.h"
#include "ContentViewState.h"
#include "Defaults.h"
#include "ReceivedImletRow.h"
#include "SidebarModel.h"
#include "ManagedRun.h"
#include "RegistryStore.h"
#include "RunStateLook.h"
#include "Symbols.h"
#include "Theme.h"
#include "UuidText.h"
#include "support/FreePort.h"
#include "support/ItemHost.h"
#include "support/MessageCatcher.h"
#include "support/RecordingClipboard.h"
#include "support/RecordingOpener.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

// Failed comparisons show the texts.
static void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// The sidebar as the main window places it: over a started store, with the
// window's state, in a column of the width the window gives it.
class SidebarTest : public Sandbox
{
protected:
    void TearDown() override
    {
        // Command imlets run real processes, which have to end while the store that manages them
        // still exists. The store is null if the test stopped before open made one.
        if (store)
            store->terminateAllRuns();
        // A test may have given AppWindows the host's engine and the store, so both are taken back
        // before they go.
        AppWindows::shared().setUp(nullptr, nullptr);
        // The QML in the host was given the window state and the store, and the state was given
        // the store, so they are destroyed in that order.
        host.reset();
        window.reset();
        store.reset();
        Theme::shared().setDark(false);
        Sandbox::TearDown();
        // Checked last, so that messages logged while the parts are torn down count too.
        EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
    }

    // Makes the record only; no folder or file appears on disk. Both timestamps take updatedAt, so
    // one argument places a record in an order by date.
    static ProjectRecord imlet(const QString &name, LaunchKind kind, const QString &target,
                               const QString &updatedAt = QStringLiteral("2025-03-01T09:00:00.000Z"),
                               bool favorite = false)
    {
        return ProjectRecord(QUuid::createUuid(), name, QString(), QStringLiteral("Other"), QStringLiteral("~/") + name,
                             LaunchAction{kind, target}, std::nullopt, std::nullopt, favorite, updatedAt, updatedAt);
    }

    static ProjectRecord link(const QString &name, const QString &updatedAt = QStringLiteral("2025-03-01T09:00:00.000Z"),
                              bool favorite = false)
    {
        ProjectRecord record = imlet(name, LaunchKind::url, QStringLiteral("https://example.com/"), updatedAt, favorite);
        // A link has no folder, so the path that imlet made from the name is taken out again.
        record.projectPath.clear();
        return record;
    }

    // A command imlet with its start script as Imlet writes one.
    ProjectRecord command(const QString &name, const QByteArray &body)
    {
        const QString folder = QStringLiteral("projects/") + name;
        QDir().mkpath(path(folder));
        // For "clock" this writes "projects/clock/Start clock.command". The mode lets the owner
        // execute it.
        const QString script =
            writeFile(folder + QStringLiteral("/Start ") + name + QStringLiteral(".command"), "#!/bin/bash\n" + body, 0700);
        ProjectRecord record = imlet(name, LaunchKind::command, script);
        // Replaces the made-up "~/clock" with the folder that was really created.
        record.projectPath = path(folder);
        return record;
    }

    void open(const QList<ProjectRecord> &records)
    {
        // The registry has to be on disk before the store starts from its path.
        writeRegistry(records);
        store = startedStore(registryPath());
        // The state has its store and its page before the QML is loaded, so the sidebar's first
        // bindings already see both.
        window = std::make_unique<ContentViewState>();
        window->setStore(store.get());
        window->setPage(ImletPage::projects);
        host = std::make_unique<ItemHost>(QSize(270, 640));
        sidebar = host->add(QStringLiteral("app/Sidebar.qml"),
                            {{"store", QVariant::fromValue(store.get())}, {"state", QVariant::fromValue(window.get())}});
        ASSERT_TRUE(sidebar) << host->errors().join('\n').toStdString();
        // The size is set by hand to fill the host; the list needs a height before it can show
        // rows.
        sidebar->setSize(QSizeF(270, 640));
        // The list makes its rows when it is next laid out.
        ASSERT_TRUE(waitUntil([&] { return rowItems().size() == records.size(); }));
    }

    QQuickItem *named(const QString &name) const
    {
        // Searches the whole window, so items outside the sidebar are found too. A visible match
        // wins where a name occurs more than once; failing that the first hidden one is returned,
        // which lets a test check that an item is hidden. Null means that there is none at all.
        const QList<QQuickItem *> found = itemsNamed(host->window().contentItem(), name);
        for (QQuickItem *item : found) {
            if (item->isVisible())
                return item;
        }
        return found.isEmpty() ? nullptr : found.first();
    }

    // The imlet rows on screen, top to bottom.
    QList<QQuickItem *> rowItems() const
    {
        QList<QQuickItem *> rows;
        QQuickItem *list = named(QStringLiteral("sidebarRows"));
        // A list that is absent or hidden counts as having no rows.
        if (!list || !list->isVisible())
            return rows;
        // The lambda is passed to itself so that it can recurse. It stops at a visible row and
        // does not look inside it.
        const auto collect = [&](auto &&self, QQuickItem *item) -> void {
            for (QQuickItem *child : item->childItems()) {
                if (child->objectName().startsWith(QLatin1String("imletRow-")) && child->isVisible())
                    rows << child;
                else
                    self(self, child);
            }
        };
        collect(collect, list);
        // The order of childItems need not be the order on screen, so the rows are sorted by their
        // height in the scene.
        std::sort(rows.begin(), rows.end(), [](QQuickItem *a, QQuickItem *b) {
            return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y();
        });
        return rows;
    }

    QStringList rowNames() const
    {
        QStringList names;
        for (QQuickItem *row : rowItems())
            names << row->property("name").toString();
        return names;
    }

    // Gives null when the imlet has no row on screen, for example while a search leaves it out.
    QQuickItem *row(const ProjectRecord &record) const
    {
        for (QQuickItem *item : rowItems()) {
            if (item->property("imletID").toString() == uuidText(record.id))
                return item;
        }
        return nullptr;
    }

    // Searches below root only: every imlet row can have a "launchButton" of its own, and this
    // picks the one of the row in hand.
    static QQuickItem *inside(QQuickItem *root, const QString &name)
    {
        const QList<QQuickItem *> found = itemsNamed(root, name);
        return found.isEmpty() ? nullptr : found.first();
    }

    void click(QQuickItem *item, Qt::MouseButton button = Qt::LeftButton)
    {
        // Lookups may give null; this turns that into a failed test instead of a crash.
        ASSERT_TRUE(item);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&host->window(), button, {}, centre.toPoint());
    }

    // The titles of an open menu, a separator written as "—".
    static QStringList menuTitles(QObject *menu)
    {
        QStringList titles;
        const int count = menu->property("count").toInt();
        for (int i = 0; i < count; ++i) {
            QQuickItem *item = nullptr;
            // The menu is known here only as a QObject, so itemAt is called by name through the
            // meta-object. The item stays null if the call fails.
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, i));
            // A separator has no title, and its C++ class is private to Qt, so it is recognised by
            // the class name.
            if (item && item->inherits("QQuickMenuSeparator"))
                titles << QStringLiteral("—");
            else if (item)
                titles << item->property("text").toString();
        }
        return titles;
    }

    // Whether the open menu has laid out its items, one under the other, so
    // that a click lands on the one it aims at.
    static bool laidOut(QObject *menu)
    {
        if (!menu->property("opened").toBool())
            return false;
        const int count = menu->property("count").toInt();
        // Starting at -1 lets a first item at 0 pass; from then on each has to lie strictly below
        // the one before. Items at 0, 28 and 56 pass, while three that still sit at 0 fail at the
        // second.
        qreal last = -1;
        for (int i = 0; i < count; ++i) {
            QQuickItem *item = nullptr;
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, i));
            if (!item || item->height() <= 0 || item->mapToScene({0, 0}).y() <= last)
                return false;
            last = item->mapToScene({0, 0}).y();
        }
        // A menu without items is not ready, so a wait does not end before they exist.
        return count > 0;
    }

    static QQuickItem *menuItem(QObject *menu, const QString &title)
    {
        const int count = menu->property("count").toInt();
        for (int i = 0; i < count; ++i) {
            QQuickItem *item = nullptr;
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, i));
            // The title has to match exactly, with the single character "…" where the menu uses
            // it. Null when no item has it; click then reports the failure.
            if (item && item->property("text").toString() == title)
                return item;
        }
        return nullptr;
    }

    QObject *imletMenu() const { return sidebar->findChild<QObject *>(QStringLiteral("imletMenu")); }

    // Opens the row's context menu with a right click and gives its titles.
    QStringList menuOf(const ProjectRecord &record)
    {
        QObject *menu = imletMenu();
        EXPECT_TRUE(menu);
        if (!menu)
            return {};
        // The same menu serves every row, so one left open from the row before has to be gone
        // first. Otherwise laidOut could be true at once for the old items, and the titles would
        // be those of the wrong imlet.
        QMetaObject::invokeMethod(menu, "close");
        waitUntil([&] { return !menu->property("visible").toBool(); });
        click(row(record), Qt::RightButton);
        EXPECT_TRUE(waitUntil([&] { return laidOut(menu); }));
        return menuTitles(menu);
    }

    // Types the text key by key into whatever has the focus.
    void type(const char *text)
    {
        // Each character is sent as one key event, so this suits plain ASCII text only.
        for (const char *c = text; *c; ++c)
            QTest::keyClick(&host->window(), *c);
    }

    void shoot(const QString &name)
    {
        // The pause lets the scene settle, so that the picture does not catch a change halfway.
        QTest::qWait(300);
        host->saveScreenshot(name);
    }

    // Declared first, so it is made before the other members and destroyed after them, and hears
    // what they log in between.
    MessageCatcher catcher;
    RecordingOpener opener;
    std::unique_ptr<RegistryStore> store;
    std::unique_ptr<ContentViewState> window;
    std::unique_ptr<ItemHost> host;
    // Made by the host in open and not to be used once the host is gone.
    QQuickItem *sidebar = nullptr;
};

TEST_F(SidebarTest, FavouritesComeFirstInTheChosenOrder)
{
    // Stored before open, so that the sidebar starts out in this order.
    Defaults::shared().setValue(QString(SidebarSorts::defaultsKey), QStringLiteral("name"));
    open({link("Site 10", "2025-03-02T09:00:00.000Z"), link("beta", "2025-03-05T09:00:00.000Z", true),
          link("site 2", "2025-03-04T09:00:00.000Z"), link("Alpha", "2025-03-01T09:00:00.000Z", true),
          link("Garden", "2025-03-03T09:00:00.000Z")});
    // Favourites come first, then the rest, each part by name. Case is ignored and digits count as
    // numbers: a plain comparison would put "Site 10" before "site 2".
    EXPECT_EQ(rowNames(), (QStringList{"Alpha", "beta", "Garden", "site 2", "Site 10"}));
    QQuickItem *othersTitle = named(QStringLiteral("othersTitle"));
    ASSERT_TRUE(othersTitle);
    EXPECT_EQ(othersTitle->property("text").toString(), "All imlets");
    EXPECT_EQ(named(QStringLiteral("footerCount"))->property("text").toString(), "5 imlets");

    QQuickItem *sortButton = named(QStringLiteral("sortButton"));
    ASSERT_TRUE(sortButton);
    QObject *sortMenu = sidebar->findChild<QObject *>(QStringLiteral("sortMenu"));
    ASSERT_TRUE(sortMenu);
    click(sortButton);
    ASSERT_TRUE(waitUntil([&] { return laidOut(sortMenu); }));
    EXPECT_EQ(menuTitles(sortMenu), (QStringList{"Name", "Updated", "Last Opened"}));
    click(menuItem(sortMenu, QStringLiteral("Updated")));

    EXPECT_EQ(Defaults::shared().stringValue(QString(SidebarSorts::defaultsKey)), QStringLiteral("updated"));
    // Newest first, again within each part: beta (5 March) before Alpha (1 March), then site 2 (4
    // March), Garden (3 March) and Site 10 (2 March).
    EXPECT_TRUE(waitUntil([&] {
        return rowNames() == QStringList({"beta", "Alpha", "site 2", "Garden", "Site 10"});
    })) << rowNames().join(", ").toStdString();
}

TEST_F(SidebarTest, TypingInTheSearchFieldNarrowsTheRows)
{
    open({link("Weather"), link("Notes", "2025-03-01T09:00:00.000Z", true), link("Network notes"), link("Atlas")});
    // Notes leads as the favourite; the other three share one date and come by name.
    ASSERT_EQ(rowNames(), (QStringList{"Notes", "Atlas", "Network notes", "Weather"}));
    QQuickItem *field = named(QStringLiteral("searchField"));
    QQuickItem *placeholder = named(QStringLiteral("searchPlaceholder"));
    ASSERT_TRUE(field && placeholder);
    // The field exists while it is hidden, and named falls back to hidden items, so the pointer
    // can be fetched before the search opens.
    EXPECT_FALSE(field->isVisible());

    // The placeholder opens the field, which takes the focus a turn later.
    click(placeholder);
    EXPECT_TRUE(window->searchActive());
    ASSERT_TRUE(waitUntil([&] { return field->isVisible() && field->hasActiveFocus(); }));
    type("no");
    // The state has the text as soon as the keys are handled; the rows may follow later and are
    // polled.
    EXPECT_EQ(window->search(), QStringLiteral("no"));
    // The search looks anywhere in the name and ignores case: "no" is found in "Notes" and in the
    // second word of "Network notes".
    EXPECT_TRUE(waitUntil([&] { return rowNames() == QStringList({"Notes", "Network notes"}); }))
        << rowNames().join(", ").toStdString();
    // The keys add to what is there: "no" becomes "notes", and then "noteszz", which no name
    // contains.
    type("tes");
    EXPECT_TRUE(waitUntil([&] { return rowNames() == QStringList({"Notes", "Network notes"}); }));

    type("zz");
    ASSERT_TRUE(waitUntil([&] { return rowNames().isEmpty(); }));
    QQuickItem *empty = named(QStringLiteral("noMatches"));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isVisible());
    shoot(QStringLiteral("sidebar-no-matches.png"));

    // Clearing empties the text and leaves the field open.
    click(named(QStringLiteral("clearSearch")));
    EXPECT_EQ(window->search(), QString());
    EXPECT_TRUE(window->searchActive());
    EXPECT_TRUE(field->isVisible());
    EXPECT_TRUE(waitUntil([&] { return rowNames().size() == 4; }));

    // An empty field that loses the focus gives way to the placeholder; a
    // field with a text stays.
    sidebar->forceActiveFocus();
    // Moving the focus to the sidebar takes it from the field, whose text is empty at this point.
    EXPECT_FALSE(window->searchActive());
    EXPECT_TRUE(placeholder->isVisible());
    window->setSearch(QStringLiteral("atlas"));
    // Setting a text from outside opens the field without a click.
    EXPECT_TRUE(field->isVisible());
    // The field has to hold the focus before it can lose it; without this wait the next step might
    // test nothing.
    ASSERT_TRUE(waitUntil([&] { return field->hasActiveFocus(); }));
    sidebar->forceActiveFocus();
    EXPECT_TRUE(field->isVisible());
    EXPECT_TRUE(waitUntil([&] { return rowNames() == QStringList{"Atlas"}; })) << rowNames().join(", ").toStdString();

    // The Find Imlet command opens the field and focuses it, as a click on
    // the placeholder does.
    window->setSearch(QString());
    sidebar->forceActiveFocus();
    // Makes sure that the field is closed, so that only the posted command can be what opens it.
    ASSERT_TRUE(placeholder->isVisible());
    CommandBus::shared().post(QStringLiteral("Imlet.focusSearch"));
    EXPECT_TRUE(window->searchActive());
    EXPECT_TRUE(waitUntil([&] { return field->isVisible() && field->hasActiveFocus(); }));
}

TEST_F(SidebarTest, TheLaunchButtonStartsARealImletAndItsDotTurnsLive)
{
    // The exec replaces the shell, so the process that runs is the sleep itself, and it lasts
    // longer than the test needs.
    const ProjectRecord clock = command("clock", "echo ready\nexec sleep 60\n");
    open({clock, link("atlas")});
    QQuickItem *clockRow = row(clock);
    ASSERT_TRUE(clockRow);
    QQuickItem *launch = inside(clockRow, QStringLiteral("launchButton"));
    QQuickItem *dot = inside(clockRow, QStringLiteral("rowStatusDot"));
    ASSERT_TRUE(launch && dot);
    EXPECT_FALSE(dot->isVisible());
    EXPECT_EQ(clockRow->property("launchHelp").toString(), "Start clock");

    click(launch);
    ASSERT_TRUE(waitUntil([&] { return store->isRunning(clock.id); })) << store->errorMessage().toStdString();
    // The process runs first and the dot follows, so the two are waited for separately.
    ASSERT_TRUE(waitUntil([&] {
        return dot->isVisible() && dot->property("runState").toInt() == RunStateLook::number(RunState::live);
    })) << dot->property("runState").toInt();
    EXPECT_EQ(clockRow->property("launchHelp").toString(), "Stop clock");
    EXPECT_EQ(clockRow->property("subtitle").toString(), "Running");
    // The entry of the Running page is at full strength while something runs; with no run it is
    // dimmed to 0.45.
    EXPECT_EQ(named(QStringLiteral("pageRow-running"))->opacity(), 1.0);
    shoot(QStringLiteral("sidebar-running.png"));

    // The same button now stops the imlet. The row and its parts are kept as pointers throughout,
    // so starting and stopping must change the row in place and not make it anew.
    click(launch);
    ASSERT_TRUE(waitUntil([&] { return !store->isRunning(clock.id); }));
    EXPECT_TRUE(waitUntil([&] { return !dot->isVisible(); }));

    // A click on the row selects the imlet and shows its page.
    window->setPage(ImletPage::gallery);
    click(inside(clockRow, QStringLiteral("selectButton")));
    EXPECT_EQ(window->page(), ImletPage::projects);
    EXPECT_EQ(store->selectedID(), clock.id);
    // The click reaches three places: the window's page, the store's selection and the row's own
    // look.
    EXPECT_TRUE(clockRow->property("isSelected").toBool());
}

TEST_F(SidebarTest, TheContextMenuHoldsTheItemsForTheImletsState)
{
    ProjectRecord server = command("server", "exec python3 -m http.server \"$PORT\" --bind 127.0.0.1\n");
    // The script listens on $PORT, so the record asks for a port that is free now. It is set
    // before open, which writes the record to the registry.
    server.preferredPort = freeLoopbackPort();
    const ProjectRecord stopped = command("stopped", "exec sleep 60\n");
    const ProjectRecord site = link("site");
    const ProjectRecord page = imlet("page", LaunchKind::file, QStringLiteral("~/page/index.html"));
    open({server, stopped, site, page});
    window->setPage(ImletPage::gallery);
    store->open(server, true);
    // Running is not enough: the menu offers "Copy Address" only once the run's address has been
    // detected.
    ASSERT_TRUE(waitUntil([&] { return store->run(server.id) && store->run(server.id)->detectedURL(); }));
    // Read after the start of the server, so that only the right clicks lie between this and the
    // comparison.
    const std::optional<QUuid> selected = store->selectedID();

    struct Case {
        const char *what;
        ProjectRecord record;
        QStringList titles;
    };
    // The menu depends on kind and state. A link has no folder and loses the editor, terminal,
    // files and path items; the running server gains "Copy Address", which the stopped command
    // lacks.
    const Case cases[] = {
        {"a stopped command", stopped,
         {"Edit Imlet", "Open in Editor", "Open in Terminal", "Add to App Menu…", "Show in Files", "—", "Copy Path",
          "—", "Add to Favorites"}},
        {"a running command with an address", server,
         {"Edit Imlet", "Open in Editor", "Open in Terminal", "Add to App Menu…", "Show in Files", "—",
          "Copy Address", "Copy Path", "—", "Add to Favorites"}},
        {"a link", site, {"Edit Imlet", "Add to App Menu…", "—", "Copy Link", "—", "Add to Favorites"}},
        {"a file", page,
         {"Edit Imlet", "Open in Editor", "Open in Terminal", "Add to App Menu…", "Show in Files", "—", "Copy Path",
          "—", "Add to Favorites"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(menuOf(c.record), c.titles);
    }

    // A right click opens the menu and selects nothing.
    EXPECT_EQ(window->page(), ImletPage::gallery);
    EXPECT_EQ(store->selectedID(), selected);

    // Choosing an item does what it says.
    RecordingClipboard clipboard;
    // The loop left the menu open for the page, so it is closed and opened again for the server.
    menuOf(server);
    click(menuItem(imletMenu(), QStringLiteral("Copy Address")));
    EXPECT_EQ(clipboard.copied, QStringList{store->run(server.id)->detectedURL()->toString()});
    menuOf(page);
    shoot(QStringLiteral("sidebar-menu.png"));
    click(menuItem(imletMenu(), QStringLiteral("Add to Favorites")));
    // The store changes at once, while the row moves to the top later, as the only favourite.
    EXPECT_TRUE(store->record(page.id)->isFavorite);
    EXPECT_TRUE(waitUntil([&] { return rowNames().first() == QStringLiteral("page"); }));
}

TEST_F(SidebarTest, ThePagesTheFooterAndItsMenus)
{
    open({link("one")});
    // The settings button further down opens its window through AppWindows, which needs an engine
    // and the store for that.
    AppWindows::shared().setUp(&host->engine(), store.get());
    QStringList pages;
    // "network" is asked for as well, although it is not expected: named also returns hidden
    // items, so its absence from the result means that the row does not exist here.
    for (const char *page : {"gallery", "running", "ports", "network"}) {
        if (QQuickItem *entry = named(QStringLiteral("pageRow-") + page))
            pages << entry->property("title").toString();
    }
    EXPECT_EQ(pages, (QStringList{"Gallery", "Running", "Ports"}));
    // Nothing runs in this test, so the entry is dimmed.
    EXPECT_EQ(named(QStringLiteral("pageRow-running"))->opacity(), 0.45);
    EXPECT_EQ(named(QStringLiteral("footerCount"))->property("text").toString(), "1 imlet");
    // Without favourites there is nothing to set the list apart from, so the title is "Imlets" and
    // not "All imlets".
    EXPECT_EQ(named(QStringLiteral("othersTitle"))->property("text").toString(), "Imlets");

    // No entry is highlighted on an imlet's page; a click on one shows it.
    for (const char *page : {"gallery", "running", "ports"})
        EXPECT_FALSE(named(QStringLiteral("pageRow-") + page)->property("selected").toBool()) << page;
    click(named(QStringLiteral("pageRow-ports")));
    EXPECT_EQ(window->page(), ImletPage::ports);
    EXPECT_TRUE(named(QStringLiteral("pageRow-ports"))->property("selected").toBool());

    // The appearance menu stores the choice, and its symbol follows.
    Defaults::shared().setValue(QStringLiteral("appearance"), QStringLiteral("light"));
    QQuickItem *appearance = named(QStringLiteral("appearanceButton"));
    QQuickItem *appearanceSymbol = named(QStringLiteral("appearanceSymbol"));
    ASSERT_TRUE(appearance && appearanceSymbol);
    // The symbol for the stored "light"; choosing Dark below has to turn it into the moon.
    EXPECT_EQ(appearanceSymbol->property("symbol").toString(), "circle.lefthalf.filled");
    QObject *menu = appearance->findChild<QObject *>(QStringLiteral("appearanceMenu"));
    ASSERT_TRUE(menu);
    click(appearance);
    ASSERT_TRUE(waitUntil([&] { return laidOut(menu); }));
    EXPECT_EQ(menuTitles(menu), (QStringList{"System", "Light", "Dark"}));
    // The check mark follows the stored choice, not the order of the items.
    EXPECT_TRUE(menuItem(menu, QStringLiteral("Light"))->property("checked").toBool());
    click(menuItem(menu, QStringLiteral("Dark")));
    EXPECT_EQ(Defaults::shared().stringValue(QStringLiteral("appearance")), QStringLiteral("dark"));
    EXPECT_EQ(appearanceSymbol->property("symbol").toString(), "moon.fill");

    // The settings button opens the settings on General, whatever was last.
    Defaults::shared().setValue(QStringLiteral("settingsTab"), QStringLiteral("safety"));
    click(named(QStringLiteral("settingsButton")));
    // The click overwrites the "safety" stored just before.
    EXPECT_EQ(Defaults::shared().stringValue(QStringLiteral("settingsTab")), QStringLiteral("general"));
    QQuickWindow *settings = AppWindows::shared().existing(QStringLiteral("settings"));
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settings->isVisible());
    settings->close();

    // A plain click on the add button adds at once; a right click offers the
    // ways to add.
    click(named(QStringLiteral("addButton")));
    EXPECT_EQ(window->presentation(), QStringLiteral("add"));
    // Cleared so that the right click below can be shown to open the menu without starting to add.
    window->dismiss(QStringLiteral("add"));
    QObject *addMenu = named(QStringLiteral("addButton"))->findChild<QObject *>(QStringLiteral("addMenu"));
    ASSERT_TRUE(addMenu);
    click(named(QStringLiteral("addButton")), Qt::RightButton);
    ASSERT_TRUE(waitUntil([&] { return laidOut(addMenu); }));
    EXPECT_EQ(window->presentation().toStdString(), "");
    EXPECT_EQ(menuTitles(addMenu), (QStringList{"New Imlet…", "Add from Folder…"}));
    // The spy has to exist before the click, or it would miss the signal.
    QSignalSpy fromFolder(&CommandBus::shared(), &CommandBus::addFromFolder);
    click(menuItem(addMenu, QStringLiteral("Add from Folder…")));
    EXPECT_EQ(fromFolder.count(), 1);
    // Adding from a folder goes out over the command bus and leaves the window's presentation
    // empty.
    EXPECT_EQ(window->presentation(), QString());
}

TEST_F(SidebarTest, LightAndDark)
{
    ProjectRecord favourite = command("clock", "echo ready\nexec sleep 60\n");
    favourite.isFavorite = true;
    // A script that ends with a status other than zero makes its run a failed one.
    ProjectRecord failing = command("broken", "exit 3\n");
    ProjectRecord gone = imlet("Old notes", LaunchKind::file, QStringLiteral("~/gone/index.html"));
    // Nothing creates this folder, which is what gives the row its "Folder missing".
    gone.projectPath = QStringLiteral("~/gone");
    open({favourite, link("Atlas"), failing, gone, link("Weather station")});
    store->open(favourite, true);
    store->open(failing, true);
    // The script has to have ended before the row can say that its last run failed.
    ASSERT_TRUE(waitUntil([&] { return store->runState(failing.id) == RunState::failed; }));
    // Puts the favourite's page on show, so that the pictures include a selected row.
    window->show(uuidText(favourite.id));
    for (const bool dark : {false, true}) {
        Theme::shared().setDark(dark);
        shoot(dark ? QStringLiteral("sidebar-dark.png") : QStringLiteral("sidebar-light.png"));
    }
    EXPECT_EQ(row(gone)->property("subtitle").toString(), "Folder missing");
    EXPECT_EQ(row(failing)->property("subtitle").toString(), "Last run failed");
}

// Imlets others share appear under "Shared with me", after the user's own,
// by name; a search narrows them by name too; without any the section is
// not there at all. A click opens one, its menu holds what its state allows.
TEST_F(SidebarTest, SharedImletsHaveTheirOwnSectionAndMenu)
{
    using namespace ReceivedImletRow;
    open({link("Atlas")});
    // The model is taken out of the QML so that the test can hand it shared imlets directly, with
    // nobody sharing anything.
    auto *model = sidebar->findChild<SidebarModel *>(QStringLiteral("sidebarModel"));
    ASSERT_TRUE(model);
    // Works as rowItems does, but over the whole sidebar and for the rows of shared imlets; those
    // of the user's own have another prefix and are not counted.
    const auto receivedRows = [&] {
        QList<QQuickItem *> rows;
        const auto collect = [&](auto &&self, QQuickItem *item) -> void {
            for (QQuickItem *child : item->childItems()) {
                if (child->objectName().startsWith(QLatin1String("receivedRow-")) && child->isVisible())
                    rows << child;
                else
                    self(self, child);
            }
        };
        collect(collect, sidebar);
        std::sort(rows.begin(), rows.end(), [](QQuickItem *a, QQuickItem *b) {
            return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y();
        });
        return rows;
    };
    const auto sharedTitleShown = [&] {
        // The title item has the same name in more than one section, so the text decides, and a
        // hidden title does not count.
        for (QQuickItem *item : itemsNamed(sidebar, QStringLiteral("sectionTitle"))) {
            if (item->isVisible() && item->property("text").toString() == QStringLiteral("Shared with me"))
                return true;
        }
        return false;
    };
    EXPECT_FALSE(sharedTitleShown()) << "nothing is shared yet";

    Input notes{QStringLiteral("notes"), State::available, true, true, true, QStringLiteral("Ana"), true};
    Input board{QStringLiteral("Board"), State::unshared, true, false, true, QStringLiteral("Ben"), false};
    // Each entry pairs an id with its imlet; the id is what comes back when a row is opened.
    model->setReceived({{QStringLiteral("ana/notes"), notes}, {QStringLiteral("ben/board"), board}});
    ASSERT_TRUE(waitUntil([&] { return receivedRows().size() == 2; }));
    EXPECT_TRUE(sharedTitleShown());
    QList<QQuickItem *> shown = receivedRows();
    // Board was given second and comes first, because the rows are in order of name.
    EXPECT_EQ(shown[0]->property("name").toString(), "Board");
    EXPECT_EQ(shown[0]->property("subtitle").toString(), "No longer shared");
    EXPECT_TRUE(shown[0]->property("dimmed").toBool());
    EXPECT_EQ(shown[1]->property("subtitle").toString(), QStringLiteral("Ana \u00B7 running"));
    // Compared with the last of the user's own rows, so the whole shared section has to lie below
    // them.
    EXPECT_GT(shown[0]->mapToScene({0, 0}).y(), rowItems().last()->mapToScene({0, 0}).y())
        << "after the user's own imlets";
    shoot(QStringLiteral("sidebar-shared.png"));

    QSignalSpy opened(model, &SidebarModel::receivedOpenRequested);
    click(inside(shown[1], QStringLiteral("openButton")));
    ASSERT_EQ(opened.count(), 1);
    // The request carries the id given to setReceived, not the name in the row.
    EXPECT_EQ(opened.at(0).at(0).toString(), "ana/notes");

    // The menu of an imlet no longer shared has nothing to send feedback to.
    QObject *menu = shown[0]->findChild<QObject *>(QStringLiteral("receivedMenu"));
    ASSERT_TRUE(menu);
    // This menu belongs to the row itself, unlike the one that the user's own imlets share.
    click(shown[0], Qt::RightButton);
    ASSERT_TRUE(waitUntil([&] { return laidOut(menu); }));
    EXPECT_EQ(menuTitles(menu), (QStringList{"Open", "Show in My Network", "—", "Remove from My List"}));
    click(menuItem(menu, QStringLiteral("Show in My Network")));
    EXPECT_EQ(window->page(), ImletPage::network);

    // A search that only a shared imlet's name holds leaves its section alone.
    window->setPage(ImletPage::projects);
    // Case is ignored here too: "NOT" is found in "notes", but neither in "Board" nor in "Atlas".
    window->setSearch(QStringLiteral("NOT"));
    ASSERT_TRUE(waitUntil([&] { return receivedRows().size() == 1 && rowItems().isEmpty(); }));
    EXPECT_EQ(receivedRows()[0]->property("name").toString(), "notes");
    // One matching shared imlet is enough to keep the empty state away, even with none of the
    // user's own left.
    EXPECT_FALSE(named(QStringLiteral("emptyState"))->isVisible());
    window->setSearch(QStringLiteral("notes "));
    EXPECT_TRUE(waitUntil([&] { return named(QStringLiteral("emptyState"))->isVisible(); }))
        << "the search is taken as typed, its trailing space too";

    // The search is cleared first, since it would otherwise still keep Atlas out of the rows
    // counted below.
    window->setSearch(QString());
    model->setReceived({});
    EXPECT_TRUE(waitUntil([&] { return receivedRows().isEmpty() && rowItems().size() == 1; }));
    EXPECT_FALSE(sharedTitleShown());
}

} // namespace
