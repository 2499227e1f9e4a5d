#include "LinkPreviewViewState.h"

#include "Defaults.h"
#include "LinkPreviewStore.h"
#include "Theme.h"
#include "UuidText.h"
#include "support/LinkPreviewSandbox.h"
#include "support/SameColour.h"
#include "support/TestPictures.h"

#include <QDateTime>
#include <QDir>
#include <QSignalSpy>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// One link imlet's picture area over the shared link preview store, whose
// folder is the sandbox's, with the files a fetch and the editor leave.
class LinkPreviewViewStateTest : public LinkPreviewSandbox
{
protected:
    // A state on screen, as the view makes it, that records its refreshes.
    std::unique_ptr<LinkPreviewViewState> onScreen(const QVariantMap &project)
    {
        auto state = std::make_unique<LinkPreviewViewState>();
        state->setRefresher([this](const ProjectRecord &record) { refreshed << record.id; });
        state->classBegin();
        state->setProject(project);
        state->setAreaSize(QSizeF(340, 196));
        state->componentComplete();
        return state;
    }
    static QColor middle(const QImage &image)
    {
        return image.pixelColor(image.width() / 2, image.height() / 2);
    }

    QList<QUuid> refreshed;
};

// What the area shows, by the files stored and the link. A chat or
// document service never shows its page picture; the user's own picture
// shows whatever the link and the setting; with previews off the page's
// picture and icon are left out although stored.
TEST_F(LinkPreviewViewStateTest, WhichPictureShows)
{
    const QColor page(30, 90, 200), own(20, 170, 60), icon(230, 120, 20);
    struct Row {
        const char *name;
        const char *target;
        bool custom, image, iconFile, previewsOn;
        std::optional<QColor> picture;
        bool hasIcon;
        const char *label;
    };
    const Row rows[] = {
        {"stored page picture", "https://example.org/guide", false, true, true, true, page, false, "example.org"},
        {"own picture before the page's", "https://example.org/guide", true, true, true, true, own, false,
         "example.org"},
        {"sign-in host hides the page picture", "https://docs.google.com/document/d/1", false, true, true, true,
         std::nullopt, true, "Google Doc"},
        {"own picture shows for a sign-in host", "https://docs.google.com/document/d/1", true, true, false, true, own,
         false, "Google Doc"},
        {"a target that is no address keeps its picture", "not a link", false, true, false, true, page, false,
         "link"},
        {"previews off hide page picture and icon", "https://example.org/guide", false, true, true, false,
         std::nullopt, false, "example.org"},
        {"previews off keep the own picture", "https://example.org/guide", true, true, false, false, own, false,
         "example.org"},
        {"nothing stored", "https://www.Example.org/", false, false, false, true, std::nullopt, false, "example.org"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QUuid id = QUuid::createUuid();
        if (row.custom) {
            ASSERT_TRUE(writePng(file(id, "custom.png"), QSize(800, 500), own));
        }
        if (row.image) {
            ASSERT_TRUE(writePng(file(id, "image"), QSize(1200, 630), page));
        }
        if (row.iconFile) {
            ASSERT_TRUE(writePng(file(id, "icon"), QSize(64, 64), icon));
        }
        Defaults::shared().setValue(QStringLiteral("showPreviews"), row.previewsOn);

        const auto state = onScreen(link(id, QString::fromLatin1(row.target)));
        ASSERT_EQ(state->hasPicture(), row.picture.has_value());
        if (row.picture) {
            EXPECT_TRUE(sameColour(middle(state->picture()), *row.picture, 2));
            EXPECT_FALSE(state->pictureSource().isEmpty());
        }
        EXPECT_EQ(state->hasIcon(), row.hasIcon);
        if (row.hasIcon) {
            EXPECT_TRUE(sameColour(middle(state->icon()), icon, 2));
            EXPECT_DOUBLE_EQ(state->iconWidth(), 40);
            EXPECT_DOUBLE_EQ(state->iconHeight(), 40);
        }
        EXPECT_EQ(state->serviceLabel(), QLatin1String(row.label));
    }
}

// A pipe where a picture file is expected is no picture, and reading it
// does not wait for a writer that never comes.
TEST_F(LinkPreviewViewStateTest, APipeInPlaceOfAPictureIsNone)
{
    const QUuid id = QUuid::createUuid();
    ASSERT_EQ(::mkfifo(QFile::encodeName(file(id, "image")).constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(file(id, "icon")).constData(), 0600), 0);
    const auto state = onScreen(link(id, QStringLiteral("https://example.org/")));
    EXPECT_FALSE(state->hasPicture());
    EXPECT_FALSE(state->hasIcon());
    EXPECT_EQ(state->title(), QStringLiteral("Handbook"));
}

TEST_F(LinkPreviewViewStateTest, TheTitleIsThePagesElseTheName)
{
    const QUuid titled = QUuid::createUuid();
    const QUuid untitled = QUuid::createUuid();
    const QDateTime when = QDateTime::currentDateTimeUtc();
    writeFile(QStringLiteral("LinkPreviews/") + uuidText(titled) + QStringLiteral(".json"),
              LinkPreviewInfo{QStringLiteral("<b>Demo</b> & more"), when}.toJson());
    writeFile(QStringLiteral("LinkPreviews/") + uuidText(untitled) + QStringLiteral(".json"),
              LinkPreviewInfo{std::nullopt, when}.toJson());
    EXPECT_EQ(onScreen(link(titled, QStringLiteral("https://example.org/")))->title(),
              QStringLiteral("<b>Demo</b> & more"));
    EXPECT_EQ(onScreen(link(untitled, QStringLiteral("https://example.org/")))->title(), QStringLiteral("Handbook"));
}

// Each change the store counts for the imlet is read afresh and gets a new
// source, so the view never shows a picture that was replaced or removed;
// changes of other imlets leave the view alone.
TEST_F(LinkPreviewViewStateTest, TheStoresCounterReloadsThePicture)
{
    const QUuid id = QUuid::createUuid();
    const auto state = onScreen(link(id, QStringLiteral("https://example.org/")));
    QSignalSpy redrawn(state.get(), &LinkPreviewViewState::pictureChanged);
    ASSERT_FALSE(state->hasPicture());

    LinkPreviewStore::shared().removeAll(QUuid::createUuid());
    EXPECT_EQ(redrawn.count(), 0);

    QImage chosen(1000, 600, QImage::Format_RGB32);
    chosen.fill(QColor(200, 40, 40));
    ASSERT_TRUE(LinkPreviewStore::shared().setCustomImage(chosen, id));
    ASSERT_TRUE(state->hasPicture());
    EXPECT_TRUE(sameColour(middle(state->picture()), QColor(200, 40, 40), 2));
    const QString first = state->pictureSource();

    chosen.fill(QColor(40, 40, 200));
    ASSERT_TRUE(LinkPreviewStore::shared().setCustomImage(chosen, id));
    EXPECT_TRUE(sameColour(middle(state->picture()), QColor(40, 40, 200), 2));
    EXPECT_NE(state->pictureSource(), first);

    LinkPreviewStore::shared().removeAll(id);
    EXPECT_FALSE(state->hasPicture());
    EXPECT_TRUE(state->pictureSource().isEmpty());
    EXPECT_GE(redrawn.count(), 3);
}

// The card's tints: on a dark stage always white; otherwise the theme's
// text colour, which follows the theme as it changes.
TEST_F(LinkPreviewViewStateTest, TheCardsTintsFollowTheStageAndTheTheme)
{
    const auto state = onScreen(link(QUuid::createUuid(), QStringLiteral("https://example.org/")));
    QSignalSpy restyled(state.get(), &LinkPreviewViewState::lookChanged);
    const QColor lightTop = state->cardTop();
    EXPECT_EQ(lightTop.rgb(), Theme::shared().text().rgb());
    EXPECT_NEAR(lightTop.alphaF(), 0.07 * Theme::shared().text().alphaF(), 0.01);

    Theme::shared().setDark(true);
    EXPECT_GE(restyled.count(), 1);
    EXPECT_EQ(state->cardTop().rgb(), Theme::shared().text().rgb());
    EXPECT_NE(state->cardTop().rgb(), lightTop.rgb());
    EXPECT_EQ(state->titleColor(), Theme::shared().text());

    state->setDark(true);
    for (bool themeDark : {true, false}) {
        Theme::shared().setDark(themeDark);
        EXPECT_EQ(state->cardTop(), QColor::fromRgbF(1, 1, 1, 0.12f));
        EXPECT_EQ(state->cardBottom(), QColor::fromRgbF(1, 1, 1, 0.04f));
        EXPECT_EQ(state->titleColor(), QColor::fromRgbF(1, 1, 1, 0.92f));
        EXPECT_EQ(state->labelColor(), QColor::fromRgbF(1, 1, 1, 0.6f));
    }
}

// A refresh is asked for when the view comes on screen and when it is given
// another imlet there; not for a changed record of the same imlet, not for
// the store's own changes, and not while off screen.
TEST_F(LinkPreviewViewStateTest, RefreshesWhenItComesOnScreenOrTheImletChanges)
{
    const QUuid first = QUuid::createUuid();
    const QUuid second = QUuid::createUuid();
    LinkPreviewViewState state;
    state.setRefresher([this](const ProjectRecord &record) { refreshed << record.id; });
    state.classBegin();
    state.setProject(link(first, QStringLiteral("https://example.org/")));
    EXPECT_TRUE(refreshed.isEmpty()) << "not before the view is made";
    state.componentComplete();
    EXPECT_EQ(refreshed, QList<QUuid>{first});

    state.setProject(link(first, QStringLiteral("https://example.org/"), QStringLiteral("Renamed")));
    LinkPreviewStore::shared().removeAll(first);
    Defaults::shared().setValue(QStringLiteral("showPreviews"), false);
    EXPECT_EQ(refreshed, QList<QUuid>{first});

    state.setActive(false);
    state.setActive(true);
    EXPECT_EQ(refreshed, (QList<QUuid>{first, first})) << "back on screen";

    state.setProject(link(second, QStringLiteral("https://example.org/other")));
    EXPECT_EQ(refreshed, (QList<QUuid>{first, first, second}));

    state.setActive(false);
    state.setProject(link(first, QStringLiteral("https://example.org/")));
    EXPECT_EQ(refreshed.size(), 3) << "off screen";
    state.setActive(true);
    EXPECT_EQ(refreshed, (QList<QUuid>{first, first, second, first}));
}

// Without a refresher of its own the state asks the shared store, which
// starts a fetch when it may. The address is one the store's policy refuses,
// so nothing leaves the machine.
TEST_F(LinkPreviewViewStateTest, AsksTheSharedStoreByDefault)
{
    LinkPreviewStore::shared().setCanFetch(true);
    const QUuid id = QUuid::createUuid();
    LinkPreviewViewState state;
    state.classBegin();
    state.setProject(link(id, QStringLiteral("http://127.0.0.2:9/page")));
    EXPECT_FALSE(LinkPreviewStore::shared().isFetching(id));
    state.componentComplete();
    EXPECT_TRUE(LinkPreviewStore::shared().isFetching(id));
}

}
