/*
 * Shows the port conflict sheet in a real window, drives it with clicks and keys, and checks both
 * its texts and what happens to the processes behind it. Three tests take their conflict from
 * heldStart, where a live server occupies the port and the store has a start waiting. The other
 * two feed in the invented conflict from viteConflict over an empty store. The store has to exist
 * before sheetFor runs, because the sheet receives its raw pointer.
 */
#include "CommandBus.h"
#include "PortScanner.h"
#include "ProcTable.h"
#include "QmlValues.h"
#include "RegistryStore.h"
#include "Theme.h"

#include "support/FreePort.h"
#include "support/ItemHost.h"
#include "support/ListenerSandbox.h"
#include "support/MessageCatcher.h"
#include "support/WaitFor.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A missing item gives a marker such as "<no holderTitle>", so the comparison fails with the
// item's name in the output instead of crashing on a null pointer.
QString textOf(QQuickItem *root, const QString &name)
{
    QQuickItem *item = itemNamed(root, name);
    return item ? item->property("text").toString() : QStringLiteral("<no %1>").arg(name);
}

// The keys go to the window, which passes them to the item with focus, so the caller focuses the
// field first. Characters outside Latin-1 turn into 0 here; the tests type digits.
void type(QQuickWindow &window, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(&window, c.toLatin1());
}

// Layouts place their items when the window is next drawn, so the window is
// drawn before a position is taken.
// A vite server in a group of three that also holds a second port and has
// two browser tabs open.
PortKeeper::Conflict viteConflict(const ProjectRecord &project)
{
    PortKeeper::Conflict c;
    c.project = project;
    c.port = 5173;
    c.holder = {48211, 48200, QStringLiteral("node"), false};
    // The pid, process group and name repeat those in holder, so a change to one belongs in the
    // other as well.
    PortScanner::HolderDetails &d = c.details;
    d.pid = 48211;
    d.processGroup = 48200;
    d.name = QStringLiteral("node");
    d.command = QStringLiteral("node …/node_modules/.bin/vite --port 5173");
    d.folder = QStringLiteral("~/work/site");
    // Counted back from now: 42 * 60 is 2520 seconds, so an age worked out from it stays near 42
    // minutes on whatever day the test runs.
    d.startedAt = QDateTime::currentDateTimeUtc().addSecs(-42 * 60);
    d.startedFrom = QStringLiteral("GNOME Terminal");
    d.processCount = 3;
    d.otherPorts = {5174};
    d.connections = 2;
    d.canStop = true;
    return c;
}

class PortConflictSheetTest : public ListenerSandbox
{
protected:
    void SetUp() override
    {
        ListenerSandbox::SetUp();
        // The theme object is shared by the whole process, so what is switched here, or by a test,
        // has to be put back in TearDown or it would carry over into the next test.
        Theme::shared().setReduceMotion(true);
        host = std::make_unique<ItemHost>(QSize(470, 720));
    }
    void TearDown() override
    {
        // The window goes first: the sheet holds the store's raw pointer and must be gone before
        // the base class tears down. It also means the message check below covers whatever is
        // logged while the items are destroyed.
        host.reset();
        Theme::shared().setDark(false);
        Theme::shared().setReduceMotion(false);
        EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
        ListenerSandbox::TearDown();
    }

    // A load failure is recorded with the QML errors and null is returned. ASSERT cannot be used
    // in a function that returns a value, so the callers assert on the result themselves.
    QQuickItem *sheetFor(const QVariant &conflict, bool startExpanded = false)
    {
        QQuickItem *sheet = host->add(QStringLiteral("app/PortConflictSheet.qml"),
                                      {{"store", QVariant::fromValue(store.get())},
                                       {"conflict", conflict},
                                       {"startExpanded", startExpanded}});
        EXPECT_TRUE(sheet) << host->errors().join('\n').toStdString();
        return sheet;
    }

