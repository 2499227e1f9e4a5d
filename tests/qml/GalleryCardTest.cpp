/*
 * Shows the gallery's cards, tiles, list rows and filter chips over a store of real bash
 * processes, and checks what they draw and which signals they send. A test builds its records,
 * hands them to storeWith(), opens a window with window() and then adds views, which receive the
 * store and an imlet's id instead of the record. A card's pill only sends a signal, so its test
 * calls the store's toggle itself, while a table row acts on the store directly. Processes start
 * and stop in their own time, so their state is polled with waitUntil before anything that depends
 * on it is compared.
 */
#include "DisplayAddress.h"
#include "ManagedRun.h"
#include "RegistryStore.h"
#include "Theme.h"
#include "Timestamp.h"
#include "UuidText.h"

#include "support/FreePort.h"
#include "support/ItemHost.h"
#include "support/ListenerSandbox.h"
#include "support/MessageCatcher.h"
#include "support/RecordingOpener.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QImage>
#include <QQmlComponent>
#include <QQuickItem>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

namespace {

// The gallery's item views over a started store of real `#!/bin/bash`
// imlets, the desktop's opener recorded instead of used.
class GalleryItemViewsTest : public ListenerSandbox
{
protected:
    // The window closes before the base class tears down, as its views hold a raw pointer to the
    // store. Messages are read last so that warnings from either step are counted.
    void TearDown() override
    {
        Theme::shared().setDark(false);
        host.reset();
        ListenerSandbox::TearDown();
        EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
    }

    // Call this before add(), which uses host without checking it. A second call destroys the
    // earlier window, so pointers to views in it must not be used afterwards; the loops over light
    // and dark rely on this to start each pass with an empty window.
    ItemHost &window(QSize size)
    {
        host = std::make_unique<ItemHost>(size);
        return *host;
    }

    // The view gets only the id as text, so the record should already be in the store. A width of
    // 0 means none is passed and the view keeps its own. A failed load is recorded and returns
    // null, which callers check before going on.
    QQuickItem *add(const char *file, const ProjectRecord &record, QPointF at, qreal width = 0)
    {
        QVariantMap properties{{"store", QVariant::fromValue(store.get())}, {"imletID", uuidText(record.id)}};
        if (width > 0)
            properties.insert("width", width);
        QQuickItem *made = host->add(QString::fromLatin1(file), properties, at);
        EXPECT_TRUE(made) << host->errors().join('\n').toStdString();
        return made;
    }

    static QString textOf(QQuickItem *root, const char *name)
    {
        QQuickItem *item = itemNamed(root, QString::fromLatin1(name));
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    }
    // A missing item counts as not shown, so a false result covers both an item that was never
    // made and one that is hidden. Opacity is read from the item alone; a faded parent is not
    // noticed.
    static bool shown(QQuickItem *root, const char *name)
    {
        QQuickItem *item = itemNamed(root, QString::fromLatin1(name));
        return item && item->isVisible() && item->opacity() > 0;
    }

    // Signal 0 delivers nothing and only asks whether the target exists, and the negative number
    // addresses the whole group: for group 4321 it is kill(-4321, 0). Only ESRCH means that no
    // process is left; any other error, such as a lack of permission, does not count as gone.
    // errno is read only after the call has failed.
    static bool groupGone(pid_t group) { return ::kill(-group, 0) == -1 && errno == ESRCH; }

