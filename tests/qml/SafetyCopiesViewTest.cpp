/*
 * Tests the list of safety copies, both in a window of its own and as a page of the settings
 * window. Copies with known ages and imlet counts are written to the sandbox before the store
 * starts, so the number of projects after a restore tells which copy was used. Items are found by
 * object name, and only while visible, and are driven with real clicks and keys. Since the view
 * loads and its question opens in their own time, the tests wait for a state before they act on
 * it.
 */
#include "AppWindows.h"
#include "QmlEngineSetup.h"
#include "RegistryCodec.h"
#include "RegistryStore.h"
#include "SafetyCopies.h"

#include "support/RecordingOpener.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

namespace {

const QString kStamp = QStringLiteral("2025-03-14T09:26:53.589Z");

// The ids are new on each call, so two registries of the same size still differ. A count of 0
// gives a valid registry with an empty list, which is not the same as an unreadable file.
QByteArray registryOf(int count)
{
    ProjectRegistry registry;
    for (int i = 0; i < count; ++i) {
        registry.projects.append(ProjectRecord(QUuid::createUuid(), QStringLiteral("imlet %1").arg(i), QString(),
                                               QStringLiteral("Other"), QStringLiteral("~/imlet"),
                                               LaunchAction::none(), std::nullopt, std::nullopt, false, kStamp,
                                               kStamp));
    }
    return RegistryCodec::encode(registry);
}

// Every item below `root` (delegates of a list are items, not QObject
// children, so findChild does not reach them).
void collect(QQuickItem *root, QList<QQuickItem *> &items)
{
    // Depth first, with a parent listed before its children, so items come out in the order of the
    // item tree.
    for (QQuickItem *child : root->childItems()) {
        items << child;
        collect(child, items);
    }
}

// Searches the content item and then its siblings under the window's root, which is where the
// contents of popups are placed. The content item is skipped the second time so that nothing is
// counted twice. Hidden items are left out, so an empty result means not on screen, not
// necessarily not created.
QList<QQuickItem *> itemsNamed(QQuickWindow *window, const QString &name)
{
    QList<QQuickItem *> all;
    collect(window->contentItem(), all);
    for (QQuickItem *overlay : window->contentItem()->parentItem() ? window->contentItem()->parentItem()->childItems()
                                                                     : QList<QQuickItem *>()) {
        if (overlay != window->contentItem())
            collect(overlay, all);
    }
    QList<QQuickItem *> named;
    for (QQuickItem *item : all) {
        if (item->objectName() == name && item->isVisible())
            named << item;
    }
    return named;
}

// The question is a popup, an object rather than an item.
bool questionShown(QQuickWindow *window)
{
    // A dialog that cannot be found counts as not shown.
    QObject *dialog = window->findChild<QObject *>(QStringLiteral("restoreConfirmation"));
    return dialog && dialog->property("visible").toBool();
}

void click(QQuickWindow *window, QQuickItem *item)
{
    // Uses the item's present geometry, so the item must be laid out before this is called.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
}

void screenshot(QQuickWindow *window, const char *name)
{
    // Pictures are written only when IMLET_SCREENSHOT_DIR names a folder; otherwise nothing is
    // grabbed.
    if (const QByteArray dir = qgetenv("IMLET_SCREENSHOT_DIR"); !dir.isEmpty())
        window->grabWindow().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name));
}