    // A real server holds the imlet's port, and the store has held the
    // imlet's start back.
    QVariant heldStart()
    {
        // The order makes the clash: the server takes the port first, then the imlet is recorded
        // as preferring that same port, and opening it leaves a conflict in the store instead of a
        // run.
        port = freeLoopbackPort();
        holder = listen(port, QStringLiteral("elsewhere"));
        EXPECT_GT(holder, 1);
        record = bashImlet(QStringLiteral("site"), kServeOnPort, port);
        storeWith({record}).open(record, true);
        EXPECT_TRUE(store->portConflict());
        return store->portConflictForQml();
    }

    // A process that has ended but has not been collected by its parent still has an entry, in
    // state Z, so finding an entry is not enough to call it alive.
    bool holderLives() const
    {
        const auto stat = ProcTable::stat(holder);
        return stat && stat->state != 'Z';
    }

    MessageCatcher catcher;
    std::unique_ptr<ItemHost> host;
    // port, holder and record are filled in by heldStart. In the tests with an invented conflict
    // they keep these defaults, and holderLives says nothing useful there.
    int port = 0;
    pid_t holder = -1;
    ProjectRecord record;
};

TEST_F(PortConflictSheetTest, ShowsTheHolderAndCancelLeavesBothAlone)
{
    QQuickItem *sheet = sheetFor(heldStart());
    ASSERT_TRUE(sheet);
    // done is declared in QML and has no C++ member to point to, hence the signal's text form. The
    // spy has to be in place before the click, or the signal is missed.
    QSignalSpy done(sheet, SIGNAL(done()));

    EXPECT_EQ(textOf(sheet, "conflictTitle"), QStringLiteral("Port %1 is already in use").arg(port));
    EXPECT_EQ(textOf(sheet, "holderTitle"), "python3");
    EXPECT_EQ(textOf(sheet, "holderCommand"), QStringLiteral("python3 -m http.server %1 --bind 127.0.0.1").arg(port));
    EXPECT_EQ(textOf(sheet, "warningText"), "Stopping it ends this process. Anything unsaved in it is lost.");
    // The collapsed section must exist as a hidden item, since the result of the lookup is used
    // without a null check.
    EXPECT_FALSE(itemNamed(sheet, "detailsSection")->isVisible()) << "the details start collapsed";
    EXPECT_TRUE(itemNamed(sheet, "stopDefaultButton")->isVisible());
    EXPECT_EQ(itemNamed(sheet, "stopDefaultButton")->property("text").toString(), "Stop It and Start");

    clickCentre(host->window(), itemNamed(sheet, "cancelButton"));
    EXPECT_EQ(done.count(), 1);
    EXPECT_TRUE(holderLives());
    EXPECT_TRUE(PortScanner::holder(port));
    EXPECT_FALSE(store->run(record.id)) << "Cancel starts nothing";
}

TEST_F(PortConflictSheetTest, StopAndStartEndsTheHolderAndStartsTheImlet)
{
    QQuickItem *sheet = sheetFor(heldStart());
    ASSERT_TRUE(sheet);
    QSignalSpy done(sheet, SIGNAL(done()));
    clickCentre(host->window(), itemNamed(sheet, "stopDefaultButton"));
    EXPECT_EQ(done.count(), 1);
    // The sheet is done at once, but the stop and the start take time, so this part is polled. The
    // old server is checked afterwards, because the imlet can listen on the port only once it has
    // been given up.
    EXPECT_TRUE(waitUntil([&] { return isLiveOn(record.id, port); }));
    EXPECT_FALSE(holderLives());
}

