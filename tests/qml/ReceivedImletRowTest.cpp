/*
 * Draws the received-imlet row in a real window and checks its texts, fading, colours, menu and
 * icon. A test fills an Input, by hand or through input() from a ReceivedImlet, and rowFor turns
 * it into the row's QML properties. Parts of the row are then found by object name, and clicks go
 * through the window as real mouse events. Every test ends by requiring that the message catcher
 * stayed empty, so a QML warning fails it even when the visible result is right.
 */
#include "ReceivedImletRow.h"
#include "Theme.h"

#include "support/ItemHost.h"
#include "support/MessageCatcher.h"
#include "support/SameColour.h"
#include "support/WaitFor.h"

#include <QBuffer>
#include <QQuickItem>
#include <QUuid>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace ReceivedImletRow;

namespace {

class ReceivedImletRowViewTest : public ::testing::Test
{
protected:
    // The subtitle, help text, dimming and menu come from the ReceivedImletRow functions rather
    // than being written out here, so a test covers those rules together with the QML. A failed
    // load is reported but does not stop the test, so callers must assert on the returned pointer
    // before using it.
    QQuickItem *rowFor(const Input &input)
    {
        QQuickItem *made = host.add(QStringLiteral("app/ReceivedImletRow.qml"),
                                    {{"name", input.name},
                                     {"subtitle", subtitle(input)},
                                     {"helpText", helpText(input)},
                                     {"dimmed", dimmed(input)},
                                     {"available", input.state == State::available},
                                     {"menuItems", menuItemsForQml(input)},
                                     {"info", input.info},
                                     {"width", 260}},
                                    QPointF(10, 10));
        EXPECT_TRUE(made) << host.errors().join('\n').toStdString();
        return made;
    }
    // Gives null when nothing below root has the name, and the first match when several do.
    static QQuickItem *inside(QQuickItem *root, const QString &name)
    {
        const QList<QQuickItem *> found = itemsNamed(root, name);
        return found.isEmpty() ? nullptr : found.first();
    }
    void click(QQuickItem *item, Qt::MouseButton button = Qt::LeftButton)
    {
        // Drawn first, so the item stands where the click lands.
        host.window().grabWindow();
        // The centre is taken in the item's own coordinates and then mapped to the window's: a row
        // 260 wide placed at x 10 is clicked at x 140.
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&host.window(), button, {}, centre.toPoint());
    }
    // The menu is known here only as a QObject, so its itemAt is called by name. The result stays
    // null if the call fails or there is no item at that index.
    static QQuickItem *menuItemAt(QObject *menu, int i)
    {
        QQuickItem *item = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, i));
        return item;
    }

    // Declared before the host so that it is built first and destroyed last, and is in place for
    // the host's whole life.
    MessageCatcher catcher;
    ItemHost host{QSize(300, 240)};
};