class SafetyCopiesViewTest : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        setUpQmlEngine(engine);
    }
    // The window goes first because its bindings refer to the store, and the store goes before the
    // sandbox that holds its files.
    void TearDown() override
    {
        window.reset();
        store.reset();
        Sandbox::TearDown();
    }

    // Four copies, newest first: 4 imlets three hours ago, 0 six hours ago,
    // 1 nine hours ago, and an unreadable one from yesterday.
    void addCopies()
    {
        const QDateTime now = QDateTime::currentDateTime();
        // Listed oldest first. With i = 0 the age is (3 - 0) * 3 = 9 hours for the copy with 1
        // imlet, then 6 hours for the empty one and 3 hours for the one with 4. The registry file
        // is rewritten before each copy because the copy is taken from it.
        const int counts[] = {1, 0, 4};
        for (int i = 0; i < 3; ++i) {
            writeFile(QStringLiteral(".local/share/Imlet/projects.json"), registryOf(counts[i]));
            SafetyCopies::makeCopy(registryPath(), true, now.addSecs(-(3 - i) * 3 * 3600));
        }
        const QString broken = writeFile(QStringLiteral(".local/share/Imlet/Safety Copies/projects-notes.json"), "{");
        // The name of this file holds no date, so its age is set through the file times. At 26
        // hours it is older than the 9 hours of the oldest readable copy and must come last.
        const qint64 ms = now.addSecs(-26 * 3600).toMSecsSinceEpoch();
        struct timespec times[2] = {{time_t(ms / 1000), 0}, {time_t(ms / 1000), 0}};
        ::utimensat(AT_FDCWD, QFile::encodeName(broken).constData(), times, 0);
        // The live list ends with 2 imlets, a count none of the copies has, so an unchanged list
        // cannot be mistaken for a restored one.
        writeFile(QStringLiteral(".local/share/Imlet/projects.json"), registryOf(2));
    }

    // Starts the store as well, so copies that should be listed from the beginning must be on disk
    // before this is called.
    QQuickWindow *show()
    {
        store = startedStore(registryPath());
        QQmlComponent component(&engine);
        component.setData(R"(
import QtQuick
import Imlet
Window {
    id: host
    required property RegistryStore store
    width: 520
    height: 420
    visible: true
    SafetyCopiesView {
        anchors.fill: parent
        store: host.store
        showsDone: true
    }
}
)",
                          QUrl(QStringLiteral("qrc:/test/Host.qml")));
        QObject *object = component.createWithInitialProperties({{QStringLiteral("store"),
                                                                 QVariant::fromValue(store.get())}});
        EXPECT_TRUE(object) << component.errorString().toStdString();
        // The cast gives null when creation failed or the root is not a window, and the caller
        // then gets null to assert on.
        window.reset(qobject_cast<QQuickWindow *>(object));
        if (!window)
            return nullptr;
        // Clicks and keys are sent to the window afterwards, so it must be on screen first.
        EXPECT_TRUE(waitUntil([&] { return window->isExposed(); }));
        return window.get();
    }

    QQmlEngine engine;
    RecordingOpener opener;
    std::unique_ptr<RegistryStore> store;
    std::unique_ptr<QQuickWindow> window;
};

TEST_F(SafetyCopiesViewTest, RestoreAsksFirstAndOnlyForReadableCopies)
{
    addCopies();
    QQuickWindow *w = show();
    ASSERT_TRUE(w);
    QList<QQuickItem *> buttons;
    ASSERT_TRUE(waitUntil([&] { return (buttons = itemsNamed(w, QStringLiteral("restoreButton"))).size() == 4; }));
    EXPECT_TRUE(itemsNamed(w, QStringLiteral("safetyCopiesEmpty")).isEmpty());
    screenshot(w, "safety-copies.png");

    const QList<bool> enabled{buttons[0]->isEnabled(), buttons[1]->isEnabled(), buttons[2]->isEnabled(),
                              buttons[3]->isEnabled()};
    EXPECT_EQ(enabled, (QList<bool>{true, true, true, false})) << "the unreadable copy is the oldest";

    // Backs out twice, first with the Cancel button and then with Escape. Both ways must close the
    // question and clear the pending copy, or a later confirmation could act on an old choice.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        click(w, buttons[1]);
        ASSERT_TRUE(waitUntil([&] { return questionShown(w); }));
        if (round == 0)
            screenshot(w, "safety-copies-confirm.png");
        if (round == 0) {
            QList<QQuickItem *> cancel = itemsNamed(w, QStringLiteral("cancelRestore"));
            ASSERT_EQ(cancel.size(), 1);
            click(w, cancel.first());
        } else {
            QTest::keyClick(w, Qt::Key_Escape);
        }
        ASSERT_TRUE(waitUntil([&] { return !questionShown(w); }));
        EXPECT_FALSE(w->findChild<QObject *>(QStringLiteral("safetyCopiesModel"))->property("hasPending").toBool());
    }
    // Still the 2 imlets of the live list: asking and cancelling must not restore anything.
    EXPECT_EQ(store->projects().size(), 2);

    // Button 1 belongs to the second newest copy, six hours old and empty, so a successful restore
    // takes the list from 2 imlets to 0.
    click(w, buttons[1]);
    ASSERT_TRUE(waitUntil([&] { return !itemsNamed(w, QStringLiteral("confirmRestore")).isEmpty(); }));
    click(w, itemsNamed(w, QStringLiteral("confirmRestore")).first());
    EXPECT_TRUE(waitUntil([&] { return !questionShown(w); }));
    EXPECT_EQ(store->projects().size(), 0);
    EXPECT_TRUE(store->notice().startsWith(QStringLiteral("Restored the list from "))) << store->notice().toStdString();
    // Five buttons where there were four: the restore itself adds a copy, and the view must show
    // it without being reopened.
    EXPECT_TRUE(waitUntil([&] { return itemsNamed(w, QStringLiteral("restoreButton")).size() == 5; }))
        << "the list is read again after a restore";

    click(w, itemsNamed(w, QStringLiteral("showInFiles")).first());
    // The opener records the address, so the test can compare the folder that was asked for.
    EXPECT_EQ(opener.opened, QList<QUrl>{QUrl::fromLocalFile(store->safetyCopiesFolder())});
}

