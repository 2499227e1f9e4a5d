#include "HelperLink.h"

#include "support/Sandbox.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

static void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

std::optional<QString> storedTarget(const QString &path)
{
    char buffer[4096];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    if (n < 0)
        return std::nullopt;
    return QFile::decodeName(QByteArray(buffer, n));
}

void makeLink(const QString &target, const QString &link)
{
    QDir().mkpath(QFileInfo(link).absolutePath());
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
}

bool exists(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Gone, or a zombie nobody has reaped yet: either way it runs no more.
bool processGone(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close >= 0 && text.size() > close + 2 && text.at(close + 2) == 'Z';
}

}

// Three bin folders in a sandbox stand for /opt/homebrew/bin, /usr/local/bin
// and ~/.local/bin; a folder counts as writable by existing, so the tests
// hold for root as well.
class HelperLinkTest : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        m_helper = writeFile(QStringLiteral("prefix/libexec/imlet/imlet"), "#!/bin/sh\n", 0755);
    }

    QStringList folders(const QString &root) const
    {
        return {path(root + QStringLiteral("/opt/homebrew/bin")), path(root + QStringLiteral("/usr/local/bin")),
                path(root + QStringLiteral("/home/.local/bin"))};
    }

    HelperLink link(const QStringList &binFolders, const QString &shell = QStringLiteral("/bin/sh")) const
    {
        return HelperLink({m_helper, binFolders, shell, 2s});
    }

    QString makeShell(const QString &name, const QByteArray &body)
    {
        return writeFile(QStringLiteral("shells/") + name, "#!/bin/sh\n" + body, 0755);
    }

    QString m_helper;
};

TEST_F(HelperLinkTest, InstallLinksInTheFirstWritableFolder)
{
    struct Row {
        const char *name;
        std::vector<int> existing; // indexes into the three folders
        std::vector<int> readOnly;
        int chosen;
    };
    const Row rows[] = {
        {"homebrew wins over usr/local", {0, 1, 2}, {}, 0},
        {"usr/local when homebrew is missing", {1, 2}, {}, 1},
        {"the fallback when it is the only one there", {2}, {}, 2},
        {"the fallback and its parents are made when missing", {}, {}, 2},
        {"a folder the user may not write is passed over", {0, 1}, {0}, 1},
    };
    int index = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        if (!row.readOnly.empty() && ::geteuid() == 0)
            continue; // root writes everywhere
        const QStringList bins = folders(QStringLiteral("case-%1").arg(index++));
        for (int i : row.existing)
            ASSERT_TRUE(QDir().mkpath(bins.at(i)));
        for (int i : row.readOnly)
            ::chmod(QFile::encodeName(bins.at(i)).constData(), 0555);

        const HelperLink helperLink = link(bins);
        const HelperLink::Result result = helperLink.install();
        ASSERT_TRUE(result.ok()) << result.error.toStdString();
        const QString expected = bins.at(row.chosen) + QStringLiteral("/imlet");
        EXPECT_EQ(result.link, expected);
        EXPECT_EQ(storedTarget(expected), m_helper);
        EXPECT_EQ(helperLink.installedLink(), expected);
        for (int i = 0; i < 3; ++i) {
            if (i != row.chosen) {
                EXPECT_FALSE(exists(bins.at(i) + QStringLiteral("/imlet"))) << i;
            }
        }
        if (row.existing.empty()) {
            EXPECT_EQ(modeOf(bins.at(2)), mode_t(0700));
            EXPECT_EQ(modeOf(QFileInfo(bins.at(2)).absolutePath()), mode_t(0700));
        }
        for (int i : row.readOnly)
            ::chmod(QFile::encodeName(bins.at(i)).constData(), 0755);
    }
}

