/*
 * Drives the popover's model against a real store, a running imlet and a real share, with raw
 * socket requests standing in for phones. The usual path is running(), which starts the imlet and
 * waits for it, then popover(), which sets the store and the project and calls appear(), then a
 * wait until body() says "running". Only from then on is there a listener that get() and knock()
 * can reach. The tests cover what the owner sees and can do: link and code, waiting phones, the
 * connection line, the hint, open Wi-Fi, problems, stopping and other ports.
 */
#include "ManagedRun.h"
#include "PhoneShare.h"
#include "PhoneSharePopoverModel.h"
#include "RegistryStore.h"
#include "support/FreePort.h"
#include "support/ListenerSandbox.h"
#include "support/RecordingClipboard.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const char iPhoneAgent[] = "Mozilla/5.0 (iPhone; CPU iPhone OS 17_4_1 like Mac OS X) AppleWebKit/605.1.15 "
                           "(KHTML, like Gecko) Version/17.4 Mobile/15E148 Safari/604.1";

// A live imlet opened on a phone the way the project page does it: the
// popover's model over the store, appearing.
class PhoneSharePopoverModelTest : public ListenerSandbox
{
protected:
    void SetUp() override
    {
        ListenerSandbox::SetUp();
        qputenv("IMLET_PHONE_ADDRESS", "127.0.0.1");
        saved = NetworkSafety::check();
        // The flag is read at each call, so a test can set it after SetUp. The lambda holds the
        // fixture, which is one more reason why TearDown has to put the old check back.
        NetworkSafety::check() = [this] { return openWiFi; };
    }
    void TearDown() override
    {
        // The model was given a plain pointer to the store, so it goes before the base class tears
        // down.
        model.reset();
        NetworkSafety::check() = saved;
        qunsetenv("IMLET_PHONE_ADDRESS");
        ListenerSandbox::TearDown();
    }

    // Starts an imlet whose page says "notes page", a text the tests look for to tell whether a
    // request got through to it. The wait uses EXPECT because ASSERT cannot be used in a function
    // that returns a value.
    ProjectRecord running()
    {
        port = freeLoopbackPort();
        ProjectRecord record = bashImlet(QStringLiteral("notes"),
                                         "echo 'notes page' > index.html\n"
                                         "echo \"Serving on http://127.0.0.1:$PORT/\"\n" + kServeOnPort, port);
        storeWith({record});
        store->open(record, false);
        EXPECT_TRUE(waitUntil([&] { return isLiveOn(record.id, port); }));
        return record;
    }

    // Replaces any model made before, so a reference from an earlier call no longer holds. Store
    // and project are set before appear(), which needs both to find the imlet.
    PhoneSharePopoverModel &popover(const ProjectRecord &record)
    {
        model = std::make_unique<PhoneSharePopoverModel>();
        model->setStore(store.get());
        model->setProjectIDText(record.id.toString());
        model->appear();
        return *model;
    }

    // One request from a phone; the answer once the share closes it.
    QByteArray get(const QByteArray &target, const QString &cookie = {})
    {
        // Needs a share that is already listening, so callers wait for the "running" body first.
        PhoneShare *share = model->share();
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, share->listener()->serverPort());
        // A failed connection gives an empty answer, which a caller sees as a missing text.
        if (!socket.waitForConnected(5000))
            return {};
        QByteArray request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: " + iPhoneAgent + "\r\n";
        if (!cookie.isEmpty())
            request += "Cookie: " + share->cookieName().toUtf8() + '=' + cookie.toUtf8() + "\r\n";
        socket.write(request + "\r\n");
        QByteArray answer;
        // The answer is gathered while waitUntil lets events through, since the share runs in this
        // same thread's event loop. The last readAll() picks up whatever is still buffered when
        // the connection closes.
        QObject::connect(&socket, &QTcpSocket::readyRead, [&] { answer += socket.readAll(); });
        waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; });
        return answer + socket.readAll();
    }
    // Sends the key but no cookie, so every knock counts as a new phone, even though they all come
    // from the same address with the same user agent.
    QByteArray knock() { return get("/?imlet_key=" + model->share()->key().toUtf8()); }

    static QString cookieOf(const QByteArray &answer)
    {
        // Takes the value only if it is exactly 22 characters long and made of letters, digits,
        // "_" and "-". Without a match the result is empty, which the caller has to check.
        static const QRegularExpression setCookie(QStringLiteral("Set-Cookie: imlet_[^=]+=([A-Za-z0-9_-]{22});"));
        return setCookie.match(QString::fromUtf8(answer)).captured(1);
    }

    // Has to be set before popover(), because the share looks at the network when it opens.
    bool openWiFi = false;
    int port = 0;
    NetworkSafety::Check saved;
    std::unique_ptr<PhoneSharePopoverModel> model;
};

