/*
 * Exercises LinkPreviewStore from the decision to fetch, through page, picture and icon, to the
 * files on disk and the images read back, and then the helpers linkLabel and linkHost. The
 * LinkFetch fixture gives each test a temporary folder, a local server, a settable clock and a
 * fake renderer, and the store reads clock and previews setting through callbacks into the
 * fixture. Most checks combine three traces: the paths the server saw, the files left in the
 * folder and the version counter, which moves when a preview is stored or removed. Tests that
 * fetch twice move the clock in between, because a failed attempt holds back the next one for 600
 * seconds and a stored preview for a week.
 */
#include "LinkPreviewStore.h"

#include "CannedHttpServer.h"
#include "LinkSnapshotter.h"
#include "PageFetch.h"
#include "ProjectRecord.h"
#include "UuidText.h"
#include "support/WaitFor.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <ostream>

namespace {

using namespace std::chrono_literals;

const QHostAddress kServerAddress(QStringLiteral("127.0.0.2"));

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

CannedAnswer picture(const QByteArray &bytes)
{
    CannedAnswer answer = CannedAnswer::page(200, bytes);
    // Relies on the exact type text that page() puts in the head. If that text changed, replace
    // would find nothing and the picture would go out as HTML.
    answer.head.replace("text/html; charset=utf-8", "image/png");
    return answer;
}

// The three differ in size and colour, so comparing stored bytes tells which source a file came
// from.
const QByteArray kPicture = png(12, 8, Qt::red);
const QByteArray kIcon = png(4, 4, Qt::blue);
const QByteArray kRendering = png(16, 10, Qt::green);

// Stands in for the off-screen renderer: answers with a fixed PNG, later.
class FakeSnapshotter : public LinkSnapshotter
{
public:
    void snapshot(const QUrl &url, QObject *context, std::function<void(std::optional<QByteArray>)> done) override
    {
        asked.append(url);
        // Queued on the context, so the answer arrives from the event loop and never inside
        // snapshot(), and Qt drops it when the context is gone. The answer is copied now, so
        // changing the member later does not affect a call under way.
        QMetaObject::invokeMethod(
            context, [done = std::move(done), answer = answer] { done(answer); }, Qt::QueuedConnection);
    }

