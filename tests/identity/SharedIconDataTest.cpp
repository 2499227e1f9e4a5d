/*
 * Checks both ends of sending an icon to a peer: encode turns an icon file into a small JPEG, and
 * decode accepts or refuses the bytes on arrival. The first tests send files through both in turn
 * and look at the resulting picture. The last one feeds decode with bytes built here, since a peer
 * may send anything. Pictures are written to and read from the test's own home folder.
 */
#include "SharedIconData.h"

#include "support/Sandbox.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

// Writes a JPEG without going through encode, so that decode can be given sizes and qualities that
// encode might not produce.
QByteArray jpegOf(const QImage &image, int quality = 90)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.write(image);
    return bytes;
}

QImage filled(QSize size, const QColor &colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// Noise compresses badly.
QImage noise(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    // The fixed seed gives the same pixels on every run, so the compressed size, on which the
    // fallback test depends, doesn't vary between runs.
    QRandomGenerator random(7);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, random.generate() | 0xFF000000u);
    return image;
}

// JPEG is lossy, so colours are compared channel by channel with some leeway. Alpha is ignored, as
// a JPEG has none.
bool near(QRgb pixel, const QColor &colour, int tolerance = 12)
{
    return std::abs(qRed(pixel) - colour.red()) <= tolerance && std::abs(qGreen(pixel) - colour.green()) <= tolerance &&
           std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

class SharedIconDataTest : public Sandbox
{
protected:
    // The picture as a file in the home, in the format the name says.
    QString writePicture(const QString &relative, const QImage &image)
    {
        const QString file = path(relative);
        // QImage::save doesn't create folders, and some names, such as icons/home.png, lie in a
        // subfolder.
        QDir().mkpath(QFileInfo(file).path());
        EXPECT_TRUE(image.save(file));
        return file;
    }

    // What a peer sees of the icon file at `path`.
    std::optional<QImage> received(const QString &path)
    {
        const std::optional<QByteArray> bytes = SharedIconData::encode(path);
        if (!bytes)
            return std::nullopt;
        // These limits hold for whatever encode returns, so every picture sent through here is
        // checked against them. EXPECT is needed, since the ASSERT macros return without a value
        // and so don't compile in a function that returns one.
        EXPECT_LE(bytes->size(), SharedIconData::maxBytes);
        EXPECT_TRUE(bytes->startsWith("\xFF\xD8\xFF"));
        return SharedIconData::decode(bytes);
    }
};

TEST_F(SharedIconDataTest, IconFilesArriveAsSquaresOnWhite)
{
    QImage halfClear(40, 40, QImage::Format_ARGB32);
    halfClear.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is saved. The right half is left
        // transparent, to be seen as white after the trip.
        QPainter painter(&halfClear);
        painter.fillRect(0, 0, 20, 40, QColor(0, 0, 255));
    }
    // An empty pathGiven means that the file's own path is used. It is set only to try the "~/"
    // form, which must resolve to the same home the picture was written to.
    struct Case {
        const char *name;
        QString file;
        QString pathGiven;
        QColor left;
        QColor right;
    } cases[] = {
        {"opaque square", writePicture("red.png", filled({256, 256}, QColor(220, 30, 30))), {}, QColor(220, 30, 30),
         QColor(220, 30, 30)},
        {"transparency becomes white", writePicture("clear.png", halfClear), {}, QColor(0, 0, 255), Qt::white},
        {"wide picture is stretched", writePicture("wide.jpg", filled({300, 60}, QColor(20, 160, 20))), {},
         QColor(20, 160, 20), QColor(20, 160, 20)},
        {"path under the home", writePicture("icons/home.png", filled({64, 64}, QColor(30, 30, 30))),
         QStringLiteral("~/icons/home.png"), QColor(30, 30, 30), QColor(30, 30, 30)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QImage> image = received(c.pathGiven.isEmpty() ? c.file : c.pathGiven);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), QSize(96, 96));
        // The two points lie well inside the left and right halves, away from the border at x =
        // 48, where scaling and compression blend the colours.
        EXPECT_TRUE(near(image->pixel(10, 48), c.left)) << std::hex << image->pixel(10, 48);
        EXPECT_TRUE(near(image->pixel(85, 48), c.right)) << std::hex << image->pixel(85, 48);
    }
}

TEST_F(SharedIconDataTest, NothingIsSentForWhatCannotBeAnIcon)
{
    // The extension claims a picture, so this passes only if encode looks at the content.
    const QString text = writeFile("notes.png", "just some text, not a picture");
    const std::optional<QString> none;
    EXPECT_FALSE(SharedIconData::encode(none));
    EXPECT_FALSE(SharedIconData::encode(std::optional<QString>(path("missing.png"))));
    EXPECT_FALSE(SharedIconData::encode(std::optional<QString>(text)));
}

TEST_F(SharedIconDataTest, ABusyIconFallsBackToTheSmallSize)
{
    // Noise needs more room than an icon has at 96 pixels, at either
    // quality; it fits at 64.
    const std::optional<QImage> image = received(writePicture("noise.png", noise({96, 96})));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(64, 64));
}

TEST_F(SharedIconDataTest, DecodeTakesOnlySmallJpegs)
{
    const QByteArray small = jpegOf(filled({64, 64}, Qt::gray));
    ASSERT_LT(small.size(), SharedIconData::maxBytes);
    // The zeros follow the complete JPEG, where a decoder has already reached the end of the
    // image. The picture thus stays readable and just the length changes, so the two rows differ
    // by a single byte around the limit.
    QByteArray atLimit = small;
    atLimit.resize(SharedIconData::maxBytes, '\0');
    QByteArray overLimit = small;
    overLimit.resize(SharedIconData::maxBytes + 1, '\0');
    // Few bytes, but more pixels than an icon may have.
    const QByteArray large = jpegOf(filled({200, 200}, Qt::white), 10);
    ASSERT_LE(large.size(), SharedIconData::maxBytes);
    // 20 x 129 is 2580 pixels, fewer than the 4096 of the accepted 64 x 64 picture. Its refusal
    // therefore shows that the sides are limited, not the area.
    const QByteArray tall = jpegOf(filled({20, 129}, Qt::white), 10);
    // A proper picture within the size limits, so the format is the one thing left to refuse it
    // for.
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        filled({32, 32}, Qt::gray).save(&buffer, "PNG");
    }

    struct Case {
        const char *name;
        std::optional<QByteArray> bytes;
        bool accepted;
    } cases[] = {
        {"small jpeg", small, true},
        {"exactly the byte limit", atLimit, true},
        {"one byte over the limit", overLimit, false},
        {"200 pixels wide", large, false},
        {"129 pixels tall", tall, false},
        {"png", png, false},
        {"jpeg magic then garbage", QByteArray("\xFF\xD8\xFF") + QByteArray(40, 'x'), false},
        {"shorter than the magic", QByteArray("\xFF\xD8"), false},
        {"empty", QByteArray(), false},
        {"absent", std::nullopt, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QImage> image = SharedIconData::decode(c.bytes);
        EXPECT_EQ(image.has_value(), c.accepted);
        // Both accepted rows come from the same 64 x 64 picture, so the added zeros must not
        // change what is decoded.
        if (image)
            EXPECT_EQ(image->size(), QSize(64, 64));
    }
}

}
