#include "DocumentPreviewImages.h"

#include "support/SameColour.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

// What the provider hands a view for `source`, as the engine asks for it.
QImage requested(const QString &source)
{
    DocumentPreviewImages provider;
    const QString prefix = QStringLiteral("image://previews/");
    EXPECT_TRUE(source.startsWith(prefix)) << source.toStdString();
    QSize size;
    const QImage image = provider.requestImage(source.mid(prefix.size()), &size, QSize());
    EXPECT_EQ(size, image.size());
    return image;
}

// A picture of bands of colour, across (`across`) or down.
QImage bands(QSize size, const QList<QColor> &colours, bool across)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    const int count = int(colours.size());
    for (int i = 0; i < count; ++i) {
        const QRect band = across ? QRect(size.width() * i / count, 0, size.width() / count + 1, size.height())
                                  : QRect(0, size.height() * i / count, size.width(), size.height() / count + 1);
        painter.fillRect(band, colours[i]);
    }
    return image;
}

// A page picture covers its area as a page covers its window: the top of
// the page at the top, centred across, never stretched; only the corners
// asked for are cut round.
TEST(DocumentPreviewImages, ACoveringPictureShowsThePagesTopCentredAcross)
{
    const QColor red(220, 30, 30), blue(30, 30, 220), green(30, 160, 30);
    struct Row {
        const char *name;
        QImage picture;
    };
    const Row rows[] = {
        // Half of it would show if it were centred down as well.
        {"a tall page keeps its top", bands(QSize(200, 400), {red, blue}, false)},
        {"a wide page keeps its middle", bands(QSize(1000, 100), {green, green, red, red, blue, blue}, true)},
        {"a page of the area's own shape is all there", bands(QSize(680, 392), {red}, false)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = QStringLiteral("/pictures/") + QString::fromLatin1(row.name) + QStringLiteral(".png");
        DocumentPreviewImages::takeIn(path, 3, row.picture);
        const QImage drawn =
            requested(DocumentPreviewImages::coverSource(path + QStringLiteral("#3"), QSize(340, 196), 0, 12));
        ASSERT_EQ(drawn.size(), QSize(340, 196));
        for (const QPoint at : {QPoint(170, 2), QPoint(170, 190), QPoint(60, 98), QPoint(280, 98), QPoint(1, 1)})
            EXPECT_TRUE(sameColour(drawn.pixelColor(at), red, 3)) << at.x() << "," << at.y();
        // Round at the bottom only.
        EXPECT_EQ(drawn.pixelColor(0, 195).alpha(), 0);
        EXPECT_EQ(drawn.pixelColor(339, 195).alpha(), 0);
        EXPECT_EQ(drawn.pixelColor(339, 0).alpha(), 255);
    }
}

// A source names the version it was made for; once the store's counter has
// moved on and a new picture was taken in, the old source draws nothing
// rather than the new picture under the old name, or the old one.
TEST(DocumentPreviewImages, AnOutdatedSourceDrawsNothing)
{
    const QString path = QStringLiteral("/pictures/outdated.png");
    DocumentPreviewImages::takeIn(path, 1, bands(QSize(100, 100), {Qt::red}, false));
    const QString old = DocumentPreviewImages::coverSource(path + QStringLiteral("#1"), QSize(50, 50), 0, 0);
    EXPECT_FALSE(requested(old).isNull());

    DocumentPreviewImages::takeIn(path, 2, bands(QSize(100, 100), {Qt::blue}, false));
    EXPECT_TRUE(requested(old).isNull());
    const QImage current =
        requested(DocumentPreviewImages::coverSource(path + QStringLiteral("#2"), QSize(50, 50), 0, 0));
    EXPECT_TRUE(sameColour(current.pixelColor(25, 25), Qt::blue));

    DocumentPreviewImages::takeIn(path, 3, QImage());
    EXPECT_TRUE(requested(DocumentPreviewImages::coverSource(path + QStringLiteral("#3"), QSize(50, 50), 0, 0))
                    .isNull());
}

}