TEST_F(HelperLinkTest, InstallReplacesOurOwnLinkWhereverItPoints)
{
    struct Row {
        const char *name;
        std::vector<int> existing;
        int oldLinkAt;
        const char *oldTarget;
        int chosen;
    };
    const Row rows[] = {
        {"a dangling link of a moved install", {1}, 1, "/gone/prefix/libexec/imlet/imlet", 1},
        {"a link into another install", {1}, 1, "/usr/libexec/imlet/imlet", 1},
        {"an earlier folder has become writable", {1, 2}, 2, "/gone/prefix/libexec/imlet/imlet", 1},
    };
    int index = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QStringList bins = folders(QStringLiteral("case-%1").arg(index++));
        for (int i : row.existing)
            ASSERT_TRUE(QDir().mkpath(bins.at(i)));
        const QString old = bins.at(row.oldLinkAt) + QStringLiteral("/imlet");
        makeLink(QString::fromUtf8(row.oldTarget), old);

        const HelperLink helperLink = link(bins);
        EXPECT_EQ(helperLink.installedLink(), old);
        const HelperLink::Result result = helperLink.install();
        ASSERT_TRUE(result.ok()) << result.error.toStdString();
        const QString expected = bins.at(row.chosen) + QStringLiteral("/imlet");
        EXPECT_EQ(result.link, expected);
        EXPECT_EQ(storedTarget(expected), m_helper);
        if (old != expected) {
            EXPECT_FALSE(exists(old));
        }
    }
}

TEST_F(HelperLinkTest, AnEntryThatIsNotOursIsNeverReplaced)
{
    enum class Kind { file, link, folder };
    struct Row {
        const char *name;
        Kind kind;
        const char *target;
    };
    const Row rows[] = {
        {"a regular file", Kind::file, ""},
        {"a link to another program", Kind::link, "/usr/bin/true"},
        {"a dangling link to somewhere else", Kind::link, "/nowhere/imlet"},
        {"a link whose target only begins like ours", Kind::link, "/opt/libexec/imlet/imlet.old"},
        {"a folder", Kind::folder, ""},
    };
    int index = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QStringList bins = folders(QStringLiteral("case-%1").arg(index++));
        ASSERT_TRUE(QDir().mkpath(bins.at(1)));
        const QString entry = bins.at(1) + QStringLiteral("/imlet");
        switch (row.kind) {
        case Kind::file: {
            QFile file(entry);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("someone else's");
            break;
        }
        case Kind::link: makeLink(QString::fromUtf8(row.target), entry); break;
        case Kind::folder: ASSERT_TRUE(QDir().mkpath(entry)); break;
        }

        const HelperLink helperLink = link(bins);
        EXPECT_FALSE(helperLink.installedLink());
        const HelperLink::Result result = helperLink.install();
        EXPECT_FALSE(result.ok());
        EXPECT_EQ(result.error, entry + QStringLiteral(" already exists and isn't Imlet's. Remove it first."));
        switch (row.kind) {
        case Kind::file: EXPECT_EQ(readFile(entry), QByteArray("someone else's")); break;
        case Kind::link: EXPECT_EQ(storedTarget(entry), QString::fromUtf8(row.target)); break;
        case Kind::folder: EXPECT_TRUE(QFileInfo(entry).isDir()); break;
        }
        EXPECT_TRUE(helperLink.uninstall().ok());
        EXPECT_TRUE(exists(entry));
    }
}

TEST_F(HelperLinkTest, UninstallRemovesOnlyTheFirstOwnLink)
{
    const QStringList bins = folders(QStringLiteral("two"));
    makeLink(QStringLiteral("/a/libexec/imlet/imlet"), bins.at(1) + QStringLiteral("/imlet"));
    makeLink(QStringLiteral("/b/libexec/imlet/imlet"), bins.at(2) + QStringLiteral("/imlet"));
    const HelperLink helperLink = link(bins);

    EXPECT_EQ(helperLink.installedLink(), bins.at(1) + QStringLiteral("/imlet"));
    EXPECT_TRUE(helperLink.uninstall().ok());
    EXPECT_FALSE(exists(bins.at(1) + QStringLiteral("/imlet")));
    EXPECT_EQ(helperLink.installedLink(), bins.at(2) + QStringLiteral("/imlet"));
    EXPECT_TRUE(helperLink.uninstall().ok());
    EXPECT_FALSE(helperLink.installedLink());
    EXPECT_TRUE(helperLink.uninstall().ok());
}

