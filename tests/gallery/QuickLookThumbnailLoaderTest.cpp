/*
 * Checks the image that the desktop loader gives for a path and a pixel size: its dimensions, its
 * colours, or that there is none. The tests write their files into the sandbox and load them
 * through the fixture's helper. Pictures and thumbnails are plain colours, so a sampled colour
 * tells which source an image came from. One test loads on worker threads, because a loader that
 * blocks would otherwise hang the whole run.
 */
#include "QuickLookThumbnailLoader.h"
#include "ThumbnailCache.h"
#include "ThumbnailFile.h"

#include "support/Sandbox.h"
#include "support/TestPictures.h"
#include "support/WaitFor.h"
#include "XdgPaths.h"

#include <QDir>
#include <QFile>
#include <QtConcurrent>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Twice the gallery card's picture area.
constexpr QSize kCard(440, 300);

class QuickLookThumbnailLoaderTest : public Sandbox
{
protected:
    // Static, so the worker thread's lambda can call it without capturing the fixture.
    static QImage load(const QString &path, QSize pixels = kCard)
    {
        return QuickLookThumbnailLoader::desktop()->load(path, pixels);
    }
    // Dereferences the result unchecked, so the file must already exist.
    QString mtimeOf(const QString &file) { return QString::number(*ThumbnailFile::modifiedSeconds(file)); }
};

TEST_F(QuickLookThumbnailLoaderTest, PicturesFitTheSizeAndAreNeverEnlarged)
{
    struct Row {
        const char *name;
        QSize picture;
        QSize expected;
    };
    // The smaller scale factor wins and is capped at 1: 2000x500 in 440x300 gives 0.22 and 0.6,
    // hence 440x110, while 16x16 stays as it is.
    const Row rows[] = {
        {"a picture that fits as it is", QSize(400, 300), QSize(400, 300)},
        {"a wide picture scaled down to the width", QSize(2000, 500), QSize(440, 110)},
        {"a tall picture scaled down to the height", QSize(600, 1200), QSize(150, 300)},
        {"a tiny picture", QSize(16, 16), QSize(16, 16)},
    };
    for (const Row &row : rows) {
        const QString file = path(QStringLiteral("picture-%1x%2.png").arg(row.picture.width()).arg(row.picture.height()));
        ASSERT_TRUE(writePng(file, row.picture, Qt::blue));
        const QImage image = load(file);
        EXPECT_EQ(image.size(), row.expected) << row.name;
        EXPECT_TRUE(mostlyColour(image, Qt::blue)) << row.name;
    }
}

TEST_F(QuickLookThumbnailLoaderTest, APdfShowsItsFirstPage)
{
    const QString file = path("Docs/report.pdf");
    ASSERT_TRUE(QDir().mkpath(path("Docs")));
    ASSERT_TRUE(writePdf(file, QColor(200, 30, 30)));

    const QImage page = load(file);
    // A null image has no pixels to sample, so the test stops here.
    ASSERT_FALSE(page.isNull());
    // An A4 page stands upright in the card's area.
    EXPECT_EQ(page.height(), kCard.height());
    // A4 is 1 to the square root of 2: 300 / 1.414 is about 212, with 2 pixels allowed for
    // rounding.
    EXPECT_NEAR(page.width(), kCard.height() / std::sqrt(2.0), 2);
    // Not blank: white paper with the square drawn on it.
    EXPECT_EQ(page.pixelColor(page.width() / 2, page.height() / 4), QColor(200, 30, 30));
    // At a height of 300 the samples lie in rows 75 and 262 of the middle column: on the square,
    // then on bare paper below it.
    EXPECT_EQ(page.pixelColor(page.width() / 2, page.height() * 7 / 8), QColor(Qt::white));
}

TEST_F(QuickLookThumbnailLoaderTest, AnSvgDrawingIsDrawn)
{
    const QString file = writeFile("logo.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="50">
<rect width="100" height="50" fill="#00ff00"/></svg>)");
    const QImage image = load(file);
    // A drawing is enlarged where a picture is not: 440 / 100 = 4.4 is below 300 / 50 = 6, so both
    // sides grow by 4.4.
    EXPECT_EQ(image.size(), QSize(440, 220));
    EXPECT_TRUE(mostlyColour(image, Qt::green));
}

