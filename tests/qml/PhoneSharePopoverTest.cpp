/*
 * Runs the phone sharing popover against a real store and a live bash server, and compares what it
 * shows with the state of the share behind it. runImlet() starts the server and waits until it is
 * live, popover() then builds the view for that record, and modelOf() leads from the view to its
 * model and share. An environment variable supplies the address and the openWiFi flag steers a
 * replaced network check, so a test sets both before it makes the popover. Clicks go through the
 * window, and their effect is read from the share, the store or the redrawn view.
 */
#include "ManagedRun.h"
#include "PhoneShare.h"
#include "PhoneSharePopoverModel.h"
#include "RegistryStore.h"
#include "Theme.h"

#include "support/FreePort.h"
#include "support/ItemHost.h"
#include "support/ListenerSandbox.h"
#include "support/MessageCatcher.h"
#include "support/WaitFor.h"

#include <QQuickItem>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// The popover derives its wording from these strings: a phone without a name that sends this one
// is listed as "iPhone".
const char iPhoneAgent[] = "Mozilla/5.0 (iPhone; CPU iPhone OS 17_4_1 like Mac OS X) AppleWebKit/605.1.15 "
                           "(KHTML, like Gecko) Version/17.4 Mobile/15E148 Safari/604.1";
// The details line built from this one begins with "Chrome on Android 14".
const char pixelAgent[] = "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) "
                          "Chrome/124.0 Mobile Safari/537.36";

// Builds a phone as if it had just asked to come in. Without a name the popover falls back on the
// user agent. The time is the current one, so tests compare just the part of the details line
// before it.
PhoneDevice phone(const QString &id, const char *agent, const QString &address, std::optional<QString> name = {})
{
    PhoneDevice device;
    device.id = id;
    device.address = address;
    device.userAgent = QString::fromLatin1(agent);
    device.askedAt = QDateTime::currentDateTime();
    device.returnPath = QStringLiteral("/");
    device.name = name;
    return device;
}

// The popover over a live imlet's share, in an offscreen window.
class PhoneSharePopoverViewTest : public ListenerSandbox
{
protected:
    void SetUp() override
    {
        ListenerSandbox::SetUp();
        // Keeps the share on the loopback address, whatever network the machine is on.
        qputenv("IMLET_PHONE_ADDRESS", "127.0.0.1");
        saved = NetworkSafety::check();
        // The flag is read at each call, not copied, so a test may change it after SetUp. The
        // function holds a pointer to this fixture and must not stay installed beyond it.
        NetworkSafety::check() = [this] { return openWiFi; };
    }
    void TearDown() override
    {
        // The view holds a raw pointer to the store, so it goes before the base class clears up.
        host.reset();
        Theme::shared().setDark(false);
        // Without this, later tests would call a function that points to a destroyed fixture.
        NetworkSafety::check() = saved;
        qunsetenv("IMLET_PHONE_ADDRESS");
        ListenerSandbox::TearDown();
    }

