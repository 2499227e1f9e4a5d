/*
 * Checks how thumbnails that other programs left in the shared cache are found and when they are
 * refused. File URIs are compared with GLib's spelling first, because an entry's file name is the
 * MD5 of the URI and one differently escaped character would miss it. The lookup tests then plant
 * entries in a sandboxed cache and ask for a picture of a document made in SetUp.
 */
#include "ThumbnailCache.h"
#include "ThumbnailFile.h"

#include "support/Sandbox.h"
#include "support/TestPictures.h"
#include "support/WaitFor.h"
#include "XdgPaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QtConcurrent>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

// GLib's own spelling of a file URI, which file managers name their cache
// entries by; the platform layer links GLib already.
extern "C" {
// Declared by hand, so no GLib header is needed. The last parameter is a GError ** in GLib; the
// callers here pass null for it.
char *g_filename_to_uri(const char *filename, const char *hostname, void **error);
void g_free(void *memory);
}

namespace {

QByteArray glibUri(const QString &path)
{
    char *uri = g_filename_to_uri(QFile::encodeName(path).constData(), nullptr, nullptr);
    // QByteArray copies the text, so GLib's string can be freed before returning.
    const QByteArray text(uri);
    g_free(uri);
    return text;
}

TEST(ThumbnailCacheUri, SpellsPathsAsFileManagersDo)
{
    const char *paths[] = {
        "/home/u/notes.pdf",
        "/home/u/My Notes (final).pdf",
        "/tmp/a;b#c?d%e",
        "/tmp/[brackets]{braces}<angles>|pipe\\back^caret`tick\"quote",
        "/tmp/!$&'()*+,-.:=@_~",
        "/tmp/Übersicht – März.png",
        "/tmp/tab\there",
    };
    for (const char *path : paths) {
        const QString text = QString::fromUtf8(path);
        EXPECT_EQ(ThumbnailCache::fileUri(text), glibUri(text)) << path;
    }
    EXPECT_TRUE(ThumbnailCache::fileUri(QStringLiteral("relative/notes.pdf")).isEmpty());
}

class ThumbnailCacheTest : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        // The space in the folder name makes the URI differ from the plain path: it contains
        // Shared%20Docs.
        document = path("Shared Docs/report.png");
        ASSERT_TRUE(QDir().mkpath(path("Shared Docs")));
        ASSERT_TRUE(writePng(document, QSize(400, 300), Qt::blue));
        uri = ThumbnailCache::fileUri(document);
        mtime = QString::number(*ThumbnailFile::modifiedSeconds(document));
    }

    QString document;
    QByteArray uri;
    QString mtime;
};

TEST_F(ThumbnailCacheTest, UsesOnlyAnEntryMadeForThisVersionOfTheFile)
{
    struct Row {
        const char *name;
        const char *folder;
        // The URI and time written inside the entry, which may differ from the document's own;
        // `smaller` is handed to the lookup, and `used` is the expected outcome.
        QByteArray uri;
        QString mtime;
        bool smaller;
        bool used;
    };
    const QString older = QString::number(mtime.toLongLong() - 60);
    const Row rows[] = {
        {"an entry for this file and time", "x-large", uri, mtime, false, true},
        {"an entry for the same file changed since", "x-large", uri, older, false, false},
        {"an entry that names another file", "x-large", ThumbnailCache::fileUri(path("other.png")), mtime, false, false},
        {"an entry without a time", "x-large", uri, QString(), false, false},
        {"an entry too small for the size", "large", uri, mtime, false, false},
        {"an entry too small, when smaller ones are asked for", "large", uri, mtime, true, true},
        {"an entry big enough, when smaller ones are asked for", "xx-large", uri, mtime, true, false},
    };
    for (const Row &row : rows) {
        // The rows write to the same file name in various size folders, so an entry left from the
        // row before could be found instead of this one.
        QDir(XdgPaths::cacheHome() + QStringLiteral("/thumbnails")).removeRecursively();
        // Every entry is named after this file's URI, whatever it carries.
        ASSERT_FALSE(writeCachedThumbnail(QLatin1String(row.folder), uri, row.mtime, QSize(64, 48), Qt::red, row.uri)
                         .isEmpty());
        // The longer side asked for is 440, which lies between the 256 of "large" and the 512 of
        // "x-large". The document is blue and the entry red, so a red result must come from the
        // cache.
        const QImage found = ThumbnailCache::lookup(document, QSize(440, 300), row.smaller);
        EXPECT_EQ(!found.isNull(), row.used) << row.name;
        if (row.used)
            EXPECT_TRUE(mostlyColour(found, Qt::red)) << row.name;
    }
}

TEST_F(ThumbnailCacheTest, AFifoInTheCacheIsPassedOver)
{
    const QString dir = XdgPaths::cacheHome() + QStringLiteral("/thumbnails/x-large");
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString entry =
        dir + QLatin1Char('/') + QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex())
        + QStringLiteral(".png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(entry).constData(), 0600), 0);
    // Opening a FIFO for reading blocks until a writer appears, so the lookup runs in another
    // thread and the test can notice that it hangs.
    QFuture<QImage> found = QtConcurrent::run([this] { return ThumbnailCache::lookup(document, QSize(440, 300)); });
    const bool finished = waitUntil([&] { return found.isFinished(); });
    // Opening the write end releases a lookup that is stuck, so its thread can end before the test
    // fails. With O_NONBLOCK the open fails at once when nobody is reading, instead of blocking
    // here.
    const int fd = ::open(QFile::encodeName(entry).constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0)
        ::close(fd);
    ASSERT_TRUE(finished);
    EXPECT_TRUE(found.result().isNull());
}

}