TEST_F(ReceivedImletRowViewTest, DrawsAnUnreachableImletFadedAndWarnsWhenUnshared)
{
    Input offline;
    offline.name = QStringLiteral("Notes");
    offline.owner = QStringLiteral("Ada");
    // An owner that has answered before but is not marked reachable is the case that must read
    // "can't reach computer".
    offline.answeredOnce = true;
    QQuickItem *faded = rowFor(offline);
    ASSERT_TRUE(faded);
    EXPECT_EQ(inside(faded, QStringLiteral("receivedSubtitle"))->property("text").toString(),
              QStringLiteral("Ada \u00B7 can't reach computer"));
    EXPECT_DOUBLE_EQ(inside(faded, QStringLiteral("receivedIcon"))->opacity(), 0.55);
    EXPECT_TRUE(sameColour(inside(faded, QStringLiteral("receivedSubtitle"))->property("color").value<QColor>(),
                           Theme::shared().tertiaryText()));
    host.saveScreenshot(QStringLiteral("received-row-offline.png"));
    // Both rows are placed at 10,10 in the same window, so the first has to go before the second
    // is drawn.
    delete faded;

    Input unshared = offline;
    unshared.state = State::unshared;
    // Marked reachable, so the warning colour can only come from the unshared state.
    unshared.reachable = true;
    QQuickItem *warned = rowFor(unshared);
    ASSERT_TRUE(warned);
    EXPECT_TRUE(sameColour(inside(warned, QStringLiteral("receivedSubtitle"))->property("color").value<QColor>(),
                           Theme::shared().busy()));
    delete warned;
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

TEST_F(ReceivedImletRowViewTest, ClickOpensAndRightClickShowsTheRulesMenu)
{
    Input online;
    online.name = QStringLiteral("Notes");
    online.owner = QStringLiteral("Ada");
    online.answeredOnce = true;
    online.reachable = true;
    online.acceptsFeedback = true;
    QQuickItem *row = rowFor(online);
    ASSERT_TRUE(row);
    EXPECT_DOUBLE_EQ(inside(row, QStringLiteral("receivedIcon"))->opacity(), 1);
    // The signals are declared in QML and have no C++ member to point at, hence the string form.
    // The spies must be attached before the first click or they would miss it.
    QSignalSpy opened(row, SIGNAL(openRequested()));
    QSignalSpy chosen(row, SIGNAL(menuChosen(QString)));

    click(inside(row, QStringLiteral("openButton")));
    EXPECT_EQ(opened.count(), 1);

    // The menu is a popup, an object and not an item, so the item search in inside() would not
    // find it.
    QObject *menu = row->findChild<QObject *>(QStringLiteral("receivedMenu"));
    ASSERT_TRUE(menu);
    click(row, Qt::RightButton);
    // Being open is not enough: the click below is worked out from the entry's geometry, so the
    // entry must exist and have a height first. The null check comes before the height is read.
    ASSERT_TRUE(waitUntil([&] {
        return menu->property("opened").toBool() && menu->property("count").toInt() == 5
            && menuItemAt(menu, 1) && menuItemAt(menu, 1)->height() > 0;
    }));
    QStringList titles;
    for (int i = 0; i < 5; ++i) {
        QQuickItem *item = menuItemAt(menu, i);
        // A separator has no text of its own, so a dash stands for it and its position is checked
        // along with the titles.
        titles << (item->inherits("QQuickMenuSeparator") ? QStringLiteral("—") : item->property("text").toString());
    }
    EXPECT_EQ(titles, (QStringList{"Open", "Send Feedback\u2026", "Show in My Network", "—", "Remove from My List"}));
    host.saveScreenshot(QStringLiteral("received-row-menu.png"));
    // Index 1 is "Send Feedback…" in the titles just checked, so the signal must carry the
    // sendFeedback identifier and not the shown title.
    click(menuItemAt(menu, 1));
    ASSERT_TRUE(waitUntil([&] { return chosen.count() == 1; }));
    EXPECT_EQ(chosen.first().first().toString(), QString(sendFeedback));
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

TEST_F(ReceivedImletRowViewTest, DrawsTheSharedIconOrItsPlaceholder)
{
    // A real JPEG is encoded in memory, so the row has to decode the bytes before it can report a
    // picture.
    QImage picture(96, 96, QImage::Format_RGB32);
    picture.fill(QColor(200, 40, 160));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "jpeg"));

    ReceivedImlet item;
    item.ownerID = QStringLiteral("0123456789abcdef0123456789abcdef");
    item.info.id = QUuid::createUuid();
    // A name that looks like markup must come back character for character, and its first
    // character, "<", becomes the placeholder's initial.
    item.info.name = QStringLiteral("<img src=\"x\">");
    item.info.icon = jpeg;
    item.lastChecked = QDateTime::currentDateTimeUtc();
    QQuickItem *withIcon = rowFor(input(item, std::nullopt, true));
    ASSERT_TRUE(withIcon);
    EXPECT_TRUE(inside(withIcon, QStringLiteral("receivedIcon"))->property("showsPicture").toBool());
    EXPECT_EQ(inside(withIcon, QStringLiteral("receivedName"))->property("text").toString(), item.info.name);
    host.saveScreenshot(QStringLiteral("received-row-icon.png"));
    delete withIcon;

    // Only the icon changes between the two rows, so the switch to the placeholder can have no
    // other cause.
    item.info.icon.reset();
    QQuickItem *without = rowFor(input(item, std::nullopt, true));
    ASSERT_TRUE(without);
    EXPECT_FALSE(inside(without, QStringLiteral("receivedIcon"))->property("showsPicture").toBool());
    EXPECT_EQ(inside(without, QStringLiteral("projectIconInitial"))->property("text").toString(), QStringLiteral("<"));
    delete without;
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

} // namespace
