/*
 * Checks how a PhoneShare picks its address, makes its key, opens, pauses, expires and stops, and
 * how it keeps its list of phones. Address choice runs from a table of made-up interfaces; the
 * other behaviour runs on a real listener on loopback. The fixture passes the share callbacks that
 * read the fixture's own fields, so a test changes `now`, `address` or `openWiFi` and then
 * triggers the share by a call, a signal or a connection. Work the share does later needs the
 * event loop, which is why many checks sit inside waitUntil.
 */
#include "PhoneShare.h"

#include "SleepWatch.h"
#include "support/FakeLogin1Manager.h"
#include "support/WaitFor.h"
#include "WifiSecurity.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Interface = NetworkInterfaces::Interface;

Interface interface(const QString &name, const QStringList &addresses, bool up = true, bool loopback = false)
{
    Interface entry;
    entry.name = name;
    entry.up = up;
    entry.loopback = loopback;
    for (const QString &address : addresses)
        entry.addresses.append(QHostAddress(address));
    return entry;
}

struct AddressCase {
    const char *name;
    QList<Interface> interfaces;
    const char *chosen; // "" for none
};

// Stands in for the system's answer on which interfaces are real devices. utun0 and docker0 are
// missing on purpose, while lo is listed, so the loopback row can't pass merely because its name
// is unknown.
const QStringList physical{QStringLiteral("en0"), QStringLiteral("en1"), QStringLiteral("wlp2s0"),
                           QStringLiteral("eth0"), QStringLiteral("lo")};

const AddressCase addressCases[] = {
    {"private_beats_an_earlier_public_and_tunnels_never_count",
     {interface("utun0", {"10.8.0.2"}), interface("en0", {"203.0.113.5"}), interface("en1", {"192.168.1.20"})},
     "192.168.1.20"},
    {"a_public_address_when_nothing_is_private", {interface("en0", {"203.0.113.5"})}, "203.0.113.5"},
    {"172_15_is_public_172_31_private", {interface("eth0", {"172.15.0.1"}), interface("en1", {"172.31.255.1"})},
     "172.31.255.1"},
    {"docker_bridge_is_not_a_device",
     {interface("docker0", {"172.17.0.1"}), interface("wlp2s0", {"203.0.113.9"})}, "203.0.113.9"},
    {"down_and_loopback_interfaces_are_skipped",
     {interface("lo", {"127.0.0.1"}, true, true), interface("en0", {"192.168.0.3"}, false)}, ""},
    {"ipv6_alone_gives_nothing", {interface("en0", {"fe80::1", "2001:db8::5"})}, ""},
};

class Addresses : public testing::TestWithParam<AddressCase> {};

TEST_P(Addresses, PreferPrivateIPv4OnRealDevices)
{
    const std::optional<LocalAddress> chosen = localNetworkAddress(
        GetParam().interfaces, [](const QString &name) { return physical.contains(name); });
    // An empty expected address means that nothing may be chosen, which is different from choosing
    // an empty address.
    if (QByteArray(GetParam().chosen).isEmpty())
        EXPECT_FALSE(chosen) << chosen->address.toStdString();
    else
        EXPECT_EQ(chosen ? chosen->address : QString(), QString::fromLatin1(GetParam().chosen));
}

