/*
 * Drives the Quick Open panel with real key and mouse events and checks its model, its labels and
 * the runs it starts or stops. openPanelOver builds a store from the given records, loads the
 * panel over it, gives the window the focus and opens the panel through the command bus. Tests
 * then type a line, choose a row and look at the store, whose command imlets run real scripts. The
 * window has to be active before the command is posted, since the panel closes when its window
 * loses focus.
 */
#include "CommandBus.h"
#include "ManagedRun.h"
#include "QuickOpenModel.h"
#include "RegistryStore.h"
#include "Theme.h"

#include "support/FreePort.h"
#include "support/ItemHost.h"
#include "support/ListenerSandbox.h"
#include "support/MessageCatcher.h"
#include "support/WaitFor.h"

#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Works on its own copy of the record. Tests with several imlets stamp them so that the order of
// the rows is settled: the latest comes first.
ProjectRecord stamped(ProjectRecord record, const QString &updated)
{
    record.updatedAt = updated;
    return record;
}

// Every link gets the same time stamp, so a test that depends on the order of links has to pass
// them through stamped.
ProjectRecord link(const QString &name)
{
    return ProjectRecord(QUuid::createUuid(), name, QString(), QStringLiteral("Other"), QString(),
                         LaunchAction{LaunchKind::url, QStringLiteral("https://example.com/") + name},
                         std::nullopt, std::nullopt, false, QStringLiteral("2025-03-01T09:00:00.000Z"),
                         QStringLiteral("2025-03-01T09:00:00.000Z"));
}

// The panel over a window of its own, as the main window hosts it, with a
// store of real command imlets written as Imlet writes them.
class QuickOpenPanelTest : public ListenerSandbox
{
protected:
    void SetUp() override
    {
        ListenerSandbox::SetUp();
        // Without animations the panel shows and hides at once, which lets tests check visibility
        // right after a key press. The setting is shared by the process, so TearDown turns it off
        // again.
        Theme::shared().setReduceMotion(true);
    }
    void TearDown() override
    {
        // The panel goes before the runs are ended, so it does not react to them. The store is
        // missing when a test is skipped before openPanelOver, hence the check; the scripts would
        // otherwise sleep on for up to a minute.
        host.reset();
        if (store)
            store->terminateAllRuns();
        Theme::shared().setDark(false);
        Theme::shared().setReduceMotion(false);
        EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
        ListenerSandbox::TearDown();
    }

    // An ASSERT that fails in here leaves only this function, not the test that called it. The
    // store has to be filled first because the panel receives it on creation.
    void openPanelOver(const QList<ProjectRecord> &records)
    {
        storeWith(records);
        host = std::make_unique<ItemHost>(QSize(800, 560));
        overlay = host->add(QStringLiteral("app/QuickOpenPanel.qml"),
                            {{"store", QVariant::fromValue(store.get())}, {"width", 800}, {"height", 560}});
        ASSERT_TRUE(overlay) << host->errors().join('\n').toStdString();
        model = overlay->property("model").value<QuickOpenModel *>();
        ASSERT_TRUE(model);
        host->window().requestActivate();
        // Activation is only a request to the window system, so the focus has to be waited for.
        ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == &host->window(); }));
        // The Quick Open command, as the menu item and its shortcut post it.
        CommandBus::shared().post(QStringLiteral("Imlet.quickOpen"));
        ASSERT_TRUE(model->isShown());
        ASSERT_TRUE(overlay->isVisible());
    }

    // The keys are sent to the window and not to the field, so text arrives only if the panel has
    // put the focus there. toLatin1 limits the text to Latin-1 characters.
    void type(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(&host->window(), c.toLatin1());
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(&host->window(), key, modifiers);
    }
    // A missing hint gives a text such as "<no quickOpenShowHint>", so that a failed comparison
    // says what was not found. An empty string means that the hint is there without a label.
    QString hint(const QString &name) const
    {
        const QList<QQuickItem *> hints = itemsNamed(overlay, name);
        if (hints.isEmpty())
            return QStringLiteral("<no %1>").arg(name);
        const QList<QQuickItem *> labels = itemsNamed(hints.first(), "hintLabel");
        return labels.isEmpty() ? QString() : labels.first()->property("text").toString();
    }
    QString fieldText() const { return itemsNamed(overlay, "quickOpenField").value(0)->property("text").toString(); }

    MessageCatcher catcher;
    std::unique_ptr<ItemHost> host;
    // Both point at objects that live with the host's panel and must not be used once the host is
    // reset.
    QQuickItem *overlay = nullptr;
    QuickOpenModel *model = nullptr;
};