TEST_F(HelperLinkTest, InstallNeedsAHelperItWillRecogniseLater)
{
    const QStringList bins = folders(QStringLiteral("helper"));
    ASSERT_TRUE(QDir().mkpath(bins.at(1)));
    const QString old = bins.at(1) + QStringLiteral("/imlet");
    makeLink(QStringLiteral("/gone/libexec/imlet/imlet"), old);
    const QString elsewhere = writeFile(QStringLiteral("build/bin/imlet"), "#!/bin/sh\n", 0755);

    struct Row {
        const char *name;
        QString helper;
        bool bundled;
    };
    const Row rows[] = {
        {"no helper found", QString(), false},
        {"a helper outside libexec/imlet", elsewhere, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const HelperLink helperLink({row.helper, bins, QStringLiteral("/bin/sh"), 2s});
        EXPECT_EQ(helperLink.isBundled(), row.bundled);
        EXPECT_FALSE(helperLink.install().ok());
        // The old link is still there to be used.
        EXPECT_EQ(storedTarget(old), QStringLiteral("/gone/libexec/imlet/imlet"));
    }

    ::chmod(QFile::encodeName(m_helper).constData(), 0644);
    EXPECT_FALSE(link(bins).isBundled());
}

TEST_F(HelperLinkTest, PathIsReadFromTheLoginShell)
{
    // The command and standard input are checked, so a shell run any other
    // way prints a PATH that would fail every row.
    const QString shell = makeShell(QStringLiteral("sh"),
                                    "[ \"$1\" = -l ] && [ \"$2\" = -c ] && [ \"$3\" = 'printf %s \"$PATH\"' ] "
                                    "&& [ \"$#\" = 3 ] && [ \"$(readlink /proc/self/fd/0)\" = /dev/null ] "
                                    "|| { printf %s /wrong/way; exit 0; }\n"
                                    "printf '  /usr/bin::/opt/homebrew/bin/:~/bin:/home/me/.local/bin\\n\\n'\n"
                                    "exit 3\n");
    const QString fish = makeShell(QStringLiteral("fish/fish"),
                                   "[ \"$3\" = 'string join : $PATH' ] && printf /usr/bin:/home/me/.local/bin\n");
    struct Row {
        const char *name;
        QString folder;
        bool onPath;
    };
    const Row rows[] = {
        {"an entry after blanks and an empty piece", QStringLiteral("/usr/bin"), true},
        {"the last entry before the line end", QStringLiteral("/home/me/.local/bin"), true},
        {"listed only with a trailing slash", QStringLiteral("/opt/homebrew/bin"), false},
        {"a tilde is not expanded", home() + QStringLiteral("/bin"), false},
        {"not listed", QStringLiteral("/usr/local/bin"), false},
        {"the wrong way to run the shell", QStringLiteral("/wrong/way"), false},
    };
    const HelperLink bySh = link({}, shell);
    const HelperLink byFish = link({}, fish);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(bySh.isOnPath(row.folder), row.onPath);
    }
    EXPECT_TRUE(byFish.isOnPath(QStringLiteral("/home/me/.local/bin")));
    EXPECT_FALSE(byFish.isOnPath(QStringLiteral("/opt/homebrew/bin")));
}

TEST_F(HelperLinkTest, TheLoginProfileContributesToPath)
{
    writeFile(QStringLiteral(".profile"), "PATH=\"$HOME/.local/bin:$PATH\"\n");
    const HelperLink helperLink = link({}, QStringLiteral("/bin/sh"));
    EXPECT_TRUE(helperLink.isOnPath(path(QStringLiteral(".local/bin"))));
    EXPECT_FALSE(helperLink.isOnPath(path(QStringLiteral(".local/bin/"))));
}

TEST_F(HelperLinkTest, AShellThatHangsOrCannotStartGivesNoAdvice)
{
    const QString hanging = makeShell(QStringLiteral("hanging"), "sleep 60 &\necho $! > \"$HOME/sleeper\"\nwait\n");
    const HelperLink stuck({m_helper, {}, hanging, 1500ms});
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(stuck.isOnPath(QStringLiteral("/nowhere")));
    EXPECT_LT(clock.elapsed(), 4500);
    const pid_t sleeper = readFile(path(QStringLiteral("sleeper"))).trimmed().toInt();
    ASSERT_GT(sleeper, 0);
    // What the profile left behind ends with the shell.
    EXPECT_TRUE(waitUntil([&] { return processGone(sleeper); }));

    const HelperLink missing({m_helper, {}, path(QStringLiteral("no-such-shell")), 500ms});
    EXPECT_TRUE(missing.isOnPath(QStringLiteral("/nowhere")));
}
