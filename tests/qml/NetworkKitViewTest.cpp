/*
 * Draws the small shared pieces of the network views, namely avatar, connection status, icon stack
 * and notice, in light and in dark, and checks their texts, visibility and colours. The fixture's
 * host places each QML item at a fixed point of one window, and the static helpers build the
 * property maps the items expect. Each pass of the loop sets the theme, makes new items, saves a
 * picture and deletes them before the next pass.
 */
#include "Symbols.h"
#include "Theme.h"

#include "support/ItemHost.h"
#include "support/MessageCatcher.h"
#include "support/SameColour.h"

#include <QQuickItem>

#include <gtest/gtest.h>

namespace {

class NetworkKitViewTest : public ::testing::Test
{
protected:
    // The theme is shared by the whole process, so a dark setting left behind would reach the
    // tests that run next.
    void TearDown() override { Theme::shared().setDark(false); }

    QQuickItem *add(const char *file, const QVariantMap &properties, QPointF at)
    {
        QQuickItem *made = host.add(QString::fromLatin1(file), properties, at);
        // An ASSERT cannot be used in a function that returns a value, so a failure is recorded
        // here and the caller has to check for null.
        EXPECT_TRUE(made) << host.errors().join('\n').toStdString();
        return made;
    }
    static QVariantMap icon(const QString &name)
    {
        // icon("Alpha") has the initial "A" and the help "Alpha · can open". The path is empty, so
        // there is no picture to load.
        return {{"iconPath", ""}, {"initial", name.left(1)}, {"hue", 0.3}, {"name", name}, {"help", name + " · can open"}};
    }
    static QVariantMap person(const char *state, const QVariant &lastSeen = {})
    {
        QVariantMap map{{"state", QString::fromLatin1(state)}};
        // Without a valid value the key is left out altogether; a connected person who is offline
        // then reads "Not seen yet".
        if (lastSeen.isValid())
            map.insert("lastSeen", lastSeen);
        return map;
    }

    // Declared before the host, so it is there first and goes last, and hears what the host prints
    // while it is built and destroyed.
    MessageCatcher catcher;
    ItemHost host{QSize(520, 300)};
};

TEST_F(NetworkKitViewTest, TheKitDrawsAvatarsStatusesStacksAndNotices)
{
    for (const bool dark : {false, true}) {
        Theme::shared().setDark(dark);
        QQuickItem *avatar = add("app/Avatar.qml", {{"name", "Ann Lee Marsh"}, {"size", 28}}, QPointF(10, 10));
        ASSERT_TRUE(avatar);
        QQuickItem *initials = itemNamed(avatar, "avatarInitials");
        // Three words give two initials, from the first two and not from the last: "AL", not "AM".
        EXPECT_EQ(initials->property("text").toString(), "AL");
        // 0.36 times 28 is 10.08, which has to come out as 10.
        EXPECT_DOUBLE_EQ(initials->property("font").value<QFont>().pixelSize(), 10) << "0.36 of 28, to the pixel";
        EXPECT_EQ(initials->property("textFormat").toInt(), int(Qt::PlainText));

        // One expected status. The colour is compared only where a dot is expected, so the line
        // without a dot leaves it invalid.
        struct Line {
            QVariantMap person;
            bool online;
            QString text;
            bool dot;
            QColor colour;
        };
        // The first two lines share a state and differ in isOnline alone, which changes both the
        // words and the colour of the dot.
        const Line lines[] = {
            {person("connected"), false, "Not seen yet", true, Theme::shared().secondaryText()},
            {person("connected"), true, "Online", true, Theme::shared().live()},
            {person("waiting"), false, "Waiting", true, Theme::shared().busy()},
            {person("removedByThem"), false, "Removed you", false, QColor()},
        };
        QList<QQuickItem *> made;
        double y = 50;
        for (const Line &line : lines) {
            QQuickItem *status = add("app/ConnectionStatus.qml", {{"person", line.person}, {"isOnline", line.online}},
                                     QPointF(10, y));
            ASSERT_TRUE(status);
            made << status;
            y += 22;
            EXPECT_EQ(itemNamed(status, "statusText")->property("text").toString(), line.text);
            // The dot is looked up even where it should not show: it is hidden, not absent.
            QQuickItem *dot = itemNamed(status, "statusDot");
            EXPECT_EQ(dot->isVisible(), line.dot) << line.text.toStdString();
            if (line.dot) {
                EXPECT_TRUE(sameColour(dot->property("color").value<QColor>(), line.colour)) << line.text.toStdString();
            }
        }

        QVariantList six;
        for (const char *name : {"Alpha", "Beta", "Gamma", "Delta", "Eps", "Zeta"})
            six << icon(QString::fromLatin1(name));
        QQuickItem *stack = add("app/IconStack.qml", {{"records", six}}, QPointF(220, 10));
        ASSERT_TRUE(stack);
        // Six records make four icons, and the remaining two become "+2".
        EXPECT_EQ(itemsNamed(stack, "iconStackIcon").size(), 4);
        QQuickItem *more = itemNamed(stack, "iconStackMore");
        EXPECT_TRUE(more->isVisible());
        EXPECT_EQ(more->property("text").toString(), "+2");
        // With no records a dash takes the place of the icons.
        QQuickItem *none = add("app/IconStack.qml", {{"records", QVariantList()}}, QPointF(220, 50));
        ASSERT_TRUE(none);
        EXPECT_TRUE(itemNamed(none, "iconStackEmpty")->isVisible());
        EXPECT_EQ(itemNamed(none, "iconStackEmpty")->property("text").toString(), "\u2014");

        QQuickItem *notice = add("app/Notice.qml",
                                 {{"icon", "clock"}, {"title", "Waiting for <b>Bo</b>"},
                                  {"text", "You added them. You'll be connected once their Imlet and yours have reached each other."},
                                  {"width", 300}},
                                 QPointF(200, 150));
        ASSERT_TRUE(notice);
        EXPECT_EQ(itemNamed(notice, "noticeTitle")->property("text").toString(), "Waiting for <b>Bo</b>");
        EXPECT_EQ(itemNamed(notice, "noticeTitle")->property("textFormat").toInt(), int(Qt::PlainText));
        // The clock symbol takes the same busy colour as the dot of a waiting person.
        EXPECT_TRUE(sameColour(itemNamed(notice, "noticeSymbol")->property("color").value<QColor>(), Theme::shared().busy()));

        host.grab();
        host.saveScreenshot(dark ? "network-kit-dark.png" : "network-kit-light.png");
        // The next pass puts its items at the same points, so these have to go or both sets would
        // be in the picture.
        delete avatar;
        qDeleteAll(made);
        delete stack;
        delete none;
        delete notice;
    }
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

} // namespace
