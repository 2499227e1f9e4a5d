#include "CannedHttpServer.h"
#include "LinkPreviewStore.h"
#include "PageFetch.h"
#include "PageMetaReading.h"
#include "support/WaitFor.h"

#include <QFile>
#include <QProcess>
#include <QSslKey>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <ostream>

// GoogleTest finds PrintTo through the namespace of its argument. PageMeta is global, so this
// overload has to stay outside the unnamed namespace below; in there it wouldn't be found, and a
// failed comparison would show raw bytes.
void PrintTo(const PageMeta &meta, std::ostream *os)
{
    *os << "title " << (meta.title ? meta.title->toStdString() : "(none)") << ", description "
        << (meta.description ? meta.description->toStdString() : "(none)");
}

namespace {

using namespace std::chrono_literals;

const QHostAddress kServerAddress(QStringLiteral("127.0.0.2"));

PageFetchOptions testOptions()
{
    PageFetchOptions options;
    options.policy = AddressPolicy::allowing({kServerAddress});
    return options;
}

// Written by the callback and read by the waiting test, on different threads in
// AnswersOnTheContextsThread. The count is atomic because it is what the waiting side polls.
struct Answered {
    std::atomic<int> calls = 0;
    std::optional<PageMeta> meta;
    QThread *thread = nullptr;
};

struct Result {
    int calls = 0;
    std::optional<PageMeta> meta;
    QThread *thread = nullptr;
};

// Reads through the same path as the add sheet's reading, with the server's
// address let through; waits for the answer.
Result read(const QUrl &url, const PageFetchOptions &options = testOptions())
{
    QObject context;
    // Shared with the callback, so the fields stay alive for as long as either side holds them,
    // even after a wait that ran out.
    auto answered = std::make_shared<Answered>();
    readPageMeta(url, options, &context, [answered](std::optional<PageMeta> meta) {
        ++answered->calls;
        answered->meta = std::move(meta);
        answered->thread = QThread::currentThread();
    });
    // A timeout fails the test but doesn't leave the function, so the caller then gets calls == 0
    // and no meta. Tests that set one limit to 10min count on this wait being shorter: an answer
    // must have come from their other limit.
    EXPECT_TRUE(waitUntil([&] { return answered->calls > 0; }, 60s));
    return {answered->calls.load(), answered->meta, answered->thread};
}

// A null argument leaves the field without a value, which differs from an empty string.
// meta(nullptr) is therefore the answer for a page that was read but has neither text.
PageMeta meta(const char *title, const char *description = nullptr)
{
    PageMeta result;
    if (title)
        result.title = QString::fromUtf8(title);
    if (description)
        result.description = QString::fromUtf8(description);
    return result;
}

// Fills the middle with spaces until the whole is exactly size bytes, so size must be at least
// head and tail together. With the 54-byte kLimitHead and the 8-byte closing tag, 600001 leaves
// 599939 spaces.
QByteArray paddedTo(qsizetype size, const QByteArray &head, const QByteArray &tail)
{
    return head + QByteArray(size - head.size() - tail.size(), ' ') + tail;
}

const QByteArray kLimitHead = "<meta name=\"description\" content=\"Still read\"><title>T";

// One served site and the reading expected from it. The name becomes part of the test's name, so
// it may hold only letters, digits and underscores.
struct ServedRow {
    const char *name;
    QList<std::pair<QByteArray, CannedAnswer>> answers;
    QByteArray path;
    std::optional<PageMeta> expected;
};

void PrintTo(const ServedRow &row, std::ostream *os)
{
    *os << row.name;
}

CannedAnswer rawAnswer(const QByteArray &bytes)
{
    CannedAnswer answer;
    answer.head = bytes;
    return answer;
}

CannedAnswer delayed(CannedAnswer answer, std::chrono::milliseconds delay)
{
    answer.delay = delay;
    return answer;
}

class PageMetaServed : public ::testing::TestWithParam<ServedRow>
{
};

TEST_P(PageMetaServed, ReadsTheAnswerAsThePageServedIt)
{
    CannedHttpServer server(kServerAddress);
    ASSERT_TRUE(server.isListening());
    for (const auto &[path, answer] : GetParam().answers)
        server.answer(path, answer);
    const Result answered = read(server.url(GetParam().path));
    EXPECT_EQ(answered.calls, 1);
    EXPECT_EQ(answered.meta, GetParam().expected);
}

// The two byte limit rows differ by a single byte. At 600001 bytes the closing title tag is still
// read and the padding after T is trimmed away; at 600002 the tag is cut, so the title is dropped,
// but the description from the head is kept. The pages with status 401, 403 and 404 carry a title
// that must not show up. A sign-in address gives nothing even with status 200, whether asked for
// or reached by a redirect. In the last row 18 of 5000 announced bytes arrive, and their title
// isn't used.
INSTANTIATE_TEST_SUITE_P(
    PageMeta, PageMetaServed,
    ::testing::Values(
        ServedRow{"plain_page",
                  {{"/p", CannedAnswer::page(200, "<title>Hello</title><meta name=\"description\" content=\"A  page\">")}},
                  "/p", meta("Hello", "A page")},
        ServedRow{"og_tags_win",
                  {{"/p", CannedAnswer::page(200, "<title>Plain</title><meta property=\"og:title\" content=\"Shared &amp; told\">")}},
                  "/p", meta("Shared & told")},
        ServedRow{"page_without_title_or_description", {{"/p", CannedAnswer::page(200, "<p>hi</p>")}}, "/p", meta(nullptr)},
        ServedRow{"redirect_chain_with_a_relative_hop",
                  {{"/a", CannedAnswer::redirect(301, "/b")},
                   {"/b", CannedAnswer::redirect(302, "c")},
                   {"/c", CannedAnswer::page(200, "<title>Arrived</title>")}},
                  "/a", meta("Arrived")},
        ServedRow{"slow_answer_within_the_limits",
                  {{"/p", delayed(CannedAnswer::page(200, "<title>Slow</title>"), 700ms)}}, "/p", meta("Slow")},
        ServedRow{"invalid_utf8_is_replaced", {{"/p", CannedAnswer::page(200, "<title>caf\xff</title>")}}, "/p",
                  PageMeta{QStringLiteral("caf\uFFFD"), std::nullopt}},
        ServedRow{"closing_tag_inside_the_byte_limit",
                  {{"/p", CannedAnswer::page(200, paddedTo(600001, kLimitHead, "</title>"))}}, "/p",
                  meta("T", "Still read")},
        ServedRow{"closing_tag_cut_by_the_byte_limit",
                  {{"/p", CannedAnswer::page(200, paddedTo(600002, kLimitHead, "</title>"))}}, "/p",
                  meta(nullptr, "Still read")},
        ServedRow{"error_page_gives_nothing", {{"/p", CannedAnswer::page(404, "<title>Not Found</title>")}}, "/p",
                  std::nullopt},
        ServedRow{"status_401_is_private", {{"/p", CannedAnswer::page(401, "<title>Sign in</title>")}}, "/p",
                  std::nullopt},
        ServedRow{"status_403_is_private", {{"/p", CannedAnswer::page(403, "<title>Just a moment</title>")}}, "/p",
                  std::nullopt},
        ServedRow{"redirect_to_a_sign_in_page",
                  {{"/doc", CannedAnswer::redirect(302, "/accounts/login?next=doc")},
                   {"/accounts/login?next=doc", CannedAnswer::page(200, "<title>Log in</title>")}},
                  "/doc", std::nullopt},
        ServedRow{"requested_address_is_a_sign_in_page",
                  {{"/sign-in", CannedAnswer::page(200, "<title>Welcome</title>")}}, "/sign-in", std::nullopt},
        ServedRow{"redirect_to_a_file", {{"/p", CannedAnswer::redirect(302, "file:///etc/passwd")}}, "/p", std::nullopt},
        ServedRow{"redirect_to_ftp", {{"/p", CannedAnswer::redirect(302, "ftp://127.0.0.2/x")}}, "/p", std::nullopt},
        ServedRow{"answer_that_is_no_http", {{"/p", rawAnswer("HELLO THERE\r\n\r\n<title>No</title>")}}, "/p",
                  std::nullopt},
        ServedRow{"closed_without_an_answer", {{"/p", rawAnswer({})}}, "/p", std::nullopt},
        ServedRow{"body_shorter_than_announced",
                  {{"/p", rawAnswer("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n<title>Cut</title>")}}, "/p",
                  std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PageMeta, HugeBodyIsReadOnlyAsFarAsTheLimit)
{
    CannedHttpServer server(kServerAddress);
    CannedAnswer answer = CannedAnswer::page(200, {});
    // The announced length has to match the 200000000 bytes that repeatTo asks for. The
    // replacement depends on page() having written a length of 0 for the empty body; without that
    // text the head would stay as it was.
    answer.head.replace("Content-Length: 0", "Content-Length: 200000000");
    answer.body = "<title>Huge</title>" + QByteArray(64 * 1024, 'x');
    answer.repeatTo = 200000000;
    server.answer("/huge", answer);

    const Result answered = read(server.url("/huge"));
    EXPECT_EQ(answered.meta, meta("Huge"));
    ASSERT_TRUE(waitUntil([&] { return server.closedEarly() == 1; }));
    EXPECT_LT(server.bytesSent(), 50000000);
}

TEST(PageMeta, SilentServerEndsWithTheTransferTimeout)
{
    CannedHttpServer server(kServerAddress);
    CannedAnswer silent;
    silent.pace = CannedAnswer::Pace::Silent;
    server.answer("/p", silent);
    PageFetchOptions options = testOptions();
    options.transferTimeout = 500ms;
    // The overall limit lies far beyond the 60s wait in read(), so only the transfer timeout can
    // produce the answer in time.
    options.overallTimeout = 10min;
    const Result answered = read(server.url("/p"), options);
    EXPECT_EQ(answered.calls, 1);
    EXPECT_EQ(answered.meta, std::nullopt);
}

TEST(PageMeta, TricklingServerEndsWithTheOverallLimit)
{
    CannedHttpServer server(kServerAddress);
    CannedAnswer trickle = CannedAnswer::page(200, "<title>Never finished</title>" + QByteArray(2000, ' '));
    trickle.pace = CannedAnswer::Pace::Trickle;
    server.answer("/p", trickle);
    PageFetchOptions options = testOptions();
    // The reverse of the silent server: bytes keep coming, and the transfer timeout lies beyond
    // the wait in read(), so the overall limit has to end this. A page received in part gives
    // nothing.
    options.transferTimeout = 10min;
    options.overallTimeout = 1500ms;
    const Result answered = read(server.url("/p"), options);
    EXPECT_EQ(answered.meta, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return server.closedEarly() == 1; }));
}

TEST(PageMeta, RedirectToThisComputerIsNotFollowed)
{
    CannedHttpServer outside(kServerAddress);
    CannedHttpServer local(QHostAddress(QStringLiteral("127.0.0.1")));
    local.answer("/admin", CannedAnswer::page(200, "<title>Router admin</title>"));
    QUrl byName = local.url("/admin");
    byName.setHost(QStringLiteral("localhost"));
    // The target is given once as an address and once as a name that resolves to it, since a check
    // of written addresses alone would miss the second.
    outside.answer("/literal", CannedAnswer::redirect(302, local.url("/admin").toEncoded()));
    outside.answer("/name", CannedAnswer::redirect(302, byName.toEncoded()));

    EXPECT_EQ(read(outside.url("/literal")).meta, std::nullopt);
    EXPECT_EQ(read(outside.url("/name")).meta, std::nullopt);
    EXPECT_EQ(outside.requests().size(), 2);
    EXPECT_EQ(local.connections(), 0);
}

// A certificate and key for 127.0.0.2 made for this test alone.
std::optional<QSslConfiguration> testServerTls(const QTemporaryDir &dir)
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        return std::nullopt;
    QProcess process;
    // The self-signed certificate carries the address as a subjectAltName because a client that
    // connects to an IP address checks it there. With -nodes the key is written without a
    // passphrase, so it can be loaded below without asking for one.
    process.start(openssl, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                            QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                            dir.filePath(QStringLiteral("key.pem")), QStringLiteral("-out"),
                            dir.filePath(QStringLiteral("cert.pem")), QStringLiteral("-days"), QStringLiteral("2"),
                            QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.2"), QStringLiteral("-addext"),
                            QStringLiteral("subjectAltName=IP:127.0.0.2")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return std::nullopt;
    QFile cert(dir.filePath(QStringLiteral("cert.pem")));
    QFile key(dir.filePath(QStringLiteral("key.pem")));
    if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly))
        return std::nullopt;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(cert.readAll()));
    tls.setPrivateKey(QSslKey(key.readAll(), QSsl::Rsa));
    return tls;
}

