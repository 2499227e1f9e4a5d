/*
 * Opens the tray panel through AppWindows::togglePanel over a real store and checks its texts, its
 * search, how it closes and the signals of its model. A test first fills the store and then calls
 * showPanel, which hands the engine and the store to AppWindows and waits for the window to
 * appear. AppWindows and Theme are shared objects that outlast a test, so TearDown detaches the
 * first and resets the second. Clicks on buttons and rows are raised as signals on the items,
 * while the search is typed with real key events.
 */
#include "AppWindows.h"
#include "ManagedRun.h"
#include "QmlEngineSetup.h"
#include "RegistryStore.h"
#include "Theme.h"
#include "TrayPanelModel.h"

#include "support/FreePort.h"
#include "support/ItemHost.h"
#include "support/ListenerSandbox.h"
#include "support/MessageCatcher.h"
#include "support/WaitFor.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A starred imlet that opens an address instead of running a script, which gives a favourite row
// with nothing to start. The name serves both as the row's text and as the end of the address.
ProjectRecord favoriteLink(const QString &name)
{
    return ProjectRecord(QUuid::createUuid(), name, QString(), QStringLiteral("Other"), QString(),
                         LaunchAction{LaunchKind::url, QStringLiteral("https://example.com/") + name}, std::nullopt,
                         std::nullopt, true, QStringLiteral("2025-03-01T09:00:00.000Z"),
                         QStringLiteral("2025-03-01T09:00:00.000Z"));
}

// The panel as the tray icon's click shows it, over a store of real
// `#!/bin/bash` imlets.
class TrayPanelTest : public ListenerSandbox
{
protected:
    void SetUp() override
    {
        ListenerSandbox::SetUp();
        Theme::shared().setReduceMotion(true);
        setUpQmlEngine(engine);
    }
    // AppWindows lets go of the engine and the store first, while both are still alive. The runs
    // are real processes and are ended next; the store is checked for null because a test can stop
    // before it has made one.
    void TearDown() override
    {
        AppWindows::shared().setUp(nullptr, nullptr);
        if (store)
            store->terminateAllRuns();
        Theme::shared().setReduceMotion(false);
        Theme::shared().setDark(false);
        EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
        ListenerSandbox::TearDown();
    }

    // The store must be filled before this call, because its pointer is handed over here.
    // togglePanel hides a panel that is already shown, so this is for a closed panel only. A
    // failed wait is reported but the panel is still returned.
    QQuickWindow *showPanel()
    {
        AppWindows::shared().setUp(&engine, store.get());
        QQuickWindow *panel = AppWindows::shared().togglePanel(QRect());
        EXPECT_TRUE(panel && waitUntil([&] { return panel->isExposed(); }));
        return panel;
    }

    // Hidden items are left out, so an empty list means that no such item exists or that none is
    // visible. The order is the one itemsNamed gives, which matters where two rows are compared,
    // as with site and docs.
    static QStringList texts(QQuickWindow *window, const QString &name)
    {
        QStringList found;
        for (QQuickItem *item : itemsNamed(window->contentItem(), name)) {
            if (item->isVisible())
                found << item->property("text").toString();
        }
        return found;
    }

    // Without IMLET_SCREENSHOT_DIR this returns at once, so ordinary runs skip the wait. The 300
    // ms give the window time to redraw, for example after a switch to dark, before it is grabbed.
    static void screenshot(QQuickWindow *window, const QString &name)
    {
        if (const QByteArray dir = qgetenv("IMLET_SCREENSHOT_DIR"); !dir.isEmpty()) {
            QTest::qWait(300);
            window->grabWindow().save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
        }
    }

    MessageCatcher catcher;
    QQmlEngine engine;
};

