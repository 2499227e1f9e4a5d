/*
 * Loads the gallery page's QML in a test window over a store and checks what it shows and what its
 * actions change. A test fills the store first, with thirtyImlets or storeWith, then calls
 * showPage, which builds a new host and page state around that store. The layout is not set on the
 * page: setMode writes the shared default and the page follows it. Items are then found by object
 * name, after a grabbed frame has let the views catch up, and compared with the store, the page
 * state or the recorded addresses. Pointers to items last no longer than the page they came from.
 */
#include "ContentViewState.h"
#include "Defaults.h"
#include "GalleryLayout.h"
#include "GalleryModel.h"
#include "IdentityKeyStorage.h"
#include "ItemPool.h"
#include "ManagedRun.h"
#include "ProfileStore.h"
#include "RegistryStore.h"
#include "SharingCenter.h"
#include "SharingFile.h"
#include "Theme.h"
#include "UuidText.h"

#include "support/FreePort.h"
#include "support/ItemHost.h"
#include "support/ListenerSandbox.h"
#include "support/MessageCatcher.h"
#include "support/RecordingOpener.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QQmlComponent>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Gives each entry a fresh id under one fixed owner, so two calls never describe the same imlet
// even when the names match.
ReceivedImlet sharedItem(const QString &name, const QString &kind, bool running, ReceivedImlet::State state)
{
    ReceivedImlet item;
    item.ownerID = u"0123456789abcdef0123456789abcdef"_qs;
    item.info.id = QUuid::createUuid();
    item.info.name = name;
    item.info.kind = kind;
    item.info.isRunning = running;
    item.state = state;
    return item;
}

// isVisible takes the ancestors into account, so an item inside a hidden layout is left out even
// if its own flag is set. It does not look at the viewport: an item scrolled off the edge still
// counts.
QList<QQuickItem *> visibleNamed(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> found;
    for (QQuickItem *item : itemsNamed(root, name)) {
        if (item->isVisible())
            found << item;
    }
    return found;
}

// The page in an offscreen window over a real store: thirty imlets of every
// kind, four of them running real start scripts and one whose run failed,
// and a sharing center whose file lists imlets in all three states.
class GalleryPageTest : public ListenerSandbox
{
protected:
    void SetUp() override
    {
        // The base sandbox comes up first and goes down last, so that what this fixture builds
        // lives wholly inside it. The theme is shared by the whole process, which is why TearDown
        // puts back both settings the tests touch.
        ListenerSandbox::SetUp();
        Theme::shared().setReduceMotion(true);
    }
    void TearDown() override
    {
        // The order follows who points at whom. The page holds plain pointers to the state and the
        // store, so the host goes first, then the state. The store must let go of the center
        // before the center is freed, and the center was built on a reference to the profile, so
        // the profile goes after it.
        host.reset();
        state.reset();
        // A test that stops before filling the store gets here with none.
        if (store) {
            store->terminateAllRuns();
            store->setSharing(nullptr);
        }
        center.reset();
        profile.reset();
        Theme::shared().setReduceMotion(false);
        Theme::shared().setDark(false);
        // Checked after the page and its helpers are gone, so a message logged while they are
        // being destroyed fails the test too.
        EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
        ListenerSandbox::TearDown();
    }

    // Makes a record without a script, so nothing has to run for it. The day must be a valid day
    // of March; callers keep it in range with 1 + i % 28, which gives 1 to 28.
    static ProjectRecord plain(const QString &name, LaunchKind kind, const QString &target, int day, bool favorite)
    {
        // The day is padded to two digits: 5 becomes 2025-03-05T09:00:00.000Z. The same text fills
        // both date fields of the record.
        const QString date = QStringLiteral("2025-03-%1T09:00:00.000Z").arg(day, 2, 10, QLatin1Char('0'));
        return ProjectRecord(QUuid::createUuid(), name, u"What "_qs + name + u" does"_qs, u"Claude Code"_qs,
                             u"~/projects/"_qs + name, LaunchAction{kind, target}, std::nullopt, std::nullopt,
                             favorite, date, date);
    }

