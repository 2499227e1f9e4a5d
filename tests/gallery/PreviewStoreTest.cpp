/*
 * Checks how PreviewStore pictures pages of this computer: which addresses qualify, when a capture
 * starts, and what happens to the file and the version counter. capture() hands a PageShot to the
 * snapshotter; when a picture comes back, the store writes it as a PNG named after the identifier
 * and raises the version, and deletion raises it too. PreviewCapture uses a snapshotter that holds
 * requests until the test answers them by index, so the states in between can be looked at.
 * ChromiumCapture runs the store with the real browser and waits with ended().
 */
#include "PreviewStore.h"

#include "CannedHttpServer.h"
#include "Defaults.h"
#include "PageSnapshotter.h"
#include "ProcessSignals.h"
#include "UuidText.h"
#include "support/HeldSnapshotter.h"
#include "support/OrphanReaper.h"
#include "support/Sandbox.h"
#include "support/WaitFor.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPointer>
#include <QSignalSpy>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;

struct LocalRow {
    const char *name;
    const char *url;
    bool local;
};

void PrintTo(const LocalRow &row, std::ostream *os)
{
    *os << row.name;
}

class LocalAddress : public ::testing::TestWithParam<LocalRow>
{
};

TEST_P(LocalAddress, AcceptsThisComputerByName)
{
    EXPECT_EQ(PreviewStore::isLocalAddress(QUrl(QString::fromUtf8(GetParam().url))), GetParam().local);
}

INSTANTIATE_TEST_SUITE_P(
    PreviewStore, LocalAddress,
    ::testing::Values(LocalRow{"localhost_with_port", "http://localhost:3000/", true},
                      LocalRow{"localhost_in_capitals", "HTTPS://LOCALHOST/", true},
                      LocalRow{"loopback", "http://127.0.0.1:8080/app", true},
                      LocalRow{"ipv6_loopback", "http://[::1]:5173/", true},
                      LocalRow{"unspecified", "http://0.0.0.0:8000/", true},
                      LocalRow{"under_localhost", "http://my-app.localhost:3000/", true},
                      LocalRow{"lan_address", "http://192.168.1.5:3000/", false},
                      LocalRow{"other_loopback_address", "http://127.0.0.2/", false},
                      LocalRow{"localhost_as_a_label_only", "http://localhost.example.com/", false},
                      LocalRow{"file_address", "file:///home/me/index.html", false},
                      LocalRow{"other_scheme", "ws://localhost:3000/", false},
                      LocalRow{"no_host", "http:/path", false}),
    [](const auto &info) { return std::string(info.param.name); });

QByteArray png(int width, int height, Qt::GlobalColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class PreviewCapture : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        folder = path(QStringLiteral("registry/Previews"));
    }

    QString file() const { return PreviewStore::previewFilePath(id, folder); }

    std::shared_ptr<HeldSnapshotter> fake = std::make_shared<HeldSnapshotter>();
    bool enabled = true;
    PreviewStore store{fake, [this] { return enabled; }};
    QUuid id = QUuid::createUuid();
    QString folder;
    const QUrl page{QStringLiteral("http://localhost:3000/")};
};

