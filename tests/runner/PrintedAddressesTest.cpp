/*
 * Feeds console text to PrintedAddresses and checks what it has recorded. The first test hands the
 * same text to one instance whole and to others in three pieces, so an address cut by a read must
 * still come out complete. The second checks that an address with nothing after it is returned by
 * the very take() that delivers it.
 */
#include "PrintedAddresses.h"

#include <gtest/gtest.h>

namespace {

// Wherever the reads cut the output, the addresses come out as if it had
// arrived in one piece.
TEST(PrintedAddressesTest, AnySplitGivesTheSameAddresses)
{
    const QString text = QStringLiteral("  VITE ready\r\n  \u279c  Local:   http://localhost:5174/\r\n"
                                        "  \u279c  Network: http://127.0.0.1:5173/app\r\nDocs at http://0.0.0.0:8000/docs.\r\n"
                                        "waiting at http://localhost:9000");
    PrintedAddresses whole;
    whole.take(text);
    ASSERT_EQ(whole.printedURLs().size(), 4);
    ASSERT_EQ(whole.localLinePorts(), QSet<int>({5174}));

    // Both loops include their end points, so empty pieces are fed too: with first at 0 the
    // opening piece is empty, and with second equal to first the middle one is.
    for (qsizetype first = 0; first <= text.size(); ++first) {
        for (qsizetype second = first; second <= text.size(); second += 7) {
            PrintedAddresses split;
            split.take(QStringView(text).first(first));
            split.take(QStringView(text).sliced(first, second - first));
            split.take(QStringView(text).sliced(second));
            ASSERT_EQ(split.printedURLs(), whole.printedURLs()) << "cuts at " << first << ", " << second;
            ASSERT_EQ(split.localLinePorts(), whole.localLinePorts()) << "cuts at " << first << ", " << second;
            ASSERT_EQ(split.latestPrintedURL(), whole.latestPrintedURL()) << "cuts at " << first << ", " << second;
        }
    }
}

TEST(PrintedAddressesTest, AnAddressAtTheVeryEndIsSeenAtOnce)
{
    PrintedAddresses addresses;
    const QList<QUrl> recorded = addresses.take(u"Server at http://localhost:3000");
    EXPECT_EQ(recorded, QList<QUrl>({QUrl(QStringLiteral("http://localhost:3000"))}));
    EXPECT_EQ(addresses.latestPrintedURL(), QUrl(QStringLiteral("http://localhost:3000")));
}

}