    // Builds the big store in three steps: the records, then the sharing file and its center, then
    // the runs. It returns once the runs have settled, so tests can count running imlets without
    // waiting again.
    void thirtyImlets()
    {
        QList<ProjectRecord> records;
        for (int i = 0; i < 4; ++i) {
            // Each server gets a port of its own, so the four can listen side by side. Only the
            // first is a favourite.
            ProjectRecord server = bashImlet(QStringLiteral("server %1").arg(i + 1), kServeOnPort, freeLoopbackPort());
            server.isFavorite = i == 0;
            servers << server;
        }
        // Exits with code 3 after writing to its error output, which is what the wait at the end
        // sees as a failed run.
        failing = bashImlet(u"broken build"_qs, "echo 'cannot start' >&2\nexit 3\n");
        // Never opened here, so it is the one favourite command still waiting to be started. The
        // start-favourites button and the action test both depend on that.
        idleCommand = bashImlet(u"idle tool"_qs, "exec sleep 60\n");
        idleCommand.isFavorite = true;
        records << servers << failing << idleCommand;
        QDir().mkpath(path(u"docs"_qs));
        // Six records are in already, so i runs from 0 to 23 and each of the four cases is used
        // six times. Changing the number of scripted imlets shifts these counts and also which
        // case comes last.
        for (int i = 0; records.size() < 30; ++i) {
            switch (i % 4) {
            case 0:
                // Links 0, 8 and 16 are favourites, and so are folders 2 and 14 below. With the
                // first server and the idle tool that makes seven.
                records << plain(QStringLiteral("link %1").arg(i), LaunchKind::url,
                                 QStringLiteral("https://example.com/%1").arg(i), 1 + i % 28, i % 8 == 0);
                break;
            case 1:
                // Only the docs folder is created on disk; the PDF files themselves are not.
                records << plain(QStringLiteral("report %1.pdf").arg(i), LaunchKind::file,
                                 path(QStringLiteral("docs/report %1.pdf").arg(i)), 1 + i % 28, false);
                break;
            case 2:
                records << plain(QStringLiteral("folder %1").arg(i), LaunchKind::folder, path(u"docs"_qs),
                                 1 + i % 28, i % 6 == 2);
                break;
            default:
                // The tags belong to the name. The name checks compare a label's text with the
                // whole of it, so a view that strips or escapes them fails.
                records << plain(QStringLiteral("<b>sketch</b> %1").arg(i), LaunchKind::none, QString(), 1 + i % 28,
                                 false);
            }
        }
        // The last pass has i = 23, and 23 % 4 is 3, so this is a sketch with no launch action.
        // The action test needs exactly that kind.
        bare = records.last();
        storeWith(records);

        SharingFile sharing;
        sharing.received = {
            sharedItem(u"Team board"_qs, u"App"_qs, true, ReceivedImlet::State::available),
            sharedItem(u"Old notes"_qs, u"Document"_qs, false, ReceivedImlet::State::unshared),
            sharedItem(u"Their wiki"_qs, u"Link"_qs, false, ReceivedImlet::State::ownerRemovedMe),
        };
        // Written and closed before the center is made over the same folder, so the three shared
        // entries are on disk by then.
        QFile file(store->registryFolder() + u"/sharing.json"_qs);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(*sharing.encode());
        file.close();
        profile = std::make_unique<ProfileStore>(Defaults::shared(), path(u"Profile"_qs),
                                                 std::make_shared<MemoryIdentityKeyStorage>());
        center = std::make_unique<SharingCenter>(*profile, store->registryFolder());
        store->setSharing(center.get());

        for (const ProjectRecord &server : std::as_const(servers))
            store->open(server, false);
        store->open(failing, false);
        // A run can be missing or not have an address yet, so both are asked for on every round.
        // The failed state is waited for as well; otherwise the broken build could still count
        // among the running imlets, and the Running page expects four.
        ASSERT_TRUE(waitUntil([&] {
            for (const ProjectRecord &server : std::as_const(servers)) {
                const ManagedRun *run = store->run(server.id);
                if (!run || !run->detectedURL())
                    return false;
            }
            return store->runState(failing.id) == RunState::failed;
        })) << store->errorMessage().toStdString();
    }

