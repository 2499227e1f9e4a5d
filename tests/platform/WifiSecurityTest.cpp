/*
 * Asks for the security of the current Wi-Fi connection while a fake NetworkManager answers on the
 * session bus. Each table row describes one network state and the answer it should give, and the
 * parameterised test publishes that state before asking. The remaining tests cover a bus without
 * the service and the signal for a device change.
 */
#include "WifiSecurity.h"

#include "support/FakeNetworkManager.h"
#include "support/WaitFor.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using Answer = WifiSecurity::Answer;
using Wifi = FakeNetworkManager::Wifi;

struct SecurityCase {
    const char *name;
    Wifi wifi;
    Answer answer;
};

// Starts from the default Wifi and changes only what the row is about. The default is an open
// network that is enabled, activated and joined, as the first row shows.
Wifi with(std::function<void(Wifi &)> change)
{
    Wifi wifi;
    change(wifi);
    return wifi;
}

// With flags 0x1 alone the answer is open; adding rsnFlags 0x188 or wpaFlags 0x288 makes it
// secured. rsnFlags 0x800 gives secured even though flags is left at its default.
const SecurityCase cases[] = {
    {"no_password", Wifi{}, Answer::open},
    {"wep_counts_as_open", with([](Wifi &w) { w.flags = 0x1; }), Answer::open},
    {"wpa2_personal", with([](Wifi &w) {
         w.flags = 0x1;
         w.rsnFlags = 0x188;
     }),
     Answer::secured},
    {"wpa_enterprise", with([](Wifi &w) {
         w.flags = 0x1;
         w.wpaFlags = 0x288;
     }),
     Answer::secured},
    {"owe_is_not_open", with([](Wifi &w) { w.rsnFlags = 0x800; }), Answer::secured},
    {"switched_off", with([](Wifi &w) { w.enabled = false; }), Answer::off},
    {"wifi_not_activated_only_wired", with([](Wifi &w) { w.activated = false; }), Answer::notOnWifi},
    {"no_access_point", with([](Wifi &w) { w.joined = false; }), Answer::notOnWifi},
};

class Security : public testing::TestWithParam<SecurityCase> {};

TEST_P(Security, ReadsTheActiveAccessPoint)
{
    FakeNetworkManager manager;
    ASSERT_TRUE(manager.isServing());
    manager.setWifi(GetParam().wifi);
    EXPECT_EQ(WifiSecurity::current(QStringLiteral("wlp2s0"), QDBusConnection::sessionBus()), GetParam().answer);
}

// The row's name becomes part of the test's name, so names must be unique and keep to letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(AccessPoints, Security, testing::ValuesIn(cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(WifiSecurity, WithoutNetworkManagerItIsUnknown)
{
    EXPECT_EQ(WifiSecurity::current(QString(), QDBusConnection::sessionBus()), Answer::unknown);
    EXPECT_EQ(WifiSecurity::current(QString()), Answer::unknown); // the tests' system bus leads nowhere
}

TEST(WifiSecurity, WatchHearsADeviceChange)
{
    FakeNetworkManager manager;
    ASSERT_TRUE(manager.isServing());
    NetworkChangeWatch watch(QDBusConnection::sessionBus());
    QSignalSpy changed(&watch, &NetworkChangeWatch::changed);
    // The match rule reaches the bus asynchronously; announce until heard.
    EXPECT_TRUE(waitUntil([&] {
        // One announcement could go out before the watch is subscribed and be lost, so each round
        // sends another and listens for 200 milliseconds.
        manager.announceChange();
        return changed.wait(200);
    }));
}

} // namespace
