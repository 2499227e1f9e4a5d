/*
 * Drives one preview row against a link previews store moved into the sandbox, and checks which
 * picture or symbol the row reports. Pictures reach the store by paste, by a chosen file or by a
 * direct write, and the tests read the result back through the row and from the file on disk. The
 * store and the clipboard are shared by the whole process, so each test's setup points the store
 * at the sandbox and fills the clipboard with plain text.
 */
#include "PreviewRowState.h"

#include "LinkPreviewStore.h"
#include "UuidText.h"
#include "support/Sandbox.h"
#include "support/WaitFor.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The row of one file imlet over the shared previews store in the sandbox,
// with the desktop's clipboard as the offscreen platform keeps it.
class PreviewRowStateTest : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        // The shared store outlives the test, so its earlier folder is kept here and put back in
        // TearDown.
        previous = LinkPreviewStore::shared().folder();
        LinkPreviewStore::shared().setFolder(path(".local/share/Imlet/LinkPreviews"));
        QGuiApplication::clipboard()->setText("only words");
        row = std::make_unique<PreviewRowState>();
        row->setImletId(uuidText(id));
        row->setLaunchKind("file");
        row->setTarget("~/Notes/notes.md");
    }
    void TearDown() override
    {
        // The row goes first, while the store still points into the sandbox.
        row.reset();
        LinkPreviewStore::shared().setFolder(previous);
        Sandbox::TearDown();
    }

    static QImage picture(int width, int height)
    {
        // A new QImage holds uninitialised pixels, so the fill is what gives it defined content.
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        return image;
    }

    const QUuid id = QUuid::createUuid();
    std::optional<QString> previous;
    std::unique_ptr<PreviewRowState> row;
};

TEST_F(PreviewRowStateTest, PasteFollowsThePictureOnTheClipboardAndStoresItAtOnce)
{
    EXPECT_FALSE(row->pasteEnabled());
    EXPECT_FALSE(row->paste());
    EXPECT_FALSE(row->hasCustomImage());
    EXPECT_TRUE(row->pictureSource().isEmpty());

    // Copied while Imlet stays in front: the clipboard's own change enables it.
    QGuiApplication::clipboard()->setImage(picture(2400, 1200));
    ASSERT_TRUE(waitUntil([&] { return row->pasteEnabled(); }));
    const QUrl before = row->pictureSource();
    ASSERT_TRUE(row->paste());
    EXPECT_TRUE(row->hasCustomImage());
    const QString file = LinkPreviewStore::shared().customImagePath(id);
    // The stored picture has its longer side cut to 1600 with the shape kept: 2400 × 1200 becomes
    // 1600 × 800. The 100 × 100 picture below is not enlarged.
    EXPECT_EQ(QImageReader(file).size(), QSize(1600, 800));
    EXPECT_EQ(row->pictureSource().toLocalFile(), file);
    EXPECT_NE(row->pictureSource(), before);

    // A second paste is a new picture under the same name: a new address.
    const QUrl first = row->pictureSource();
    QGuiApplication::clipboard()->setImage(picture(100, 100));
    ASSERT_TRUE(row->paste());
    EXPECT_NE(row->pictureSource(), first);

    QGuiApplication::clipboard()->setText("words again");
    ASSERT_TRUE(waitUntil([&] { return !row->pasteEnabled(); }));
    EXPECT_FALSE(row->paste());
    EXPECT_EQ(QImageReader(file).size(), QSize(100, 100));

    row->removeImage();
    EXPECT_FALSE(row->hasCustomImage());
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(PreviewRowStateTest, AChosenFileMustBeAPictureFile)
{
    const QString fake = writeFile("pictures/fake.png", "not a picture");
    const QString fifo = path("pictures/pipe.png");
    // Opening a FIFO for reading normally blocks until something opens it for writing, so this
    // choice must be refused without waiting on it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString real = path("pictures/real.jpg");
    ASSERT_TRUE(picture(64, 44).save(real, "JPEG"));
    const QString webp = path("pictures/real.webp");
    // Qt reads WebP through an optional image plugin, so that part runs only where the plugin is
    // installed.
    const bool hasWebP = QImageReader::supportedImageFormats().contains("webp");
    if (hasWebP)
        ASSERT_TRUE(picture(64, 44).save(webp, "WEBP"));

    EXPECT_FALSE(row->chooseImage(QUrl::fromLocalFile(fake)));
    EXPECT_FALSE(row->chooseImage(QUrl::fromLocalFile(fifo)));
    EXPECT_FALSE(row->chooseImage(QUrl()));
    EXPECT_FALSE(row->hasCustomImage());

    ASSERT_TRUE(row->chooseImage(QUrl::fromLocalFile(real)));
    EXPECT_TRUE(row->hasCustomImage());
    // The source is a JPEG, so reading back "png" shows the picture was encoded anew and not
    // copied.
    EXPECT_EQ(QImageReader(LinkPreviewStore::shared().customImagePath(id)).format(), "png");
    if (hasWebP) {
        row->removeImage();
        EXPECT_TRUE(row->chooseImage(QUrl::fromLocalFile(webp)));
    }
}

TEST_F(PreviewRowStateTest, WithoutItsOwnPictureTheRowShowsWhatTheImletIs)
{
    // A document that is itself a picture is its own thumbnail; other
    // documents and links without a fetched picture show a symbol.
    const QString photo = path("Notes/photo.png");
    QDir().mkpath(path("Notes"));
    ASSERT_TRUE(picture(10, 10).save(photo, "PNG"));
    row->setTarget("~/Notes/photo.png");
    EXPECT_EQ(row->pictureSource().toLocalFile(), photo);

    row->setTarget("~/Notes/notes.md");
    EXPECT_TRUE(row->pictureSource().isEmpty());
    EXPECT_EQ(row->symbol(), "doc");

    row->setLaunchKind("url");
    EXPECT_TRUE(row->pictureSource().isEmpty());
    EXPECT_EQ(row->symbol(), "safari");
    // One byte is no picture, yet the row gives its address: a fetched preview is found by its
    // file, without decoding it here.
    const QString fetched = writeFile(".local/share/Imlet/LinkPreviews/" + uuidText(id) + ".image", "x");
    EXPECT_EQ(row->pictureSource().toLocalFile(), fetched);

    // The user's own picture wins over both.
    ASSERT_TRUE(LinkPreviewStore::shared().setCustomImage(picture(10, 10), id));
    EXPECT_EQ(row->pictureSource().toLocalFile(), LinkPreviewStore::shared().customImagePath(id));
}

} // namespace