TEST_F(PhoneSharePopoverModelTest, ARunningShareOffersItsLinkAsCodeAndCopyButShowsNoKey)
{
    const ProjectRecord record = running();
    PhoneSharePopoverModel &m = popover(record);
    ASSERT_TRUE(waitUntil([&] { return m.body() == u"running"; }));
    const QString link = m.share()->link()->toString(QUrl::FullyEncoded);
    const QString key = m.share()->key();

    const QString address = QStringLiteral("http://127.0.0.1:%1/").arg(m.share()->listener()->serverPort());
    EXPECT_EQ(m.addressText(), address);
    // The address shown is the link without its query, so the key is in the code and in the copied
    // link but in none of the visible texts checked below.
    EXPECT_EQ(link, address + QStringLiteral("?imlet_key=") + key);
    for (const QString &shown : {m.addressText(), m.footerText(), m.connectedText(), m.qrLabel()})
        EXPECT_FALSE(shown.contains(key)) << shown.toStdString();
    EXPECT_EQ(m.qrLabel(), QStringLiteral("QR code for notes"));
    // A short time: hours and minutes, never seconds.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Stops at \\d{1,2}[:.]\\d\\d( ?[AP]M)? or when notes stops\\.$"))
                    .match(m.footerText())
                    .hasMatch())
        << m.footerText().toStdString();

    // The code a phone's camera reads is exactly the link.
    QTemporaryDir dir;
    // The source is a data URL, and everything after its first comma is the picture in base64.
    const QByteArray png = QByteArray::fromBase64(m.qrSource().section(u',', 1).toLatin1());
    ASSERT_FALSE(png.isEmpty());
    QFile file(dir.filePath(QStringLiteral("code.png")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(png);
    // Closing writes out what is still buffered, so that zbarimg reads a whole picture.
    file.close();
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), file.fileName()});
    ASSERT_TRUE(zbar.waitForFinished(20000));
    // zbarimg ends its output with a line break, which is not part of the link.
    EXPECT_EQ(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), link);

    RecordingClipboard clipboard;
    m.copyLink();
    EXPECT_EQ(clipboard.copied, QStringList{link});

    // Closing and opening again shows the same share and key.
    PhoneShare *share = m.share();
    // Closing the popover leaves the share running. A share ends through stopSharing(), through
    // the store or with its imlet, as the tests further down show.
    m.disappear();
    m.appear();
    EXPECT_EQ(m.share(), share);
    EXPECT_EQ(m.share()->key(), key);
}

TEST_F(PhoneSharePopoverModelTest, WaitingPhonesAreCardsUntilTheOwnerAnswers)
{
    const ProjectRecord record = running();
    PhoneSharePopoverModel &m = popover(record);
    ASSERT_TRUE(waitUntil([&] { return m.body() == u"running"; }));
    EXPECT_FALSE(m.connected());

    // The first phone is let in; the next two wait at the door.
    const QString first = cookieOf(knock());
    // An empty value would mean that the share set no cookie, and the checks on the cards would
    // then say little.
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(m.connectedText(), QStringLiteral("Connected: iPhone"));
    knock();
    knock();
    ASSERT_EQ(m.cards().size(), 2);
    const QVariantMap one = m.cards().at(0).toMap();
    const QVariantMap two = m.cards().at(1).toMap();
    EXPECT_EQ(one.value("phrase").toString(), QStringLiteral("An iPhone"));
    EXPECT_EQ(one.value("rest").toString(), QStringLiteral(" wants to open notes"));
    EXPECT_EQ(one.value("symbol").toString(), QStringLiteral("iphone"));

    // Details open on the card asked, and on no other.
    m.toggleDetails(two.value("id").toString());
    EXPECT_FALSE(m.cards().at(0).toMap().value("expanded").toBool());
    EXPECT_TRUE(m.cards().at(1).toMap().value("expanded").toBool());
    // The time may be written with 12 or 24 hours and with a colon or a dot, since that depends on
    // the locale: "9:05 AM" and "09.05" both match.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Safari on iOS 17\\.4\\.1 · 127\\.0\\.0\\.1 · asked \\d{1,2}[:.]\\d\\d( ?[AP]M)?$"))
                    .match(m.cards().at(1).toMap().value("details").toString())
                    .hasMatch())
        << m.cards().at(1).toMap().value("details").toString().toStdString();
    m.toggleDetails(two.value("id").toString());
    EXPECT_FALSE(m.cards().at(1).toMap().value("expanded").toBool());

    // The id of a card is also the value of that phone's cookie, which is why the id can be handed
    // to get() to make a request as that phone.
    m.allow(one.value("id").toString());
    ASSERT_EQ(m.cards().size(), 1);
    EXPECT_EQ(m.connectedText(), QStringLiteral("Connected: iPhone and 1 more"));
    // The allowed phone now reaches the imlet with its cookie.
    EXPECT_TRUE(get("/", one.value("id").toString()).contains("notes page"));

    // Denying takes the card away without adding a device, so the count stays at two: the first
    // phone and the one allowed above. The denied phone's cookie does not get it to the page.
    m.deny(two.value("id").toString());
    EXPECT_TRUE(m.cards().isEmpty());
    EXPECT_EQ(m.share()->devices().size(), 2);
    EXPECT_FALSE(get("/", two.value("id").toString()).contains("notes page"));
}

