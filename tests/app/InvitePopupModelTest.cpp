/*
 * Checks the invite popup's model twice: against a recording center, where the test dictates the
 * invite's step, and against a real center with a store and a window. In the first half the
 * model's timers and delayed calls come from a manual clock, so time moves when a test advances
 * it, and the popup's effects are read from the ordered list of calls. In the second half a link
 * made by another profile goes through the center's prompt to the window, and the popup's answers
 * are judged by what is left of the prompt and the offers.
 */
#include "InvitePopupModel.h"

#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Kind = SharingCenter::InviteStep::Kind;
using Step = SharingCenter::InviteStep;

// Answers the step it is told to and writes down every call the popup
// makes, in order.
class RecordingCenter final : public InviteCenter
{
public:
    // Returned for whichever invite is asked about. Setting it does not tell the model, so a
    // change after show() goes through moveTo(), which also refreshes.
    Step step;
    std::optional<ReceivedImlet> received;
    QStringList calls;

    Step inviteStep(const ProfileInvite &) const override { return step; }
    void settlePrompt() override { calls << QStringLiteral("settlePrompt"); }
    void postpone(const ProfileInvite &invite) override { calls << QStringLiteral("postpone ") + invite.name; }
    void connect(const ProfileInvite &invite) override { calls << QStringLiteral("connect ") + invite.name; }
    void retry(const ProfileInvite &invite) override { calls << QStringLiteral("retry ") + invite.name; }
    void check(const QString &person) override { calls << QStringLiteral("check ") + person; }
    std::optional<ReceivedImlet> receivedImlet(const ProfileInvite &) const override
    {
        return received;
    }
    void openReceived(const ReceivedImlet &item) override
    {
        calls << QStringLiteral("openReceived ") + item.info.name;
    }
};

ProfileInvite invite(const QString &name, const std::optional<QString> &offer = std::nullopt)
{
    ProfileInvite card(name, QStringLiteral("studio-pc"), std::nullopt, std::nullopt,
                       QStringLiteral("AQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQE="), std::nullopt);
    if (offer) {
        SharedImletInfo info;
        info.id = QUuid::fromString(QStringLiteral("{11111111-2222-4333-8444-555555555555}"));
        info.name = *offer;
        card.offer = info;
    }
    return card;
}

class InvitePopupModelTest : public ::testing::Test
{
protected:
    // Starts the fixture's model on a card. The step and the timers are set before model.show(),
    // so that the first reading already gives the wanted step and runs on the manual clock.
    void show(const ProfileInvite &card, Step step)
    {
        center->step = step;
        model.setTimers(clock.timers(), [this](std::chrono::milliseconds delay, std::function<void()> then) {
            auto timer = clock.timers()();
            timer->setCallback(std::move(then));
            timer->start(delay, false);
            // The timer is owned by a local pointer, so without this move it would be destroyed as
            // the lambda returns, before its delay is over.
            later.push_back(std::move(timer));
        });
        model.show(center, card);
    }
    void moveTo(Step step)
    {
        center->step = step;
        model.refresh();
    }
    // Puts titles, order and keys into one comparable list, for example "Close [Esc]", "Open Board
    // [Return]". A button with both roles would get both marks, Esc first.
    QStringList buttonTitles() const
    {
        QStringList titles;
        for (const InvitePopupModel::Button &button : model.buttonList()) {
            QString title = button.title;
            if (button.isCancel)
                title += QStringLiteral(" [Esc]");
            if (button.isDefault)
                title += QStringLiteral(" [Return]");
            titles << title;
        }
        return titles;
    }

    // Members are destroyed from the last to the first: the model goes, then the center and the
    // pending timers, and the clock that made those timers goes last.
    ManualClock clock;
    std::vector<std::unique_ptr<WatchTimer>> later;
    std::shared_ptr<RecordingCenter> center = std::make_shared<RecordingCenter>();
    InvitePopupModel model;
};

struct StepCase {
    const char *name;
    Step step;
    QString status;
    bool live;
    QStringList buttons;
};