TEST_F(PreviewCapture, WritesThePictureAndMovesTheCounter)
{
    QSignalSpy changed(&store, &PreviewStore::versionsChanged);
    store.capture(id, page, folder);
    ASSERT_EQ(fake->held.size(), 1);
    // Refers into the held list, so it is used only before the next capture adds to that list.
    const PageShot &shot = fake->held[0].shot;
    EXPECT_EQ(shot.settle, 1500ms);
    EXPECT_EQ(shot.limit, 20s);
    EXPECT_FALSE(shot.userAgent);

    fake->answer(0, png(1280, 800, Qt::red));
    EXPECT_EQ(store.version(id), 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(file(), folder + u'/' + uuidText(id) + QStringLiteral(".png"));
    EXPECT_EQ(Sandbox::modeOf(file()) & 0777, 0600u);
    EXPECT_EQ(store.image(id, folder).pixelColor(5, 5), QColor(Qt::red));

    // A new picture is read afresh, not served from the cache.
    store.capture(id, page, folder);
    ASSERT_EQ(fake->held.size(), 2);
    fake->answer(1, png(1280, 800, Qt::green));
    EXPECT_EQ(store.version(id), 2);
    EXPECT_EQ(store.image(id, folder).pixelColor(5, 5), QColor(Qt::green));
}

TEST_F(PreviewCapture, PolicyLetsOnlyThisComputerThrough)
{
    store.capture(id, page, folder);
    ASSERT_EQ(fake->held.size(), 1);
    const PageShot::Policy policy = fake->held[0].shot.policy;
    ASSERT_TRUE(policy);
    EXPECT_FALSE(fake->held[0].shot.everyRequest) << "documents of every frame are what is checked";
    struct Row {
        const char *url;
        bool allowed;
    };
    for (const Row &row : {Row{"http://localhost:3000/next", true}, Row{"http://127.0.0.1:3000/frame", true},
                           Row{"http://192.168.1.5/", false}, Row{"https://accounts.example.com/login", false},
                           Row{"http://127.0.0.2/", false}}) {
        std::optional<bool> verdict;
        // The policy answers through a callback. verdict starts without a value, so a policy that
        // didn't call back, or did so only later, would fail the comparison instead of passing as
        // a refusal.
        policy(QUrl(QString::fromLatin1(row.url)), &store, [&](bool allowed) { verdict = allowed; });
        EXPECT_EQ(verdict, std::optional<bool>(row.allowed)) << row.url;
    }
}

TEST_F(PreviewCapture, NothingIsAskedForWhenItMustNotBe)
{
    struct Row {
        const char *name;
        bool enabled;
        const char *url;
    };
    for (const Row &row : {Row{"previews switched off", false, "http://localhost:3000/"},
                           Row{"an address on the network", true, "http://192.168.1.5:3000/"},
                           Row{"a file", true, "file:///tmp/index.html"}}) {
        enabled = row.enabled;
        store.capture(id, QUrl(QString::fromLatin1(row.url)), folder);
        EXPECT_TRUE(fake->held.isEmpty()) << row.name;
        EXPECT_FALSE(store.isCapturing(id)) << row.name;
    }
}

TEST_F(PreviewCapture, OneCaptureOfAnIdentifierAtATime)
{
    const QUuid other = QUuid::createUuid();
    store.capture(id, page, folder);
    store.capture(id, page, folder);
    store.capture(other, page, folder);
    // Three calls give two requests: the second for id is dropped while the first runs, and other
    // isn't held up by it.
    EXPECT_EQ(fake->held.size(), 2);
    fake->answer(0, std::nullopt);
    EXPECT_FALSE(store.isCapturing(id));
    EXPECT_EQ(store.version(id), 0) << "a failed capture changes nothing";
    store.capture(id, page, folder);
    EXPECT_EQ(fake->held.size(), 3) << "once it has ended, the identifier may be captured again";
}

TEST_F(PreviewCapture, DeletionDuringACaptureLeavesNoFile)
{
    writeFile(QStringLiteral("registry/Previews/") + uuidText(id) + QStringLiteral(".png"), png(4, 4, Qt::blue));
    store.capture(id, page, folder);
    // The deletion removes the old file and raises the version to 1. The capture still under way
    // was started before it, so its answer below may neither write the file nor move the counter
    // to 2.
    store.deletePreview(id, folder);
    EXPECT_FALSE(QFile::exists(file()));
    EXPECT_EQ(store.version(id), 1);
    fake->answer(0, png(1280, 800, Qt::red));
    EXPECT_FALSE(QFile::exists(file())) << "a removed imlet's picture would stay on disk for good";
    EXPECT_EQ(store.version(id), 1);

    // A capture that starts after the deletion writes again.
    store.capture(id, page, folder);
    fake->answer(1, png(1280, 800, Qt::red));
    EXPECT_TRUE(QFile::exists(file()));
}

TEST_F(PreviewCapture, DeletionWithoutAFileStillMovesTheCounter)
{
    store.deletePreview(id, folder);
    EXPECT_EQ(store.version(id), 1);
}

TEST_F(PreviewCapture, NoPictureWhilePreviewsAreOff)
{
    writeFile(QStringLiteral("registry/Previews/") + uuidText(id) + QStringLiteral(".png"), png(4, 4, Qt::blue));
    // Shows that the file can be read, so the empty image below is due to the switch alone.
    EXPECT_FALSE(store.image(id, folder).isNull());
    enabled = false;
    EXPECT_TRUE(store.image(id, folder).isNull());
}

TEST(PreviewSetting, ShowPreviewsIsOnUnlessSwitchedOff)
{
    // The setting is shared by the whole process, so it is cleared before and after. A missing
    // value and one that isn't a bool both count as on, while a stored false switches previews
    // off.
    Defaults::shared().remove(QStringLiteral("showPreviews"));
    EXPECT_TRUE(PreviewStore::previewsEnabled());
    Defaults::shared().setValue(QStringLiteral("showPreviews"), false);
    EXPECT_FALSE(PreviewStore::previewsEnabled());
    Defaults::shared().setValue(QStringLiteral("showPreviews"), QStringLiteral("not a bool"));
    EXPECT_TRUE(PreviewStore::previewsEnabled());
    Defaults::shared().remove(QStringLiteral("showPreviews"));
}

// Captures in the installed Chromium of pages served on 127.0.0.1.
class ChromiumCapture : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty())
            << "chromium is installed with the build dependencies";
        ASSERT_TRUE(server.isListening());
        ASSERT_TRUE(outside.isListening());
        folder = path(QStringLiteral("registry/Previews"));
        // Connected before any capture, so that TearDown knows the group of each browser that was
        // started.
        QObject::connect(chromium.get(), &ChromiumSnapshotter::browserStarted, &store,
                         [this](pid_t group) { groups.append(group); });
    }

    void TearDown() override
    {
        EXPECT_TRUE(waitUntil([this] { return chromium->browserGroup() < 0; }));
        for (pid_t group : groups)
            EXPECT_TRUE(waitUntil([group] { return !ProcessSignals::groupExists(group); }))
                << "no page or browser process is left";
        Sandbox::TearDown();
    }

    QString file() const { return PreviewStore::previewFilePath(id, folder); }
    // Waits longer than the 20s limit of a capture. It says only that no capture is running, which
    // is also true of one that failed or never began, so tests check the file or the version as
    // well.
    bool ended() { return waitUntil([this] { return !store.isCapturing(id); }, 40s); }
    int gets(const QByteArray &path) const
    {
        int count = 0;
        for (const CannedRequest &request : server.requests())
            count += request.path == path;
        return count;
    }

    OrphanReaper reaper;
    CannedHttpServer server{QHostAddress(QHostAddress::LocalHost)};
    // Loopback too, but not this computer by name: for the capture it is
    // the network outside.
    CannedHttpServer outside{QHostAddress(QStringLiteral("127.0.0.2"))};
    std::shared_ptr<ChromiumSnapshotter> chromium = std::make_shared<ChromiumSnapshotter>();
    PreviewStore store{chromium, [] { return true; }};
    QUuid id = QUuid::createUuid();
    QString folder;
    QList<pid_t> groups;
};