    MessageCatcher catcher;
    RecordingOpener opener;
    std::unique_ptr<ItemHost> host;
};

// The page wires a card's pill to the store's toggle; here the test does.
TEST_F(GalleryItemViewsTest, ACardsPillStartsAndStopsACommandAndOpensALink)
{
    const int port = freeLoopbackPort();
    const ProjectRecord server = bashImlet(QStringLiteral("Weather Board"), kServeOnPort, port);
    ProjectRecord link(QUuid::createUuid(), QStringLiteral("Docs"), QString(), QStringLiteral("Other"), QString(),
                       LaunchAction{LaunchKind::url, QStringLiteral("https://www.example.com/a")}, std::nullopt,
                       std::nullopt, false, timestampNow(), timestampNow());
    storeWith({server, link});
    window(QSize(640, 280));

    // The first card spans x 20 to 300 and the second 330 to 610, so both fit the 640 wide window
    // and a click on one cannot land on the other.
    QQuickItem *card = add("app/GalleryCard.qml", server, QPointF(20, 20), 280);
    QQuickItem *linkCard = add("app/GalleryCard.qml", link, QPointF(330, 20), 280);
    ASSERT_TRUE(card && linkCard);
    QSignalSpy primary(card, SIGNAL(primary()));
    QSignalSpy details(card, SIGNAL(openDetails()));
    QSignalSpy linkPrimary(linkCard, SIGNAL(primary()));

    EXPECT_EQ(textOf(card, "actionPillTitle"), QStringLiteral("Start"));
    EXPECT_FALSE(shown(card, "statusBadge"));

    clickCentre(host->window(), itemNamed(card, QStringLiteral("cardPill")));
    ASSERT_EQ(primary.count(), 1);
    EXPECT_EQ(details.count(), 0) << "the pill is not the card";
    store->toggle(server);

    // Listening on the port and having a detected address are separate conditions, and both are
    // waited for because the address is dereferenced on the next line.
    ASSERT_TRUE(waitUntil([&] { return isLiveOn(server.id, port) && store->run(server.id)->detectedURL(); }));
    const QString address = displayAddress(*store->run(server.id)->detectedURL());
    ASSERT_TRUE(address.endsWith(QLatin1Char(':') + QString::number(port))) << address.toStdString();
    // The card catches up with the store in its own time, so its texts are polled as well. The
    // message prints both texts if the wait runs out.
    ASSERT_TRUE(waitUntil([&] {
        return textOf(card, "statusBadgeText") == QStringLiteral("Live") && textOf(card, "cardSubtitle") == address;
    })) << textOf(card, "statusBadgeText").toStdString() << " / " << textOf(card, "cardSubtitle").toStdString();
    EXPECT_EQ(textOf(card, "actionPillTitle"), QStringLiteral("Stop"));
    EXPECT_EQ(textOf(card, "browserAddressText"), address);
    // The group id is taken while the run is alive, for use after the stop. Checking that it is
    // not gone yet shows that the later check can tell the difference.
    const pid_t group = store->run(server.id)->processGroup();
    ASSERT_FALSE(groupGone(group));
    host->saveScreenshot(QStringLiteral("gallery-card-live.png"));

    clickCentre(host->window(), itemNamed(card, QStringLiteral("cardPill")));
    ASSERT_EQ(primary.count(), 2);
    store->toggle(server);
    // Waits for the whole process group to end, not just for the badge to go, so a child left
    // behind by the script would fail the test.
    ASSERT_TRUE(waitUntil([&] { return groupGone(group) && !shown(card, "statusBadge"); }));
    EXPECT_EQ(textOf(card, "actionPillTitle"), QStringLiteral("Start"));
    EXPECT_EQ(textOf(card, "browserAddressText"), QStringLiteral("Last on :") + QString::number(port))
        << "the stage remembers the port";

    clickCentre(host->window(), itemNamed(linkCard, QStringLiteral("cardPill")));
    ASSERT_EQ(linkPrimary.count(), 1);
    store->toggle(link);
    // The whole list is compared, so this also shows that starting the server earlier did not open
    // its address.
    EXPECT_EQ(opener.opened, QList<QUrl>{QUrl(QStringLiteral("https://www.example.com/a"))});

    clickCentre(host->window(), itemNamed(card, QStringLiteral("cardStageButton")));
    EXPECT_EQ(details.count(), 1);
    clickCentre(host->window(), itemNamed(card, QStringLiteral("cardName")));
    EXPECT_EQ(details.count(), 2) << "the footer left of the pill shows the page too";
}

// The menu holds what applies to the imlet as it stands, and each item
// reaches the page as the signal it names.
TEST_F(GalleryItemViewsTest, ACardsMenuItemsSendTheirSignals)
{
    const int port = freeLoopbackPort();
    const ProjectRecord server = bashImlet(QStringLiteral("Weather Board"), kServeOnPort, port);
    storeWith({server});
    store->open(server, false);
    // The address must be known before the menu opens, since one of the cases sends it along with
    // its signal.
    ASSERT_TRUE(waitUntil([&] { return isLiveOn(server.id, port) && store->run(server.id)->detectedURL(); }));
    window(QSize(340, 280));
    QQuickItem *card = add("app/GalleryCard.qml", server, QPointF(20, 20), 280);
    ASSERT_TRUE(card);
    // The menu is made by the first right click.
    EXPECT_FALSE(card->findChild<QObject *>(QStringLiteral("galleryItemMenu")));
    // Set by the wait inside the loop, as there is no menu to find before the first right click.
    QObject *menu = nullptr;

    struct Case {
        const char *key;
        const char *signal;
    };
    // The key is the end of the menu item's object name and the signal is what the card must send.
    // The two need not match: addToAppMenu sends addToDock and showInFiles sends reveal.
    const QList<Case> cases{{"edit", SIGNAL(edit())},          {"openDetails", SIGNAL(openDetails())},
                            {"addToAppMenu", SIGNAL(addToDock())}, {"openAddress", SIGNAL(openAddress(QUrl))},
                            {"showInFiles", SIGNAL(reveal())},     {"favorite", SIGNAL(favorite())}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        // A new spy for each case, so a count of 1 means this item sent the signal once, whatever
        // earlier cases did.
        QSignalSpy spy(card, c.signal);
        QQuickItem *footer = itemNamed(card, QStringLiteral("cardNameButton"));
        QTest::mouseClick(&host->window(), Qt::RightButton, {},
                          footer->mapToScene(QPointF(footer->width() / 2, footer->height() / 2)).toPoint());
        // The lookup is repeated at each poll because the click may not have made the menu yet. A
        // popup's opened property turns true only when its opening transition has ended, so the
        // item is not triggered halfway through.
        ASSERT_TRUE(waitUntil([&] {
            menu = card->findChild<QObject *>(QStringLiteral("galleryItemMenu"));
            return menu && menu->property("opened").toBool();
        }));
        QObject *item = menu->findChild<QObject *>(QStringLiteral("galleryItemMenu-") + QLatin1String(c.key));
        if (!item) {
            // Menu items live in the menu's content model, not as its children.
            for (int i = 0; i < menu->property("count").toInt() && !item; ++i) {
                QQuickItem *at = nullptr;
                // itemAt() is called by name through the meta-object, so the test needs no C++
                // type for the menu. The loop stops at the first item whose object name matches.
                QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, at), Q_ARG(int, i));
                if (at && at->objectName() == QStringLiteral("galleryItemMenu-") + QLatin1String(c.key))
                    item = at;
            }
        }
        ASSERT_TRUE(item);
        QMetaObject::invokeMethod(item, "triggered");
        ASSERT_EQ(spy.count(), 1);
        // Only this signal carries a value worth checking: the address the card sends must be the
        // one the store detected for the run.
        if (QByteArray(c.key) == "openAddress") {
            EXPECT_EQ(spy.first().first().toUrl(), *store->run(server.id)->detectedURL());
        }
        // The next case right-clicks the same card, so the menu has to be fully closed first;
        // otherwise its wait could be met by the menu of this case.
        QMetaObject::invokeMethod(menu, "close");
        ASSERT_TRUE(waitUntil([&] { return !menu->property("visible").toBool(); }));
    }
}