TEST_F(QuickOpenPanelTest, EnterOnAResultStartsTheImlet)
{
    // The file proves that the script ran, and exec turns the shell into the sleeping process,
    // which keeps the imlet running for the check at the end.
    const ProjectRecord worker = bashImlet("worker", "echo started > started.txt\nexec sleep 60\n");
    openPanelOver({worker, link("docs")});
    EXPECT_TRUE(itemsNamed(overlay, "quickOpenField").value(0)->hasActiveFocus()) << "typing goes to the field at once";

    type("work");
    EXPECT_EQ(fieldText(), "work");
    // "work" matches "worker" but not "docs", so Return has a single row to act on.
    ASSERT_EQ(model->results().size(), 1);
    EXPECT_EQ(hint("quickOpenReturnHint"), "Start") << "a stopped command imlet is started";
    press(Qt::Key_Return);

    EXPECT_FALSE(model->isShown());
    EXPECT_FALSE(overlay->isVisible());
    // The panel closes at once, while the script starts in another process and its file appears
    // some time later.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(path("projects/worker/started.txt")); }))
        << store->errorMessage().toStdString();
    EXPECT_TRUE(store->isRunning(worker.id));
}

TEST_F(QuickOpenPanelTest, ArrowsKeepTheHighlightInTheListAndTypingResetsIt)
{
    openPanelOver({stamped(link("alpha"), "2025-03-03T09:00:00.000Z"), stamped(link("beta"), "2025-03-02T09:00:00.000Z"),
                   stamped(link("gamma"), "2025-03-01T09:00:00.000Z")});
    EXPECT_TRUE(itemsNamed(overlay, "quickOpenHeading").value(0)->isVisible());
    ASSERT_EQ(model->results().size(), 3);

    press(Qt::Key_Up);
    EXPECT_EQ(model->highlighted(), 0) << "Up on the first row";
    // Three presses over three rows go 0, 1, 2 and stay at 2: the highlight stops at the end and
    // does not wrap round to the top.
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    EXPECT_EQ(model->highlighted(), 2) << "Down on the last row";
    // An "a" occurs in all three names, so the list stays as long as it was and the return to 0
    // comes from the typing.
    type("a");
    EXPECT_EQ(model->highlighted(), 0) << "typing moves back to the first row";

    // The field already holds "a", so the line is now "azzz" and matches nothing.
    type("zzz");
    EXPECT_EQ(itemsNamed(overlay, "quickOpenEmpty").value(0)->property("text").toString(), "No matches");
    press(Qt::Key_Down);
    EXPECT_EQ(model->highlighted(), 0) << "Down with no results";
    press(Qt::Key_Return);
    EXPECT_TRUE(model->isShown()) << "Return with nothing listed leaves the panel open";

    press(Qt::Key_Escape);
    EXPECT_FALSE(model->isShown());

    // The panel was closed with "azzz" in the field, so an empty field here shows that the text
    // was cleared.
    CommandBus::shared().post(QStringLiteral("Imlet.quickOpen"));
    EXPECT_TRUE(model->isShown());
    EXPECT_EQ(fieldText(), "") << "the panel keeps nothing across showings";
    CommandBus::shared().post(QStringLiteral("Imlet.quickOpen"));
    EXPECT_FALSE(model->isShown()) << "the command shows and hides";
}

