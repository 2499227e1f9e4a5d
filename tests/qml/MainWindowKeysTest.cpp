#include "AppKeyFilter.h"
#include "AppWindows.h"
#include "ContentViewState.h"
#include "Defaults.h"
#include "QmlEngineSetup.h"
#include "RegistryStore.h"
#include "SidebarSort.h"
#include "UuidText.h"
#include "support/ItemHost.h"
#include "support/ListenerSandbox.h"
#include "support/MessageCatcher.h"
#include "support/WaitFor.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

// The main window as the application shows it, with the application's key
// filter: the arrows, Enter and Ctrl+Backspace act on the sidebar's
// selection, and the sidebar shows where it went.
class MainWindowKeysTest : public ListenerSandbox
{
protected:
    void TearDown() override
    {
        filter.reset();
        AppWindows::shared().setUp(nullptr, nullptr);
        ListenerSandbox::TearDown();
        EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
    }

    void openWindow(const QList<ProjectRecord> &records)
    {
        Defaults::shared().setValue("didShowFirstRun", true);
        Defaults::shared().setValue(QString(SidebarSorts::defaultsKey), QStringLiteral("name"));
        storeWith(records);
        setUpQmlEngine(engine);
        AppWindows::shared().setUp(&engine, store.get());
        AppWindows::shared().show("main");
        window = AppWindows::shared().existing("main");
        ASSERT_TRUE(window && waitUntil([&] { return window->isExposed(); }));
        state = window->findChild<ContentViewState *>("contentState");
        ASSERT_TRUE(state);
        state->setPage(ImletPage::projects);
        filter = std::make_unique<AppKeyFilter>(nullptr, AppKeyFilter::Hooks{});
        filter->install();
        window->requestActivate();
    }

    QQuickItem *row(const ProjectRecord &record) const
    {
        for (QQuickItem *item : itemsNamed(window->contentItem(), "imletRow-" + uuidText(record.id))) {
            if (item->isVisible())
                return item;
        }
        return nullptr;
    }

    // The row of the selection, drawn as selected, and inside the list's
    // visible part.
    bool showsSelected(const ProjectRecord &record) const
    {
        QQuickItem *found = row(record);
        QQuickItem *list = itemsNamed(window->contentItem(), "sidebarRows").value(0);
        if (!found || !list || !found->property("isSelected").toBool())
            return false;
        const QRectF shown = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        const QRectF at = found->mapRectToScene(QRectF(0, 0, found->width(), found->height()));
        return shown.contains(at);
    }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(window, key, modifiers);
    }

    MessageCatcher catcher;
    QQmlEngine engine;
    QQuickWindow *window = nullptr;
    ContentViewState *state = nullptr;
    std::unique_ptr<AppKeyFilter> filter;
};

// Through a list longer than the window: the arrows stop at both ends, and
// the selected row scrolls into sight wherever it goes.
TEST_F(MainWindowKeysTest, TheArrowsMoveTheSelectionThroughTheSidebarAndStopAtTheEnds)
{
    QList<ProjectRecord> records;
    for (int i = 0; i < 40; ++i)
        records << bashImlet(QStringLiteral("imlet %1").arg(i, 2, 10, QLatin1Char('0')), "exec sleep 60\n");
    openWindow(records);
    ASSERT_TRUE(waitUntil([&] { return row(records.first()) != nullptr; }));

    // Nothing selected: Up takes the last imlet of the sidebar's order.
    store->setSelectedID(std::nullopt);
    press(Qt::Key_Up);
    ASSERT_TRUE(waitUntil([&] { return showsSelected(records.last()); }))
        << "the last row scrolled into sight";
    press(Qt::Key_Down);
    EXPECT_EQ(store->selectedID(), records.last().id) << "no wrap-around";
    press(Qt::Key_Up);
    EXPECT_TRUE(waitUntil([&] { return showsSelected(records.at(38)); }));

    state->show(uuidText(records.at(1).id));
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    EXPECT_TRUE(waitUntil([&] { return showsSelected(records.first()); }));
    EXPECT_EQ(state->page(), ImletPage::projects);

    // The gallery keeps its own arrows.
    state->setPage(ImletPage::gallery);
    press(Qt::Key_Down);
    EXPECT_EQ(store->selectedID(), records.first().id);
}

// Enter starts the selected imlet's real start script; Ctrl+Backspace asks
// about removing it, and the answer removes that one.
TEST_F(MainWindowKeysTest, EnterActsOnTheSelectionAndCtrlBackspaceAsksToRemoveIt)
{
    const ProjectRecord first = bashImlet("alpha", "exec sleep 60\n");
    const ProjectRecord second = bashImlet("beta", "exec sleep 60\n");
    openWindow({first, second});
    ASSERT_TRUE(waitUntil([&] { return row(second) != nullptr; }));
    state->show(uuidText(first.id));
    press(Qt::Key_Down);
    ASSERT_TRUE(waitUntil([&] { return showsSelected(second); }));

    press(Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return store->isRunning(second.id); }, 10s));
    EXPECT_FALSE(store->isRunning(first.id));

    press(Qt::Key_Backspace, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return state->presentation() == "removeConfirmation"; }));
    // While the question is up the arrows leave the selection alone.
    press(Qt::Key_Up);
    EXPECT_EQ(store->selectedID(), second.id);
    state->confirmRemove();
    EXPECT_TRUE(waitUntil([&] { return !store->record(second.id); }));
    EXPECT_TRUE(store->record(first.id));
}

} // namespace
