/*
 * Checks the invite popup at two levels. Alone in an ItemHost, it sits on a model whose centre
 * only notes the calls it gets, so a test sets a step, refreshes the model and reads the QML items
 * by object name. In the main window, one real sharing centre makes a connect link and a second
 * one takes it, and the prompt that follows has to bring the popup up by itself. Theme and
 * AppWindows are shared by the whole process, so the tear-downs put them back.
 */
#include "InvitePopupModel.h"
#include "Theme.h"

#include "support/ItemHost.h"
#include "support/ManualClock.h"
#include "support/MessageCatcher.h"
#include "support/Sandbox.h"
#include "support/WaitFor.h"

#include <QQuickItem>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Kind = SharingCenter::InviteStep::Kind;

// Stands in for the sharing centre: it answers with whatever `step` holds and appends the name of
// each action to `calls`, so a test can compare both which actions ran and in what order.
class RecordingCenter final : public InviteCenter
{
public:
    // A plain field that signals nothing: set it before popupFor(), or call model.refresh()
    // afterwards.
    SharingCenter::InviteStep step;
    QStringList calls;

    SharingCenter::InviteStep inviteStep(const ProfileInvite &) const override { return step; }
    void settlePrompt() override { calls << QStringLiteral("settlePrompt"); }
    void postpone(const ProfileInvite &) override { calls << QStringLiteral("postpone"); }
    void connect(const ProfileInvite &) override { calls << QStringLiteral("connect"); }
    void retry(const ProfileInvite &) override { calls << QStringLiteral("retry"); }
    void check(const QString &) override { calls << QStringLiteral("check"); }
    std::optional<ReceivedImlet> receivedImlet(const ProfileInvite &) const override { return std::nullopt; }
    void openReceived(const ReceivedImlet &) override { calls << QStringLiteral("openReceived"); }
};

class InvitePopupViewTest : public Sandbox
{
protected:
    // The theme outlives the test, and the loop over both themes ends on dark.
    void TearDown() override
    {
        Theme::shared().setDark(false);
        Sandbox::TearDown();
    }

    // Shows a card from this name, with an offer only if one is given, and gives the popup the
    // focus so that key presses sent to the window reach it. The model is filled before the QML is
    // loaded over it.
    QQuickItem *popupFor(const QString &name, const std::optional<QString> &offer)
    {
        ProfileInvite card(name, QStringLiteral("studio-pc"), std::nullopt, std::nullopt,
                           QStringLiteral("AQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQE="), std::nullopt);
        if (offer) {
            SharedImletInfo info;
            info.id = QUuid::fromString(QStringLiteral("{11111111-2222-4333-8444-555555555555}"));
            info.name = *offer;
            info.summary = QStringLiteral("The team's board of open questions");
            card.offer = info;
        }
        // Time comes from the manual clock, and the second function drops the work it is handed,
        // so nothing delayed through it runs during a test.
        model.setTimers(clock.timers(), [](std::chrono::milliseconds, std::function<void()>) {});
        model.show(center, card);
        QQuickItem *made = host.add(QStringLiteral("app/InvitePopup.qml"),
                                    {{"center", QVariant::fromValue<SharingCenter *>(nullptr)},
                                     {"model", QVariant::fromValue(&model)}});
        // A gtest ASSERT cannot be used in a function that returns a value, so a failed load is
        // noted here and callers assert the pointer.
        EXPECT_TRUE(made) << host.errors().join('\n').toStdString();
        if (made)
            made->forceActiveFocus();
        return made;
    }
    QString textOf(QQuickItem *root, const char *name)
    {
        QQuickItem *item = itemNamed(root, QString::fromLatin1(name));
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    }

    // Members are destroyed from the last to the first: the host with its QML goes before the
    // model it points at, and the catcher outlasts them all.
    MessageCatcher catcher;
    ManualClock clock;
    std::shared_ptr<RecordingCenter> center = std::make_shared<RecordingCenter>();
    InvitePopupModel model;
    ItemHost host{QSize(440, 240)};
};

