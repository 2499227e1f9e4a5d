#include "ImletPreviewState.h"

#include "ManagedRun.h"

#include "Defaults.h"
#include "LinkPreviewStore.h"
#include "PreviewStore.h"
#include "QmlValues.h"
#include "RegistryStore.h"
#include "UuidText.h"
#include "support/FreePort.h"
#include "support/ListenerSandbox.h"
#include "support/SameColour.h"
#include "support/TestPictures.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The page picture of a start-script imlet over a started store in the
// sandbox, whose "Previews" folder holds what captures left.
class ImletPreviewStateTest : public ListenerSandbox
{
protected:
    void TearDown() override
    {
        // The store hands its setting on to the link previews, which must
        // not be left free to fetch pages for the tests after this one.
        LinkPreviewStore::shared().setCanFetch(false);
        ListenerSandbox::TearDown();
    }
    QString pictureFile(const QUuid &id) const
    {
        return store->previewsFolder() + QLatin1Char('/') + uuidText(id) + QStringLiteral(".png");
    }
    bool writePicture(const QUuid &id, const QColor &colour)
    {
        return QDir().mkpath(store->previewsFolder()) && writePng(pictureFile(id), QSize(1280, 800), colour);
    }
    std::unique_ptr<ImletPreviewState> preview(const ProjectRecord &record)
    {
        auto state = std::make_unique<ImletPreviewState>();
        state->setStore(store.get());
        state->setProject(QmlValues::record(record));
        return state;
    }
    static QColor middle(const QImage &image)
    {
        return image.pixelColor(image.width() / 2, image.height() / 2);
    }
};

// The header and the picture area by how the imlet runs and whether it was
// pictured before.
TEST_F(ImletPreviewStateTest, WhatTheHeaderAndAreaSay)
{
    struct Row {
        const char *name;
        bool running;
        const char *address;
        bool picture;
        bool pill, notRunning, refresh;
        const char *help, *placeholder, *accessible;
        double opacity;
    };
    const Row rows[] = {
        {"running, before its first picture", true, "http://127.0.0.1:5173/", false, true, false, true,
         "Take a new picture of the page", "Taking a picture of the page…", "No preview yet", 1},
        {"running with a picture", true, "http://localhost:5173/", true, true, false, true,
         "Take a new picture of the page", "Taking a picture of the page…", "Preview of Weather Board", 1},
        {"running, no address yet", true, "", false, false, false, false, "Take a new picture of the page",
         "Taking a picture of the page…", "No preview yet", 1},
        {"stopped with a picture", false, "", true, false, true, false, "Start it to refresh the preview",
         "A preview appears here after it has run once.", "Preview of Weather Board", 0.55},
        {"stopped, never pictured", false, "", false, false, false, false, "Start it to refresh the preview",
         "A preview appears here after it has run once.", "No preview yet", 0.55},
    };
    storeWith({});
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const ProjectRecord imlet = bashImlet(QStringLiteral("Weather Board"), kServeOnPort);
        if (row.picture) {
            ASSERT_TRUE(writePicture(imlet.id, QColor(51, 102, 204)));
        }
        const auto state = preview(imlet);
        state->setIsRunning(row.running);
        state->setAddress(QUrl(QString::fromLatin1(row.address)));
        EXPECT_TRUE(state->shown());
        EXPECT_EQ(state->hasPicture(), row.picture);
        EXPECT_EQ(state->showsAddress(), row.pill);
        EXPECT_EQ(state->showsNotRunning(), row.notRunning);
        EXPECT_EQ(state->refreshEnabled(), row.refresh);
        EXPECT_EQ(state->refreshHelp(), QString::fromUtf8(row.help));
        EXPECT_EQ(state->placeholderText(), QString::fromUtf8(row.placeholder));
        EXPECT_EQ(state->accessibleName(), QString::fromUtf8(row.accessible));
        EXPECT_DOUBLE_EQ(state->pictureOpacity(), row.opacity);
        if (row.pill) {
            EXPECT_EQ(state->addressText(), QUrl(QString::fromLatin1(row.address)).host() + QStringLiteral(":5173"));
        }
        if (row.picture) {
            EXPECT_TRUE(sameColour(middle(state->picture()), QColor(51, 102, 204), 2));
        }
    }
}