    // Every call throws away the previous page with its window and state, while the store and its
    // runs carry on. Any item pointer from an earlier call is dead afterwards. Returns null when
    // the page cannot be made, so callers assert on it before going on.
    QQuickItem *showPage(bool runningOnly, QSize size = QSize(1180, 820))
    {
        // The old page goes before the state it points to is replaced two lines down.
        host.reset();
        host = std::make_unique<ItemHost>(size);
        state = std::make_unique<ContentViewState>();
        state->setStore(store.get());
        {
            // A page that does not compile says why instead of crashing the
            // component's creation.
            QQmlComponent check(&host->engine(), QUrl(u"qrc:/Imlet/app/GalleryPage.qml"_qs));
            EXPECT_FALSE(check.isError()) << check.errorString().toStdString();
            if (check.isError())
                return nullptr;
        }
        QQuickItem *page = host->add(u"app/GalleryPage.qml"_qs,
                                     {{u"store"_qs, QVariant::fromValue(store.get())},
                                      {u"state"_qs, QVariant::fromValue(state.get())},
                                      {u"runningOnly"_qs, runningOnly}});
        EXPECT_TRUE(page) << host->errors().join('\n').toStdString();
        if (page) {
            // The size is set before the frame is drawn, so the views lay out for it and have
            // their items by the time the caller looks.
            page->setSize(size);
            host->grab();
        }
        return page;
    }

    // The settings window writes the same default; every page follows it.
    static void setMode(const QString &raw) { GalleryViewModes::write(Defaults::shared(), *GalleryViewModes::fromRaw(raw)); }

    // Saves a light and a dark picture, such as gallery-icons.png and gallery-icons-dark.png. It
    // expects the light theme on entry and leaves it on, so the next picture or check starts from
    // the same look.
    void screenshots(const QString &name)
    {
        // What the views put off to the next turn of the loop lands first.
        QCoreApplication::processEvents();
        host->grab();
        host->saveScreenshot(name + u".png"_qs);
        Theme::shared().setDark(true);
        host->grab();
        host->saveScreenshot(name + u"-dark.png"_qs);
        Theme::shared().setDark(false);
    }

    // Any message it has caught by the end of a test makes TearDown fail that test.
    MessageCatcher catcher;
    // Keeps the addresses that were let through to be opened, so a test can compare the whole
    // list.
    RecordingOpener opener;
    // This list and the three records below are filled by thirtyImlets and stay empty in tests
    // that call storeWith themselves. They are copies from before the store took them: use their
    // ids, and ask the store for anything that may have changed since.
    QList<ProjectRecord> servers;
    ProjectRecord failing;
    ProjectRecord idleCommand;
    ProjectRecord bare;
    // The pointers are declared in the order they depend on each other, so even plain member
    // destruction, which runs backwards, takes the page down before what it uses.
    std::unique_ptr<ProfileStore> profile;
    std::unique_ptr<SharingCenter> center;
    std::unique_ptr<ContentViewState> state;
    std::unique_ptr<ItemHost> host;
};

