/*
 * Checks how RegistryStore records visits to an imlet and joins them with connections, shares and
 * persisted openings into one ordered list of viewers. The fixture starts a store with one imlet;
 * withCenter writes a sharing file, loads it through a SharingCenter and hands that to the store,
 * and the visit helpers feed recordVisit with chosen times. Tests read presence() for the raw
 * visits and viewers() for the joined list at a given moment. Teardown takes the center away from
 * the store before destroying it. The last test compares Viewer rows without any store.
 */
#include "RegistryStore.h"

#include "ConnectionStore.h"
#include "Defaults.h"
#include "IdentityKeyStorage.h"
#include "ProfileStore.h"
#include "SharingCenter.h"
#include "SharingFile.h"
#include "UuidText.h"
#include "Viewer.h"

#include "support/ListenerSandbox.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Every time below is an offset from this one moment, so the tests run on
// their own clock.
const QDateTime kStart(QDate(2026, 5, 4), QTime(10, 0), Qt::UTC);

// Cuts to whole milliseconds: at(9.9) lies 9900 ms after kStart, and a negative offset lies before
// it.
QDateTime at(double seconds)
{
    return kStart.addMSecs(qint64(seconds * 1000));
}

// Repeats the letter 32 times, so one letter names the same person in connections, shares and
// visit keys.
QString personID(char c)
{
    return QString(32, QChar(c));
}

Connection person(char c, const QString &name, Connection::State state = Connection::State::connected)
{
    Connection connection;
    connection.id = personID(c);
    connection.name = name;
    connection.mac = name + QStringLiteral("'s laptop");
    connection.signingKey = QStringLiteral("AQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQE=");
    connection.state = state;
    connection.addedAt = kStart.addDays(-3);
    return connection;
}

QStringList names(const QList<Viewer> &viewers)
{
    QStringList out;
    for (const Viewer &viewer : viewers)
        out.append(viewer.name);
    return out;
}

class ViewersTest : public ListenerSandbox
{
protected:
    void SetUp() override
    {
        ListenerSandbox::SetUp();
        imlet = bashImlet("board", "sleep 300\n");
        storeWith({imlet});
    }

    // The order matters: the store lets go of the center before the center is destroyed, and the
    // center goes before the profile it was built from.
    void TearDown() override
    {
        if (store)
            store->setSharing(nullptr);
        center.reset();
        profile.reset();
        ListenerSandbox::TearDown();
    }

