/*
 * Has the installed Chromium picture pages served on loopback, and checks the pictures, the
 * requests the servers saw and the end of the browser's processes. link() passes an address
 * through BrowserLinkSnapshotter, which brings the address policy, to a shared
 * ChromiumSnapshotter; the answer comes back later into a Result. The teardown waits until the
 * browser is gone, and a test must call watchBrowsers() before its first picture if the process
 * groups are to be checked too. The last test swaps Chromium for scripts that fail.
 */
#include "PageSnapshotter.h"

#include "CannedHttpServer.h"
#include "PageFetch.h"
#include "ProcessSignals.h"
#include "support/OrphanReaper.h"
#include "support/Sandbox.h"
#include "support/WaitFor.h"

#include <QImage>
#include <QSignalSpy>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using namespace std::chrono_literals;

const QHostAddress kPageAddress(QStringLiteral("127.0.0.2"));

// What one picture came back as, and how often an answer came.
struct Result {
    int answers = 0;
    std::optional<QByteArray> png;
    // The callback holds a pointer to this Result, so the object must stay where it is until the
    // answer has come or the context is gone.
    std::function<void(std::optional<QByteArray>)> catcher()
    {
        return [this](std::optional<QByteArray> answer) {
            ++answers;
            png = std::move(answer);
        };
    }
};

// The path is compared whole, query included, so /pixel.png?worker isn't counted as /pixel.png.
int requestsFor(const CannedHttpServer &server, const QByteArray &path)
{
    int count = 0;
    for (const CannedRequest &request : server.requests())
        count += request.path == path;
    return count;
}

QByteArray page(const QByteArray &body)
{
    return "<!doctype html><html><body style=\"background:#3366cc;color:white\"><h1>A page</h1>" + body
        + "</body></html>";
}

// Link snapshots in the installed Chromium, against pages on 127.0.0.2,
// the one loopback address the policy lets through here. A second server on
// 127.0.0.1 stands for this computer's and the local network's addresses,
// which a page must never reach through the snapshot.
class PageSnapshotterTest : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        // A fatal failure here keeps the test body from running, so a missing browser is reported
        // as that and not as a missing picture.
        ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty())
            << "chromium is installed with the build dependencies";
        ASSERT_TRUE(pages.isListening());
        ASSERT_TRUE(privateSide.isListening());
        // This server answers with a proper page, so if the redirect to it were followed, it would
        // lead to a picture and the test would notice.
        privateSide.answer("/", CannedAnswer::page(200, page("")));
        privateSide.answer("/pixel.png", CannedAnswer::page(200, "not really"));
    }

    void TearDown() override
    {
        // Nothing of a browser outlives its pictures.
        EXPECT_TRUE(waitUntil([this] { return chromium->browserGroup() < 0; }));
        // Filled only after watchBrowsers(); for other tests the list is empty and the wait above
        // is the whole check.
        for (pid_t group : groups)
            EXPECT_TRUE(waitUntil([group] { return !ProcessSignals::groupExists(group); }));
        Sandbox::TearDown();
    }

    void link(const QUrl &url, Result &result)
    {
        links.snapshot(url, &context, result.catcher());
    }

    // Declared first so that it is set up before the snapshotter and torn down after it.
    OrphanReaper reaper;
    CannedHttpServer pages{kPageAddress};
    CannedHttpServer privateSide{QHostAddress(QHostAddress::LocalHost)};
    std::shared_ptr<ChromiumSnapshotter> chromium = std::make_shared<ChromiumSnapshotter>();
    BrowserLinkSnapshotter links{chromium, AddressPolicy::allowing({kPageAddress})};
    QObject context;
    QList<pid_t> groups;

    void watchBrowsers()
    {
        QObject::connect(chromium.get(), &ChromiumSnapshotter::browserStarted, &context,
                         [this](pid_t group) { groups.append(group); });
    }
};