TEST(PageMeta, SecurePageNeverRedirectsToPlainHttp)
{
    QTemporaryDir dir;
    const std::optional<QSslConfiguration> tls = testServerTls(dir);
    if (!tls)
        GTEST_SKIP() << "openssl is not at hand to make a test certificate";
    CannedHttpServer secure(kServerAddress, *tls);
    CannedHttpServer plain(kServerAddress);
    ASSERT_TRUE(secure.isListening());
    plain.answer("/page", CannedAnswer::page(200, "<title>Plain</title>"));
    secure.answer("/page", CannedAnswer::page(200, "<title>Secure</title>"));
    secure.answer("/stay", CannedAnswer::redirect(302, "/page"));
    secure.answer("/down", CannedAnswer::redirect(302, plain.url("/page").toEncoded()));
    PageFetchOptions options = testOptions();
    options.extraTrust = {tls->localCertificate()};

    // This redirect stays on TLS and proves that the certificate and redirects work, so the
    // missing answer for /down comes from the step down to HTTP.
    EXPECT_EQ(read(secure.url("/stay"), options).meta, meta("Secure"));
    EXPECT_EQ(read(secure.url("/down"), options).meta, std::nullopt);
    EXPECT_EQ(plain.connections(), 0);
}

TEST(PageMeta, RedirectLoopEndsAfterTwentyHops)
{
    CannedHttpServer server(kServerAddress);
    server.answer("/loop", CannedAnswer::redirect(307, "/loop"));
    EXPECT_EQ(read(server.url("/loop")).meta, std::nullopt);
    // The first request plus twenty followed redirects make 21; the redirect in the last answer is
    // not followed.
    EXPECT_EQ(server.requests().size(), 21);
}

