#include "HueCache.h"

#include "support/Sandbox.h"

#include <QDateTime>
#include <QFile>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Counts the files it is asked about and answers with the length of their
// content as a hue, so a test sees both whether the disk was read and what.
class HueCacheTest : public Sandbox
{
protected:
    HueCache cache{[this](const QString &file) -> std::optional<double> {
        asked.append(file);
        const QByteArray content = readFile(file);
        if (content.startsWith("none"))
            return std::nullopt;
        return content.size() / 100.0;
    }};
    QStringList asked;

    static void setModified(const QString &file, const QDateTime &when)
    {
        QFile handle(file);
        ASSERT_TRUE(handle.open(QIODevice::ReadWrite));
        ASSERT_TRUE(handle.setFileTime(when, QFileDevice::FileModificationTime));
    }
};

TEST_F(HueCacheTest, ReadsEachFileOnce)
{
    const QString file = writeFile("icon.png", "12345");
    EXPECT_EQ(cache.hue(file), 0.05);
    EXPECT_EQ(cache.hue(file), 0.05);
    EXPECT_EQ(asked, QStringList{file});
}

TEST_F(HueCacheTest, KeepsAnIconWithoutHueToo)
{
    const QString file = writeFile("grey.png", "none");
    EXPECT_FALSE(cache.hue(file));
    EXPECT_FALSE(cache.hue(file));
    EXPECT_EQ(asked.size(), 1);
}

TEST_F(HueCacheTest, AMissingFileIsNeverRead)
{
    const QString file = path("missing.png");
    EXPECT_FALSE(cache.hue(file));
    EXPECT_FALSE(cache.hue(file));
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(cache.size(), 1);

    // Once it appears, it is read.
    writeFile("missing.png", "123");
    EXPECT_EQ(cache.hue(file), 0.03);
    EXPECT_EQ(asked, QStringList{file});
}

TEST_F(HueCacheTest, AFolderCountsAsNoImage)
{
    EXPECT_FALSE(cache.hue(home()));
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(HueCacheTest, AReplacedIconIsReadAgain)
{
    const QString file = writeFile("icon.png", "12345");
    const QDateTime first = QDateTime::currentDateTimeUtc().addSecs(-60);
    setModified(file, first);
    EXPECT_EQ(cache.hue(file), 0.05);

    // The same size and time: nothing tells the cache, so it answers as before.
    writeFile("icon.png", "abcde");
    setModified(file, first);
    EXPECT_EQ(cache.hue(file), 0.05);
    EXPECT_EQ(asked.size(), 1);

    // A later modification time is a new icon.
    setModified(file, first.addSecs(1));
    EXPECT_EQ(cache.hue(file), 0.05);
    EXPECT_EQ(asked.size(), 2);

    // So is another size at the same time.
    writeFile("icon.png", "1234567");
    setModified(file, first.addSecs(1));
    EXPECT_EQ(cache.hue(file), 0.07);
    EXPECT_EQ(asked.size(), 3);
}

TEST_F(HueCacheTest, AnIconThatGoesAwayLosesItsHue)
{
    const QString file = writeFile("icon.png", "12345");
    EXPECT_EQ(cache.hue(file), 0.05);
    ASSERT_TRUE(QFile::remove(file));
    EXPECT_FALSE(cache.hue(file));
}

TEST_F(HueCacheTest, KeysArePathTextsAsGiven)
{
    const QString file = writeFile("icon.png", "12345");
    EXPECT_EQ(cache.hue(QStringLiteral("~/icon.png")), 0.05);
    EXPECT_EQ(cache.hue(file), 0.05);
    EXPECT_EQ(cache.size(), 2);
    // "~" is read from the home folder; both entries read the same file.
    EXPECT_EQ(asked, (QStringList{file, file}));
    EXPECT_EQ(cache.hue(QStringLiteral("~/icon.png")), 0.05);
    EXPECT_EQ(asked.size(), 2);
}

}
