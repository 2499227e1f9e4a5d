/*
 * Feeds seven received items, owned by Ann, Ben and someone still joining, to the shared section
 * in its previews, icons and list modes, and checks the labels against one table of expected
 * results. SetUp builds the sharing data and its center, sectionIn turns them into a section in
 * the host window, and the tests then find cards, tiles and rows by an object name that ends in
 * the item's id. Ben's name is image markup pointing at a local server held by the fixture, which
 * would notice if the name were loaded as rich text. The last test drives the context menu with
 * real mouse clicks and follows its command to CommandBus.
 */
#include "CommandBus.h"
#include "GalleryLayout.h"
#include "SharedSectionModel.h"
#include "SharingValues.h"
#include "Theme.h"

#include "support/ItemHost.h"
#include "support/MessageCatcher.h"
#include "support/ReceivedFixture.h"
#include "support/Sandbox.h"
#include "support/WaitFor.h"

#include <QBuffer>
#include <QImageWriter>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Shared = ReceivedFixture::Shared;

// An accepted kind of icon, a JPEG of 96 pixels a side. A failed write is recorded as a test
// failure, but the bytes are still returned.
QByteArray iconBytes()
{
    QImage image(96, 96, QImage::Format_RGB32);
    image.fill(QColor(230, 90, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(60);
    EXPECT_TRUE(writer.write(image));
    return bytes;
}

// What each item must show, whatever the layout.
struct Expected {
    QString name;
    QString label;
    QString action; // empty: no button
    // Whether the icon tile shows its live dot. The cards and rows are not checked against it.
    bool live;
};

// Holds the data for one section at a time. The tests start from sectionIn and look up expected
// rows through keyOf, because the object names carry ids and the table carries names.
class SharedSectionViewTest : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        // Without a port argument the system picks a free one. This has to come before Ben's name
        // is built, since the name contains serverPort().
        ASSERT_TRUE(watcher.listen(QHostAddress::LocalHost));
        fixture = std::make_unique<ReceivedFixture>(path(QStringLiteral("Imlet")));
        SharingFile file;
        file.connections = {ReceivedFixture::person(ann, QStringLiteral("Ann Lee")),
                            ReceivedFixture::person(ben, QStringLiteral("<img src=\"http://127.0.0.1:%1/x\">")
                                                                  .arg(watcher.serverPort()))};
        // The items are chosen to differ in one respect at a time. Ledger and Atlas differ only in
        // the last flag, which decides between a Start button and none. Notes has the same flags
        // as Board, but its owner is offline. Fresh has its first flag false, which gives the
        // label about approval.
        file.received = {
            ReceivedFixture::item({ann, QStringLiteral("Board"), ReceivedImlet::State::available, true, true, true,
                                   QStringLiteral("Open questions"), iconBytes()}),
            ReceivedFixture::item({ann, QStringLiteral("Ledger"), ReceivedImlet::State::available, true, false, true}),
            ReceivedFixture::item({ann, QStringLiteral("Atlas"), ReceivedImlet::State::available, true, false, false}),
            ReceivedFixture::item({ben, QStringLiteral("Notes"), ReceivedImlet::State::available, true, true, true}),
            ReceivedFixture::item({ben, QStringLiteral("Old"), ReceivedImlet::State::ownerRemovedMe}),
            ReceivedFixture::item({ann, QStringLiteral("Fresh"), ReceivedImlet::State::available, false}),
            ReceivedFixture::item({pending, QStringLiteral("Joining"), ReceivedImlet::State::available, false}),
        };
        // Keyed by the same id that owns Joining, an owner who is not among the connections.
        file.pendingJoins = QMap<QString, ProfileInvite>{{pending, ReceivedFixture::pendingCard(QStringLiteral("Cy"))}};
        // The file is local to SetUp, so a copy is kept for sectionIn to build its items from and
        // for keyOf to search.
        received = file.received;
        center = &fixture->center(file);
    }
    void TearDown() override
    {
        // The theme is shared by the whole process, and the screenshot loops leave it dark.
        Theme::shared().setDark(false);
        Sandbox::TearDown();
    }

    // Returns null after recording a failure when the component can't be created, so callers
    // assert on the result before using it. The section lands at the same place each time, so a
    // test that wants a second one deletes the first.
    QQuickItem *sectionIn(const QString &mode)
    {
        QVariantList items;
        for (const ReceivedImlet &each : received)
            items << SharingValues::received(each);
        QQuickItem *made = host.add(QStringLiteral("app/SharedSection.qml"),
                                    {{"center", QVariant::fromValue(center)},
                                     {"items", items},
                                     {"mode", mode},
                                     {"width", 760}},
                                    QPointF(24, 12));
        EXPECT_TRUE(made) << host.errors().join('\n').toStdString();
        if (!made)
            return nullptr;
        // Ann's computer answers; Ben's does not.
        auto *model = made->findChild<SharedSectionModel *>();
        EXPECT_TRUE(model);
        // The source is set only once the section exists, because the model is a child of it. The
        // labels checked later rely on the model taking up the change at this point.
        if (model)
            model->setOnlineSource([this] { return QSet<QString>{ann}; });
        return made;
    }
    // The names in the fixture are unique, so the first match is the right one. An unknown name
    // gives an empty id, and the lookup built from it then searches for the bare prefix.
    QString keyOf(const QString &name) const
    {
        for (const ReceivedImlet &each : received) {
            if (each.info.name == name)
                return each.id();
        }
        return {};
    }
    static QString text(QQuickItem *root, const QString &name)
    {
        QQuickItem *item = itemNamed(root, name);
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    }
    // A missing button and a hidden one both give an empty string, which is how the table writes
    // "no button".
    static QString actionOf(QQuickItem *item)
    {
        QQuickItem *action = itemNamed(item, QStringLiteral("sharedAction"));
        return action && action->isVisible() ? action->property("title").toString() : QString();
    }

    const QString ann = QStringLiteral("0123456789abcdef0123456789abcdef");
    const QString ben = QStringLiteral("fedcba9876543210fedcba9876543210");
    const QString pending = QStringLiteral("00000000000000000000000000000000");
    // Two rows fix which reason wins when several apply. Ben is offline, yet Old reads "No longer
    // shared", so removal goes before reachability. Joining has the same false flag as Fresh but
    // reads "Can't reach computer", so reachability goes before approval.
    const std::vector<Expected> expected{
        {"Board", "Running", "Open", true},
        {"Ledger", "Not running", "Start", false},
        {"Atlas", "Not running", "", false},
        {"Notes", "Can't reach computer", "", false},
        {"Old", "No longer shared", "", false},
        {"Fresh", "Waiting for approval", "", false},
        {"Joining", "Can't reach computer", "", false},
    };
    // A peer named like markup that would fetch a picture from here.
    QTcpServer watcher;
    MessageCatcher catcher;
    std::unique_ptr<ReceivedFixture> fixture;
    QList<ReceivedImlet> received;
    // Points into the fixture, does not own it, and is null until SetUp has run.
    SharingCenter *center = nullptr;
    // Declared last and therefore destroyed first: the sections in it go away before the fixture
    // whose center they were given.
    ItemHost host{QSize(820, 760)};
};