// A plain background with text in the upper part only: the middle of a 1280 by 800 picture shows
// the pure colour, while the top shows that text was drawn.
const QByteArray kBluePage = "<!doctype html><html><head><style>body{background:#3366cc;color:white;"
                             "font:32px sans-serif}</style></head><body><h1>Hello from a local page</h1>"
                             "<p>Some text on it.</p></body></html>";

struct PageRow {
    const char *name;
    const char *host;
};

void PrintTo(const PageRow &row, std::ostream *os)
{
    *os << row.name;
}

// ChromiumCapture is already a test fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second Test base.
class ChromiumPicture : public ChromiumCapture, public ::testing::WithParamInterface<PageRow>
{
};

TEST_P(ChromiumPicture, IsTheFirstScreenOfThePage)
{
    server.answer("/", CannedAnswer::page(200, kBluePage));
    QUrl url = server.url("/");
    url.setHost(QString::fromLatin1(GetParam().host));
    store.capture(id, url, folder);
    ASSERT_TRUE(ended());
    ASSERT_TRUE(QFile::exists(file()));
    EXPECT_EQ(store.version(id), 1);
    const QImage picture(file());
    ASSERT_EQ(picture.size(), QSize(1280, 800));
    const QColor centre = picture.pixelColor(640, 400);
    EXPECT_NEAR(centre.red(), 0x33, 2);
    EXPECT_NEAR(centre.green(), 0x66, 2);
    EXPECT_NEAR(centre.blue(), 0xcc, 2);
    bool oneColour = true;
    // Looks at every second pixel of every second row in the top left 600 by 200 and stops at the
    // first that differs from the background in the middle. A page without its text would pass the
    // colour check above but fail here.
    for (int y = 0; y < 200 && oneColour; y += 2)
        for (int x = 0; x < 600 && oneColour; x += 2)
            oneColour = picture.pixel(x, y) == picture.pixel(640, 400);
    EXPECT_FALSE(oneColour) << "the text is in the picture";
}