TEST_F(InvitePopupModelTest, EveryStepShowsItsStatusAndButtons)
{
    const std::vector<StepCase> cases{
        {"stoppedMayNotStart", {Kind::stopped, false}, "Approved \u00B7 Not running", true, {"Close [Esc]"}},
        {"stoppedMayStart",
         {Kind::stopped, true},
         "Approved \u00B7 Not running",
         true,
         {"Close [Esc]", "Start and Open [Return]"}},
        {"invited", {Kind::invited}, "", false, {"Not Now [Esc]", "Connect [Return]"}},
        {"connecting", {Kind::connecting}, "Connecting\u2026", false, {"Close [Esc]"}},
        {"waitingForTheFirstNameOnly", {Kind::waiting}, "Waiting for Ann to approve", false, {"Close [Esc]"}},
        {"ready", {Kind::ready}, "Ready to open", true, {"Close [Esc]", "Open Board [Return]"}},
        {"connected", {Kind::connected}, "You're connected", true, {"Done [Return]"}},
        {"unreachable", {Kind::unreachable}, "Can't reach Ann's computer", false, {"Close [Esc]", "Try Again [Return]"}},
        {"gone", {Kind::gone}, "This invite doesn't work anymore", false, {"Close [Esc]"}},
    };
    // The two spaces in the name tell two uses apart: the status lines shorten it to "Ann", while
    // the help of the Connect button repeats it whole with both spaces.
    show(invite(QStringLiteral("Ann  Lee"), QStringLiteral("Board")), {Kind::invited});
    for (const StepCase &row : cases) {
        moveTo(row.step);
        EXPECT_EQ(model.statusText(), row.status) << row.name;
        EXPECT_EQ(model.statusLive(), row.live) << row.name;
        EXPECT_EQ(model.statusSymbol(), row.live ? QStringLiteral("checkmark") : QString()) << row.name;
        EXPECT_EQ(model.statusBusy(), row.step.kind == Kind::connecting) << row.name;
        EXPECT_EQ(buttonTitles(), row.buttons) << row.name;
    }
    moveTo({Kind::invited});
    EXPECT_EQ(model.buttonList().at(1).help, QStringLiteral("Adds Ann  Lee to your network"));
    moveTo({Kind::unreachable});
    EXPECT_EQ(model.statusHelp(),
              QStringLiteral("It may be asleep, on another network, or Imlet is closed there. Imlet keeps trying."));
}

TEST(InvitePopupTextTest, FirstNamesAndTheOpenButtonCutAtWholeCharacters)
{
    EXPECT_EQ(InvitePopupModel::firstName(QStringLiteral("Ann Lee")), QStringLiteral("Ann"));
    EXPECT_EQ(InvitePopupModel::firstName(QStringLiteral("  Ann   Lee ")), QStringLiteral("Ann"));
    EXPECT_EQ(InvitePopupModel::firstName(QStringLiteral("Prince")), QStringLiteral("Prince"));
    // A name without a word in it has no first name and comes back unchanged, not empty.
    EXPECT_EQ(InvitePopupModel::firstName(QStringLiteral("   ")), QStringLiteral("   "));

    const QString thirty = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234");
    // The name is cut to 24 characters: of 26 letters and 4 digits, A to X remain. The word Open
    // and its space are not counted.
    EXPECT_EQ(InvitePopupModel::openTitle(thirty), QStringLiteral("Open ABCDEFGHIJKLMNOPQRSTUVWX"));
    EXPECT_EQ(InvitePopupModel::openTitle(QStringLiteral("Board")), QStringLiteral("Open Board"));
    // 23 letters, then a flag (two code points, four UTF-16 units) and an
    // accented letter made of two code points: the cut keeps the flag whole
    // and leaves the letter out whole.
    const QString flag = QStringLiteral("\U0001F1EB\U0001F1F7");
    const QString accented = QStringLiteral("e\u0301");
    const QString mixed = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVW") + flag + accented + QStringLiteral("xyz");
    // Counted in UTF-16 units, the 24th would be half of the flag's first code point. Counted in
    // whole characters, the flag itself is the 24th, and the accented letter, the 25th, falls away
    // with the rest.
    EXPECT_EQ(InvitePopupModel::openTitle(mixed), QStringLiteral("Open ABCDEFGHIJKLMNOPQRSTUVW") + flag);
}

TEST_F(InvitePopupModelTest, TheTickChecksTheInviterOnlyWhileWaiting)
{
    const ProfileInvite card = invite(QStringLiteral("Ann Lee"));
    show(card, {Kind::waiting});
    const QString check = QStringLiteral("check ") + card.peerID();
    ASSERT_FALSE(card.peerID().isEmpty());

    // Waiting comes back after two other steps, so the tick has to pause and resume. Each step
    // lasts 4000 ms: nothing new at 3999, and at 4000 one check if the step is waiting, which
    // makes three in five rounds.
    const std::vector<Step> steps{{Kind::waiting}, {Kind::connecting}, {Kind::waiting}, {Kind::invited}, {Kind::waiting}};
    QStringList expected;
    for (const Step &step : steps) {
        moveTo(step);
        clock.advance(std::chrono::milliseconds(3999));
        EXPECT_TRUE(center->calls == expected) << center->calls.join(", ").toStdString();
        clock.advance(std::chrono::milliseconds(1));
        if (step.kind == Kind::waiting)
            expected << check;
        EXPECT_EQ(center->calls, expected);
    }
    EXPECT_EQ(center->calls, (QStringList{check, check, check}));
}