TEST_F(PageSnapshotterTest, PicturesThePageAsABrowserWouldAsk)
{
    watchBrowsers();
    pages.answer("/", CannedAnswer::page(200, page("<iframe src=\"/login\"></iframe>")));
    // An embedded sign-in frame is common on public pages and no reason to
    // give up the picture.
    pages.answer("/login", CannedAnswer::page(401, "<p>Sign in</p>"));
    Result result;
    link(pages.url("/"), result);
    ASSERT_TRUE(waitUntil([&] { return result.answers > 0; }, 30s));
    ASSERT_TRUE(result.png);
    const QImage picture = QImage::fromData(*result.png, "PNG");
    EXPECT_EQ(picture.size(), QSize(1280, 800));
    EXPECT_EQ(requestsFor(pages, "/login"), 1) << "the inner frame was loaded";

    ASSERT_FALSE(pages.requests().isEmpty());
    const CannedRequest &first = pages.requests().first();
    EXPECT_EQ(first.headers.value("user-agent"), PageFetch::userAgent);
    EXPECT_TRUE(first.headers.value("accept-language").startsWith("en"));
    EXPECT_FALSE(first.headers.contains("cookie"));
}

TEST_F(PageSnapshotterTest, SignInWallOfTheMainDocumentGivesNothingAtOnce)
{
    pages.answer("/private", CannedAnswer::page(401, page("<p>Please sign in</p>")));
    // The link preview's shot with its overall limit far away: any answer
    // within the wait below came from the wall, not from the limit.
    PageShot shot = BrowserLinkSnapshotter::shotOf(pages.url("/private"), AddressPolicy::allowing({kPageAddress}));
    shot.limit = std::chrono::minutes(10);
    Result result;
    chromium->snapshot(shot, &context, result.catcher());
    ASSERT_TRUE(waitUntil([&] { return result.answers > 0; }, 60s));
    // The request must have reached the server; otherwise a browser that failed to start would
    // pass as a sign-in wall.
    EXPECT_GT(requestsFor(pages, "/private"), 0);
    EXPECT_FALSE(result.png);
}