TEST_F(QuickLookThumbnailLoaderTest, WhatNoReaderKnowsGivesNothingAndNothingWaits)
{
    const QString notes = writeFile("notes.md", "# Notes\n");
    const QString broken = writeFile("broken.pdf", "%PDF-1.4 and then nothing");
    const QString pipe = path("pipe.pdf");
    // Opening a FIFO to read blocks until a writer opens it, and nothing writes to this one, so a
    // loader that simply opened it would not return.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(pipe, path("link-to-pipe.png")));
    ASSERT_TRUE(QDir().mkpath(path("folder.png")));
    const QByteArray drawing = R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"
width="100" height="50"><rect width="100" height="50" fill="#00ff00"/>
<image width="10" height="10" xlink:href=")" + QFile::encodeName(pipe) + R"("/></svg>)";
    const QString pointing = writeFile("points-at-pipe.svg", drawing);
    const QString disguised = writeFile("points-at-pipe.png", drawing);

    struct Row {
        const char *name;
        QString path;
    };
    const Row rows[] = {
        {"a Markdown file", notes},
        {"a PDF that does not parse", broken},
        {"a FIFO named like a PDF", pipe},
        {"a link to a FIFO named like a picture", path("link-to-pipe.png")},
        {"a folder named like a picture", path("folder.png")},
        {"a drawing whose picture is a FIFO", pointing},
        {"the same drawing named like a PNG", disguised},
        {"no file", path("gone.png")},
    };
    for (const Row &row : rows) {
        QFuture<QImage> loaded = QtConcurrent::run([p = row.path] { return load(p); });
        const bool finished = waitUntil([&] { return loaded.isFinished(); });
        // Lets go of a reader stuck on the FIFO, so a failure ends cleanly.
        const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
        // With O_NONBLOCK the open fails while nobody has the FIFO open for reading, so a negative
        // descriptor is the normal case.
        if (fd >= 0)
            ::close(fd);
        // Stops before result(), which would block on an unfinished load.
        ASSERT_TRUE(finished) << row.name;
        EXPECT_TRUE(loaded.result().isNull()) << row.name;
    }
}

// The file manager's thumbnail counts only for the version of the file it
// was made from; an older one gives way to the file's own picture.
TEST_F(QuickLookThumbnailLoaderTest, ACachedThumbnailIsUsedOnlyForTheSameVersion)
{
    const QString picture = path("photo.png");
    ASSERT_TRUE(writePng(picture, QSize(400, 300), Qt::blue));
    const QString notes = writeFile("notes.md", "# Notes\n");
    const QString older = QString::number(mtimeOf(picture).toLongLong() - 3600);

    struct Row {
        const char *name;
        QString file;
        const char *folder;
        QString mtime;
        QColor expected; // invalid: no picture
    };
    // The pictures are blue and the thumbnails red, so red means the cache was used and blue means
    // the file itself was read.
    const Row rows[] = {
        {"a matching thumbnail of a picture", picture, "x-large", mtimeOf(picture), Qt::red},
        {"a thumbnail of an older picture", picture, "x-large", older, Qt::blue},
        {"a small thumbnail of a picture Imlet reads better", picture, "large", mtimeOf(picture), Qt::blue},
        {"a small matching thumbnail of a Markdown file", notes, "large", mtimeOf(notes), Qt::red},
        {"a thumbnail of an older Markdown file", notes, "normal", older, QColor()},
    };
    for (const Row &row : rows) {
        // Without this a thumbnail from an earlier row could answer for a later one: the matching
        // "large" one of the notes would still be there when the last row writes an outdated
        // "normal" one and expects no picture.
        QDir(XdgPaths::cacheHome() + QStringLiteral("/thumbnails")).removeRecursively();
        ASSERT_FALSE(writeCachedThumbnail(QLatin1String(row.folder), ThumbnailCache::fileUri(row.file), row.mtime,
                                          QSize(128, 96), Qt::red)
                         .isEmpty());
        const QImage image = load(row.file);
        if (!row.expected.isValid()) {
            EXPECT_TRUE(image.isNull()) << row.name;
            continue;
        }
        EXPECT_TRUE(mostlyColour(image, row.expected)) << row.name;
    }
}

}