INSTANTIATE_TEST_SUITE_P(Interfaces, Addresses, testing::ValuesIn(addressCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PhoneShareAddress, TheEnvironmentStandsInAndOnlyItMayBeLoopback)
{
    qputenv("IMLET_PHONE_ADDRESS", "127.0.0.1");
    EXPECT_EQ(localNetworkAddress()->address, QStringLiteral("127.0.0.1"));
    // The variable must hold an IPv4 address; an IPv6 one gives no address.
    qputenv("IMLET_PHONE_ADDRESS", "::1");
    EXPECT_FALSE(localNetworkAddress());
    // The environment belongs to the whole process, so a value left behind would reach later
    // tests.
    qunsetenv("IMLET_PHONE_ADDRESS");
}

TEST(PhoneShareKey, IsSixteenUrlSafeCharactersAndNamesTheCookie)
{
    const QRegularExpression urlSafe(QStringLiteral("^[A-Za-z0-9_-]+$"));
    PhoneShare share(QUuid::createUuid(), 3000);
    EXPECT_EQ(share.key().size(), 16);
    EXPECT_TRUE(urlSafe.match(share.key()).hasMatch());
    // The cookie is named after the first eight characters of the key, so shares with different
    // key beginnings use different cookie names.
    EXPECT_EQ(share.cookieName(), QStringLiteral("imlet_") + share.key().left(8));
    EXPECT_NE(PhoneShare(QUuid::createUuid(), 3000).key(), share.key());

    // Sixteen bytes are 128 bits; at six bits a character that takes 22 characters without
    // padding.
    const std::optional<QString> device = randomToken(16);
    ASSERT_TRUE(device);
    EXPECT_EQ(device->size(), 22);
    EXPECT_TRUE(urlSafe.match(*device).hasMatch());
}

// A share on loopback with the Wi-Fi answer, the clock, the network watch
// and logind (on the test's bus, when a test starts a fake one) in the
// test's hands.
class PhoneShareTest : public testing::Test
{
protected:
    void SetUp() override
    {
        saved = NetworkSafety::check();
        // The check is shared by the whole process. The lambda reads `openWiFi` when it is called,
        // so a test can change the network while a share is open.
        NetworkSafety::check() = [this] { return openWiFi; };
    }
    void TearDown() override
    {
        // The replaced check points at this fixture and must be gone before the fixture is.
        NetworkSafety::check() = saved;
        // Connections are kept by name, and connecting again under a known name returns the old
        // one. Dropping it here gives the next test a fresh connection.
        QDBusConnection::disconnectFromBus(QStringLiteral("phone-share-system"));
    }

public:
    // Builds a share that is not started yet. With `random` left empty the share still gets a key;
    // a test passes its own source to make that step fail. The share keeps pointers into the
    // fixture and must not outlive it.
    std::unique_ptr<PhoneShare> make(std::function<std::optional<QString>(int)> random = {})
    {
        PhoneShare::Setup setup;
        setup.now = [this] { return now; };
        setup.random = std::move(random);
        setup.address = [this] { return address; };
        setup.watch = [this] {
            // This connection name is never registered, so no real network event arrives; changes
            // come only from a test emitting changed().
            auto made = std::make_unique<NetworkChangeWatch>(QDBusConnection(QStringLiteral("none")));
            // The share owns the watch and this is a borrowed pointer: it is good only while that
            // share lives, and a later share replaces it.
            watch = made.get();
            return made;
        };
        setup.sleepWatch = [this] { return std::make_unique<SleepWatch>(systemBus); };
        auto share = std::make_unique<PhoneShare>(QUuid::createUuid(), 3000, setup);
        share->onEnd = [this] { ++ends; };
        return share;
    }

    static PhoneDevice phone(const QString &id)
    {
        PhoneDevice device;
        device.id = id;
        device.returnPath = QStringLiteral("/");
        return device;
    }

    // The system completes a connection from the listen queue, so this blocking wait works even
    // though the listener lives in the same thread and its event loop is standing still.
    static bool accepts(quint16 port)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        return socket.waitForConnected(5000);
    }

    NetworkSafety::Check saved;
    bool openWiFi = false;
    // This clock moves only when a test moves it.
    QDateTime now = QDateTime(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC);
    std::optional<LocalAddress> address = LocalAddress{QStringLiteral("127.0.0.1"), QStringLiteral("lo")};
    // Stays null until a share asks for its network watch.
    NetworkChangeWatch *watch = nullptr;
    // The test's session bus plays the system bus, under a connection name of its own that
    // TearDown can drop.
    QDBusConnection systemBus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("phone-share-system"));
    int ends = 0;
};

