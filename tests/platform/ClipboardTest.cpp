#include "Clipboard.h"

#include "support/RecordingClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

namespace {

// A copy replaces everything the clipboard held: a rich item copied before
// (a web page's HTML, say) must not come along when the copied path is
// pasted into a program that prefers HTML.
TEST(Clipboard, ACopyLeavesOnePlainTextItem)
{
    auto *rich = new QMimeData;
    rich->setHtml(QStringLiteral("<b>older</b>"));
    rich->setText(QStringLiteral("older"));
    rich->setData(QStringLiteral("application/x-older"), "bytes");
    QGuiApplication::clipboard()->setMimeData(rich);

    Clipboard::shared().setPlainText(QStringLiteral("~/projects/notes"));

    const QMimeData *now = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(now);
    EXPECT_EQ(now->formats(), QStringList{QStringLiteral("text/plain")});
    EXPECT_EQ(now->text(), QStringLiteral("~/projects/notes"));
}

TEST(Clipboard, ATestsClipboardStandsInAndSteppingAsideRestoresTheDesktops)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
    {
        RecordingClipboard recording;
        Clipboard::shared().setPlainText(QStringLiteral("http://localhost:5173/"));
        EXPECT_EQ(recording.copied, QStringList{QStringLiteral("http://localhost:5173/")});
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));
    }
    Clipboard::shared().setPlainText(QStringLiteral("after"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("after"));
}

} // namespace