// Goes through two pages and three layouts, with a new page for each of the six pairs.
TEST_F(GalleryPageTest, ThirtyImletsShowInEveryLayoutOnBothPages)
{
    thirtyImlets();
    struct Case {
        const char *mode;
        const char *view;
        const char *item; // what each own imlet is drawn as; none for the table
    };
    const Case cases[] = {
        {"previews", "previewsGrid", "galleryCard"},
        {"icons", "iconsGrid", "iconTile"},
        {"list", "imletTable", nullptr},
    };
    for (const bool runningOnly : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.mode) + (runningOnly ? " running" : " gallery"));
            QQuickItem *page = showPage(runningOnly);
            ASSERT_TRUE(page);
            // Written after the page is up, so the page has to switch layout while it is showing
            // rather than only read the default at creation.
            setMode(QString::fromLatin1(c.mode));
            host->grab();
            const QList<QQuickItem *> views = visibleNamed(page, QString::fromLatin1(c.view));
            ASSERT_EQ(views.size(), 1) << "one view for the layout";
            for (const char *other : {"previewsGrid", "iconsGrid", "imletTable"}) {
                if (QString::fromLatin1(other) != QString::fromLatin1(c.view)) {
                    EXPECT_TRUE(visibleNamed(page, QString::fromLatin1(other)).isEmpty()) << other;
                }
            }
            // Four are running: the broken build has failed and the idle tool was never opened.
            // The gallery counts the thirty own records; the three shared ones are not part of the
            // view's count.
            EXPECT_EQ(views.first()->property("count").toInt(), runningOnly ? 4 : 30);
            if (!runningOnly) {
                // The header grew when the view got its rows: it must still
                // stand inside the view, not above its top edge.
                QCoreApplication::processEvents();
                host->grab();
                QQuickItem *header = visibleNamed(views.first(), u"myImletsHeader"_qs).value(0);
                ASSERT_TRUE(header);
                EXPECT_GE(header->mapToScene({0, 0}).y(), views.first()->mapToScene({0, 0}).y());
            }
            // Comparing emptiness with runningOnly checks both directions at once: the gallery
            // must show these parts and the Running page must not.
            EXPECT_EQ(visibleNamed(page, u"filterChip"_qs).isEmpty(), runningOnly);
            EXPECT_EQ(visibleNamed(page, u"sharedSection"_qs).isEmpty(), runningOnly);
            EXPECT_EQ(visibleNamed(page, u"startFavoritesButton"_qs).isEmpty(), runningOnly)
                << "the idle favourite command can be started, but not from the Running page";
            if (c.item) {
                const int built = int(visibleNamed(page, QString::fromLatin1(c.item)).size());
                EXPECT_GT(built, 0);
                if (!runningOnly && QByteArray(c.mode) == "previews") {
                    EXPECT_LT(built, 30) << "only what is on screen is built";
                }
            }
            screenshots(QStringLiteral("gallery-%1%2").arg(QString::fromLatin1(c.mode),
                                                           runningOnly ? u"-running"_qs : QString()));
        }
    }
}