TEST(PageMeta, SendsTheBrowserIdentityAndNoCookies)
{
    CannedHttpServer server(kServerAddress);
    server.answer("/start", CannedAnswer::redirect(302, "/page", "Set-Cookie: session=secret; Path=/\r\n"));
    server.answer("/page", CannedAnswer::page(200, "<title>Page</title>", "Set-Cookie: more=1\r\n"));
    EXPECT_EQ(read(server.url("/start")).meta, meta("Page"));
    // The second read would show a cookie kept from one reading to the next; the redirect's own
    // cookie would show up on /page already within the first. Two reads of two requests each give
    // the 4 below.
    EXPECT_EQ(read(server.url("/start")).meta, meta("Page"));

    ASSERT_EQ(server.requests().size(), 4);
    for (const CannedRequest &request : server.requests()) {
        EXPECT_EQ(request.headers.value("user-agent"), PageFetch::userAgent) << request.path.constData();
        EXPECT_EQ(request.headers.value("accept-language"), "en");
        EXPECT_FALSE(request.headers.contains("cookie")) << request.path.constData();
    }
}

TEST(PageMeta, AnswersOnTheContextsThread)
{
    CannedHttpServer server(kServerAddress);
    server.answer("/p", CannedAnswer::page(200, "<title>Threaded</title>"));
    QThread thread;
    thread.start();
    auto *context = new QObject;
    context->moveToThread(&thread);

    auto answered = std::make_shared<Answered>();
    auto record = [answered](std::optional<PageMeta> meta) {
        answered->meta = std::move(meta);
        answered->thread = QThread::currentThread();
        // Raised last: the test thread reads meta and thread once it sees the new count, so both
        // have to be written before it.
        ++answered->calls;
    };
    readPageMeta(server.url("/p"), testOptions(), context, record);
    ASSERT_TRUE(waitUntil([&] { return answered->calls == 1; }));
    EXPECT_EQ(answered->thread, &thread);
    EXPECT_EQ(answered->meta, meta("Threaded"));

    // A refused address answers the same way, never inside the call.
    LinkPreviewStore::shared().pageMeta(QUrl(QStringLiteral("ftp://example.com/")), context, record);
    ASSERT_TRUE(waitUntil([&] { return answered->calls == 2; }));
    EXPECT_EQ(answered->thread, &thread);
    EXPECT_EQ(answered->meta, std::nullopt);

    // The context lives on the other thread, so its deletion is handed over to that thread. The
    // thread must then have ended before its QThread goes out of scope, because destroying a
    // running QThread is fatal.
    QMetaObject::invokeMethod(context, &QObject::deleteLater);
    thread.quit();
    thread.wait();
}