TEST_F(QuickOpenPanelTest, TextsFollowTheLine)
{
    const ProjectRecord running = bashImlet("webshop", "exec sleep 60\n");
    const ProjectRecord stopped = bashImlet("worker", "exec sleep 60\n");
    openPanelOver({stamped(running, "2025-03-03T09:00:00.000Z"), stamped(stopped, "2025-03-02T09:00:00.000Z"),
                   stamped(link("docs"), "2025-03-01T09:00:00.000Z")});
    // Started through the store, so the panel has one running and one stopped command imlet to
    // tell apart.
    store->open(running, true);
    ASSERT_TRUE(store->isRunning(running.id));

    // One case: the line to enter, the steps down from the first row, and the texts then expected.
    // An empty `empty` means that no such message shows, and an empty `stopAll` that the Stop All
    // entry does not.
    struct Row {
        const char *catches;
        QString line;
        int down;
        QString returnLabel;
        QString empty;
        QString stopAll;
        bool heading;
    };
    // The verb decides the label even when the list is empty: "logs docs" finds nothing because a
    // link has no output, yet Return still reads "Show Output". "start webshop" finds nothing as
    // that imlet already runs. With neither a verb nor a match the label falls back to "Open".
    const Row rows[] = {
        {"a running imlet is opened", "", 0, "Open", "", "", true},
        {"a single space hides the heading, keeps the rows", " ", 0, "Open", "", "", false},
        {"a stopped command imlet is started", "worker", 0, "Start", "", "", false},
        {"a link is opened", "docs", 0, "Open", "", "", false},
        {"the verb names the action", "restart", 0, "Restart", "", "", false},
        {"logs shows the output", "logs web", 0, "Show Output", "", "", false},
        {"a verb that finds nothing", "logs docs", 0, "Show Output", "Nothing to show", "", false},
        {"start finds nothing running", "start webshop", 0, "Start", "Nothing to start", "", false},
        {"nothing found", "zzz", 0, "Open", "No matches", "", false},
        {"stop all counts the runs", "stop all", 0, "Stop All", "", "Stop all 1 running imlets", false},
    };
    for (const Row &row : rows) {
        model->setQuery(row.line);
        for (int i = 0; i < row.down; ++i)
            model->moveHighlight(1);
        EXPECT_EQ(hint("quickOpenReturnHint"), row.returnLabel) << row.catches;
        EXPECT_EQ(model->emptyText(), row.empty) << row.catches;
        // The text is read only while the entry shows; otherwise an empty string stands for its
        // absence.
        EXPECT_EQ(model->showsStopAll() ? model->stopAllText() : QString(), row.stopAll) << row.catches;
        EXPECT_EQ(itemsNamed(overlay, "quickOpenHeading").value(0)->isVisible(), row.heading) << row.catches;
    }
    EXPECT_EQ(hint("quickOpenShowHint"), "Show");
    EXPECT_EQ(hint("quickOpenCloseHint"), "Close");

    // An empty line lists the imlets by time stamp, which puts webshop, the latest, in the first
    // row.
    model->setQuery("");
    const QVariantMap first = model->rows().value(0).toMap();
    EXPECT_EQ(first.value("name").toString(), "webshop");
    EXPECT_EQ(first.value("badge").toString(), "Live") << "a run without a known address";
    EXPECT_EQ(first.value("subtitle").toString(), "~/projects/webshop");
}

TEST_F(QuickOpenPanelTest, StopAllStopsEveryRunAndNothingWhenNoneRuns)
{
    const ProjectRecord one = bashImlet("one", "exec sleep 60\n");
    const ProjectRecord two = bashImlet("two", "exec sleep 60\n");
    openPanelOver({one, two});
    // Nothing has been started yet, so this covers the case of zero runs. The second round uses
    // the other wording, with capitals.
    type("stop all");
    EXPECT_EQ(model->stopAllText(), "Nothing is running");
    press(Qt::Key_Return);
    EXPECT_FALSE(model->isShown()) << "closes even with nothing to stop";

    store->open(one, true);
    store->open(two, true);
    ASSERT_TRUE(store->isRunning(one.id) && store->isRunning(two.id));
    CommandBus::shared().post(QStringLiteral("Imlet.quickOpen"));
    type("Stop Everything");
    EXPECT_EQ(model->stopAllText(), "Stop all 2 running imlets");
    // Key_Enter is the key on the number pad, Key_Return the main one; both have to work.
    press(Qt::Key_Enter);
    EXPECT_FALSE(model->isShown());
    // The runs end in their own processes, so the store's list empties only some time after the
    // key press.
    EXPECT_TRUE(waitUntil([&] { return store->activeLaunchIDs().isEmpty(); }));
}

