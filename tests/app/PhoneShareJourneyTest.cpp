/*
 * Plays the whole way of a second phone through a share, from the scanned link to the imlet's
 * page, with real curl requests and a fake notification server. The imlet must be live before its
 * share is opened, and the share passes requests on from its own port. The first phone is let in
 * at once, the second waits until "Allow" is clicked in the notification, and its cookie then
 * opens the page. The imlet logs the request heads it gets, which shows what the share passes on.
 */
#include "ManagedRun.h"
#include "PhoneShare.h"
#include "RegistryStore.h"
#include "RunNotifier.h"
#include "support/FakeNotificationServer.h"
#include "support/FreePort.h"
#include "support/ListenerSandbox.h"
#include "support/WaitFor.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

const char iPhoneAgent[] = "Mozilla/5.0 (iPhone; CPU iPhone OS 17_4_1 like Mac OS X) AppleWebKit/605.1.15 "
                           "(KHTML, like Gecko) Version/17.4 Mobile/15E148 Safari/604.1";

// An imlet that keeps every request head it is sent.
const QByteArray kLoggingServer = R"(cat > serve.py <<'PY'
import http.server, sys
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open('heads.log', 'a') as log:
            log.write(self.requestline + '\n' + str(self.headers) + '\n')
        body = b'x-page'
        self.send_response(200)
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
http.server.HTTPServer(('127.0.0.1', int(sys.argv[1])), Handler).serve_forever()
PY
echo "Serving on http://127.0.0.1:$PORT/"
exec python3 serve.py "$PORT"
)";

class PhoneShareJourneyTest : public ListenerSandbox
{
protected:
    void SetUp() override
    {
        ListenerSandbox::SetUp();
        // Puts the share on loopback, so the expected link can be written out in full and no real
        // network is needed.
        qputenv("IMLET_PHONE_ADDRESS", "127.0.0.1");
        saved = NetworkSafety::check();
        // The check is replaced for the whole process, with an answer that lets the share start
        // without asking the owner about the network. The old check is kept in saved and put back
        // in TearDown, so later tests do not inherit this one.
        NetworkSafety::check() = [] { return false; };
    }
    void TearDown() override
    {
        NetworkSafety::check() = saved;
        qunsetenv("IMLET_PHONE_ADDRESS");
        ListenerSandbox::TearDown();
    }

    // curl as a phone would run it, without blocking the share that answers.
    QByteArray curl(const QStringList &arguments)
    {
        QProcess process;
        process.setWorkingDirectory(home());
        process.start(QStringLiteral("curl"), QStringList{QStringLiteral("-s"), QStringLiteral("--max-time"),
                                                          QStringLiteral("20")} + arguments);
        // The share answers from this same process, so the wait polls the state instead of calling
        // waitForFinished(), which would hold up the event loop. Its 30 seconds are longer than
        // curl's own 20, so curl gives up first.
        waitUntil([&] { return process.state() == QProcess::NotRunning; }, std::chrono::seconds(30));
        return process.readAllStandardOutput();
    }

    NetworkSafety::Check saved;
};

TEST_F(PhoneShareJourneyTest, ASecondPhoneWaitsUntilTheOwnerAllowsItFromTheNotification)
{
    FakeNotificationServer server;
    ASSERT_TRUE(server.registered());
    const int port = freeLoopbackPort();
    const ProjectRecord record = bashImlet(QStringLiteral("X"), kLoggingServer, port);
    storeWith({record});
    RunNotifier notifier;
    // Attached before anything runs, so that the notifier is already following the store when a
    // phone starts to wait.
    notifier.attach(store.get());
    store->open(record, false);
    ASSERT_TRUE(waitUntil([&] { return isLiveOn(record.id, port); }));

    PhoneShare *share = store->openPhoneShare(record);
    ASSERT_TRUE(share);
    ASSERT_TRUE(waitUntil([&] { return share->link().has_value(); }));
    const QString link = share->link()->toString();
    // The link carries the port of the share's own listener, not the port the imlet serves on.
    EXPECT_EQ(link, QStringLiteral("http://127.0.0.1:%1/?imlet_key=%2").arg(share->listener()->serverPort()).arg(share->key()));
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(share->listener()->serverPort());

    // The owner's own phone first: let in at once.
    const QByteArray first = curl({QStringLiteral("-i"), QStringLiteral("--interface"), QStringLiteral("127.0.0.3"), link});
    EXPECT_TRUE(first.startsWith("HTTP/1.1 302 Found\r\n")) << first.toStdString();

    // Then someone else's.
    const QString jar = path(QStringLiteral("jar"));
    // A different loopback address makes this request come from a second device. The cookie it is
    // given goes into the jar, and the later calls send it back with -b to be known as the same
    // phone.
    const QByteArray waiting = curl({QStringLiteral("--interface"), QStringLiteral("127.0.0.2"), QStringLiteral("-A"),
                                     QString::fromLatin1(iPhoneAgent), QStringLiteral("-c"), jar,
                                     base + QStringLiteral("/app?x=1&imlet_key=") + share->key()});
    EXPECT_TRUE(waiting.contains("to allow this device")) << waiting.toStdString();
    ASSERT_EQ(share->waiting().size(), 1);
    const PhoneDevice asking = share->waiting().first();
    EXPECT_EQ(asking.address, QStringLiteral("127.0.0.2"));
    EXPECT_EQ(asking.browser(), QStringLiteral("Safari on iOS 17.4.1"));

    ASSERT_TRUE(server.waitForCalls(1));
    const FakeNotificationServer::Call asked = server.last();
    EXPECT_EQ(asked.summary, QStringLiteral("An iPhone wants to open X"));
    EXPECT_EQ(asked.body, QStringLiteral("It has your Open on iPhone link. Allow it only if you know who it is."));
    // A click on the notification itself shows the imlet.
    EXPECT_EQ(asked.actions, (QStringList{"default", "Open", "allow", "Allow", "deny", "Deny"}));
    EXPECT_FALSE(asked.summary.contains(share->key()) || asked.body.contains(share->key()));

    server.click(asked.id, QStringLiteral("allow"));
    // Two devices: the first phone, let in without a question, and the one just allowed.
    ASSERT_TRUE(waitUntil([&] { return share->waiting().isEmpty() && share->devices().size() == 2; }));
    // The target the phone first asked for comes back without the key: "/app?x=1&imlet_key=…" has
    // become "/app?x=1".
    EXPECT_EQ(curl({QStringLiteral("-b"), jar, base + QStringLiteral("/__imlet/status")}),
              QByteArray("{\"state\":\"allowed\",\"to\":\"/app?x=1\"}"));
    EXPECT_EQ(curl({QStringLiteral("-b"), jar, base + QStringLiteral("/app?x=1")}), QByteArray("x-page"));

    QFile heads(record.projectPath + QStringLiteral("/heads.log"));
    ASSERT_TRUE(waitUntil([&] { return heads.exists(); }));
    ASSERT_TRUE(heads.open(QIODevice::ReadOnly));
    const QByteArray seen = heads.readAll();
    EXPECT_TRUE(seen.contains("GET /app?x=1 HTTP/1.1")) << seen.toStdString();
    // The phone did send the share's cookie with this request, so its absence from the log shows
    // that it was taken out before the request was passed on.
    EXPECT_FALSE(seen.contains(share->cookieName().toUtf8())) << seen.toStdString();
    EXPECT_TRUE(store->presence().value(record.id).contains(QStringLiteral("phone:") + asking.id));
}

} // namespace