TEST_F(PhoneShareTest, OnASecuredNetworkItListensAtOnceOnTheChosenAddressOnly)
{
    auto share = make();
    share->start();
    EXPECT_EQ(share->phase(), PhoneShare::Phase::running);
    ASSERT_TRUE(share->link());
    const quint16 port = share->listener()->serverPort();
    EXPECT_EQ(share->link()->toString(), QStringLiteral("http://127.0.0.1:%1/?imlet_key=%2").arg(port).arg(share->key()));
    EXPECT_EQ(share->addressText(), QStringLiteral("http://127.0.0.1:%1/").arg(port));
    // The address text can be shown without giving away the key; only the link carries it.
    EXPECT_FALSE(share->addressText()->contains(share->key()));
    EXPECT_EQ(share->listener()->serverAddress(), QHostAddress(QStringLiteral("127.0.0.1")));
    EXPECT_EQ(share->expiresAt(), now.addSecs(3600));

    EXPECT_TRUE(accepts(port));
}

TEST_F(PhoneShareTest, OpenWiFiWaitsForTheOwner)
{
    openWiFi = true;
    auto share = make();
    share->start();
    EXPECT_EQ(share->phase(), PhoneShare::Phase::askOpenWiFi);
    EXPECT_FALSE(share->link());
    // Before the owner agrees, no port is open at all; it is not a matter of refusing requests.
    EXPECT_FALSE(share->listener());

    share->continueOnOpenWiFi();
    EXPECT_EQ(share->phase(), PhoneShare::Phase::running);
    EXPECT_TRUE(share->link());
}

TEST_F(PhoneShareTest, APauseEndsByItselfOnlyOnANetworkWithAPassword)
{
    openWiFi = true;
    auto share = make();
    share->start();
    share->pauseForOpenWiFi();
    EXPECT_EQ(share->phase(), PhoneShare::Phase::pausedForOpenWiFi);
    // A paused share still watches the network, otherwise it could not notice a better one.
    ASSERT_TRUE(watch);

    // Another open network: the pause holds.
    emit watch->changed();
    // Waits past the recheck delay with the event loop running, so an unchanged phase means that
    // the recheck had its chance and the pause held.
    QTest::qWait(PhoneShare::recheckDelayMs + 300);
    EXPECT_EQ(share->phase(), PhoneShare::Phase::pausedForOpenWiFi);
    EXPECT_FALSE(share->link());

    openWiFi = false;
    emit watch->changed();
    EXPECT_TRUE(waitUntil([&] { return share->phase() == PhoneShare::Phase::running; }));
    EXPECT_TRUE(share->link());
}

