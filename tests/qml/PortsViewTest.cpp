/*
 * Runs the ports page against two live listeners, one started through the store and one server
 * started outside it, and checks the rows, their buttons and the quit dialog. page() swaps the
 * model's scan for one limited to those two ports, refreshes, and returns once both rows are
 * visible. The tests then look rows up by port and click inside them. Results that depend on a
 * process or a new scan are polled, not read at once.
 */
#include "PortsModel.h"
#include "ProcTable.h"
#include "RegistryStore.h"
#include "Theme.h"
#include "UuidText.h"

#include "support/FreePort.h"
#include "support/ItemHost.h"
#include "support/ListenerSandbox.h"
#include "support/MessageCatcher.h"
#include "support/RecordingClipboard.h"
#include "support/WaitFor.h"

#include <QQuickItem>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Layouts place items when the window is drawn, so it is drawn before the centre is worked out. A
// null item, as buttonIn returns for a hidden button, fails the test here instead of crashing.
void click(QQuickWindow &window, QQuickItem *item)
{
    ASSERT_TRUE(item);
    window.grabWindow();
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
}

// Takes the first match. Cell names repeat in each row, so the caller passes the row itself as
// root to read the right one.
QString textOf(QQuickItem *root, const QString &name)
{
    const QList<QQuickItem *> found = itemsNamed(root, name);
    return found.isEmpty() ? QStringLiteral("<no %1>").arg(name) : found.first()->property("text").toString();
}

// The visible rows of the page, by the port cell's text.
QMap<QString, QQuickItem *> rowsOf(QQuickItem *view)
{
    // The key is the cell's text, such as ":5173". Two rows with the same text would replace one
    // another and count as one.
    QMap<QString, QQuickItem *> rows;
    for (QQuickItem *row : itemsNamed(view, QStringLiteral("portRow"))) {
        if (row->isVisible())
            rows.insert(textOf(row, QStringLiteral("portCell")), row);
    }
    return rows;
}

// A row can contain a button and keep it hidden, so null means that no visible button has this
// name. The tests use that to check which actions a row offers.
QQuickItem *buttonIn(QQuickItem *row, const QString &name)
{
    for (QQuickItem *button : itemsNamed(row, name)) {
        if (button->isVisible())
            return button;
    }
    return nullptr;
}

// The page over a real imlet run and a real server Imlet did not start.
// Its scan sees only their ports, so the page does not depend on what else
// listens on the machine that runs the test.
class PortsViewTest : public ListenerSandbox
{
protected:
    void SetUp() override
    {
        ListenerSandbox::SetUp();
        Theme::shared().setReduceMotion(true);
        host = std::make_unique<ItemHost>(QSize(900, 420));

        foreignPort = freeLoopbackPort();
        foreign = listen(foreignPort, QStringLiteral("work/notes"));
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on both
        // listeners.
        ASSERT_GT(foreign, 1);
        imletPort = freeLoopbackPort();
        record = bashImlet(QStringLiteral("site"), kServeOnPort, imletPort);
        RegistryStore &s = storeWith({record});
        s.open(record, true);
        ASSERT_TRUE(waitUntil([&] { return isLiveOn(record.id, imletPort); }));
    }
    void TearDown() override
    {
        // The page goes before the base class tears down, as it was given the store's raw pointer.
        host.reset();
        Theme::shared().setDark(false);
        Theme::shared().setReduceMotion(false);
        EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
        ListenerSandbox::TearDown();
    }

    QQuickItem *page()
    {
        QQuickItem *view = host->add(QStringLiteral("app/PortsView.qml"), {{"store", QVariant::fromValue(store.get())}});
        EXPECT_TRUE(view) << host->errors().join('\n').toStdString();
        if (!view)
            return nullptr;
        // Gives the page the window's full size, 900 by 420, since it is added without a size of
        // its own.
        view->setSize(host->window().size());
        auto *model = view->findChild<PortsModel *>(QStringLiteral("portsModel"));
        EXPECT_TRUE(model);
        if (!model)
            return nullptr;
        // Captured by value below, because the model keeps the scan after this function has
        // returned. With ports 40001 and 40002 in the set, a database listening on 5432 is dropped
        // from the result.
        const QSet<int> ours{foreignPort, imletPort};
        model->setScan([ours] {
            QList<PortsModel::Scanned> found;
            for (const PortsModel::Scanned &each : PortsModel::scanListeners()) {
                if (ours.contains(each.listener.port))
                    found << each;
            }
            return found;
        });
        // Must follow setScan, so that the rows come from the limited scan. The wait then asks for
        // exactly two rows, which also means that unrelated ones have gone.
        model->refresh();
        EXPECT_TRUE(waitUntil([&] { return rowsOf(view).size() == 2; }));
        return view;
    }

    MessageCatcher catcher;
    std::unique_ptr<ItemHost> host;
    int foreignPort = 0;
    pid_t foreign = -1;
    int imletPort = 0;
    ProjectRecord record;
};