TEST_F(QuickOpenPanelTest, CtrlEnterShowsThePageAndLogsThenItsOutput)
{
    const ProjectRecord web = bashImlet("webshop", "exec sleep 60\n");
    openPanelOver({web});
    store->open(web, true);
    ASSERT_TRUE(store->isRunning(web.id));
    // The spies are set up before the first key press, because a spy records only what is emitted
    // after its creation.
    QSignalSpy pages(&CommandBus::shared(), &CommandBus::showProject);
    QSignalSpy outputs(&CommandBus::shared(), &CommandBus::showOutput);

    // Plain Return would stop the imlet with this line, so the checks below show that Ctrl+Enter
    // leaves the verb out of it.
    type("stop web");
    press(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(pages.count(), 1);
    EXPECT_EQ(CommandBus::idObject(pages.at(0).at(0)), web.id);
    EXPECT_TRUE(store->isRunning(web.id)) << "Ctrl+Enter only shows the page";
    EXPECT_FALSE(store->isStopping(web.id));

    CommandBus::shared().post(QStringLiteral("Imlet.quickOpen"));
    type("logs");
    // The Shift key must not get in the way of the verb: the output is still shown.
    press(Qt::Key_Return, Qt::ShiftModifier);
    // The count includes the page shown by Ctrl+Enter above, so this is the second signal and not
    // two new ones.
    EXPECT_EQ(pages.count(), 2) << "the page at once";
    EXPECT_EQ(outputs.count(), 0) << "the output tab only once the page is there";
    // The request for the output is sent only once the event loop runs again, which waitUntil
    // allows.
    ASSERT_TRUE(waitUntil([&] { return outputs.count() == 1; }));
    EXPECT_EQ(CommandBus::idObject(outputs.at(0).at(0)), web.id);
    EXPECT_TRUE(store->isRunning(web.id));
}

TEST_F(QuickOpenPanelTest, ActsOnlyOnKeysOfItsWindowAndClosesWhenItLosesFocus)
{
    const ProjectRecord worker = bashImlet("worker", "exec sleep 60\n");
    QQuickWindow other;
    other.setObjectName("settings");
    other.resize(200, 200);
    // Shown before the panel's window is activated, so that it does not take the focus away
    // afterwards and close the panel.
    other.show();
    openPanelOver({worker});

    // Keys that reach another window of Imlet are that window's.
    QTest::keyClick(&other, Qt::Key_Down);
    // If the panel listened to the whole application, this would start worker, which is the
    // highlighted first row.
    QTest::keyClick(&other, Qt::Key_Return);
    QTest::keyClick(&other, Qt::Key_Escape);
    EXPECT_TRUE(model->isShown());
    EXPECT_FALSE(store->isRunning(worker.id)) << "Return in another window starts nothing";

    other.requestActivate();
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == &other; }));
    EXPECT_FALSE(model->isShown()) << "the panel goes with the focus";
    EXPECT_FALSE(QuickOpenModel::anyShown());
    EXPECT_FALSE(store->isRunning(worker.id));
}

