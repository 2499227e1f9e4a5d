/*
 * Checks the PhoneHttp text helpers by exact value: reading the target, headers and cookies out of
 * a raw request head, finding and removing the key in a target, cutting one cookie out of
 * forwarded bytes, and building answers. One sample head serves both the reading test and the
 * forwarding test, and the key cases sit in a table that runs one test per row. Nothing opens a
 * socket: the helpers get text or bytes, and their results are compared directly.
 */
#include "PhoneHttp.h"

#include <gtest/gtest.h>

namespace {

using namespace PhoneHttp;

// Several parts are there to trip a parser: a lower-case header name padded with a tab, a cookie
// with no space after its semicolon, and a Cookie line after the blank line, which belongs to the
// body. A change here shifts what two tests expect.
const QString head = QStringLiteral("GET /app?x=1&imlet_key=K123 HTTP/1.1\r\n"
                                    "Host: 192.168.1.20:5000\r\n"
                                    "user-agent:  \tSafari \r\n"
                                    "Cookie: a=1; imlet_ABCDEFGH=dev-1;theme=dark\r\n"
                                    "\r\n"
                                    "Cookie: after=the-head\r\n");

TEST(PhoneHttp, ReadsTheHeadOnItsRawText)
{
    EXPECT_EQ(requestTarget(head), QStringLiteral("/app?x=1&imlet_key=K123"));
    // An empty line before the request line and a doubled space inside it are both tolerated.
    EXPECT_EQ(requestTarget(QStringLiteral("\r\nGET  /x HTTP/1.1\r\n")), QStringLiteral("/x"));
    EXPECT_EQ(requestTarget(QStringLiteral("GET\r\n\r\n")), std::nullopt);
    EXPECT_EQ(headerValue(u"User-Agent", head), QStringLiteral("Safari"));
    EXPECT_EQ(headerValue(u"Referer", head), std::nullopt);
    EXPECT_EQ(cookieValue(u"imlet_ABCDEFGH", head), QStringLiteral("dev-1"));
    // Header names match in any letter case, as above, but cookie names only in their exact case.
    EXPECT_EQ(cookieValue(u"imlet_abcdefgh", head), std::nullopt);
    EXPECT_EQ(cookieValue(u"after", head), std::nullopt);
    // The byte 0xff is not valid UTF-8; it turns into one replacement character and the rest of
    // the head stays readable.
    EXPECT_EQ(headText(QByteArray("GET /\xff HTTP/1.1")), QStringLiteral("GET /\ufffd HTTP/1.1"));
}

struct TargetCase {
    const char *name;
    const char *target;
    bool keyed;
    const char *withoutKey;
    bool originForm;
};

const TargetCase targets[] = {
    {"key_alone", "/?imlet_key=K123", true, "/", true},
    {"other_items_kept_byte_for_byte", "/app?x=1&imlet_key=K123&q=a%20b+c", true, "/app?x=1&q=a%20b+c", true},
    {"percent_encoded_key", "/?imlet_key=%4B123", true, "/", true},
    {"wrong_key", "/?imlet_key=K124", false, "/", true},
    {"longer_key", "/?imlet_key=K1234", false, "/", true},
    {"no_query", "/app", false, "/app", true},
    {"absolute_form", "http://evil.example/?imlet_key=K123", true, "http://evil.example/", false},
    {"scheme_relative", "//evil.example/?imlet_key=K123", true, "//evil.example/", false},
    {"backslash_path", "/\\evil.example/", false, "/\\evil.example/", false},
};

class Targets : public testing::TestWithParam<TargetCase> {};

TEST_P(Targets, KeyAndReturnPath)
{
    const QString target = QString::fromLatin1(GetParam().target);
    EXPECT_EQ(carriesKey(target, QStringLiteral("K123")), GetParam().keyed);
    EXPECT_EQ(pathWithoutKey(target), QString::fromLatin1(GetParam().withoutKey));
    EXPECT_EQ(isOriginForm(target), GetParam().originForm);
}

// The row name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(RequestTargets, Targets, testing::ValuesIn(targets),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PhoneHttp, TheShareCookieLeavesTheFirstHeadOnly)
{
    const QByteArray bytes = head.toUtf8() + "body bytes";
    const QByteArray forwarded = withoutCookie(bytes, QStringLiteral("imlet_ABCDEFGH"));
    EXPECT_EQ(forwarded, QByteArray("GET /app?x=1&imlet_key=K123 HTTP/1.1\r\n"
                                    "Host: 192.168.1.20:5000\r\n"
                                    "user-agent:  \tSafari \r\n"
                                    "Cookie: a=1;theme=dark\r\n"
                                    "\r\n"
                                    "Cookie: after=the-head\r\nbody bytes"));

    // When the cookie is the only one, its whole header line goes, leaving no empty Cookie header.
    const QByteArray alone("GET / HTTP/1.1\r\nCookie: imlet_ABCDEFGH=dev-1\r\nAccept: */*\r\n\r\n");
    EXPECT_EQ(withoutCookie(alone, QStringLiteral("imlet_ABCDEFGH")),
              QByteArray("GET / HTTP/1.1\r\nAccept: */*\r\n\r\n"));
    EXPECT_EQ(withoutCookie(alone, QStringLiteral("imlet_OTHER")), alone);
}

TEST(PhoneHttp, TypedNamesLoseControlsAndStopAtForty)
{
    EXPECT_EQ(cleanName(QStringLiteral("  Anna\u202e\n ")), QStringLiteral("Anna"));
    EXPECT_EQ(cleanName(QStringLiteral("   ")), QString());
    EXPECT_EQ(cleanName(QString(60, u'x')), QString(40, u'x'));
    // One visible character made of two code points, four UTF-16 units. The limit of forty counts
    // visible characters, so 160 units remain and no pair is split.
    const QString thumbs = QStringLiteral("\U0001F44D\U0001F3FD");
    EXPECT_EQ(cleanName(thumbs.repeated(41)), thumbs.repeated(40));
}

TEST(PhoneHttp, AnswersInTheirFixedOrder)
{
    EXPECT_EQ(redirect(QStringLiteral("/"), {"Set-Cookie: c=1"}),
              QByteArray("HTTP/1.1 302 Found\r\nContent-Length: 0\r\nConnection: close\r\n"
                         "Cache-Control: no-store\r\nLocation: /\r\nSet-Cookie: c=1\r\n\r\n"));
    const QByteArray json = gateAnswer(QStringLiteral("waiting"), QStringLiteral("/"));
    EXPECT_TRUE(json.startsWith("HTTP/1.1 200 OK\r\nContent-Length: 28\r\n"));
    EXPECT_TRUE(json.endsWith("Content-Type: application/json\r\n\r\n{\"state\":\"waiting\",\"to\":\"/\"}"));
    // One character but two bytes in UTF-8: the length counts bytes.
    EXPECT_TRUE(page(QStringLiteral("é"), "200 OK").contains("Content-Length: 2\r\n"));
}

TEST(PhoneHttp, MappedAddressesReadAsIPv4)
{
    EXPECT_EQ(endpointText(QHostAddress(QStringLiteral("::ffff:192.168.1.7"))), QStringLiteral("192.168.1.7"));
    EXPECT_EQ(endpointText(QHostAddress(QStringLiteral("fe80::1%eth0"))), QStringLiteral("fe80::1"));
    EXPECT_EQ(endpointText(QHostAddress()), QStringLiteral("unknown"));
}

} // namespace
