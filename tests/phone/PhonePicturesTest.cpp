/*
 * Checks three PhonePictures helpers: which other listening ports belong to a project's folder,
 * how an image becomes a square PNG data URI, and how a link becomes a QR image. The port test
 * uses real folders and a symlink, because different spellings of one path must match; the image
 * tests look at single pixels of the result.
 */
#include "PhonePictures.h"

#include "QrCode.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using PortScanner::Listener;

Listener listener(int port, const QString &name, const std::optional<QString> &folder)
{
    Listener entry;
    entry.port = port;
    entry.name = name;
    entry.folder = folder;
    return entry;
}

TEST(PhonePictures, OtherPortsAreTheFolderOwnListenersButTheShare)
{
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath("app/api"));
    ASSERT_TRUE(QDir(root.path()).mkpath("app2"));
    ASSERT_TRUE(QFile::link(root.filePath("app"), root.filePath("linked")));
    // The temporary directory may itself lie behind a symlink, so the listeners carry the resolved
    // path.
    const QString app = QFileInfo(root.filePath("app")).canonicalFilePath();

    // With 5173 as the shared port, only 8787, in a subfolder, remains. app2 merely begins with
    // the same letters as app, 6000 is left out although its folder matches, and 7000 has no
    // folder to compare.
    const QList<Listener> listeners{
        listener(3000, "node", QFileInfo(root.filePath("app2")).canonicalFilePath()),
        listener(5173, "node", app),
        listener(6000, "Code Helper (Plugin)", app),
        listener(7000, "python3", std::nullopt),
        listener(8787, "node", app + "/api"),
    };
    ProjectRecord record;
    for (const QString &path : {root.filePath("app"), root.filePath("app") + "/", root.filePath("linked")}) {
        SCOPED_TRACE(path.toStdString());
        record.projectPath = path;
        EXPECT_EQ(PhonePictures::otherListeningPorts(record, 5173, listeners), QList<int>{8787});
    }
    // An empty project path matches no listener rather than every one.
    record.projectPath.clear();
    EXPECT_TRUE(PhonePictures::otherListeningPorts(record, 5173, listeners).isEmpty());
}

TEST(PhonePictures, DataURIStretchesThePictureOverTheSquare)
{
    QImage wide(300, 100, QImage::Format_RGB32);
    wide.fill(Qt::red);
    for (int y = 0; y < 100; ++y)
        for (int x = 150; x < 300; ++x)
            wide.setPixel(x, y, qRgb(0, 0, 255));

    // Kept in proportion, 300 by 100 would shrink to about 152 by 51, which could not cover both
    // row 2 and row 149 checked below.
    const std::optional<QString> uri = PhonePictures::pngDataURI(wide, 152);
    ASSERT_TRUE(uri);
    ASSERT_TRUE(uri->startsWith(QStringLiteral("data:image/png;base64,")));
    // 22 is the length of the prefix checked above.
    const QByteArray png = QByteArray::fromBase64(uri->mid(22).toLatin1());
    EXPECT_TRUE(png.startsWith("\x89PNG"));
    const QImage back = QImage::fromData(png, "PNG");
    ASSERT_EQ(back.size(), QSize(152, 152));
    // Squeezed, not fitted: each half of the picture fills half the square,
    // top to bottom.
    EXPECT_EQ(QColor(back.pixel(10, 2)), QColor(Qt::red));
    EXPECT_EQ(QColor(back.pixel(140, 149)), QColor(Qt::blue));

    EXPECT_FALSE(PhonePictures::pngDataURI(QImage(), 152));
}

TEST(PhonePictures, TheCodeIsAsWideAsAsked)
{
    const QUrl link(QStringLiteral("http://192.168.1.20:50123/?imlet_key=AbCdEfGhIjKlMnOp"));
    const QImage code = PhonePictures::qrCodeImage(link, 150);
    EXPECT_EQ(code.size(), QSize(150, 150));
    EXPECT_EQ(code, QrCode::image(link.toString().toUtf8(), 150, 2));

    // Two modules of margin: the corner's finder square, seven modules wide,
    // starts two sevenths of its width in.
    int start = 0;
    // Walking the diagonal meets the finder square at its outer corner, so `start` is the margin
    // in pixels.
    while (start < 150 && QColor(code.pixel(start, start)) != QColor(Qt::black))
        ++start;
    int run = 0;
    while (start + run < 150 && QColor(code.pixel(start + run, start)) == QColor(Qt::black))
        ++run;
    ASSERT_GT(run, 0);
    // The tolerance leaves room for modules that don't fall on whole pixels.
    EXPECT_NEAR(double(start) / run, 2.0 / 7, 0.05);
}

} // namespace
