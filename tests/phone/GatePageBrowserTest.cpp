/*
 * Renders the gate pages in headless Chromium against a PhoneShare running on the loopback
 * address. SetUp() lets a first device in over a bare socket, so the phones the tests make with
 * phone() have to wait or stay locked out. A test opens a URL, polls the page's text with shows(),
 * reads details through evaluate() and gives the owner's answer directly on the share. Browser
 * commands go through call(), which turns the asynchronous reply into a returned value. Without a
 * Chromium program the tests are skipped.
 */
#include "HeadlessBrowser.h"
#include "PhonePictures.h"
#include "PhoneShare.h"

#include "WifiSecurity.h"
#include "support/Sandbox.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <QRegularExpression>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace std::chrono_literals;

const char iPhoneAgent[] = "Mozilla/5.0 (iPhone; CPU iPhone OS 17_4_1 like Mac OS X) AppleWebKit/605.1.15 "
                           "(KHTML, like Gecko) Version/17.4 Mobile/15E148 Safari/604.1";

// A phone's screen in CSS pixels.
constexpr int kPhoneWidth = 390;
constexpr int kPhoneHeight = 844;
// The gate page's background in each scheme.
const QColor kLight(0xf2, 0xf2, 0xf7);
// pictures() compares these with one rendered pixel exactly, so they have to change together with
// the page's own colours.
const QColor kDark(0, 0, 0);

// The imlet: one small page for every request.
class StandInImlet : public QObject
{
public:
    StandInImlet()
    {
        // Port 0 lets the system pick a free port, which port() then reports to SetUp().
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    // peek() leaves the bytes in the socket, so a request that comes in pieces is
                    // looked at again on the next readyRead until the blank line that ends its
                    // headers is there.
                    if (!socket->peek(16384).contains("\r\n\r\n"))
                        return;
                    socket->readAll();
                    const QByteArray body = "<!doctype html><title>Recipes</title><p>imlet page</p>";
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: "
                                  + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }

private:
    QTcpServer m_server;
};

// One phone: a browser context of its own (its own cookies) with one page
// the size of a phone's screen.
struct Phone {
    QString context;
    QString session;
};