INSTANTIATE_TEST_SUITE_P(PreviewStore, ChromiumPicture,
                         ::testing::Values(PageRow{"loopback", "127.0.0.1"}, PageRow{"unspecified", "0.0.0.0"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ChromiumCapture, PageLeavingThisComputerIsNotPictured)
{
    outside.answer("/", CannedAnswer::page(200, kBluePage));
    // The first target can't be resolved, as .invalid is a reserved name, while the second is a
    // server that would answer. Both must end with no file and the counter at 0. The rows share
    // one id, so a picture from the first would also fail the second.
    server.answer("/invalid", CannedAnswer::redirect(302, "http://outside.invalid/"));
    server.answer("/outside", CannedAnswer::redirect(302, outside.url("/").toEncoded()));
    server.answer("/framed", CannedAnswer::page(200, "<iframe src=\"" + outside.url("/").toEncoded() + "\"></iframe>"));
    for (const char *path : {"/invalid", "/outside"}) {
        store.capture(id, server.url(path), folder);
        ASSERT_TRUE(ended()) << path;
        EXPECT_FALSE(QFile::exists(file())) << path;
        EXPECT_EQ(store.version(id), 0) << path;
    }
    // A page of this computer may still be pictured with a refused frame.
    store.capture(id, server.url("/framed"), folder);
    ASSERT_TRUE(ended());
    EXPECT_TRUE(QFile::exists(file()));
    EXPECT_TRUE(outside.requests().isEmpty()) << "no document outside was ever requested";
}

TEST_F(ChromiumCapture, PageThatNeverAnswersEndsAtTheLimit)
{
    CannedAnswer silent;
    silent.pace = CannedAnswer::Pace::Silent;
    server.answer("/", silent);
    store.capture(id, server.url("/"), folder);
    // Once the request is seen, the page is known to be waiting on the server, so the end comes
    // from the capture's limit and not from a browser that failed to start.
    ASSERT_TRUE(waitUntil([this] { return gets("/") > 0; }, 30s));
    ASSERT_TRUE(ended());
    EXPECT_FALSE(QFile::exists(file()));
    EXPECT_EQ(store.version(id), 0);
}

TEST_F(ChromiumCapture, TwoCapturesOfOneImletMakeOneRequest)
{
    server.answer("/", CannedAnswer::page(200, kBluePage));
    store.capture(id, server.url("/"), folder);
    store.capture(id, server.url("/"), folder);
    ASSERT_TRUE(ended());
    // The second call is dropped and not queued: one request, and one step of the counter.
    EXPECT_EQ(gets("/"), 1);
    EXPECT_EQ(store.version(id), 1);
}

TEST_F(ChromiumCapture, ImletRemovedWhileItsCaptureRunsLeavesNoFile)
{
    CannedAnswer late = CannedAnswer::page(200, kBluePage);
    // The delay leaves time to delete the preview while the browser is still waiting for the page.
    // The capture then still has to end, but its picture must not be written.
    late.delay = 1s;
    server.answer("/", late);
    store.capture(id, server.url("/"), folder);
    ASSERT_TRUE(waitUntil([this] { return gets("/") > 0; }, 30s));
    store.deletePreview(id, folder);
    ASSERT_TRUE(ended());
    EXPECT_FALSE(QFile::exists(file()));
}

} // namespace