TEST_F(InvitePopupModelTest, EscapeAndReturnPressTheStepsButtons)
{
    show(invite(QStringLiteral("Ann Lee")), {Kind::invited});
    // cancel() and accept() press whichever shown button carries the Esc or Return role, here Not
    // Now and Connect. The recording center does not change its step on a call, so both can be
    // tried on the same popup.
    model.cancel();
    EXPECT_EQ(center->calls, QStringList{"postpone Ann Lee"});
    model.accept();
    EXPECT_EQ(center->calls, (QStringList{"postpone Ann Lee", "connect Ann Lee"}));

    center->calls.clear();
    moveTo({Kind::waiting});
    model.accept(); // nothing is the default while waiting
    model.press(QStringLiteral("connect")); // not shown now
    EXPECT_TRUE(center->calls.isEmpty());
    model.cancel();
    EXPECT_EQ(center->calls, QStringList{"settlePrompt"});

    center->calls.clear();
    moveTo({Kind::unreachable});
    model.accept();
    moveTo({Kind::connected});
    model.cancel(); // "Done" is no cancel button
    model.accept();
    EXPECT_EQ(center->calls, (QStringList{"retry Ann Lee", "settlePrompt"}));
}

TEST_F(InvitePopupModelTest, OpeningTheOfferSettlesFirstAndOpensALittleLater)
{
    ReceivedImlet board;
    board.info.name = QStringLiteral("Board");
    center->received = board;
    show(invite(QStringLiteral("Ann"), QStringLiteral("Board")), {Kind::ready});
    model.accept();
    EXPECT_EQ(center->calls, QStringList{"settlePrompt"});
    // The prompt is settled at once, and the open waits 300 ms: at 299 the list is unchanged, one
    // millisecond later the item opens.
    clock.advance(std::chrono::milliseconds(299));
    EXPECT_EQ(center->calls, QStringList{"settlePrompt"});
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(center->calls, (QStringList{"settlePrompt", "openReceived Board"}));

    // "Start and Open" of an offer not received yet: the popup closes and
    // nothing opens.
    center->calls.clear();
    center->received.reset();
    moveTo({Kind::stopped, true});
    model.press(QStringLiteral("startAndOpen"));
    clock.advance(std::chrono::seconds(5));
    EXPECT_EQ(center->calls, QStringList{"settlePrompt"});
}

TEST_F(InvitePopupModelTest, TheDelayedOpenOutlivesThePopup)
{
    ReceivedImlet board;
    board.info.name = QStringLiteral("Board");
    center->received = board;
    auto popup = std::make_unique<InvitePopupModel>();
    popup->setTimers(clock.timers(), [this](std::chrono::milliseconds delay, std::function<void()> then) {
        auto timer = clock.timers()();
        timer->setCallback(std::move(then));
        timer->start(delay, false);
        // The pending timer belongs to the fixture, not to the popup, so it fires after the popup
        // is gone. The callback must therefore carry what it needs itself and not reach back into
        // the model.
        later.push_back(std::move(timer));
    });
    center->step = {Kind::ready};
    popup->show(center, invite(QStringLiteral("Ann"), QStringLiteral("Board")));
    popup->accept();
    popup.reset(); // settling closed the sheet, and the popup went with it
    clock.advance(std::chrono::milliseconds(300));
    EXPECT_EQ(center->calls, (QStringList{"settlePrompt", "openReceived Board"}));
}

} // namespace

#include "ContentViewState.h"
#include "CommandBus.h"
#include "Defaults.h"
#include "IdentityKeyStorage.h"
#include "MainWindowCommands.h"
#include "ProfileStore.h"
#include "RegistryStore.h"
#include "ServiceDiscovery.h"

#include "support/ReceivedFixture.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"
#include "support/WaitFor.h"

#include <QDir>

namespace {

// The whole way an invite comes to the window: a real invite made by
// another profile, opened as a connect link, shown while the center's prompt
// holds it and gone once the popup has answered.
class InvitePopupOverACenterTest : public Sandbox
{
protected:
    // Takes things down before what they point to: the window uses the store, the store was given
    // a plain pointer to the center that comes from mine, and the inviter's center was built on
    // the inviter's profile. The store can be null here, since a test may end on a failed
    // assertion before making it.
    void TearDown() override
    {
        window.reset();
        if (store)
            store->setSharing(nullptr);
        store.reset();
        mine.reset();
        inviterCenter.reset();
        inviterProfile.reset();
        Sandbox::TearDown();
    }