// A real share on 127.0.0.1 whose first phone is already in, and headless
// Chromium as every later phone.
class GatePageBrowserTest : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        const QString program = HeadlessBrowser::programPath();
        // GTEST_SKIP returns from SetUp() but TearDown() still runs, with share, browser and saved
        // all empty.
        if (program.isEmpty())
            GTEST_SKIP() << "No Chromium is installed (no \"chromium\" on PATH and no chromiumPath setting), so the "
                            "gate pages cannot be rendered.";
        saved = NetworkSafety::check();
        // check() hands out a shared function that outlives this test, so the old one is kept in
        // saved and put back in TearDown().
        NetworkSafety::check() = [] { return false; };

        PhoneShare::Setup setup;
        // The share and the browser run on the same machine, so the loopback address takes the
        // place of the network address a phone would use.
        setup.address = [] { return LocalAddress{QStringLiteral("127.0.0.1"), QStringLiteral("lo")}; };
        setup.watch = [] { return std::make_unique<NetworkChangeWatch>(QDBusConnection(QStringLiteral("none"))); };
        share = std::make_unique<PhoneShare>(QUuid::createUuid(), imlet.port(), setup);
        share->gate.appName = QStringLiteral("Recipe Box");
        share->gate.iconDataURI = PhonePictures::pngDataURI(PhonePictures::applicationMark(152), 152);
        share->gate.ownerName = QStringLiteral("Anna");
        share->gate.photoDataURI = PhonePictures::pngDataURI(portrait(), 66);
        share->gate.macName = QStringLiteral("studio-laptop");
        share->start();
        ASSERT_TRUE(share->listener());
        base = QStringLiteral("http://127.0.0.1:%1").arg(share->listener()->serverPort());
        // Has to run before phone() opens the link, or the browser would take the place of the
        // first device and never see the waiting page.
        letInTheOwnersPhone();

        browser = std::make_unique<HeadlessBrowser>(program);
        ASSERT_TRUE(browser->start());
    }
    void TearDown() override
    {
        if (browser)
            browser->stop();
        // The browser goes before the share, since an open waiting page keeps polling it.
        browser.reset();
        share.reset();
        // saved is still empty when SetUp() skipped early, and assigning it then would replace the
        // real check with nothing.
        if (saved)
            NetworkSafety::check() = saved;
        Sandbox::TearDown();
    }

    static QImage portrait()
    {
        QImage image(66, 66, QImage::Format_ARGB32);
        image.fill(QColor(0xe8, 0xb4, 0x8a));
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(0x7a, 0x4a, 0x2e));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(33, 26), 13, 13);
        // The centre lies on the bottom edge, so only the upper half shows: shoulders from y 46
        // down to the edge at 66.
        painter.drawEllipse(QPointF(33, 66), 26, 20);
        return image;
    }

    // The first phone with the link gets in without asking; later ones wait.
    void letInTheOwnersPhone()
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, share->listener()->serverPort());
        ASSERT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
        socket.write("GET /?imlet_key=" + share->key().toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        // The share closing the connection marks the end of its answer; only then is the device
        // expected in the list.
        ASSERT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; }));
        ASSERT_EQ(share->devices().size(), 1);
    }

    // One command, waited for; its result, or none for an error.
    std::optional<QJsonObject> call(const QString &method, const QJsonObject &params, const QString &session = {},
                                    HeadlessBrowser::Wait wait = HeadlessBrowser::Wait::prompt)
    {
        bool arrived = false;
        // Stays empty when the command fails or when no reply comes within the 60 seconds below,
        // so callers treat both alike.
        std::optional<QJsonObject> answer;
        browser->send(method, params, session, [&](std::optional<QJsonObject> result) {
            arrived = true;
            answer = std::move(result);
        }, wait);
        waitUntil([&] { return arrived; }, 60s);
        return answer;
    }

    Phone phone()
    {
        // Each id comes from the step before: the context owns the target, and attaching to the
        // target gives the session that later commands name. A failed command leaves an empty
        // string rather than stopping the test here.
        Phone made;
        made.context = call(QStringLiteral("Target.createBrowserContext"), {})
                           .value_or(QJsonObject())
                           .value(QStringLiteral("browserContextId"))
                           .toString();
        const QString target = call(QStringLiteral("Target.createTarget"),
                                    {{QStringLiteral("url"), QStringLiteral("about:blank")},
                                     {QStringLiteral("browserContextId"), made.context}})
                                   .value_or(QJsonObject())
                                   .value(QStringLiteral("targetId"))
                                   .toString();
        // With flatten set, commands for the page travel over the same connection and are told
        // apart by this session id.
        made.session = call(QStringLiteral("Target.attachToTarget"),
                            {{QStringLiteral("targetId"), target}, {QStringLiteral("flatten"), true}})
                           .value_or(QJsonObject())
                           .value(QStringLiteral("sessionId"))
                           .toString();
        // A scale factor of 1 makes one CSS pixel one image pixel, which gives the 390 by 844
        // screenshot that pictures() insists on.
        call(QStringLiteral("Emulation.setDeviceMetricsOverride"),
             {{QStringLiteral("width"), kPhoneWidth},
              {QStringLiteral("height"), kPhoneHeight},
              {QStringLiteral("deviceScaleFactor"), 1},
              {QStringLiteral("mobile"), true}},
             made.session);
        call(QStringLiteral("Emulation.setUserAgentOverride"), {{QStringLiteral("userAgent"), iPhoneAgent}},
             made.session);
        scheme(made, false);
        return made;
    }

    void scheme(const Phone &phone, bool dark)
    {
        const QJsonObject feature{{QStringLiteral("name"), QStringLiteral("prefers-color-scheme")},
                                  {QStringLiteral("value"), dark ? QStringLiteral("dark") : QStringLiteral("light")}};
        call(QStringLiteral("Emulation.setEmulatedMedia"), {{QStringLiteral("features"), QJsonArray{feature}}},
             phone.session);
    }

    void open(const Phone &phone, const QString &url)
    {
        call(QStringLiteral("Page.navigate"), {{QStringLiteral("url"), url}}, phone.session,
             HeadlessBrowser::Wait::onPage);
    }

    // A JavaScript expression's value on the phone's page.
    QJsonValue evaluate(const Phone &phone, const QString &expression)
    {
        // The protocol wraps the value as result.value. An error gives an undefined QJsonValue,
        // which converts to an empty string, 0 or false.
        return call(QStringLiteral("Runtime.evaluate"),
                    {{QStringLiteral("expression"), expression}, {QStringLiteral("returnByValue"), true}},
                    phone.session)
            .value_or(QJsonObject())
            .value(QStringLiteral("result"))
            .toObject()
            .value(QStringLiteral("value"));
    }

    bool shows(const Phone &phone, const QString &text)
    {
        // While the page loads the expression is false, not text, and toString() makes that an
        // empty string, so the poll goes on. This also carries a test over a reload, as the text
        // is read afresh on each try.
        return waitUntil([&] {
            return evaluate(phone, QStringLiteral("document.readyState === 'complete' && document.body && "
                                                  "document.body.innerText"))
                .toString()
                .contains(text);
        }, 30s);
    }

    QImage picture(const Phone &phone)
    {
        // The screenshot comes as base64 text inside JSON. If the command fails the bytes are
        // empty and the QImage is null, which the size check in pictures() catches.
        const QByteArray png = QByteArray::fromBase64(call(QStringLiteral("Page.captureScreenshot"),
                                                           {{QStringLiteral("format"), QStringLiteral("png")}},
                                                           phone.session)
                                                          .value_or(QJsonObject())
                                                          .value(QStringLiteral("data"))
                                                          .toString()
                                                          .toLatin1());
        return QImage::fromData(png, "PNG");
    }

    // The page in both schemes: each picture is phone-sized, its background
    // (the top-left corner, outside the card) the scheme's own, and it is
    // saved under IMLET_SCREENSHOT_DIR when that names a folder. Without
    // colours of its own a page gets the browser's light or dark canvas.
    void pictures(const Phone &phone, const QString &name, std::optional<QColor> light = {},
                  std::optional<QColor> dark = {})
    {
        struct Scheme {
            bool dark;
            std::optional<QColor> background;
        };
        for (const Scheme &s : {Scheme{false, light}, Scheme{true, dark}}) {
            SCOPED_TRACE(s.dark ? "dark" : "light");
            scheme(phone, s.dark);
            const QImage shot = picture(phone);
            ASSERT_EQ(shot.size(), QSize(kPhoneWidth, kPhoneHeight));
            const QColor corner = shot.pixelColor(2, 2);
            // Without an expected colour only a range is checked: lightness runs from 0 to 255,
            // and the canvas must be under 48 in dark or above 240 in light.
            if (s.background)
                EXPECT_EQ(corner.rgb(), s.background->rgb()) << corner.name().toStdString();
            else
                EXPECT_TRUE(s.dark ? corner.lightness() < 48 : corner.lightness() > 240) << corner.name().toStdString();
            const QString folder = qEnvironmentVariable("IMLET_SCREENSHOT_DIR");
            if (!folder.isEmpty() && QDir().mkpath(folder))
                shot.save(folder + u'/' + name + (s.dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")));
        }
        scheme(phone, false);
    }

    // Adds the query itself, so path must not bring one: /recipes becomes base, then
    // /recipes?imlet_key= and the key.
    QString keyed(const QString &path) const { return base + path + QStringLiteral("?imlet_key=") + share->key(); }

    StandInImlet imlet;
    NetworkSafety::Check saved;
    std::unique_ptr<PhoneShare> share;
    std::unique_ptr<HeadlessBrowser> browser;
    QString base;
};

TEST_F(GatePageBrowserTest, AWaitingPhoneNamesItselfAndSeesTheOwnersNo)
{
    const Phone visitor = phone();
    open(visitor, keyed(QStringLiteral("/")));
    ASSERT_TRUE(shows(visitor, QStringLiteral("Waiting for Anna to allow this device")));
    ASSERT_EQ(share->waiting().size(), 1);
    EXPECT_EQ(share->waiting().first().browser(), QStringLiteral("Safari on iOS 17.4.1"));
    EXPECT_EQ(evaluate(visitor, QStringLiteral("document.title")).toString(), QStringLiteral("Recipe Box"));
    EXPECT_EQ(evaluate(visitor, QStringLiteral("location.search")).toString(), QStringLiteral("?imlet_key=") + share->key())
        << "a waiting phone stays where it asked";
    EXPECT_EQ(evaluate(visitor, QStringLiteral("document.querySelector('.by').innerText")).toString().trimmed(),
              QStringLiteral("Anna · studio-laptop"));
    EXPECT_EQ(evaluate(visitor, QStringLiteral("document.images.length")).toInt(), 2);
    // A broken image also counts as complete, but its naturalWidth is 0.
    EXPECT_TRUE(evaluate(visitor, QStringLiteral("[...document.images].every(i => i.complete && i.naturalWidth > 0)"))
                    .toBool())
        << "the icon and the photo decode";
    pictures(visitor, QStringLiteral("phone-gate-waiting"), kLight, kDark);

    // The page's own form sends the name to the share.
    evaluate(visitor, QStringLiteral("document.getElementById('n').value = '  Ben  ';"
                                     "document.getElementById('f').requestSubmit(); true"));
    // requestSubmit() fires the page's submit event, which a plain submit() would bypass. The
    // spaces typed around Ben are gone by the time the share holds the name.
    ASSERT_TRUE(waitUntil([&] { return share->waiting().first().name == QStringLiteral("Ben"); }));
    EXPECT_TRUE(shows(visitor, QStringLiteral("Sent as Ben.")));
    EXPECT_TRUE(evaluate(visitor, QStringLiteral("document.getElementById('f') === null")).toBool());

    // Its polling sees the owner's answer and reloads into the denied page.
    share->deny(share->waiting().first().id);
    ASSERT_TRUE(shows(visitor, QStringLiteral("Anna didn\u2019t allow this device.")));
    EXPECT_FALSE(evaluate(visitor, QStringLiteral("document.body.innerText")).toString().contains(u"Waiting"));
    // The sum is 0 only if both counts are; with no script left the page cannot poll any further.
    EXPECT_EQ(evaluate(visitor, QStringLiteral("document.scripts.length + document.forms.length")).toInt(), 0);
    pictures(visitor, QStringLiteral("phone-gate-denied"), kLight, kDark);
}

TEST_F(GatePageBrowserTest, AnAllowedPhoneMovesOnToWhereItAsked)
{
    const Phone visitor = phone();
    open(visitor, keyed(QStringLiteral("/recipes")));
    ASSERT_TRUE(shows(visitor, QStringLiteral("Waiting for Anna")));
    ASSERT_EQ(share->waiting().size(), 1);

    // Taken while the page still waits; an ordinary navigation to the app would raise it by one.
    const int pages = evaluate(visitor, QStringLiteral("history.length")).toInt();

    share->allow(share->waiting().first().id);
    // This text comes from StandInImlet, so it shows that the request went through the share to
    // the app.
    ASSERT_TRUE(shows(visitor, QStringLiteral("imlet page")));
    // The key is gone from the address: /recipes was opened with ?imlet_key= and plain /recipes is
    // left.
    EXPECT_EQ(evaluate(visitor, QStringLiteral("location.pathname + location.search")).toString(),
              QStringLiteral("/recipes"));
    EXPECT_EQ(evaluate(visitor, QStringLiteral("history.length")).toInt(), pages)
        << "the waiting page leaves no entry to go back to";
}

TEST_F(GatePageBrowserTest, APhoneWithoutTheLinkSeesOnlyTheLock)
{
    const Phone stranger = phone();
    open(stranger, base + QStringLiteral("/recipes"));
    ASSERT_TRUE(shows(stranger, QStringLiteral("Scan the code in Imlet")));
    EXPECT_TRUE(evaluate(stranger, QStringLiteral("document.body.innerText"))
                    .toString()
                    .contains(QStringLiteral("This app is shared from a computer with Imlet. Open \u201cOpen on "
                                             "iPhone\u2026\u201d there and scan its code to get in.")));
    // The whole markup is searched, so a name in the title, an attribute or a script would be
    // found as well as visible text.
    const QString text = evaluate(stranger, QStringLiteral("document.documentElement.outerHTML")).toString();
    for (const char *private_ : {"Recipe Box", "Anna", "studio-laptop"})
        EXPECT_FALSE(text.contains(QLatin1String(private_))) << private_;
    EXPECT_TRUE(share->waiting().isEmpty());
    pictures(stranger, QStringLiteral("phone-gate-locked"));
}

} // namespace