TEST_F(QuickOpenPanelTest, AListThatShrinksUnderTheHighlightActsOnNothing)
{
    const ProjectRecord one = bashImlet("one", "exec sleep 60\n");
    const ProjectRecord two = bashImlet("two", "exec sleep 60\n");
    // The stamps put `one` in row 0 and `two` in row 1, so one step down highlights `two`.
    openPanelOver({stamped(one, "2025-03-02T09:00:00.000Z"), stamped(two, "2025-03-01T09:00:00.000Z")});
    store->open(one, true);
    store->open(two, true);
    type("stop");
    ASSERT_EQ(model->results().size(), 2);
    press(Qt::Key_Down);
    ASSERT_EQ(model->highlighted(), 1);

    // The highlighted imlet ends on its own while the panel is open.
    store->stop(two.id);
    // One row is left, with index 0, while the highlight still stands at 1. Return now would stop
    // the wrong imlet if the index were pulled back into the list.
    ASSERT_TRUE(waitUntil([&] { return model->results().size() == 1; }));
    press(Qt::Key_Return);
    EXPECT_TRUE(model->isShown()) << "the highlight points past the list";
    EXPECT_TRUE(store->isRunning(one.id)) << "Return never falls back on another row";

    // Down from 1 in a list of one row ends at 0, its last row, so the next Return acts on a row
    // the user has chosen again.
    press(Qt::Key_Down);
    EXPECT_EQ(model->highlighted(), 0) << "an arrow brings the highlight back";
    press(Qt::Key_Return);
    EXPECT_FALSE(model->isShown());
    EXPECT_TRUE(waitUntil([&] { return !store->isRunning(one.id); }));
}

TEST_F(QuickOpenPanelTest, ThePointerHighlightsAndChoosesRowsAndTheBackdropCloses)
{
    const ProjectRecord worker = bashImlet("worker", "exec sleep 60\n");
    openPanelOver({stamped(link("docs"), "2025-03-02T09:00:00.000Z"), stamped(worker, "2025-03-01T09:00:00.000Z")});
    // The rows need a rendered frame to get their places before the middle of one can be worked
    // out.
    host->grab();
    const QList<QQuickItem *> rows = itemsNamed(overlay, "quickOpenRow");
    ASSERT_EQ(rows.size(), 2);
    const QPoint second = rows.at(1)->mapToScene(QPointF(rows.at(1)->width() / 2, rows.at(1)->height() / 2)).toPoint();

    QTest::mouseMove(&host->window(), second);
    EXPECT_TRUE(waitUntil([&] { return model->highlighted() == 1; })) << "moving into a row highlights it";
    EXPECT_EQ(hint("quickOpenReturnHint"), "Start");
    // A click does what Return does on that row: the panel closes and worker, which was stopped,
    // starts.
    QTest::mouseClick(&host->window(), Qt::LeftButton, {}, second);
    EXPECT_FALSE(model->isShown());
    EXPECT_TRUE(waitUntil([&] { return store->isRunning(worker.id); })) << store->errorMessage().toStdString();

    CommandBus::shared().post(QStringLiteral("Imlet.quickOpen"));
    ASSERT_TRUE(model->isShown());
    host->grab();
    // A point near the lower left corner of the 800 by 560 window, outside the panel.
    QTest::mouseClick(&host->window(), Qt::LeftButton, {}, QPoint(20, 540));
    EXPECT_FALSE(model->isShown()) << "a click beside the panel closes it";
}

TEST_F(QuickOpenPanelTest, Screenshot)
{
    if (qEnvironmentVariableIsEmpty("IMLET_SCREENSHOT_DIR"))
        GTEST_SKIP() << "IMLET_SCREENSHOT_DIR is not set";
    // The script is given a port that is free on this machine, so a server already running does
    // not get in its way.
    const int port = freeLoopbackPort();
    const ProjectRecord web = bashImlet("webshop", kServeOnPort, port);
    const ProjectRecord api = bashImlet("api gateway", "exec sleep 60\n");
    openPanelOver({stamped(web, "2025-03-04T09:00:00.000Z"), stamped(api, "2025-03-03T09:00:00.000Z"),
                   stamped(bashImlet("worker", "exec sleep 60\n"), "2025-03-02T09:00:00.000Z"),
                   stamped(link("docs"), "2025-03-01T09:00:00.000Z")});
    store->open(web, true);
    store->open(api, true);
    // The run may not be there yet, so it is tested before its address is read. Waiting for the
    // address puts it in the picture.
    ASSERT_TRUE(waitUntil([&] { return store->run(web.id) && store->run(web.id)->detectedURL(); }));
    press(Qt::Key_Down);
    host->saveScreenshot("quick-open-light.png");
    // TearDown sets the theme back to light, so nothing needs restoring here.
    Theme::shared().setDark(true);
    type("stop all");
    host->saveScreenshot("quick-open-stop-all-dark.png");
}

} // namespace