TEST_F(PhoneSharePopoverModelTest, TheConnectionLineNamesTheFirstPhoneAndCountsTheRest)
{
    const ProjectRecord record = running();
    PhoneSharePopoverModel &m = popover(record);
    ASSERT_TRUE(waitUntil([&] { return m.body() == u"running"; }));

    // Builds a device directly, so that names and user agents can vary without a request for each.
    // Without a name, the line falls back to the kind read from the user agent.
    auto phone = [](const QString &id, const char *agent, std::optional<QString> name) {
        PhoneDevice device;
        device.id = id;
        device.address = QStringLiteral("127.0.0.2");
        device.userAgent = QString::fromLatin1(agent);
        device.name = name;
        return device;
    };
    const char pixel[] = "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) "
                         "Chrome/124.0 Mobile Safari/537.36";
    struct Row {
        const char *catches;
        QList<PhoneDevice> admitted;
        QString line;
    } rows[] = {
        {"a lone phone without a name is its kind", {phone("a", iPhoneAgent, {})}, "Connected: iPhone"},
        {"a typed name wins over the kind", {phone("a", pixel, QStringLiteral("Anna"))}, "Connected: Anna"},
        {"the rest are counted, not named",
         {phone("a", iPhoneAgent, {}), phone("b", pixel, QStringLiteral("Ben")), phone("c", pixel, {})},
         "Connected: iPhone and 2 more"},
    };
    for (const Row &row : rows) {
        // Ending the share drops the phones of the row before, and appear() then opens a fresh
        // one. Without this the counts would add up from row to row.
        store->endPhoneShare(record.id);
        m.appear();
        ASSERT_TRUE(waitUntil([&] { return m.body() == u"running"; })) << row.catches;
        // Admitted in list order, because the line names the first phone and counts the others:
        // three phones give "iPhone and 2 more".
        for (const PhoneDevice &device : row.admitted)
            m.share()->admit(device);
        EXPECT_TRUE(m.connected()) << row.catches;
        EXPECT_EQ(m.connectedText(), row.line) << row.catches;
    }
}

TEST_F(PhoneSharePopoverModelTest, TheHintComesAfterAWaitOnlyWhileNoPhoneIsIn)
{
    const ProjectRecord record = running();
    // Built by hand instead of through popover(), because the short delay has to be set before
    // appear() starts the wait for the hint.
    model = std::make_unique<PhoneSharePopoverModel>();
    model->setStore(store.get());
    model->setProjectIDText(record.id.toString());
    model->setHintDelay(50);
    model->appear();
    ASSERT_TRUE(waitUntil([&] { return model->body() == u"running"; }));
    ASSERT_TRUE(waitUntil([&] { return model->showsHint(); }));

    // As the first phone it is let in at once, and being connected is enough to take the hint
    // away.
    knock();
    EXPECT_TRUE(model->connected());
    EXPECT_FALSE(model->showsHint());
}

TEST_F(PhoneSharePopoverModelTest, OnOpenWiFiTheOwnerChoosesBeforeAnyLink)
{
    openWiFi = true;
    const ProjectRecord record = running();
    PhoneSharePopoverModel &m = popover(record);
    EXPECT_EQ(m.body(), QStringLiteral("openWiFi"));
    EXPECT_EQ(m.wifiTitle(), QStringLiteral("This Wi\u2011Fi has no password"));
    EXPECT_EQ(m.wifiText(), QStringLiteral("Others on it may be able to see your app's traffic."));
    EXPECT_TRUE(m.offersWaitForSecured());
    // The share exists already but has opened no port, so nothing can reach the imlet before the
    // owner has chosen.
    EXPECT_FALSE(m.share()->listener());

    // Waiting keeps the same body and changes only its texts and the offer to wait, while the way
    // to continue stays open.
    m.waitForSecured();
    EXPECT_EQ(m.body(), QStringLiteral("openWiFi"));
    EXPECT_EQ(m.wifiTitle(), QStringLiteral("Paused until you're on a secured network"));
    EXPECT_EQ(m.wifiText(), QStringLiteral("It starts by itself when this computer joins a Wi\u2011Fi with a password."));
    EXPECT_FALSE(m.offersWaitForSecured());

    m.continueAnyway();
    ASSERT_TRUE(waitUntil([&] { return m.body() == u"running"; }));
    // The redirect is the answer a first phone gets when it is let in, so the share works as usual
    // after this choice.
    EXPECT_TRUE(knock().contains("302 Found"));
}