TEST_F(GalleryPageTest, ItemActionsReachTheStoreTheDesktopAndThePage)
{
    thirtyImlets();
    QQuickItem *page = showPage(false);
    ASSERT_TRUE(page);
    setMode(u"previews"_qs);
    host->grab();
    // Finds an item by the imlet it currently stands for, since the name is shared by all cards.
    // It looks at hidden items too, and gives null when no item is built for that record. Each
    // action below looks its card up again, because a change in the store can reorder the view and
    // give the old item to another imlet.
    auto cardOf = [&](const QString &name, const ProjectRecord &record) -> QQuickItem * {
        for (QQuickItem *item : itemsNamed(page, name)) {
            if (item->property("imletID").toString() == uuidText(record.id))
                return item;
        }
        return nullptr;
    };
    // Idle favourites come right after the running ones: on screen.
    QQuickItem *card = cardOf(u"galleryCard"_qs, idleCommand);
    ASSERT_TRUE(card);

    // The same action works both ways: the first call starts the idle tool and the second stops
    // it.
    ASSERT_TRUE(QMetaObject::invokeMethod(card, "primary"));
    ASSERT_TRUE(waitUntil([&] { return store->isRunning(idleCommand.id); }));
    card = cardOf(u"galleryCard"_qs, idleCommand);
    ASSERT_TRUE(card);
    ASSERT_TRUE(QMetaObject::invokeMethod(card, "primary"));
    ASSERT_TRUE(waitUntil([&] { return !store->isRunning(idleCommand.id); }));

    card = cardOf(u"galleryCard"_qs, idleCommand);
    ASSERT_TRUE(card);
    ASSERT_TRUE(QMetaObject::invokeMethod(card, "favorite"));
    // Asked of the store, because the local copy still says it is a favourite.
    ASSERT_TRUE(waitUntil([&] { return !store->record(idleCommand.id)->isFavorite; }));

    card = cardOf(u"galleryCard"_qs, servers.first());
    ASSERT_TRUE(card);
    ASSERT_TRUE(QMetaObject::invokeMethod(card, "openAddress", Q_ARG(QUrl, QUrl(u"http://127.0.0.1:5173/"_qs))));
    // The call itself succeeds for both addresses, as invokeMethod only reports that the method
    // could be called. That the file address was turned away shows in the recorded list, which
    // holds just the first.
    ASSERT_TRUE(QMetaObject::invokeMethod(card, "openAddress", Q_ARG(QUrl, QUrl(u"file:///etc/passwd"_qs))));
    EXPECT_EQ(opener.opened, QList<QUrl>{QUrl(u"http://127.0.0.1:5173/"_qs)}) << "only web addresses";

    ASSERT_TRUE(QMetaObject::invokeMethod(card, "openDetails"));
    EXPECT_EQ(state->selectedIDText(), uuidText(servers.first().id));
    EXPECT_EQ(state->pageText(), u"projects"_qs);

    // A tile of an imlet with no start action shows its page.
    setMode(u"icons"_qs);
    host->grab();
    QQuickItem *grid = visibleNamed(page, u"iconsGrid"_qs).value(0);
    ASSERT_TRUE(grid);
    // Tiles far outside the view need not exist, so the grid goes to its end to have the last
    // imlet's tile built.
    QMetaObject::invokeMethod(grid, "positionViewAtEnd");
    host->grab();
    QQuickItem *tile = cardOf(u"iconTile"_qs, bare);
    ASSERT_TRUE(tile);
    ASSERT_TRUE(QMetaObject::invokeMethod(tile, "activate"));
    // The selection was the first server a moment ago, so this can pass only if the tile changed
    // it.
    EXPECT_EQ(state->selectedIDText(), uuidText(bare.id));
    EXPECT_FALSE(store->isRunning(bare.id));
}