// The list's rows act on the store themselves: the pill starts and stops,
// the status cell opens the running address, a click elsewhere asks the page
// to show the imlet.
TEST_F(GalleryItemViewsTest, ATableRowStartsItsImletAndOpensItsAddress)
{
    const int port = freeLoopbackPort();
    const ProjectRecord server = bashImlet(QStringLiteral("Weather Board"), kServeOnPort, port);
    storeWith({server});
    window(QSize(760, 200));

    QStandardItemModel model;
    // The rows know an imlet by the role name imletID, so the model needs nothing but the id text
    // under that role; names and states come from the store. The number only has to be the same
    // here and in setData().
    model.setItemRoleNames({{Qt::UserRole + 1, "imletID"}});
    auto *entry = new QStandardItem;
    entry->setData(uuidText(server.id), Qt::UserRole + 1);
    // The model takes ownership of the entry, so it is not deleted here.
    model.appendRow(entry);
    // What the page places before the column titles and after the rows.
    QQmlComponent above(&host->engine());
    above.setData("import QtQuick\nText { objectName: \"above\"; text: \"My imlets\" }", QUrl());
    QQmlComponent below(&host->engine());
    below.setData("import QtQuick\nText { objectName: \"below\"; text: \"Shared with me\" }", QUrl());
    // The model is passed as a plain QObject pointer, a type QML accepts without
    // QStandardItemModel being registered.
    QQuickItem *table = host->add(QStringLiteral("app/ImletTable.qml"),
                                  {{"store", QVariant::fromValue(store.get())},
                                   {"model", QVariant::fromValue(static_cast<QObject *>(&model))},
                                   {"above", QVariant::fromValue(&above)},
                                   {"below", QVariant::fromValue(&below)},
                                   {"width", 720},
                                   {"height", 160}},
                                  QPointF(20, 20));
    ASSERT_TRUE(table) << host->errors().join('\n').toStdString();
    // The table builds its parts in its own time, so the lower piece is waited for before
    // positions are compared.
    ASSERT_TRUE(waitUntil([&] { return itemNamed(table, QStringLiteral("below")) != nullptr; }));
    QQuickItem *titles = itemNamed(table, QStringLiteral("imletTableHeader"));
    ASSERT_TRUE(titles);
    // Positions are taken in scene coordinates because these items may have different parents,
    // whose own y values could not be compared. From top to bottom the order must be above,
    // titles, row, below.
    const auto top = [](QQuickItem *item) { return item->mapToScene(QPointF(0, 0)).y(); };
    EXPECT_LT(top(itemNamed(table, QStringLiteral("above"))), top(titles));
    EXPECT_LT(top(titles), top(itemNamed(table, QStringLiteral("imletTableRow"))));
    EXPECT_LT(top(itemNamed(table, QStringLiteral("imletTableRow"))), top(itemNamed(table, QStringLiteral("below"))));
    QSignalSpy details(table, SIGNAL(openDetails(QString)));
    ASSERT_TRUE(waitUntil([&] { return itemNamed(table, QStringLiteral("rowPill")) != nullptr; }));
    QQuickItem *row = itemNamed(table, QStringLiteral("imletTableRow"));
    EXPECT_EQ(textOf(row, "rowStatusPlain"), QStringLiteral("Not running"));

    // No toggle is called here: the click alone has to start the process. The check on details
    // further down shows that the pill did not also ask for the imlet's page.
    clickCentre(host->window(), itemNamed(row, QStringLiteral("rowPill")));
    ASSERT_TRUE(waitUntil([&] { return isLiveOn(server.id, port) && store->run(server.id)->detectedURL(); }));
    ASSERT_TRUE(waitUntil([&] { return shown(row, "rowStatusAddress"); }));
    EXPECT_EQ(textOf(itemNamed(row, QStringLiteral("rowStatusAddress")), "statusLabelText"),
              displayAddress(*store->run(server.id)->detectedURL()));
    EXPECT_EQ(details.count(), 0);

    // Clicking the address must reach the opener exactly once, with the port the server was given.
    clickCentre(host->window(), itemNamed(row, QStringLiteral("rowStatusAddress")));
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(opener.opened.first().port(), port);

    // The type cell has no action of its own, so the click falls to the row, which sends the
    // imlet's id as text.
    clickCentre(host->window(), itemNamed(row, QStringLiteral("rowType")));
    ASSERT_EQ(details.count(), 1);
    EXPECT_EQ(details.first().first().toString(), uuidText(server.id));

    // Read before the click, because the group id is needed to confirm that the stopped run left
    // no process behind.
    const pid_t group = store->run(server.id)->processGroup();
    clickCentre(host->window(), itemNamed(row, QStringLiteral("rowPill")));
    EXPECT_TRUE(waitUntil([&] { return groupGone(group); }));
}

