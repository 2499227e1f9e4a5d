/*
 * Runs downloadPicture against a local server with canned answers and LinkPictures::decode on
 * bytes in memory. Each download row sets the answers by path, starts at /pic and waits for the
 * callback, which reports either a whole body or nothing. Size is limited twice: in bytes while
 * downloading and in pixels while decoding.
 */
#include "LinkPictures.h"

#include "CannedHttpServer.h"
#include "support/WaitFor.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <ostream>

namespace {

using namespace std::chrono_literals;

const QHostAddress kServerAddress(QStringLiteral("127.0.0.2"));

// An answer of `size` bytes, announced in Content-Length or only ended by
// closing the connection.
CannedAnswer bytes(qint64 size, bool announced)
{
    CannedAnswer answer;
    answer.head = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\n"
        + (announced ? "Content-Length: " + QByteArray::number(size) + "\r\n" : QByteArray()) + "\r\n";
    // The body is one 64 KiB piece and repeatTo carries the full size, so the 2000000000 byte rows
    // need no such buffer. For 1234 the piece is longer than the answer, and the row expects
    // exactly 1234 bytes back.
    answer.body = QByteArray(64 * 1024, 'p');
    answer.repeatTo = size;
    // A repeatTo of 0 alone would leave the 64 KiB piece in the body.
    if (size == 0)
        answer.body.clear();
    return answer;
}

CannedAnswer status(int code)
{
    CannedAnswer answer;
    answer.head = "HTTP/1.1 " + QByteArray::number(code) + " Status\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    return answer;
}

struct DownloadRow {
    const char *name;
    QList<std::pair<QByteArray, CannedAnswer>> answers;
    // The size of what comes back; -1 for nothing.
    qint64 size;
    // At most this much is sent before the client stops reading; 0 for no bound.
    qint64 mostSent = 0;
};

void PrintTo(const DownloadRow &row, std::ostream *os)
{
    *os << row.name;
}

class DownloadPicture : public ::testing::TestWithParam<DownloadRow>
{
};

TEST_P(DownloadPicture, GivesOnlyWholeBodiesBelowTheLimit)
{
    CannedHttpServer server(kServerAddress);
    ASSERT_TRUE(server.isListening());
    for (const auto &[path, answer] : GetParam().answers)
        server.answer(path, answer);
    PageFetchOptions options;
    options.policy = AddressPolicy::allowing({kServerAddress});

    QObject context;
    // The outer optional tells whether the callback ran, the inner one whether it brought data.
    std::optional<std::optional<QByteArray>> result;
    downloadPicture(server.url("/pic"), options, &context, [&result](std::optional<QByteArray> data) { result = data; });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 60s));
    // A missing body turns into the 9 bytes of "(nothing)", a size no row expects, so the
    // comparison fails with a readable number.
    if (GetParam().size < 0)
        EXPECT_FALSE(*result);
    else
        EXPECT_EQ(result->value_or("(nothing)").size(), GetParam().size);
    if (GetParam().mostSent > 0)
        EXPECT_LT(server.bytesSent(), GetParam().mostSent);
}

// The limit is exclusive: 7999999 bytes come back, 8000000 give nothing, with or without
// Content-Length. Row names become test names, so they hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    LinkPictures, DownloadPicture,
    ::testing::Values(
        DownloadRow{"one_byte_below_the_limit", {{"/pic", bytes(7999999, true)}}, 7999999},
        DownloadRow{"below_the_limit_without_a_length", {{"/pic", bytes(7999999, false)}}, 7999999},
        DownloadRow{"announced_at_the_limit", {{"/pic", bytes(8000000, true)}}, -1},
        DownloadRow{"announced_far_past_the_limit", {{"/pic", bytes(2000000000, true)}}, -1, 50000000},
        DownloadRow{"arriving_at_the_limit_unannounced", {{"/pic", bytes(8000000, false)}}, -1},
        DownloadRow{"arriving_past_the_limit_unannounced", {{"/pic", bytes(2000000000, false)}}, -1, 50000000},
        DownloadRow{"empty_body", {{"/pic", bytes(0, true)}}, -1},
        DownloadRow{"no_content", {{"/pic", status(204)}}, -1},
        DownloadRow{"not_found_after_a_redirect", {{"/pic", CannedAnswer::redirect(302, "/moved")}, {"/moved", status(404)}}, -1},
        DownloadRow{"picture_after_a_redirect",
                    {{"/pic", CannedAnswer::redirect(302, "/moved")}, {"/moved", bytes(1234, true)}}, 1234}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LinkPictures, DecodesUnderTheAllocationLimit)
{
    QImage small(40, 30, QImage::Format_ARGB32);
    small.fill(Qt::cyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(small.save(&buffer, "PNG"));
    EXPECT_EQ(LinkPictures::decode(png).size(), QSize(40, 30));

    // The header claims 900 million pixels, 2.7 GB at three bytes each, while only 64 bytes
    // follow.
    EXPECT_TRUE(LinkPictures::decode("P6\n30000 30000\n255\n" + QByteArray(64, 'x')).isNull());
    EXPECT_TRUE(LinkPictures::decode("<html><body>no picture</body></html>").isNull());
}

} // namespace
