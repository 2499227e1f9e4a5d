#include "ManagedRun.h"
#include "RegistryStore.h"
#include "UuidText.h"

#include "support/FakeApps.h"
#include "support/ItemHost.h"
#include "support/MessageCatcher.h"
#include "support/RecordingClipboard.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"
#include "support/WaitFor.h"

#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A failed imlet made with an AI tool that is not installed: each hand-off
// the control asks for ends with the failure on the clipboard and a notice
// saying so, which is how the test sees the store was asked.
class SendErrorButtonTest : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        record = commandImlet("shop", "echo 'Error: no database'\nexit 3\n");
        record.source = "Claude Code";
        writeRegistry({record});
        store = startedStore(registryPath());
        store->open(record, false);
        ManagedRun *run = store->run(record.id);
        ASSERT_TRUE(run);
        ASSERT_TRUE(waitUntil([&] { return !run->isRunning() && run->exitStatus().has_value(); }));
        apps = std::make_unique<FakeApps>(path("apps"));
        host = std::make_unique<ItemHost>(QSize(320, 200));
    }
    void TearDown() override
    {
        host.reset();
        apps.reset();
        if (store)
            store->terminateAllRuns();
        store.reset();
        EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
        Sandbox::TearDown();
    }

    QQuickItem *control(bool canResume, bool boxed)
    {
        QQuickItem *item = host->add(QStringLiteral("app/SendErrorButton.qml"),
                                     {{"store", QVariant::fromValue(store.get())},
                                      {"imletID", uuidText(record.id)},
                                      {"title", "Fix with AI"},
                                      {"canResume", canResume},
                                      {"boxed", boxed}},
                                     QPointF(20, 20));
        EXPECT_TRUE(item) << host->errors().join('\n').toStdString();
        return item;
    }

    QQuickItem *menuItem(const QString &name) { return itemNamed(host->window().contentItem(), name); }

    MessageCatcher catcher;
    RecordingClipboard clipboard;
    ProjectRecord record;
    std::unique_ptr<RegistryStore> store;
    std::unique_ptr<FakeApps> apps;
    std::unique_ptr<ItemHost> host;
};

const char *const kHandedOff = "Claude Code isn't installed. It's on your clipboard";

// Without a session to resume, both looks are one click that starts a new
// session, and no menu comes up.
TEST_F(SendErrorButtonTest, WithoutASessionEveryLookHandsOffAtOnce)
{
    for (const bool boxed : {true, false}) {
        store->setNotice(QString());
        clipboard.copied.clear();
        QQuickItem *item = control(false, boxed);
        ASSERT_TRUE(item);
        host->saveScreenshot(boxed ? "send-error-boxed.png" : "send-error-plain.png");
        ASSERT_TRUE(itemNamed(item, "sendErrorFramed"));
        EXPECT_EQ(itemNamed(item, "sendErrorFramed")->isVisible(), boxed);
        clickCentre(host->window(), item);
        EXPECT_EQ(store->notice(), kHandedOff) << "boxed " << boxed;
        EXPECT_EQ(clipboard.copied.size(), 1) << "boxed " << boxed;
        QQuickItem *resume = menuItem("resumeLastSession");
        EXPECT_FALSE(resume && resume->isVisible()) << "no menu comes up";
        delete item;
    }
}

// With a session the click only opens the menu; each of its items hands off once.
TEST_F(SendErrorButtonTest, WithASessionTheMenuChoosesAndHandsOffOnce)
{
    for (const char *choice : {"resumeLastSession", "startNewSession"}) {
        store->setNotice(QString());
        clipboard.copied.clear();
        QQuickItem *item = control(true, false);
        ASSERT_TRUE(item);
        clickCentre(host->window(), item);
        EXPECT_TRUE(store->notice().isEmpty()) << "the click alone hands nothing off";
        ASSERT_TRUE(waitUntil([&] { return menuItem(choice) && menuItem(choice)->isVisible(); })) << choice;
        clickCentre(host->window(), menuItem(choice));
        EXPECT_EQ(store->notice(), kHandedOff) << choice;
        EXPECT_EQ(clipboard.copied.size(), 1) << choice;
        delete item;
    }
}

}
