/*
 * Swaps small real folders with FolderExchange::replace and compares what is left on disk. Every
 * test runs once per Method, so both ways of swapping must give the same outcome. Each looks at
 * the target or at what its links lead to, and most also list the parent folder, where a leftover
 * staging or backup folder would show.
 */
#include "FolderExchange.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Method = FolderExchange::Method;

// Makes missing parent folders, so one call sets up a whole branch.
void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Lists folders as well as files, relative to `folder`: deep/older.txt gives "deep" and
// "deep/older.txt". Sorted, because the iterator promises no order.
QStringList treeOf(const QString &folder)
{
    QStringList names;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        names.append(QDir(folder).relativeFilePath(it.next()));
    names.sort();
    return names;
}

class FolderExchangeTest : public ::testing::TestWithParam<Method>
{
protected:
    QString at(const QString &name) const { return m_dir.path() + "/" + name; }
    // Includes hidden entries, so a leftover with a leading dot is seen too.
    QStringList folderEntries() const
    {
        return QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

private:
    // New for each test. Staging and target share it and so lie on one file system, which a rename
    // needs.
    QTemporaryDir m_dir;
};

TEST_P(FolderExchangeTest, TheNewFolderTakesTheOldOnesPlaceAndTheOldOneGoes)
{
    write(at("staging/new.txt"), "new");
    write(at("skill/old.txt"), "old");
    write(at("skill/deep/older.txt"), "old");

    const FolderExchange::Result result = FolderExchange::replace(at("staging"), at("skill"), GetParam());
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(treeOf(at("skill")), QStringList{"new.txt"});
    // Neither the staging folder nor the old tree is left beside it.
    EXPECT_EQ(folderEntries(), QStringList{"skill"});
}

TEST_P(FolderExchangeTest, AMissingTargetIsSimplyFilled)
{
    write(at("staging/new.txt"), "new");
    ASSERT_TRUE(FolderExchange::replace(at("staging"), at("skill"), GetParam()).ok);
    EXPECT_EQ(treeOf(at("skill")), QStringList{"new.txt"});
    EXPECT_EQ(folderEntries(), QStringList{"skill"});
}

TEST_P(FolderExchangeTest, AFailureLeavesTheOldFolderWhole)
{
    write(at("skill/old.txt"), "old");
    // A staging folder that is not there cannot take the place.
    const FolderExchange::Result result = FolderExchange::replace(at("staging"), at("skill"), GetParam());
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.isEmpty());
    // Holds for the renames method too: whatever it moved aside must be back under its own name.
    EXPECT_EQ(treeOf(at("skill")), QStringList{"old.txt"});
    EXPECT_EQ(folderEntries(), QStringList{"skill"});
}

TEST_P(FolderExchangeTest, TheOldTreeGoesWithoutFollowingItsLinks)
{
    write(at("elsewhere/keep.txt"), "keep");
    write(at("staging/new.txt"), "new");
    QDir().mkpath(at("skill"));
    ASSERT_TRUE(QFile::link(at("elsewhere"), at("skill/link")));
    ASSERT_TRUE(FolderExchange::replace(at("staging"), at("skill"), GetParam()).ok);
    // A removal that went through skill/link would have deleted this file.
    EXPECT_TRUE(QFile::exists(at("elsewhere/keep.txt")));
}

INSTANTIATE_TEST_SUITE_P(Methods, FolderExchangeTest, ::testing::Values(Method::exchange, Method::renames),
                         [](const auto &info) {
                             return std::string(info.param == Method::exchange ? "exchange" : "renames");
                         });

} // namespace