// The views hand an item that scrolls out or is filtered away to the next
// imlet that comes in. Whatever it showed before, it must show only its new
// imlet: its name, and on a card the picture of its kind.
TEST_F(GalleryPageTest, AnItemHandedOnShowsOnlyItsNewImlet)
{
    thirtyImlets();
    struct Case {
        const char *mode;
        const char *view;
        const char *item;
        const char *name;
    };
    const Case cases[] = {
        {"previews", "previewsGrid", "galleryCard", "cardName"},
        {"icons", "iconsGrid", "iconTile", "tileName"},
        {"list", "imletTable", "imletTableRow", "rowName"},
    };
    const char *const scenes[] = {"stageFolder", "stageDocument", "stageLinkPreview", "stagePage"};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        // A window smaller than the default leaves more imlets outside the view, so scrolling and
        // filtering have more items to hand on.
        QQuickItem *page = showPage(false, QSize(900, 560));
        ASSERT_TRUE(page);
        setMode(QString::fromLatin1(c.mode));
        host->grab();
        QQuickItem *view = visibleNamed(page, QString::fromLatin1(c.view)).value(0);
        ASSERT_TRUE(view);
        auto *model = page->findChild<GalleryModel *>(u"galleryModel"_qs);
        ASSERT_TRUE(model);
        // Narrow filters alternate with the full list, so items are given up and then needed again
        // for other imlets. Each filter must leave at least one imlet, or the check for items
        // below fails.
        for (const char *filter : {"category.Document", "all", "category.Link", "favorites", "all"}) {
            SCOPED_TRACE(filter);
            model->setProperty("filter", QString::fromLatin1(filter));
            host->grab();
            // Down to the end and back, so items scroll out and come in.
            for (const qreal y : {1e6, 0.0}) {
                // A million is far past any end this content has; the next round jumps straight
                // back. Events and a frame in between let the view react to each jump.
                view->setProperty("contentY", y);
                QCoreApplication::processEvents();
                host->grab();
            }
            // The content of a view need not start at zero, for one with a header above its rows
            // for instance, so the true top is originY.
            view->setProperty("contentY", view->property("originY").toReal());
            host->grab();
            const QList<QQuickItem *> items = visibleNamed(view, QString::fromLatin1(c.item));
            ASSERT_FALSE(items.isEmpty());
            for (QQuickItem *item : items) {
                // The id the item claims leads to the record, and the label is then held against
                // that record. An item that took a new id but kept its old text is caught here.
                const std::optional<QUuid> id = parseUuid(item->property("imletID").toString());
                ASSERT_TRUE(id);
                const std::optional<ProjectRecord> record = store->record(*id);
                ASSERT_TRUE(record);
                EXPECT_EQ(visibleNamed(item, QString::fromLatin1(c.name)).value(0)->property("text").toString(),
                          record->name);
                // A card or tile lent to a cell stands in the cell of its
                // own imlet's row.
                if (auto *cell = qobject_cast<PoolCell *>(item->parentItem())) {
                    EXPECT_EQ(cell->imletID(), item->property("imletID").toString()) << record->name.toStdString();
                } else {
                    // Only table rows may stand outside a pool cell; a card or tile without one
                    // fails.
                    EXPECT_EQ(QByteArray(c.mode), "list");
                }
                if (QByteArray(c.mode) != "previews")
                    continue;
                // Folders, files and links have a picture each; scripts and imlets with no action
                // share stagePage.
                const char *scene = record->launch.kind == LaunchKind::folder ? "stageFolder"
                    : record->launch.kind == LaunchKind::file                 ? "stageDocument"
                    : record->launch.kind == LaunchKind::url                  ? "stageLinkPreview"
                                                                              : "stagePage";
                for (const char *other : scenes) {
                    // Each scene must be visible exactly when it is the expected one. For a
                    // folder, stageFolder has to show and the other three must not, so a picture
                    // left over from the previous imlet fails.
                    EXPECT_EQ(!visibleNamed(item, QString::fromLatin1(other)).isEmpty(), QByteArray(other) == scene)
                        << record->name.toStdString() << " " << other;
                }
            }
        }
    }
}

TEST_F(GalleryPageTest, ThePickerWritesTheLayoutForTheNextLaunch)
{
    storeWith({plain(u"page"_qs, LaunchKind::url, u"https://example.com/"_qs, 1, false)});
    QQuickItem *page = showPage(false);
    ASSERT_TRUE(page);
    // Starts from another layout, so the click on the list button has something to change.
    setMode(u"previews"_qs);
    host->grab();
    clickCentre(host->window(), visibleNamed(page, u"layout_list"_qs).value(0));
    EXPECT_EQ(Defaults::shared().value(u"galleryViewMode"_qs).toString(), u"list"_qs);
    EXPECT_EQ(visibleNamed(page, u"imletTable"_qs).size(), 1);
    EXPECT_EQ(GalleryViewModes::read(Defaults::shared()), GalleryViewMode::list) << "as a restart reads it";
}

TEST_F(GalleryPageTest, AnEmptyStoreWelcomesAndLightsItsFirstCardWhileDropping)
{
    storeWith({});
    QQuickItem *page = showPage(false, QSize(1000, 720));
    ASSERT_TRUE(page);
    ASSERT_EQ(visibleNamed(page, u"emptyGallery"_qs).size(), 1);
    EXPECT_TRUE(visibleNamed(page, u"filterBar"_qs).isEmpty());
    EXPECT_TRUE(visibleNamed(page, u"emptyState"_qs).isEmpty());
    // 1000 wide less the insets holds three cards.
    EXPECT_EQ(visibleNamed(page, u"ghostCard"_qs).size() + visibleNamed(page, u"firstGhostCard"_qs).size(), 3);
    QQuickItem *first = visibleNamed(page, u"firstGhostCard"_qs).value(0);
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->property("isLit").toBool());
    // Only the page state is told about the drag. The card's property is read straight after, with
    // no frame in between.
    state->setDropping(true);
    EXPECT_TRUE(first->property("isLit").toBool());
    screenshots(u"empty-gallery-dropping"_qs);

    // The same store on the Running page: the empty state, not the welcome.
    page = showPage(true, QSize(1000, 720));
    // The new page came with a new state, so the drop set above is gone, and the earlier card
    // pointer must not be used any more.
    ASSERT_TRUE(page);
    EXPECT_TRUE(visibleNamed(page, u"emptyGallery"_qs).isEmpty());
    ASSERT_EQ(visibleNamed(page, u"emptyTitle"_qs).size(), 1);
    EXPECT_EQ(visibleNamed(page, u"emptyTitle"_qs).first()->property("text").toString(), u"Your gallery is empty"_qs);
    EXPECT_EQ(visibleNamed(page, u"layoutPicker"_qs).size(), 1);
}

} // namespace