    QQuickItem *popoverFor(const QString &name)
    {
        runImlet(name);
        return popover();
    }
    void runImlet(const QString &name)
    {
        const int port = freeLoopbackPort();
        // The script announces its address and then serves on the port it is given through $PORT.
        record = bashImlet(name, "echo \"Serving on http://127.0.0.1:$PORT/\"\n" + kServeOnPort, port);
        storeWith({record});
        store->open(record, false);
        // The popover needs a running imlet to share, so nothing goes on until this one is live on
        // its port.
        EXPECT_TRUE(waitUntil([&] { return isLiveOn(record.id, port); }));
    }
    // Kept apart from runImlet() so that a test can create the popover at a moment of its
    // choosing, even from inside a store signal. A new call replaces the earlier window along with
    // its view.
    QQuickItem *popover()
    {
        host = std::make_unique<ItemHost>(QSize(400, 640));
        QQuickItem *made = host->add(QStringLiteral("app/PhoneSharePopover.qml"),
                                     {{"store", QVariant::fromValue(store.get())},
                                      {"projectID", record.id.toString(QUuid::WithoutBraces)}});
        EXPECT_TRUE(made) << host->errors().join('\n').toStdString();
        return made;
    }
    PhoneSharePopoverModel *modelOf(QQuickItem *view)
    {
        return view->property("model").value<PhoneSharePopoverModel *>();
    }
    // A missing item counts as not shown, so tests needn't care whether the popover hides a
    // section or leaves it out.
    static bool shown(QQuickItem *root, const QString &name)
    {
        QQuickItem *item = itemNamed(root, name);
        return item && item->isVisible();
    }
    // Ends in light mode, so the steps that follow a picture see the same theme as those before
    // it.
    void screenshots(const QString &name)
    {
        for (const bool dark : {false, true}) {
            Theme::shared().setDark(dark);
            host->grab();
            host->saveScreenshot(name + (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")));
        }
        Theme::shared().setDark(false);
    }

    MessageCatcher catcher;
    bool openWiFi = false;
    NetworkSafety::Check saved;
    ProjectRecord record;
    // Held by pointer because the window is made after the imlet runs and has to go early in
    // TearDown.
    std::unique_ptr<ItemHost> host;
};

TEST_F(PhoneSharePopoverViewTest, WaitingCardsOpenTheirOwnDetailsAndAllowLetsThePhoneIn)
{
    QQuickItem *view = popoverFor(QStringLiteral("Recipe Box"));
    ASSERT_TRUE(view);
    PhoneSharePopoverModel *model = modelOf(view);
    ASSERT_TRUE(model);
    ASSERT_TRUE(waitUntil([&] { return model->body() == u"running"; }));
    PhoneShare *share = model->share();
    EXPECT_TRUE(shown(view, QStringLiteral("phoneQRCode")));
    EXPECT_FALSE(shown(view, QStringLiteral("phoneStarting")));

    // Phones are put straight into the share, with no request over the network. Each has its own
    // id and address, so the cards can't be confused.
    share->admit(phone(QStringLiteral("in-1"), iPhoneAgent, QStringLiteral("127.0.0.3")));
    share->admit(phone(QStringLiteral("in-2"), pixelAgent, QStringLiteral("127.0.0.4"), QStringLiteral("Ben")));
    share->addWaiting(phone(QStringLiteral("door-1"), iPhoneAgent, QStringLiteral("127.0.0.2"),
                            QStringLiteral("Anna")));
    share->addWaiting(phone(QStringLiteral("door-2"), pixelAgent, QStringLiteral("127.0.0.5")));
    host->grab();
    // One phone is named and the rest are counted: two connected give "and 1 more", and three give
    // "and 2 more" after the next one is allowed.
    EXPECT_EQ(itemNamed(view, QStringLiteral("phoneConnected"))->property("text").toString(),
              QStringLiteral("Connected: iPhone and 1 more"));

    // The cards are made afresh with every change of the share.
    auto card = [&](const char *id) { return itemNamed(view, QStringLiteral("phoneWaiting-") + QLatin1String(id)); };
    ASSERT_TRUE(card("door-1") && card("door-2"));
    // Opening the details of the second card must leave the first one closed, which shows that
    // each card keeps its own state.
    clickCentre(host->window(), itemNamed(card("door-2"), QStringLiteral("phoneDetailsButton")));
    host->grab();
    EXPECT_FALSE(shown(card("door-1"), QStringLiteral("phoneWaitingDetails")));
    ASSERT_TRUE(shown(card("door-2"), QStringLiteral("phoneWaitingDetails")));
    EXPECT_TRUE(itemNamed(card("door-2"), QStringLiteral("phoneWaitingDetails"))
                    ->property("text")
                    .toString()
                    .startsWith(QStringLiteral("Chrome on Android 14 · 127.0.0.5 · asked ")));
    screenshots(QStringLiteral("phone-popover-waiting"));

    clickCentre(host->window(), itemNamed(card("door-1"), QStringLiteral("phoneAllow")));
    // Allowing moves one phone across: connected goes from 2 to 3, waiting from 2 to 1.
    EXPECT_EQ(share->devices().size(), 3);
    EXPECT_EQ(share->waiting().size(), 1);
    host->grab();
    EXPECT_EQ(itemNamed(view, QStringLiteral("phoneConnected"))->property("text").toString(),
              QStringLiteral("Connected: iPhone and 2 more"));
    // The remaining card must be drawn in its new place before its button is located and clicked.
    host->grab();
    clickCentre(host->window(), itemNamed(card("door-2"), QStringLiteral("phoneDeny")));
    EXPECT_TRUE(share->waiting().isEmpty());
    // Denying does more than remove the card: the share remembers the id.
    EXPECT_TRUE(share->isDenied(QStringLiteral("door-2")));

    clickCentre(host->window(), itemNamed(view, QStringLiteral("phoneStopSharing")));
    // Asked of the store, not through the share pointer, as the store has let go of the share by
    // now.
    EXPECT_FALSE(store->phoneShares().contains(record.id));
    // This fixture's TearDown doesn't look at the catcher, so each test ends with this check
    // itself.
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

TEST_F(PhoneSharePopoverViewTest, OpenWiFiAsksThenPausesWithoutTheWaitButton)
{
    // Must be set before the popover is made, since its first view already depends on the answer.
    openWiFi = true;
    QQuickItem *view = popoverFor(QStringLiteral("Recipe Box"));
    ASSERT_TRUE(view);
    host->grab();
    ASSERT_TRUE(shown(view, QStringLiteral("phoneOpenWiFi")));
    EXPECT_FALSE(shown(view, QStringLiteral("phoneRunning")));
    EXPECT_TRUE(shown(view, QStringLiteral("phoneContinueAnyway")));
    ASSERT_TRUE(shown(view, QStringLiteral("phoneWaitForSecured")));
    screenshots(QStringLiteral("phone-popover-open-wifi"));

    clickCentre(host->window(), itemNamed(view, QStringLiteral("phoneWaitForSecured")));
    host->grab();
    // Choosing to wait pauses the share instead of ending it, so the offer to continue stays while
    // the wait button, now pointless, goes.
    EXPECT_EQ(modelOf(view)->share()->phase(), PhoneShare::Phase::pausedForOpenWiFi);
    EXPECT_TRUE(shown(view, QStringLiteral("phoneContinueAnyway")));
    EXPECT_FALSE(shown(view, QStringLiteral("phoneWaitForSecured")));
    screenshots(QStringLiteral("phone-popover-paused"));

    // The network still counts as open here: the share runs because the user chose to go on, not
    // because the check changed.
    clickCentre(host->window(), itemNamed(view, QStringLiteral("phoneContinueAnyway")));
    ASSERT_TRUE(waitUntil([&] { return shown(view, QStringLiteral("phoneRunning")); }));
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

TEST_F(PhoneSharePopoverViewTest, AProblemShowsInsteadOfTheLink)
{
    // Replaces the loopback address from SetUp before any share exists; TearDown unsets the
    // variable in either case.
    qputenv("IMLET_PHONE_ADDRESS", "not an address");
    QQuickItem *view = popoverFor(QStringLiteral("Recipe Box"));
    ASSERT_TRUE(view);
    ASSERT_TRUE(waitUntil([&] { return shown(view, QStringLiteral("phoneProblem")); }));
    EXPECT_FALSE(shown(view, QStringLiteral("phoneRunning")));
    EXPECT_FALSE(shown(view, QStringLiteral("phoneQRCode")));
    // A share that failed can still be stopped from the popover.
    EXPECT_TRUE(shown(view, QStringLiteral("phoneStopSharing")));
    screenshots(QStringLiteral("phone-popover-problem"));
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

TEST_F(PhoneSharePopoverViewTest, AShareStillStartingShowsProgressThenItsLink)
{
    // A share binds its port as it starts, so the only moment it has no
    // link and no problem is when the store announces it, just before it
    // starts. A popover that comes up then (the action bar refreshes on that
    // very change) must reuse that share, not open a second listener, and
    // show it starting.
    runImlet(QStringLiteral("Recipe Box"));
    QQuickItem *view = nullptr;
    bool asked = false;
    PhoneShare *seen = nullptr;
    // Values are copied at that instant because the popover has moved on by the time they are
    // checked.
    struct Look {
        bool progress, running, problem, wifi, footer, stop;
        QString body, footerText;
    } atStart{};
    QObject::connect(store.get(), &RegistryStore::phoneSharesChanged, [&] {
        // Handles the first announcement of a share and no other. The flag is set before the
        // popover is built, so a further signal during that work returns here instead of building
        // a second one.
        if (asked || store->phoneShares().isEmpty())
            return;
        asked = true;
        view = popover();
        // A failed assertion here leaves just this lambda, which is why the view is checked again
        // after openPhoneShare() returns.
        ASSERT_TRUE(view);
        seen = modelOf(view)->share();
        // The indicator fades in; waiting for it here only holds the share
        // back from starting, which changes nothing it does later.
        auto *indicator = itemNamed(view, QStringLiteral("phoneStarting"));
        ASSERT_TRUE(indicator);
        waitUntil([&] {
            auto *ring = indicator->property("contentItem").value<QQuickItem *>();
            return ring && ring->opacity() >= 1.0;
        }, 5s);
        host->grab();
        // The order must match the fields of Look: six flags, then the two texts.
        atStart = {shown(view, QStringLiteral("phoneStarting")), shown(view, QStringLiteral("phoneRunning")),
                   shown(view, QStringLiteral("phoneProblem")),  shown(view, QStringLiteral("phoneOpenWiFi")),
                   shown(view, QStringLiteral("phoneFooter")),   shown(view, QStringLiteral("phoneStopSharing")),
                   modelOf(view)->body(), itemNamed(view, QStringLiteral("phoneFooter"))->property("text").toString()};
        screenshots(QStringLiteral("phone-popover-starting"));
    });

    // The lambda above runs inside this call, so both the view and the recorded look are ready
    // when it returns.
    PhoneShare *opened = store->openPhoneShare(record);
    ASSERT_TRUE(opened && view);
    EXPECT_EQ(seen, opened) << "the popover made a share of its own while the first was starting";
    EXPECT_EQ(store->phoneShares().size(), 1);
    EXPECT_EQ(atStart.body.toStdString(), "progress");
    EXPECT_TRUE(atStart.progress);
    EXPECT_FALSE(atStart.running || atStart.problem || atStart.wifi);
    EXPECT_TRUE(atStart.footer && atStart.stop);
    // The stop time in between varies from run to run, so just the start and the end are compared.
    EXPECT_TRUE(atStart.footerText.startsWith(QStringLiteral("Stops at ")));
    EXPECT_TRUE(atStart.footerText.endsWith(QStringLiteral(" or when Recipe Box stops.")));

    // The same popover moves on to the link by itself.
    ASSERT_TRUE(waitUntil([&] { return shown(view, QStringLiteral("phoneRunning")); }));
    EXPECT_FALSE(shown(view, QStringLiteral("phoneStarting")));
    // A share without a link would give an empty string here, so the two sides can still be
    // compared.
    EXPECT_EQ(modelOf(view)->addressText(), opened->addressText().value_or(QString()));
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

} // namespace