TEST_F(PortsViewTest, ShowsEachListenerInItsSectionWithItsActions)
{
    QQuickItem *view = page();
    ASSERT_TRUE(view);
    const auto rows = rowsOf(view);
    QQuickItem *imletRow = rows.value(QStringLiteral(":%1").arg(imletPort));
    QQuickItem *foreignRow = rows.value(QStringLiteral(":%1").arg(foreignPort));
    ASSERT_TRUE(imletRow && foreignRow);

    // The row must sit inside the right table; being somewhere on the page is not enough.
    EXPECT_TRUE(itemsNamed(itemsNamed(view, "imletTable").first(), "portRow").contains(imletRow));
    EXPECT_TRUE(itemsNamed(itemsNamed(view, "otherTable").first(), "portRow").contains(foreignRow));
    EXPECT_EQ(textOf(itemsNamed(view, "imletSectionHeader").first(), "sectionCount"), "1");
    EXPECT_EQ(textOf(foreignRow, "processCell"), QStringLiteral("python3 · %1").arg(foreign));
    // The server was started in work/notes, and the page writes the home folder as a tilde.
    EXPECT_EQ(textOf(foreignRow, "folderCell"), "~/work/notes");

    EXPECT_TRUE(buttonIn(imletRow, "stopButton"));
    EXPECT_FALSE(buttonIn(imletRow, "quitButton"));
    EXPECT_FALSE(buttonIn(imletRow, "addButton"));
    EXPECT_TRUE(buttonIn(foreignRow, "quitButton"));
    EXPECT_TRUE(buttonIn(foreignRow, "addButton"));
    EXPECT_FALSE(buttonIn(foreignRow, "stopButton"));

    QSignalSpy shown(view, SIGNAL(showImlet(QString)));
    click(host->window(), buttonIn(imletRow, "showImletButton"));
    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(shown.first().first().toString(), uuidText(record.id));

    RecordingClipboard clipboard;
    click(host->window(), buttonIn(foreignRow, "copyButton"));
    // Comparing the whole list also proves that the click copied exactly once.
    EXPECT_EQ(clipboard.copied, QStringList{QStringLiteral("http://localhost:%1").arg(foreignPort)});
}

TEST_F(PortsViewTest, QuitAsksFirstAndThenEndsTheProcess)
{
    QQuickItem *view = page();
    ASSERT_TRUE(view);
    // The dialog is drawn in the window's overlay, beside the page.
    QQuickItem *root = host->window().contentItem();
    // This pointer is used again after Cancel, so the row has to survive the first round of the
    // dialog.
    QQuickItem *foreignRow = rowsOf(view).value(QStringLiteral(":%1").arg(foreignPort));
    ASSERT_TRUE(foreignRow);

    click(host->window(), buttonIn(foreignRow, "quitButton"));
    // The dialog is still a child object of the page, so it is found from view, while its buttons
    // are looked up from the window's content item.
    auto *dialog = view->findChild<QObject *>(QStringLiteral("quitConfirmation"));
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitUntil([&] { return dialog->property("opened").toBool(); }));
    EXPECT_EQ(dialog->property("title").toString(), QStringLiteral("Quit python3 on port %1?").arg(foreignPort));
    host->saveScreenshot(QStringLiteral("ports-quit-light.png"));

    click(host->window(), buttonIn(root, "cancelQuit"));
    ASSERT_TRUE(waitUntil([&] { return !dialog->property("visible").toBool(); }));
    // Cancel has to clear the target in the model as well as close the dialog.
    EXPECT_FALSE(view->findChild<PortsModel *>()->hasQuitTarget());
    const auto stat = ProcTable::stat(foreign);
    ASSERT_TRUE(stat && stat->state != 'Z') << "Cancel quits nothing";

    click(host->window(), buttonIn(foreignRow, "quitButton"));
    ASSERT_TRUE(waitUntil([&] { return dialog->property("opened").toBool(); }));
    click(host->window(), buttonIn(root, "confirmQuit"));
    // Ended means either that the entry is gone or that it is in state Z, waiting to be collected
    // by its parent.
    EXPECT_TRUE(waitUntil([&] {
        const auto s = ProcTable::stat(foreign);
        return !s || s->state == 'Z';
    }));
    EXPECT_TRUE(waitUntil([&] { return rowsOf(view).size() == 1; })) << "the rescan after the quit drops its row";
    EXPECT_FALSE(dialog->property("visible").toBool());
}

TEST_F(PortsViewTest, Screenshots)
{
    for (const bool dark : {false, true}) {
        Theme::shared().setDark(dark);
        QQuickItem *view = page();
        ASSERT_TRUE(view);
        host->saveScreenshot(QStringLiteral("ports-%1.png").arg(dark ? "dark" : "light"));
        // Both looks share one window, so the first page is removed before the second is added.
        delete view;
    }
}

}