TEST(PageMeta, GoneContextGetsNoAnswerAndTheFetchStops)
{
    CannedHttpServer server(kServerAddress);
    CannedAnswer trickle = CannedAnswer::page(200, "<title>Slow</title>" + QByteArray(2000, ' '));
    trickle.pace = CannedAnswer::Pace::Trickle;
    server.answer("/p", trickle);

    auto context = std::make_unique<QObject>();
    int calls = 0;
    readPageMeta(server.url("/p"), testOptions(), context.get(), [&calls](std::optional<PageMeta>) { ++calls; });
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    context.reset();
    ASSERT_TRUE(waitUntil([&] { return server.closedEarly() == 1; }));
    EXPECT_FALSE(waitUntil([&] { return calls > 0; }, 300ms));
}

// The public reading never reaches this computer: not by name, not by a
// loopback address written out, not through the address policy.
TEST(PageMeta, PublicReadingRefusesLocalAddresses)
{
    CannedHttpServer loopback(QHostAddress(QStringLiteral("127.0.0.1")));
    CannedHttpServer other(kServerAddress);
    ASSERT_TRUE(loopback.isListening());
    const QString port = QString::number(loopback.url("/").port());
    const QStringList urls = {
        QStringLiteral("http://localhost:%1/").arg(port),
        QStringLiteral("http://LOCALHOST:%1/").arg(port),
        QStringLiteral("http://127.0.0.1:%1/").arg(port),
        QStringLiteral("http://0.0.0.0:%1/").arg(port),
        QStringLiteral("http://app.localhost:%1/").arg(port),
        QStringLiteral("http://[::ffff:127.0.0.1]:%1/").arg(port),
        other.url("/").toString(),
        QStringLiteral("ftp://127.0.0.2:%1/").arg(other.url("/").port()),
        QStringLiteral("file:///etc/hostname"),
    };
    for (const QString &text : urls) {
        QObject context;
        // The outer optional says whether an answer has come, the inner one what it was. Assigning
        // an empty meta fills the outer, so has_value() turns true for an answer of nothing.
        std::optional<std::optional<PageMeta>> answer;
        LinkPreviewStore::shared().pageMeta(QUrl(text), &context,
                                            [&answer](std::optional<PageMeta> meta) { answer = meta; });
        ASSERT_TRUE(waitUntil([&] { return answer.has_value(); })) << text.toStdString();
        EXPECT_EQ(*answer, std::nullopt) << text.toStdString();
    }
    EXPECT_EQ(loopback.connections(), 0);
    EXPECT_EQ(other.connections(), 0);
}

} // namespace
