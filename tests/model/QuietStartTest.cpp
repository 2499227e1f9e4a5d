#include "QuietStart.h"

#include "support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using Map = QMap<QString, QString>;

namespace {

// Expected second line of every opener shim, compared byte for byte, so a change of wording has to
// be made here as well.
const QByteArray kComment =
    "# Made by Imlet: someone else started this, so its page doesn't open on this computer.";

class QuietStartTest : public Sandbox
{
protected:
    QString folder() const { return QFileInfo(registryPath()).absolutePath() + QStringLiteral("/Quiet Start"); }

    // Takes the map by value, so the caller's base stays as it was; an existing BROWSER is
    // replaced, a missing one added.
    static Map withBrowserNone(Map base)
    {
        base.insert(QStringLiteral("BROWSER"), QStringLiteral("none"));
        return base;
    }
};

TEST_F(QuietStartTest, AddsTheQuietVariablesAndWritesTheShims)
{
    const Map base = {{"PATH", "/a:/b"}, {"KEEP", "1"}, {"BROWSER", "firefox"}};
    // The 999 milliseconds check the rounding: the window end must be 1700000000 + 60 =
    // 1700000060, and rounding up would give 1700000061.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'999, Qt::UTC);
    const Map expected = {{"PATH", folder() + QStringLiteral(":/a:/b")}, {"KEEP", "1"}, {"BROWSER", "none"},
                          {"IMLET_QUIET_UNTIL", "1700000060"}};

    EXPECT_EQ(QuietStart::environment(base, folder(), now), expected);
    // The mask drops the file type bits but keeps setuid, setgid and sticky, so a stray one of
    // those fails too.
    EXPECT_EQ(modeOf(folder()) & 07777, mode_t(0700));

    // A shim spoilt since the last quiet start is written again.
    ASSERT_TRUE(QFile::remove(folder() + QStringLiteral("/gio")));
    // Wrong in both content and mode, so writing only missing shims, or keeping the old mode,
    // fails below. The path must stay the same place as folder(), or the stale file would test
    // nothing.
    writeFile(QStringLiteral(".local/share/Imlet/Quiet Start/xdg-open"), "stale", 0600);
    EXPECT_EQ(QuietStart::environment(base, folder(), now), expected);
    QStringList shims = QuietStart::openerNames();
    shims.append(QStringLiteral("none"));
    for (const QString &name : shims) {
        SCOPED_TRACE(name.toStdString());
        const QString shim = folder() + QLatin1Char('/') + name;
        EXPECT_EQ(modeOf(shim) & 07777, mode_t(0755));
        EXPECT_EQ(readFile(shim), QuietStart::shimScript(name, folder()));
    }
    EXPECT_EQ(readFile(folder() + QStringLiteral("/none")), "#!/bin/sh\nexit 0\n");
    // Index 1 is the line after "#!/bin/sh"; value(1) gives an empty array if there is none, which
    // fails the comparison instead of crashing. The none shim has no such line and is left out.
    for (const QString &name : QuietStart::openerNames())
        EXPECT_EQ(readFile(folder() + QLatin1Char('/') + name).split('\n').value(1), kComment) << name.toStdString();

    EXPECT_EQ(QuietStart::environment({}, folder(), now).value(QStringLiteral("PATH")),
              folder() + QStringLiteral(":/usr/bin:/bin:/usr/sbin:/sbin"))
        << "a base without PATH";
}

// For each row the result must equal the base plus BROWSER=none: PATH keeps its value and no
// IMLET_QUIET_UNTIL appears.
TEST_F(QuietStartTest, AnUnfitFolderChangesOnlyBrowser)
{
    struct Row {
        const char *name;
        std::function<QString()> prepare; // returns the folder
        bool needsRoot = false;
    };
    // The mode is set by chmod after the folder is made, so the umask cannot alter it.
    const auto madeWithMode = [this](const char *relative, mode_t mode) {
        const QString made = path(QString::fromLatin1(relative));
        QDir().mkpath(made);
        ::chmod(QFile::encodeName(made).constData(), mode);
        return made;
    };
    const Row rows[] = {
        {"a folder that cannot be made",
         [this] {
             // A plain file stands where the parent folder would go, which stops even root;
             // permissions alone would not.
             writeFile(QStringLiteral("blocker"), "a file");
             return path(QStringLiteral("blocker/Quiet Start"));
         }},
        {"a folder the group may write", [=] { return madeWithMode("group/Quiet Start", 0770); }},
        {"a folder anyone may write", [=] { return madeWithMode("anyone/Quiet Start", 0707); }},
        {"a folder of another user",
         [=] {
             const QString made = madeWithMode("other/Quiet Start", 0700);
             EXPECT_EQ(::chown(QFile::encodeName(made).constData(), 65534, 65534), 0);
             return made;
         },
         true},
        {"a shim that cannot be written",
         [=] {
             const QString made = madeWithMode("blocked/Quiet Start", 0700);
             // A directory with something in it takes the shim's name, so it can neither be opened
             // for writing nor replaced by a rename.
             QDir().mkpath(made + QStringLiteral("/xdg-open/inside"));
             return made;
         }},
        {"a folder whose name would split PATH", [=] { return madeWithMode("a:b/Quiet Start", 0700); }},
    };
    const Map base = {{"PATH", "/a"}, {"KEEP", "1"}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        if (row.needsRoot && ::geteuid() != 0)
            continue;
        const QString unfit = row.prepare();
        EXPECT_EQ(QuietStart::environment(base, unfit, QDateTime::currentDateTimeUtc()), withBrowserNone(base));
        // The blocked row is left out because other shims may be written before the blocked one is
        // reached. It is picked by its text, so renaming that row changes this check.
        if (QFileInfo(unfit).isDir() && !QString::fromLatin1(row.name).contains(QLatin1String("cannot be written"))) {
            EXPECT_FALSE(QFileInfo::exists(unfit + QStringLiteral("/open"))) << "nothing is planted in it";
        }
    }
}

// Stand-ins for the real openers, in a folder of their own on PATH: each
// notes its name and arguments and ends with status 5.
class QuietShimTest : public QuietStartTest
{
protected:
    void SetUp() override
    {
        QuietStartTest::SetUp();
        m_calls = path(QStringLiteral("calls"));
        for (const QString &name : QuietStart::openerNames()) {
            if (name == QLatin1String("kde-open5"))
                continue; // stands for an opener this computer lacks
            // printf repeats its format for each argument, so "xdg-open /tmp/f" logs
            // "xdg-open|/tmp/f|" and echo ends the line. A second call would show as a second
            // line.
            writeFile(QStringLiteral("real/") + name,
                      "#!/bin/sh\nprintf '%s|' \"${0##*/}\" \"$@\" >> \"$CALLS\"\necho >> \"$CALLS\"\nexit 5\n", 0755);
        }
    }