    std::optional<QByteArray> answer = kRendering;
    QList<QUrl> asked;
};

// A store of its own with a folder in a temporary place, a clock the test
// sets, the test server's address let through and a fake renderer.
class LinkFetch : public ::testing::Test
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        LinkPreviewSetup setup;
        setup.policy = AddressPolicy::allowing({kServerAddress});
        // Reads the member at each call, so a test moves the store's time just by assigning to
        // now. The previews switch below works the same way.
        setup.clock = [this] { return now; };
        setup.snapshotter = snapshotter;
        setup.previewsEnabled = [this] { return previewsOn; };
        store = std::make_unique<LinkPreviewStore>(setup);
        store->setFolder(folder());
        // Set here so that tests start with fetching possible; a test of a refusal takes back just
        // one of these settings.
        store->setCanFetch(true);
    }

    QString folder() const { return dir.path() + QStringLiteral("/LinkPreviews"); }
    QString file(const char *extension) const
    {
        // One file per kind beside each other: <uuid>.json, <uuid>.image and <uuid>.icon.
        return folder() + QLatin1Char('/') + uuidText(id) + QLatin1Char('.') + QLatin1String(extension);
    }
    QByteArray contents(const char *extension) const
    {
        QFile f(file(extension));
        // The marker keeps a missing file apart from an empty one, and the answer table uses it as
        // an expected value.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    }
    void put(const char *extension, const QByteArray &bytes)
    {
        // The store may not have created its folder yet, as nothing has been fetched when a test
        // plants files.
        QDir().mkpath(folder());
        QFile f(file(extension));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    void putInfo(const char *title, const QDateTime &fetchedAt)
    {
        put("json", LinkPreviewInfo{QString::fromUtf8(title), fetchedAt}.toJson());
    }

    ProjectRecord link(const QString &target) const
    {
        ProjectRecord record;
        // Each record carries the fixture's id, so records with different targets still share one
        // preview and one fetch state.
        record.id = id;
        record.name = QStringLiteral("A link");
        record.launch = LaunchAction{LaunchKind::url, target, {}};
        return record;
    }
    ProjectRecord served(const char *path) const { return link(server.url(path).toString()); }

    // Refreshes and, when a fetch started, waits for its end.
    bool refresh(const ProjectRecord &record)
    {
        store->refreshIfNeeded(record);
        // Read straight after the call, so this depends on refreshIfNeeded marking a started fetch
        // before it returns.
        if (!store->isFetching(id))
            return false;
        EXPECT_TRUE(waitUntil([&] { return !store->isFetching(id); }, 60s));
        // True means that a fetch ran to its end, not that it stored anything; failed fetches
        // return true as well.
        return true;
    }

    QList<QByteArray> paths() const
    {
        QList<QByteArray> seen;
        for (const CannedRequest &request : server.requests())
            seen.append(request.path);
        return seen;
    }

    QTemporaryDir dir;
    CannedHttpServer server{kServerAddress};
    QDateTime now = QDateTime::currentDateTimeUtc();
    bool previewsOn = true;
    std::shared_ptr<FakeSnapshotter> snapshotter = std::make_shared<FakeSnapshotter>();
    // Declared after the clock value, the switch and the renderer, so it is destroyed before them
    // and its callbacks never read a dead member.
    std::unique_ptr<LinkPreviewStore> store;
    QUuid id = QUuid::createUuid();
};

// The og:title has to win over the title element, the run of spaces in the description has to
// shrink to one, and both picture addresses are relative to the page.
const QByteArray kDemoPage = "<html><head><meta property=\"og:title\" content=\"Demo\">"
                             "<meta name=\"description\" content=\"A small   demo page\">"
                             "<meta property=\"og:image\" content=\"/pic.png\">"
                             "<link rel=\"icon\" href=\"/icon.png\"><title>Ignored</title></head></html>";

TEST_F(LinkFetch, StoresTitlePictureAndIconOfAPageOnce)
{
    // The cookie is offered so that the header check further down can show that no later request
    // sends it back.
    server.answer("/", CannedAnswer::page(200, kDemoPage, "Set-Cookie: visitor=1; Path=/\r\n"));
    server.answer("/pic.png", picture(kPicture));
    server.answer("/icon.png", picture(kIcon));

    QObject context;
    // Outer optional: the callback ran. Inner one: the page could be read.
    std::optional<std::optional<PageMeta>> read;
    store->pageMeta(server.url("/"), &context, [&read](std::optional<PageMeta> meta) { read = meta; });
    ASSERT_TRUE(waitUntil([&] { return read.has_value(); }));
    EXPECT_EQ(*read, (PageMeta{QStringLiteral("Demo"), QStringLiteral("A small demo page")}));
    EXPECT_EQ(store->version(id), 0) << "the one-off reading touches no state";

    ASSERT_TRUE(refresh(served("/")));
    const QJsonObject json = QJsonDocument::fromJson(contents("json")).object();
    EXPECT_EQ(json.value(QStringLiteral("title")).toString(), QStringLiteral("Demo"));
    const double fetchedAt = json.value(QStringLiteral("fetchedAt")).toDouble();
    // The file holds seconds since the epoch as a number. The fixture took its time when it was
    // built, so the 5 seconds cover what the test has used up since.
    EXPECT_NEAR(fetchedAt, QDateTime::currentDateTimeUtc().toMSecsSinceEpoch() / 1000.0, 5.0);
    // Picture and icon are kept byte for byte as served, not encoded again.
    EXPECT_EQ(contents("image"), kPicture);
    EXPECT_EQ(contents("icon"), kIcon);
    // Neither the group nor other users may read a stored picture.
    EXPECT_EQ(QFileInfo(file("image")).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
    EXPECT_EQ(store->version(id), 1);
    EXPECT_EQ(store->info(id)->title, QStringLiteral("Demo"));
    EXPECT_EQ(store->image(id, QStringLiteral("image")).size(), QSize(12, 8));
    // The page's own picture was usable, so the renderer is not needed.
    EXPECT_TRUE(snapshotter->asked.isEmpty());

    // The first "/" belongs to pageMeta, which reads the page alone. The other three are the
    // refresh, in its order: page, picture, icon.
    EXPECT_EQ(paths(), (QList<QByteArray>{"/", "/", "/pic.png", "/icon.png"}));
    for (const CannedRequest &request : server.requests()) {
        EXPECT_EQ(request.headers.value("user-agent"), PageFetch::userAgent) << request.path.constData();
        EXPECT_EQ(request.headers.value("accept-language"), "en") << request.path.constData();
        EXPECT_FALSE(request.headers.contains("cookie")) << request.path.constData();
    }

    // The clock has not moved, so the preview just stored has age 0 and the request count stays at
    // 4.
    EXPECT_FALSE(refresh(served("/")));
    EXPECT_EQ(server.requests().size(), 4);

    // A new store, as after a restart, reads the stored preview and waits too.
    LinkPreviewStore restarted({AddressPolicy::allowing({kServerAddress}), [this] { return now; }, snapshotter,
                                [] { return true; }});
    restarted.setFolder(folder());
    restarted.setCanFetch(true);
    EXPECT_EQ(restarted.info(id)->title, QStringLiteral("Demo"));
    restarted.refreshIfNeeded(served("/"));
    EXPECT_FALSE(restarted.isFetching(id));
}

// Each row breaks one condition of a refresh; the "_fetches" rows sit just
// on the other side of a limit.
struct ConditionRow {
    const char *name;
    // May change the fixture first, then returns the record to refresh.
    std::function<ProjectRecord(LinkFetch &)> arrange;
    bool fetches;
};

void PrintTo(const ConditionRow &row, std::ostream *os)
{
    *os << row.name;
}

class RefreshCondition : public LinkFetch, public ::testing::WithParamInterface<ConditionRow>
{
};

TEST_P(RefreshCondition, StartsAFetchOnlyWhenEveryConditionHolds)
{
    server.answer("/page", CannedAnswer::page(200, "<title>Page</title>"));
    // Has to run before the requests are counted, because the rows with a failed attempt already
    // make requests of their own here.
    const ProjectRecord record = GetParam().arrange(*this);
    const qsizetype before = server.requests().size();
    store->refreshIfNeeded(record);
    EXPECT_EQ(store->isFetching(id), GetParam().fetches);
    if (GetParam().fetches) {
        ASSERT_TRUE(waitUntil([&] { return !store->isFetching(id); }, 60s));
        // More than one request may follow, as a page without an icon link leads to a request for
        // /favicon.ico too.
        EXPECT_GT(server.requests().size(), before);
    } else {
        EXPECT_EQ(server.requests().size(), before);
    }
}

ProjectRecord failedAttemptThen(LinkFetch &t, qint64 seconds)
{
    CannedAnswer silent;
    // Not a valid HTTP answer, so the attempt ends without a page and starts the retry pause.
    silent.head = "not http\r\n\r\n";
    t.server.answer("/flaky", silent);
    EXPECT_TRUE(t.refresh(t.served("/flaky")));
    EXPECT_EQ(t.store->version(t.id), 0) << "a failed fetch writes nothing";
    EXPECT_FALSE(QFileInfo::exists(t.file("json")));
    // From here on the path answers properly, so only the pause can still hold the next fetch
    // back.
    t.server.answer("/flaky", CannedAnswer::page(200, "<title>Back</title>"));
    // The pause ends at exactly 600 seconds: a row with 599 must not fetch, the one with 600 must.
    t.now = t.now.addSecs(seconds);
    return t.served("/flaky");
}

// Rows that must not fetch change one thing and leave the rest as in all_hold_fetches, so a wrong
// fetch points to its condition. New conditions need a row of their own here.
INSTANTIATE_TEST_SUITE_P(
    LinkPreviewStore, RefreshCondition,
    ::testing::Values(
        ConditionRow{"all_hold_fetches", [](LinkFetch &t) { return t.served("/page"); }, true},
        ConditionRow{"fetching_not_allowed_yet",
                     [](LinkFetch &t) {
                         t.store->setCanFetch(false);
                         return t.served("/page");
                     },
                     false},
        ConditionRow{"previews_switched_off",
                     [](LinkFetch &t) {
                         t.previewsOn = false;
                         return t.served("/page");
                     },
                     false},
        ConditionRow{"no_folder",
                     [](LinkFetch &t) {
                         t.store->setFolder(std::nullopt);
                         return t.served("/page");
                     },
                     false},
        ConditionRow{"not_a_link",
                     [](LinkFetch &t) {
                         ProjectRecord record = t.served("/page");
                         // The target stays a fetchable address; only the kind of launch rules it
                         // out.
                         record.launch.kind = LaunchKind::file;
                         return record;
                     },
                     false},
        ConditionRow{"custom_picture",
                     [](LinkFetch &t) {
                         QImage image(8, 8, QImage::Format_RGB32);
                         image.fill(Qt::white);
                         // A picture chosen by the user is enough to stop fetching, even with no
                         // stored preview.
                         EXPECT_TRUE(t.store->setCustomImage(image, t.id));
                         return t.served("/page");
                     },
                     false},
        ConditionRow{"target_is_no_address",
                     [](LinkFetch &t) { return t.link(QStringLiteral("http://exa mple.com/")); }, false},
        ConditionRow{"scheme_other_than_http",
                     [](LinkFetch &t) {
                         QUrl url = t.server.url("/page");
                         // Host and port still point at the test server, so a fetch would be
                         // noticed.
                         url.setScheme(QStringLiteral("ftp"));
                         return t.link(url.toString());
                     },
                     false},
        ConditionRow{"local_development_address",
                     [](LinkFetch &t) {
                         QUrl url = t.server.url("/page");
                         url.setHost(QStringLiteral("app.localhost"));
                         return t.link(url.toString());
                     },
                     false},
        ConditionRow{"stored_604799_s_ago",
                     [](LinkFetch &t) {
                         // A week is 7 * 86400 = 604800 seconds. One second less still counts as
                         // fresh, and the next row sits exactly on the limit and fetches.
                         t.putInfo("Old", t.now.addSecs(-604799));
                         return t.served("/page");
                     },
                     false},
        ConditionRow{"stored_604800_s_ago_fetches",
                     [](LinkFetch &t) {
                         t.putInfo("Old", t.now.addSecs(-604800));
                         return t.served("/page");
                     },
                     true},
        ConditionRow{"stored_in_the_future",
                     [](LinkFetch &t) {
                         // A date ahead of the clock gives a negative age, which counts as fresh.
                         t.putInfo("Old", t.now.addSecs(30 * 86400));
                         return t.served("/page");
                     },
                     false},
        ConditionRow{"undecodable_json_fetches",
                     [](LinkFetch &t) {
                         // The date is text where a number belongs, so the file counts as no
                         // stored preview rather than as a fresh one.
                         t.put("json", "{\"title\":\"x\",\"fetchedAt\":\"yesterday\"}");
                         return t.served("/page");
                     },
                     true},
        ConditionRow{"json_is_a_pipe_fetches",
                     [](LinkFetch &t) {
                         QDir().mkpath(t.folder());
                         // Opening a pipe that nobody writes to would block the reader. The store
                         // has to pass over it and fetch as if there were no file.
                         EXPECT_EQ(::mkfifo(QFile::encodeName(t.file("json")).constData(), 0600), 0);
                         return t.served("/page");
                     },
                     true},
        ConditionRow{"failed_599_s_ago", [](LinkFetch &t) { return failedAttemptThen(t, 599); }, false},
        ConditionRow{"failed_600_s_ago_fetches", [](LinkFetch &t) { return failedAttemptThen(t, 600); }, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LinkFetch, RunsOneFetchPerImletAtATime)
{
    CannedAnswer slow = CannedAnswer::page(200, "<title>Slow</title>");
    // Long enough for the second refresh to arrive while the first is still waiting for its page.
    slow.delay = 1500ms;
    server.answer("/slow", slow);
    store->refreshIfNeeded(served("/slow"));
    // Waits until the request has reached the server, so the fetch is certainly under way before
    // the clock jumps.
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    // Held back by the running fetch, not by the retry pause.
    now = now.addSecs(3600);
    store->refreshIfNeeded(served("/slow"));
    ASSERT_TRUE(waitUntil([&] { return !store->isFetching(id); }, 60s));
    // One request for the page shows that the second refresh did nothing. The page names no icon,
    // hence the default /favicon.ico.
    EXPECT_EQ(paths(), (QList<QByteArray>{"/slow", "/favicon.ico"}));
    EXPECT_EQ(store->info(id)->title, QStringLiteral("Slow"));
    EXPECT_EQ(store->version(id), 1);
}

// A complete 6000 by 6000 bitmap in 4.5 MB: a download that fits, but 144 MB
// of pixels once drawn.
const QByteArray kGiantPicture = QByteArray("P4\n6000 6000\n") + QByteArray(750 * 6000, '\x55');

// What an answer of the page leaves, over an earlier preview.
struct AnswerRow {
    const char *name;
    QByteArray path;
    int status;
    // Goes into the og:image of the page, so each row chooses what the picture request meets.
    QByteArray pictureAddress;
    // All requests in order. A picture address missing here means the store must not even ask for
    // it.
    QList<QByteArray> requested;
    bool rendered;
    // Expected content of the file after the refresh, with "(missing)" when the earlier one has to
    // be gone.
    QByteArray image;
    QByteArray icon;
    const char *title;
};

void PrintTo(const AnswerRow &row, std::ostream *os)
{
    *os << row.name;
}

class PageAnswer : public LinkFetch, public ::testing::WithParamInterface<AnswerRow>
{
};

TEST_P(PageAnswer, DecidesPictureIconAndTitle)
{
    const AnswerRow &row = GetParam();
    server.answer(row.path, CannedAnswer::page(row.status, "<meta property=\"og:title\" content=\"Answer title\">"
                                                               "<meta property=\"og:image\" content=\""
                                                               + row.pictureAddress + "\"><link rel=\"icon\" href=\"/icon.png\">"));
    server.answer("/pic.png", picture(kPicture));
    server.answer("/pic.html", CannedAnswer::page(200, "<html><body>Not a picture</body></html>"));
    server.answer("/giant.pbm", picture(kGiantPicture));
    server.answer("/icon.png", picture(kIcon));
    // Thirty days is well past the week, so the earlier preview does not prevent the refresh.
    putInfo("Earlier title", now.addSecs(-30 * 86400));
    // Plain text that no source can produce, so a file left untouched is told apart from a newly
    // written one.
    put("image", "earlier picture");
    put("icon", "earlier icon");

    ASSERT_TRUE(refresh(served(row.path.constData())));
    EXPECT_EQ(paths(), row.requested);
    EXPECT_EQ(snapshotter->asked.size(), row.rendered ? 1 : 0);
    EXPECT_EQ(contents("image"), row.image);
    EXPECT_EQ(contents("icon"), row.icon);
    // Parsed from the file itself, so this checks what a later start would read, not what the
    // store holds in memory.
    const std::optional<LinkPreviewInfo> info = LinkPreviewInfo::fromJson(contents("json"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->title, QString::fromUtf8(row.title));
    // Compares exactly: the time must pass through the JSON number without losing its
    // milliseconds.
    EXPECT_EQ(info->fetchedAt, now);
    EXPECT_EQ(store->version(id), 1);
    // Stored as fresh: the next refresh waits a week, whatever the answer.
    EXPECT_FALSE(refresh(served(row.path.constData())));
}

// The status decides first. 403 takes neither picture nor rendering and drops the earlier picture;
// 404 skips the picture but is rendered; 500 still takes the picture. Only the 200 rows replace
// the title. When a 200 page has an unusable picture, the rendering steps in, except at /login,
// where a rendering would show just the sign-in form. The icon is fetched in every row.
INSTANTIATE_TEST_SUITE_P(
    LinkPreviewStore, PageAnswer,
    ::testing::Values(
        AnswerRow{"forbidden_gets_only_its_icon", "/p", 403, "/pic.png", {"/p", "/icon.png"}, false, "(missing)",
                  kIcon, "Earlier title"},
        AnswerRow{"not_found_is_rendered_not_pictured", "/p", 404, "/pic.png", {"/p", "/icon.png"}, true,
                  kRendering, kIcon, "Earlier title"},
        AnswerRow{"server_error_keeps_the_earlier_title", "/p", 500, "/pic.png", {"/p", "/pic.png", "/icon.png"},
                  false, kPicture, kIcon, "Earlier title"},
        AnswerRow{"picture_answering_html_is_rendered", "/p", 200, "/pic.html", {"/p", "/pic.html", "/icon.png"},
                  true, kRendering, kIcon, "Answer title"},
        AnswerRow{"picture_of_36_megapixels_is_not_stored", "/p", 200, "/giant.pbm",
                  {"/p", "/giant.pbm", "/icon.png"}, true, kRendering, kIcon, "Answer title"},
        AnswerRow{"missing_picture_on_a_sign_in_page_is_not_rendered", "/login", 200, "/gone.png",
                  {"/login", "/gone.png", "/icon.png"}, false, "(missing)", kIcon, "Answer title"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LinkFetch, ReadsOnlyTheFirst600000BytesOfAPage)
{
    QByteArray page = "<title>Early</title>";
    // The title element takes 20 bytes, so 599980 spaces follow and the og:title begins exactly at
    // offset 600000. Were it read, it would win over "Early".
    page += QByteArray(600000 - page.size(), ' ');
    page += "<meta property=\"og:title\" content=\"Past the limit\">";
    server.answer("/long", CannedAnswer::page(200, page));
    ASSERT_TRUE(refresh(served("/long")));
    EXPECT_EQ(store->info(id)->title, QStringLiteral("Early"));
}

TEST_F(LinkFetch, NothingChangesWhenThePageCannotBeHad)
{
    CannedAnswer cut;
    // Announces 5000 bytes but carries 18. The title is complete, yet a body cut short counts as
    // no page at all.
    cut.head = "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n<title>Cut</title>";
    server.answer("/p", cut);
    putInfo("Earlier title", now.addSecs(-30 * 86400));
    put("image", "earlier picture");
    ASSERT_TRUE(refresh(served("/p")));
    // The counter stays put along with the files, so nobody is told to read the preview again.
    EXPECT_EQ(store->version(id), 0);
    EXPECT_EQ(contents("image"), "earlier picture");
    EXPECT_EQ(store->info(id)->title, QStringLiteral("Earlier title"));
    EXPECT_TRUE(snapshotter->asked.isEmpty());
}

// Addresses the page names or redirects to are checked like the page's own:
// this computer's other addresses and the local network are never asked.
TEST_F(LinkFetch, NeverReachesAddressesThePolicyRefuses)
{
    CannedHttpServer local(QHostAddress(QStringLiteral("127.0.0.1")));
    ASSERT_TRUE(local.isListening());
    // The refused server has good answers ready, so a missing icon or title can only come from the
    // refusal.
    local.answer("/pic.png", picture(kPicture));
    local.answer("/", CannedAnswer::page(200, "<title>Admin</title>"));
    const QByteArray inside = local.url("/pic.png").toEncoded();
    server.answer("/redirect", CannedAnswer::redirect(302, local.url("/").toEncoded()));
    server.answer("/names", CannedAnswer::page(200, "<title>Names</title><meta property=\"og:image\" content=\"" + inside
                                                         + "\"><link rel=\"icon\" href=\"" + inside + "\">"));

    ASSERT_TRUE(refresh(served("/redirect")));
    EXPECT_EQ(store->version(id), 0);
    EXPECT_FALSE(QFileInfo::exists(file("json")));

    // The refused redirect counted as a failed attempt, so the clock has to pass the 600 second
    // pause.
    now = now.addSecs(600);
    ASSERT_TRUE(refresh(served("/names")));
    EXPECT_EQ(store->info(id)->title, QStringLiteral("Names"));
    EXPECT_FALSE(QFileInfo::exists(file("icon")));
    EXPECT_EQ(contents("image"), kRendering) << "rendered instead of the refused picture";
    // Counts connections rather than requests: the address must be refused before anything is
    // opened to it.
    EXPECT_EQ(local.connections(), 0);
}

TEST_F(LinkFetch, FetchOfARemovedImletWritesNothing)
{
    server.answer("/", CannedAnswer::page(200, kDemoPage));
    CannedAnswer slowPicture = picture(kPicture);
    // Keeps the fetch between page and icon long enough for the removal to fall into it.
    slowPicture.delay = 1s;
    server.answer("/pic.png", slowPicture);
    server.answer("/icon.png", picture(kIcon));
    store->refreshIfNeeded(served("/"));
    // By now the page has been read, so the fetch already holds a title that it could store.
    ASSERT_TRUE(waitUntil([&] { return paths().contains("/pic.png"); }));
    store->removeAll(id);
    ASSERT_TRUE(waitUntil([&] { return !store->isFetching(id); }, 60s));
    // The removal does not abort the fetch. It goes on to the icon and only its result is thrown
    // away.
    EXPECT_EQ(paths(), (QList<QByteArray>{"/", "/pic.png", "/icon.png"}));
    // System and Hidden also list pipes, broken links and dot files, so leftovers other than the
    // three usual files would show up.
    const QStringList left = QDir(folder()).entryList(QDir::Files | QDir::System | QDir::Hidden);
    EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
    EXPECT_FALSE(store->info(id));
    // This one step comes from the removal; the discarded fetch adds none.
    EXPECT_EQ(store->version(id), 1);

    // A fetch started after the removal stores again.
    now = now.addSecs(600);
    ASSERT_TRUE(refresh(served("/")));
    EXPECT_EQ(contents("image"), kPicture);
}

TEST_F(LinkFetch, PicturesFollowThePreviewsSettingAndTheCounter)
{
    server.answer("/", CannedAnswer::page(200, kDemoPage));
    server.answer("/pic.png", picture(kPicture));
    server.answer("/icon.png", picture(kIcon));
    ASSERT_TRUE(refresh(served("/")));
    EXPECT_EQ(store->image(id, QStringLiteral("icon")).size(), QSize(4, 4));
    QImage custom(20, 10, QImage::Format_RGB32);
    custom.fill(Qt::yellow);
    ASSERT_TRUE(store->setCustomImage(custom, id));

    previewsOn = false;
    // Switching previews off hides the fetched pictures without deleting them, while the user's
    // own picture stays visible.
    EXPECT_TRUE(store->image(id, QStringLiteral("image")).isNull());
    EXPECT_EQ(store->customImage(id).size(), QSize(20, 10));
    previewsOn = true;

    // A picture replaced on disk is read again only once the counter moves.
    EXPECT_EQ(store->image(id, QStringLiteral("icon")).size(), QSize(4, 4));
    // Written behind the store's back, so the counter does not move and the 4 by 4 icon read
    // before is still returned.
    put("icon", png(6, 6, Qt::black));
    EXPECT_EQ(store->image(id, QStringLiteral("icon")).size(), QSize(4, 4));
    // Removing the custom picture moves the counter for the whole id, which is why the icon is
    // read anew and turns out 6 by 6.
    store->removeCustomImage(id);
    EXPECT_EQ(store->image(id, QStringLiteral("icon")).size(), QSize(6, 6));

    store->removeAll(id);
    EXPECT_TRUE(store->image(id, QStringLiteral("image")).isNull());
    EXPECT_TRUE(store->image(id, QStringLiteral("icon")).isNull());
    EXPECT_FALSE(store->info(id));
}

TEST_F(LinkFetch, PictureFilesThatAreNotRegularAreNotRead)
{
    QDir().mkpath(folder());
    QFile secret(dir.path() + QStringLiteral("/secret.png"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    // The link leads to a good PNG, so an empty image can only mean that links are not followed.
    secret.write(kPicture);
    secret.close();
    ASSERT_TRUE(QFile::link(secret.fileName(), file("image")));
    // With no writer at the other end, a plain open for reading would hang the test here instead
    // of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(file("icon")).constData(), 0600), 0);
    EXPECT_TRUE(store->image(id, QStringLiteral("image")).isNull());
    EXPECT_TRUE(store->image(id, QStringLiteral("icon")).isNull());
}

struct LabelRow {
    const char *name;
    const char *url;
    const char *label;
};

void PrintTo(const LabelRow &row, std::ostream *os)
{
    *os << row.name;
}

class LinkLabel : public ::testing::TestWithParam<LabelRow>
{
};

TEST_P(LinkLabel, NamesTheServiceOrTheHost)
{
    EXPECT_EQ(linkLabel(QUrl(QString::fromUtf8(GetParam().url))), QString::fromUtf8(GetParam().label));
}

// A known service needs a matching host and, for some, a matching path: claude.ai/public/artifacts
// gets a name, claude.ai/public/other falls back to the host. That fallback is in lower case and
// without www, and an address with no host at all becomes "link".
INSTANTIATE_TEST_SUITE_P(
    LinkPreviewStore, LinkLabel,
    ::testing::Values(LabelRow{"claude_artifact", "https://claude.ai/artifact/abc", "Claude artifact"},
                      LabelRow{"claude_public_artifact", "https://claude.ai/public/artifacts/abc", "Claude artifact"},
                      LabelRow{"claude_public_other", "https://claude.ai/public/other", "claude.ai"},
                      LabelRow{"claude_chat_under_www", "https://www.claude.ai/chat/1", "Claude chat"},
                      LabelRow{"chatgpt_chat", "https://chatgpt.com/c/123", "ChatGPT chat"},
                      LabelRow{"former_chatgpt_share", "https://chat.openai.com/share/9", "ChatGPT chat"},
                      LabelRow{"chatgpt_other_path", "https://chatgpt.com/gpts", "chatgpt.com"},
                      LabelRow{"google_doc", "https://docs.google.com/document/d/1/edit", "Google Doc"},
                      LabelRow{"google_drive", "https://drive.google.com/file/d/1", "Google Drive"},
                      LabelRow{"notion_subdomain", "https://team.notion.so/Page-1", "Notion page"},
                      LabelRow{"host_without_www", "https://WWW.Example.com/a", "example.com"},
                      LabelRow{"no_host", "mailto:a@example.com", "link"}),
    [](const auto &info) { return std::string(info.param.name); });

struct HostRow {
    const char *name;
    const char *text;
    // Rows without a host use QString(). Qt compares null and empty strings as equal, so the test
    // does not tell the two apart.
    QString host;
};

void PrintTo(const HostRow &row, std::ostream *os)
{
    *os << row.name;
}

class LinkHost : public ::testing::TestWithParam<HostRow>
{
};

TEST_P(LinkHost, GivesTheHostAsWrittenWithoutWww)
{
    EXPECT_EQ(linkHost(QString::fromUtf8(GetParam().text)), GetParam().host);
}

QString host(const char *value)
{
    return QString::fromUtf8(value);
}

INSTANTIATE_TEST_SUITE_P(
    LinkPreviewStore, LinkHost,
    ::testing::Values(HostRow{"plain", "https://example.com/a", host("example.com")},
                      HostRow{"www_dropped", "https://www.example.com/", host("example.com")},
                      HostRow{"mixed_case_www_keeps_the_rest", "https://WwW.Example.COM/x", host("Example.COM")},
                      HostRow{"www_inside_is_kept", "https://docs.www.example.com/", host("docs.www.example.com")},
                      HostRow{"user_and_port_are_not_the_host", "http://me:pw@Site.org:8080/p", host("Site.org")},
                      HostRow{"ipv6_host", "http://[::1]:3000/", host("::1")},
                      HostRow{"no_host", "mailto:a@example.com", QString()},
                      HostRow{"not_an_address", "just some words", QString()},
                      HostRow{"only_www", "https://www./", QString()},
                      HostRow{"empty", "", QString()}),
    [](const auto &info) { return std::string(info.param.name); });

// The overload for a parsed address gives an empty string where linkLabel would say "link", so
// callers can tell that there is no host.
TEST(LinkHost, OfAReadAddressIsEmptyWithoutHost)
{
    EXPECT_EQ(linkHost(QUrl(QStringLiteral("https://www.example.com/"))), QStringLiteral("example.com"));
    EXPECT_EQ(linkHost(QUrl(QStringLiteral("file:///tmp/x"))), QString());
}

} // namespace