    // A sharing center whose file holds `sharing` as the owner's computer
    // left it.
    void withCenter(const SharingFile &sharing)
    {
        QDir().mkpath(store->registryFolder());
        QFile file(store->registryFolder() + QStringLiteral("/sharing.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(*sharing.encode());
        file.close();
        profile = std::make_unique<ProfileStore>(Defaults::shared(), path(QStringLiteral("Profile")),
                                                 std::make_shared<MemoryIdentityKeyStorage>());
        center = std::make_unique<SharingCenter>(*profile, store->registryFolder());
        // An equal count shows that the center has read the file; otherwise missing connections
        // would surface later as puzzling viewer failures. A failed assertion leaves just this
        // helper, and the store then gets no center.
        ASSERT_EQ(center->connections()->connections().size(), sharing.connections.size());
        store->setSharing(center.get());
    }

    // The key's prefix marks a visit by a connection. viewers() lists such a person under the bare
    // id, while a phone's row keeps its "phone:" prefix.
    void peerVisit(char c, const QString &name, double seconds)
    {
        store->recordVisit(imlet.id, QStringLiteral("peer:") + personID(c), name, name + "'s laptop", false,
                           at(seconds));
    }

    void phoneVisit(const QString &device, const QString &name, double seconds)
    {
        store->recordVisit(imlet.id, QStringLiteral("phone:") + device, name, QStringLiteral("Safari on iPhone"),
                           true, at(seconds));
    }

    // Asks for the whole list anew at the given moment, since viewing depends on the time passed
    // since the last visit. Empty when no row bears the id.
    std::optional<Viewer> viewer(const QString &id, double now)
    {
        for (const Viewer &v : store->viewers(imlet.id, at(now)))
            if (v.id == id)
                return v;
        return std::nullopt;
    }

    ProjectRecord imlet;
    std::unique_ptr<ProfileStore> profile;
    std::unique_ptr<SharingCenter> center;
};

// The ten seconds count from the last time that was accepted, and a call inside them is dropped
// whole: no signal, no new lastSeen. Name, detail and viaPhone stay as the first call gave them
// even when lastSeen moves.
TEST_F(ViewersTest, RefreshesAVisitAtMostOnceInTenSeconds)
{
    struct Case {
        const char *name;
        double second;         // seconds after the first visit
        bool viaPhoneAgain;    // what the later caller claims
        bool moves;
    } cases[] = {
        {"9.9 s later changes nothing", 9.9, false, false},
        {"exactly 10 s later moves lastSeen", 10, false, true},
        {"an earlier time changes nothing", -30, false, false},
        {"a later caller cannot turn the visit into a phone's", 60, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString key = QStringLiteral("peer:") + QString::fromLatin1(c.name);
        store->recordVisit(imlet.id, key, "Ann", QStringLiteral("Ann's laptop"), false, at(0));
        // Made after the first call, so it counts the signal of the second one alone.
        QSignalSpy changes(store.get(), &RegistryStore::presenceChanged);
        store->recordVisit(imlet.id, key, "Mallory", QStringLiteral("Elsewhere"), c.viaPhoneAgain, at(c.second));
        const Visit visit = store->presence().value(imlet.id).value(key);
        EXPECT_EQ(changes.count(), c.moves ? 1 : 0);
        EXPECT_EQ(visit.lastSeen, c.moves ? at(c.second) : at(0));
        EXPECT_EQ(visit.firstSeen, at(0));
        EXPECT_EQ(visit.name, "Ann");
        EXPECT_EQ(visit.detail, "Ann's laptop");
        EXPECT_FALSE(visit.viaPhone);
    }

    // A time that cannot be compared moves nothing either.
    QSignalSpy changes(store.get(), &RegistryStore::presenceChanged);
    store->recordVisit(imlet.id, "peer:invalid-time", "Ann", std::nullopt, false, at(0));
    store->recordVisit(imlet.id, "peer:invalid-time", "Ann", std::nullopt, false, QDateTime());
    // The one signal belongs to the first call; the invalid QDateTime adds none.
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(store->presence().value(imlet.id).value("peer:invalid-time").lastSeen, at(0));
}

// A shared page opens many tunnels at once: B's 300 openings over 25 s and
// C's five make two visits, and B's announces itself at 0, 10 and 20 s only.
TEST_F(ViewersTest, ManyTunnelsMakeOneVisitEach)
{
    SharingFile sharing;
    sharing.connections = {person('b', "Bea"), person('c', "Cal")};
    sharing.shares = QMap<QString, QMap<QString, QString>>{
        {uuidText(imlet.id), {{personID('b'), "open"}, {personID('c'), "openAndStart"}}}};
    withCenter(sharing);

    QSignalSpy changes(store.get(), &RegistryStore::presenceChanged);
    // The openings are 25/300 s apart, about 83 ms. Number 120 falls on 10 s exactly and number
    // 240 on 20 s; the last, at about 24.9 s, is under ten seconds after that and changes nothing.
    for (int i = 0; i < 300; ++i)
        peerVisit('b', "Bea", i * 25.0 / 300);
    // Seconds 3 to 7 all lie within ten seconds of Cal's first opening, so one signal comes of
    // them.
    for (int i = 0; i < 5; ++i)
        peerVisit('c', "Cal", 3 + i);

    EXPECT_EQ(store->presence().value(imlet.id).keys(),
              QStringList({"peer:" + personID('b'), "peer:" + personID('c')}));
    EXPECT_EQ(changes.count(), 3 + 1);
    // At 30 s Bea was last seen 10 s ago and Cal 27 s ago, both well under the 120 s that end a
    // viewing.
    const QList<Viewer> viewers = store->viewers(imlet.id, at(30));
    EXPECT_EQ(std::count_if(viewers.cbegin(), viewers.cend(), [](const Viewer &v) { return v.viewing; }), 2);
}

TEST_F(ViewersTest, JoinsVisitsWithAccessAndOpenings)
{
    SharingFile sharing;
    sharing.connections = {
        person('a', "Ann"),                                      // access, visiting
        person('b', "Bob"),                                      // visited, then lost access
        person('c', "Cy", Connection::State::needsMyApproval),   // waiting for me: never listed
        person('d', "Dee"),                                      // access, opened in an earlier launch
        person('e', "Eve"),                                      // access, never opened
        person('f', "Fay"),                                      // neither access nor visit
    };
    sharing.shares = QMap<QString, QMap<QString, QString>>{
        {uuidText(imlet.id),
         {{personID('a'), "open"}, {personID('c'), "open"}, {personID('d'), "openAndStart"}, {personID('e'), "open"}}}};
    // Bob has a persisted opening too, two days old; his visit at 0 s is later and is the one the
    // list shows.
    sharing.opened = QMap<QString, QMap<QString, QDateTime>>{
        {uuidText(imlet.id), {{personID('d'), kStart.addDays(-1)}, {personID('b'), kStart.addDays(-2)}}}};
    withCenter(sharing);

    peerVisit('a', "Ann", 0);
    peerVisit('b', "Bob", 0);
    peerVisit('c', "Cy", 0);
    phoneVisit("P1", "iPhone", 0);
    phoneVisit("P2", "Old phone", -120);

    // Ann and the iPhone visited 60 s ago and still view. Bob visited then too but has lost
    // access, and the old phone's visit is 180 s old, so both rank by their last opening, ahead of
    // Dee's from the day before.
    const QList<Viewer> viewers = store->viewers(imlet.id, at(60));
    // Viewing first (the same moment: by name), then by the latest opening,
    // never-opened last.
    EXPECT_EQ(names(viewers), QStringList({"Ann", "iPhone", "Bob", "Old phone", "Dee", "Eve"}));

    struct Case {
        const char *name;
        QString id;
        std::optional<QDateTime> lastOpened;
        bool viewing;
        std::optional<SharePermission> permission;
    } cases[] = {
        {"visiting with access", personID('a'), at(0), true, SharePermission::open},
        {"lost access: not viewing, no permission", personID('b'), at(0), false, std::nullopt},
        {"no visit this launch: the persisted opening", personID('d'), kStart.addDays(-1),
         false, SharePermission::openAndStart},
        {"never opened", personID('e'), std::nullopt, false, SharePermission::open},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Viewer> v = viewer(c.id, 60);
        ASSERT_TRUE(v);
        EXPECT_EQ(v->peerID, c.id);
        EXPECT_FALSE(v->isPhone());
        EXPECT_EQ(v->lastOpened, c.lastOpened);
        EXPECT_EQ(v->viewing, c.viewing);
        EXPECT_EQ(v->permission, c.permission);
        // Viewing and being online are separate: Ann is viewing here and yet not online.
        EXPECT_FALSE(v->isOnline);
    }

    const std::optional<Viewer> phone = viewer("phone:P1", 60);
    ASSERT_TRUE(phone);
    EXPECT_TRUE(phone->isPhone());
    EXPECT_EQ(phone->detail, "Safari on iPhone");
    EXPECT_EQ(phone->lastOpened, at(0));
    EXPECT_FALSE(phone->permission);
    EXPECT_FALSE(phone->isOnline);

    // Exactly 120 s after the last visit nobody is viewing any more.
    for (const Viewer &v : store->viewers(imlet.id, at(120)))
        EXPECT_FALSE(v.viewing) << v.name.toStdString();
    EXPECT_TRUE(viewer("phone:P1", 119.9)->viewing);
}

// A peer's visit is listed with the help of the center's connections, while a phone's visit
// suffices by itself. An empty center gives the same list as none, since it holds no connection
// with Ann's id.
TEST_F(ViewersTest, WithoutSharingOnlyPhonesAreListed)
{
    EXPECT_TRUE(store->viewers(imlet.id, at(0)).isEmpty());
    peerVisit('a', "Ann", 0);
    phoneVisit("P1", "iPhone", 0);
    EXPECT_EQ(names(store->viewers(imlet.id, at(1))), QStringList({"iPhone"}));

    withCenter(SharingFile());
    EXPECT_EQ(names(store->viewers(imlet.id, at(1))), QStringList({"iPhone"}));
}

TEST(ViewerOrder, PrecedesAsTheCardListsThem)
{
    auto row = [](const QString &name, std::optional<QDateTime> opened, bool viewing = false) {
        Viewer v;
        v.id = name;
        v.peerID = name;
        v.name = name;
        v.lastOpened = opened;
        v.viewing = viewing;
        return v;
    };
    // Where viewing or the opening decides, the names run the other way, Zed before Amy, so
    // sorting by name alone would fail. Plain text comparison would also put "Mac 10" before "Mac
    // 2" and "Bob" before "ann".
    struct Case {
        const char *name;
        Viewer first;
        Viewer second;
    } cases[] = {
        {"viewing before a later opening", row("Zed", at(0), true), row("Amy", at(50))},
        {"later opening first", row("Zed", at(50)), row("Amy", at(0))},
        {"never opened last", row("Zed", at(0)), row("Amy", std::nullopt)},
        {"same opening: numbers by value", row("Mac 2", at(0)), row("Mac 10", at(0))},
        {"same opening: letter case ignored", row("ann", at(0)), row("Bob", at(0))},
        {"neither opened: by name", row("Ann", std::nullopt), row("bob", std::nullopt)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Asked both ways round: sorting needs a strict order, in which two rows never precede
        // each other.
        EXPECT_TRUE(c.first.precedes(c.second));
        EXPECT_FALSE(c.second.precedes(c.first));
    }
}

}
