/*
 * Drives a store that shares a running imlet with a phone, and checks when a share is opened,
 * reused, replaced and ended. The fixture starts a real imlet on a loopback port, fixes the shared
 * address through an environment variable and swaps the network check; the address and the check
 * are reset in the tear-down. The tests then speak plain HTTP to the share's own listener: a
 * request with the key earns a cookie, and the cookie opens the page and leaves a visit in the
 * store's presence. A share belongs to a record id and needs a live run, so a test that shares
 * waits for the imlet to be live first.
 */
#include "ManagedRun.h"
#include "PhoneShare.h"
#include "RegistryStore.h"
#include "support/FreePort.h"
#include "support/ListenerSandbox.h"
#include "support/WaitFor.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace {

// The first test reads its expected visit out of this text: "iPhone OS 17_4_1" becomes "iOS
// 17.4.1" and the Safari part names the browser. Change one and the other must follow.
const char iPhoneAgent[] = "Mozilla/5.0 (iPhone; CPU iPhone OS 17_4_1 like Mac OS X) AppleWebKit/605.1.15 "
                           "(KHTML, like Gecko) Version/17.4 Mobile/15E148 Safari/604.1";

class RegistryStorePhoneTest : public ListenerSandbox
{
protected:
    void SetUp() override
    {
        ListenerSandbox::SetUp();
        qputenv("IMLET_PHONE_ADDRESS", "127.0.0.1");
        // check() hands out a reference, so the assignment below replaces the check for whoever
        // asks next, beyond this fixture too. The old one has to be copied first or TearDown has
        // nothing to put back.
        saved = NetworkSafety::check();
        NetworkSafety::check() = [] { return false; };
    }
    void TearDown() override
    {
        NetworkSafety::check() = saved;
        qunsetenv("IMLET_PHONE_ADDRESS");
        ListenerSandbox::TearDown();
    }

    // A live imlet serving its folder, with an index page to tell it by.
    ProjectRecord running()
    {
        // The port is picked before the record is made, because the same number goes into the
        // record and into the wait for isLiveOn. Returning before that wait ends would let a test
        // ask for a share while the run has no address yet.
        const int port = freeLoopbackPort();
        ProjectRecord record = bashImlet(QStringLiteral("notes"),
                                         "echo 'notes page' > index.html\n"
                                         "echo \"Serving on http://127.0.0.1:$PORT/\"\n" + kServeOnPort, port);
        storeWith({record});
        store->open(record, false);
        EXPECT_TRUE(waitUntil([&] { return isLiveOn(record.id, port); }));
        return record;
    }

    // Sends one GET as the iPhone and returns the raw answer, head and body together, or an empty
    // array if no connection comes about within 5 seconds. No length is parsed: the answer counts
    // as whole once the other side closes, so this relies on the listener closing after it has
    // answered.
    QByteArray get(PhoneShare &share, const QByteArray &target, const QString &cookie = {})
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, share.listener()->serverPort());
        if (!socket.waitForConnected(5000))
            return {};
        QByteArray request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: " + iPhoneAgent + "\r\n";
        if (!cookie.isEmpty())
            request += "Cookie: " + share.cookieName().toUtf8() + '=' + cookie.toUtf8() + "\r\n";
        socket.write(request + "\r\n");
        QByteArray answer;
        QObject::connect(&socket, &QTcpSocket::readyRead, [&] { answer += socket.readAll(); });
        waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; });
        // Bytes that the handler has not taken by the time the socket closes are still in its
        // buffer, so they are added here.
        return answer + socket.readAll();
    }

    // The value must be exactly 22 characters from the listed set and end at a semicolon. If the
    // answer sets no such cookie the match fails and captured(1) is empty, which is what the
    // caller asserts on.
    static QString cookieOf(const QByteArray &answer)
    {
        static const QRegularExpression setCookie(QStringLiteral("Set-Cookie: imlet_[^=]+=([A-Za-z0-9_-]{22});"));
        return setCookie.match(QString::fromUtf8(answer)).captured(1);
    }

    NetworkSafety::Check saved;
};