TEST_F(SharedSectionViewTest, PreviewCardsShowEachItemsStateAndAction)
{
    QQuickItem *section = sectionIn(QStringLiteral("previews"));
    ASSERT_TRUE(section);
    for (const Expected &row : expected) {
        QQuickItem *card = itemNamed(section, QStringLiteral("sharedCard-") + keyOf(row.name));
        ASSERT_TRUE(card) << row.name.toStdString();
        EXPECT_EQ(text(card, "sharedCardName"), row.name);
        EXPECT_EQ(text(card, "sharedCardLabel"), row.label) << row.name.toStdString();
        EXPECT_EQ(actionOf(card), row.action) << row.name.toStdString();
        // An item that offers no action is dimmed, whatever the reason. Only Board and Ledger are
        // drawn at full strength.
        EXPECT_DOUBLE_EQ(itemNamed(card, "sharedCardIcon")->opacity(), row.action.isEmpty() ? 0.6 : 1)
            << row.name.toStdString();
    }
    // Old belongs to Ben, so its owner line must hold the markup letter for letter.
    EXPECT_EQ(text(itemNamed(section, "sharedCard-" + keyOf("Old")), "sharedCardOwner"),
              QStringLiteral("From <img src=\"http://127.0.0.1:%1/x\">").arg(watcher.serverPort()));
    // Three columns of the gallery's width in 760, 22 apart.
    host.grab();
    // Positions and sizes are read only after the grab, which makes the window lay out its items.
    QQuickItem *first = itemNamed(section, "sharedCard-" + keyOf("Board"));
    QQuickItem *second = itemNamed(section, "sharedCard-" + keyOf("Ledger"));
    EXPECT_DOUBLE_EQ(first->width(), GalleryLayout::cardColumnWidth(760));
    EXPECT_DOUBLE_EQ(second->x() - first->x(), first->width() + 22);
    // A lower bound and not an equality, because the gaps between the rows add to the height.
    EXPECT_GE(section->implicitHeight(), 3 * first->height()) << "seven cards in three rows";
    for (const bool dark : {false, true}) {
        Theme::shared().setDark(dark);
        host.saveScreenshot(dark ? QStringLiteral("shared-previews-dark.png") : QStringLiteral("shared-previews-light.png"));
    }
    // QTcpServer reports a connection only after the event loop has handled it, so without this
    // the next check could pass despite a fetch.
    QCoreApplication::processEvents();
    EXPECT_FALSE(watcher.hasPendingConnections()) << "the name was drawn as text, never fetched";
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

TEST_F(SharedSectionViewTest, IconTilesAndListRowsShowTheSameStates)
{
    QQuickItem *icons = sectionIn(QStringLiteral("icons"));
    ASSERT_TRUE(icons);
    for (const Expected &row : expected) {
        QQuickItem *tile = itemNamed(icons, QStringLiteral("sharedTile-") + keyOf(row.name));
        ASSERT_TRUE(tile) << row.name.toStdString();
        EXPECT_EQ(text(tile, "sharedTileName"), row.name);
        // A tile has no label item of its own to read, so the state is taken from the end of its
        // help text: for Board that is a middle dot followed by "Running".
        EXPECT_TRUE(tile->property("row").toMap().value("help").toString().endsWith(QStringLiteral(" \u00B7 ") + row.label))
            << row.name.toStdString();
        // Same rule as for the cards, but tiles without an action are dimmed to 0.55 and not 0.6.
        EXPECT_DOUBLE_EQ(itemNamed(tile, "sharedTileIcon")->opacity(), row.action.isEmpty() ? 0.55 : 1)
            << row.name.toStdString();
        // The dot needs a running item on a computer that answers: Ledger can be started but has
        // none, and neither has Notes, whose owner is offline.
        EXPECT_EQ(itemNamed(tile, "sharedTileLiveDot")->isVisible(), row.live) << row.name.toStdString();
    }
    for (const bool dark : {false, true}) {
        Theme::shared().setDark(dark);
        host.saveScreenshot(dark ? QStringLiteral("shared-icons-dark.png") : QStringLiteral("shared-icons-light.png"));
    }
    // The list is placed at the same point in the same window, so the tiles would otherwise show
    // through in its screenshots.
    delete icons;

    QQuickItem *list = sectionIn(QStringLiteral("list"));
    ASSERT_TRUE(list);
    for (const Expected &row : expected) {
        QQuickItem *line = itemNamed(list, QStringLiteral("sharedRow-") + keyOf(row.name));
        ASSERT_TRUE(line) << row.name.toStdString();
        EXPECT_EQ(text(line, "sharedRowLabel"), row.label) << row.name.toStdString();
        EXPECT_EQ(actionOf(line), row.action) << row.name.toStdString();
    }
    EXPECT_EQ(text(itemNamed(list, "sharedRow-" + keyOf("Board")), "sharedRowSummary"), QStringLiteral("Open questions"));
    for (const bool dark : {false, true}) {
        Theme::shared().setDark(dark);
        host.saveScreenshot(dark ? QStringLiteral("shared-list-dark.png") : QStringLiteral("shared-list-light.png"));
    }
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

// Goes from a right click on Ann's row to the signal that asks for her connection. Ledger serves
// as the row, but the menu is one object belonging to the section.
TEST_F(SharedSectionViewTest, TheMenuShowsTheOwnerInMyNetwork)
{
    QQuickItem *section = sectionIn(QStringLiteral("list"));
    ASSERT_TRUE(section);
    QQuickItem *line = itemNamed(section, "sharedRow-" + keyOf("Ledger"));
    ASSERT_TRUE(line);
    QObject *menu = section->findChild<QObject *>(QStringLiteral("sharedMenu"));
    ASSERT_TRUE(menu);
    host.grab();
    // 200 in from the left edge and halfway down the row, turned into scene coordinates because
    // the click is sent to the window and not to the item.
    const QPointF at = line->mapToScene(QPointF(200, line->height() / 2));
    QTest::mouseClick(&host.window(), Qt::RightButton, {}, at.toPoint());
    QQuickItem *show = nullptr;
    // The menu opens over several turns of the event loop. Waiting for a height above zero makes
    // sure the entry is laid out before its centre is clicked, and clearing the pointer each round
    // keeps an old result from counting.
    ASSERT_TRUE(waitUntil([&] {
        show = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, show), Q_ARG(int, 1));
        return menu->property("opened").toBool() && show && show->height() > 0;
    }));
    EXPECT_EQ(show->objectName(), QStringLiteral("sharedMenu-showOwner"));
    EXPECT_EQ(show->property("text").toString(), QStringLiteral("Show Ann Lee in My Network"));
    host.saveScreenshot(QStringLiteral("shared-menu.png"));
    // The spy must exist before the click, or the signal could be missed.
    QSignalSpy shown(&CommandBus::shared(), &CommandBus::showConnection);
    clickCentre(host.window(), show);
    ASSERT_TRUE(waitUntil([&] { return shown.size() == 1; }));
    // The command carries the owner's id, not the name shown in the menu.
    EXPECT_EQ(CommandBus::textObject(shown.first().first()), ann);
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

} // namespace