TEST_F(PageSnapshotterTest, PageThatNavigatesAgainAnswersOnce)
{
    pages.answer("/", CannedAnswer::page(200, page("<script>onload = () => location = '/again';</script>")));
    pages.answer("/again", CannedAnswer::page(200, page("<p>Again</p>")));
    Result result;
    link(pages.url("/"), result);
    ASSERT_TRUE(waitUntil([&] { return result.answers > 0; }, 30s));
    EXPECT_TRUE(result.png);
    // A second answer could come from the load of /again. Once the browser is gone nothing new can
    // arise from it, and processEvents() delivers what is still queued before the count is
    // checked.
    ASSERT_TRUE(waitUntil([&] { return chromium->browserGroup() < 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(result.answers, 1);
}

TEST_F(PageSnapshotterTest, PageReachesNoLocalAddress)
{
    const QByteArray local = privateSide.url("/pixel.png").toEncoded();
    const QByteArray allowed = pages.url("/from-worker").toEncoded();
    // The worker's own allowed request shows that it ran.
    const QByteArray worker = "fetch('" + allowed + "'); fetch('" + local + "?worker', {mode: 'no-cors'});";
    QByteArray socket = local;
    socket.replace("http:", "ws:");
    // With no-cors a request to another origin can go out without that server's consent, so it is
    // the address policy that has to stop it. The worker's code ends up inside a double-quoted
    // script string here, which is why it uses single quotes itself.
    pages.answer("/", CannedAnswer::page(200, page("<img src=\"/late-picture.png\"><img src=\"" + local
                                                   + "\"><script>new WebSocket('" + socket + "'); fetch('" + local
                                                   + "', {mode: 'no-cors'}); new Worker(URL.createObjectURL("
                                                     "new Blob([\"" + worker + "\"])));</script>")));
    // Holds the page's load until the worker has had its time.
    CannedAnswer late = CannedAnswer::page(200, "");
    late.delay = 1s;
    pages.answer("/late-picture.png", late);
    pages.answer("/away", CannedAnswer::redirect(302, privateSide.url("/").toEncoded()));
    Result pictured, redirected;
    link(pages.url("/"), pictured);
    link(pages.url("/away"), redirected);
    ASSERT_TRUE(waitUntil([&] { return pictured.answers > 0 && redirected.answers > 0; }, 30s));
    EXPECT_TRUE(pictured.png) << "a refused picture inside the page costs only that picture";
    EXPECT_FALSE(redirected.png) << "a main document sent to a local address is never loaded";
    EXPECT_EQ(requestsFor(pages, "/from-worker"), 1);
    EXPECT_TRUE(privateSide.requests().isEmpty()) << "neither a picture, a fetch, a worker's nor a socket";
    // A socket that was opened without sending a request would show up only here.
    EXPECT_EQ(privateSide.connections(), 0);
}

TEST_F(PageSnapshotterTest, FrameOfAnotherSiteReachesNoLocalAddress)
{
    const QHostAddress otherAddress(QStringLiteral("127.0.0.3"));
    CannedHttpServer otherSite{otherAddress};
    ASSERT_TRUE(otherSite.isListening());
    // The fixture's own links allow a single address, so the frame would be refused before it
    // could try anything. Chromium can run a frame of another site in a process of its own, and
    // the refusal of local addresses has to hold there too.
    BrowserLinkSnapshotter twoSites{chromium, AddressPolicy::allowing({kPageAddress, otherAddress})};
    const QByteArray local = privateSide.url("/pixel.png").toEncoded();
    otherSite.answer("/frame", CannedAnswer::page(200, page("<img src=\"" + local + "\"><script>fetch('" + local
                                                            + "', {mode: 'no-cors'});</script>")));
    pages.answer("/", CannedAnswer::page(200, page("<iframe src=\"" + otherSite.url("/frame").toEncoded()
                                                   + "\"></iframe>")));
    Result result;
    twoSites.snapshot(pages.url("/"), &context, result.catcher());
    ASSERT_TRUE(waitUntil([&] { return result.answers > 0; }, 30s));
    EXPECT_TRUE(result.png);
    EXPECT_EQ(otherSite.requests().size(), 1) << "the frame was loaded";
    EXPECT_TRUE(privateSide.requests().isEmpty());
}

// What a page asks of the browser is refused without holding the page up:
// dialogs are dismissed, no window opens and no permission is given.
TEST_F(PageSnapshotterTest, PageAsksAreRefused)
{
    // The slow picture holds the load until the permission's answer has
    // been sent back.
    CannedAnswer slow = CannedAnswer::page(200, "");
    slow.delay = 1s;
    pages.answer("/slow", slow);
    // A dismissed confirm() returns false and a refused permission has the state denied, so the
    // script asks for /permission?denied&confirmed=false. That one address shows both results, and
    // also that the script ran on past alert(), which blocks until it is closed.
    pages.answer("/", CannedAnswer::page(200, page(R"(
<img src="/slow">
<script>
  alert('hello');
  const sure = confirm('sure?');
  window.open('/popup');
  navigator.permissions.query({name: 'geolocation'}).then(
    (status) => { new Image().src = '/permission?' + status.state + '&confirmed=' + sure; });
</script>)")));
    Result result;
    link(pages.url("/"), result);
    ASSERT_TRUE(waitUntil([&] { return result.answers > 0; }, 30s));
    EXPECT_TRUE(result.png) << "an unanswered dialog would keep the page from loading";
    EXPECT_EQ(requestsFor(pages, "/popup"), 0) << "no new window opens";
    EXPECT_EQ(requestsFor(pages, "/permission?denied&confirmed=false"), 1);
}

TEST_F(PageSnapshotterTest, OverlappingPicturesShareOneBrowser)
{
    watchBrowsers();
    pages.answer("/one", CannedAnswer::page(200, page("<p>One</p>")));
    CannedAnswer slow = CannedAnswer::page(200, page("<p>Two</p>"));
    // The delay keeps the second page loading while the first is pictured, so the browser has to
    // stay for it. Ending it with the first picture would either lose the second or start another
    // group.
    slow.delay = 1500ms;
    pages.answer("/two", slow);
    Result one, two;
    link(pages.url("/one"), one);
    link(pages.url("/two"), two);
    ASSERT_TRUE(waitUntil([&] { return one.answers > 0 && two.answers > 0; }, 40s));
    EXPECT_TRUE(one.png);
    EXPECT_TRUE(two.png);
    EXPECT_EQ(groups.size(), 1);
    ASSERT_TRUE(waitUntil([&] { return chromium->browserGroup() < 0; })) << "gone after the last picture";
}

TEST_F(PageSnapshotterTest, ContextGoneMeansNoAnswer)
{
    pages.answer("/", CannedAnswer::page(200, page("")));
    auto shortLived = std::make_unique<QObject>();
    int answers = 0;
    links.snapshot(pages.url("/"), shortLived.get(), [&](std::optional<QByteArray>) { ++answers; });
    // Only now is the browser at work on the page; dropping the context earlier would test a
    // picture that hasn't begun.
    ASSERT_TRUE(waitUntil([&] { return !pages.requests().isEmpty(); }, 30s));
    shortLived.reset();
    // With no answer to wait for, the end shows in the picture leaving the pending ones and in the
    // browser going away.
    ASSERT_TRUE(waitUntil([&] { return chromium->pending() == 0 && chromium->browserGroup() < 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(answers, 0);
}

TEST_F(PageSnapshotterTest, QuittingEndsEveryPicture)
{
    watchBrowsers();
    CannedAnswer silent;
    silent.pace = CannedAnswer::Pace::Silent;
    pages.answer("/", silent);
    Result result;
    link(pages.url("/"), result);
    ASSERT_TRUE(waitUntil([&] { return !pages.requests().isEmpty(); }, 30s));
    chromium->cancelAll();
    // Checked without a wait: cancelAll() has let go of the browser by the time it returns, while
    // the answer may still come later.
    EXPECT_EQ(chromium->browserGroup(), -1);
    ASSERT_TRUE(waitUntil([&] { return result.answers > 0; }));
    EXPECT_FALSE(result.png);
}

// Without Chromium, or with one that dies or hangs, a picture is nothing,
// quietly, and later than the call.
class BrokenBrowser : public Sandbox
{
protected:
    OrphanReaper reaper;
};

TEST_F(BrokenBrowser, EveryPictureIsNothing)
{
    // Both scripts first read one NUL-ended message from descriptor 3, where Chromium's debugging
    // pipe takes its commands, so they fail only after a command was sent.
    const QString dies = writeFile(QStringLiteral("bin/dies"), "#!/bin/bash\nread -r -d '' message <&3\nexit 1\n", 0755);
    const QString hangs =
        writeFile(QStringLiteral("bin/hangs"), "#!/bin/bash\nread -r -d '' message <&3\nsleep 300\n", 0755);
    struct Row {
        const char *name;
        QString program;
    };
    const Row rows[] = {
        {"no browser installed", QString()},
        {"browser dies", dies},
        {"browser hangs", hangs},
    };
    for (const Row &row : rows) {
        // An empty program name stands for a browser that isn't installed.
        ChromiumSnapshotter snapshotter([program = row.program] { return program; });
        QObject context;
        Result result;
        PageShot shot;
        shot.url = QUrl(QStringLiteral("http://127.0.0.1:9/"));
        // Kept short for the hanging script, which sleeps for 300 seconds and so can end in time
        // only through this limit.
        shot.limit = 3s;
        snapshotter.snapshot(shot, &context, result.catcher());
        // The answer must not come from inside snapshot(), even where the failure is known at
        // once, as a caller may not be ready for it yet.
        EXPECT_EQ(result.answers, 0) << row.name;
        ASSERT_TRUE(waitUntil([&] { return result.answers > 0; })) << row.name;
        EXPECT_FALSE(result.png) << row.name;
        EXPECT_EQ(snapshotter.browserGroup(), -1) << row.name;
    }
}

} // namespace