TEST_F(PhoneShareTest, ProblemsLeaveNoListener)
{
    // `arrange` spoils the fixture before the share is made, and `random`, where set, replaces the
    // key source.
    struct Case {
        const char *name;
        std::function<void(PhoneShareTest &)> arrange;
        std::function<std::optional<QString>(int)> random;
        QString problem;
    };
    const Case cases[] = {
        {"random_source_failed", [](PhoneShareTest &) {}, [](int) { return std::optional<QString>(); },
         QStringLiteral("Imlet couldn't make a safe link.")},
        {"no_address", [](PhoneShareTest &t) { t.address.reset(); }, {},
         QStringLiteral("This computer isn't on a Wi\u2011Fi or wired network.")},
        {"address_not_on_this_computer",
         [](PhoneShareTest &t) { t.address = LocalAddress{QStringLiteral("192.0.2.77"), QStringLiteral("en0")}; }, {},
         QStringLiteral("Imlet couldn't open a port for your phone.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Put back for each case, since an earlier one may have cleared or replaced it.
        address = LocalAddress{QStringLiteral("127.0.0.1"), QStringLiteral("lo")};
        c.arrange(*this);
        auto share = make(c.random);
        share->start();
        // The phase reads running even though nothing listens. Code that needs a working share
        // must look at the problem or the link as well.
        EXPECT_EQ(share->phase(), PhoneShare::Phase::running);
        EXPECT_EQ(share->problem(), c.problem);
        EXPECT_FALSE(share->link());
        EXPECT_FALSE(share->listener());
    }
}

TEST_F(PhoneShareTest, ALostAddressIsAProblemAndTheLinkStays)
{
    auto share = make();
    share->start();
    ASSERT_TRUE(share->link());
    address.reset();
    emit watch->changed();
    // The share looks at the address some time after the signal, so the problem does not appear at
    // once.
    EXPECT_TRUE(waitUntil([&] { return share->problem().has_value(); }));
    EXPECT_EQ(share->problem(), QStringLiteral("Your phone can't reach this computer right now."));
    // The link survives a lost address, so having a link doesn't prove that the phone can get
    // through.
    EXPECT_TRUE(share->link());
}

TEST_F(PhoneShareTest, OnlyAShareThatStillWorksIsReused)
{
    const auto nothing = [](PhoneShareTest &, PhoneShare &) {};
    struct Row {
        const char *what;
        bool openWiFi;
        bool randomFails;
        std::function<void(PhoneShareTest &, PhoneShare &)> happen;
        bool reusable;
    };
    // A share still asking about open Wi-Fi counts as reusable although it has no link, and one
    // that lost its address does not although it has one. The link alone therefore can't decide
    // the answer.
    const Row rows[] = {
        {"running", false, false, nothing, true},
        {"asking about an open Wi-Fi, not listening yet", true, false, nothing, true},
        {"failed before it had a link", false, true, nothing, false},
        {"its address left before anything noticed", false, false,
         [](PhoneShareTest &t, PhoneShare &) {
             // No signal follows this change, so isReusable has to compare addresses at the moment
             // it is asked.
             t.address = LocalAddress{QStringLiteral("127.0.0.9"), QStringLiteral("lo")};
         },
         false},
        {"the lost address was noticed, the link kept", false, false,
         [](PhoneShareTest &t, PhoneShare &share) {
             t.address.reset();
             // Here the share is told and has recorded the problem before it is asked, unlike in
             // the row above.
             emit t.watch->changed();
             EXPECT_TRUE(waitUntil([&] { return share.problem().has_value(); }));
             EXPECT_TRUE(share.link());
         },
         false},
        {"stopped", false, false, [](PhoneShareTest &, PhoneShare &share) { share.stop(); }, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        openWiFi = row.openWiFi;
        address = LocalAddress{QStringLiteral("127.0.0.1"), QStringLiteral("lo")};
        auto share = row.randomFails ? make([](int) { return std::optional<QString>(); }) : make();
        share->start();
        row.happen(*this, *share);
        EXPECT_EQ(share->isReusable(), row.reusable);
    }
}

TEST_F(PhoneShareTest, StopClosesTheListenerAndEndsOnce)
{
    auto share = make();
    share->start();
    const quint16 port = share->listener()->serverPort();
    share->stop();
    // A second stop must do nothing: onEnd has run once and must not run again.
    share->stop();
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(share->link());
    EXPECT_FALSE(accepts(port));
}

TEST_F(PhoneShareTest, TheHourIsCountedOnTheWallClock)
{
    auto share = make();
    share->start();
    now = now.addSecs(3599);
    EXPECT_FALSE(share->stopIfExpired());
    EXPECT_EQ(ends, 0);

    // As after a suspend: the monotonic timer has not run out, the hour has.
    now = now.addSecs(2);
    // 3599 and 2 seconds make 3601, one past the hour. The call both reports the expiry and ends
    // the share.
    EXPECT_TRUE(share->stopIfExpired());
    EXPECT_EQ(ends, 1);
}

// The expiry timer ticks every 30 s; these roads end a share whose hour
// passed while the computer slept without waiting for it.
TEST_F(PhoneShareTest, TheHourIsLookedAtOnWakingAndAtEachConnection)
{
    struct Row {
        const char *what;
        qint64 asleepSeconds;
        bool phoneConnects;
        int ends;
    };
    const Row rows[] = {
        {"woken after the hour", 3700, false, 1},
        {"woken within the hour", 1800, false, 0},
        {"a phone connects after the hour", 3700, true, 1},
    };
    // Each row rewinds the clock to this moment, so the seconds slept in one row don't add to the
    // next.
    const QDateTime opened = now;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        now = opened;
        ends = 0;
        // Declared before the share, so it is destroyed after it, and each row gets a new one.
        FakeLogin1Manager logind;
        ASSERT_TRUE(logind.isServing());
        auto share = make();
        share->start();
        const quint16 port = share->listener()->serverPort();

        logind.sendPrepareForSleep(true);
        // The probe uses the same bus connection that the share's SleepWatch was given, and it
        // must succeed before the clock moves.
        ASSERT_TRUE(logind.probeFrom(systemBus));
        // The hour is 3600 seconds: 3700 is past it, 1800 is not.
        now = now.addSecs(row.asleepSeconds);
        // No waking signal is sent in this branch, so the connection itself has to bring the
        // expiry to light.
        if (row.phoneConnects) {
            QTcpSocket phone;
            phone.connectToHost(QHostAddress::LocalHost, port);
            ASSERT_TRUE(phone.waitForConnected(5000));
            // Turned away unanswered, the share ended with it.
            EXPECT_TRUE(waitUntil([&] { return phone.state() == QAbstractSocket::UnconnectedState; }));
            EXPECT_TRUE(phone.readAll().isEmpty());
        } else {
            logind.sendPrepareForSleep(false);
            ASSERT_TRUE(logind.probeFrom(systemBus));
        }
        EXPECT_EQ(ends, row.ends);
        // The port accepts connections exactly when the share has not ended, so a wake within the
        // hour must leave it open.
        EXPECT_EQ(accepts(port), row.ends == 0);
    }
}

TEST_F(PhoneShareTest, AnExpiredShareStopsByItsTimer)
{
    auto share = make();
    // The clock moves after the share is made but before it starts, so this passes only if the
    // hour counts from its making. Exactly 3600 seconds is already expired.
    now = now.addSecs(3600);
    share->start();
    EXPECT_TRUE(waitUntil([&] { return ends == 1; }));
}

TEST_F(PhoneShareTest, AllowAndDenyOnlyWaitingPhones)
{
    auto share = make();
    QStringList asked;
    share->onAsk = [&](const PhoneDevice &device) { asked.append(device.id); };
    // Admitted directly, this phone never waits and so is missing from `asked`.
    share->admit(phone(QStringLiteral("first")));
    for (const QString id : {"a", "b", "c", "d", "e"})
        EXPECT_TRUE(share->addWaiting(phone(id)));
    // Five phones may wait at once, and the admitted one doesn't count towards them. The sixth is
    // refused and the owner is not asked about it.
    EXPECT_FALSE(share->addWaiting(phone(QStringLiteral("sixth"))));
    EXPECT_EQ(asked, (QStringList{"a", "b", "c", "d", "e"}));

    share->allow(QStringLiteral("c"));
    share->deny(QStringLiteral("a"));
    share->deny(QStringLiteral("first")); // admitted stays admitted
    // An id that is not waiting is ignored and does not add a device.
    share->allow(QStringLiteral("unknown"));

    QStringList devices, waiting;
    for (const PhoneDevice &d : share->devices())
        devices.append(d.id);
    for (const PhoneDevice &d : share->waiting())
        waiting.append(d.id);
    EXPECT_EQ(devices, (QStringList{"first", "c"}));
    // Those still waiting keep the order in which they came.
    EXPECT_EQ(waiting, (QStringList{"b", "d", "e"}));
    // A denied phone leaves the waiting list, but the refusal is remembered.
    EXPECT_TRUE(share->isDenied(QStringLiteral("a")));
    EXPECT_FALSE(share->isDenied(QStringLiteral("first")));
}

} // namespace