TEST_F(SafetyCopiesViewTest, WithoutCopiesItSaysSo)
{
    QQuickWindow *w = show();
    ASSERT_TRUE(w);
    EXPECT_TRUE(waitUntil([&] { return !itemsNamed(w, QStringLiteral("safetyCopiesEmpty")).isEmpty(); }));
    // Holds whether the list is hidden or was never made, as itemsNamed passes over both.
    EXPECT_TRUE(itemsNamed(w, QStringLiteral("safetyCopiesList")).isEmpty());
    screenshot(w, "safety-copies-empty.png");

    click(w, itemsNamed(w, QStringLiteral("showInFiles")).first());
    EXPECT_TRUE(opener.opened.isEmpty()) << "there is no folder to open yet";

    QObject *view = w->findChild<QObject *>(QStringLiteral("safetyCopiesView"));
    ASSERT_TRUE(view);
    QSignalSpy done(view, SIGNAL(done()));
    // Sent to the window without clicking a button first, so Return has to reach Done by itself.
    QTest::keyClick(w, Qt::Key_Return);
    EXPECT_EQ(done.size(), 1) << "Done is the default button";
}

// The main window builds its safety-copies dialog at launch; opening it later
// must list the copies made since.
// The settings window is made once and lives on; its Safety Copies page
// lists the copies made since then each time it comes on screen.
TEST_F(SafetyCopiesViewTest, TheSettingsPageListsCopiesMadeSinceLaunch)
{
    // The store is started here and not through show(), because the page has to be tested inside
    // the application's own settings window.
    store = startedStore(registryPath());
    AppWindows::shared().setUp(&engine, store.get());
    AppWindows::shared().show(QStringLiteral("settings"));
    QQuickWindow *w = AppWindows::shared().existing(QStringLiteral("settings"));
    ASSERT_TRUE(w);
    ASSERT_TRUE(waitUntil([&] { return w->isExposed(); }));
    EXPECT_TRUE(itemsNamed(w, QStringLiteral("restoreButton")).isEmpty());

    ProjectRecord record(QUuid::createUuid(), QStringLiteral("tally"), QString(), QStringLiteral("Other"),
                         QStringLiteral("~/tally"), LaunchAction::none(), std::nullopt, std::nullopt, false, kStamp,
                         kStamp);
    ASSERT_TRUE(store->save(record));
    // Confirms that the save really made a copy; without this a missing button below could be
    // blamed on the page.
    ASSERT_EQ(store->safetyCopies().size(), 1);

    // Coming on screen is what makes the page read the copies again, so the tab is chosen only
    // after the save.
    click(w, itemsNamed(w, QStringLiteral("tab-safety")).first());
    EXPECT_TRUE(waitUntil([&] { return itemsNamed(w, QStringLiteral("restoreButton")).size() == 1; }));
    // AppWindows is shared and outlives this test, while the engine and store belong to the
    // fixture, so it must let go of both before they are destroyed.
    AppWindows::shared().setUp(nullptr, nullptr);
}

}