TEST_F(PhoneSharePopoverModelTest, AProblemShowsAndTheNextOpeningReplacesTheShare)
{
    const ProjectRecord record = running();
    // Set after running(), so that the imlet itself starts normally and only its share fails.
    qputenv("IMLET_PHONE_ADDRESS", "not an address");
    PhoneSharePopoverModel &m = popover(record);
    ASSERT_TRUE(waitUntil([&] { return m.body() == u"problem"; }));
    EXPECT_FALSE(m.problemText().isEmpty());
    EXPECT_TRUE(m.addressText().isEmpty());
    EXPECT_TRUE(m.qrSource().isEmpty());

    // With the address corrected, opening the popover again makes a new share in place of the
    // failed one, whereas a healthy share is kept as it is.
    qputenv("IMLET_PHONE_ADDRESS", "127.0.0.1");
    m.disappear();
    m.appear();
    ASSERT_TRUE(waitUntil([&] { return m.body() == u"running"; }));
    // The store and the model must agree on the new share, or the popover would show one that the
    // store no longer knows.
    EXPECT_EQ(store->phoneShares().value(record.id), m.share());
}

TEST_F(PhoneSharePopoverModelTest, StopSharingClosesThePortAndTheNextOpeningHasANewKey)
{
    const ProjectRecord record = running();
    PhoneSharePopoverModel &m = popover(record);
    ASSERT_TRUE(waitUntil([&] { return m.body() == u"running"; }));
    // Key and port are read now because the share is gone after stopSharing().
    const QString key = m.share()->key();
    const quint16 listening = m.share()->listener()->serverPort();

    m.stopSharing();
    EXPECT_FALSE(store->phoneShares().contains(record.id));
    EXPECT_EQ(m.body(), QStringLiteral("none"));
    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, listening);
    EXPECT_FALSE(late.waitForConnected(2000));

    m.appear();
    ASSERT_TRUE(waitUntil([&] { return m.body() == u"running"; }));
    // A link handed out before the stop must not work on the new share, so its key has to differ.
    EXPECT_NE(m.share()->key(), key);

    // The imlet stops: its share goes, and the popover shows none of it.
    store->run(record.id)->stop();
    // The share ends as a result of the imlet's stop, which takes a moment, so the body is waited
    // for.
    ASSERT_TRUE(waitUntil([&] { return m.body() == u"none"; }));
    EXPECT_TRUE(m.footerText().isEmpty());
}

TEST_F(PhoneSharePopoverModelTest, OtherPortsOfTheImletsFolderAreWarnedAbout)
{
    const ProjectRecord record = running();
    // The listener helper takes folders relative to the home folder, so the imlet's absolute path
    // is converted first.
    const QString folder = QDir::home().relativeFilePath(record.projectPath);
    const int api = freeLoopbackPort();
    // Both servers are up before the popover appears, since the ports are read right after it
    // without a wait.
    ASSERT_GT(listen(api, folder), 0);
    // A server elsewhere is none of the imlet's business.
    ASSERT_GT(listen(freeLoopbackPort(), QStringLiteral("elsewhere")), 0);

    PhoneSharePopoverModel &m = popover(record);
    // The imlet's own port is left out as well, because the share does pass that one on.
    EXPECT_EQ(m.otherPorts(), QList<int>{api});
    EXPECT_EQ(m.portsWarning(), QStringLiteral("Calls to localhost:%1 won't work on the phone; only this app's own "
                                               "address is passed through.")
                                    .arg(api));
}

TEST_F(PhoneSharePopoverModelTest, AnImletThatIsNotRunningGetsAnEmptyPopover)
{
    // Stored but not opened, so there is no run that a share could belong to.
    const ProjectRecord record = bashImlet(QStringLiteral("idle"), kServeOnPort, freeLoopbackPort());
    storeWith({record});
    PhoneSharePopoverModel &m = popover(record);
    EXPECT_EQ(m.body(), QStringLiteral("none"));
    EXPECT_TRUE(store->phoneShares().isEmpty());
    // With no share, stopping and copying must simply do nothing, and the clipboard is left
    // untouched.
    m.stopSharing();
    RecordingClipboard clipboard;
    m.copyLink();
    EXPECT_TRUE(clipboard.copied.isEmpty());
}

} // namespace
