/*
 * Shows the leftovers sheet over a started store and checks its wording, its list and its answers.
 * The list is put into the store before the sheet is loaded, and the tests then find the sheet's
 * items by object name. An answer is judged by two things: the sheet's done signal and the notice
 * the store leaves.
 */
#include "RegistryStore.h"
#include "Theme.h"

#include "support/ItemHost.h"
#include "support/MessageCatcher.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A missing item gives its own name back, as in "<no leftoversTitle>", so a failed comparison says
// what was not found.
QString textOf(QQuickItem *root, const QString &name)
{
    QQuickItem *item = itemNamed(root, name);
    return item ? item->property("text").toString() : QStringLiteral("<no %1>").arg(name);
}

// The leftovers are the store's own, but their groups were never found at
// launch, so the store signals nothing when asked to stop them: only its
// notice tells that it was asked.
class LeftoversSheetTest : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        writeRegistry({});
        store = startedStore(registryPath());
        host = std::make_unique<ItemHost>(QSize(400, 320));
    }
    // The host goes before the store because the sheet in it holds a plain pointer to the store.
    // Messages are checked after both, so warnings from the tear-down count too.
    void TearDown() override
    {
        host.reset();
        store.reset();
        EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
        Sandbox::TearDown();
    }

    QQuickItem *sheetWith(const QList<RegistryStore::Leftover> &leftovers)
    {
        store->setLeftovers(leftovers);
        QQuickItem *sheet = host->add(QStringLiteral("app/LeftoversSheet.qml"),
                                      {{"store", QVariant::fromValue(store.get())}});
        EXPECT_TRUE(sheet) << host->errors().join('\n').toStdString();
        return sheet;
    }

    MessageCatcher catcher;
    std::unique_ptr<RegistryStore> store;
    std::unique_ptr<ItemHost> host;
};

// One leftover with two ports and one with none, to cover both forms of a row.
const QList<RegistryStore::Leftover> kTwo = {{"web", 910001, {3000, 5173}}, {"worker", 910002, {}}};

TEST_F(LeftoversSheetTest, ListsEachLeftoverWithItsPorts)
{
    QQuickItem *sheet = sheetWith(kTwo);
    ASSERT_TRUE(sheet);
    host->saveScreenshot("leftovers-sheet.png");

    EXPECT_EQ(textOf(sheet, "leftoversTitle"), "2 apps are still running from last time");
    EXPECT_EQ(textOf(sheet, "stopLeftoversButton"), "Stop Them");
    const QList<QQuickItem *> names = itemsNamed(sheet, "leftoverName");
    const QList<QQuickItem *> ports = itemsNamed(sheet, "leftoverPorts");
    // The sizes are asserted before the lists are indexed; a hidden ports item is still found and
    // counted.
    ASSERT_EQ(names.size(), 2);
    ASSERT_EQ(ports.size(), 2);
    EXPECT_EQ(names[0]->property("text").toString(), "web");
    // Each port gets a colon and a space parts them: 3000 and 5173 read ":3000 :5173".
    EXPECT_EQ(ports[0]->property("text").toString(), ":3000 :5173");
    EXPECT_TRUE(ports[0]->isVisible());
    EXPECT_EQ(names[1]->property("text").toString(), "worker");
    EXPECT_FALSE(ports[1]->isVisible()) << "a leftover without ports shows only its dot and name";
}

TEST_F(LeftoversSheetTest, OneLeftoverIsNamedInTheSingular)
{
    QQuickItem *sheet = sheetWith({kTwo[0]});
    ASSERT_TRUE(sheet);
    EXPECT_EQ(textOf(sheet, "leftoversTitle"), "An app is still running from last time");
    EXPECT_EQ(textOf(sheet, "stopLeftoversButton"), "Stop It");
}

// Each way of answering, by button or by key: whether the store is asked to
// stop the groups, and the sheet ends either way.
struct AnswerRow {
    // Printed with a failure to tell which row it came from.
    const char *what;
    const char *button; // clicked, or null to press `key`
    Qt::Key key;
    bool stops;
};

TEST_F(LeftoversSheetTest, EachAnswerEndsTheSheetAndOnlyStopAsksTheStore)
{
    const AnswerRow rows[] = {
        {"Stop Them", "stopLeftoversButton", Qt::Key_unknown, true},
        {"Return is the stop button", nullptr, Qt::Key_Return, true},
        {"Leave Running", "leaveRunningButton", Qt::Key_unknown, false},
        {"Escape is Leave Running", nullptr, Qt::Key_Escape, false},
    };
    for (const AnswerRow &row : rows) {
        // The store is shared by all rows. A notice left by a stopping row would fail the rows
        // that expect none.
        store->setNotice(QString());
        store->setLeftovers({});
        QQuickItem *sheet = sheetWith(kTwo);
        ASSERT_TRUE(sheet) << row.what;
        // `done` is looked up by its text because a signal declared in QML has no C++ member to
        // point to. The spy is in place before the answer is given.
        QSignalSpy done(sheet, SIGNAL(done()));
        if (row.button) {
            clickCentre(host->window(), itemNamed(sheet, row.button));
        } else {
            host->window().requestActivate();
            QTest::keyClick(&host->window(), row.key);
        }
        EXPECT_EQ(done.count(), 1) << row.what;
        // Both entries of kTwo are counted when stopping; Leave Running must leave the notice as
        // empty as it was set above.
        EXPECT_EQ(store->notice(), row.stops ? "Stopped 2 leftover apps" : "") << row.what;
        EXPECT_EQ(store->leftovers(), kTwo) << row.what << ": emptying the list is the presenter's";
        // Removes this sheet so that the next row's click or key meets only its own.
        delete sheet;
    }
}

}
