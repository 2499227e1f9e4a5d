/*
 * Tests how a user's own preview picture is stored, replaced, removed and read from disk. The
 * fixture points the process-wide LinkPreviewStore at a sandbox folder and puts the earlier folder
 * back afterwards. The store tests follow the file, its version number and the change signal
 * together, while the last test gives the picture reader several kinds of file system entries.
 */
#include "CustomPreviewImage.h"

#include "LinkPreviewStore.h"
#include "UuidText.h"
#include "support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The shared store, pointed at a previews folder inside the sandbox that
// does not exist yet, as on a first use.
class CustomPreviewImageTest : public Sandbox
{
protected:
    // The sandbox has to be set up before path() is used for the new folder. The earlier folder is
    // remembered because the shared store outlives this test.
    void SetUp() override
    {
        Sandbox::SetUp();
        folder = path(".local/share/Imlet/LinkPreviews");
        previous = LinkPreviewStore::shared().folder();
        LinkPreviewStore::shared().setFolder(folder);
    }
    void TearDown() override
    {
        LinkPreviewStore::shared().setFolder(previous);
        Sandbox::TearDown();
    }

    static QImage picture(int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        // A new QImage of a given size has undefined pixels until it is filled.
        image.fill(Qt::darkMagenta);
        return image;
    }

    QString folder;
    std::optional<QString> previous;
    const QUuid id = QUuid::createUuid();
};

TEST_F(CustomPreviewImageTest, ALargePictureIsStoredScaledAsAPrivatePng)
{
    LinkPreviewStore &store = LinkPreviewStore::shared();
    QSignalSpy changes(&store, &LinkPreviewStore::versionsChanged);
    // Versions are compared with this starting value, so the test does not depend on where the
    // count begins.
    const int before = store.version(id);
    ASSERT_FALSE(store.hasCustomImage(id));

    ASSERT_TRUE(store.setCustomImage(picture(4000, 3000), id));
    const QString file = folder + "/" + uuidText(id) + ".custom.png";
    EXPECT_EQ(store.customImagePath(id), file);
    QImageReader reader(file);
    EXPECT_EQ(reader.format(), "png");
    // The longer side is brought down to 1600, a factor of 0.4, and 3000 becomes 1200, so the
    // shape is kept.
    EXPECT_EQ(reader.size(), QSize(1600, 1200));
    EXPECT_EQ(modeOf(file) & 0777, 0600u);
    EXPECT_TRUE(store.hasCustomImage(id));
    EXPECT_EQ(store.version(id), before + 1);
    EXPECT_EQ(changes.count(), 1);

    // A small one is kept as it is; removing it takes the file.
    ASSERT_TRUE(store.setCustomImage(picture(300, 200), id));
    EXPECT_EQ(QImageReader(file).size(), QSize(300, 200));
    store.removeCustomImage(id);
    EXPECT_FALSE(store.hasCustomImage(id));
    EXPECT_FALSE(QFileInfo::exists(file));
    // Three changes since the start: two pictures set and one removed.
    EXPECT_EQ(store.version(id), before + 3);
    // The imlet's other preview files are not the user's picture.
    writeFile(".local/share/Imlet/LinkPreviews/" + uuidText(id) + ".image", "fetched");
    EXPECT_FALSE(store.hasCustomImage(id));
}

TEST_F(CustomPreviewImageTest, AFailedWriteKeepsTheOlderPicture)
{
    LinkPreviewStore &store = LinkPreviewStore::shared();
    ASSERT_TRUE(store.setCustomImage(picture(40, 30), id));
    const int version = store.version(id);

    // A null image must be refused before it can harm the picture already stored.
    EXPECT_FALSE(store.setCustomImage(QImage(), id));
    // A folder where the file should be cannot be replaced by it.
    const QUuid other = QUuid::createUuid();
    ASSERT_TRUE(QDir().mkpath(folder + "/" + uuidText(other) + ".custom.png"));
    EXPECT_FALSE(store.setCustomImage(picture(40, 30), other));

    EXPECT_EQ(QImageReader(store.customImagePath(id)).size(), QSize(40, 30));
    // The failed attempts must not raise the version, since the stored picture has not changed.
    EXPECT_EQ(store.version(id), version);

    // Without a folder the store can neither save a picture nor report the one saved earlier.
    store.setFolder(std::nullopt);
    EXPECT_FALSE(store.setCustomImage(picture(40, 30), id));
    EXPECT_FALSE(store.hasCustomImage(id));
}

TEST_F(CustomPreviewImageTest, OnlyARegularPictureFileIsRead)
{
    QImage image = picture(20, 10);
    const QString real = path("pictures/real.png");
    QDir().mkpath(path("pictures"));
    ASSERT_TRUE(image.save(real, "PNG"));
    const QString link = path("pictures/link.png");
    ASSERT_TRUE(QFile::link(real, link));
    const QString fifo = path("pictures/pipe.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString jpegNamedPng = path("pictures/photo.png");
    // JPEG data under a .png name. The table expects it to be read, so the content has to decide
    // the type, not the extension.
    ASSERT_TRUE(image.save(jpegNamedPng, "JPEG"));

    struct Row {
        const char *what;
        QString path;
        bool read;
    };
    const Row rows[] = {
        {"a picture", real, true},
        {"a picture whose name says another type", jpegNamedPng, true},
        {"a link to a picture", link, false},
        // Opened the usual way this would wait for a writer forever.
        {"a pipe", fifo, false},
        {"text named like a picture", writeFile("pictures/text.png", "hello"), false},
        {"a folder", path("pictures"), false},
        {"nothing there", path("pictures/none.png"), false},
    };
    for (const Row &row : rows) {
        // Names the row in any failure below, as all rows share one expectation.
        SCOPED_TRACE(row.what);
        EXPECT_EQ(!CustomPreviewImage::readPictureFile(row.path).isNull(), row.read);
    }
}

} // namespace
