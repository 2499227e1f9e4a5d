/*
 * Calls RegistryLocation::registryFilePath under the sandbox's home folder and checks both the
 * path it returns and what it does to the disk. Environment variables choose the path; without
 * them the default folder is used, and the call itself moves a former folder there unless the new
 * one exists. Each test therefore prepares variables and files before the call and looks at the
 * disk after it.
 */
#include "RegistryLocation.h"
#include "support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

class RegistryLocationTest : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        // Some tests set this variable without clearing it, and the folder tests need the default
        // path.
        qunsetenv("IMLET_REGISTRY");
    }
};

TEST_F(RegistryLocationTest, VariablesChooseTheFile)
{
    struct Row {
        const char *what;
        // Unset and empty differ: nullopt lets the former variable apply, while an empty value
        // selects the default even when the other is set.
        std::optional<QByteArray> imlet;
        std::optional<QByteArray> tillerbook;
        QString expected; // relative to HOME; "" for the default
    };
    const Row rows[] = {
        {"neither set", std::nullopt, std::nullopt, ""},
        {"imlet wins", QByteArray("/tmp/imlet/a.json"), QByteArray("/tmp/tb/b.json"), "/tmp/imlet/a.json"},
        {"former name alone", std::nullopt, QByteArray("/tmp/tb/b.json"), "/tmp/tb/b.json"},
        {"empty imlet means the default, not the former name", QByteArray(""), QByteArray("/tmp/tb/b.json"), ""},
        {"tilde is the home folder", QByteArray("~/lists/mine.json"), std::nullopt, "~/lists/mine.json"},
    };
    for (const Row &row : rows) {
        // Both variables are set or removed for every row, so no row inherits a value from the one
        // before.
        row.imlet ? qputenv("IMLET_REGISTRY", *row.imlet) : qunsetenv("IMLET_REGISTRY");
        row.tillerbook ? qputenv("TILLERBOOK_REGISTRY", *row.tillerbook) : qunsetenv("TILLERBOOK_REGISTRY");
        QString expected = row.expected;
        if (expected.isEmpty())
            expected = home() + "/.local/share/Imlet/projects.json";
        else if (expected.startsWith('~'))
            expected = home() + expected.mid(1);
        EXPECT_EQ(RegistryLocation::registryFilePath(), expected) << row.what;
    }
}

TEST_F(RegistryLocationTest, RelativePathIsTakenFromTheWorkingFolder)
{
    qputenv("IMLET_REGISTRY", "lists/mine.json");
    EXPECT_EQ(RegistryLocation::registryFilePath(), QDir::currentPath() + "/lists/mine.json");
}

TEST_F(RegistryLocationTest, FormerFolderMovesAndItsPathsFollow)
{
    const QString former = home() + "/.local/share/Tillerbook";
    const QString now = home() + "/.local/share/Imlet";
    // arg replaces every %1, so all three paths begin with the former folder.
    const QByteArray registry = QStringLiteral(R"({"projects": [{"iconPath": "%1/Project Icons/a.png",
        "launch": {"kind": "command", "target": "%1/Start Scripts/a.command"}, "projectPath": "%1"}], "version": 1})")
                                    .arg(former)
                                    .toUtf8();
    writeFile(".local/share/Tillerbook/projects.json", registry);

    EXPECT_EQ(RegistryLocation::registryFilePath(), now + "/projects.json");
    EXPECT_FALSE(QFileInfo::exists(former));
    const QString moved = QString::fromUtf8(readFile(now + "/projects.json"));
    EXPECT_TRUE(moved.contains(now + "/Project Icons/a.png"));
    EXPECT_TRUE(moved.contains(now + "/Start Scripts/a.command"));
    // A path equal to the former folder, without a slash after it, stays.
    EXPECT_TRUE(moved.contains("\"projectPath\": \"" + former + "\""));
}

TEST_F(RegistryLocationTest, AFormerFolderOpenToOthersBecomesTheUsersAlone)
{
    writeFile(".local/share/Tillerbook/projects.json", R"({"projects": [], "version": 1})");
    const QString former = home() + "/.local/share/Tillerbook";
    ASSERT_EQ(::chmod(QFile::encodeName(former).constData(), 0755), 0);

    // Only the side effect matters here: the call moves the folder.
    RegistryLocation::registryFilePath();
    struct stat moved;
    ASSERT_EQ(::stat(QFile::encodeName(home() + "/.local/share/Imlet").constData(), &moved), 0);
    // The mask drops the file type bits but keeps setuid, setgid and sticky, so 0755 must have
    // become exactly 0700.
    EXPECT_EQ(moved.st_mode & 07777, 0700u);
}

TEST_F(RegistryLocationTest, ExistingNewFolderIsNeverReplaced)
{
    // The contents tell the two files apart: "current" must survive in the new folder while the
    // former file stays put.
    writeFile(".local/share/Tillerbook/projects.json", "former");
    writeFile(".local/share/Imlet/projects.json", "current");
    RegistryLocation::registryFilePath();
    EXPECT_EQ(readFile(home() + "/.local/share/Imlet/projects.json"), "current");
    EXPECT_TRUE(QFileInfo::exists(home() + "/.local/share/Tillerbook/projects.json"));
}

}