TEST_F(PortConflictSheetTest, ATypedPortStartsTheImletThere)
{
    QQuickItem *sheet = sheetFor(heldStart());
    ASSERT_TRUE(sheet);
    QSignalSpy done(sheet, SIGNAL(done()));
    clickCentre(host->window(), itemNamed(sheet, "detailsToggle"));
    ASSERT_TRUE(waitUntil([&] { return itemNamed(sheet, "detailsSection")->isVisible(); }));

    QQuickItem *field = itemNamed(sheet, "portField");
    clickCentre(host->window(), field);
    // Cleared through the property because typing adds to what is there. The click before it gave
    // the field focus, which the typed keys need.
    field->setProperty("text", QString());
    type(host->window(), QString::number(port));
    EXPECT_EQ(textOf(sheet, "customMessage"), "That's the port in use.");
    EXPECT_FALSE(itemNamed(sheet, "startOnCustomPortButton")->isEnabled());
    QTest::keyClick(&host->window(), Qt::Key_Return);
    EXPECT_EQ(done.count(), 0) << "Return on a port that cannot be used does nothing";

    // The first server is still listening, so a port that is free now differs from the one in
    // conflict.
    const int chosen = freeLoopbackPort();
    field->setProperty("text", QString());
    type(host->window(), QString::number(chosen));
    EXPECT_EQ(textOf(sheet, "customMessage"),
              "Passed to site as PORT. Works when its start script or framework reads PORT.");
    EXPECT_TRUE(itemNamed(sheet, "startOnCustomPortButton")->isEnabled());
    QTest::keyClick(&host->window(), Qt::Key_Return);
    EXPECT_EQ(done.count(), 1);
    EXPECT_TRUE(waitUntil([&] { return isLiveOn(record.id, chosen); }));
    EXPECT_TRUE(holderLives());
}

TEST_F(PortConflictSheetTest, ShowInPortsClosesTheSheetForThePortsPage)
{
    storeWith({});
    QQuickItem *sheet = sheetFor(QmlValues::portConflict(viteConflict(bashImlet("site", kServeOnPort))), true);
    ASSERT_TRUE(sheet);
    QSignalSpy done(sheet, SIGNAL(done()));
    QSignalSpy pages(&CommandBus::shared(), &CommandBus::showPage);
    ASSERT_TRUE(itemNamed(sheet, "detailsSection")->isVisible()) << "asked to start expanded";
    clickCentre(host->window(), itemNamed(sheet, "showInPorts"));
    EXPECT_EQ(done.count(), 1);
    // An assertion that stops the test, because first() must not be called on an empty list.
    ASSERT_EQ(pages.count(), 1);
    EXPECT_EQ(pages.first().first().toString(), "ports");
}

TEST_F(PortConflictSheetTest, Screenshots)
{
    storeWith({});
    const QVariant conflict = QmlValues::portConflict(viteConflict(bashImlet("site", kServeOnPort)));
    // Starts as the vite conflict and then empties the optional parts: no starting program, no
    // second port and no connections. This shows the sheet with little to tell, beside the full
    // one.
    PortKeeper::Conflict database = viteConflict(bashImlet("site", kServeOnPort));
    database.details.name = database.holder.name = QStringLiteral("postgres");
    database.details.command = QStringLiteral("postgres -D /var/lib/postgresql/15/main");
    database.details.folder = QStringLiteral("/var/lib/postgresql/15/main");
    database.details.startedFrom.reset();
    database.details.processCount = 6;
    database.details.otherPorts.clear();
    database.details.connections = 0;
    database.port = 5432;

    // Each look gives three pictures, collapsed, expanded and database, so six files in all.
    for (const bool dark : {false, true}) {
        Theme::shared().setDark(dark);
        const QString look = dark ? "dark" : "light";
        for (const bool expanded : {false, true}) {
            QQuickItem *sheet = sheetFor(conflict, expanded);
            ASSERT_TRUE(sheet);
            // Drawing lays the sheet out, so its size can be read only after this. The window is
            // then cut to that size and the picture has no empty border.
            host->grab();
            host->window().resize(int(sheet->width()), int(sheet->height()));
            EXPECT_EQ(sheet->height(), sheet->implicitHeight());
            host->saveScreenshot(QStringLiteral("port-conflict-%1-%2.png").arg(expanded ? "expanded" : "collapsed", look));
            // The window is reused, so the old sheet is removed before the next one is added, or
            // both would be in the picture.
            delete sheet;
        }
        QQuickItem *sheet = sheetFor(QmlValues::portConflict(database));
        ASSERT_TRUE(sheet);
        host->grab();
        host->window().resize(int(sheet->width()), int(sheet->height()));
        host->saveScreenshot(QStringLiteral("port-conflict-database-%1.png").arg(look));
        delete sheet;
    }
}

}