// The grids let a cell that scrolls out go with all it holds; its card or
// tile must go on to the cells that scroll in, or every step down the
// gallery makes a row of them anew.
TEST_F(GalleryPageTest, ScrollingHandsItemsOnInsteadOfMakingThem)
{
    QList<ProjectRecord> records;
    for (int i = 0; i < 150; ++i) {
        // Even numbers are folders and odd ones are links, so neighbours differ in kind and a
        // handed-on card has to change more than its name. Numbers are padded to three digits, as
        // in imlet 007.
        records << plain(QStringLiteral("imlet %1").arg(i, 3, 10, QLatin1Char('0')),
                         i % 2 ? LaunchKind::url : LaunchKind::folder,
                         i % 2 ? QStringLiteral("https://example.com/%1").arg(i) : path(QString()), 1 + i % 28, false);
    }
    storeWith(records);
    const struct {
        const char *mode;
        const char *view;
        const char *item;
        const char *name;
    } cases[] = {{"previews", "previewsGrid", "galleryCard", "cardName"}, {"icons", "iconsGrid", "iconTile", "tileName"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        // Set before the page is built here, so the page starts in the layout being measured.
        setMode(QString::fromLatin1(c.mode));
        QQuickItem *page = showPage(false, QSize(1000, 700));
        ASSERT_TRUE(page);
        host->grab();
        QQuickItem *view = visibleNamed(page, QString::fromLatin1(c.view)).value(0);
        ASSERT_TRUE(view);
        // Collects the distinct items met on the way down, by pointer alone. Its size stands for
        // how many were made, and mostAtOnce for how many were visible in one frame.
        QSet<QQuickItem *> seen;
        qsizetype mostAtOnce = 0;
        // 40 points a frame, as a scroll wheel moves it, with the deletions
        // the event loop makes between frames.
        for (int frame = 0; frame < 2000 && !view->property("atYEnd").toBool(); ++frame) {
            view->setProperty("contentY", view->property("contentY").toReal() + 40);
            // Objects passed to deleteLater are not freed by ordinary event processing in a test
            // body, so their deletion is delivered by hand. Without it, discarded cells would pile
            // up.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            host->grab();
            const QList<QQuickItem *> items = visibleNamed(view, QString::fromLatin1(c.item));
            mostAtOnce = std::max(mostAtOnce, items.size());
            for (QQuickItem *item : items) {
                seen.insert(item);
                // Each shows the imlet of the cell it is in.
                const QString id = item->property("imletID").toString();
                ASSERT_EQ(id, item->parentItem()->property("imletID").toString());
                const std::optional<ProjectRecord> record = store->record(*parseUuid(id));
                ASSERT_TRUE(record);
                ASSERT_EQ(visibleNamed(item, QString::fromLatin1(c.name)).value(0)->property("text").toString(),
                          record->name);
            }
        }
        ASSERT_TRUE(view->property("atYEnd").toBool());
        // With no items at all the limit below would read 0 <= 0 and pass.
        EXPECT_GT(mostAtOnce, 0);
        // What one screen and the rows just beyond it hold, not one per imlet.
        EXPECT_LE(seen.size(), 2 * mostAtOnce) << seen.size() << " made for " << mostAtOnce << " on screen";
    }
}