// Every state each view draws, in the light and the dark, for looking at.
TEST_F(GalleryItemViewsTest, EveryStateDrawsWithoutWarnings)
{
    const int port = freeLoopbackPort();
    ProjectRecord idle = bashImlet(QStringLiteral("Invoice Tool"), kServeOnPort);
    idle.source = QStringLiteral("Claude Code");
    // The markup is there on purpose: the table must show the tags as typed, which the rowSummary
    // checks confirm.
    idle.summary = QStringLiteral("Bills <b>clients</b> monthly");
    idle.isFavorite = true;
    const ProjectRecord live = bashImlet(QStringLiteral("Weather Board"), kServeOnPort, port);
    // A nonzero exit makes the run count as failed. The next script replaces bash with a sleep
    // that never listens on a port, so that run stays in the starting state while the pictures are
    // taken.
    const ProjectRecord failing = bashImlet(QStringLiteral("Crashy"), "echo boom >&2\nexit 3\n");
    const ProjectRecord starting = bashImlet(QStringLiteral("Slow Starter with a rather long name"), "exec sleep 60\n");
    const auto other = [](const QString &name, LaunchKind kind, const QString &target) {
        return ProjectRecord(QUuid::createUuid(), name, QString(), QStringLiteral("Codex"),
                             QStringLiteral("~/code/") + name, LaunchAction{kind, target}, std::nullopt, std::nullopt,
                             false, QStringLiteral("2025-01-01T09:00:00.000Z"),
                             QStringLiteral("2025-01-01T09:00:00.000Z"));
    };
    // The name has two dots and an upper-case ending; the card is expected to report PDF, the part
    // after the last dot.
    const ProjectRecord pdf = other(QStringLiteral("Report"), LaunchKind::file, QStringLiteral("/d/Report.final.PDF"));
    const ProjectRecord site = other(QStringLiteral("Docs"), LaunchKind::url, QStringLiteral("https://github.com/a/b"));
    const ProjectRecord notes = other(QStringLiteral("Notes"), LaunchKind::none, QString());
    const ProjectRecord folder = other(QStringLiteral("Scripts"), LaunchKind::folder, QStringLiteral("~/code/Scripts"));
    // The checks below pick cards, tiles and rows by their place in this list: 0 idle, 1 live, 2
    // failing, 3 starting, 4 pdf, 5 site, 6 notes, 7 folder. A new record belongs at the end, or
    // the numbers must change with it.
    const QList<ProjectRecord> all{idle, live, failing, starting, pdf, site, notes, folder};
    storeWith(all);
    // The page picture a capture left of the idle imlet's last run.
    QImage page(1280, 800, QImage::Format_RGB32);
    page.fill(QColor(51, 102, 204));
    // The folder comes from the store, so this follows storeWith(), and it may not exist yet. The
    // file is named after the imlet's id, which is how the card of the idle imlet finds it.
    ASSERT_TRUE(QDir().mkpath(store->previewsFolder()));
    ASSERT_TRUE(page.save(store->previewsFolder() + QLatin1Char('/') + uuidText(idle.id) + QStringLiteral(".png")));

    store->open(live, false);
    store->open(failing, false);
    store->open(starting, false);
    // The live and the failed run are waited for, as both take time to get there. The starting one
    // is only asserted, since it must not have moved on in the meantime.
    ASSERT_TRUE(waitUntil([&] { return isLiveOn(live.id, port) && store->run(live.id)->detectedURL(); }));
    ASSERT_TRUE(waitUntil([&] { return store->run(failing.id) && store->run(failing.id)->failed(); }));
    ASSERT_EQ(store->runState(starting.id), RunState::starting);

    for (const bool dark : {false, true}) {
        Theme::shared().setDark(dark);
        window(QSize(1240, 1080));
        QList<QQuickItem *> cards;
        // Cards lie four to a row: number 5 is in column 1 of row 1, at x 20 + 302 = 322 and y 20
        // + 230 = 250.
        for (qsizetype i = 0; i < all.size(); ++i)
            cards << add("app/GalleryCard.qml", all[i], QPointF(20 + (i % 4) * 302, 20 + (i / 4) * 230), 280);
        QList<QQuickItem *> tiles;
        // Tiles share a single row below the cards, 130 apart, so the last, number 7, starts at x
        // 930.
        for (qsizetype i = 0; i < all.size(); ++i)
            tiles << add("app/IconTile.qml", all[i], QPointF(20 + i * 130, 490));

        QStandardItemModel model;
        model.setItemRoleNames({{Qt::UserRole + 1, "imletID"}});
        for (const ProjectRecord &record : all) {
            auto *entry = new QStandardItem;
            entry->setData(uuidText(record.id), Qt::UserRole + 1);
            model.appendRow(entry);
        }
        QQuickItem *table = host->add(QStringLiteral("app/ImletTable.qml"),
                                      {{"store", QVariant::fromValue(store.get())},
                                       {"model", QVariant::fromValue(static_cast<QObject *>(&model))},
                                       {"width", 1200},
                                       {"height", 440}},
                                      QPointF(20, 640));
        ASSERT_TRUE(table) << host->errors().join('\n').toStdString();

        // Once the live card shows its badge, the texts that follow are read without further
        // waiting.
        ASSERT_TRUE(waitUntil([&] { return textOf(cards[1], "statusBadgeText") == QStringLiteral("Live"); }));
        // A stopped imlet's old picture shows faded under "Not running";
        // one that never ran shows its icon.
        QQuickItem *picture = itemNamed(cards[0], QStringLiteral("stagePicture"));
        // The picture is read from a file and may appear later than the card itself, so its
        // visibility is polled before the opacity is checked.
        ASSERT_TRUE(waitUntil([&] { return picture->isVisible(); }));
        EXPECT_DOUBLE_EQ(picture->opacity(), 0.5);
        EXPECT_TRUE(shown(cards[0], "stagePictureNotRunning"));
        EXPECT_FALSE(shown(cards[0], "stageNotRunning"));
        // The notes imlet never ran and has no picture file, so it takes the other branch: no
        // picture, and the plain not-running stage.
        EXPECT_FALSE(shown(cards[6], "stagePicture"));
        EXPECT_TRUE(shown(cards[6], "stageNotRunning"));
        EXPECT_EQ(textOf(cards[2], "cardSubtitle"), QStringLiteral("Last run failed"));
        EXPECT_EQ(textOf(cards[2], "statusBadgeText"), QStringLiteral("Failed"));
        EXPECT_TRUE(shown(tiles[2], "tileFailureBadge"));
        EXPECT_EQ(textOf(cards[3], "statusBadgeText"), QStringLiteral("Starting"));
        EXPECT_EQ(textOf(cards[3], "browserAddressText"), QStringLiteral("Starting…"));
        // section() keeps what stands before the first separator, so a subtitle such as "PDF ·
        // more" gives "PDF" and the rest is left unchecked.
        EXPECT_EQ(textOf(cards[4], "cardSubtitle").section(QStringLiteral(" · "), 0, 0), QStringLiteral("PDF"));
        EXPECT_TRUE(shown(cards[4], "stageDocument"));
        EXPECT_EQ(textOf(cards[5], "browserAddressText"), QStringLiteral("github.com"));
        EXPECT_FALSE(shown(cards[6], "cardPill")) << "nothing to launch";
        EXPECT_EQ(textOf(cards[7], "stageFolderName"), QStringLiteral("Scripts"));
        EXPECT_EQ(textOf(tiles[4], "tileCategorySymbol").isEmpty(), false);
        EXPECT_FALSE(shown(tiles[0], "tileCategoryBadge"));
        EXPECT_TRUE(shown(tiles[1], "tileNameDot"));
        EXPECT_FALSE(shown(tiles[0], "tilePill")) << "the pill waits for the pointer";

        const QList<QQuickItem *> rows = itemsNamed(table, QStringLiteral("imletTableRow"));
        // Rows are picked by index below, so a table that made fewer rows than there are records
        // must stop the test here.
        ASSERT_EQ(rows.size(), all.size());
        EXPECT_EQ(textOf(rows[0], "rowSummary"), QStringLiteral("Bills <b>clients</b> monthly"));
        // The text alone would be the same in either format; only the plain text setting makes the
        // tags appear as characters.
        EXPECT_EQ(itemNamed(rows[0], QStringLiteral("rowSummary"))->property("textFormat").toInt(),
                  int(Qt::PlainText));
        EXPECT_EQ(textOf(rows[2], "statusLabelText"), QStringLiteral("Failed"));
        EXPECT_EQ(textOf(rows[3], "statusLabelText"), QStringLiteral("Starting"));
        // A document has no running state, so its status cell holds a dash in place of "Not
        // running".
        EXPECT_EQ(textOf(rows[4], "rowStatusPlain"), QStringLiteral("—"));
        EXPECT_TRUE(shown(rows[1], "rowStatusAddress"));

        host->saveScreenshot(dark ? QStringLiteral("gallery-items-dark.png") : QStringLiteral("gallery-items-light.png"));
    }
}