TEST_F(TrayPanelTest, ShowsARunningAndAFavouriteImletAndSearches)
{
    // The port is chosen at run time, so the test does not depend on a fixed one being free. The
    // panel must show the same number after a colon.
    const int port = freeLoopbackPort();
    const ProjectRecord site = bashImlet("site", kServeOnPort, port);
    storeWith({site, favoriteLink("docs")});
    store->open(site, false);
    // The run has to exist before its address can be read, and the address is known only once the
    // server has been detected. The panel is opened after both, so that its live count and address
    // have something to show.
    ASSERT_TRUE(waitUntil([&] {
        const ManagedRun *run = store->run(site.id);
        return run && run->detectedURL();
    })) << store->errorMessage().toStdString();

    QQuickWindow *panel = showPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->width(), 330);
    EXPECT_TRUE(panel->flags().testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(AppWindows::isNormalWindow(panel)) << "hiding the windows for the background leaves it alone";
    EXPECT_EQ(texts(panel, "trayPanelSectionTitle"), (QStringList{"Running", "Favorites"}));
    EXPECT_EQ(texts(panel, "trayPanelRowName"), (QStringList{"site", "docs"}));
    EXPECT_EQ(texts(panel, "trayPanelLive"), QStringList{"1 live"});
    EXPECT_EQ(texts(panel, "trayPanelRowAddressText"), QStringList{QStringLiteral(":%1").arg(port)});
    EXPECT_EQ(texts(panel, "trayPanelKeepAwakeStatus").size(), 1);
    // texts() would skip a hidden item, so the button is looked up directly: it must exist and
    // still not be visible. value(0) gives null for an empty list, which the assert then reports.
    QQuickItem *startFavorites = itemsNamed(panel->contentItem(), "trayPanelStartFavorites").value(0);
    ASSERT_TRUE(startFavorites);
    EXPECT_FALSE(startFavorites->isVisible()) << "a favourite link is not started";
    screenshot(panel, "tray-panel");
    Theme::shared().setDark(true);
    screenshot(panel, "tray-panel-dark");
    Theme::shared().setDark(false);

    // Keys sent to a window go to its active focus item, so the panel gets the focus first and the
    // search field after it.
    panel->requestActivate();
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == panel; }));
    QQuickItem *field = itemsNamed(panel->contentItem(), "trayPanelSearch").value(0);
    ASSERT_TRUE(field);
    field->forceActiveFocus();
    // Neither site nor docs contains two letters z, so the search finds nothing. The two
    // backspaces further down empty the field again and must bring both sections back.
    QTest::keyClick(panel, Qt::Key_Z);
    QTest::keyClick(panel, Qt::Key_Z);
    EXPECT_EQ(texts(panel, "trayPanelSectionTitle"), QStringList{"Results"});
    EXPECT_EQ(texts(panel, "trayPanelNoMatches"), QStringList{"No matches"});
    QTest::keyClick(panel, Qt::Key_Backspace);
    QTest::keyClick(panel, Qt::Key_Backspace);
    EXPECT_EQ(texts(panel, "trayPanelSectionTitle"), (QStringList{"Running", "Favorites"}));

    // Its run ends: the imlet leaves the panel, which asks for a star.
    store->stop(site.id);
    // The run may end some time after stop() returns, so the rows are read only once the store no
    // longer counts it as running.
    ASSERT_TRUE(waitUntil([&] { return !store->isRunning(site.id); }));
    EXPECT_EQ(texts(panel, "trayPanelRowName"), QStringList{"docs"});
    EXPECT_TRUE(texts(panel, "trayPanelLive").isEmpty());
}

TEST_F(TrayPanelTest, ClosesWhenAnotherWindowTakesTheFocusAndOpensAgain)
{
    storeWith({});
    QQuickWindow *panel = showPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(texts(panel, "trayPanelEmpty"), QStringList{"Star an imlet to keep it here."});
    // The panel must really hold the focus first, since losing it is what closes it.
    panel->requestActivate();
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == panel; }));

    QQuickWindow other;
    other.resize(200, 200);
    other.show();
    other.requestActivate();
    EXPECT_TRUE(waitUntil([&] { return !panel->isVisible(); }));

    EXPECT_EQ(AppWindows::shared().togglePanel(QRect()), panel) << "the panel is made once";
    EXPECT_TRUE(panel->isVisible());
    // The panel was hidden by the loss of focus and shown again by the call above, so this call
    // finds it visible.
    AppWindows::shared().togglePanel(QRect());
    EXPECT_FALSE(panel->isVisible()) << "a second click closes it";
}

TEST_F(TrayPanelTest, OpenImletAsksForTheMainWindowAndCloses)
{
    storeWith({favoriteLink("docs")});
    QQuickWindow *panel = showPanel();
    ASSERT_TRUE(panel);
    auto *model = panel->property("model").value<TrayPanelModel *>();
    ASSERT_TRUE(model);
    // A spy counts only the signals sent after it is made, so both are in place before the first
    // click.
    QSignalSpy opens(model, &TrayPanelModel::openAppRequested);
    QSignalSpy quits(model, &TrayPanelModel::quitRequested);

    // The keep-awake choices drop down inside the panel.
    QQuickItem *keepAwake = itemsNamed(panel->contentItem(), "trayPanelKeepAwakeMenu").value(0);
    ASSERT_TRUE(keepAwake);
    // itemsNamed returns only QQuickItems, so the choices are searched for as a QObject and driven
    // through their opened property and close method.
    QObject *choices = panel->findChild<QObject *>("trayPanelKeepAwakeChoices");
    ASSERT_TRUE(choices);
    // Raising clicked directly runs the item's handlers without depending on where it lies or on
    // the pointer.
    QMetaObject::invokeMethod(keepAwake, "clicked");
    EXPECT_TRUE(waitUntil([&] { return choices->property("opened").toBool(); }));
    QMetaObject::invokeMethod(choices, "close");

    QQuickItem *quit = itemsNamed(panel->contentItem(), "trayPanelQuit").value(0);
    ASSERT_TRUE(quit);
    EXPECT_EQ(quit->property("help").toString(), "Quit Imlet");
    QMetaObject::invokeMethod(quit, "clicked");
    EXPECT_EQ(quits.count(), 1);

    QQuickItem *row = itemsNamed(panel->contentItem(), "trayPanelRowOpen").value(0);
    ASSERT_TRUE(row);
    QMetaObject::invokeMethod(row, "clicked");
    // An assert and not an expectation, because first() below needs a recorded signal to read.
    ASSERT_EQ(opens.count(), 1);
    EXPECT_FALSE(opens.first().first().toString().isEmpty());
    EXPECT_FALSE(panel->isVisible());
}

} // namespace