// With page previews off the view shows nothing, stored picture or not, and
// comes back when they are switched on again.
TEST_F(ImletPreviewStateTest, PreviewsOffShowNothing)
{
    storeWith({});
    const ProjectRecord imlet = bashImlet(QStringLiteral("Weather Board"), kServeOnPort);
    ASSERT_TRUE(writePicture(imlet.id, QColor(51, 102, 204)));
    const auto state = preview(imlet);
    ASSERT_TRUE(state->hasPicture());

    Defaults::shared().setValue(QStringLiteral("showPreviews"), false);
    EXPECT_FALSE(state->shown());
    EXPECT_FALSE(state->hasPicture());
    EXPECT_TRUE(state->pictureSource().isEmpty());

    Defaults::shared().setValue(QStringLiteral("showPreviews"), true);
    EXPECT_TRUE(state->shown());
    EXPECT_TRUE(state->hasPicture());
}

// A deleted picture goes at once; a new one shows when the store says so,
// under a source of its own; a pipe in the picture's place is no picture.
TEST_F(ImletPreviewStateTest, TheStoresCounterReloadsThePicture)
{
    storeWith({});
    const ProjectRecord imlet = bashImlet(QStringLiteral("Weather Board"), kServeOnPort);
    ASSERT_TRUE(writePicture(imlet.id, QColor(200, 40, 40)));
    const auto state = preview(imlet);
    const QString first = state->pictureSource();
    ASSERT_TRUE(state->hasPicture());

    // Another imlet's change leaves this one as it is, even with its file replaced.
    ASSERT_TRUE(writePicture(imlet.id, QColor(40, 200, 40)));
    PreviewStore::shared().deletePreview(QUuid::createUuid(), store->previewsFolder());
    EXPECT_TRUE(sameColour(middle(state->picture()), QColor(200, 40, 40), 2));

    PreviewStore::shared().deletePreview(imlet.id, store->previewsFolder());
    EXPECT_FALSE(state->hasPicture());

    ASSERT_TRUE(writePicture(imlet.id, QColor(40, 40, 200)));
    emit PreviewStore::shared().versionsChanged(imlet.id);
    ASSERT_TRUE(state->hasPicture());
    EXPECT_TRUE(sameColour(middle(state->picture()), QColor(40, 40, 200), 2));
    EXPECT_NE(state->pictureSource(), first);

    PreviewStore::shared().deletePreview(imlet.id, store->previewsFolder());
    ASSERT_EQ(::mkfifo(QFile::encodeName(pictureFile(imlet.id)).constData(), 0600), 0);
    emit PreviewStore::shared().versionsChanged(imlet.id);
    EXPECT_FALSE(state->hasPicture());
}

// The refresh button pictures the page the store's run serves, not the
// address the page passed, and only while previews are on in the store;
// the dot follows the run.
TEST_F(ImletPreviewStateTest, RefreshCapturesTheRunsOwnAddress)
{
    const int port = freeLoopbackPort();
    const ProjectRecord imlet = bashImlet(QStringLiteral("Weather Board"), kServeOnPort, port);
    storeWith({imlet});
    const auto state = preview(imlet);
    QSignalSpy dot(state.get(), &ImletPreviewState::runStateChanged);
    EXPECT_EQ(state->runState(), int(RunState::stopped));

    store->open(imlet, false);
    ASSERT_TRUE(waitUntil([&] { return isLiveOn(imlet.id, port) && store->run(imlet.id)->detectedURL(); }));
    EXPECT_EQ(state->runState(), int(RunState::live));
    EXPECT_GE(dot.count(), 1);
    state->setIsRunning(true);
    state->setAddress(QUrl(QStringLiteral("http://localhost:1/elsewhere")));

    QSignalSpy captures(&PreviewStore::shared(), &PreviewStore::captureRequested);
    state->refresh();
    EXPECT_EQ(captures.count(), 0) << "previews are not on in the store yet";

    store->setPreviewsEnabled(true);
    state->refresh();
    ASSERT_EQ(captures.count(), 1);
    EXPECT_EQ(captures.first().at(0).value<QUuid>(), imlet.id);
    EXPECT_EQ(captures.first().at(1).toUrl(), *store->run(imlet.id)->detectedURL());
    store->setPreviewsEnabled(false);
}

}