    QString realFolder() const { return path(QStringLiteral("real")); }

    Map quietEnvironment(const QDateTime &now) const
    {
        return QuietStart::environment({{"PATH", realFolder()}, {"CALLS", m_calls}}, folder(), now);
    }

    struct Outcome {
        int exitCode = -1;
        QByteArray calls;
    };

    Outcome run(const Map &environment, const QString &command)
    {
        QFile::remove(m_calls);
        QProcessEnvironment processEnvironment;
        for (auto it = environment.begin(); it != environment.end(); ++it)
            processEnvironment.insert(it.key(), it.value());
        QProcess process;
        process.setProcessEnvironment(processEnvironment);
        process.setWorkingDirectory(home());
        process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
        if (!process.waitForFinished(20000)) {
            process.kill();
            // Waits for the killed shell to end before its exit code is read; the failure is
            // recorded, but the caller still gets an outcome.
            process.waitForFinished();
            ADD_FAILURE() << "still running: " << command.toStdString();
        }
        return {process.exitCode(), QFile::exists(m_calls) ? readFile(m_calls) : QByteArray()};
    }

private:
    QString m_calls;
};

TEST_F(QuietShimTest, WebAddressesOpenNothingWithinTheWindow)
{
    struct Row {
        const char *name;
        QString command;
        bool withinWindow;
        int exitCode;
        QByteArray calls;
    };
    const Row rows[] = {
        {"a web address is swallowed", "xdg-open https://example.com", true, 0, ""},
        {"an upper-case scheme is swallowed", "xdg-open HTTPS://EXAMPLE.COM", true, 0, ""},
        {"plain http is swallowed", "x-www-browser http://localhost:3000", true, 0, ""},
        {"any argument counts", "sensible-browser --new-window http://localhost:3000", true, 0, ""},
        {"www-browser swallows too", "www-browser https://example.com", true, 0, ""},
        {"kde-open swallows too", "kde-open https://example.com", true, 0, ""},
        {"open swallows too", "open https://example.com", true, 0, ""},
        {"a file still opens, arguments unchanged", "xdg-open '/tmp/a file.txt' \"it's\"", true, 5,
         "xdg-open|/tmp/a file.txt|it's|\n"},
        {"open hands a file to the next open on PATH", "open notes.txt", true, 5, "open|notes.txt|\n"},
        {"a web address opens after the window", "xdg-open https://example.com", false, 5,
         "xdg-open|https://example.com|\n"},
        {"gio open of a web address is swallowed", "gio open https://example.com", true, 0, ""},
        {"gio open of a file passes", "gio open /tmp/f", true, 5, "gio|open|/tmp/f|\n"},
        {"other gio subcommands pass", "gio info https://example.com", true, 5, "gio|info|https://example.com|\n"},
        {"BROWSER runs the none shim", "$BROWSER https://example.com", true, 0, ""},
        {"BROWSER does nothing with a file either", "\"$BROWSER\" /tmp/f", true, 0, ""},
        {"an opener this computer lacks is not found", "kde-open5 /tmp/f", true, 127, ""},
        {"a garbled window end means no window", "IMLET_QUIET_UNTIL=soon xdg-open https://example.com", true, 5,
         "xdg-open|https://example.com|\n"},
    };
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const Map within = quietEnvironment(now);
    ASSERT_TRUE(within.contains(QStringLiteral("IMLET_QUIET_UNTIL")));
    // The window ends one length after the given time, so starting two lengths back puts its end
    // one length in the past. The end travels in the variable, so both maps can share the same
    // shims.
    const Map after = quietEnvironment(now.addSecs(-2 * QuietStart::window.count()));
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const Outcome outcome = run(row.withinWindow ? within : after, row.command);
        EXPECT_EQ(outcome.exitCode, row.exitCode);
        EXPECT_EQ(outcome.calls, row.calls);
    }
}

