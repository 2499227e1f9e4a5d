/*
 * Builds one folder, link or file per row and asks isPrivateFolder about it twice, once allowing
 * others to read and once allowing them nothing. The second answer is the stricter one: no row is
 * refused by the first and accepted by the second. Ownership, mode bits and links in the path are
 * all varied, with real files in the sandbox.
 */
#include "PrivateFolder.h"

#include "support/Sandbox.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class PrivateFolderTest : public Sandbox
{
protected:
    // A folder of exactly `mode`: mkdir would take the umask off it.
    QString folderWithMode(const QString &relative, mode_t mode)
    {
        const QString made = path(relative);
        QDir().mkpath(made);
        // chmod also sets the set-group and sticky bits that some rows need. Only the last folder
        // gets the mode; parents made on the way keep their default.
        EXPECT_EQ(::chmod(QFile::encodeName(made).constData(), mode), 0);
        return made;
    }

    // The target need not exist, which is how the dangling link is made.
    QString linkTo(const QString &target, const QString &relative)
    {
        const QString link = path(relative);
        EXPECT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
        return link;
    }
};

TEST_F(PrivateFolderTest, OnlyAFolderOfOursThatNobodyElseCanChange)
{
    struct Row {
        const char *name;
        // Called only when its row is reached, so each row's files are made just before they are
        // judged.
        std::function<QString()> prepare; // gives the path to judge
        bool othersMayRead;               // its answer with OthersMay::read
        bool othersMayNothing;            // and with OthersMay::nothing
    };
    // Write bits for group or others, 022, decide the first answer, and any of their bits, 077,
    // the second. For 0755 the first mask leaves 0 and the second 055, so the answers are true and
    // false; 0702 leaves 002 under both and is refused twice.
    const Row rows[] = {
        {"a folder closed to everybody else", [&] { return folderWithMode("closed", 0700); }, true, true},
        {"a folder others may look into", [&] { return folderWithMode("open", 0755); }, true, false},
        {"a folder the group may only enter", [&] { return folderWithMode("enter", 0710); }, true, false},
        {"a folder even we may not write", [&] { return folderWithMode("read-only", 0500); }, true, true},
        {"a set-group folder of ours", [&] { return folderWithMode("setgid", 02700); }, true, true},
        {"a folder the group may write", [&] { return folderWithMode("group", 0770); }, false, false},
        {"a folder anyone may write", [&] { return folderWithMode("anyone", 0707); }, false, false},
        {"a folder only others may write", [&] { return folderWithMode("others", 0702); }, false, false},
        {"a shared folder like /tmp", [&] { return folderWithMode("sticky", 01777); }, false, false},
        {"a link to a closed folder", [&] { return linkTo(folderWithMode("behind", 0700), "link"); }, false, false},
        {"that link with a slash after it",
         [&] { return linkTo(folderWithMode("behind-slash", 0700), "link-slash") + QStringLiteral("/"); }, false,
         false},
        {"a closed folder with a slash after it", [&] { return folderWithMode("slash", 0700) + "//"; }, true, true},
        {"a closed folder reached through a linked parent",
         [&] {
             // Only the last part of the path may not be a link. Here the link is a parent, and
             // the folder it leads to is a real one.
             folderWithMode("real-parent/inner", 0700);
             return linkTo(path("real-parent"), "linked-parent") + QStringLiteral("/inner");
         },
         true, true},
        {"a link that leads nowhere", [&] { return linkTo(path("nowhere"), "dangling"); }, false, false},
        {"a file", [&] { return writeFile("file", "x", 0700); }, false, false},
        {"nothing at all", [&] { return path("missing"); }, false, false},
        {"no path", [] { return QString(); }, false, false},
        {"a closed folder of another user",
         [&] {
             // Only root can hand a folder to somebody else; anybody else
             // finds one of root's.
             if (::geteuid() != 0)
                 return QStringLiteral("/");
             // The mode is 0700, so the owner alone is what makes this folder fail.
             const QString made = folderWithMode("foreign", 0700);
             EXPECT_EQ(::chown(QFile::encodeName(made).constData(), 65534, 65534), 0);
             return made;
         },
         false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Called once for both questions, since making the same link a second time would fail.
        const QString folder = row.prepare();
        EXPECT_EQ(isPrivateFolder(folder, OthersMay::read), row.othersMayRead);
        EXPECT_EQ(isPrivateFolder(folder, OthersMay::nothing), row.othersMayNothing);
    }
}

}
