/*
 * Runs the opener and the time reader over real files in a temporary folder. Each path is opened
 * on a worker thread while the test thread waits with a limit, so an open that blocks becomes a
 * failed row instead of a hung test. FIFOs, devices and folders have to be turned away, also when
 * a link leads to them, while a link to a regular file is followed.
 */
#include "ThumbnailFile.h"

#include "support/Sandbox.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QtConcurrent>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

class ThumbnailFileTest : public Sandbox
{
protected:
    QString fifo(const QString &name)
    {
        const QString made = path(name);
        EXPECT_EQ(::mkfifo(QFile::encodeName(made).constData(), 0600), 0);
        return made;
    }
    // A reader stuck in open() on the FIFO is let go, so a failing test
    // does not keep the process from ending.
    static void releaseReaders(const QString &fifoPath)
    {
        // Opening a FIFO for writing with O_NONBLOCK fails at once when nobody reads it, so a
        // negative descriptor is the normal case here. When a reader is waiting, the open succeeds
        // and lets it go on, and the close gives it end of file.
        const int fd = ::open(QFile::encodeName(fifoPath).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    }
};

TEST_F(ThumbnailFileTest, OpensOnlyRegularFilesAndNeverWaits)
{
    const QString plain = writeFile("doc.pdf", "%PDF-1.4 not much");
    const QString pipe = fifo("pipe.pdf");
    ASSERT_TRUE(QFile::link(plain, path("link.pdf")));
    ASSERT_TRUE(QFile::link(pipe, path("link-to-pipe.pdf")));
    ASSERT_TRUE(QDir().mkpath(path("folder.pdf")));

    struct Row {
        const char *name;
        QString path;
        bool opens;
    };
    const Row rows[] = {
        {"a regular file", plain, true},
        {"a link to a regular file", path("link.pdf"), true},
        {"a FIFO, which would wait for a writer", pipe, false},
        {"a link to a FIFO", path("link-to-pipe.pdf"), false},
        {"a folder", path("folder.pdf"), false},
        {"a device that never ends", QStringLiteral("/dev/zero"), false},
        {"no file", path("gone.pdf"), false},
        {"an empty path", QString(), false},
    };
    for (const Row &row : rows) {
        QFuture<QByteArray> opened = QtConcurrent::run([path = row.path]() -> QByteArray {
            std::unique_ptr<QFile> file = ThumbnailFile::openRegular(path);
            return file ? file->readAll() : QByteArray("<none>");
        });
        const bool finished = waitUntil([&] { return opened.isFinished(); });
        // Has to run before the assertion below, which leaves the test at once on failure and
        // would leave the reader blocked.
        releaseReaders(pipe);
        ASSERT_TRUE(finished) << row.name;
        EXPECT_EQ(opened.result() != "<none>", row.opens) << row.name;
        if (row.opens)
            EXPECT_EQ(opened.result(), QByteArray("%PDF-1.4 not much")) << row.name;
    }
}

TEST_F(ThumbnailFileTest, ModificationTimeFollowsLinks)
{
    const QString plain = writeFile("doc.txt", "x");
    // The first entry is the access time, left alone by UTIME_OMIT; the second sets the
    // modification time to 1700000000 whole seconds.
    struct timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(plain).constData(), times, 0), 0);
    ASSERT_TRUE(QFile::link(plain, path("link.txt")));

    EXPECT_EQ(ThumbnailFile::modifiedSeconds(plain), 1700000000);
    EXPECT_EQ(ThumbnailFile::modifiedSeconds(path("link.txt")), 1700000000);
    EXPECT_EQ(ThumbnailFile::modifiedSeconds(path("gone.txt")), std::nullopt);
}

}
