/*
 * Checks the notice shown while sharing is paused: when it appears, what it says, and how it is
 * laid out and coloured in both themes. Most tests set the message on the process-wide
 * SharingPause and watch the notice follow it, while one builds its own SharingPause from a
 * settings file to stand for a fresh start. Throughout, a missing message means sharing runs, and
 * an empty one means a pause without words.
 */
#include "Defaults.h"
#include "SharingPause.h"
#include "Symbols.h"
#include "Theme.h"

#include "support/ItemHost.h"
#include "support/MessageCatcher.h"
#include "support/Sandbox.h"
#include "support/SameColour.h"

#include <QFile>
#include <QQuickItem>

#include <gtest/gtest.h>

namespace {

// The notice follows the one pause of the process, as the pages that show
// it do.
class SharingPausedNoticeTest : public Sandbox
{
protected:
    void TearDown() override
    {
        // The shared pause outlives the test, so a message left here would make the notice visible
        // in the next one.
        SharingPause::shared().setMessage(std::nullopt);
        Theme::shared().setDark(false);
        Sandbox::TearDown();
    }

    // The notice starts at (10, 10), and the pixel checks below count from there. The default
    // width of 340 leaves 10 free on each side of the 360-wide host.
    QQuickItem *notice(double width = 340)
    {
        QQuickItem *made = host.add(QStringLiteral("app/SharingPausedNotice.qml"), {{"width", width}}, QPointF(10, 10));
        EXPECT_TRUE(made) << host.errors().join('\n').toStdString();
        return made;
    }
    // A missing part is recorded as a failure but still returned as null, so tests assert on the
    // pointers before measuring them.
    static QQuickItem *part(QQuickItem *notice, const char *name)
    {
        QQuickItem *found = itemNamed(notice, QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    // The window's colour under the tint, as the picture holds it.
    static QColor tinted(const QColor &under, const QColor &tint, double opacity)
    {
        // Moves each channel from the lower colour towards the tint by the given share: a channel
        // of 1.0 under a tint of 0.0 at opacity 0.1 becomes 0.9.
        return QColor::fromRgbF(under.redF() + (tint.redF() - under.redF()) * opacity,
                                under.greenF() + (tint.greenF() - under.greenF()) * opacity,
                                under.blueF() + (tint.blueF() - under.blueF()) * opacity);
    }

    MessageCatcher catcher;
    ItemHost host{QSize(360, 200)};
};

TEST_F(SharingPausedNoticeTest, TakesNoRoomWhileSharingRuns)
{
    // Made while nothing is paused, so the changes below show that an existing notice follows the
    // pause, not only a new one.
    QQuickItem *made = notice();
    ASSERT_TRUE(made);
    EXPECT_FALSE(made->isVisible());
    EXPECT_EQ(made->implicitHeight(), 0);

    // An empty message is still a pause. Only nullopt ends it.
    SharingPause::shared().setMessage(QString());
    EXPECT_TRUE(made->isVisible());
    // The padding alone takes 12 above and 12 below, so more than 24 means that the content has
    // height too.
    EXPECT_GT(made->implicitHeight(), 24);

    SharingPause::shared().setMessage(std::nullopt);
    EXPECT_FALSE(made->isVisible());
    EXPECT_EQ(made->implicitHeight(), 0);
    const QImage picture = host.grab();
    // This point lies where the notice was a moment ago, so it would still carry the tint if
    // anything were drawn.
    EXPECT_TRUE(sameColour(picture.pixelColor(60, 30), Theme::shared().windowBackground()));
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

TEST_F(SharingPausedNoticeTest, ShowsTheMessageBeforeTheReassuranceWrapped)
{
    const QString message = QStringLiteral("We are moving the sharing service to new machines tonight.");
    SharingPause::shared().setMessage(message);
    // Each theme gets a notice of its own, created after the theme is set and deleted at the end
    // of the round.
    for (const bool dark : {false, true}) {
        Theme::shared().setDark(dark);
        QQuickItem *made = notice();
        ASSERT_TRUE(made);
        // Its height follows the wrapped text once the window has laid it out.
        host.grab();
        QQuickItem *symbol = part(made, "pauseSymbol");
        QQuickItem *title = part(made, "pauseTitle");
        QQuickItem *banner = part(made, "pauseBanner");
        ASSERT_TRUE(symbol && title && banner);

        EXPECT_EQ(symbol->property("text").toString(), Symbols::glyph(QStringLiteral("pause.circle.fill")));
        EXPECT_TRUE(sameColour(symbol->property("color").value<QColor>(), Theme::shared().busy())) << dark;
        EXPECT_EQ(title->property("text").toString(), QStringLiteral("Sharing is temporarily unavailable"));
        EXPECT_TRUE(sameColour(title->property("color").value<QColor>(), Theme::shared().text())) << dark;
        // One space joins the two sentences into a single text, so they wrap together as one
        // paragraph.
        EXPECT_EQ(banner->property("text").toString(), message + QLatin1Char(' ') + SharingPause::reassurance());
        EXPECT_TRUE(sameColour(banner->property("color").value<QColor>(), Theme::shared().secondaryText())) << dark;

        // Padded by 12, the symbol 10 before the column, the texts 2 apart,
        // both at the top of the row.
        const QPointF symbolAt = symbol->mapToItem(made, QPointF());
        const QPointF titleAt = title->mapToItem(made, QPointF());
        const QPointF bannerAt = banner->mapToItem(made, QPointF());
        EXPECT_DOUBLE_EQ(symbolAt.x(), 12);
        EXPECT_DOUBLE_EQ(symbolAt.y(), 12);
        EXPECT_DOUBLE_EQ(titleAt.y(), 12);
        EXPECT_DOUBLE_EQ(titleAt.x() - (symbolAt.x() + symbol->width()), 10);
        EXPECT_DOUBLE_EQ(bannerAt.y() - (titleAt.y() + title->height()), 2);
        // The banner wraps inside the notice, which grows to hold it.
        EXPECT_GT(banner->property("lineCount").toInt(), 2);
        // With a width of 340 the banner must end at 328. This and the next check hold the right
        // and bottom padding to the same 12 as the left and top.
        EXPECT_DOUBLE_EQ(bannerAt.x() + banner->width(), made->width() - 12);
        EXPECT_DOUBLE_EQ(bannerAt.y() + banner->height(), made->height() - 12);

        // Tinted in the waiting colour, with rounded corners.
        const QImage picture = host.grab();
        const QColor window = Theme::shared().windowBackground();
        // The point is (6, 40) within the notice: left of the content, which starts at 12, and
        // well below the rounded corner, so only the tint covers the window there. The tolerance
        // of 2 allows for rounding in the blend.
        EXPECT_TRUE(sameColour(picture.pixelColor(10 + 6, 10 + 40), tinted(window, Theme::shared().busy(), 0.1), 2))
            << dark;
        // The very corner of the notice's box, which the rounding cuts away, so the bare window
        // colour shows.
        EXPECT_TRUE(sameColour(picture.pixelColor(10, 10), window)) << dark;
        host.saveScreenshot(dark ? QStringLiteral("sharing-paused-dark.png") : QStringLiteral("sharing-paused-light.png"));
        // The next round puts its notice in the same place, and two tints on top of each other
        // would spoil the colour check.
        delete made;
    }
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

// A pause stored by an earlier run is shown from the start, before any feed
// has been loaded.
TEST_F(SharingPausedNoticeTest, APauseStoredWithoutWordsShowsTheReassuranceAlone)
{
    {
        // The inner block closes the file, which writes out its contents before Defaults reads
        // them again.
        QFile settings(Defaults::shared().filePath());
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The key is present with nothing after it, the stored form of a pause without words.
        settings.write("[General]\nsharingPaused=\n");
    }
    Defaults::reload();
    // Built after the reload so that it reads the file just written. It is handed to the notice
    // through its pause property, in place of the shared one.
    SharingPause launched(Defaults::shared());
    QQuickItem *made = host.add(QStringLiteral("app/SharingPausedNotice.qml"),
                                {{"width", 340}, {"pause", QVariant::fromValue<QObject *>(&launched)}});
    ASSERT_TRUE(made) << host.errors().join('\n').toStdString();
    EXPECT_TRUE(made->isVisible());
    EXPECT_EQ(part(made, "pauseBanner")->property("text").toString(), SharingPause::reassurance());

    // Only this instance is changed, so the notice must be following the pause it was given.
    launched.setMessage(std::nullopt);
    EXPECT_FALSE(made->isVisible());
    // The notice would otherwise live on in the host after launched, a local of this test, is
    // gone.
    delete made;
}

// The message comes from the feed; markup in it is shown as typed.
TEST_F(SharingPausedNoticeTest, MarkupInTheMessageShowsAsText)
{
    SharingPause::shared().setMessage(QStringLiteral("<b>x</b>"));
    QQuickItem *made = notice();
    ASSERT_TRUE(made);
    QQuickItem *banner = part(made, "pauseBanner");
    QQuickItem *title = part(made, "pauseTitle");
    ASSERT_TRUE(banner && title);
    // The format is checked as well as the text, because the text property holds the same string
    // whether or not it is drawn as markup.
    EXPECT_EQ(banner->property("textFormat").toInt(), Qt::PlainText);
    EXPECT_EQ(title->property("textFormat").toInt(), Qt::PlainText);
    // Only the start is compared, since the reassurance follows after the space.
    EXPECT_TRUE(banner->property("text").toString().startsWith(QStringLiteral("<b>x</b> ")));
    host.saveScreenshot(QStringLiteral("sharing-paused-markup.png"));
}

}