TEST_F(RegistryStorePhoneTest, OneShareAnImletOnItsPortWithVisitsRecorded)
{
    const ProjectRecord record = running();
    PhoneShare *share = store->openPhoneShare(record);
    ASSERT_TRUE(share);
    ASSERT_TRUE(waitUntil([&] { return share->link().has_value(); }));
    // Asking again for the same live run returns the same object, so a link the owner already
    // shows stays good.
    EXPECT_EQ(store->openPhoneShare(record), share);
    const QString key = share->key();
    EXPECT_EQ(share->targetPort(), store->run(record.id)->detectedURL()->port());
    EXPECT_EQ(share->gate.appName, QStringLiteral("notes"));
    // Without an icon of its own the gate shows Imlet's mark.
    EXPECT_TRUE(share->gate.iconDataURI && share->gate.iconDataURI->startsWith("data:image/png;base64,"));

    // The first request trades the key for a cookie. The second leaves the key out, so the cookie
    // alone must open the page.
    const QString cookie = cookieOf(get(*share, "/?imlet_key=" + key.toUtf8()));
    ASSERT_FALSE(cookie.isEmpty());
    EXPECT_TRUE(get(*share, "/", cookie).contains("notes page"));
    // Presence is looked up first by record id and then by "phone:" followed by the cookie's
    // value.
    ASSERT_TRUE(store->presence().value(record.id).contains(QStringLiteral("phone:") + cookie));
    const Visit visit = store->presence().value(record.id).value(QStringLiteral("phone:") + cookie);
    EXPECT_EQ(visit.name, QStringLiteral("iPhone"));
    EXPECT_EQ(visit.detail, QStringLiteral("Safari on iOS 17.4.1"));
    EXPECT_TRUE(visit.viaPhone);

    // A second phone waits, and the owner is asked.
    QSignalSpy asked(store.get(), &RegistryStore::phoneAsked);
    // The key is right but no cookie is sent, so this counts as another device: it gets the
    // waiting page, and the store emits phoneAsked once with the record as first argument.
    EXPECT_TRUE(get(*share, "/?imlet_key=" + key.toUtf8()).contains("to allow this device"));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().at(0).value<ProjectRecord>().id, record.id);

    // The run ends: so does the share.
    const quint16 port = share->listener()->serverPort();
    store->run(record.id)->stop();
    ASSERT_TRUE(waitUntil([&] { return !store->phoneShares().contains(record.id); }));
    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, port);
    // A refused connection shows that the listener itself has closed, not merely that the share
    // has left the store's list.
    EXPECT_FALSE(late.waitForConnected(2000));
}

TEST_F(RegistryStorePhoneTest, StoppingAndReopeningMakesANewKey)
{
    const ProjectRecord record = running();
    PhoneShare *first = store->openPhoneShare(record);
    ASSERT_TRUE(first);
    // The key is copied out because the share it came from is ended on the next line.
    const QString key = first->key();
    store->endPhoneShare(record.id);
    EXPECT_FALSE(store->phoneShares().contains(record.id));
    // Ending a share that is already gone must be accepted quietly, so it is done twice.
    store->endPhoneShare(record.id);

    PhoneShare *second = store->openPhoneShare(record);
    ASSERT_TRUE(second);
    EXPECT_NE(second->key(), key);
}

TEST_F(RegistryStorePhoneTest, AFailedShareIsReplaced)
{
    const ProjectRecord record = running();
    qputenv("IMLET_PHONE_ADDRESS", "not an address");
    // An address that cannot be used still yields a share, not null: it carries a problem and has
    // no link. A caller therefore has to look at problem() and not just at the pointer.
    PhoneShare *failed = store->openPhoneShare(record);
    ASSERT_TRUE(failed);
    EXPECT_TRUE(failed->problem());
    EXPECT_FALSE(failed->link());

    qputenv("IMLET_PHONE_ADDRESS", "127.0.0.1");
    PhoneShare *fresh = store->openPhoneShare(record);
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(fresh->link());
    EXPECT_EQ(store->phoneShares().value(record.id), fresh);
}

// The old link names an address this computer no longer has; a phone could
// not follow it, so the owner gets a new one.
TEST_F(RegistryStorePhoneTest, AShareWhoseAddressLeftIsReplaced)
{
    const ProjectRecord record = running();
    PhoneShare *old = store->openPhoneShare(record);
    ASSERT_TRUE(old && old->link());
    // Key and port are copied before the next openPhoneShare, which replaces this share.
    const QString oldKey = old->key();
    const quint16 oldPort = old->listener()->serverPort();

    qputenv("IMLET_PHONE_ADDRESS", "127.0.0.5");
    PhoneShare *fresh = store->openPhoneShare(record);
    ASSERT_TRUE(fresh && fresh->link());
    EXPECT_EQ(fresh->link()->host(), QStringLiteral("127.0.0.5"));
    EXPECT_NE(fresh->key(), oldKey);
    EXPECT_EQ(store->phoneShares().value(record.id), fresh);
    // With the address unchanged since, the replacement is reused like any healthy share.
    EXPECT_EQ(store->openPhoneShare(record), fresh);

    QTcpSocket stale;
    stale.connectToHost(QHostAddress::LocalHost, oldPort);
    EXPECT_FALSE(stale.waitForConnected(5000));
}

// The imlet is registered but not opened, so there is no run to share. The answer is null, the
// list stays empty and no change is signalled.
TEST_F(RegistryStorePhoneTest, NothingToShareWithoutARun)
{
    const ProjectRecord record = bashImlet(QStringLiteral("idle"), "sleep 300\n");
    storeWith({record});
    QSignalSpy changed(store.get(), &RegistryStore::phoneSharesChanged);
    EXPECT_FALSE(store->openPhoneShare(record));
    EXPECT_TRUE(store->phoneShares().isEmpty());
    EXPECT_EQ(changed.size(), 0);
}

} // namespace