    // Sets up the inviting side with its own folder and identity, starts its center and returns
    // the link of a fresh invite. Both objects stay in the fixture, so that a test can make
    // further invites from the same person. A failed start is reported by EXPECT, as ASSERT cannot
    // return from a function with a result.
    QString inviteLink()
    {
        QDir().mkpath(path(QStringLiteral("inviter")));
        inviterProfile = std::make_unique<ProfileStore>(
            Defaults::shared(), path(QStringLiteral("inviter/Profile")),
            std::make_shared<FileIdentityKeyStorage>(path(QStringLiteral("inviter/identity"))));
        SharingCenter::Setup setup;
        setup.port = 0;
        inviterCenter = std::make_unique<SharingCenter>(*inviterProfile, path(QStringLiteral("inviter")), std::move(setup));
        bool started = false;
        inviterCenter->start([&] { started = true; });
        EXPECT_TRUE(waitUntil([&] { return started; }));
        return inviterCenter->connections()->makeInvite(std::nullopt, {}).link();
    }

    std::unique_ptr<ProfileStore> inviterProfile;
    std::unique_ptr<SharingCenter> inviterCenter;
    std::unique_ptr<ReceivedFixture> mine;
    std::unique_ptr<RegistryStore> store;
    std::unique_ptr<ContentViewState> window;
};

TEST_F(InvitePopupOverACenterTest, ThePopupShowsWhileThePromptHoldsTheInviteAndNotNowKeepsIt)
{
    const QString link = inviteLink();
    ASSERT_FALSE(link.isEmpty());
    mine = std::make_unique<ReceivedFixture>(path(QStringLiteral("Imlet")));
    SharingCenter &center = mine->center({});
    writeRegistry({});
    store = startedStore(registryPath());
    store->setSharing(&center);
    window = std::make_unique<ContentViewState>();
    window->setStore(store.get());
    EXPECT_EQ(window->presentation(), QString());

    // An empty result means the link was taken. The presentation is read right after with no
    // waiting, so the prompt has to reach the window within this call.
    ASSERT_FALSE(center.handleConnectLink(link).has_value());
    EXPECT_EQ(window->presentation(), QStringLiteral("invite"));

    InvitePopupModel popup;
    popup.setCenter(&center);
    EXPECT_EQ(popup.step().kind, Kind::invited);
    EXPECT_EQ(popup.inviterName(), center.prompt()->name);
    // A second invite opened while the first is up takes its place.
    const QString second = inviterCenter->connections()->makeInvite(std::nullopt, {}).link();
    ASSERT_FALSE(center.handleConnectLink(second).has_value());
    EXPECT_EQ(popup.step().kind, Kind::invited);
    popup.accept();
    ASSERT_TRUE(center.hasPrompt()) << "connecting keeps the prompt";
    EXPECT_EQ(center.prompt()->ticketID, ProfileInvite::fromLink(second)->ticketID)
        << "the invite connected is the one shown";
    EXPECT_NE(popup.step().kind, Kind::invited);
    center.settlePrompt();
    ASSERT_FALSE(center.handleConnectLink(link).has_value());
    popup.cancel();
    EXPECT_FALSE(center.hasPrompt());
    EXPECT_EQ(center.offers().size(), 1) << "an invite put off stays among the offers";
    EXPECT_EQ(window->presentation(), QString());

    // The window closed some other way: an unanswered invite is kept too.
    ASSERT_FALSE(center.handleConnectLink(link).has_value());
    EXPECT_EQ(window->presentation(), QStringLiteral("invite"));
    window->dismiss(QStringLiteral("invite"));
    EXPECT_FALSE(center.hasPrompt());
    // Still one: putting off the same invite a second time adds no duplicate.
    EXPECT_EQ(center.offers().size(), 1);

    // Showing a person: the center is focused on them and the page is the
    // network's.
    MainWindowCommands commands;
    commands.setState(window.get());
    // The command travels over the shared bus, so the state must be set before it is posted. The
    // results are read at once, so delivery happens within the call.
    CommandBus::shared().postShowConnection(QStringLiteral("0123456789abcdef0123456789abcdef"));
    EXPECT_EQ(center.focus(), QStringLiteral("0123456789abcdef0123456789abcdef"));
    EXPECT_EQ(window->page(), ImletPage::network);
}

} // namespace
