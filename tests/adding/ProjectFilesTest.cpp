/*
 * Checks which paths ProjectFiles agrees to read, using small files, FIFOs and symbolic links in a
 * temporary folder that each test gets for itself. A refusal is a result that converts to false,
 * so a refused FIFO or device also shows that the call came back instead of waiting.
 */
#include "ProjectFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class ProjectFilesTest : public ::testing::Test
{
protected:
    QString path(const char *name) const { return m_dir.path() + QLatin1Char('/') + QLatin1String(name); }
    QString write(const char *name, const QByteArray &bytes) const
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path(name);
    }
    QTemporaryDir m_dir;
};

TEST_F(ProjectFilesTest, ReadsOnlySmallRegularFiles)
{
    EXPECT_EQ(ProjectFiles::read(write("small", "abc")), QByteArray("abc"));
    // The limit is inclusive: 10 bytes pass a limit of 10, while 11 bytes are refused whole, not
    // cut to 10.
    EXPECT_EQ(ProjectFiles::read(write("edge", QByteArray(10, 'x')), 10), QByteArray(10, 'x'));
    EXPECT_FALSE(ProjectFiles::read(write("over", QByteArray(11, 'x')), 10));
    EXPECT_FALSE(ProjectFiles::read(m_dir.path()));
    EXPECT_FALSE(ProjectFiles::read(path("missing")));
    // This device never reaches an end of file, so reading until the end would not finish.
    EXPECT_FALSE(ProjectFiles::read(QStringLiteral("/dev/zero")));
}

// Opening a FIFO for reading blocks until a writer comes; none ever does.
TEST_F(ProjectFilesTest, FifoAndLinkToFifoAreNotRead)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe")).constData(), 0600), 0);
    ASSERT_EQ(::symlink("pipe", QFile::encodeName(path("link")).constData()), 0);
    EXPECT_FALSE(ProjectFiles::read(path("pipe")));
    EXPECT_FALSE(ProjectFiles::read(path("link")));
    EXPECT_TRUE(ProjectFiles::exists(path("link")));
    EXPECT_FALSE(ProjectFiles::isRegularFile(path("link")));
}

TEST_F(ProjectFilesTest, TextMustBeUtf8)
{
    EXPECT_EQ(ProjectFiles::readText(write("ok", "caf\xc3\xa9")), QStringLiteral("café"));
    // In UTF-8 the byte E9 opens a three-byte sequence; here the text ends after it.
    EXPECT_FALSE(ProjectFiles::readText(write("latin1", "caf\xe9")));
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(path("dangling")).constData()), 0);
    EXPECT_FALSE(ProjectFiles::exists(path("dangling")));
}

} // namespace