// A tile activates on its icon or name; its pill waits for the pointer, and
// an imlet that cannot be launched never gets one.
TEST_F(GalleryItemViewsTest, ATileActivatesAndShowsItsPillOnHover)
{
    const ProjectRecord tool = bashImlet(QStringLiteral("Invoice Tool"), kServeOnPort);
    ProjectRecord idea = tool;
    // The copy needs an id of its own, or both tiles would refer to the same imlet. Its name and
    // its missing launch action are the other differences.
    idea.id = QUuid::createUuid();
    idea.name = QStringLiteral("Idea");
    idea.launch = LaunchAction::none();
    storeWith({tool, idea});
    window(QSize(320, 200));
    QQuickItem *tile = add("app/IconTile.qml", tool, QPointF(20, 20));
    QQuickItem *bare = add("app/IconTile.qml", idea, QPointF(170, 20));
    ASSERT_TRUE(tile && bare);
    QSignalSpy activated(tile, SIGNAL(activate()));
    QSignalSpy primary(tile, SIGNAL(primary()));

    // Two clicks, one on each part, give two activations, and neither may count as a press of the
    // pill.
    clickCentre(host->window(), itemNamed(tile, QStringLiteral("tileIcon")));
    clickCentre(host->window(), itemNamed(tile, QStringLiteral("tileName")));
    EXPECT_EQ(activated.count(), 2);
    EXPECT_EQ(primary.count(), 0);

    QQuickItem *icon = itemNamed(tile, QStringLiteral("tileIcon"));
    QTest::mouseMove(&host->window(), icon->mapToScene(QPointF(40, 30)).toPoint());
    // The pill appears with an animation, so the wait asks for full opacity and full scale; a
    // click before that could miss it.
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem *pill = itemNamed(tile, QStringLiteral("tilePill"));
        return pill->isVisible() && pill->opacity() == 1 && pill->scale() == 1;
    }));
    EXPECT_EQ(textOf(tile, "actionPillTitle"), QStringLiteral("Start"));
    EXPECT_EQ(tile->property("hovering").toBool(), true);
    host->saveScreenshot(QStringLiteral("icon-tile-hover.png"));
    clickCentre(host->window(), itemNamed(tile, QStringLiteral("tilePill")));
    EXPECT_EQ(primary.count(), 1);
    EXPECT_EQ(activated.count(), 2) << "the pill is not the icon";

    // Waiting for hovering first gives the last check its meaning: without it, the pill would be
    // absent simply because the pointer had not arrived yet.
    QTest::mouseMove(&host->window(), itemNamed(bare, QStringLiteral("tileIcon"))->mapToScene(QPointF(40, 30)).toPoint());
    ASSERT_TRUE(waitUntil([&] { return bare->property("hovering").toBool(); }));
    EXPECT_FALSE(shown(bare, "tilePill"));
}

