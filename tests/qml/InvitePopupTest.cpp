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

class RecordingCenter final : public InviteCenter
{
public:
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
    void TearDown() override
    {
        Theme::shared().setDark(false);
        Sandbox::TearDown();
    }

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
        model.setTimers(clock.timers(), [](std::chrono::milliseconds, std::function<void()>) {});
        model.show(center, card);
        QQuickItem *made = host.add(QStringLiteral("app/InvitePopup.qml"),
                                    {{"center", QVariant::fromValue<SharingCenter *>(nullptr)},
                                     {"model", QVariant::fromValue(&model)}});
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

    QTest::keyClick(&host.window(), Qt::Key_Escape);
    QTest::keyClick(&host.window(), Qt::Key_Return);
    EXPECT_EQ(center->calls, (QStringList{"postpone", "connect"}));

    for (const bool dark : {false, true}) {
        Theme::shared().setDark(dark);
        center->step = {dark ? Kind::unreachable : Kind::waiting};
        model.refresh();
        EXPECT_EQ(textOf(popup, "inviteStatus"),
                  dark ? QStringLiteral("Can't reach Ann's computer") : QStringLiteral("Waiting for Ann to approve"));
        host.saveScreenshot(dark ? QStringLiteral("invite-popup-dark.png") : QStringLiteral("invite-popup-light.png"));
    }
    center->calls.clear();
    clickCentre(host.window(), itemNamed(popup, QStringLiteral("inviteButton-tryAgain")));
    EXPECT_EQ(center->calls, QStringList{"retry"});
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

TEST_F(InvitePopupViewTest, APeersMarkupIsShownAsTypedAndFetchesNothing)
{
    QTcpServer watcher;
    ASSERT_TRUE(watcher.listen(QHostAddress::LocalHost));
    const QString name = QStringLiteral("<img src=\"http://127.0.0.1:%1/x\">").arg(watcher.serverPort());
    center->step = {Kind::connected};
    QQuickItem *popup = popupFor(name, std::nullopt);
    ASSERT_TRUE(popup);
    EXPECT_EQ(textOf(popup, "inviteName"), name);
    EXPECT_EQ(itemNamed(popup, QStringLiteral("inviteName"))->property("textFormat").toInt(), Qt::PlainText);
    host.grab();
    QTest::qWait(200);
    EXPECT_FALSE(watcher.hasPendingConnections());
    host.saveScreenshot(QStringLiteral("invite-popup-markup.png"));
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

} // namespace
