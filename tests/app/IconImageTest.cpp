/*
 * Sets a path on an IconImage, lets it paint onto an in-memory canvas, and reads single pixels
 * back. The pictures are solid colour bands saved in the sandbox, so the colour found at a pixel
 * tells which part of the picture landed there. Loading is checked apart from drawing, through
 * loaded() and the loadedChanged signal.
 */
#include "IconImage.h"

#include "support/Sandbox.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

class IconImageTest : public Sandbox
{
protected:
    // A wide picture: a red band on the left, green in the middle, blue on
    // the right, so where it was cut shows in the drawing.
    QString widePicture(const QString &relative)
    {
        // A new QImage starts with undefined pixels; three bands of 100 cover all 300 columns, so
        // no random colour is saved.
        QImage image(300, 100, QImage::Format_ARGB32);
        QPainter painter(&image);
        painter.fillRect(0, 0, 100, 100, Qt::red);
        painter.fillRect(100, 0, 100, 100, Qt::green);
        painter.fillRect(200, 0, 100, 100, Qt::blue);
        // The painter lives on until the function returns, so it is ended by hand before the image
        // is saved.
        painter.end();
        const QString file = path(relative);
        EXPECT_TRUE(image.save(file));
        return file;
    }

    // What the item paints at `side` points, on a clear square.
    static QImage drawn(IconImage &item, int side)
    {
        // paint() is given no size, so the item's own size must be set first; the canvas has the
        // same side, so its pixels match the item's points.
        item.setSize(QSizeF(side, side));
        QImage canvas(side, side, QImage::Format_ARGB32_Premultiplied);
        // Clearing gives alpha 0 its meaning in the tests: the item painted nothing there.
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        item.paint(&painter);
        return canvas;
    }
};

TEST_F(IconImageTest, LoadsOnlyWhatIsAnImage)
{
    widePicture("wide.png");
    struct Row {
        const char *name;
        QString path;
        bool loads;
    };
    const Row rows[] = {
        {"no path", QString(), false},
        {"an image", path("wide.png"), true},
        {"an image in the home folder", QStringLiteral("~/wide.png"), true},
        {"a missing file", path("gone.png"), false},
        {"a text file", writeFile("notes.txt", "hello"), false},
        {"a folder", home(), false},
    };
    for (const Row &row : rows) {
        // A fresh item for each row, so an image loaded by one row cannot answer for the next.
        IconImage item;
        item.setPath(row.path);
        EXPECT_EQ(item.loaded(), row.loads) << row.name;
    }
}

TEST_F(IconImageTest, SaysWhenItStartsOrStopsHavingAnImage)
{
    const QString file = widePicture("wide.png");
    IconImage item;
    QSignalSpy loaded(&item, &IconImage::loadedChanged);
    item.setPath(file);
    EXPECT_EQ(loaded.count(), 1);
    // The path text changes but leads to the same picture: loaded() is true before and after, so
    // no second signal may come.
    item.setPath(QStringLiteral("~/wide.png"));
    EXPECT_EQ(loaded.count(), 1);
    item.setPath(path("gone.png"));
    EXPECT_EQ(loaded.count(), 2);
    EXPECT_FALSE(item.loaded());
}

TEST_F(IconImageTest, AWidePictureFillsTheSquareAndIsCutAtTheSides)
{
    IconImage item;
    item.setPath(widePicture("wide.png"));
    item.setCornerRadius(10);
    // The 300 × 100 picture shrinks to 180 × 60 to cover the square. The middle 60 columns, 60 to
    // 119, come from columns 100 to 199 of the source: exactly the green band.
    const QImage canvas = drawn(item, 60);

    // Covering, not letter-boxed: the top and bottom edges are drawn, and
    // the middle band fills the width, the red and blue ends cut away.
    for (const QPoint at : {QPoint(30, 1), QPoint(30, 58), QPoint(2, 30), QPoint(57, 30), QPoint(30, 30)}) {
        // Bounds rather than equality, because scaling may mix in a little of the neighbouring
        // band near the cut.
        const QColor colour = canvas.pixelColor(at);
        EXPECT_EQ(colour.alpha(), 255) << at.x() << "," << at.y();
        EXPECT_GT(colour.green(), 200) << at.x() << "," << at.y();
        EXPECT_LT(colour.red(), 40) << at.x() << "," << at.y();
        EXPECT_LT(colour.blue(), 40) << at.x() << "," << at.y();
    }
    // The rounded corners stay clear.
    for (const QPoint at : {QPoint(0, 0), QPoint(59, 0), QPoint(0, 59), QPoint(59, 59)})
        EXPECT_EQ(canvas.pixelColor(at).alpha(), 0) << at.x() << "," << at.y();
}

TEST_F(IconImageTest, ATallPictureIsCutAtTopAndBottom)
{
    QImage image(40, 120, QImage::Format_ARGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, 40, 40, Qt::red);
    painter.fillRect(0, 40, 40, 40, Qt::blue);
    painter.fillRect(0, 80, 40, 40, Qt::red);
    painter.end();
    ASSERT_TRUE(image.save(path("tall.png")));

    IconImage item;
    item.setPath(path("tall.png"));
    // At 40 points the width fits without scaling, and the middle 40 of 120 rows are the blue
    // band. So even the outermost pixels can be compared exactly.
    const QImage canvas = drawn(item, 40);
    for (const QPoint at : {QPoint(20, 0), QPoint(20, 39), QPoint(0, 20), QPoint(39, 20)})
        EXPECT_EQ(canvas.pixelColor(at), QColor(Qt::blue)) << at.x() << "," << at.y();
}

TEST_F(IconImageTest, WithoutAnImageItDrawsNothing)
{
    IconImage item;
    item.setPath(path("gone.png"));
    const QImage canvas = drawn(item, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(canvas.pixelColor(x, y).alpha(), 0);
}

}