TEST_F(GalleryItemViewsTest, AChipShowsItsCountAndOnlyTheRunningOneItsDot)
{
    storeWith({});
    for (const bool dark : {false, true}) {
        Theme::shared().setDark(dark);
        window(QSize(420, 70));
        struct Chip {
            const char *title;
            int count;
            bool selected;
            bool dot;
        };
        // The third chip has a count of 0 to show that an empty filter still prints its number.
        const QList<Chip> chips{{"All", 10, true, false}, {"Running", 2, false, true}, {"Links", 0, false, false}};
        qreal x = 16;
        QList<QQuickItem *> made;
        for (const Chip &chip : chips) {
            QQuickItem *item = host->add(QStringLiteral("app/FilterChip.qml"),
                                         {{"title", QString::fromLatin1(chip.title)},
                                          {"count", chip.count},
                                          {"selected", chip.selected},
                                          {"showsLiveDot", chip.dot}},
                                         QPointF(x, 20));
            ASSERT_TRUE(item) << host->errors().join('\n').toStdString();
            // Each chip starts 6 after the end of the one before: a first chip 60 wide would put
            // the second at 16 + 60 + 6 = 82.
            x += item->implicitWidth() + 6;
            made << item;
        }
        EXPECT_EQ(textOf(made[2], "filterChipCount"), QStringLiteral("0"));
        EXPECT_FALSE(shown(made[0], "filterChipDot"));
        EXPECT_TRUE(shown(made[1], "filterChipDot"));
        // The spy is made within the pass, on that pass's chip, so the count starts from zero in
        // both the light and the dark.
        QSignalSpy clicked(made[1], SIGNAL(clicked()));
        clickCentre(host->window(), made[1]);
        EXPECT_EQ(clicked.count(), 1);
        host->saveScreenshot(dark ? QStringLiteral("filter-chips-dark.png") : QStringLiteral("filter-chips-light.png"));
    }
}

} // namespace
