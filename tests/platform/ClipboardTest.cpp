#include "Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

namespace {

// The offscreen platform keeps a clipboard inside the test process, so the
// desktop's own is never touched.
TEST(Clipboard, TextReplacesEveryFormatTheClipboardHeld)
{
    auto *rich = new QMimeData;
    rich->setHtml(QStringLiteral("<b>old</b>"));
    rich->setText(QStringLiteral("old"));
    QGuiApplication::clipboard()->setMimeData(rich);

    Clipboard::shared().setText(QStringLiteral("http://localhost:8000"));

    const QMimeData *now = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(now);
    EXPECT_EQ(now->formats(), QStringList{"text/plain"});
    EXPECT_EQ(now->text(), "http://localhost:8000");
}

}