TEST_F(InvitePopupViewTest, ShowsTheStepAndAnswersEscapeAndReturn)
{
    QQuickItem *popup = popupFor(QStringLiteral("Ann Lee"), QStringLiteral("Board"));
    ASSERT_TRUE(popup);
    EXPECT_EQ(textOf(popup, "inviteOfferName"), QStringLiteral("Board"));
    EXPECT_EQ(textOf(popup, "inviteName"), QStringLiteral("Ann Lee"));
    EXPECT_EQ(textOf(popup, "inviteButton-connect"), QStringLiteral("Connect"));
    EXPECT_EQ(textOf(popup, "inviteButton-notNow"), QStringLiteral("Not Now"));

    // The recording centre changes no state on postpone, so the popup is still there to take
    // Return after Escape.
    QTest::keyClick(&host.window(), Qt::Key_Escape);
    QTest::keyClick(&host.window(), Qt::Key_Return);
    EXPECT_EQ(center->calls, (QStringList{"postpone", "connect"}));

    // Two passes cover two themes and two steps: light with waiting, dark with unreachable. Dark
    // comes last because the Try Again button clicked below belongs to the unreachable step.
    for (const bool dark : {false, true}) {
        Theme::shared().setDark(dark);
        center->step = {dark ? Kind::unreachable : Kind::waiting};
        model.refresh();
        // The status uses the first name alone: "Ann Lee" becomes "Ann".
        EXPECT_EQ(textOf(popup, "inviteStatus"),
                  dark ? QStringLiteral("Can't reach Ann's computer") : QStringLiteral("Waiting for Ann to approve"));
        host.saveScreenshot(dark ? QStringLiteral("invite-popup-dark.png") : QStringLiteral("invite-popup-light.png"));
    }
    // Drops the earlier postpone and connect, so the click has to account for the whole list.
    center->calls.clear();
    clickCentre(host.window(), itemNamed(popup, QStringLiteral("inviteButton-tryAgain")));
    EXPECT_EQ(center->calls, QStringList{"retry"});
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

TEST_F(InvitePopupViewTest, APeersMarkupIsShownAsTypedAndFetchesNothing)
{
    // Listens on a free loopback port. Were the name drawn as rich text, loading its image would
    // show up here as a connection.
    QTcpServer watcher;
    ASSERT_TRUE(watcher.listen(QHostAddress::LocalHost));
    const QString name = QStringLiteral("<img src=\"http://127.0.0.1:%1/x\">").arg(watcher.serverPort());
    center->step = {Kind::connected};
    QQuickItem *popup = popupFor(name, std::nullopt);
    ASSERT_TRUE(popup);
    EXPECT_EQ(textOf(popup, "inviteName"), name);
    EXPECT_EQ(itemNamed(popup, QStringLiteral("inviteName"))->property("textFormat").toInt(), Qt::PlainText);
    // Drawing a frame and then running the event loop for 200 ms gives a wrongly started load the
    // time to arrive before the check.
    host.grab();
    QTest::qWait(200);
    EXPECT_FALSE(watcher.hasPendingConnections());
    host.saveScreenshot(QStringLiteral("invite-popup-markup.png"));
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

} // namespace

#include "AppWindows.h"
#include "ContentViewState.h"
#include "Defaults.h"
#include "IdentityKeyStorage.h"
#include "ProfileStore.h"
#include "QmlEngineSetup.h"
#include "RegistryStore.h"
#include "ServiceDiscovery.h"

#include "support/ReceivedFixture.h"
#include "support/StartedStore.h"

#include <QDir>
#include <QQmlEngine>
#include <QQuickWindow>

namespace {

// The popup as the main window shows it for a real invite opened as a
// connect link: it comes with the prompt, and Escape puts the invite off.
class InvitePopupInTheWindowTest : public Sandbox
{
protected:
    // Takes users down before what they use: AppWindows lets go of the engine and store, the store
    // lets go of the sharing centre, and only then are the owners reset. The inviter's centre goes
    // before the profile it was built on.
    void TearDown() override
    {
        AppWindows::shared().setUp(nullptr, nullptr);
        if (store)
            store->setSharing(nullptr);
        store.reset();
        mine.reset();
        inviterCenter.reset();
        inviterProfile.reset();
        Theme::shared().setDark(false);
        Sandbox::TearDown();
    }
    // Searches from the topmost ancestor, so items beside the content item are found too. Several
    // items may share a name; hidden ones are skipped, and null means none is visible.
    static QQuickItem *visibleItem(QQuickWindow *window, const QString &name)
    {
        QQuickItem *root = window->contentItem();
        while (root->parentItem())
            root = root->parentItem();
        for (QQuickItem *item : itemsNamed(root, name)) {
            if (item->isVisible())
                return item;
        }
        return nullptr;
    }

    std::unique_ptr<ProfileStore> inviterProfile;
    std::unique_ptr<SharingCenter> inviterCenter;
    std::unique_ptr<ReceivedFixture> mine;
    std::unique_ptr<RegistryStore> store;
    QQmlEngine engine;
};

TEST_F(InvitePopupInTheWindowTest, ComesWithThePromptAndEscapePutsItOff)
{
    MessageCatcher catcher("qml");
    QDir().mkpath(path(QStringLiteral("inviter")));
    Defaults::shared().setValue(QStringLiteral("profile.name"), QStringLiteral("Ann Lee"));
    inviterProfile = std::make_unique<ProfileStore>(
        Defaults::shared(), path(QStringLiteral("inviter/Profile")),
        std::make_shared<FileIdentityKeyStorage>(path(QStringLiteral("inviter/identity"))));
    SharingCenter::Setup setup;
    setup.port = 0;
    inviterCenter = std::make_unique<SharingCenter>(*inviterProfile, path(QStringLiteral("inviter")), std::move(setup));
    // The callback writes to this local by reference, so the test waits for it before going on to
    // make a link.
    bool started = false;
    inviterCenter->start([&] { started = true; });
    ASSERT_TRUE(waitUntil([&] { return started; }));
    const QString link = inviterCenter->connections()->makeInvite(std::nullopt, {}).link();

    mine = std::make_unique<ReceivedFixture>(path(QStringLiteral("Imlet")));
    SharingCenter &center = mine->center({});
    writeRegistry({});
    store = startedStore(registryPath());
    store->setSharing(&center);
    Defaults::shared().setValue("didShowFirstRun", true);
    setUpQmlEngine(engine);
    AppWindows::shared().setUp(&engine, store.get());
    AppWindows::shared().show("main");
    QQuickWindow *window = AppWindows::shared().existing("main");
    ASSERT_TRUE(window && waitUntil([&] { return window->isExposed(); }));

    // An empty result means that the link was accepted.
    ASSERT_FALSE(center.handleConnectLink(link).has_value());
    QQuickItem *popup = nullptr;
    // The lambda keeps the item it finds, so `popup` is set once the wait succeeds. On a timeout
    // the window's presentation and the QML messages are printed.
    ASSERT_TRUE(waitUntil([&] { return (popup = visibleItem(window, QStringLiteral("invitePopup"))) != nullptr; }))
        << window->findChild<ContentViewState *>("contentState")->presentation().toStdString() << " "
        << catcher.messages().join('\n').toStdString();
    QQuickItem *name = itemNamed(popup, QStringLiteral("inviteName"));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->property("text").toString(), center.prompt()->name);
    EXPECT_TRUE(visibleItem(window, QStringLiteral("inviteButton-connect")));
    if (const QByteArray dir = qgetenv("IMLET_SCREENSHOT_DIR"); !dir.isEmpty()) {
        QTest::qWait(300);
        window->grabWindow().save(QString::fromLocal8Bit(dir) + "/invite-popup-window.png");
    }

    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !center.hasPrompt(); }));
    // The prompt is gone but the invite still counts among the offers: Escape postpones it and
    // does not decline it.
    EXPECT_EQ(center.offers().size(), 1);
    auto *state = window->findChild<ContentViewState *>("contentState");
    ASSERT_TRUE(state);
    // The state and the item on screen need not change at the same moment, so the wait is for both
    // together.
    EXPECT_TRUE(waitUntil([&] { return state->presentation().isEmpty() && !visibleItem(window, "invitePopup"); }));
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

} // namespace