TEST_F(QuietShimTest, HandsOnWithoutCallingItselfAgain)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const Map quiet = quietEnvironment(now);
    // A second shim folder, as from a quiet start of another registry.
    const QString other = path(QStringLiteral("other/Quiet Start"));
    // Called only for the shims it writes; the returned map isn't needed.
    QuietStart::environment({}, other, now);

    struct Row {
        const char *name;
        QString path;
    };
    // A shim that skipped only its own folder would find the other folder's shim, which would find
    // the first again, without end. The "/./" spelling defeats a plain comparison of path strings.
    const Row rows[] = {
        {"the folder written another way", folder() + QStringLiteral("/./:") + realFolder()},
        {"the folder twice", folder() + QLatin1Char(':') + folder() + QLatin1Char(':') + realFolder()},
        {"two shim folders in turn",
         folder() + QLatin1Char(':') + other + QLatin1Char(':') + folder() + QLatin1Char(':') + other
             + QLatin1Char(':') + realFolder()},
        {"called by its path when its folder is not on PATH", realFolder()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Map environment = quiet;
        environment.insert(QStringLiteral("PATH"), row.path);
        // The quotes keep the space in "Quiet Start" from splitting the command. Calling by full
        // path starts the shim even in the last row, where PATH lacks its folder.
        const Outcome outcome = run(environment, QStringLiteral("'%1/xdg-open' /tmp/f").arg(folder()));
        EXPECT_EQ(outcome.exitCode, 5);
        EXPECT_EQ(outcome.calls, "xdg-open|/tmp/f|\n");
    }
}

}
